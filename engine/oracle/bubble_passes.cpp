/*
 * Spells each item's digits into a key, then bubble-sorts the items by the collation's order of
 * those keys, cut to one shared length. That length depends on the shortest key, so every key is
 * built before the first comparison.
 */
#include "quirkrank/bubble_passes.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "quirkrank/engine.h"
#include "spell/spelling.h"

namespace quirkrank {

std::string SortSeriesByPasses(std::span<const std::string> items, const std::locale& collation) {
  const auto& collate = std::use_facet<std::collate<char>>(collation);
  const std::size_t n = items.size();
  std::vector<TSortSlot> table(std::max(SlotCount, n));
  std::size_t CompareLength = MaxCompareLength;

  for (std::size_t i = 0; i < n; ++i) {
    TSortSlot& slot = table[i];
    slot.ItemText = items[i];
    for (const char c : slot.ItemText) {
      if (c < '0' || c > '9') detail::ThrowFirstNonDigit(slot.ItemText, i);
      slot.Key += DigitWords[static_cast<std::size_t>(c - '0')];
    }
    // An empty item's key is the lone space, which cuts every key to at most that, so all items
    // tie.
    CompareLength = std::min(CompareLength, slot.Key.size());
  }

  for (std::size_t pass = 0; pass + 1 < n; ++pass) {
    for (std::size_t j = 0; j + 1 < n - pass; ++j) {
      const std::string_view a = std::string_view(table[j].Key).substr(0, CompareLength);
      const std::string_view b = std::string_view(table[j + 1].Key).substr(0, CompareLength);
      // Ties swap too: equal-keyed x y z become y z x, then z y x.
      if (collate.compare(b.data(), b.data() + b.size(), a.data(), a.data() + a.size()) <= 0)
        std::swap(table[j], table[j + 1]);
    }
  }

  std::string result;
  // The last item also gets a trailing space; an empty series gives an empty string.
  for (std::size_t i = 0; i < n; ++i) result += table[i].ItemText + ' ';
  return result;
}

}  // namespace quirkrank
