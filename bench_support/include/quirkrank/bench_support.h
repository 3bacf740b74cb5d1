// What the windows' benchmarks do alike, whatever their toolkit: the series
// they type, the timing of a piece of work, the rounds that measure two
// things in turns, the statistic and the lines of their reports. It uses
// nothing but the standard library, so that the Qt benchmarks and the Win32
// ones, cross-built for Windows, share it.

#ifndef QUIRKRANK_BENCH_SUPPORT_H_
#define QUIRKRANK_BENCH_SUPPORT_H_

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quirkrank::bench {

/// Takes one or more measurements; returns their median.
inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

/// Takes a length in characters; returns a series of exactly that length:
/// whole numbers of one to five digits, one space apart, as a user would type
/// them, always the same ones (the last one may be cut short).
inline std::string TypedSeries(std::size_t size) {
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> digits(1, 5);
  std::uniform_int_distribution<int> digit(0, 9);
  std::string series;
  series.reserve(size);
  while (series.size() < size) {
    if (!series.empty()) series += ' ';
    for (int i = digits(random); i > 0; --i) series += static_cast<char>('0' + digit(random));
  }
  series.resize(size);
  return series;
}

/// Takes a piece of work; runs it once and returns the milliseconds it took,
/// on the steady clock. Throws what the work throws.
template <typename Work>
double Milliseconds(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

/// The medians of two things measured in turns.
struct MediansOfTwo {
  double first = 0;
  double second = 0;
};

/// Takes a number of rounds (at least one) and two measurements, each a
/// function that measures once and returns milliseconds. Runs each once to
/// warm the file and font caches, then both in every round, each first in
/// every other round, so that a load that comes and goes falls on both alike;
/// returns the medians of the rounds. Throws what the measurements throw.
template <typename MeasureFirst, typename MeasureSecond>
MediansOfTwo MediansInTurns(int rounds, MeasureFirst&& measure_first,
                            MeasureSecond&& measure_second) {
  measure_first();
  measure_second();
  std::vector<double> first;
  std::vector<double> second;
  for (int round = 0; round < std::max(1, rounds); ++round) {
    if (round % 2 == 0) {
      first.push_back(measure_first());
      second.push_back(measure_second());
    } else {
      second.push_back(measure_second());
      first.push_back(measure_first());
    }
  }
  return {Median(std::move(first)), Median(std::move(second))};
}

/// Takes the title of a report; prints it and the head of the report's table,
/// in Markdown, so that docs/performance.md takes a run's report as it stands.
inline void PrintReportHeading(std::string_view title) {
  std::printf("\n%.*s\n\n| Figure | Value |\n|---|---:|\n", static_cast<int>(title.size()),
              title.data());
}

/// Takes what a figure of a report is and its milliseconds; prints them as a
/// row of the report's table.
inline void PrintMilliseconds(std::string_view what, double milliseconds) {
  std::printf("| %.*s | %.1f ms |\n", static_cast<int>(what.size()), what.data(), milliseconds);
}

/// Takes the ratio of two figures; prints it as the report's row "ratio".
inline void PrintRatio(double ratio) { std::printf("| ratio | %.2fx |\n", ratio); }

/// Takes what is measured, a number of rounds and two programs, each a name
/// and a measurement as MediansInTurns() takes it; measures both in turns and
/// prints the report: what is measured and the rounds, each program's median
/// and their ratio. Throws what the measurements throw.
template <typename MeasureFirst, typename MeasureSecond>
void ReportInTurns(std::string_view what, int rounds, std::string_view first_name,
                   MeasureFirst&& measure_first, std::string_view second_name,
                   MeasureSecond&& measure_second) {
  const MediansOfTwo medians = MediansInTurns(rounds, std::forward<MeasureFirst>(measure_first),
                                              std::forward<MeasureSecond>(measure_second));
  PrintReportHeading(std::string(what) + ", median of " + std::to_string(std::max(1, rounds)) +
                     " runs each:");
  PrintMilliseconds(first_name, medians.first);
  PrintMilliseconds(second_name, medians.second);
  PrintRatio(medians.first / medians.second);
}

}  // namespace quirkrank::bench

#endif  // QUIRKRANK_BENCH_SUPPORT_H_
