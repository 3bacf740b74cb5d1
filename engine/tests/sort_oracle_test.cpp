/*
 * Sorts random series of 0 to 2500 items with SortSeries and SortSeriesByPasses and expects equal
 * results, for each shape from SeriesShapes().
 */
#include <gtest/gtest.h>

#include "quirkrank/bubble_passes.h"
#include "quirkrank/engine.h"
#include "random_series.h"

namespace {

using quirkrank::testing::SeriesShape;

class SortOracleTest : public testing::TestWithParam<SeriesShape> {};

// The fast order must be the order of the literal passes, item for item.
TEST_P(SortOracleTest, MatchesTheBubblePasses) {
  const std::locale bytewise = std::locale::classic();
  // One generator with a fixed seed serves all rounds of a shape, so changing the counts or rounds
  // also changes the series drawn afterwards.
  std::mt19937 random(7);
  for (const std::size_t count :
       std::vector<std::size_t>{0, 1, 2, 3, 5, 8, 13, 40, 100, 101, 102, 600, 2500}) {
    // Counts up to 102 get 30 rounds, 600 and 2500 only 2, as bubble passes take quadratic time.
    for (int round = 0; round < (count < 200 ? 30 : 2); ++round) {
      const auto items = GetParam().make(random, count);
      ASSERT_EQ(quirkrank::SortSeries(items, bytewise),
                quirkrank::SortSeriesByPasses(items, bytewise))
          << count << " items, round " << round;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SortOracleTest,
                         testing::ValuesIn(quirkrank::testing::SeriesShapes()),
                         [](const testing::TestParamInfo<SeriesShape>& test) {
                           // GoogleTest needs these names unique and free of spaces and
                           // punctuation.
                           return test.param.name;
                         });

}  // namespace
