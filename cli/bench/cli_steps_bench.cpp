// Where quirkrank-cli's time goes: the steps of one run on the files named
// on the command line, each timed on its own, in one process, round after
// round; prints the median of each step. The large blocks of each round are
// handed back to the system before the next, so that every round starts on
// fresh pages, as a run of the program does.
//
// usage: cli_steps_bench ROUNDS FILE...

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli_error.h"
#include "input.h"
#include "output.h"
#include "quirkrank/bench_support.h"
#include "quirkrank/engine.h"

namespace {

using quirkrank::bench::Median;
using quirkrank::bench::Milliseconds;

struct Steps {
  std::vector<double> read, normalize, cut, sort, write, all;
};

void Round(const std::vector<std::string>& files, Steps& steps) {
  std::optional<quirkrank::cli::InputText> input;
  std::optional<quirkrank::SeriesItems> series;
  std::string result;
  const double all = Milliseconds([&] {
    steps.read.push_back(
        Milliseconds([&] { input.emplace(quirkrank::cli::InputText::Read(files)); }));
    steps.normalize.push_back(
        Milliseconds([&] { quirkrank::NormalizeSeriesInPlace(input->bytes()); }));
    steps.cut.push_back(Milliseconds([&] { series.emplace(input->text()); }));
    steps.sort.push_back(Milliseconds([&] { result = quirkrank::SortSeries(series->items()); }));
    steps.write.push_back(Milliseconds([&] {
      quirkrank::cli::ResultOutput output(std::string("/dev/null"));
      output.Write(std::vector<std::string_view>{result, "\n"});
      output.Commit();
    }));
  });
  steps.all.push_back(all);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: cli_steps_bench ROUNDS FILE...\n");
    return 2;
  }
  const int rounds = std::max(1, std::atoi(argv[1]));
  const std::vector<std::string> files(argv + 2, argv + argc);
  Steps steps;
  try {
    for (int round = 0; round < rounds; ++round) Round(files, steps);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "cli_steps_bench: %s\n", error.what());
    return 2;
  }
  std::printf(
      "steps, medians of %d rounds: read %.1f ms, normalize %.1f ms, cut %.1f ms, sort %.1f ms, "
      "write %.1f ms; all %.1f ms\n",
      rounds, Median(steps.read), Median(steps.normalize), Median(steps.cut), Median(steps.sort),
      Median(steps.write), Median(steps.all));
  return 0;
}
