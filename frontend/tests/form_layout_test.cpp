/*
 * Checks the lookups and orderings both on the real form's table and on a small made-up one. The
 * tests on the real table tie its data to the rules the code relies on, such as a label sharing
 * its top with its box, so an edit to the layout can fail them without any change in the code.
 * Names() turns the returned pointers into texts that compare and print readably.
 */
#include "quirkrank/form_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

using quirkrank::frontend::Centre;
using quirkrank::frontend::ControlKind;
using quirkrank::frontend::ControlLayout;
using quirkrank::frontend::FindControl;
using quirkrank::frontend::kForm1Controls;
using quirkrank::frontend::kNoTabOrder;
using quirkrank::frontend::Point;

std::vector<std::string_view> Names(const std::vector<const ControlLayout*>& controls) {
  std::vector<std::string_view> names;
  for (const ControlLayout* control : controls) names.push_back(control->name);
  return names;
}

// Throws instead of handing out null, so a misspelt name ends the test with a message rather than
// a null dereference.
const ControlLayout& Form1Control(std::string_view name) {
  const ControlLayout* control = FindControl(kForm1Controls, name);
  if (control == nullptr) throw std::invalid_argument("no such control");
  return *control;
}

TEST(FormLayoutTest, EveryLabelNamesABoxOfTheForm) {
  for (const ControlLayout& control : kForm1Controls) {
    SCOPED_TRACE(control.name);
    if (control.kind == ControlKind::kLabel) {
      const ControlLayout* box = FindControl(kForm1Controls, control.labelFor);
      // An assertion, not an expectation: the lines below read through the pointer.
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->kind, ControlKind::kEdit);
      // RoomOnRow() and WindowOrder() match a row by equal tops, so a label even one pixel off its
      // box would lose it in both.
      EXPECT_EQ(box->top, control.top);
    } else {
      EXPECT_EQ(control.labelFor, "");
    }
  }
  EXPECT_EQ(FindControl(kForm1Controls, "Edit3"), nullptr);
}

TEST(FormLayoutTest, ClicksLandInTheMiddleOfAControl) {
  const ControlLayout& edit1 = Form1Control("Edit1");
  const Point centre = Centre(edit1);
  EXPECT_EQ(centre, (Point{edit1.left + edit1.width / 2, edit1.top + edit1.height / 2}));
  // Every control's middle lies inside it and inside no other control.
  for (const ControlLayout& control : kForm1Controls) {
    SCOPED_TRACE(control.name);
    const Point point = Centre(control);
    for (const ControlLayout& other : kForm1Controls) {
      // The right and bottom edges are exclusive, so controls that merely touch do not count as
      // overlapping.
      const bool inside = point.x >= other.left && point.x < other.left + other.width &&
                          point.y >= other.top && point.y < other.top + other.height;
      EXPECT_EQ(inside, &other == &control) << other.name;
    }
  }
}

TEST(FormLayoutTest, TabOrderIsEdit1Button1Edit2) {
  EXPECT_EQ(Names(TabOrder(kForm1Controls)),
            (std::vector<std::string_view>{"Edit1", "Button1", "edit2"}));
}

TEST(FormLayoutTest, LabelsGrowUpToTheBoxOnTheirRow) {
  // The room is measured from the label's left edge to the box's left edge, so it includes the
  // label's own width.
  EXPECT_EQ(RoomOnRow(Form1Control("Label1"), kForm1Controls), 88);
  EXPECT_EQ(RoomOnRow(Form1Control("Label2"), kForm1Controls), 88);
  EXPECT_EQ(RoomOnRow(Form1Control("Edit1"), kForm1Controls), INT_MAX);  // nothing to its right
}

TEST(FormLayoutTest, EachBoxStandsAfterItsLabel) {
  EXPECT_EQ(Names(WindowOrder(kForm1Controls)),
            (std::vector<std::string_view>{"Label1", "Edit1", "Button1", "Label2", "edit2"}));
}

TEST(FormLayoutTest, TabOrderFollowsTheNumbersNotTheListing) {
  // All three stand at left 0 and top 0. The label shares the boxes' row but is not to their left,
  // so only WindowOrder()'s last loop places it.
  const std::array<ControlLayout, 3> controls = {{
      {"c", ControlKind::kEdit, 0, 0, 1, 1, "", 2, ""},
      {"label", ControlKind::kLabel, 0, 0, 1, 1, "", kNoTabOrder, "c"},
      {"a", ControlKind::kEdit, 0, 0, 1, 1, "", 0, ""},
  }};
  EXPECT_EQ(Names(TabOrder(controls)), (std::vector<std::string_view>{"a", "c"}));
  // A label on no box's row, left of none, comes after them.
  EXPECT_EQ(Names(WindowOrder(controls)), (std::vector<std::string_view>{"a", "c", "label"}));
}

}  // namespace
