// The fast order must be the order of the literal passes, item for item:
// under every kind of collation, with every way of replaying a tie group's
// rotations, on every shape of series. Which replay SortSeries takes depends
// on costs that only series far too long for the literal passes tip towards
// the backward replay, so each is forced here in turn.

#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "quirkrank/bubble_passes.h"
#include "quirkrank/engine.h"
#include "random_series.h"
#include "sort_series.h"
#include "test_cases.h"
#include "test_collations.h"

namespace {

using quirkrank::detail::ReplayStrategy;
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
  for (const std::size_t count : testCollation.counts) {
    const int rounds = count < 200 ? testCollation.rounds : testCollation.longRounds;
    for (int round = 0; round < rounds; ++round) {
      const auto items = shape.make(random, count);
      ASSERT_EQ(quirkrank::detail::SortSeries(items, *collation, strategy.strategy),
                quirkrank::SortSeriesByPasses(items, *collation))
          << count << " items, round " << round;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    All, OracleTest,
    testing::Combine(testing::ValuesIn(quirkrank::testing::TestCollations()),
                     testing::Values(Strategy{{"Cheapest"}, ReplayStrategy::kCheapest},
                                     Strategy{{"Queue"}, ReplayStrategy::kQueue},
                                     Strategy{{"Backwards"}, ReplayStrategy::kBackwards}),
                     testing::ValuesIn(quirkrank::testing::SeriesShapes())),
    CaseName());

}  // namespace
