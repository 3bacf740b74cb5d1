// The native engine's time on what the npm package's functions do, for
// scripts/bench-javascript.sh, which times the package on the same series:
// the click's steps on a series text (the package's series()), and the order
// of its items as places (sorted()), each under the byte order of the "C"
// collation, so that only the engine's own code is timed. Takes a count of
// repeats and the files of the series; prints "file series|sorted
// milliseconds" lines, medians of the repeats.
#include <quirkrank/engine.h>
#include <quirkrank/frontend.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <locale>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "median_time.h"

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  for (int arg = 2; arg < argc; ++arg) {
    std::ifstream file(argv[arg], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    const double series = MedianMilliseconds(repeats, [&] {
      quirkrank::frontend::TextBoxes boxes(text);
      quirkrank::frontend::ApplyQuirkRank(boxes, [](std::span<const std::string> items) {
        return quirkrank::SortSeries(items, std::locale::classic());
      });
      return boxes.ResultText().size();
    });
    const std::vector<std::string> items = quirkrank::SplitSeries(text);
    const double sorted = MedianMilliseconds(repeats, [&] {
      const std::vector<std::string> copy(items);
      return quirkrank::OrderSeries(copy, std::locale::classic()).size();
    });
    std::printf("%s series %.2f\n%s sorted %.2f\n", argv[arg], series, argv[arg], sorted);
  }
  std::fflush(stdout);
  return 0;
}
