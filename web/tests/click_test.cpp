// The click as the page's worker runs it: the window's steps, and the texts
// of the reports that end it.
#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "click.h"
#include "intl_collation.h"

namespace {

// Two boxes as the page's worker holds them; `failAt` makes the rewrite of
// the series box run out of memory, as a series too large for it does.
class Boxes final : public quirkrank::frontend::SeriesBoxes {
 public:
  explicit Boxes(std::string series, bool outOfMemory = false)
      : series_(std::move(series)), outOfMemory_(outOfMemory) {}
  [[nodiscard]] std::string SeriesText() const override { return series_; }
  void SetSeriesText(std::string_view text) override {
    // Thrown before the assignment, so series_ still holds the typed text for the test to find.
    if (outOfMemory_) throw std::bad_alloc();
    series_ = text;
  }
  void SetResultText(std::string_view text) override { result_ = text; }
  std::string series_;
  // A start value that no case expects, so a click that never sets the result box fails the
  // comparison.
  std::string result_ = "(untouched)";
  bool outOfMemory_;
};

// `typed` fills the series box before the first click; `series` and `result` are both boxes after
// each click, and `report` is empty when the click succeeds.
struct ClickCase {
  std::string name;
  std::string typed;
  std::string series;
  std::string result;
  std::optional<std::string> report;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by it.
void PrintTo(const ClickCase& c, std::ostream* out) { *out << c.name; }

class RunClickTest : public testing::TestWithParam<ClickCase> {};

TEST_P(RunClickTest, SetsTheBoxesOrReportsTwiceAlike) {
  const ClickCase& c = GetParam();
  const std::locale collation = quirkrank::web::IntlCollation("en");
  Boxes boxes(c.typed);
  // The second click starts from the rewritten box: "1 2 3" has become "1,2,3", which must come
  // through unchanged with the same result or report.
  for (int click = 1; click <= 2; ++click) {
    SCOPED_TRACE(click);
    EXPECT_EQ(quirkrank::web::RunClick(boxes, collation, boxes.series_.size()), c.report);
    EXPECT_EQ(boxes.series_, c.series);
    EXPECT_EQ(boxes.result_, c.result);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Series, RunClickTest,
    testing::Values(
        ClickCase{"StartState", "4", "4", "4 ", std::nullopt},
        ClickCase{"Spaces", "1 2 3", "1,2,3", "1 3 2 ", std::nullopt},
        ClickCase{"TwoSpaces", "3  1", "3,,1", "1  3 ", std::nullopt},
        ClickCase{"Empty", "", "", "", std::nullopt},
        ClickCase{"Letter", "1 2 x", "1,2,x", "", "'x' is not a valid integer value."},
        ClickCase{"Minus", "-5", "-5", "", "'-' is not a valid integer value."},
        ClickCase{"OutsideAscii", "7 \xC3\xA9", "7,\xC3\xA9", "",
                  "'\xC3\xA9' is not a valid integer value."},
        // A lone surrogate of the box's UTF-16 text, in its three bytes
        // (utf16.h), is named whole; the bytes that start one otherwise are
        // each a character of their own.
        ClickCase{"LoneHighSurrogate", "1 \xED\xA0\x80", "1,\xED\xA0\x80", "",
                  "'\xED\xA0\x80' is not a valid integer value."},
        ClickCase{"LoneLowSurrogateAfterDigits", "12\xED\xBF\xBF" "3", "12\xED\xBF\xBF" "3", "",
                  "'\xED\xBF\xBF' is not a valid integer value."},
        ClickCase{"ALetterBeforeASurrogate", "5 x\xED\xA0\x80", "5,x\xED\xA0\x80", "",
                  "'x' is not a valid integer value."},
        ClickCase{"ASurrogateCutShort", "1 \xED\xA0", "1,\xED\xA0", "",
                  "'\xED' is not a valid integer value."}),
    [](const testing::TestParamInfo<ClickCase>& info) { return info.param.name; });

TEST(RunClickTest, ASeriesTooLargeForTheMemoryIsReportedAndKept) {
  Boxes boxes("1 2 3", true);
  // The size in the report comes from the argument alone, here 2'500'000 for a box of five
  // characters. The full stop is not part of OutOfMemoryMessage()'s text; ReportText() adds it.
  EXPECT_EQ(quirkrank::web::RunClick(boxes, quirkrank::web::IntlCollation("en"), 2'500'000),
            "Not enough memory for a series of 3 MB.");
  EXPECT_EQ(boxes.series_, "1 2 3");
  // Empty, not "(untouched)": the result box is cleared before the series box is rewritten.
  EXPECT_EQ(boxes.result_, "");
}

TEST(OutOfMemoryMessageTest, CountsWholeMegabytesRoundedUp) {
  EXPECT_EQ(quirkrank::web::OutOfMemoryMessage(1), "Not enough memory for a series of 1 MB");
  EXPECT_EQ(quirkrank::web::OutOfMemoryMessage(1'000'000),
            "Not enough memory for a series of 1 MB");
  // One character past a full megabyte leaves a remainder of 1, which counts as another megabyte.
  EXPECT_EQ(quirkrank::web::OutOfMemoryMessage(1'000'001),
            "Not enough memory for a series of 2 MB");
  EXPECT_EQ(quirkrank::web::OutOfMemoryMessage(700'000'000),
            "Not enough memory for a series of 700 MB");
}

}  // namespace
