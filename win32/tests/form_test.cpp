// The window as built from its description, hidden, in the test's own
// process: what the system sees of it, and a click sent to its button. It
// needs a display: under Wine, an X server.

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include <quirkrank/form_layout.h>
#include <quirkrank/utf16.h>

#include "Dpi.h"
#include "Form.h"
#include "Unit1.h"
#include "Unit1Description.h"

namespace {

using namespace quirkrank::windows;
using quirkrank::frontend::ControlKind;
using quirkrank::frontend::ControlLayout;
using quirkrank::frontend::kForm1Controls;

// The extra element holds the null that GetWindowTextW writes. Its return value leaves that null
// out, so the resize trims it, and an empty window gives an empty string.
std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The zeroed buffer makes a failed call come back as an empty name, which then fails the
// comparison. Names over 63 characters would be cut.
std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// Each test gets its own form, destroyed with the fixture. No message loop runs: SendMessageW to a
// window of the same thread calls its procedure directly, so effects can be checked on the next
// line.
class FormTest : public testing::Test {
 protected:
  void SetUp() override { form_ = std::make_unique<TForm1>(GetModuleHandleW(nullptr)); }

  // Sizes as the description gives them at the window's density.
  [[nodiscard]] int Scaled(int pixels) const { return ScaleToDpi(pixels, WindowDpi(Form())); }
  [[nodiscard]] HWND Form() const { return form_->Handle(); }

  std::unique_ptr<TForm1> form_;
};

TEST_F(FormTest, IsTheDescribedWindow) {
  EXPECT_EQ(ClassOf(Form()), L"TForm1");
  EXPECT_EQ(TextOf(Form()), L"quirkRank");
  RECT outer{};
  GetWindowRect(Form(), &outer);
  // The designed size is 466 by 157. At 144 dpi that makes 699 by 236, since 235.5 rounds away
  // from zero.
  EXPECT_EQ(outer.right - outer.left, Scaled(466));
  EXPECT_EQ(outer.bottom - outer.top, Scaled(157));
}

TEST_F(FormTest, ControlsHaveTheirClassesIdsTextsAndPlaces) {
  for (const ControlLayout& control : kForm1Controls) {
    SCOPED_TRACE(control.name);
    const HWND window = GetDlgItem(Form(), Form1ControlId(control.name));
    ASSERT_NE(window, nullptr);
    // Window class names ignore case, and the system may report "Edit" where SystemClassOf() says
    // "EDIT".
    EXPECT_EQ(lstrcmpiW(ClassOf(window).c_str(), SystemClassOf(control.kind)), 0) << ClassOf(window);
    EXPECT_EQ(TextOf(window), quirkrank::frontend::Utf8ToUtf16<wchar_t>(control.text));
    RECT bounds{};
    GetWindowRect(window, &bounds);
    // Passing 2 treats the rectangle as two corner points and turns both from screen to client
    // coordinates, which the layout uses.
    MapWindowPoints(HWND_DESKTOP, Form(), reinterpret_cast<POINT*>(&bounds), 2);
    EXPECT_EQ(bounds.left, Scaled(control.left));
    EXPECT_EQ(bounds.top, Scaled(control.top));
    EXPECT_EQ(bounds.bottom - bounds.top, Scaled(control.height));
    // A label's width is measured from its caption in the current font, so the designed width does
    // not predict it.
    if (control.kind != ControlKind::kLabel) {
      EXPECT_EQ(bounds.right - bounds.left, Scaled(control.width));
    }
  }
  EXPECT_EQ(form_->Edit1, GetDlgItem(Form(), kEdit1Id));
  EXPECT_EQ(form_->edit2, GetDlgItem(Form(), kEdit2Id));
  EXPECT_EQ(form_->Button1, GetDlgItem(Form(), kButton1Id));
}

TEST_F(FormTest, FontIsAskedForByName) {
  for (const ControlLayout& control : kForm1Controls) {
    const auto font = reinterpret_cast<HFONT>(
        SendMessageW(GetDlgItem(Form(), Form1ControlId(control.name)), WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    // GetObjectW returns the font as it was requested, not the face the system substituted, so
    // this holds even where the named face is not installed.
    LOGFONTW face{};
    ASSERT_NE(GetObjectW(font, sizeof face, &face), 0);
    EXPECT_STREQ(face.lfFaceName, L"MS Sans Serif");
    EXPECT_EQ(face.lfHeight, Scaled(-11));
  }
}

TEST_F(FormTest, MovingToADenserScreenScalesTheLayoutAndTheFont) {
  // What the system sends when the window moves to a screen of 192 dpi: the
  // new density and the rectangle it suggests.
  RECT suggested{100, 50, 100 + 932, 50 + 314};
  // The form reads the density from the high word and takes the suggested rectangle as it is.
  // Controls are rescaled from the designed layout, not from their present places, so rounding
  // errors do not add up over several moves.
  SendMessageW(Form(), WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
  RECT outer{};
  GetWindowRect(Form(), &outer);
  EXPECT_EQ(outer.left, 100);
  EXPECT_EQ(outer.right - outer.left, 932);
  EXPECT_EQ(outer.bottom - outer.top, 314);
  RECT edit1{};
  GetWindowRect(form_->Edit1, &edit1);
  MapWindowPoints(HWND_DESKTOP, Form(), reinterpret_cast<POINT*>(&edit1), 2);
  // At 192 dpi every designed length doubles: left 96 becomes 192, width 345 becomes 690, and the
  // font height -11 becomes -22.
  EXPECT_EQ(edit1.left, 192);
  EXPECT_EQ(edit1.top, 32);
  EXPECT_EQ(edit1.right - edit1.left, 690);
  EXPECT_EQ(edit1.bottom - edit1.top, 42);
  const auto font = reinterpret_cast<HFONT>(SendMessageW(form_->Edit1, WM_GETFONT, 0, 0));
  LOGFONTW face{};
  ASSERT_NE(GetObjectW(font, sizeof face, &face), 0);
  EXPECT_EQ(face.lfHeight, -22);
}

// The search follows the z-order that CreateControls() sets and stops only at controls with
// WS_TABSTOP. It wraps at both ends, which the third and fourth checks cover.
TEST_F(FormTest, TabGoesThroughEdit1Button1Edit2) {
  EXPECT_EQ(GetNextDlgTabItem(Form(), form_->Edit1, FALSE), form_->Button1);
  EXPECT_EQ(GetNextDlgTabItem(Form(), form_->Button1, FALSE), form_->edit2);
  EXPECT_EQ(GetNextDlgTabItem(Form(), form_->edit2, FALSE), form_->Edit1);
  EXPECT_EQ(GetNextDlgTabItem(Form(), form_->Edit1, TRUE), form_->edit2);
}

// GW_HWNDPREV gives the sibling just above in the z-order, so nothing may stand between a label
// and its box.
TEST_F(FormTest, EachBoxFollowsItsLabel) {
  EXPECT_EQ(GetWindow(form_->Edit1, GW_HWNDPREV), form_->Label1);
  EXPECT_EQ(GetWindow(form_->edit2, GW_HWNDPREV), form_->Label2);
}

TEST_F(FormTest, ButtonIsNoDefaultButtonAndBoxesTakeLongTexts) {
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(form_->Button1, GWL_STYLE));
  EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON));
  for (HWND box : {form_->Edit1, form_->edit2}) {
    // The default limit of 32,767 would fail here. The bound sits slightly below the largest int,
    // leaving room for the exact maximum the system reports.
    EXPECT_GT(SendMessageW(box, EM_GETLIMITTEXT, 0, 0), 0x7FFF'FFF0);
  }
}

TEST_F(FormTest, ClickOrdersTheSeries) {
  SetWindowTextW(form_->Edit1, L"1 2 3");
  // The button notifies its parent with BN_CLICKED before this call returns, so both boxes already
  // hold their new texts.
  SendMessageW(form_->Button1, BM_CLICK, 0, 0);
  EXPECT_EQ(TextOf(form_->Edit1), L"1,2,3");
  EXPECT_EQ(TextOf(form_->edit2), L"1 3 2 ");
}

TEST_F(FormTest, ClickTakesTextsBeyondTheSystemsDefaultCap) {
  std::wstring series;
  // 20,000 items of two characters make 40,000, past the default 32,767.
  for (int i = 0; i < 20000; ++i) series += L"7 ";
  SetWindowTextW(form_->Edit1, series.c_str());
  SendMessageW(form_->Button1, BM_CLICK, 0, 0);
  std::wstring commas = series;
  // The trailing space becomes a comma too, yet the expected result shows no extra item for it.
  for (wchar_t& c : commas) c = c == L' ' ? L',' : c;
  EXPECT_EQ(TextOf(form_->Edit1), commas);
  EXPECT_EQ(TextOf(form_->edit2), series);  // 20,000 sevens tie and come out as typed
}

}  // namespace
