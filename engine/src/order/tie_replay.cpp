#include "order/tie_replay.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <span>
#include <vector>

#include "order/count_tree.h"
#include "quirkrank/platform/buffer.h"
#include "quirkrank/platform/parallel.h"
#include "tuning.h"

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
void ForEachBatch(std::span<const GroupMember> members, std::uint32_t greaterCount, Visit visit) {
  const std::size_t count = members.size();
  for (std::size_t k = 0; k < count;) {
    std::size_t next = k + 1;
    while (next < count && members[next].greaterBefore == members[k].greaterBefore) ++next;
    const std::uint32_t until = next < count ? members[next].greaterBefore : greaterCount;
    visit(static_cast<std::uint32_t>(next - k), until - members[k].greaterBefore);
    k = next;
  }
}

struct Batch {
  std::uint32_t size;
  std::uint32_t rotation;  // already reduced modulo the size of the rotating part
};

class GroupReplay {
 public:
  // Replays one group: `members` in series order, `greaterCount` the m of
  // the group. Leaves the members' items in their final order.
  void Run(std::span<GroupMember> members, std::uint32_t greaterCount, ReplayStrategy strategy) {
    if (strategy == ReplayStrategy::kQueue) return RunQueue(members, greaterCount);
    if (strategy == ReplayStrategy::kBackwards) return RunBackwards(members, greaterCount);
    // The queue costs a little per batch, and per member moved a fraction
    // of that, as long moves are block copies; the backward replay costs two
    // tree walks of log2(size) steps per member, however long the rotations
    // are (kReplayBatchCost and kReplayTreeStepCost weigh them, tuning.h).
    // The unreduced rotations add up to m - b of the first member, which
    // often settles the choice without a count.
    const std::uint64_t size = members.size();
    constexpr std::uint64_t kBatchCost = kReplayBatchCost;
    constexpr std::uint64_t kTreeStepCost = kReplayTreeStepCost;
    const std::uint64_t budget = 2 * kTreeStepCost * size * std::bit_width(size);
    std::uint64_t cost = kBatchCost * size + (greaterCount - members.front().greaterBefore);
    if (cost > budget) {
      cost = 0;
      std::uint32_t joined = 0;
      ForEachBatch(members, greaterCount, [&](std::uint32_t joining, std::uint32_t rotation) {
        joined += joining;
        cost += kBatchCost + Reduce(rotation, joined);
      });
    }
    if (cost <= budget)
      RunQueue(members, greaterCount);
    else
      RunBackwards(members, greaterCount);
  }

 private:
  // The queue lives in a sliding log: joining members and members moved from
  // the front are written at its end, so a move is a copy from a little
  // further back. When the end nears the log's capacity, the queue is moved
  // back to the start: that copies at most `count` entries once per 2 `count`
  // entries written, and keeps the log within three times the group.
  void RunQueue(std::span<GroupMember> members, std::uint32_t greaterCount) {
    // Short rotations are copied as one fixed block of kShortMove entries,
    // of which only the first `rotation` count: that saves a branch that
    // would guess wrong at the end of nearly every rotation. The block never
    // reads what it writes, as a rotation is shorter than the queue, and the
    // log has room for its overshoot.
    constexpr std::size_t kShortMove = 16;
    const std::size_t count = members.size();
    const std::size_t capacity = 3 * count + kShortMove;
    log_.resize(capacity);
    std::uint32_t* const log = log_.data();
    std::size_t head = 0;
    std::size_t end = 0;
    for (std::size_t k = 0; k < count; ++k) {
      if (end + count + kShortMove > capacity) {
        std::copy(log + head, log + end, log);
        end -= head;
        head = 0;
      }
      log[end++] = members[k].item;
      const std::uint32_t b = members[k].greaterBefore;
      const bool batchEnds = k + 1 == count || members[k + 1].greaterBefore != b;
      if (!batchEnds) continue;
      const std::uint32_t until = k + 1 < count ? members[k + 1].greaterBefore : greaterCount;
      const std::uint32_t rotation = Reduce(until - b, static_cast<std::uint32_t>(end - head));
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
    for (std::size_t k = 0; k < count; ++k) members[count - 1 - k].item = log[head + k];
  }

  // Runs the replay from its end. The queue keeps its members' cyclic order,
  // so at every moment it holds the members still in it in their final
  // cyclic order: number the final queue's places 0 to n-1 from its front,
  // and the queue at any earlier moment is a set of those places, its front
  // one of them. Going back in time, a batch's rotation moves the front back,
  // and then the batch, which had just joined at the back, leaves from just
  // before the front. A tree of the places still queued turns a member's
  // rank among them into its place.
  //
  // Five members with b = 0 0 1 3 3 in a series with m = 4 greater items
  // make the batches {m0 m1} turning by 1, {m2} by 2 and {m3 m4} by 1, and
  // leave the queue m1 m0 m3 m4 m2: the places 1 0 4 2 3 of m0 to m4.
  // Backwards, with five places queued and the front at rank 0: undoing the
  // last rotation puts the front at rank 4, and m3 m4 had joined just before
  // it, at ranks 2 and 3, which are places 2 and 3. Three places are left,
  // 0 1 4, and the front is at rank 2 of them. Undoing the rotation by 2
  // puts it at rank 0, and m2 had joined just before it, round the circle at
  // rank 2: place 4. Of the places 0 1 the front is at rank 0; undoing the
  // rotation by 1 puts it at rank 1, and m0 m1 had joined at ranks 1 and,
  // round the circle, 0: places 1 and 0.
  void RunBackwards(std::span<GroupMember> members, std::uint32_t greaterCount) {
    batches_.clear();
    std::uint32_t joined = 0;
    ForEachBatch(members, greaterCount, [&](std::uint32_t size, std::uint32_t rotation) {
      joined += size;
      batches_.push_back({size, Reduce(rotation, joined)});
    });
    const auto size = static_cast<std::uint32_t>(members.size());
    placesQueued_.Reset(size, 1);
    placeOf_.resize(size);
    std::uint32_t queueSize = size;
    std::uint32_t frontRank = 0;
    // The batches' members are the last ones not yet placed, in series order.
    std::uint32_t batchBegin = size;
    for (auto batch = batches_.rbegin(); batch != batches_.rend(); ++batch) {
      frontRank = CyclicBack(frontRank, batch->rotation, queueSize);
      batchBegin -= batch->size;
      std::uint32_t rank = CyclicBack(frontRank, batch->size, queueSize);
      for (std::uint32_t i = 0; i < batch->size; ++i) {
        placeOf_[batchBegin + i] = static_cast<std::uint32_t>(placesQueued_.Find(rank));
        rank = rank + 1 == queueSize ? 0 : rank + 1;
      }
      for (std::uint32_t i = 0; i < batch->size; ++i)
        placesQueued_.Remove(placeOf_[batchBegin + i]);
      // The batch stood just before the front, so the front's rank drops by
      // its size, or to 0 when the batch went round the circle past rank 0.
      frontRank = frontRank >= batch->size ? frontRank - batch->size : 0;
      queueSize -= batch->size;
    }
    // The final order is the final queue reversed.
    sorted_.resize(size);
    for (std::uint32_t k = 0; k < size; ++k) sorted_[size - 1 - placeOf_[k]] = members[k].item;
    for (std::uint32_t k = 0; k < size; ++k) members[k].item = sorted_[k];
  }

  // `rank` moved back by `steps`, at most `length`, on a circle of `length`.
  static std::uint32_t CyclicBack(std::uint32_t rank, std::uint32_t steps, std::uint32_t length) {
    return rank >= steps ? rank - steps : rank + length - steps;
  }

  std::vector<Batch> batches_;
  platform::Buffer<std::uint32_t> log_;
  platform::Buffer<std::uint32_t> sorted_;
  std::vector<std::uint32_t> placeOf_;
  CountTree placesQueued_;
};

}  // namespace

namespace {

// Consecutive groups whose replays one thread takes together.
struct ReplayTask {
  std::uint32_t firstGroup;
  std::uint32_t endGroup;
  std::uint32_t members;
};

// Cuts the groups of two members or more into runs of about `share` members
// each; a group larger than that is a run of its own. The largest come first.
std::vector<ReplayTask> ReplayTasks(const PrefixGroups& groups, std::size_t share) {
  std::vector<ReplayTask> tasks;
  ReplayTask task{0, 0, 0};
  for (std::uint32_t g = 0; g < groups.GroupCount(); ++g) {
    const std::uint32_t size = groups.starts[g + 1] - groups.starts[g];
    if (size < 2) continue;
    if (task.members > 0 && task.members + size > share) {
      tasks.push_back(task);
      task.members = 0;
    }
    if (task.members == 0) task.firstGroup = g;
    task.endGroup = g + 1;
    task.members += size;
  }
  if (task.members > 0) tasks.push_back(task);
  std::stable_sort(tasks.begin(), tasks.end(),
                   [](const ReplayTask& a, const ReplayTask& b) { return a.members > b.members; });
  return tasks;
}

}  // namespace

void ReplayTies(PrefixGroups& groups, ReplayStrategy strategy,
                const platform::Parallelism& parallelism) {
  const std::size_t groupCount = groups.GroupCount();
  const std::size_t itemCount = groups.members.size();
  if (groupCount == itemCount) return;

  const std::span<GroupMember> members(groups.members);
  const auto replayGroups = [&](GroupReplay& replay, std::uint32_t firstGroup,
                                std::uint32_t endGroup) {
    for (std::uint32_t g = firstGroup; g < endGroup; ++g) {
      const std::uint32_t begin = groups.starts[g];
      const std::uint32_t size = groups.starts[g + 1] - begin;
      if (size < 2) continue;
      replay.Run(members.subspan(begin, size),
                 static_cast<std::uint32_t>(itemCount) - groups.starts[g + 1], strategy);
    }
  };
  const std::size_t workers = parallelism.PieceCount(itemCount, kItemsPerPiece);
  if (workers == 1) {
    GroupReplay replay;
    replayGroups(replay, 0, static_cast<std::uint32_t>(groupCount));
    return;
  }
  // The groups are independent of each other, and each thread takes the
  // largest run left. A replay runs forwards from its group's first member
  // to its last, each step depending on the one before, so one group is
  // never split: a series of a few large groups is done when its largest is.
  // Runs of a quarter of a thread's share balance the rest.
  const std::vector<ReplayTask> tasks = ReplayTasks(groups, itemCount / (4 * workers));
  std::vector<GroupReplay> replays(workers);
  platform::ForEachTask(tasks.size(), workers, [&](std::size_t worker, std::size_t t) {
    replayGroups(replays[worker], tasks[t].firstGroup, tasks[t].endGroup);
  });
}

void ReplayGroup(std::span<GroupMember> members, std::uint32_t greaterCount,
                 ReplayStrategy strategy) {
  if (members.size() > 1) GroupReplay().Run(members, greaterCount, strategy);
}

}  // namespace quirkrank::detail
