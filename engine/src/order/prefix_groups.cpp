#include "order/prefix_groups.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "order/bucket_order.h"
#include "collation/collation.h"
#include "collation/collation_model.h"
#include "order/count_tree.h"
#include "order/greater_counter.h"
#include "quirkrank/platform/parallel.h"
#include "spell/spelling.h"

namespace quirkrank::detail {
namespace {

// Keys are a space and then digit words, so two cut keys compare, under a
// collation that a bucket order models, as their first different digits'
// tokens rank (bucket_order.h): that makes the grouping a radix sort on the
// digits.

constexpr std::size_t kBuckets = BucketOrder::kBuckets;
constexpr std::size_t kHeadBytes = sizeof(std::uint64_t);

// The first eight bytes of an item, as if copied into a zeroed word: the
// radix sort reads the first digits there rather than in the items, which lie
// all over memory once the sort has moved them about. Short items are read
// with overlapping loads rather than a copy of varying length, which would
// make the word wait on the bytes' stores.
std::uint64_t HeadOf(std::string_view text) noexcept {
  const char* bytes = text.data();
  const std::size_t size = text.size();
  std::uint64_t head = 0;
  if constexpr (std::endian::native == std::endian::little) {
    const auto load = [bytes](std::size_t at, auto word) {
      std::memcpy(&word, bytes + at, sizeof word);
      return std::uint64_t{word};
    };
    if (size >= 8) {
      head = load(0, std::uint64_t{});
    } else if (size >= 4) {
      head = load(0, std::uint32_t{}) | load(size - 4, std::uint32_t{}) << (8 * (size - 4));
    } else if (size > 0) {
      head = load(0, std::uint8_t{}) | load(size / 2, std::uint8_t{}) << (8 * (size / 2)) |
             load(size - 1, std::uint8_t{}) << (8 * (size - 1));
    }
  } else {
    std::memcpy(&head, bytes, std::min(size, kHeadBytes));
  }
  return head;
}

// Byte `index` of a head, counted in memory order.
unsigned char HeadByte(std::uint64_t head, std::size_t index) noexcept {
  constexpr bool kLittleEndian = std::endian::native == std::endian::little;
  return static_cast<unsigned char>(head >> (8 * (kLittleEndian ? index : kHeadBytes - 1 - index)));
}

// Where the members of a range are: in series order, not yet written
// anywhere (only the first range), or in one of the two buffers.
enum class Where : std::uint8_t { kSeries, kMembers, kSpare };

// A range of members whose items share their key up to digit `digit`, with
// `letters` letters of the compared prefix still to come; 0 letters means the
// range is a group of its own.
struct Range {
  std::uint32_t begin;
  std::uint32_t end;
  std::size_t digit;
  std::size_t letters;
  Where where;
};

// A group the radix sort has finished: where it ends among the members, and
// in which buffer its members are.
struct FinishedGroup {
  std::uint32_t end;
  Where where;
};

// The smallest pieces of the grouping worth a thread: a split costs a few
// nanoseconds a member.
constexpr std::size_t kMembersPerPiece = std::size_t{1} << 15;

using BucketCounts = std::array<std::uint32_t, kBuckets>;

// An MSD radix sort that keeps series order within buckets, moving members
// between two buffers. On the way it also counts, for each item, the items of
// greater groups before it in the series: such an item parts from it at
// exactly one split, where it falls in a greater bucket, and the range being
// split is in series order.
//
// For long series the work is shared among threads. The first split, over
// the whole series, is cut into pieces: each piece counts its buckets, and
// then moves its members to where its buckets start after the earlier
// pieces' ones, an item's count of greater items before it being those in
// its own piece plus the earlier pieces' items in greater buckets. The
// ranges it leaves are split further, level by level, until none holds more
// than a small share of the series, and then each range is sorted to the end
// on whichever thread is free. Ranges are disjoint in every buffer, so the
// threads never write the same places, and the groups and their members land
// where the sort on one thread puts them.
template <typename Item>
class RadixGrouper {
 public:
  RadixGrouper(std::span<const Item> items, std::span<const char> firstDigits,
               std::size_t compareLength, const BucketOrder& order, const Parallelism& parallelism)
      : items_(items),
        firstDigits_(firstDigits),
        compareLength_(compareLength),
        order_(order),
        parallelism_(parallelism) {}

  PrefixGroups Run() {
    const auto count = static_cast<std::uint32_t>(items_.size());
    const std::size_t pieces = parallelism_.PieceCount(count, kMembersPerPiece);
    // Every word has at least three letters, so with no more to compare the
    // first digit decides; only deeper sorts need the heads.
    if (compareLength_ > 4) {
      heads_.resize(count);
      ForEachPieceOf(count, pieces, [&](std::size_t /*piece*/, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) heads_[i] = HeadOf(items_[i]);
      });
    }
    // The space is compared first; it is alike in every key. The first split
    // reads the items in series order, so the members need no buffer before it.
    const Range whole{0, count, 0, compareLength_ - 1, Where::kSeries};
    std::vector<FinishedGroup> finished;
    if (pieces == 1 || IsGroup(whole)) {
      std::vector<Range> pending{whole};
      SortToGroups(pending, finished);
    } else {
      finished = SortToGroupsOnThreads(whole, pieces);
    }
    return Assemble(finished);
  }

 private:
  // A range with no more letters to compare, or with one member, is a group.
  static bool IsGroup(const Range& range) {
    return range.letters == 0 || range.end - range.begin == 1;
  }

  // Sorts the ranges of `pending`, the last first, down to groups, which are
  // added to `finished` in ascending order.
  void SortToGroups(std::vector<Range>& pending, std::vector<FinishedGroup>& finished) {
    while (!pending.empty()) {
      const Range range = pending.back();
      pending.pop_back();
      if (IsGroup(range)) {
        if (range.where == Where::kSeries) Materialize(0, range.end);
        finished.push_back({range.end, range.where});
      } else {
        Split(range, pending);
      }
    }
  }

  std::vector<FinishedGroup> SortToGroupsOnThreads(const Range& whole, std::size_t threads) {
    const std::size_t count = whole.end;
    // Every buffer is made full size at once, so that no thread resizes one.
    groups_.members.resize(count);
    spare_.resize(count);
    bucketOf_.resize(count);
    if (!heads_.empty()) spareHeads_.resize(count);
    std::vector<Range> ranges;
    SplitWhole(whole, threads, ranges);
    std::reverse(ranges.begin(), ranges.end());
    // A quarter of each thread's share of the series: the largest range left
    // is no more than that, so the threads end at nearly the same time.
    const std::size_t share = std::max<std::size_t>(count / (4 * threads), 1);
    const auto large = [&](const Range& range) {
      return !IsGroup(range) && range.end - range.begin > share;
    };
    while (std::any_of(ranges.begin(), ranges.end(), large)) {
      // The large ranges' subranges, in ascending order, in their place.
      std::vector<std::vector<Range>> parts(ranges.size());
      std::vector<std::size_t> toSplit;
      for (std::size_t r = 0; r < ranges.size(); ++r)
        if (large(ranges[r])) toSplit.push_back(r);
      ForEachTask(toSplit.size(), threads, [&](std::size_t /*worker*/, std::size_t task) {
        const std::size_t r = toSplit[task];
        Split(ranges[r], parts[r]);
        std::reverse(parts[r].begin(), parts[r].end());
      });
      std::vector<Range> next;
      for (std::size_t r = 0; r < ranges.size(); ++r) {
        if (parts[r].empty())
          next.push_back(ranges[r]);
        else
          next.insert(next.end(), parts[r].begin(), parts[r].end());
      }
      ranges.swap(next);
    }
    // Each range sorted to its groups on whichever thread is free, the
    // largest first; the groups are then put together in the ranges' order.
    std::vector<std::size_t> bySize(ranges.size());
    std::iota(bySize.begin(), bySize.end(), std::size_t{0});
    std::stable_sort(bySize.begin(), bySize.end(), [&](std::size_t a, std::size_t b) {
      return ranges[a].end - ranges[a].begin > ranges[b].end - ranges[b].begin;
    });
    std::vector<std::vector<FinishedGroup>> groupsOf(ranges.size());
    ForEachTask(ranges.size(), threads, [&](std::size_t /*worker*/, std::size_t task) {
      const std::size_t r = bySize[task];
      std::vector<Range> pending{ranges[r]};
      SortToGroups(pending, groupsOf[r]);
    });
    std::vector<FinishedGroup> finished;
    for (const std::vector<FinishedGroup>& groups : groupsOf)
      finished.insert(finished.end(), groups.begin(), groups.end());
    return finished;
  }

  // The groups' ends into the starts, and every member into the members.
  PrefixGroups Assemble(const std::vector<FinishedGroup>& finished) {
    const auto count = static_cast<std::uint32_t>(items_.size());
    groups_.starts.reserve(finished.size() + 1);
    groups_.starts.push_back(0);
    std::uint32_t spareMembers = 0;
    for (const FinishedGroup& group : finished) {
      if (group.where == Where::kSpare) spareMembers += group.end - groups_.starts.back();
      groups_.starts.push_back(group.end);
    }
    // Groups end up in either buffer; most often all in the spare one.
    if (spareMembers == count) {
      groups_.members.swap(spare_);
    } else if (spareMembers > 0) {
      const std::size_t pieces = parallelism_.PieceCount(spareMembers, kMembersPerPiece);
      ForEachPieceOf(
          finished.size(), pieces, [&](std::size_t /*piece*/, std::size_t first, std::size_t end) {
            for (std::size_t g = first; g < end; ++g) {
              if (finished[g].where != Where::kSpare) continue;
              std::copy(spare_.data() + groups_.starts[g], spare_.data() + groups_.starts[g + 1],
                        groups_.members.data() + groups_.starts[g]);
            }
          });
    }
    return std::move(groups_);
  }

  // Members [begin, end) of the series as they stand, with no greater item
  // before them yet.
  void Materialize(std::uint32_t begin, std::uint32_t end) {
    if (groups_.members.size() < items_.size()) groups_.members.resize(items_.size());
    for (std::uint32_t i = begin; i < end; ++i) groups_.members[i] = {i, 0};
  }

  [[nodiscard]] GroupMember MemberAt(Where where, std::uint32_t position) const {
    switch (where) {
      case Where::kSeries:
        return {position, 0};
      case Where::kMembers:
        return groups_.members[position];
      case Where::kSpare:
        return spare_[position];
    }
    return {};
  }

  // The digit at `digit` of the member at `position` of `where`.
  [[nodiscard]] std::size_t DigitAt(Where where, std::uint32_t position, std::size_t digit) const {
    if (where == Where::kSeries) return static_cast<std::size_t>(firstDigits_[position] - '0');
    const auto byte =
        digit < kHeadBytes && !heads_.empty()
            ? HeadByte((where == Where::kSpare ? spareHeads_ : heads_)[position], digit)
            : static_cast<unsigned char>(items_[MemberAt(where, position).item][digit]);
    return static_cast<std::size_t>(byte - '0');
  }

  // The bucket of digit `d` in a split of `range`.
  [[nodiscard]] std::uint8_t BucketOf(const Range& range, std::size_t d) const {
    return static_cast<std::uint8_t>(order_.BucketOf(d, range.letters));
  }

  // Counts the buckets of the members [begin, end) of `range`, noting each
  // member's bucket in bucketOf_.
  BucketCounts CountBuckets(const Range& range, std::uint32_t begin, std::uint32_t end) {
    BucketCounts counts{};
    for (std::uint32_t i = begin; i < end; ++i) {
      const std::uint8_t bucket = BucketOf(range, DigitAt(range.where, i, range.digit));
      bucketOf_[i] = bucket;
      ++counts[bucket];
    }
    return counts;
  }

  // Moves the members [begin, end) of `range` into `where`, each to the next
  // place `next` holds for its bucket, adding to its count of greater items
  // before it those of its own bucket in [begin, end) and `greaterBefore`,
  // the count of greater ones before `begin`.
  void MoveToBuckets(const Range& range, Where where, std::uint32_t begin, std::uint32_t end,
                     BucketCounts next, const BucketCounts& greaterBefore) {
    Buffer<GroupMember>& to = where == Where::kSpare ? spare_ : groups_.members;
    const bool moveHeads = !heads_.empty();
    const Buffer<std::uint64_t>& headsFrom = range.where == Where::kSpare ? spareHeads_ : heads_;
    Buffer<std::uint64_t>& headsTo = where == Where::kSpare ? spareHeads_ : heads_;
    GreaterCounter greater;
    for (std::uint32_t i = begin; i < end; ++i) {
      const std::uint8_t bucket = bucketOf_[i];
      const std::uint32_t place = next[bucket]++;
      const GroupMember member = MemberAt(range.where, i);
      to[place] = {member.item,
                   member.greaterBefore + greaterBefore[bucket] + greater.Take(bucket)};
      if (moveHeads) headsTo[place] = headsFrom[i];
    }
  }

  // The buffer a split of `range` moves its members to.
  static Where OtherBuffer(const Range& range) {
    return range.where == Where::kSpare ? Where::kMembers : Where::kSpare;
  }

  // Makes room in the buffers that a move into `where` writes.
  void MakeRoomIn(Where where) {
    Buffer<GroupMember>& to = where == Where::kSpare ? spare_ : groups_.members;
    if (to.size() < items_.size()) to.resize(items_.size());
    if (!heads_.empty() && spareHeads_.size() < items_.size()) spareHeads_.resize(items_.size());
  }

  // Stable counting sort of the range by the bucket of its digit, into the
  // other buffer; the buckets are pushed onto `pending` in descending order
  // so that they are taken in ascending order.
  void Split(const Range& range, std::vector<Range>& pending) {
    if (bucketOf_.size() < items_.size()) bucketOf_.resize(items_.size());
    const BucketCounts counts = CountBuckets(range, range.begin, range.end);
    Where where = range.where;
    if (OneBucketHoldsAll(range, counts)) {
      if (where == Where::kSeries) {
        Materialize(0, range.end);
        where = Where::kMembers;
      }
    } else {
      where = OtherBuffer(range);
      MakeRoomIn(where);
      MoveToBuckets(range, where, range.begin, range.end, BucketStarts(range.begin, counts),
                    BucketCounts{});
    }
    PushBuckets(range, counts, where, pending);
  }

  // The first split, of the whole series, in `pieces` pieces on threads.
  void SplitWhole(const Range& whole, std::size_t pieces, std::vector<Range>& pending) {
    std::vector<BucketCounts> pieceCounts(pieces);
    ForEachPieceOf(whole.end, pieces, [&](std::size_t piece, std::size_t begin, std::size_t end) {
      pieceCounts[piece] =
          CountBuckets(whole, static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end));
    });
    BucketCounts counts{};
    for (const BucketCounts& piece : pieceCounts)
      for (std::size_t b = 0; b < kBuckets; ++b) counts[b] += piece[b];
    Where where = Where::kMembers;
    if (OneBucketHoldsAll(whole, counts)) {
      ForEachPieceOf(
          whole.end, pieces, [&](std::size_t /*piece*/, std::size_t begin, std::size_t end) {
            Materialize(static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end));
          });
    } else {
      where = OtherBuffer(whole);
      // Each piece's buckets start after the earlier pieces' members of the
      // same bucket, and its members have the earlier pieces' members of
      // greater buckets before them.
      std::vector<BucketCounts> next(pieces);
      std::vector<BucketCounts> greaterBefore(pieces);
      next[0] = BucketStarts(whole.begin, counts);
      for (std::size_t p = 1; p < pieces; ++p) {
        std::uint32_t greater = 0;
        for (std::size_t b = kBuckets; b-- > 0;) {
          next[p][b] = next[p - 1][b] + pieceCounts[p - 1][b];
          greaterBefore[p][b] = greaterBefore[p - 1][b] + greater;
          greater += pieceCounts[p - 1][b];
        }
      }
      ForEachPieceOf(whole.end, pieces, [&](std::size_t piece, std::size_t begin, std::size_t end) {
        MoveToBuckets(whole, where, static_cast<std::uint32_t>(begin),
                      static_cast<std::uint32_t>(end), next[piece], greaterBefore[piece]);
      });
    }
    PushBuckets(whole, counts, where, pending);
  }

  // A range whose items all share the digit stays where it is: none of its
  // items has a greater one beside it.
  static bool OneBucketHoldsAll(const Range& range, const BucketCounts& counts) {
    return std::find(counts.begin(), counts.end(), range.end - range.begin) != counts.end();
  }

  // Where each bucket starts, for a range that starts at `begin`.
  static BucketCounts BucketStarts(std::uint32_t begin, const BucketCounts& counts) {
    BucketCounts starts{};
    starts[0] = begin;
    for (std::size_t b = 1; b < kBuckets; ++b) starts[b] = starts[b - 1] + counts[b - 1];
    return starts;
  }

  // Pushes the non-empty buckets of a split of `range` onto `pending`, now
  // in `where`, in descending order.
  void PushBuckets(const Range& range, const BucketCounts& counts, Where where,
                   std::vector<Range>& pending) const {
    std::uint32_t end = range.end;
    for (std::size_t b = kBuckets; b-- > 0;) {
      if (counts[b] == 0) continue;
      pending.push_back(
          {end - counts[b], end, range.digit + 1, order_.LettersAfter(b, range.letters), where});
      end -= counts[b];
    }
  }

  std::span<const Item> items_;
  std::span<const char> firstDigits_;
  std::size_t compareLength_;
  const BucketOrder& order_;
  const Parallelism& parallelism_;
  PrefixGroups groups_;
  Buffer<GroupMember> spare_;
  // The items' heads, in the same places as the members in either buffer.
  Buffer<std::uint64_t> heads_;
  Buffer<std::uint64_t> spareHeads_;
  Buffer<std::uint8_t> bucketOf_;
};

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
  // many groups. Keys up to the compared length cost a call each of about a
  // microsecond, so a thread pays for itself from a few thousand on.
  void CompareNeighbours(const std::vector<std::uint32_t>& sequence, bool inParallel,
                         std::vector<std::int8_t>& order) const {
    order.assign(sequence.size(), 0);
    constexpr std::size_t kPiece = 4096;
    ForEachPiece(sequence.size(), inParallel ? kPiece : sequence.size() + 1,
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
    constexpr std::size_t kPairsPerPiece = 64;
    ForEachPiece(pairs, inParallel ? kPairsPerPiece : pairs + 1,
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
                       const std::uint32_t* next = Gallop(a, m, [&](std::uint32_t x) {
                         return collation.Compare(*b, x, keyB, keyA) < 0;
                       });
                       out = std::copy(a, next, out);
                       a = next;
                       if (a == m) break;
                       next = Gallop(b, e, [&](std::uint32_t y) {
                         return collation.Compare(y, *a, keyB, keyA) >= 0;
                       });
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

// The collation is asked about neighbouring groups of the byte order first:
// every locale that spells these letters in alphabetical order agrees with it,
// and that takes one comparison per group. A collation that disagrees costs
// a merge of the runs where it agrees, one more comparison per group to
// find the groups it makes equal, and the regrouping of every member; before
// that, `modelInstead()` may give a checked model of the collation, whose
// radix sort, `radixSort(model)`, costs less.
template <typename Item, typename ModelInstead, typename RadixSort>
PrefixGroups ApplyCollation(PrefixGroups groups, std::span<const Item> items,
                            std::size_t compareLength, const std::locale& collation,
                            ModelInstead modelInstead, RadixSort radixSort) {
  const GroupCollation<Item> asked(groups, items, compareLength,
                                   std::use_facet<std::collate<char>>(collation));
  const bool inParallel = GroupCollation<Item>::AsksInParallel(collation);
  const std::size_t groupCount = groups.GroupCount();
  std::vector<std::uint32_t> sequence(groupCount);
  std::iota(sequence.begin(), sequence.end(), 0U);
  std::vector<std::int8_t> order;
  asked.CompareNeighbours(sequence, inParallel, order);
  if (std::any_of(order.begin() + 1, order.end(), [](std::int8_t sign) { return sign >= 0; })) {
    if (const BucketOrder* model = modelInstead()) {
      // The byte order's groups give their memory back before the model's take theirs.
      groups = PrefixGroups();
      return radixSort(*model);
    }
  }
  if (std::any_of(order.begin(), order.end(), [](std::int8_t sign) { return sign > 0; })) {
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

}  // namespace

template <typename Item>
PrefixGroups GroupByPrefix(std::span<const Item> items, std::span<const char> firstDigits,
                           std::size_t compareLength, const std::locale& collation,
                           CollationPath path, const Parallelism& parallelism) {
  const auto radixSort = [&](const BucketOrder& order) {
    return RadixGrouper<Item>(items, firstDigits, compareLength, order, parallelism).Run();
  };
  // A byte order needs no model. A collation that the check vouches for is
  // never asked, but the check costs as much as some tens of thousands of
  // questions, so it runs only for a series that would ask more
  // (collation_model.cpp); below that, the collation is asked about the
  // groups of byte order.
  if (CollatesByBytes(collation)) return radixSort(kByteBucketOrder);
  if (path == CollationPath::kModel) {
    if (const BucketOrder* order = ForcedModel(collation)) return radixSort(*order);
  }
  // A model that some earlier sort has checked costs nothing more.
  if (path == CollationPath::kCheapest) {
    if (const BucketOrder* order = NamedCollationModel(collation, false)) return radixSort(*order);
  }
  PrefixGroups groups = radixSort(kByteBucketOrder);
  if (groups.GroupCount() == 1) return groups;
  if (path == CollationPath::kCheapest && ModelPaysFor(groups.GroupCount(), compareLength)) {
    if (const BucketOrder* order = NamedCollationModel(collation, true)) {
      if (*order == kByteBucketOrder) return groups;
      // The byte order's groups give their memory back before the model's take theirs.
      groups = PrefixGroups();
      return radixSort(*order);
    }
  }
  // A collation that reorders or merges the groups of byte order costs a
  // regrouping of every member, which from some hundreds of thousands of
  // items on costs more than the check.
  const auto modelInstead = [&]() -> const BucketOrder* {
    const bool pays = path == CollationPath::kCheapest && ModelPaysForRegrouping(items.size());
    return pays ? NamedCollationModel(collation, true) : nullptr;
  };
  return ApplyCollation(std::move(groups), items, compareLength, collation, modelInstead,
                        radixSort);
}

template PrefixGroups GroupByPrefix(std::span<const std::string> items,
                                    std::span<const char> firstDigits, std::size_t compareLength,
                                    const std::locale& collation, CollationPath path,
                                    const Parallelism& parallelism);
template PrefixGroups GroupByPrefix(std::span<const std::string_view> items,
                                    std::span<const char> firstDigits, std::size_t compareLength,
                                    const std::locale& collation, CollationPath path,
                                    const Parallelism& parallelism);

}  // namespace quirkrank::detail
