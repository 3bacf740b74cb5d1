#include "prefix_groups.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <string_view>

#include "collation.h"
#include "spelling.h"

namespace quirkrank::detail {
namespace {

// Keys are a space and then digit words, and no digit word is the start of
// another, so two keys compare, byte by byte, as their first different digits'
// words do - unless the compared prefix ends before the words differ. That
// makes the byte order of the prefixes a radix order on the digits, with each
// digit's bucket its word's place among the words.

// Alphabetical place of each digit's word: eight five four nine one seven six three two zero.
constexpr std::array<std::uint8_t, 10> kWordRank = {9, 4, 8, 7, 2, 1, 6, 5, 0, 3};
constexpr std::array<std::uint8_t, 10> kDigitOfRank = {8, 5, 4, 9, 1, 7, 6, 3, 2, 0};
// When a single letter is left to compare, only the first letters count:
// e(ight) f(our, ive) n(ine) o(ne) s(ix, even) t(wo, hree) z(ero).
constexpr std::array<std::uint8_t, 10> kFirstLetterClass = {6, 3, 5, 5, 1, 1, 4, 4, 0, 2};
constexpr std::size_t kBuckets = 10;

// A range of `order` whose items share their key up to digit `digit`, with
// `letters` letters of the compared prefix still to come; 0 letters means the
// range is a group of its own.
struct Range {
  std::uint32_t begin;
  std::uint32_t end;
  std::size_t digit;
  std::size_t letters;
};

class ByteOrderGrouper {
 public:
  ByteOrderGrouper(std::span<const std::string> items, std::size_t compareLength)
      : items_(items), compareLength_(compareLength) {}

  PrefixGroups Run() {
    const auto count = static_cast<std::uint32_t>(items_.size());
    groups_.order.resize(count);
    std::iota(groups_.order.begin(), groups_.order.end(), 0U);
    groups_.starts.push_back(0);
    scratch_.resize(count);
    bucketOf_.resize(count);
    // The space is compared first; it is alike in every key.
    pending_.push_back({0, count, 0, compareLength_ - 1});
    while (!pending_.empty()) {
      const Range range = pending_.back();
      pending_.pop_back();
      if (range.letters == 0 || range.end - range.begin == 1)
        groups_.starts.push_back(range.end);
      else
        Split(range);
    }
    return std::move(groups_);
  }

 private:
  // Stable counting sort of the range by the bucket of its digit; the buckets
  // are pushed in descending order so that they are taken in ascending order.
  void Split(const Range& range) {
    const bool lastLetter = range.letters == 1;
    std::array<std::uint32_t, kBuckets> counts{};
    for (std::uint32_t i = range.begin; i < range.end; ++i) {
      const auto d = static_cast<std::size_t>(items_[groups_.order[i]][range.digit] - '0');
      const std::uint8_t bucket = lastLetter ? kFirstLetterClass[d] : kWordRank[d];
      bucketOf_[i] = bucket;
      ++counts[bucket];
    }
    std::array<std::uint32_t, kBuckets + 1> bucketStart{};
    bucketStart[0] = range.begin;
    for (std::size_t b = 0; b < kBuckets; ++b) bucketStart[b + 1] = bucketStart[b] + counts[b];
    if (std::find(counts.begin(), counts.end(), range.end - range.begin) == counts.end()) {
      std::array<std::uint32_t, kBuckets> next{};
      std::copy_n(bucketStart.begin(), kBuckets, next.begin());
      for (std::uint32_t i = range.begin; i < range.end; ++i)
        scratch_[next[bucketOf_[i]]++] = groups_.order[i];
      std::copy(scratch_.begin() + range.begin, scratch_.begin() + range.end,
                groups_.order.begin() + range.begin);
    }
    for (std::size_t b = kBuckets; b-- > 0;) {
      if (counts[b] == 0) continue;
      std::size_t lettersLeft = 0;
      if (!lastLetter) {
        const std::size_t wordLength = kWordLength[kDigitOfRank[b]];
        lettersLeft = wordLength >= range.letters ? 0 : range.letters - wordLength;
      }
      pending_.push_back({bucketStart[b], bucketStart[b + 1], range.digit + 1, lettersLeft});
    }
  }

  std::span<const std::string> items_;
  std::size_t compareLength_;
  PrefixGroups groups_;
  std::vector<std::uint32_t> scratch_;
  std::vector<std::uint8_t> bucketOf_;
  std::vector<Range> pending_;
};

std::string KeyPrefix(const std::string& item, std::size_t compareLength) {
  std::string prefix;
  prefix.reserve(compareLength);
  AppendKeyPrefix(item, compareLength, prefix);
  return prefix;
}

// Rebuilds `groups` from runs of its groups: `sequence` lists old group
// numbers in their new order, and `runStarts` the places in it where a new
// group begins (ending with sequence.size()). The old groups of a run become
// one group, whose members are put back in series order.
PrefixGroups Regroup(const PrefixGroups& groups, const std::vector<std::uint32_t>& sequence,
                     const std::vector<std::uint32_t>& runStarts) {
  PrefixGroups merged;
  merged.order.reserve(groups.order.size());
  merged.starts.reserve(runStarts.size());
  merged.starts.push_back(0);
  for (std::size_t run = 0; run + 1 < runStarts.size(); ++run) {
    const auto begin = merged.order.end() - merged.order.begin();
    for (std::uint32_t k = runStarts[run]; k < runStarts[run + 1]; ++k) {
      const std::uint32_t g = sequence[k];
      merged.order.insert(merged.order.end(), groups.order.begin() + groups.starts[g],
                          groups.order.begin() + groups.starts[g + 1]);
    }
    if (runStarts[run + 1] - runStarts[run] > 1)
      std::sort(merged.order.begin() + begin, merged.order.end());
    merged.starts.push_back(static_cast<std::uint32_t>(merged.order.size()));
  }
  return merged;
}

// The collation is asked about neighbouring groups of the byte order first:
// every locale that spells these letters in alphabetical order agrees with it,
// and that takes one comparison per group. Only a collation that disagrees
// costs a transform of every group's prefix and a sort of those.
PrefixGroups ApplyCollation(PrefixGroups groups, std::span<const std::string> items,
                            std::size_t compareLength, const std::locale& collation) {
  const auto& collate = std::use_facet<std::collate<char>>(collation);
  const std::size_t groupCount = groups.GroupCount();
  const auto& representative = [&](std::size_t g) -> const std::string& {
    return items[groups.order[groups.starts[g]]];
  };
  const auto compare = [&](const std::string& a, const std::string& b) {
    return collate.compare(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
  };

  std::vector<std::uint32_t> sequence(groupCount);
  std::iota(sequence.begin(), sequence.end(), 0U);
  std::vector<std::uint32_t> runStarts{0};
  bool agrees = true;
  std::string previous = KeyPrefix(representative(0), compareLength);
  std::string current;
  for (std::size_t g = 1; g < groupCount && agrees; ++g) {
    current.clear();
    AppendKeyPrefix(representative(g), compareLength, current);
    const int order = compare(previous, current);
    agrees = order <= 0;
    if (order < 0) runStarts.push_back(static_cast<std::uint32_t>(g));
    previous.swap(current);
  }
  if (agrees) {
    if (runStarts.size() == groupCount) return groups;
  } else {
    std::vector<std::string> sortKeys(groupCount);
    for (std::size_t g = 0; g < groupCount; ++g) {
      const std::string prefix = KeyPrefix(representative(g), compareLength);
      sortKeys[g] = collate.transform(prefix.data(), prefix.data() + prefix.size());
    }
    std::sort(sequence.begin(), sequence.end(),
              [&](std::uint32_t a, std::uint32_t b) { return sortKeys[a] < sortKeys[b]; });
    runStarts.assign(1, 0);
    for (std::size_t k = 1; k < groupCount; ++k)
      if (sortKeys[sequence[k - 1]] != sortKeys[sequence[k]])
        runStarts.push_back(static_cast<std::uint32_t>(k));
  }
  runStarts.push_back(static_cast<std::uint32_t>(groupCount));
  return Regroup(groups, sequence, runStarts);
}

}  // namespace

PrefixGroups GroupByPrefix(std::span<const std::string> items, std::size_t compareLength,
                           const std::locale& collation) {
  PrefixGroups groups = ByteOrderGrouper(items, compareLength).Run();
  if (CollatesByBytes(collation) || groups.GroupCount() == 1) return groups;
  return ApplyCollation(std::move(groups), items, compareLength, collation);
}

}  // namespace quirkrank::detail
