#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "order/sort_series.h"
#include "quirkrank/bubble_passes.h"
#include "quirkrank/engine.h"
#include "series_cases.h"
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
using quirkrank::testing::FailureCase;
using quirkrank::testing::Repeat;
using quirkrank::testing::SortCase;
using Items = std::vector<std::string>;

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

// The order written into places of the caller's, joined; every place is
// set to one that no item has first, so that a place left unwritten shows.
std::string OrderIntoBytewise(const Items& items) {
  const std::vector<std::string_view> views(items.begin(), items.end());
  std::vector<std::size_t> order(views.size(), views.size());
  quirkrank::OrderSeriesInto(views, order, quirkrank::SortOptions{std::locale::classic()});
  return JoinInOrder<std::string_view>(views, order);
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
      const std::vector<std::string_view> views(items.begin(), items.end());
      std::vector<std::size_t> order(views.size(), views.size());
      quirkrank::detail::OrderSeriesInto(views, order, std::locale::classic(),
                                         ReplayStrategy::kCheapest, CollationPath::kCheapest,
                                         threads);
      return JoinInOrder<std::string_view>(views, order);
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

class SortSeriesTest : public testing::TestWithParam<SortCase> {};

TEST_P(SortSeriesTest, OrdersBySpelledPrefix) {
  EXPECT_EQ(SortBytewise(GetParam().items), GetParam().result);
  EXPECT_EQ(SortViewsBytewise(GetParam().items), GetParam().result);
  EXPECT_EQ(OrderBytewise(GetParam().items), GetParam().result);
  EXPECT_EQ(OrderViewsBytewise(GetParam().items), GetParam().result);
  EXPECT_EQ(OrderIntoBytewise(GetParam().items), GetParam().result);
  for (const auto& sort : ThreadedSorts())
    EXPECT_EQ(sort(GetParam().items), GetParam().result) << "on threads";
  EXPECT_EQ(quirkrank::SortSeriesByPasses(GetParam().items, std::locale::classic()),
            GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Series, SortSeriesTest, testing::ValuesIn(quirkrank::testing::SortCases()),
                         CaseName());

TEST(OrderSeriesIntoTest, RefusesPlacesOfAnotherNumber) {
  const std::vector<std::string_view> items = {"1", "2", "3"};
  for (const std::size_t size : {std::size_t{0}, std::size_t{2}, std::size_t{4}}) {
    std::vector<std::size_t> order(size);
    EXPECT_THROW(quirkrank::OrderSeriesInto(items, order), std::invalid_argument) << size;
  }
  std::vector<std::size_t> none;
  EXPECT_NO_THROW(quirkrank::OrderSeriesInto({}, none));
}

class SortSeriesFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(SortSeriesFailureTest, NamesTheFirstCharacterThatIsNotADigit) {
  for (const auto sort :
       {SortBytewise, SortViewsBytewise, OrderBytewise, OrderViewsBytewise, OrderIntoBytewise})
    ExpectConvertError([&] { return sort(GetParam().items); }, GetParam().message, GetParam().item);
  // Pieces on threads each stop at their own first bad item; the earliest
  // piece's decides, and names the same character.
  for (const auto& sort : ThreadedSorts())
    ExpectConvertError([&] { return sort(GetParam().items); }, GetParam().message, GetParam().item);
  ExpectConvertError(
      [] { return quirkrank::SortSeriesByPasses(GetParam().items, std::locale::classic()); },
      GetParam().message, GetParam().item);
}

INSTANTIATE_TEST_SUITE_P(Items, SortSeriesFailureTest,
                         testing::ValuesIn(quirkrank::testing::FailureCases()), CaseName());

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
