#include "order/radix_grouping.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collation/bucket_order.h"
#include "order/greater_counter.h"
#include "quirkrank/platform/buffer.h"
#include "quirkrank/platform/parallel.h"
#include "tuning.h"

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
               std::size_t compareLength, const BucketOrder& order, SmallRanges smallRanges,
               const platform::Parallelism& parallelism)
      : items_(items),
        firstDigits_(firstDigits),
        compareLength_(compareLength),
        order_(order),
        insertSmallRanges_(smallRanges == SmallRanges::kInserted),
        parallelism_(parallelism) {}

  PrefixGroups Run() {
    const auto count = static_cast<std::uint32_t>(items_.size());
    const std::size_t pieces = parallelism_.PieceCount(count, kItemsPerPiece);
    // Every word has at least three letters, so with no more to compare the
    // first digit decides; only deeper sorts need the heads.
    if (compareLength_ > 4) {
      heads_.resize(count);
      platform::ForEachPieceOf(count, pieces,
                               [&](std::size_t /*piece*/, std::size_t begin, std::size_t end) {
                                 for (std::size_t i = begin; i < end; ++i)
                                   heads_[i] = HeadOf(items_[i]);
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

  // A range of a few members, past the first split, is sorted to its groups
  // by insertion: a split costs the same dozens of steps whatever its size
  // (its buckets counted, started and pushed), which on a few members is
  // most of its work, while the few comparisons of an insertion mostly read
  // the next digit or two from the heads.
  [[nodiscard]] bool IsSmall(const Range& range) const {
    return insertSmallRanges_ && range.where != Where::kSeries &&
           range.end - range.begin <= kLargestInsertedRange;
  }

  // A member with its head, as the insertion moves them.
  struct Inserted {
    GroupMember member;
    std::uint64_t head;
  };

  // The digit at `digit` of a member being inserted.
  [[nodiscard]] std::size_t DigitOf(const Inserted& inserted, std::size_t digit) const {
    const auto byte = digit < kHeadBytes && !heads_.empty()
                          ? HeadByte(inserted.head, digit)
                          : static_cast<unsigned char>(items_[inserted.member.item][digit]);
    return static_cast<std::size_t>(byte - '0');
  }

  // The order of two members of `range`, whose keys agree before its digit:
  // negative, zero or positive, as the radix sort's buckets would part them.
  [[nodiscard]] int Compare(const Inserted& a, const Inserted& b, const Range& range) const {
    std::size_t letters = range.letters;
    for (std::size_t digit = range.digit; letters > 0; ++digit) {
      const std::size_t bucketA = order_.BucketOf(DigitOf(a, digit), letters);
      const std::size_t bucketB = order_.BucketOf(DigitOf(b, digit), letters);
      if (bucketA != bucketB) return bucketA < bucketB ? -1 : 1;
      letters = order_.LettersAfter(bucketA, letters);
    }
    return 0;
  }

  // Sorts a small range to its groups in its own place, a stable insertion
  // from series order: each member passes exactly the greater members before
  // it, which are what its count of greater items lacks.
  void FinishByInsertion(const Range& range, std::vector<FinishedGroup>& finished) {
    platform::Buffer<GroupMember>& members =
        range.where == Where::kSpare ? spare_ : groups_.members;
    const platform::Buffer<std::uint64_t>& heads =
        range.where == Where::kSpare ? spareHeads_ : heads_;
    std::array<Inserted, kLargestInsertedRange> sorted;
    const std::uint32_t size = range.end - range.begin;
    for (std::uint32_t i = 0; i < size; ++i) {
      Inserted next{members[range.begin + i], heads.empty() ? 0 : heads[range.begin + i]};
      std::uint32_t place = i;
      for (; place > 0 && Compare(sorted[place - 1], next, range) > 0; --place)
        sorted[place] = sorted[place - 1];
      next.member.greaterBefore += i - place;
      sorted[place] = next;
    }
    for (std::uint32_t i = 0; i < size; ++i) {
      members[range.begin + i] = sorted[i].member;
      if (i + 1 == size || Compare(sorted[i], sorted[i + 1], range) != 0)
        finished.push_back({range.begin + i + 1, range.where});
    }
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
      } else if (IsSmall(range)) {
        FinishByInsertion(range, finished);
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
      platform::ForEachTask(toSplit.size(), threads, [&](std::size_t /*worker*/, std::size_t task) {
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
    platform::ForEachTask(ranges.size(), threads, [&](std::size_t /*worker*/, std::size_t task) {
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
      // Neighbouring groups in the spare buffer are copied as one: most
      // groups hold a member or two, and a copy's call costs more than that.
      const std::size_t pieces = parallelism_.PieceCount(spareMembers, kItemsPerPiece);
      platform::ForEachPieceOf(
          finished.size(), pieces, [&](std::size_t /*piece*/, std::size_t first, std::size_t end) {
            for (std::size_t g = first; g < end;) {
              if (finished[g].where != Where::kSpare) {
                ++g;
                continue;
              }
              const std::size_t runStart = g;
              while (g < end && finished[g].where == Where::kSpare) ++g;
              std::copy(spare_.data() + groups_.starts[runStart], spare_.data() + groups_.starts[g],
                        groups_.members.data() + groups_.starts[runStart]);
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
    // Which buffers it reads and writes is settled before the loop, which
    // not every compiler would take out of it.
    GroupMember* const to = (where == Where::kSpare ? spare_ : groups_.members).data();
    const GroupMember* const from =
        range.where == Where::kSeries
            ? nullptr
            : (range.where == Where::kSpare ? spare_ : groups_.members).data();
    const std::uint64_t* const headsFrom =
        heads_.empty() ? nullptr : (range.where == Where::kSpare ? spareHeads_ : heads_).data();
    std::uint64_t* const headsTo = (where == Where::kSpare ? spareHeads_ : heads_).data();
    const std::uint8_t* const buckets = bucketOf_.data();
    GreaterCounter greater;
    for (std::uint32_t i = begin; i < end; ++i) {
      const std::uint8_t bucket = buckets[i];
      const std::uint32_t place = next[bucket]++;
      const GroupMember member = from != nullptr ? from[i] : GroupMember{i, 0};
      to[place] = {member.item,
                   member.greaterBefore + greaterBefore[bucket] + greater.Take(bucket)};
      if (headsFrom != nullptr) headsTo[place] = headsFrom[i];
    }
  }

  // The buffer a split of `range` moves its members to.
  static Where OtherBuffer(const Range& range) {
    return range.where == Where::kSpare ? Where::kMembers : Where::kSpare;
  }

  // Makes room in the buffers that a move into `where` writes.
  void MakeRoomIn(Where where) {
    platform::Buffer<GroupMember>& to = where == Where::kSpare ? spare_ : groups_.members;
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
    platform::ForEachPieceOf(
        whole.end, pieces, [&](std::size_t piece, std::size_t begin, std::size_t end) {
          pieceCounts[piece] = CountBuckets(whole, static_cast<std::uint32_t>(begin),
                                            static_cast<std::uint32_t>(end));
        });
    BucketCounts counts{};
    for (const BucketCounts& piece : pieceCounts)
      for (std::size_t b = 0; b < kBuckets; ++b) counts[b] += piece[b];
    Where where = Where::kMembers;
    if (OneBucketHoldsAll(whole, counts)) {
      platform::ForEachPieceOf(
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
      platform::ForEachPieceOf(
          whole.end, pieces, [&](std::size_t piece, std::size_t begin, std::size_t end) {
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
  bool insertSmallRanges_;
  const platform::Parallelism& parallelism_;
  PrefixGroups groups_;
  platform::Buffer<GroupMember> spare_;
  // The items' heads, in the same places as the members in either buffer.
  platform::Buffer<std::uint64_t> heads_;
  platform::Buffer<std::uint64_t> spareHeads_;
  platform::Buffer<std::uint8_t> bucketOf_;
};

}  // namespace

template <typename Item>
PrefixGroups GroupByRadix(std::span<const Item> items, std::span<const char> firstDigits,
                          std::size_t compareLength, const BucketOrder& order,
                          const platform::Parallelism& parallelism, SmallRanges smallRanges) {
  return RadixGrouper<Item>(items, firstDigits, compareLength, order, smallRanges, parallelism)
      .Run();
}

template PrefixGroups GroupByRadix(std::span<const std::string> items,
                                   std::span<const char> firstDigits, std::size_t compareLength,
                                   const BucketOrder& order,
                                   const platform::Parallelism& parallelism,
                                   SmallRanges smallRanges);
template PrefixGroups GroupByRadix(std::span<const std::string_view> items,
                                   std::span<const char> firstDigits, std::size_t compareLength,
                                   const BucketOrder& order,
                                   const platform::Parallelism& parallelism,
                                   SmallRanges smallRanges);

}  // namespace quirkrank::detail
