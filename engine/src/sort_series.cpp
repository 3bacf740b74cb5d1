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
  // Lengths are kept compactly for the result below; a length that does not
  // fit is read from its item again.
  constexpr auto kLongItem = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> lengths(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    CompareLength = std::min(CompareLength, detail::KeyLength(items[i]));
    lengths[i] = static_cast<std::uint32_t>(std::min<std::size_t>(items[i].size(), kLongItem));
  }

  detail::PrefixGroups groups = detail::GroupByPrefix(items, CompareLength, collation);
  detail::ReplayTies(groups);

  // The sorted order visits the items all over memory; instead of gathering
  // them in that order, each item's place in the result is worked out from
  // the compact lengths, and the items are then copied there in series order.
  const auto lengthOf = [&](std::uint32_t i) -> std::size_t {
    return lengths[i] != kLongItem ? lengths[i] : items[i].size();
  };
  std::vector<std::size_t> offsets(items.size());
  std::size_t resultLength = 0;
  for (const std::uint32_t index : groups.order) {
    offsets[index] = resultLength;
    resultLength += lengthOf(index) + 1;
  }
  std::string result(resultLength, ' ');
  for (std::size_t i = 0; i < items.size(); ++i)
    items[i].copy(result.data() + offsets[i], items[i].size());
  return result;
}

}  // namespace quirkrank
