#include "order/collation_regrouping.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "order/count_tree.h"
#include "order/greater_counter.h"
#include "quirkrank/platform/parallel.h"
#include "spell/spelling.h"
#include "tuning.h"

namespace quirkrank::detail {
namespace {

// Asks the cache for the line at `address`, where the compiler can say so.
void Prefetch(const void* address) noexcept {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  static_cast<void>(address);
#endif
}

// Counts the greater items before every member anew, for groups that the
// collation merged or reordered after the radix sort had counted them.
void CountGreaterBefore(PrefixGroups& groups) {
  const std::size_t groupCount = groups.GroupCount();
  std::vector<std::uint32_t> groupOf(groups.members.size());
  for (std::uint32_t g = 0; g < groupCount; ++g)
    for (std::uint32_t k = groups.starts[g]; k < groups.starts[g + 1]; ++k)
      groupOf[groups.members[k].item] = g;
  // Members are in series order within their group, so each group's next
  // member is met next.
  std::vector<std::uint32_t> nextMember(groups.starts.begin(), groups.starts.end() - 1);
  if (groupCount <= GreaterCounter::kKeys) {
    GreaterCounter counter;
    for (const std::uint32_t g : groupOf)
      groups.members[nextMember[g]++].greaterBefore = counter.Take(g);
  } else {
    CountTree seen;
    seen.Reset(groupCount, 0);
    std::uint32_t item = 0;
    for (const std::uint32_t g : groupOf) {
      groups.members[nextMember[g]++].greaterBefore = item++ - seen.Sum(g);
      seen.Add(g, 1);
    }
  }
}

// Rebuilds `groups` from runs of its groups: `sequence` lists old group
// numbers in their new order, and `runStarts` the places in it where a new
// group begins (ending with sequence.size()). The old groups of a run become
// one group, whose members are put back in series order, and every member's
// count of greater items before it is made anew.
PrefixGroups Regroup(const PrefixGroups& groups, const std::vector<std::uint32_t>& sequence,
                     const std::vector<std::uint32_t>& runStarts) {
  PrefixGroups merged;
  merged.members.reserve(groups.members.size());
  merged.starts.reserve(runStarts.size());
  merged.starts.push_back(0);
  for (std::size_t run = 0; run + 1 < runStarts.size(); ++run) {
    const auto begin = merged.members.end() - merged.members.begin();
    for (std::uint32_t k = runStarts[run]; k < runStarts[run + 1]; ++k) {
      const std::uint32_t g = sequence[k];
      merged.members.insert(merged.members.end(), groups.members.data() + groups.starts[g],
                            groups.members.data() + groups.starts[g + 1]);
    }
    if (runStarts[run + 1] - runStarts[run] > 1)
      std::sort(merged.members.begin() + begin, merged.members.end(),
                [](const GroupMember& a, const GroupMember& b) { return a.item < b.item; });
    merged.starts.push_back(static_cast<std::uint32_t>(merged.members.size()));
  }
  CountGreaterBefore(merged);
  return merged;
}

// A group's cut key, spelled on demand, and which group it was spelled for.
struct SpelledKey {
  static constexpr std::uint32_t kNoGroup = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t group = kNoGroup;
  std::string text;
};

// Asks the collation about the groups' cut keys, spelled on demand, two at
// a time, so that no more than two keys per thread are ever kept.
template <typename Item>
class GroupCollation {
 public:
  GroupCollation(const PrefixGroups& groups, std::span<const Item> items, std::size_t compareLength,
                 const std::collate<char>& collate)
      : groups_(groups), items_(items), compareLength_(compareLength), collate_(collate) {}

  // The collation's order of groups a and b, negative, zero or positive;
  // `keyA` and `keyB` are spelled anew only for another group than before.
  int Compare(std::uint32_t a, std::uint32_t b, SpelledKey& keyA, SpelledKey& keyB) const {
    Spell(a, keyA);
    Spell(b, keyB);
    const std::string& x = keyA.text;
    const std::string& y = keyB.text;
    return collate_.compare(x.data(), x.data() + x.size(), y.data(), y.data() + y.size());
  }

  // Whether the collation's facet may be asked from several threads at once:
  // the standard one, of a locale known by its name.
  [[nodiscard]] static bool AsksInParallel(const std::locale& collation) {
    return collation.name() != "*";
  }

  // The order of every group in `sequence` with the one before it (-1, 0
  // or 1) into `order`, at the later one's place, on several threads for
  // many groups, in pieces of kGroupsPerQuestionPiece (tuning.h).
  void CompareNeighbours(const std::vector<std::uint32_t>& sequence, bool inParallel,
                         std::vector<std::int8_t>& order) const {
    order.assign(sequence.size(), 0);
    platform::ForEachPiece(
        sequence.size(), inParallel ? kGroupsPerQuestionPiece : sequence.size() + 1,
        [&](std::size_t begin, std::size_t end) {
          SpelledKey previous;
          SpelledKey current;
          for (std::size_t k = std::max<std::size_t>(begin, 1); k < end; ++k) {
            // The representatives lie all over memory, and so do the digits of
            // long ones; asking for them a few groups ahead hides most of the wait.
            constexpr std::size_t kAhead = 8;
            if (k + kAhead < end) Prefetch(Representative(sequence[k + kAhead]).data());
            const int sign = Compare(sequence[k - 1], sequence[k], previous, current);
            order[k] = static_cast<std::int8_t>((sign > 0) - (sign < 0));
            std::swap(previous, current);
          }
        });
  }

 private:
  [[nodiscard]] std::string_view Representative(std::uint32_t g) const {
    return items_[groups_.members[groups_.starts[g]].item];
  }

  void Spell(std::uint32_t g, SpelledKey& key) const {
    if (key.group == g) return;
    key.group = g;
    key.text.clear();
    AppendKeyPrefix(Representative(g), compareLength_, key.text);
  }

  const PrefixGroups& groups_;
  std::span<const Item> items_;
  std::size_t compareLength_;
  const std::collate<char>& collate_;
};

// The first place in [begin, end) whose group `before(group)` is true of, when
// it is false up to some place and true from there on: a gallop of doubling
// steps from `begin`, then a binary search, so that a place d steps in costs
// about 2 log2(d) questions rather than d.
template <typename Before>
const std::uint32_t* Gallop(const std::uint32_t* begin, const std::uint32_t* end, Before before) {
  std::size_t low = 0;
  std::size_t high = 1;
  const auto size = static_cast<std::size_t>(end - begin);
  while (high <= size && !before(begin[high - 1])) {
    low = high;
    high *= 2;
  }
  high = std::min(high, size + 1);
  // before() is false at low - 1 (or low is 0) and true at high - 1 (or high - 1 is size).
  while (high - low > 1) {
    const std::size_t middle = low + (high - low) / 2;
    if (before(begin[middle - 1]))
      high = middle;
    else
      low = middle;
  }
  return begin + low;
}

// Sorts `sequence`, whose neighbours' orders `order` holds, by the
// collation: a merge sort of the runs that the byte order already has in
// the collation's order, whose merges gallop, so that a collation which
// moves whole blocks of neighbouring groups (as where a letter of two, such
// as Albanian's "th", ranks elsewhere than its first letter) costs a few
// questions per block rather than per group. The merges of one round are
// independent of each other, so many of them share the processors.
template <typename Item>
void SortByCollation(const GroupCollation<Item>& collation, const std::vector<std::int8_t>& order,
                     bool inParallel, std::vector<std::uint32_t>& sequence) {
  std::vector<std::uint32_t> runEnds;
  for (std::size_t k = 1; k < sequence.size(); ++k)
    if (order[k] > 0) runEnds.push_back(static_cast<std::uint32_t>(k));
  runEnds.push_back(static_cast<std::uint32_t>(sequence.size()));
  std::vector<std::uint32_t> merged(sequence.size());
  while (runEnds.size() > 1) {
    const std::size_t pairs = (runEnds.size() + 1) / 2;
    platform::ForEachPiece(
        pairs, inParallel ? kMergesPerPiece : pairs + 1,
        [&](std::size_t firstPair, std::size_t endPair) {
          SpelledKey keyA;
          SpelledKey keyB;
          for (std::size_t pair = firstPair; pair < endPair; ++pair) {
            const std::size_t r = 2 * pair;
            const std::uint32_t begin = r == 0 ? 0 : runEnds[r - 1];
            const std::uint32_t middle = runEnds[r];
            const std::uint32_t end = r + 1 < runEnds.size() ? runEnds[r + 1] : middle;
            const std::uint32_t* a = sequence.data() + begin;
            const std::uint32_t* m = sequence.data() + middle;
            const std::uint32_t* b = m;
            const std::uint32_t* e = sequence.data() + end;
            std::uint32_t* out = merged.data() + begin;
            // Groups that the collation makes equal may come out in
            // either order: they become one group whatever their order.
            while (a < m && b < e) {
              const std::uint32_t* next = Gallop(
                  a, m, [&](std::uint32_t x) { return collation.Compare(*b, x, keyB, keyA) < 0; });
              out = std::copy(a, next, out);
              a = next;
              if (a == m) break;
              next = Gallop(
                  b, e, [&](std::uint32_t y) { return collation.Compare(y, *a, keyB, keyA) >= 0; });
              out = std::copy(b, next, out);
              b = next;
            }
            std::copy(b, e, std::copy(a, m, out));
          }
        });
    std::vector<std::uint32_t> nextEnds;
    for (std::size_t r = 1; r < runEnds.size(); r += 2) nextEnds.push_back(runEnds[r]);
    if (runEnds.size() % 2 == 1) nextEnds.push_back(runEnds.back());
    sequence.swap(merged);
    runEnds.swap(nextEnds);
  }
}

}  // namespace

template <typename Item>
std::vector<std::int8_t> AskAboutNeighbours(const PrefixGroups& groups, std::span<const Item> items,
                                            std::size_t compareLength,
                                            const std::locale& collation) {
  const GroupCollation<Item> asked(groups, items, compareLength,
                                   std::use_facet<std::collate<char>>(collation));
  std::vector<std::uint32_t> sequence(groups.GroupCount());
  std::iota(sequence.begin(), sequence.end(), 0U);
  std::vector<std::int8_t> order;
  asked.CompareNeighbours(sequence, GroupCollation<Item>::AsksInParallel(collation), order);
  return order;
}

bool KeepsByteOrderGroups(const std::vector<std::int8_t>& neighbourOrder) noexcept {
  return std::all_of(neighbourOrder.begin() + (neighbourOrder.empty() ? 0 : 1),
                     neighbourOrder.end(), [](std::int8_t sign) { return sign < 0; });
}

template <typename Item>
PrefixGroups RegroupByCollation(PrefixGroups groups, std::vector<std::int8_t> neighbourOrder,
                                std::span<const Item> items, std::size_t compareLength,
                                const std::locale& collation) {
  const std::size_t groupCount = groups.GroupCount();
  std::vector<std::int8_t>& order = neighbourOrder;
  std::vector<std::uint32_t> sequence(groupCount);
  std::iota(sequence.begin(), sequence.end(), 0U);
  if (std::any_of(order.begin(), order.end(), [](std::int8_t sign) { return sign > 0; })) {
    const GroupCollation<Item> asked(groups, items, compareLength,
                                     std::use_facet<std::collate<char>>(collation));
    const bool inParallel = GroupCollation<Item>::AsksInParallel(collation);
    SortByCollation(asked, order, inParallel, sequence);
    asked.CompareNeighbours(sequence, inParallel, order);
  }
  std::vector<std::uint32_t> runStarts{0};
  for (std::size_t k = 1; k < groupCount; ++k)
    if (order[k] != 0) runStarts.push_back(static_cast<std::uint32_t>(k));
  if (runStarts.size() == groupCount && std::is_sorted(sequence.begin(), sequence.end()))
    return groups;
  runStarts.push_back(static_cast<std::uint32_t>(groupCount));
  return Regroup(groups, sequence, runStarts);
}

template std::vector<std::int8_t> AskAboutNeighbours(const PrefixGroups& groups,
                                                     std::span<const std::string> items,
                                                     std::size_t compareLength,
                                                     const std::locale& collation);
template std::vector<std::int8_t> AskAboutNeighbours(const PrefixGroups& groups,
                                                     std::span<const std::string_view> items,
                                                     std::size_t compareLength,
                                                     const std::locale& collation);
template PrefixGroups RegroupByCollation(PrefixGroups groups,
                                         std::vector<std::int8_t> neighbourOrder,
                                         std::span<const std::string> items,
                                         std::size_t compareLength, const std::locale& collation);
template PrefixGroups RegroupByCollation(PrefixGroups groups,
                                         std::vector<std::int8_t> neighbourOrder,
                                         std::span<const std::string_view> items,
                                         std::size_t compareLength, const std::locale& collation);

}  // namespace quirkrank::detail
