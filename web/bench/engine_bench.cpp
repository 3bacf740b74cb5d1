// The engine's time on the series of the web page's figures, the same
// program built natively and for WebAssembly: a series cut into its items
// and ordered, with the byte order of the "C" collation so that only the
// engine's own code is timed. Prints "series milliseconds" lines, medians.
#include <quirkrank/engine.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Series(std::size_t count, std::size_t shortest, std::size_t longest) {
  std::mt19937 random(42);
  std::uniform_int_distribution<std::size_t> length(shortest, longest);
  std::uniform_int_distribution<int> digit(0, 9);
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    for (std::size_t n = length(random); n > 0; --n) text += static_cast<char>('0' + digit(random));
  }
  return text;
}

double MedianMilliseconds(const std::string& text, int repeats) {
  std::vector<double> times;
  std::size_t sink = 0;
  for (int r = 0; r < repeats; ++r) {
    const auto start = std::chrono::steady_clock::now();
    const quirkrank::SeriesItems items(text);
    sink += quirkrank::SortSeries(items.items(), std::locale::classic()).size();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  if (sink == 0) std::puts("(nothing sorted)");
  return times[times.size() / 2];
}

}  // namespace

int main() {
  constexpr int kRepeats = 9;
  std::printf("1e6x6 %.2f\n", MedianMilliseconds(Series(1'000'000, 1, 6), kRepeats));
  std::printf("1e5x30 %.2f\n", MedianMilliseconds(Series(100'000, 30, 30), kRepeats));
  std::fflush(stdout);
  return 0;
}
