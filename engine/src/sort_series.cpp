#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "buffer.h"
#include "prefix_groups.h"
#include "quirkrank/engine.h"
#include "sort_series.h"
#include "spelling.h"
#include "tie_replay.h"

namespace quirkrank {
namespace {

// Copies `text` to `out`. Most items are a few bytes long, and a call of
// memcpy for each would cost more than the copy: those are copied with two
// overlapping loads and stores of a fixed size.
void CopyShort(std::string_view text, char* out) noexcept {
  const char* in = text.data();
  const std::size_t size = text.size();
  const auto copyPair = [&](auto word) {
    std::memcpy(&word, in, sizeof word);
    std::memcpy(out, &word, sizeof word);
    std::memcpy(&word, in + size - sizeof word, sizeof word);
    std::memcpy(out + size - sizeof word, &word, sizeof word);
  };
  if (size >= 16) {
    std::memcpy(out, in, size);
  } else if (size >= 8) {
    copyPair(std::uint64_t{});
  } else if (size >= 4) {
    copyPair(std::uint32_t{});
  } else if (size > 0) {
    out[0] = in[0];
    out[size / 2] = in[size / 2];
    out[size - 1] = in[size - 1];
  }
}

}  // namespace

std::string SortSeries(std::span<const std::string> items) {
  return SortSeries(items, UserCollation());
}

std::string SortSeries(std::span<const std::string_view> items) {
  return SortSeries(items, UserCollation());
}

std::string SortSeries(std::span<const std::string> items, const std::locale& collation) {
  return detail::SortSeries(items, collation, detail::ReplayStrategy::kCheapest);
}

std::string SortSeries(std::span<const std::string_view> items, const std::locale& collation) {
  return detail::SortSeries(items, collation, detail::ReplayStrategy::kCheapest);
}

namespace detail {
namespace {

// The sort of items held as strings or as views. Both are read where they
// are rather than turned into one another: a short string holds its text in
// the same cache line as its size, and the sort reads items in scattered order.
template <typename Item>
std::string SortItems(std::span<const Item> items, const std::locale& collation,
                      ReplayStrategy strategy, CollationPath collationPath) {
  if (items.empty()) return {};
  if (items.size() > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("quirkrank: a series holds fewer than 2^32 items");

  // The compared length and every digit that the ordering reads are known
  // before anything is ordered: an item's first kCountedDigits characters
  // are checked here, in item order, and the rest of a longer item, which
  // only the result shows, while it is copied there.
  std::size_t CompareLength = MaxCompareLength;
  // The lengths, kept compactly for the result below, where they turn into
  // the items' places in it.
  constexpr std::size_t kCompactLimit = std::numeric_limits<std::uint32_t>::max();
  Buffer<std::uint32_t> places(items.size());
  // The first digits too, which the ordering starts from.
  Buffer<char> firstDigits(items.size());
  std::size_t resultLength = 0;
  const VectorPath path = BestVectorPath();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string_view item = items[i];
    // A short item whose key cannot be shorter than the shortest so far
    // needs only its check.
    if (item.size() <= 8 && 1 + kShortestWord * item.size() >= CompareLength) {
      if (!ShortTextIsDigits(item)) ThrowFirstNonDigit(items.first(i + 1));
    } else {
      const std::size_t keyLength = KeyLength(item.substr(0, kCountedDigits), path);
      // An earlier long item may hold a bad character beyond its first digits.
      if (keyLength == 0) ThrowFirstNonDigit(items.first(i + 1));
      CompareLength = std::min(CompareLength, keyLength);
    }
    places[i] = static_cast<std::uint32_t>(std::min(item.size(), kCompactLimit));
    firstDigits[i] = item.empty() ? '0' : item.front();
    // Where size_t has 32 bits, the items with their spaces may count more.
    if (item.size() >= std::numeric_limits<std::size_t>::max() - resultLength)
      throw std::length_error("quirkrank: the result is longer than a string can be");
    resultLength += item.size() + 1;
  }

  PrefixGroups groups =
      GroupByPrefix<Item>(items, firstDigits, CompareLength, collation, collationPath);
  ReplayTies(groups, strategy);

  std::string result;
  constexpr std::size_t kLongAverage = 64;
  if (resultLength > kCompactLimit || resultLength / items.size() >= kLongAverage) {
    // Long items are copied in sorted order, each from one place.
    result.reserve(resultLength);
    bool digits = true;
    for (const GroupMember& member : groups.members) {
      digits &= AppendCheckedDigits(items[member.item], result);
      result += ' ';
    }
    if (!digits) ThrowFirstNonDigit(items);
    return result;
  }
  // Short items in sorted order lie all over memory; instead of gathering
  // them in that order, each item's place in the result is worked out from
  // the compact lengths, and the items are then copied there in series order.
  std::uint32_t place = 0;
  for (const GroupMember& member : groups.members) {
    const std::uint32_t length = places[member.item];
    places[member.item] = place;
    place += length + 1;
  }
  result.reserve(resultLength);
  AdviseHugePagesWithin(result.data(), resultLength);
  result.assign(resultLength, ' ');
  bool digits = true;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string_view item = items[i];
    CopyShort(item, result.data() + places[i]);
    if (item.size() > kCountedDigits) digits &= AllDigits(item, path);
  }
  if (!digits) ThrowFirstNonDigit(items);
  return result;
}

}  // namespace

std::string SortSeries(std::span<const std::string> items, const std::locale& collation,
                       ReplayStrategy strategy, CollationPath path) {
  return SortItems(items, collation, strategy, path);
}

std::string SortSeries(std::span<const std::string_view> items, const std::locale& collation,
                       ReplayStrategy strategy, CollationPath path) {
  return SortItems(items, collation, strategy, path);
}

}  // namespace detail

}  // namespace quirkrank
