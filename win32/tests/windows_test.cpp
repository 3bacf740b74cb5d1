/*
 * Checks, without opening a window, the helpers behind the window: text crossing between UTF-16
 * and UTF-8, lengths scaled to a screen density, the form's control table and the title. The text
 * and scaling rules run as parameterized tests, where a table of cases feeds one test body, so a
 * new case is one more row. The remaining tests compare the shared control descriptions with what
 * the Windows side derives from them: bounds, ids, class names and colour indexes.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <quirkrank/utf16.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "Application.h"
#include "Dpi.h"
#include "Form.h"
#include "Unit1.h"
#include "Unit1Description.h"

namespace {

using namespace quirkrank::windows;

struct TextCase {
  std::string name;
  std::wstring utf16;
  std::string utf8;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the case's name in its
// messages instead of a dump of the object's bytes.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class Utf16Test : public testing::TestWithParam<TextCase> {};

TEST_P(Utf16Test, CrossesBothWays) {
  EXPECT_EQ(quirkrank::frontend::Utf16ToUtf8<wchar_t>(GetParam().utf16), GetParam().utf8);
  EXPECT_EQ(quirkrank::frontend::Utf8ToUtf16<wchar_t>(GetParam().utf8), GetParam().utf16);
}

// The NUL case passes its length of 3, since a string built from the bare literal would end at the
// NUL and hold only "a". The last argument makes each case's name part of its test's name, so
// names must be unique and free of spaces and punctuation other than underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf16Test,
    testing::Values(TextCase{"empty", L"", ""}, TextCase{"ASCII", L"1 2 x", "1 2 x"},
                    TextCase{"two_bytes", L"\u00e9", "\xC3\xA9"},
                    TextCase{"three_bytes", L"\u20ac", "\xE2\x82\xAC"},
                    TextCase{"surrogate_pair", L"\U0001F600", "\xF0\x9F\x98\x80"},
                    TextCase{"NUL_inside", std::wstring(L"a\0b", 3), std::string("a\0b", 3)}),
    [](const testing::TestParamInfo<TextCase>& test) { return test.param.name; });

// Going there and back must keep the unit 0xD800, so the UTF-8 in between cannot have replaced it
// with U+FFFD. The byte 0xFF occurs in no well-formed UTF-8 and yields exactly one U+FFFD.
TEST(Utf16Test, LoneSurrogateComesBackAndIllFormedBytesAreReplaced) {
  const std::wstring lone(1, wchar_t{0xD800});
  EXPECT_EQ(quirkrank::frontend::Utf8ToUtf16<wchar_t>(quirkrank::frontend::Utf16ToUtf8<wchar_t>(lone)), lone);
  EXPECT_EQ(quirkrank::frontend::Utf8ToUtf16<wchar_t>("\xFF"), L"\uFFFD");
}

TEST(Utf16Test, LongTextCrossesWhole) {
  const std::string utf8(1 << 20, '7');
  const std::wstring utf16 = quirkrank::frontend::Utf8ToUtf16<wchar_t>(utf8);
  EXPECT_EQ(utf16, std::wstring(1 << 20, L'7'));
  EXPECT_EQ(quirkrank::frontend::Utf16ToUtf8<wchar_t>(utf16), utf8);
}

// The expected value is pixels * dpi / 96, rounded: 67 at 120 gives 83.75, so 84.
struct ScaleCase {
  int pixels;
  int dpi;
  int scaled;
};

class ScaleToDpiTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleToDpiTest, RoundsToTheNearestPixel) {
  EXPECT_EQ(ScaleToDpi(GetParam().pixels, GetParam().dpi), GetParam().scaled);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ScaleToDpiTest,
                         testing::Values(ScaleCase{466, 96, 466}, ScaleCase{466, 192, 932},
                                         ScaleCase{157, 144, 236},  // 235.5 rounds up
                                         ScaleCase{67, 120, 84},    // 83.75
                                         ScaleCase{-11, 144, -17},  // -16.5: away from zero
                                         ScaleCase{-11, 120, -14},  // -13.75
                                         ScaleCase{0, 288, 0}));

TEST(DescriptionTest, ControlsScaleWithTheDensity) {
  const quirkrank::frontend::ControlLayout& edit1 = quirkrank::frontend::kForm1Controls[2];
  // Stops here if the table's order changes, as the numbers below hold for this control only.
  ASSERT_EQ(edit1.name, "Edit1");
  EXPECT_EQ(ScaledBounds(edit1, 96, 96), (Bounds{96, 16, 345, 21}));
  EXPECT_EQ(ScaledBounds(edit1, 96, 192), (Bounds{192, 32, 690, 42}));
  // At one and a half times the size, 345 becomes 517.5 and then 518, and 21 becomes 31.5 and then
  // 32.
  EXPECT_EQ(ScaledBounds(edit1, 96, 144), (Bounds{144, 24, 518, 32}));
}

TEST(DescriptionTest, EveryControlHasAnIdOfItsOwn) {
  std::vector<int> ids;
  for (const quirkrank::frontend::ControlLayout& control : quirkrank::frontend::kForm1Controls) {
    const int id = Form1ControlId(control.name);
    EXPECT_GT(id, IDCANCEL) << control.name;  // dialog navigation sends IDOK and IDCANCEL
    ids.push_back(id);
  }
  // adjacent_find compares neighbours only, so equal ids must first be brought together.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  // A name that is not in the table gives 0, which the check above keeps from being a control's
  // id.
  EXPECT_EQ(Form1ControlId("Edit3"), 0);
}

TEST(DescriptionTest, KindsAreTheSystemsClassesAndColoursItsIndexes) {
  EXPECT_STREQ(SystemClassOf(quirkrank::frontend::ControlKind::kLabel), L"STATIC");
  EXPECT_STREQ(SystemClassOf(quirkrank::frontend::ControlKind::kEdit), L"EDIT");
  EXPECT_STREQ(SystemClassOf(quirkrank::frontend::ControlKind::kButton), L"BUTTON");
  EXPECT_EQ(SystemColorOf("ButtonFace"), COLOR_BTNFACE);
  EXPECT_THROW(static_cast<void>(SystemColorOf("Chartreuse")), std::invalid_argument);
}

// The expected text follows the name of the running executable without its extension, so renaming
// the test program means changing it here too.
TEST(TitleTest, IsTheExecutablesNameLowerCased) {
  // This test's executable is quirkrank_windows_tests.exe.
  EXPECT_EQ(Title(), L"quirkrank_windows_tests");
}

}  // namespace
