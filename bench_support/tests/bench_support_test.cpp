/*
 * Checks the median, the typed series and the measuring in turns on which the benchmarks' figures
 * rest. The measurements are counters or constants, not timings, so the expected values are exact.
 */
#include <gtest/gtest.h>

#include <quirkrank/bench_support.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using quirkrank::bench::Median;
using quirkrank::bench::MediansInTurns;
using quirkrank::bench::TypedSeries;

TEST(MedianTest, MiddleOfTheSortedValues) {
  struct Case {
    std::vector<double> values;
    double median;
  };
  // The values come unsorted, in odd and even counts: 9, 2, 7, 4 sorts to 2, 4, 7, 9, whose middle
  // pair gives (4 + 7) / 2 = 5.5.
  const std::vector<Case> cases = {
      {{4}, 4}, {{3, 1}, 2}, {{5, 1, 3}, 3}, {{9, 2, 7, 4}, 5.5}, {{1, 1, 8, 1, 9}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(Median(c.values), c.median) << testing::PrintToString(c.values);
  }
}

TEST(TypedSeriesTest, NumbersOfOneToFiveDigitsOneSpaceApart) {
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
    const std::string series = TypedSeries(size);
    ASSERT_EQ(series.size(), size);
    std::size_t digits = 0;
    for (std::size_t i = 0; i < series.size(); ++i) {
      if (series[i] == ' ') {
        // A space at the start or right after another would find the count at 0. One at the very
        // end passes, as the cut may leave it there.
        ASSERT_GE(digits, 1U) << "at " << i;
        digits = 0;
      } else {
        ASSERT_TRUE(series[i] >= '0' && series[i] <= '9') << "at " << i;
        ASSERT_LE(++digits, 5U) << "at " << i;
      }
    }
  }
}

TEST(TypedSeriesTest, AlwaysTheSameNumbers) {
  const std::string series = TypedSeries(4096);
  EXPECT_EQ(TypedSeries(4096), series);
  // Each call seeds its own generator and the length only decides where to cut, so a shorter
  // series is a prefix of a longer one.
  EXPECT_EQ(TypedSeries(1000), series.substr(0, 1000));
}

// Each measurement returns the number of its call, so the medians show which
// calls were counted, and the log shows their order.
TEST(MediansInTurnsTest, WarmsUpThenTakesTurnsFirst) {
  std::string order;
  double first_calls = 0;
  double second_calls = 0;
  const auto medians = MediansInTurns(
      4,
      [&] {
        order += 'a';
        return ++first_calls;
      },
      [&] {
        order += 'b';
        return ++second_calls;
      });
  EXPECT_EQ(order,
            "ab"
            "ab"
            "ba"
            "ab"
            "ba");
  // The warm-up is call 1 of each; rounds are calls 2 to 5.
  EXPECT_DOUBLE_EQ(medians.first, 3.5);
  EXPECT_DOUBLE_EQ(medians.second, 3.5);
}

TEST(MediansInTurnsTest, AtLeastOneRound) {
  int calls = 0;
  const auto medians = MediansInTurns(
      0, [&] { return static_cast<double>(++calls); }, [] { return 7.0; });
  // One call warms up and one is the round that 0 is raised to; only the latter counts, hence the
  // median 2.
  EXPECT_EQ(calls, 2);
  EXPECT_DOUBLE_EQ(medians.first, 2);
  EXPECT_DOUBLE_EQ(medians.second, 7);
}

}  // namespace
