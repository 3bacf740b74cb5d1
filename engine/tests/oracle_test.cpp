// The fast order must be the order of the literal passes, item for item:
// under every kind of collation, with every way of replaying a tie group's
// rotations, on every shape of series. Which replay SortSeries takes depends
// on costs that only series far too long for the literal passes tip towards
// the backward replay, so each is forced here in turn. And the steps that
// long series share among threads are forced onto threads for every series,
// cut into pieces of a single item and up, so that the threaded order is
// checked against the passes on the same series as the one-thread order.

#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "order/sort_series.h"
#include "quirkrank/bubble_passes.h"
#include "quirkrank/engine.h"
#include "random_series.h"
#include "test_cases.h"
#include "test_collations.h"
#include "test_threads.h"

namespace {

using quirkrank::detail::ReplayStrategy;
constexpr auto kCheapestPath = quirkrank::detail::CollationPath::kCheapest;
using quirkrank::testing::CaseName;
using quirkrank::testing::NamedCase;
using quirkrank::testing::SeriesShape;
using quirkrank::testing::TestCollation;

struct Strategy : NamedCase {
  ReplayStrategy strategy;
};

class OracleTest : public testing::TestWithParam<std::tuple<TestCollation, Strategy, SeriesShape>> {
};

TEST_P(OracleTest, FastOrderIsTheOrderOfThePasses) {
  const auto& [testCollation, strategy, shape] = GetParam();
  const auto collation = testCollation.make();
  // The test setup generates the locales; without them these tests would
  // prove nothing, so their absence is a failure, not a skip.
  ASSERT_TRUE(collation) << testCollation.name
                         << "'s locale is not installed; run scripts/install-deps.sh";
  std::mt19937 random(7);
  std::size_t lengths = 0;
  for (const std::size_t count : testCollation.counts) {
    const int rounds = count < 200 ? testCollation.rounds : testCollation.longRounds;
    for (int round = 0; round < rounds; ++round) {
      const auto items = shape.make(random, count);
      const std::string passes = quirkrank::SortSeriesByPasses(items, *collation);
      ASSERT_EQ(quirkrank::detail::SortSeries(items, *collation, strategy.strategy, kCheapestPath,
                                              quirkrank::testing::kOneThread),
                passes)
          << count << " items, round " << round;
      // Threads cost their start, dearly under an emulator: the first round
      // of each length also runs on them, on as many as the length's place
      // in the list picks.
      if (round > 0) continue;
      const auto& threads = quirkrank::testing::kForcedThreads;
      ASSERT_EQ(quirkrank::detail::SortSeries(items, *collation, strategy.strategy, kCheapestPath,
                                              threads[lengths % threads.size()]),
                passes)
          << count << " items, on threads";
      // The same order as the items' places.
      std::string joined;
      for (const std::size_t place :
           quirkrank::detail::OrderSeries(items, *collation, strategy.strategy, kCheapestPath,
                                          threads[(lengths + 1) % threads.size()]))
        joined.append(items[place]).push_back(' ');
      ASSERT_EQ(joined, passes) << count << " items, as places";
    }
    ++lengths;
  }
}

INSTANTIATE_TEST_SUITE_P(
    All, OracleTest,
    testing::Combine(testing::ValuesIn(quirkrank::testing::TestCollations()),
                     testing::Values(Strategy{{"Cheapest"}, ReplayStrategy::kCheapest},
                                     Strategy{{"Queue"}, ReplayStrategy::kQueue},
                                     Strategy{{"Backwards"}, ReplayStrategy::kBackwards},
                                     Strategy{{"Insertions"}, ReplayStrategy::kInsertions}),
                     testing::ValuesIn(quirkrank::testing::SeriesShapes())),
    CaseName());

// Series far too long for the passes, long enough for the steps' own
// smallest pieces: on four threads, and forced into pieces of any size, the
// result is the one-thread result, byte for byte.
class ThreadsTest : public testing::TestWithParam<SeriesShape> {};

TEST_P(ThreadsTest, ChangeNothingOnLongSeries) {
  std::mt19937 random(11);
  const auto items = GetParam().make(random, 150'000);
  const std::locale& collation = std::locale::classic();
  const std::string oneThread = quirkrank::detail::SortSeries(
      items, collation, ReplayStrategy::kCheapest, kCheapestPath, quirkrank::testing::kOneThread);
  EXPECT_EQ(quirkrank::detail::SortSeries(items, collation, ReplayStrategy::kCheapest,
                                          kCheapestPath, quirkrank::platform::Parallelism{4, 1}),
            oneThread);
  for (const auto& threads : quirkrank::testing::kForcedThreads)
    EXPECT_EQ(quirkrank::detail::SortSeries(items, collation, ReplayStrategy::kCheapest,
                                            kCheapestPath, threads),
              oneThread)
        << threads.threads << " threads";
}

INSTANTIATE_TEST_SUITE_P(Shapes, ThreadsTest, testing::ValuesIn(quirkrank::testing::SeriesShapes()),
                         CaseName());

}  // namespace
