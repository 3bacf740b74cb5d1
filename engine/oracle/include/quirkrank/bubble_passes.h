// The spelled-digit order as its literal bubble passes.
//
// SortSeries() computes the same order in O(n log n); this quadratic form is
// the definition it is checked against, in tests, fuzzing and benchmarks.

#ifndef QUIRKRANK_BUBBLE_PASSES_H_
#define QUIRKRANK_BUBBLE_PASSES_H_

#include <cstddef>
#include <locale>
#include <span>
#include <string>

namespace quirkrank {

/// One entry of the sort table: an item and its spelled key.
struct TSortSlot {
  std::string ItemText;   ///< The item as it was handed in; this is what the result shows.
  std::string Key = " ";  ///< A space followed by the words of the item's digits.
};

/// The size of a fresh sort table; it grows to hold every item of a longer series.
inline constexpr std::size_t SlotCount = 101;

/// Orders a series exactly as SortSeries() does, by running every bubble pass.
///
/// Takes the items and the collation whose std::collate<char> facet compares
/// the keys. Makes n(n-1)/2 comparisons, so it is meant for a few thousand
/// items at most. Returns the same text as SortSeries(items, collation) and
/// throws the same EConvertError.
[[nodiscard]] std::string SortSeriesByPasses(std::span<const std::string> items,
                                             const std::locale& collation);

}  // namespace quirkrank

#endif  // QUIRKRANK_BUBBLE_PASSES_H_
