// The engine's time on the series of the web page's figures, the same
// program built natively and for WebAssembly: a series cut into its items
// and ordered, with the byte order of the "C" collation so that only the
// engine's own code is timed. Prints "series milliseconds" lines, medians.
#include <quirkrank/engine.h>

#include <cstddef>
#include <cstdio>
#include <locale>
#include <random>
#include <string>

#include "median_time.h"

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

// The median time of cutting `text` into its items and ordering them.
double CutAndSortMilliseconds(const std::string& text, int repeats) {
  return MedianMilliseconds(repeats, [&text] {
    const quirkrank::SeriesItems items(text);
    return quirkrank::SortSeries(items.items(), std::locale::classic()).size();
  });
}

}  // namespace

int main() {
  constexpr int kRepeats = 9;
  std::printf("1e6x6 %.2f\n", CutAndSortMilliseconds(Series(1'000'000, 1, 6), kRepeats));
  std::printf("1e5x30 %.2f\n", CutAndSortMilliseconds(Series(100'000, 30, 30), kRepeats));
  std::fflush(stdout);
  return 0;
}
