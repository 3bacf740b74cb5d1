#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "order/sort_series.h"
#include "quirkrank/bubble_passes.h"
#include "quirkrank/engine.h"
#include "test_cases.h"
#include "test_threads.h"
#include "tuning.h"

namespace {

using quirkrank::EConvertError;
using quirkrank::SortSeries;
using quirkrank::detail::CollationPath;
using quirkrank::detail::ReplayStrategy;
using quirkrank::testing::CaseName;
using quirkrank::testing::ExpectConvertError;
using quirkrank::testing::NamedCase;
using Items = std::vector<std::string>;
using namespace std::string_literals;

std::string SortBytewise(const Items& items) { return SortSeries(items, std::locale::classic()); }

// The same items as views, which the other overloads take; and the
// collation in SortOptions, which the overloads of options take.
std::string SortViewsBytewise(const Items& items) {
  const std::vector<std::string_view> views(items.begin(), items.end());
  return SortSeries(views, quirkrank::SortOptions{std::locale::classic()});
}

// The items in the order that OrderSeries() gives as their places, each
// followed by a space, as SortSeries() joins them.
template <typename Item>
std::string JoinInOrder(std::span<const Item> items, const std::vector<std::size_t>& order) {
  std::string joined;
  for (const std::size_t place : order) joined.append(items[place]).push_back(' ');
  return joined;
}

// The order as places, joined, which must be the order of SortSeries().
std::string OrderBytewise(const Items& items) {
  return JoinInOrder<std::string>(
      items, quirkrank::OrderSeries(items, quirkrank::SortOptions{std::locale::classic()}));
}

std::string OrderViewsBytewise(const Items& items) {
  const std::vector<std::string_view> views(items.begin(), items.end());
  return JoinInOrder<std::string_view>(views,
                                       quirkrank::OrderSeries(views, std::locale::classic()));
}

// Every form with every step forced onto threads, in pieces of one item and up.
std::vector<std::function<std::string(const Items&)>> ThreadedSorts() {
  std::vector<std::function<std::string(const Items&)>> sorts;
  for (const auto& threads : quirkrank::testing::kForcedThreads) {
    sorts.emplace_back([threads](const Items& items) {
      const std::vector<std::string_view> views(items.begin(), items.end());
      return JoinInOrder<std::string_view>(
          views, quirkrank::detail::OrderSeries(std::span<const std::string_view>(views),
                                                std::locale::classic(), ReplayStrategy::kCheapest,
                                                CollationPath::kCheapest, threads));
    });
    sorts.emplace_back([threads](const Items& items) {
      return quirkrank::detail::SortSeries(std::span<const std::string>(items),
                                           std::locale::classic(), ReplayStrategy::kCheapest,
                                           CollationPath::kCheapest, threads);
    });
    sorts.emplace_back([threads](const Items& items) {
      const std::vector<std::string_view> views(items.begin(), items.end());
      return quirkrank::detail::SortSeries(std::span<const std::string_view>(views),
                                           std::locale::classic(), ReplayStrategy::kCheapest,
                                           CollationPath::kCheapest, threads);
    });
  }
  return sorts;
}

std::string Repeat(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

struct SortCase : NamedCase {
  Items items;
  std::string result;
};

class SortSeriesTest : public testing::TestWithParam<SortCase> {};

TEST_P(SortSeriesTest, OrdersBySpelledPrefix) {
  EXPECT_EQ(SortBytewise(GetParam().items), GetParam().result);
  EXPECT_EQ(SortViewsBytewise(GetParam().items), GetParam().result);
  EXPECT_EQ(OrderBytewise(GetParam().items), GetParam().result);
  EXPECT_EQ(OrderViewsBytewise(GetParam().items), GetParam().result);
  for (const auto& sort : ThreadedSorts())
    EXPECT_EQ(sort(GetParam().items), GetParam().result) << "on threads";
  EXPECT_EQ(quirkrank::SortSeriesByPasses(GetParam().items, std::locale::classic()),
            GetParam().result);
}

// 333 ones spell 999 letters, so a key of them and more fills the whole
// compared length of 1000 with " oneone...one".
const std::string kOnes = Repeat("1", 333);

INSTANTIATE_TEST_SUITE_P(
    Series, SortSeriesTest,
    testing::Values(
        SortCase{{"Empty"}, {}, ""}, SortCase{{"Single"}, {"4"}, "4 "},
        SortCase{{"OneTwoThree"}, {"1", "2", "3"}, "1 3 2 "},
        SortCase{
            {"Digits"}, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, "8 5 4 9 1 7 6 3 2 0 "},
        SortCase{{"Descending"}, {"5", "4", "3", "2", "1"}, "5 4 1 3 2 "},
        SortCase{{"TieSwaps"}, {"1", "10"}, "10 1 "},
        SortCase{{"TieSwapsBack"}, {"10", "1"}, "1 10 "},
        SortCase{{"AllTiedComesOutReversed"}, {"2", "22", "222"}, "222 22 2 "},
        SortCase{{"LongerShortestKey"}, {"12", "3"}, "12 3 "},
        SortCase{{"LongerShortestKeyReversed"}, {"3", "12"}, "12 3 "},
        SortCase{{"LeadingZerosAreSpelled"}, {"007", "7"}, "7 007 "},
        SortCase{{"EmptyItemTiesEverything"}, {"3", "", "1"}, "1  3 "},
        SortCase{{"OnlyEmptyItems"}, {"", ""}, "  "},
        SortCase{{"Duplicates"}, {"4", "4", "8", "4"}, "8 4 4 4 "},
        // " five" against " four": five letters compared, first letters tie.
        SortCase{{"FourLettersCompared"}, {"4", "5", "43"}, "5 43 4 "},
        // Compared length 5: "13" and "12" tie as " onet", below "10"'s " onez".
        SortCase{{"CutInsideASecondWord"}, {"5", "13", "10", "12"}, "5 12 13 10 "},
        SortCase{
            {"BeyondOneThousandTies"}, {kOnes + "2", kOnes + "0"}, kOnes + "0 " + kOnes + "2 "},
        SortCase{
            {"BeforeOneThousandDiffers"},
            {Repeat("1", 332) + "2" + Repeat("1", 10), Repeat("1", 332) + "1" + Repeat("1", 10)},
            Repeat("1", 343) + " " + Repeat("1", 332) + "2" + Repeat("1", 10) + " "}),
    CaseName());

struct FailureCase : NamedCase {
  Items items;
  std::string message;
  std::size_t item = 0;  // the place of the item that holds the character
};

class SortSeriesFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(SortSeriesFailureTest, NamesTheFirstCharacterThatIsNotADigit) {
  for (const auto sort : {SortBytewise, SortViewsBytewise, OrderBytewise, OrderViewsBytewise})
    ExpectConvertError([&] { return sort(GetParam().items); }, GetParam().message, GetParam().item);
  // Pieces on threads each stop at their own first bad item; the earliest
  // piece's decides, and names the same character.
  for (const auto& sort : ThreadedSorts())
    ExpectConvertError([&] { return sort(GetParam().items); }, GetParam().message, GetParam().item);
  ExpectConvertError(
      [] { return quirkrank::SortSeriesByPasses(GetParam().items, std::locale::classic()); },
      GetParam().message, GetParam().item);
}

INSTANTIATE_TEST_SUITE_P(
    Items, SortSeriesFailureTest,
    testing::Values(
        FailureCase{{"Letter"}, {"x"}, "'x' is not a valid integer value"},
        FailureCase{{"MinusSign"}, {"-5"}, "'-' is not a valid integer value"},
        FailureCase{{"PlusSign"}, {"+5"}, "'+' is not a valid integer value"},
        FailureCase{{"HexMarker"}, {"0x1F"}, "'x' is not a valid integer value"},
        FailureCase{{"QuotedBlank"}, {"1 2"}, "' ' is not a valid integer value"},
        FailureCase{{"AfterGoodItems"}, {"1", "2", "x"}, "'x' is not a valid integer value", 2},
        FailureCase{{"FirstInItemOrder"}, {"1", "2b", "c"}, "'b' is not a valid integer value", 1},
        FailureCase{{"FirstWithinItem"}, {"12ab"}, "'a' is not a valid integer value"},
        FailureCase{{"AfterAnEmptyItem"}, {"", "7?"}, "'?' is not a valid integer value", 1},
        FailureCase{{"TwoByteCharacter"}, {"1\xC3\xA9"}, "'\xC3\xA9' is not a valid integer value"},
        FailureCase{{"ArabicIndicDigit"}, {"\xD9\xA3"}, "'\xD9\xA3' is not a valid integer value"},
        FailureCase{
            {"FullwidthDigit"}, {"\xEF\xBC\x91"}, "'\xEF\xBC\x91' is not a valid integer value"},
        FailureCase{{"NoBreakSpace"}, {"1\xC2\xA0"}, "'\xC2\xA0' is not a valid integer value"},
        FailureCase{{"FourByteCharacter"},
                    {"\xF0\x9F\x98\x80"
                     "1"},
                    "'\xF0\x9F\x98\x80' is not a valid integer value"},
        FailureCase{{"InvalidByte"}, {"\xFF\xBF"}, "'\xFF' is not a valid integer value"},
        FailureCase{{"LoneContinuationByte"}, {"\x80\x80"}, "'\x80' is not a valid integer value"},
        FailureCase{{"TruncatedSequence"}, {"\xE2\x82"}, "'\xE2' is not a valid integer value"},
        FailureCase{{"OverlongForm"}, {"\xC0\xB1"}, "'\xC0' is not a valid integer value"},
        FailureCase{{"Surrogate"}, {"\xED\xA0\x80"}, "'\xED' is not a valid integer value"},
        FailureCase{{"BeyondUnicode"}, {"\xF4\x90\x80\x80"}, "'\xF4' is not a valid integer value"},
        FailureCase{{"Nul"}, {"1\0"s}, "'\\0' is not a valid integer value"},
        FailureCase{{"FarBeyondTheComparedPrefix"},
                    {"1", Repeat("7", 5000) + "z" + Repeat("y", 20)},
                    "'z' is not a valid integer value",
                    1},
        // Long items are checked beyond their first digits only while they
        // are copied into the result, in sorted order; the error still names
        // the first bad character in item order.
        FailureCase{{"LongItemBeforeABadShortItem"},
                    {Repeat("7", 5000) + "z", "x"},
                    "'z' is not a valid integer value"},
        FailureCase{{"BadShortItemBeforeALongItem"},
                    {"x", Repeat("7", 5000) + "z"},
                    "'x' is not a valid integer value"},
        FailureCase{{"TiedLongItemsComeOutReversed"},
                    {Repeat("1", 400) + "a", Repeat("1", 400) + "b"},
                    "'a' is not a valid integer value"},
        FailureCase{{"LongItemAmongManyShortOnes"},
                    [] {
                      Items items(1000, "1");
                      items[500] = Repeat("7", 5000) + "z";
                      items[700] = Repeat("7", 5000) + "y";
                      return items;
                    }(),
                    "'z' is not a valid integer value",
                    500},
        // The bad short item stops the first pass; the long item before it,
        // in another piece, holds the first bad character beyond its first
        // digits.
        FailureCase{{"LongItemInAnEarlierPiece"},
                    [] {
                      Items items(1000, "1");
                      items[100] = Repeat("7", 5000) + "z";
                      items[800] = "x";
                      items[900] = "y";
                      return items;
                    }(),
                    "'z' is not a valid integer value",
                    100},
        FailureCase{{"BadItemsInEveryPiece"},
                    [] {
                      Items items(60, "12");
                      for (std::size_t i = 13; i < items.size(); i += 7) items[i] = "3#";
                      items[13] = "4?";
                      return items;
                    }(),
                    "'?' is not a valid integer value",
                    13}),
    CaseName());

TEST(SortSeriesFailureTest, FindsTheCharacterAtEveryOffsetOfALongItem) {
  // Long items are checked many bytes at a time; a bad byte must be found,
  // and found first, wherever such a block puts it.
  // The first 334 digits are checked while the keys are counted, the rest
  // while the item is copied, in pieces of 16 KiB.
  constexpr std::size_t kLength = 40000;
  for (const std::size_t offset : std::vector<std::size_t>{
           0,   1,   15,   16,   17,   31,   32,   33,   127,   128,   129,   332,   333,
           334, 335, 4063, 4064, 4065, 4079, 4080, 4081, 16383, 16384, 16385, 32768, kLength - 1}) {
    Items items{Repeat("9", kLength)};
    items[0][offset] = '#';
    items[0][kLength - 1] = offset == kLength - 1 ? '#' : '!';
    for (const auto sort : {SortBytewise, OrderBytewise}) {
      try {
        (void)sort(items);
        ADD_FAILURE() << "no error at offset " << offset;
      } catch (const EConvertError& error) {
        EXPECT_EQ(error.character(), "#") << "offset " << offset;
      }
    }
  }
}

TEST(SortSeriesTest, KeyLengthsOfLongItemsCountEveryWord) {
  // The shortest key decides how much is compared; here it belongs to a long
  // item, whose length is summed many digits at a time, in steps of 32 and
  // 16 digits and one by one. With the right length " ...onet" and " ...onez"
  // are compared and ordered; one letter less and they would tie, which puts
  // them the other way round. (The keys stay below the 1000 letters ever
  // compared, beyond which their lengths make no difference.)
  for (const std::size_t digits : std::vector<std::size_t>{7, 37, 53, 237}) {
    const std::string stem = Repeat("0123456789", 24).substr(0, digits);
    const std::string shortest = stem + "0";
    const std::string a = stem + "12";
    const std::string b = stem + "10";
    EXPECT_EQ(SortBytewise({shortest, a, b}), a + " " + b + " " + shortest + " ")
        << digits << " digits";
  }
}

TEST(SortSeriesTest, ShowsItemsAsTyped) {
  EXPECT_EQ(SortBytewise({"0001", "01", "1"}), "1 01 0001 ");
}

TEST(SortSeriesTest, RunsOnThreadsFromTwoSmallestPiecesOn) {
  // What the engine's documentation promises about when threads start.
  using quirkrank::detail::kItemsPerPiece;
  using quirkrank::detail::kShortestThreadedSeries;
  const quirkrank::platform::Parallelism twoThreads{2, 1};
  EXPECT_EQ(twoThreads.PieceCount(kShortestThreadedSeries - 1, kItemsPerPiece), 1U);
  EXPECT_EQ(twoThreads.PieceCount(kShortestThreadedSeries, kItemsPerPiece), 2U);
}

}  // namespace
