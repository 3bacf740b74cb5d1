#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "prefix_groups.h"
#include "quirkrank/engine.h"
#include "spelling.h"
#include "tie_replay.h"

namespace quirkrank {

std::string SortSeries(std::span<const std::string> items) {
  return SortSeries(items, UserCollation());
}

std::string SortSeries(std::span<const std::string> items, const std::locale& collation) {
  if (items.empty()) return {};
  if (items.size() > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("quirkrank: a series holds fewer than 2^32 items");

  // Every item is checked before anything is ordered, so that the error names
  // the first bad character even when it lies beyond every compared prefix.
  std::size_t CompareLength = MaxCompareLength;
  std::size_t resultLength = 0;
  for (const std::string& item : items) {
    CompareLength = std::min(CompareLength, detail::KeyLength(item));
    resultLength += item.size() + 1;
  }

  detail::PrefixGroups groups = detail::GroupByPrefix(items, CompareLength, collation);
  detail::ReplayTies(groups);

  std::string result;
  result.reserve(resultLength);
  for (const std::uint32_t index : groups.order) {
    result += items[index];
    result += ' ';
  }
  return result;
}

}  // namespace quirkrank
