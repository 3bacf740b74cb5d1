// The median time of a piece of work, for the web build's benchmark
// programs, native and in WebAssembly alike.
#ifndef QUIRKRANK_WEB_BENCH_MEDIAN_TIME_H_
#define QUIRKRANK_WEB_BENCH_MEDIAN_TIME_H_

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <vector>

/// The median of `repeats` runs of `work`, in milliseconds. `work` returns
/// the size of what it made, summed so that no run is optimized away.
template <typename Work>
double MedianMilliseconds(int repeats, const Work& work) {
  std::vector<double> times;
  std::size_t sink = 0;
  for (int r = 0; r < repeats; ++r) {
    const auto start = std::chrono::steady_clock::now();
    sink += work();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  if (sink == 0) std::puts("(nothing sorted)");
  return times[times.size() / 2];
}

#endif  // QUIRKRANK_WEB_BENCH_MEDIAN_TIME_H_
