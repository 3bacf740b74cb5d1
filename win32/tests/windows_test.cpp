#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "Application.h"
#include "Dpi.h"
#include "Form.h"
#include "Unit1.h"
#include "Unit1Description.h"
#include "Utf16.h"

namespace {

using namespace quirkrank::windows;

struct TextCase {
  std::string name;
  std::wstring utf16;
  std::string utf8;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class Utf16Test : public testing::TestWithParam<TextCase> {};

TEST_P(Utf16Test, CrossesBothWays) {
  EXPECT_EQ(ToUtf8(GetParam().utf16), GetParam().utf8);
  EXPECT_EQ(ToUtf16(GetParam().utf8), GetParam().utf16);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf16Test,
    testing::Values(TextCase{"empty", L"", ""}, TextCase{"ASCII", L"1 2 x", "1 2 x"},
                    TextCase{"two_bytes", L"\u00e9", "\xC3\xA9"},
                    TextCase{"three_bytes", L"\u20ac", "\xE2\x82\xAC"},
                    TextCase{"surrogate_pair", L"\U0001F600", "\xF0\x9F\x98\x80"},
                    TextCase{"NUL_inside", std::wstring(L"a\0b", 3), std::string("a\0b", 3)}),
    [](const testing::TestParamInfo<TextCase>& test) { return test.param.name; });

TEST(Utf16Test, LoneSurrogateComesBackAndIllFormedBytesAreReplaced) {
  const std::wstring lone(1, wchar_t{0xD800});
  EXPECT_EQ(ToUtf16(ToUtf8(lone)), lone);
  EXPECT_EQ(ToUtf16("\xFF"), L"\uFFFD");
}

TEST(Utf16Test, LongTextCrossesWhole) {
  const std::string utf8(1 << 20, '7');
  const std::wstring utf16 = ToUtf16(utf8);
  EXPECT_EQ(utf16, std::wstring(1 << 20, L'7'));
  EXPECT_EQ(ToUtf8(utf16), utf8);
}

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
  const ControlDescription& edit1 = kForm1Controls[2];
  ASSERT_STREQ(edit1.Name, L"Edit1");
  EXPECT_EQ(ScaledBounds(edit1, 96, 96), (Bounds{96, 16, 345, 21}));
  EXPECT_EQ(ScaledBounds(edit1, 96, 192), (Bounds{192, 32, 690, 42}));
  EXPECT_EQ(ScaledBounds(edit1, 96, 144), (Bounds{144, 24, 518, 32}));
}

TEST(DescriptionTest, TabOrderIsEdit1Button1Edit2) {
  std::vector<std::wstring> names;
  for (const ControlDescription* control : TabOrder(kForm1Controls))
    names.emplace_back(control->Name);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Edit1", L"Button1", L"edit2"}));
}

TEST(DescriptionTest, LabelsGrowUpToTheBoxOnTheirRow) {
  EXPECT_STREQ(kForm1Controls[0].Name, L"Label1");
  EXPECT_EQ(RoomOnRow(kForm1Controls[0], kForm1Controls), 88);
  EXPECT_STREQ(kForm1Controls[1].Name, L"Label2");
  EXPECT_EQ(RoomOnRow(kForm1Controls[1], kForm1Controls), 88);
  EXPECT_EQ(RoomOnRow(kForm1Controls[2], kForm1Controls), INT_MAX);  // Edit1: nothing to its right
}

TEST(DescriptionTest, EachBoxStandsAfterItsLabel) {
  std::vector<std::wstring> names;
  for (const ControlDescription* control : WindowOrder(kForm1Controls)) {
    names.emplace_back(control->Name);
  }
  EXPECT_EQ(names,
            (std::vector<std::wstring>{L"Label1", L"Edit1", L"Button1", L"Label2", L"edit2"}));
}

TEST(DescriptionTest, TabOrderFollowsTheNumbersNotTheListing) {
  const std::array<ControlDescription, 3> controls = {{
      {L"c", L"EDIT", 0, 0, 1, 1, L"", 2, 3},
      {L"label", L"STATIC", 0, 0, 1, 1, L"", kNoTabOrder, 4},
      {L"a", L"EDIT", 0, 0, 1, 1, L"", 0, 1},
  }};
  std::vector<std::wstring> names;
  for (const ControlDescription* control : TabOrder(controls)) names.emplace_back(control->Name);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"a", L"c"}));
  // A label on no box's row, left of none, comes after them.
  names.clear();
  for (const ControlDescription* control : WindowOrder(controls)) names.emplace_back(control->Name);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"a", L"c", L"label"}));
}

TEST(MessageBoxCopyTextTest, IsTheSystemsFormat) {
  const std::vector<std::wstring> ok = {L"OK"};
  EXPECT_EQ(MessageBoxCopyText(L"quirkrank", L"'x' is not a valid integer value.", ok),
            L"---------------------------\r\n"
            L"quirkrank\r\n"
            L"---------------------------\r\n"
            L"'x' is not a valid integer value.\r\n"
            L"---------------------------\r\n"
            L"OK   \r\n"
            L"---------------------------\r\n");
  const std::vector<std::wstring> two = {L"Yes", L"No"};
  EXPECT_EQ(MessageBoxCopyText(L"c", L"t", two),
            L"---------------------------\r\nc\r\n---------------------------\r\nt\r\n"
            L"---------------------------\r\nYes   No   \r\n---------------------------\r\n");
}

TEST(TitleTest, IsTheExecutablesNameLowerCased) {
  // This test's executable is quirkrank_windows_tests.exe.
  EXPECT_EQ(Title(), L"quirkrank_windows_tests");
}

}  // namespace
