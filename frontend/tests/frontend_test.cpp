/*
 * Checks the title, the failure texts, the captions and the steps of a click without any toolkit.
 * Most rules are tables of cases run through parameterized tests, where NameOf() makes the test
 * names and the PrintTo() overloads say what a failed case was. The click tests run the real
 * engine against FakeBoxes, which can alter or refuse a text; the order of the click's steps is
 * read from what the boxes hold after a failure.
 */
#include <gtest/gtest.h>

#include <quirkrank/engine.h>

#include <cctype>
#include <exception>
#include <new>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quirkrank/frontend.h"

namespace {

using quirkrank::frontend::DefaultTitle;
using quirkrank::frontend::PathStyle;
using quirkrank::frontend::ReportText;

// A case's name as GoogleTest accepts it: letters, digits and underscores.
template <typename Case>
std::string NameOf(const testing::TestParamInfo<Case>& info) {
  // "full stop in a folder" becomes "full_stop_in_a_folder". GoogleTest refuses duplicate names,
  // so two names in one table must still differ once their other characters are underscores.
  std::string name;
  for (const char c : info.param.name) {
    // The cast matters for bytes above 0x7F: where char is signed they are negative, and
    // std::isalnum() is undefined for such values.
    name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  }
  return name;
}

// Lower-cases ASCII letters only, so that what a case shows is the rule's cut,
// not a platform's case mapping.
std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    // Bytes of multi-byte characters lie above 'Z' or below 'A' and pass through unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

struct TitleCase {
  std::string name;
  std::string path;
  PathStyle style;
  std::string title;
};

// GoogleTest finds this overload by the argument's type; without it a failing case would be shown
// as the raw bytes of the struct.
void PrintTo(const TitleCase& c, std::ostream* out) { *out << c.name; }

class DefaultTitleTest : public testing::TestWithParam<TitleCase> {};

TEST_P(DefaultTitleTest, IsTheFileNameBeforeItsFirstFullStop) {
  EXPECT_EQ(DefaultTitle(GetParam().path, GetParam().style, AsciiLower), GetParam().title);
}

// "/opt/QUIRK.Rank.bin" loses its folder, then everything from the first full stop, and "QUIRK"
// becomes "Quirk". The folder has to go first: cut at its first full stop, "/home/a.b/QuirkRank"
// would end up as "a". The literals are split after the hex escapes because an escape takes in
// every hex digit that follows, and the C of "COLE" is one.
INSTANTIATE_TEST_SUITE_P(
    Paths, DefaultTitleTest,
    testing::Values(
        TitleCase{"lower-case name", "/usr/bin/quirkrank", PathStyle::kPosix, "quirkrank"},
        TitleCase{"capitals after the first", "/opt/QuirkRank", PathStyle::kPosix, "Quirkrank"},
        TitleCase{"from the first full stop on", "/opt/QUIRK.Rank.bin", PathStyle::kPosix, "Quirk"},
        TitleCase{"full stop in a folder", "/home/a.b/QuirkRank", PathStyle::kPosix, "Quirkrank"},
        TitleCase{"no folder", "qUIRK", PathStyle::kPosix, "quirk"},
        TitleCase{"name that starts with a full stop", "/opt/.quirk", PathStyle::kPosix, ""},
        TitleCase{"empty path", "", PathStyle::kPosix, ""},
        TitleCase{"path that ends in a folder", "/opt/", PathStyle::kPosix, ""},
        TitleCase{"backslash is part of a POSIX name", "/opt/A\\B.x", PathStyle::kPosix, "A\\b"},
        TitleCase{"Windows executable", "C:\\Program Files\\quirkRank\\quirkRank.exe",
                  PathStyle::kWindows, "quirkrank"},
        TitleCase{"Windows path with slashes", "C:/Tools/QuirkRank.EXE", PathStyle::kWindows,
                  "Quirkrank"},
        TitleCase{"Windows path of both kinds", "C:\\a/b\\Rank.exe", PathStyle::kWindows, "Rank"},
        TitleCase{"full stop in a Windows folder", "C:\\v1.0\\quirkRank.exe", PathStyle::kWindows,
                  "quirkrank"},
        TitleCase{"network path", "\\\\host\\share\\QR.exe", PathStyle::kWindows, "Qr"},
        TitleCase{"first character of two bytes",
                  "/opt/\xC3\x89"
                  "COLE",
                  PathStyle::kPosix,
                  "\xC3\x89"
                  "cole"},
        TitleCase{"first character of four bytes",
                  "/opt/\xF0\x9D\x90\x80"
                  "BC",
                  PathStyle::kPosix,
                  "\xF0\x9D\x90\x80"
                  "bc"}),
    NameOf<TitleCase>);

// What the platform's lower-casing is handed: everything after the first
// character, whole, once.
struct FirstCharacterCase {
  std::string name;
  std::string path;
  std::string first;
  // May be empty, as for "A.exe"; the lower-casing is expected to be called even then.
  std::string rest;
};

void PrintTo(const FirstCharacterCase& c, std::ostream* out) { *out << c.name; }

class DefaultTitleFirstCharacterTest : public testing::TestWithParam<FirstCharacterCase> {};

// Lives outside the test because LowerCase is a plain function pointer, so the recording function
// cannot capture anything.
std::vector<std::string> lowerCaseCalls;

std::string RecordingLower(std::string_view text) {
  lowerCaseCalls.emplace_back(text);
  // The brackets show in the title which part went through the lower-casing: "Ab" comes back as
  // "A<b>".
  return "<" + std::string(text) + ">";
}

TEST_P(DefaultTitleFirstCharacterTest, StaysAsItIsAndTheRestIsLowerCased) {
  // The record outlasts a single case, so calls left by the one before would fail the comparison
  // below.
  lowerCaseCalls.clear();
  const FirstCharacterCase& c = GetParam();
  EXPECT_EQ(DefaultTitle(c.path, PathStyle::kPosix, RecordingLower), c.first + "<" + c.rest + ">");
  // Comparing with a list of one checks the number of calls as well as the text handed over.
  EXPECT_EQ(lowerCaseCalls, std::vector<std::string>{c.rest});
}

// In the malformed cases only the lead byte counts as the first character, and the rest is handed
// on as it is. The bytes F4 90 80 80 would decode to 0x110000, one past the last code point, so
// the cut falls after F4. The surrogate is cut after ED for a like reason: UTF-8 has no encoding
// for it.
INSTANTIATE_TEST_SUITE_P(
    Characters, DefaultTitleFirstCharacterTest,
    testing::Values(FirstCharacterCase{"ASCII", "Ab", "A", "b"},
                    FirstCharacterCase{"single character", "A.exe", "A", ""},
                    FirstCharacterCase{"two bytes", "\xC3\x89\xC3\x89", "\xC3\x89", "\xC3\x89"},
                    FirstCharacterCase{"three bytes",
                                       "\xE2\x82\xAC"
                                       "A",
                                       "\xE2\x82\xAC", "A"},
                    FirstCharacterCase{"four bytes",
                                       "\xF0\x9F\x98\x80"
                                       "A",
                                       "\xF0\x9F\x98\x80", "A"},
                    FirstCharacterCase{"lone continuation byte",
                                       "\x80"
                                       "A",
                                       "\x80", "A"},
                    FirstCharacterCase{"cut short", "\xE2\x82", "\xE2", "\x82"},
                    FirstCharacterCase{"overlong form",
                                       "\xC0\xAF"
                                       "A",
                                       "\xC0",
                                       "\xAF"
                                       "A"},
                    FirstCharacterCase{"overlong three bytes", "\xE0\x80\xAF", "\xE0", "\x80\xAF"},
                    FirstCharacterCase{"surrogate", "\xED\xA0\x80", "\xED", "\xA0\x80"},
                    FirstCharacterCase{"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xF4",
                                       "\x90\x80\x80"},
                    FirstCharacterCase{"bad continuation",
                                       "\xC3"
                                       "A",
                                       "\xC3", "A"}),
    NameOf<FirstCharacterCase>);

struct ReportCase {
  std::string message;
  std::string text;
};

// Prints the message quoted, so that the empty one is visible too. These cases have no names, and
// GoogleTest numbers them.
void PrintTo(const ReportCase& c, std::ostream* out) { *out << testing::PrintToString(c.message); }

class ReportTextTest : public testing::TestWithParam<ReportCase> {};

TEST_P(ReportTextTest, EndsInAFullStopWhenTheLastCharacterOrdersAfterIt) {
  EXPECT_EQ(ReportText(GetParam().message), GetParam().text);
}

// '-', '.' and '/' are codes 45, 46 and 47, so the two cases beside the full stop pin the
// comparison to exactly "greater than". The last byte of "caf\xC3\xA9" is 169 when read as
// unsigned; read as a signed char it would be negative and get no full stop.
INSTANTIATE_TEST_SUITE_P(
    Messages, ReportTextTest,
    testing::Values(ReportCase{"'x' is not a valid integer value",
                               "'x' is not a valid integer value."},
                    ReportCase{"Disk full.", "Disk full."},               // ends in the full stop
                    ReportCase{"Stop!", "Stop!"},                         // '!' orders before it
                    ReportCase{"a -", "a -"},                             // '-', just before it
                    ReportCase{"a /", "a /."},                            // '/', just after it
                    ReportCase{"caf\xC3\xA9", "caf\xC3\xA9."},            // outside ASCII
                    ReportCase{"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80."},  // four bytes
                    ReportCase{"", ""}));

// The failures a handler can throw, and the report text of each.
struct FailureCase {
  std::string name;
  // Can hold any thrown value, also one that is no std::exception, and can be null.
  std::exception_ptr failure;
  std::string text;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

struct AcceleratorCase {
  std::string_view caption;
  std::string_view shown;
};

class WithoutAcceleratorTest : public testing::TestWithParam<AcceleratorCase> {};

TEST_P(WithoutAcceleratorTest, DropsTheMarkAndKeepsADoubledAmpersandOnce) {
  EXPECT_EQ(quirkrank::frontend::WithoutAccelerator(GetParam().caption), GetParam().shown);
}

// In "Fish && Chips" the first ampersand is skipped and the character after it, the second one, is
// kept without being looked at as a mark. In "End&" nothing follows the ampersand, so it is kept
// as text.
INSTANTIATE_TEST_SUITE_P(Captions, WithoutAcceleratorTest,
                         testing::Values(AcceleratorCase{"OK", "OK"}, AcceleratorCase{"&OK", "OK"},
                                         AcceleratorCase{"Can&cel", "Cancel"},
                                         AcceleratorCase{"Fish && Chips", "Fish & Chips"},
                                         AcceleratorCase{"End&", "End&"},
                                         AcceleratorCase{"", ""}));

TEST(ReportCopyTextTest, IsTheFormatOfWindowsMessageBoxes) {
  const std::vector<std::string> ok = {"OK"};
  EXPECT_EQ(quirkrank::frontend::ReportCopyText("quirkrank", "'x' is not a valid integer value.",
                                                ok, "\r\n"),
            "---------------------------\r\n"
            "quirkrank\r\n"
            "---------------------------\r\n"
            "'x' is not a valid integer value.\r\n"
            "---------------------------\r\n"
            "OK   \r\n"
            "---------------------------\r\n");
  // Two buttons share one line, and the spaces follow the last one as well. The other line end
  // shows that none is fixed in the function.
  const std::vector<std::string> two = {"Yes", "No"};
  EXPECT_EQ(quirkrank::frontend::ReportCopyText("c", "t", two, "\n"),
            "---------------------------\nc\n---------------------------\nt\n"
            "---------------------------\nYes   No   \n---------------------------\n");
}

class FailureReportTextTest : public testing::TestWithParam<FailureCase> {};

TEST_P(FailureReportTextTest, IsTheReportTextOfItsMessage) {
  EXPECT_EQ(quirkrank::frontend::FailureReportText(GetParam().failure), GetParam().text);
}

// EConvertError is built from the offending text alone and words the message itself; the closing
// full stop comes from ReportText(). The 42 reaches the handler that catches everything, while the
// null pointer must never be rethrown, as std::rethrow_exception() requires a non-null one.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailureReportTextTest,
    testing::Values(
        FailureCase{"conversion", std::make_exception_ptr(quirkrank::EConvertError("x")),
                    "'x' is not a valid integer value."},
        FailureCase{"std_exception", std::make_exception_ptr(std::runtime_error("Disk full.")),
                    "Disk full."},
        FailureCase{"not_a_std_exception", std::make_exception_ptr(42),
                    "An unknown failure ended the action."},
        FailureCase{"null", std::exception_ptr(), "An unknown failure ended the action."}),
    NameOf<FailureCase>);

// Two boxes as a window holds them. `seriesHolds` stands for a box that keeps
// its text otherwise than it was set; `refuses` names a box that throws when
// it is given a text that is not empty, as a box that cannot take it does.
class FakeBoxes final : public quirkrank::frontend::SeriesBoxes {
 public:
  // Names the one box that throws, so a test can stop a click at a chosen step.
  enum class Refusing { kNone, kSeries, kResult };

  // The starting text is stored as given: `seriesHolds` applies only to texts set later, and null
  // means that they are kept unchanged.
  explicit FakeBoxes(std::string series, std::string (*seriesHolds)(std::string_view) = nullptr,
                     Refusing refuses = Refusing::kNone)
      : series_(std::move(series)), seriesHolds_(seriesHolds), refuses_(refuses) {}

  [[nodiscard]] std::string SeriesText() const override { return series_; }
  void SetSeriesText(std::string_view text) override {
    // Throws before the assignment, so the box still holds its former text afterwards.
    if (refuses_ == Refusing::kSeries && !text.empty()) throw std::runtime_error("series refused");
    series_ = seriesHolds_ != nullptr ? seriesHolds_(text) : std::string(text);
  }
  void SetResultText(std::string_view text) override {
    // The empty text is let through because a click begins by clearing this box; the refusal then
    // strikes when the result is set.
    if (refuses_ == Refusing::kResult && !text.empty()) throw std::runtime_error("result refused");
    result_ = text;
  }

  [[nodiscard]] const std::string& series() const { return series_; }
  [[nodiscard]] const std::string& result() const { return result_; }

 private:
  std::string series_;
  // What an earlier click left, which every click must clear.
  std::string result_ = "8 5 ";
  std::string (*seriesHolds_)(std::string_view);
  Refusing refuses_;
};

struct ClickCase {
  std::string name;
  std::string typed;
  std::string series;  // what the series box holds after the click
  std::string result;  // what the result box holds after the click
  // Whether the click must throw EConvertError; `series` and `result` are checked either way.
  bool fails;
};

void PrintTo(const ClickCase& c, std::ostream* out) { *out << c.name; }

class ApplyQuirkRankTest : public testing::TestWithParam<ClickCase> {};

TEST_P(ApplyQuirkRankTest, ClickAndSecondClickLeaveTheBoxesAsShown) {
  const ClickCase& c = GetParam();
  FakeBoxes boxes(c.typed);
  // The second click starts from what the first one left, so the rewrite must not change its own
  // output: "3  1" becomes "3,,1" and has to stay so. It also meets the result of the first click,
  // which it must replace and not append to.
  for (int click = 1; click <= 2; ++click) {
    SCOPED_TRACE(click);
    if (c.fails) {
      EXPECT_THROW(quirkrank::frontend::ApplyQuirkRank(boxes), quirkrank::EConvertError);
    } else {
      quirkrank::frontend::ApplyQuirkRank(boxes);
    }
    EXPECT_EQ(boxes.series(), c.series);
    EXPECT_EQ(boxes.result(), c.result);
  }
}

// The instantiated cases above run under the prefix "Series/", so these plain tests can share the
// suite's name. Here the click stops at the rewrite: the result box has already lost its "8 5 ",
// while the series keeps its space.
TEST(ApplyQuirkRankTest, ResultIsClearedBeforeTheSeriesIsRewritten) {
  FakeBoxes boxes("1 2", nullptr, FakeBoxes::Refusing::kSeries);
  EXPECT_THROW(quirkrank::frontend::ApplyQuirkRank(boxes), std::runtime_error);
  EXPECT_EQ(boxes.result(), "");
  EXPECT_EQ(boxes.series(), "1 2");
}

// The click gets as far as its last step. The comma in the series shows that the rewrite came
// first, and the empty result is what the clearing at the start left.
TEST(ApplyQuirkRankTest, SeriesIsRewrittenBeforeTheResultIsSet) {
  FakeBoxes boxes("1 2", nullptr, FakeBoxes::Refusing::kResult);
  EXPECT_THROW(quirkrank::frontend::ApplyQuirkRank(boxes), std::runtime_error);
  EXPECT_EQ(boxes.series(), "1,2");
  EXPECT_EQ(boxes.result(), "");
}

// Each item in a result is followed by one space, so the empty item of "3,,1" shows as the second
// space in "1  3 ", and a series without items gives an empty text. In the failing cases the
// series is still rewritten, since the items are checked only after that.
INSTANTIATE_TEST_SUITE_P(Series, ApplyQuirkRankTest,
                         testing::Values(ClickCase{"start_state", "4", "4", "4 ", false},
                                         ClickCase{"spaces", "1 2 3", "1,2,3", "1 3 2 ", false},
                                         ClickCase{"letter", "1 2 x", "1,2,x", "", true},
                                         ClickCase{"empty", "", "", "", false},
                                         ClickCase{"two_spaces", "3  1", "3,,1", "1  3 ", false},
                                         ClickCase{"ties_swap", "1,10", "1,10", "10 1 ", false},
                                         ClickCase{"outside_ASCII", "1 \xC3\xA9", "1,\xC3\xA9", "",
                                                   true}),
                         NameOf<ClickCase>);

TEST(ApplyQuirkRankTest, OrdersWhatTheSeriesBoxHoldsAfterTheRewrite) {
  // A box that keeps only what it can show, here the first five characters.
  FakeBoxes boxes("12 3 7 8",
                     [](std::string_view text) { return std::string(text.substr(0, 5)); });
  // The series is rewritten as "12,3,7,8", of which the box keeps "12,3,". Were the rewritten text
  // cut instead of the box's, 7 and 8 would be in the result. The comma at the end adds no empty
  // item, which would show as one more space.
  quirkrank::frontend::ApplyQuirkRank(boxes);
  EXPECT_EQ(boxes.series(), "12,3,");
  EXPECT_EQ(boxes.result(), "12 3 ");
}

// The rewrite turns spaces into commas inside the quotes too, giving 2,,1,"3,4". The split then
// keeps the quoted comma as part of one item and drops the quotes, which makes four items, the
// second of them empty.
TEST(ApplyQuirkRankTest, OrdersTheItemsAsItIsTold) {
  FakeBoxes boxes("2  1,\"3 4\"");
  std::vector<std::string> ordered;
  quirkrank::frontend::ApplyQuirkRank(boxes, [&](std::span<const std::string> items) {
    // The items are copied because the span refers to strings that are gone once the click
    // returns.
    ordered.assign(items.begin(), items.end());
    return std::string("ordered");
  });
  EXPECT_EQ(ordered, (std::vector<std::string>{"2", "", "1", "3,4"}));
  EXPECT_EQ(boxes.series(), "2,,1,\"3,4\"");
  EXPECT_EQ(boxes.result(), "ordered");

  // What the order throws ends the click with the result box empty.
  EXPECT_THROW(quirkrank::frontend::ApplyQuirkRank(
                   boxes, [](std::span<const std::string>) -> std::string { throw std::bad_alloc(); }),
               std::bad_alloc);
  // The box held "ordered" from the click before, so this shows that the clearing happened ahead
  // of the failing order.
  EXPECT_EQ(boxes.result(), "");
  EXPECT_EQ(boxes.series(), "2,,1,\"3,4\"");
}

// A minus sign is no digit, so "-5" fails at its first character, and the later "x" is not the one
// reported.
TEST(ApplyQuirkRankTest, FailureNamesTheFirstBadCharacter) {
  FakeBoxes boxes("1 -5 x");
  try {
    quirkrank::frontend::ApplyQuirkRank(boxes);
    // Reached only if the click returns normally; without it a click that throws nothing would
    // pass the test.
    FAIL() << "no failure";
  } catch (const quirkrank::EConvertError& error) {
    // The message itself has no closing full stop; that is added only when a report is made of it.
    EXPECT_STREQ(error.what(), "'-' is not a valid integer value");
  }
}

}  // namespace
