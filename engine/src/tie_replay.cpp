#include "tie_replay.h"

#include <algorithm>
#include <array>
#include <bit>
#include <span>

namespace quirkrank::detail {
namespace {

// How the passes treat one group of equal keys.
//
// A pass carries one item to the right at a time: it swaps the carried item
// past every neighbour that is not greater and hands over to the first one
// that is. So for a member x of a group, exactly one greater item passes x in
// every pass as long as one still stands before it, and none ever moves the
// other way. Call b(x) the number of greater items before x in the series:
// at the start of pass p, the members with b(x) <= p are the ones with no
// greater item before them. In series order b never decreases, so these
// members are the first k of the group, in whatever order earlier passes left
// them. The first of them is carried, past the others, up to the first greater
// item: pass p rotates the group's first k members left by one.
//
// With m greater items in the series, the first m passes move them all to the
// end, and then every pass carries the group's first member to the end of the
// shrinking range: the order after pass m-1, reversed, is the final one.
//
// Passes with the same k add up to one rotation by their count, so the replay
// needs one step per distinct b. It keeps the group as a queue whose front is
// the front of the rotating part: new members join at the back, and a rotation
// moves members from the front to the back.

// A binary indexed tree of counts.
class CountTree {
 public:
  void Reset(std::size_t size, std::uint32_t initialCount) {
    tree_.assign(size + 1, 0);
    for (std::size_t i = 1; i <= size; ++i) {
      tree_[i] += initialCount;
      if (const std::size_t parent = i + (i & -i); parent <= size) tree_[parent] += tree_[i];
    }
  }
  void Add(std::size_t index, std::uint32_t delta) {
    for (std::size_t i = index + 1; i < tree_.size(); i += i & -i) tree_[i] += delta;
  }
  // The sum of the counts at indices up to `index`, inclusive.
  [[nodiscard]] std::uint32_t Sum(std::size_t index) const {
    std::uint32_t sum = 0;
    for (std::size_t i = index + 1; i > 0; i -= i & -i) sum += tree_[i];
    return sum;
  }
  // The index at which the counts up to it first exceed `rank`.
  [[nodiscard]] std::size_t Find(std::uint32_t rank) const {
    std::size_t index = 0;
    for (std::size_t step = std::bit_floor(tree_.size() - 1); step > 0; step >>= 1) {
      if (index + step < tree_.size() && tree_[index + step] <= rank) {
        index += step;
        rank -= tree_[index];
      }
    }
    return index;
  }

 private:
  std::vector<std::uint32_t> tree_;
};

// `rotation` modulo `size`; most rotations are shorter than the queue, and
// they need no division.
std::uint32_t Reduce(std::uint32_t rotation, std::uint32_t size) {
  return rotation < size ? rotation : rotation % size;
}

// Calls `visit(size, rotation)` for each batch of members with equal b, in
// series order: `size` members join the rotating part, which then turns by
// `rotation` passes before the next batch joins (or, after the last one, the
// group's greater items have all passed).
template <typename Visit>
void ForEachBatch(std::span<const std::uint32_t> greaterBefore, std::uint32_t greaterCount,
                  Visit visit) {
  const std::size_t count = greaterBefore.size();
  for (std::size_t k = 0; k < count;) {
    std::size_t next = k + 1;
    while (next < count && greaterBefore[next] == greaterBefore[k]) ++next;
    const std::uint32_t until = next < count ? greaterBefore[next] : greaterCount;
    visit(static_cast<std::uint32_t>(next - k), until - greaterBefore[k]);
    k = next;
  }
}

struct Batch {
  std::uint32_t size;
  std::uint32_t rotation;  // already reduced modulo the size of the rotating part
};

class GroupReplay {
 public:
  // Replays one group: `members` in series order, `greaterBefore` their b,
  // `greaterCount` the m of the group. Leaves the final order in `members`.
  void Run(std::span<std::uint32_t> members, std::span<const std::uint32_t> greaterBefore,
           std::uint32_t greaterCount) {
    // Moving members through the queue costs one step per member moved; the
    // backward replay costs about 2 log2(size) steps per member, however long
    // the rotations are. The unreduced rotations add up to m - b of the first
    // member, which often settles the choice without a count.
    const std::uint64_t size = members.size();
    const std::uint64_t budget = 2 * size * std::bit_width(size);
    std::uint64_t moves = greaterCount - greaterBefore.front();
    if (moves > budget) {
      moves = 0;
      std::uint32_t joined = 0;
      ForEachBatch(greaterBefore, greaterCount, [&](std::uint32_t joining, std::uint32_t rotation) {
        joined += joining;
        moves += Reduce(rotation, joined);
      });
    }
    if (moves <= budget)
      RunQueue(members, greaterBefore, greaterCount, moves);
    else
      RunBackwards(members, greaterBefore, greaterCount);
  }

 private:
  // The queue lives in an append-only log: joining members and members moved
  // from the front are written at its end, so a move is a copy from a little
  // further back in the log. `moves` bounds the moves.
  void RunQueue(std::span<std::uint32_t> members, std::span<const std::uint32_t> greaterBefore,
                std::uint32_t greaterCount, std::uint64_t moves) {
    // Short rotations are copied as one fixed block of kShortMove entries,
    // of which only the first `rotation` count: that saves a branch that
    // would guess wrong at the end of nearly every rotation. The block never
    // reads what it writes, as a rotation is shorter than the queue, and the
    // log has room for its overshoot.
    constexpr std::size_t kShortMove = 16;
    log_.resize(members.size() + moves + kShortMove);
    std::uint32_t* const log = log_.data();
    std::size_t head = 0;
    std::size_t end = 0;
    const std::size_t count = members.size();
    for (std::size_t k = 0; k < count; ++k) {
      log[end++] = members[k];
      const bool batchEnds = k + 1 == count || greaterBefore[k + 1] != greaterBefore[k];
      if (!batchEnds) continue;
      const std::uint32_t until = k + 1 < count ? greaterBefore[k + 1] : greaterCount;
      const std::uint32_t rotation =
          Reduce(until - greaterBefore[k], static_cast<std::uint32_t>(end - head));
      if (rotation <= kShortMove) {
        std::uint32_t block[kShortMove];
        std::copy_n(log + head, kShortMove, block);
        std::copy_n(block, kShortMove, log + end);
      } else {
        std::copy_n(log + head, rotation, log + end);
      }
      head += rotation;
      end += rotation;
    }
    std::reverse_copy(log + head, log + end, members.begin());
  }

  // Runs the replay from its end: the queue keeps its members' cyclic order,
  // so at every moment it is the members still in it, in their final cyclic
  // order, starting at the front. Going back in time, a rotation moves the
  // front back, and a batch leaves from just before the front; a tree of
  // which final places are still taken turns each position into a place.
  void RunBackwards(std::span<std::uint32_t> members, std::span<const std::uint32_t> greaterBefore,
                    std::uint32_t greaterCount) {
    batches_.clear();
    std::uint32_t joined = 0;
    ForEachBatch(greaterBefore, greaterCount, [&](std::uint32_t size, std::uint32_t rotation) {
      joined += size;
      batches_.push_back({size, Reduce(rotation, joined)});
    });
    const auto size = static_cast<std::uint32_t>(members.size());
    taken_.Reset(size, 1);
    place_.resize(size);
    std::uint32_t remaining = size;
    std::uint32_t front = 0;
    std::uint32_t end = size;
    for (auto batch = batches_.rbegin(); batch != batches_.rend(); ++batch) {
      front = front >= batch->rotation ? front - batch->rotation : front + remaining - batch->rotation;
      const std::uint32_t first =
          front >= batch->size ? front - batch->size : front + remaining - batch->size;
      end -= batch->size;
      for (std::uint32_t i = 0, position = first; i < batch->size; ++i) {
        place_[end + i] = static_cast<std::uint32_t>(taken_.Find(position));
        if (++position == remaining) position = 0;
      }
      for (std::uint32_t i = 0; i < batch->size; ++i) taken_.Add(place_[end + i], ~0U);
      front = front >= batch->size ? front - batch->size : 0;
      remaining -= batch->size;
    }
    log_.assign(members.begin(), members.end());
    for (std::uint32_t k = 0; k < size; ++k) members[size - 1 - place_[k]] = log_[k];
  }

  std::vector<Batch> batches_;
  std::vector<std::uint32_t> log_;
  std::vector<std::uint32_t> place_;
  CountTree taken_;
};

// With at most 16 groups, the counts of greater items seen so far fit in
// sixteen 8-bit lanes of two registers for a block of 255 items; each item
// then reads its lane and bumps the lanes of all lower groups without a
// branch or a memory round trip. The block's counts are added to the totals
// at its end.
constexpr std::size_t kPackedGroups = 16;

void CountWithPackedCounters(std::span<const std::uint32_t> groupOf,
                             std::span<std::uint32_t> nextMember,
                             std::span<std::uint32_t> greaterBefore) {
  // bumpLow[g] and bumpHigh[g] add one to the lanes of the groups below g.
  std::array<std::uint64_t, kPackedGroups> bumpLow{};
  std::array<std::uint64_t, kPackedGroups> bumpHigh{};
  for (std::size_t g = 0; g < kPackedGroups; ++g) {
    for (std::size_t lower = 0; lower < g; ++lower) {
      (lower < 8 ? bumpLow[g] : bumpHigh[g]) |= std::uint64_t{1} << (8 * (lower % 8));
    }
  }
  std::array<std::uint32_t, kPackedGroups> blockStart{};
  constexpr std::size_t kBlock = 255;
  for (std::size_t begin = 0; begin < groupOf.size(); begin += kBlock) {
    const std::size_t end = std::min(groupOf.size(), begin + kBlock);
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    for (std::size_t i = begin; i < end; ++i) {
      const std::uint32_t g = groupOf[i];
      const std::uint64_t lanes = g < 8 ? low : high;
      const auto inBlock = static_cast<std::uint32_t>((lanes >> (8 * (g % 8))) & 0xFF);
      greaterBefore[nextMember[g]++] = blockStart[g] + inBlock;
      low += bumpLow[g];
      high += bumpHigh[g];
    }
    for (std::size_t lane = 0; lane < 8; ++lane) {
      blockStart[lane] += static_cast<std::uint32_t>((low >> (8 * lane)) & 0xFF);
      blockStart[lane + 8] += static_cast<std::uint32_t>((high >> (8 * lane)) & 0xFF);
    }
  }
}

// Computes b of every item into greaterBefore[member's place in `order`]:
// members are in series order there, so each group's next member is met next.
void CountGreaterBefore(const PrefixGroups& groups, std::span<const std::uint32_t> groupOf,
                        std::span<std::uint32_t> greaterBefore) {
  const std::size_t groupCount = groups.GroupCount();
  std::vector<std::uint32_t> nextMember(groups.starts.begin(), groups.starts.end() - 1);
  if (groupCount <= kPackedGroups) {
    CountWithPackedCounters(groupOf, nextMember, greaterBefore);
    return;
  }
  CountTree seen;
  seen.Reset(groupCount, 0);
  std::uint32_t item = 0;
  for (const std::uint32_t g : groupOf) {
    greaterBefore[nextMember[g]++] = item++ - seen.Sum(g);
    seen.Add(g, 1);
  }
}

}  // namespace

void ReplayTies(PrefixGroups& groups) {
  const std::size_t groupCount = groups.GroupCount();
  const std::size_t itemCount = groups.order.size();
  if (groupCount == itemCount) return;

  std::vector<std::uint32_t> groupOf(itemCount);
  for (std::uint32_t g = 0; g < groupCount; ++g)
    for (std::uint32_t k = groups.starts[g]; k < groups.starts[g + 1]; ++k)
      groupOf[groups.order[k]] = g;
  std::vector<std::uint32_t> greaterBefore(itemCount);
  CountGreaterBefore(groups, groupOf, greaterBefore);

  GroupReplay replay;
  const std::span<std::uint32_t> order(groups.order);
  const std::span<const std::uint32_t> allGreaterBefore(greaterBefore);
  for (std::size_t g = 0; g < groupCount; ++g) {
    const std::uint32_t begin = groups.starts[g];
    const std::uint32_t size = groups.starts[g + 1] - begin;
    if (size < 2) continue;
    replay.Run(order.subspan(begin, size), allGreaterBefore.subspan(begin, size),
               static_cast<std::uint32_t>(itemCount) - groups.starts[g + 1]);
  }
}

}  // namespace quirkrank::detail
