// Internal: where the bubble passes leave the members of each tie group.
//
// The rule, for the engine and for quirkrank-cli, which replays groups that
// memory does not hold (through the target quirkrank::engine_internals).
//
// A pass carries one item to the right at a time: it swaps the carried item
// past every neighbour that is not greater and hands over to the first one
// that is. So for a member x of a group of equal cut keys, exactly one
// greater item passes x in every pass as long as one still stands before it,
// and none ever moves the other way. Call b(x) the number of greater items
// before x in the series: at the start of pass p, the members with b(x) <= p
// are the ones with no greater item before them. In series order b never
// decreases, so these members are the first k of the group, in whatever
// order earlier passes left them. The first of them is carried, past the
// others, up to the first greater item: pass p rotates the group's first k
// members left by one.
//
// With m greater items in the series, the first m passes move them all to
// the end, and then every pass carries the group's first member to the end
// of the shrinking range: the order after pass m-1, reversed, is the final
// one.
//
// So the group is a queue whose front is the front of the rotating part: the
// members join at its back in series order, and between a member and the
// next one with a greater b the queue turns by the growth of b (the passes
// between them), after the last member by m less its b; a turn by the
// queue's length leaves it as it was. The queue read from its back is the
// group's order. Members of equal b make one batch, which joins at once:
// the replay takes one step per distinct b. TieRotations is that rule;
// every replay below takes its turns from it.
//
// The queue can be replayed three ways, each giving the same order:
// forwards, moving the members of each turn from the front to the back,
// which costs a step per batch and a move per member turned; backwards
// through a tree of counts, at two walks of the tree per member whatever
// the turns; and by the places at which the members join (InsertionPlaces),
// merged batch range by batch range as a merge sort merges, which takes
// log2 of the batches passes over the members and works on streams, so that
// a group larger than memory is replayed through files in as many passes.

#ifndef QUIRKRANK_SRC_TIE_REPLAY_H_
#define QUIRKRANK_SRC_TIE_REPLAY_H_

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

#include "quirkrank/platform/parallel.h"

namespace quirkrank::detail {

/// A member of a group: an item, and the number of items of greater groups
/// that stand before it in the series.
struct GroupMember {
  std::uint32_t item;
  std::uint32_t greaterBefore;
};

struct PrefixGroups;

/// The turns of one group's queue (see above), for members that come in
/// series order: each batch of members of equal b joins after the turn that
/// Before() gives for its b.
class TieRotations {
 public:
  /// The turn of the queue before members whose count of greater items
  /// before them is `greaterBefore` join it: the passes since the members
  /// that joined last (none before the first member), less whole turns.
  /// `greaterBefore` never decreases from one call to the next.
  [[nodiscard]] std::uint64_t Before(std::uint64_t greaterBefore) noexcept {
    const std::uint64_t passes = greaterBefore - last_;
    last_ = greaterBefore;
    if (passes < size_) return passes;
    return size_ == 0 ? 0 : passes % size_;
  }

  /// `count` members join the queue.
  void Join(std::uint64_t count) noexcept { size_ += count; }

  /// The last turn, once every member has joined: the passes of the
  /// group's `greaterCount` greater items that are left.
  [[nodiscard]] std::uint64_t Last(std::uint64_t greaterCount) noexcept {
    return Before(greaterCount);
  }

  /// The members that have joined.
  [[nodiscard]] std::uint64_t size() const noexcept { return size_; }

 private:
  std::uint64_t last_ = 0;
  std::uint64_t size_ = 0;
};

/// A batch of a group: `size` members that join the queue, after which it
/// turns by `rotation`, less than the members queued.
struct TieBatch {
  std::uint32_t size;
  std::uint32_t rotation;
};

/// The batches of a group whose members come in series order, as
/// TieRotations turns them.
class TieBatchList {
 public:
  /// `count` members whose count of greater items before them is
  /// `greaterBefore`, which never decreases, join.
  void Join(std::uint64_t greaterBefore, std::uint32_t count);
  /// Every member has joined; the group has `greaterCount` greater items.
  void Finish(std::uint64_t greaterCount);
  [[nodiscard]] std::span<const TieBatch> batches() const noexcept { return batches_; }
  void Clear() noexcept;

 private:
  TieRotations rotations_;
  std::vector<TieBatch> batches_;
  std::uint64_t greaterBefore_ = 0;
};

/// How a group's turns are replayed (see above), or whichever costs least
/// for the group. Every strategy gives the same order; the tests force each
/// in turn.
enum class ReplayStrategy { kCheapest, kQueue, kBackwards, kInsertions };

/// Reorders the members of every group of `groups` into the order in which
/// the full bubble passes leave them, so that the members become the sorted
/// order. Takes O(n log n) time with the cheapest strategy. The groups are
/// shared among threads as `parallelism` allows; the order is the same.
void ReplayTies(PrefixGroups& groups, ReplayStrategy strategy = ReplayStrategy::kCheapest,
                const platform::Parallelism& parallelism = {});

/// Reorders one group's `members`, given in series order with their counts
/// of greater items before them, into the order the passes leave them in;
/// `greaterCount` is the number of items greater than the group's.
void ReplayGroup(std::span<GroupMember> members, std::uint32_t greaterCount,
                 ReplayStrategy strategy);

/// Reorders `items`, a group's members in series order that join in
/// `batches` (TieBatchList), into the order the passes leave them in, in
/// O(n log n) time with the cheapest strategy.
void ReplayBatches(std::span<std::uint32_t> items, std::span<const TieBatch> batches,
                   ReplayStrategy strategy = ReplayStrategy::kCheapest);

/// The places at which a group's members join its queue, for the replay by
/// places: the queue as a sequence that starts at its first member, each
/// batch inserted just before the front, at the back. A member's place is
/// counted from the end of the sequence as it stands when its batch has
/// joined: a later batch inserted after it, nearer the end, moves it on by
/// its size, and one inserted before it leaves it. So where a range of
/// batches moves the members of earlier ones follows from the places of its
/// own members alone, and MergePlaces() merges two ranges.
class InsertionPlaces {
 public:
  /// Takes the next batch: `size` members that join, after which the queue
  /// turns by `rotation` (less than the members queued). Returns the place
  /// of the batch's first member; the others follow it at the places just
  /// before, the batch's last member at the lowest.
  [[nodiscard]] std::uint64_t Join(std::uint64_t size, std::uint64_t rotation) noexcept;

  /// The members that have joined.
  [[nodiscard]] std::uint64_t size() const noexcept { return size_; }

  /// Where the group's order begins once every batch has joined: the order
  /// is the members at the places from this one up, and then those from 0
  /// up to it. 0 for no members.
  [[nodiscard]] std::uint64_t FirstPlace() const noexcept;

 private:
  std::uint64_t size_ = 0;
  std::uint64_t front_ = 0;  // where the front stands, counted from the start
};

/// A member at its place, for the replay by places.
struct PlacedMember {
  std::uint64_t place;
  std::uint32_t member;
};

/// Merges the members of two consecutive ranges of a group's batches, each
/// in ascending order of its places: `left`'s places counted in the
/// sequence as the left range's last batch leaves it, `right`'s in the one
/// its own last batch leaves, which holds the left range's members too.
/// `nextLeft()` and `nextRight()` give the next place of their range, or
/// nothing at its end; `take(fromRight, place)` moves the member whose place
/// was given last, from the right range when `fromRight`, to the merged
/// range, at `place` in the right range's sequence. The merged places
/// ascend.
template <typename NextLeft, typename NextRight, typename Take>
void MergePlaces(NextLeft nextLeft, NextRight nextRight, Take take) {
  std::optional<std::uint64_t> left = nextLeft();
  std::optional<std::uint64_t> right = nextRight();
  // The left members keep their order, on the places that the right ones
  // leave free: the left member at place c goes to the c-th free place.
  std::uint64_t passed = 0;  // right members taken
  while (left) {
    const std::uint64_t place = *left + passed;
    if (right && *right <= place) {
      take(true, *right);
      ++passed;
      right = nextRight();
      continue;
    }
    take(false, place);
    left = nextLeft();
  }
  for (; right; right = nextRight()) take(true, *right);
}

/// The places of the members of consecutive `batches` of a group (each
/// with a `size` and a `rotation`, as TieBatch has them), which `places` has
/// followed up to them and takes on through them: fills `placed` with the
/// members, numbered from 0 for the first one in series order, in ascending
/// order of their places in the sequence as the last of the batches leaves
/// it, in O(n log of the batches) steps. `scratch` is room that the call
/// may use.
template <typename Batches>
void PlaceBatches(const Batches& batches, InsertionPlaces& places,
                  std::vector<PlacedMember>& placed, std::vector<PlacedMember>& scratch) {
  // Each batch a range of its own, in ascending order of places, and the
  // ranges merged two by two until one holds them all.
  std::size_t count = 0;
  for (const auto& batch : batches) count += batch.size;
  placed.resize(count);
  std::vector<std::size_t> rangeEnds;
  rangeEnds.reserve(std::size(batches));
  std::uint32_t k = 0;
  for (const auto& batch : batches) {
    // The batch's last member has the lowest place.
    const std::uint64_t first = places.Join(batch.size, batch.rotation);
    for (std::uint32_t i = 0; i < batch.size; ++i)
      placed[k + batch.size - 1 - i] = {first - i, k + i};
    k += batch.size;
    rangeEnds.push_back(k);
  }
  scratch.resize(count);
  while (rangeEnds.size() > 1) {
    std::size_t begin = 0;
    std::size_t kept = 0;
    for (std::size_t r = 0; r < rangeEnds.size(); r += 2) {
      const std::size_t middle = rangeEnds[r];
      const std::size_t rangeEnd = r + 1 < rangeEnds.size() ? rangeEnds[r + 1] : middle;
      std::size_t left = begin;
      std::size_t right = middle;
      std::size_t out = begin;
      std::size_t taken = 0;
      MergePlaces(
          [&]() -> std::optional<std::uint64_t> {
            if (left == middle) return std::nullopt;
            taken = left++;
            return placed[taken].place;
          },
          [&]() -> std::optional<std::uint64_t> {
            if (right == rangeEnd) return std::nullopt;
            return placed[right].place;
          },
          [&](bool fromRight, std::uint64_t place) {
            scratch[out++] = {place, placed[fromRight ? right++ : taken].member};
          });
      rangeEnds[kept++] = rangeEnd;
      begin = rangeEnd;
    }
    rangeEnds.resize(kept);
    std::swap(placed, scratch);
  }
}

}  // namespace quirkrank::detail

#endif  // QUIRKRANK_SRC_TIE_REPLAY_H_
