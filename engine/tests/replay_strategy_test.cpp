// The two ways of replaying a tie group's rotations must give the same
// order. Which one SortSeries takes depends on costs that only series far
// too long for the literal passes tip towards the backward replay, so each
// is forced here in turn.

#include <gtest/gtest.h>

#include "quirkrank/bubble_passes.h"
#include "random_series.h"
#include "sort_series.h"
#include "test_collations.h"

namespace {

using quirkrank::detail::ReplayStrategy;
using quirkrank::testing::SeriesShape;

class ReplayStrategyTest : public testing::TestWithParam<SeriesShape> {};

TEST_P(ReplayStrategyTest, BothReplaysMatchTheBubblePasses) {
  const std::locale bytewise = std::locale::classic();
  // Groups that a collation merges are counted again after the merge.
  const std::locale coarse(std::locale::classic(), new quirkrank::testing::CoarseCollate);
  std::mt19937 random(17);
  for (const std::size_t count : std::vector<std::size_t>{2, 7, 30, 101, 400, 1500}) {
    for (const std::locale* collation : {&bytewise, &coarse}) {
      const auto items = GetParam().make(random, count);
      const std::string expected = quirkrank::SortSeriesByPasses(items, *collation);
      for (const ReplayStrategy strategy : {ReplayStrategy::kQueue, ReplayStrategy::kBackwards}) {
        ASSERT_EQ(quirkrank::detail::SortSeries(items, *collation, strategy), expected)
            << count << " items, strategy " << static_cast<int>(strategy);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ReplayStrategyTest,
                         testing::ValuesIn(quirkrank::testing::SeriesShapes()),
                         [](const testing::TestParamInfo<SeriesShape>& test) {
                           return test.param.name;
                         });

}  // namespace
