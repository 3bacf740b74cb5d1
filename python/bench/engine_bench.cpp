// The engine's own time on the numbers that the Python module's benchmark
// gives argsort(): OrderSeriesInto() under byte order on their decimal
// digits, into fresh memory as NumPy's empty() gives it, as a C++ program
// that holds the numbers as texts calls it. The numbers come as a file of
// int64 in the machine's order, as NumPy's tofile() writes them; their
// texts are written before any time is taken. One call warms the engine's
// memory up, then each repetition's seconds are printed on a line of their
// own.
//
// usage: python_engine_bench NUMBERS_FILE REPETITIONS

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <locale>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quirkrank/bench_support.h"
#include "quirkrank/engine.h"

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s NUMBERS_FILE REPETITIONS\n", argv[0]);
    return 2;
  }
  try {
    std::ifstream file(argv[1], std::ios::binary | std::ios::ate);
    std::vector<std::int64_t> numbers(static_cast<std::size_t>(file.tellg()) /
                                      sizeof(std::int64_t));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(numbers.data()),
              static_cast<std::streamsize>(numbers.size() * sizeof(std::int64_t)));
    if (!file) throw std::runtime_error(std::string("cannot read ") + argv[1]);

    // The digits' string is never resized, so the views of it stay valid.
    std::string digits(numbers.size() * 20, '\0');
    std::vector<std::string_view> texts;
    texts.reserve(numbers.size());
    char* next = digits.data();
    for (const std::int64_t number : numbers) {
      char* const end = std::to_chars(next, digits.data() + digits.size(), number).ptr;
      texts.emplace_back(next, static_cast<std::size_t>(end - next));
      next = end;
    }

    const quirkrank::SortOptions options{std::locale::classic()};
    std::size_t checksum = 0;
    const auto order = [&] {
      // new[] leaves the places unset, as NumPy's empty() does.
      const std::unique_ptr<std::size_t[]> places(new std::size_t[texts.size()]);
      quirkrank::OrderSeriesInto(texts, std::span(places.get(), texts.size()), options);
      checksum += places[texts.size() - 1];
    };
    order();
    for (int repetition = std::atoi(argv[2]); repetition > 0; --repetition)
      std::printf("%.6f\n", quirkrank::bench::Milliseconds(order) / 1000);
    // The answers are used, so that no call is left out.
    return checksum == static_cast<std::size_t>(-1) ? 1 : 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
    return 1;
  }
}
