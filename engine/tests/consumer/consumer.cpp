#include <quirkrank/engine.h>
#include <iostream>

// What the engine gives its users, installed or as a subproject, is what they
// call; the literal passes that its own tests check it against stay behind.
#if __has_include(<quirkrank/bubble_passes.h>)
#error "the literal passes, which only the engine's own tests use, reach its users"
#endif

int main() {
  const auto items = quirkrank::SplitSeries(quirkrank::NormalizeSeries("1 2 3"));
  std::cout << quirkrank::SortSeries(items, std::locale::classic()) << "|\n";
}
