/*
 * Checks the table kForm1Controls and the orders and widths derived from it. Most tests compare
 * names, which Names() takes from the returned pointers; the last uses a small table of its own,
 * so that its listing order differs from its tab order.
 */
#include "quirkrank/form_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

using quirkrank::frontend::ControlKind;
using quirkrank::frontend::ControlLayout;
using quirkrank::frontend::kForm1Controls;
using quirkrank::frontend::kNoTabOrder;

std::vector<std::string_view> Names(const std::vector<const ControlLayout*>& controls) {
  std::vector<std::string_view> names;
  for (const ControlLayout* control : controls) names.push_back(control->name);
  return names;
}

// The control of the window's layout that is called `name`, or null.
const ControlLayout* FindControl(std::string_view name) {
  const auto found = std::find_if(kForm1Controls.begin(), kForm1Controls.end(),
                                  [&](const ControlLayout& control) { return control.name == name; });
  return found == kForm1Controls.end() ? nullptr : &*found;
}

const ControlLayout& Form1Control(std::string_view name) {
  const ControlLayout* control = FindControl(name);
  // A misspelt name ends the test with an exception instead of dereferencing null.
  if (control == nullptr) throw std::invalid_argument("no such control");
  return *control;
}

TEST(FormLayoutTest, EveryLabelNamesABoxOfTheForm) {
  for (const ControlLayout& control : kForm1Controls) {
    SCOPED_TRACE(control.name);
    if (control.kind == ControlKind::kLabel) {
      const ControlLayout* box = FindControl(control.labelFor);
      // ASSERT leaves the test here on null, before the lines below dereference `box`.
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->kind, ControlKind::kEdit);
      // RoomOnRow() and WindowOrder() match rows by equal tops, so a label even one unit off would
      // lose its box.
      EXPECT_EQ(box->top, control.top);
    } else {
      EXPECT_EQ(control.labelFor, "");
    }
  }
}

TEST(FormLayoutTest, TabOrderIsEdit1Button1Edit2) {
  EXPECT_EQ(Names(TabOrder(kForm1Controls)),
            (std::vector<std::string_view>{"Edit1", "Button1", "edit2"}));
}

TEST(FormLayoutTest, LabelsGrowUpToTheBoxOnTheirRow) {
  // 88 is the distance between the left edges of the label and the nearest control to its right;
  // the label's own width plays no part.
  EXPECT_EQ(RoomOnRow(Form1Control("Label1"), kForm1Controls), 88);
  EXPECT_EQ(RoomOnRow(Form1Control("Label2"), kForm1Controls), 88);
  EXPECT_EQ(RoomOnRow(Form1Control("Edit1"), kForm1Controls), INT_MAX);  // nothing to its right
}

TEST(FormLayoutTest, EachBoxStandsAfterItsLabel) {
  // The tab order gives Edit1, Button1, edit2; Label1 is pulled in just before Edit1, and Label2
  // just before edit2.
  EXPECT_EQ(Names(WindowOrder(kForm1Controls)),
            (std::vector<std::string_view>{"Label1", "Edit1", "Button1", "Label2", "edit2"}));
}

TEST(FormLayoutTest, TabOrderFollowsTheNumbersNotTheListing) {
  const std::array<ControlLayout, 3> controls = {{
      {"c", ControlKind::kEdit, 0, 0, 1, 1, "", 2, ""},
      {"label", ControlKind::kLabel, 0, 0, 1, 1, "", kNoTabOrder, "c"},
      {"a", ControlKind::kEdit, 0, 0, 1, 1, "", 0, ""},
  }};
  // "c" is listed first but has number 2, so "a" with 0 precedes it; the gap between the numbers
  // does not matter, and the label has no number and drops out.
  EXPECT_EQ(Names(TabOrder(controls)), (std::vector<std::string_view>{"a", "c"}));
  // A label on no box's row, left of none, comes after them.
  EXPECT_EQ(Names(WindowOrder(controls)), (std::vector<std::string_view>{"a", "c", "label"}));
}

}  // namespace
