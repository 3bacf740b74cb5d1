/*
 * Sorts "1 2 3" through the public header and prints the result before a bar.
 */
#include <quirkrank/engine.h>
#include <iostream>

int main() {
  const auto items = quirkrank::SplitSeries(quirkrank::NormalizeSeries("1 2 3"));
  std::cout << quirkrank::SortSeries(items, std::locale::classic()) << "|\n";
}
