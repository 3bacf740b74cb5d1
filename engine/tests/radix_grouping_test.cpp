// The radix sort's two ways of finishing a range of a few members, by
// insertion and by splitting it further, each forced in turn: the same
// groups, the same members in the same places, the same counts of greater
// items, under orders with and without ties between digits, on one thread
// and on several. (The sort's order itself is held against the literal
// passes in oracle_test.cpp.)

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "collation/bucket_order.h"
#include "order/radix_grouping.h"
#include "quirkrank/engine.h"
#include "random_series.h"
#include "test_cases.h"
#include "test_threads.h"
#include "tuning.h"

namespace {

using quirkrank::detail::BucketOrder;
using quirkrank::detail::GroupByRadix;
using quirkrank::detail::PrefixGroups;
using quirkrank::detail::SmallRanges;
using quirkrank::testing::CaseName;
using quirkrank::testing::NamedCase;
using quirkrank::testing::SeriesShape;

struct Order : NamedCase {
  BucketOrder order;
};

std::vector<Order> Orders() {
  return {
      {{"Bytes"}, quirkrank::detail::kByteBucketOrder},
      {{"ReversedBytes"},
       *quirkrank::detail::RankTokens(
           [](std::string_view a, std::string_view b) { return b.compare(a); })},
      // By length, then by the first letter alone: "four" and "five" tie,
      // so buckets hold more than one digit.
      {{"LengthThenFirstLetter"},
       *quirkrank::detail::RankTokens([](std::string_view a, std::string_view b) {
         if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
         return a.front() == b.front() ? 0 : (a.front() < b.front() ? -1 : 1);
       })},
  };
}

// The shapes of the sort's tests, and long numbers of two digits, whose
// ranges stay large far beyond the first eight digits, which the sort reads
// from a copy of each item's head.
std::vector<SeriesShape> Shapes() {
  std::vector<SeriesShape> shapes = quirkrank::testing::SeriesShapes();
  shapes.push_back({{"LongNumbersOfTwoDigits"}, [](std::mt19937& r, std::size_t n) {
                      quirkrank::testing::Items items;
                      for (std::size_t i = 0; i < n; ++i)
                        items.push_back(quirkrank::testing::RandomDigits(r, 30, "07"));
                      return items;
                    }});
  return shapes;
}

PrefixGroups Group(const std::vector<std::string_view>& items, const BucketOrder& order,
                   const quirkrank::platform::Parallelism& parallelism, SmallRanges smallRanges) {
  std::vector<char> firstDigits;
  for (const std::string_view item : items) firstDigits.push_back(item.empty() ? '0' : item[0]);
  return GroupByRadix(std::span<const std::string_view>(items), std::span<const char>(firstDigits),
                      quirkrank::CompareLengthOf(items), order, parallelism, smallRanges);
}

class RadixGroupingTest : public testing::TestWithParam<std::tuple<Order, SeriesShape>> {};

TEST_P(RadixGroupingTest, InsertionMakesTheGroupsThatSplitsMake) {
  const auto& [order, shape] = GetParam();
  std::mt19937 random(23);
  using quirkrank::detail::kLargestInsertedRange;
  for (const std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{3},
                                  kLargestInsertedRange, kLargestInsertedRange + 1,
                                  std::size_t{40}, std::size_t{300}, std::size_t{3000}}) {
    const auto strings = shape.make(random, count);
    const std::vector<std::string_view> items(strings.begin(), strings.end());
    const PrefixGroups split =
        Group(items, order.order, quirkrank::testing::kOneThread, SmallRanges::kSplit);
    ASSERT_EQ(split.starts.back(), count);
    std::vector<quirkrank::platform::Parallelism> ways{quirkrank::testing::kOneThread};
    ways.insert(ways.end(), quirkrank::testing::kForcedThreads.begin(),
                quirkrank::testing::kForcedThreads.end());
    for (const auto& parallelism : ways) {
      const PrefixGroups inserted = Group(items, order.order, parallelism, SmallRanges::kInserted);
      ASSERT_EQ(inserted.starts, split.starts) << count << " items, " << parallelism.threads
                                               << " threads";
      for (std::size_t m = 0; m < count; ++m) {
        ASSERT_EQ(inserted.members[m].item, split.members[m].item) << count << " items, member " << m;
        ASSERT_EQ(inserted.members[m].greaterBefore, split.members[m].greaterBefore)
            << count << " items, member " << m;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(All, RadixGroupingTest,
                         testing::Combine(testing::ValuesIn(Orders()), testing::ValuesIn(Shapes())),
                         CaseName());

}  // namespace
