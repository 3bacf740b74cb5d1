// The statistic the Windows window's benchmarks report.

#ifndef QUIRKRANK_WINDOWS_BENCH_MEDIAN_H_
#define QUIRKRANK_WINDOWS_BENCH_MEDIAN_H_

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quirkrank::bench {

/// Takes one or more measurements; returns their median.
inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace quirkrank::bench

#endif  // QUIRKRANK_WINDOWS_BENCH_MEDIAN_H_
