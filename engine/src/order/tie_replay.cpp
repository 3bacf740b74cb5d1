#include "order/tie_replay.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <span>
#include <vector>

#include "order/count_tree.h"
#include "order/prefix_groups.h"
#include "quirkrank/platform/buffer.h"
#include "quirkrank/platform/parallel.h"
#include "tuning.h"

namespace quirkrank::detail {

void TieBatchList::Join(std::uint64_t greaterBefore, std::uint32_t count) {
  if (!batches_.empty() && greaterBefore == greaterBefore_) {
    batches_.back().size += count;
  } else {
    const std::uint64_t turn = rotations_.Before(greaterBefore);
    if (!batches_.empty()) batches_.back().rotation = static_cast<std::uint32_t>(turn);
    batches_.push_back({count, 0});
    greaterBefore_ = greaterBefore;
  }
  rotations_.Join(count);
}

void TieBatchList::Finish(std::uint64_t greaterCount) {
  const std::uint64_t turn = rotations_.Last(greaterCount);
  if (!batches_.empty()) batches_.back().rotation = static_cast<std::uint32_t>(turn);
}

void TieBatchList::Clear() noexcept {
  rotations_ = TieRotations();
  batches_.clear();
  greaterBefore_ = 0;
}

std::uint64_t InsertionPlaces::Join(std::uint64_t size, std::uint64_t rotation) noexcept {
  const std::uint64_t before = size_;
  // Just before the front, which is the back; at the end of the sequence
  // when the front is its start.
  const std::uint64_t at = before == 0 ? 0 : front_ == 0 ? before : front_;
  size_ = before + size;
  // The front stays the member it was, now beyond the batch; the first
  // batch's first member is the first front.
  std::uint64_t front = before == 0 ? 0 : at + size;
  if (front >= size_) front -= size_;
  front += rotation;
  front_ = front >= size_ ? front - size_ : front;
  return size_ - 1 - at;
}

std::uint64_t InsertionPlaces::FirstPlace() const noexcept {
  // The order starts just before the front and goes backwards round the
  // sequence: counted from the end, from the front's place plus one up.
  return size_ == 0 || front_ == 0 ? 0 : size_ - front_;
}

namespace {

// A group's members' items as a replay reads and rewrites them: member k's
// item, in the members themselves or in a list of items.
struct MemberItems {
  std::span<GroupMember> members;
  [[nodiscard]] std::size_t size() const noexcept { return members.size(); }
  [[nodiscard]] std::uint32_t Get(std::size_t k) const noexcept { return members[k].item; }
  void Set(std::size_t k, std::uint32_t item) const noexcept { members[k].item = item; }
};

struct ListedItems {
  std::span<std::uint32_t> items;
  [[nodiscard]] std::size_t size() const noexcept { return items.size(); }
  [[nodiscard]] std::uint32_t Get(std::size_t k) const noexcept { return items[k]; }
  void Set(std::size_t k, std::uint32_t item) const noexcept { items[k] = item; }
};

// A group's batches as a replay takes them, each as `visit(size, rotation)`
// in series order: made from the members' counts by TieRotations, or listed.
struct MemberBatches {
  std::span<const GroupMember> members;
  std::uint32_t greaterCount;

  template <typename Visit>
  void ForEach(Visit visit) const {
    TieRotations rotations;
    const std::size_t count = members.size();
    if (count == 0) return;
    static_cast<void>(rotations.Before(members[0].greaterBefore));
    for (std::size_t k = 0; k < count;) {
      std::size_t next = k + 1;
      while (next < count && members[next].greaterBefore == members[k].greaterBefore) ++next;
      rotations.Join(next - k);
      const std::uint64_t turn = next < count ? rotations.Before(members[next].greaterBefore)
                                              : rotations.Last(greaterCount);
      visit(static_cast<std::uint32_t>(next - k), static_cast<std::uint32_t>(turn));
      k = next;
    }
  }

  // A bound of the queue's cost without counting it: the rotations before
  // they are reduced add up to m less the first member's b.
  [[nodiscard]] std::uint64_t QueueCostBound(std::uint64_t batchCost) const noexcept {
    return batchCost * members.size() + (greaterCount - members.front().greaterBefore);
  }
};

struct ListedBatches {
  std::span<const TieBatch> batches;

  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const TieBatch& batch : batches) visit(batch.size, batch.rotation);
  }

  [[nodiscard]] std::uint64_t QueueCostBound(std::uint64_t batchCost) const noexcept {
    std::uint64_t cost = 0;
    for (const TieBatch& batch : batches) cost += batchCost + batch.rotation;
    return cost;
  }
};

class GroupReplay {
 public:
  // Replays one group: its items in series order, joining in `batches`.
  // Leaves the items in their final order.
  template <typename Items, typename Batches>
  void Run(const Items& items, const Batches& batches, ReplayStrategy strategy) {
    if (strategy == ReplayStrategy::kQueue) return RunQueue(items, batches);
    if (strategy == ReplayStrategy::kBackwards) return RunBackwards(items, batches);
    if (strategy == ReplayStrategy::kInsertions) return RunInsertions(items, batches);
    // The queue costs a little per batch, and per member moved a fraction
    // of that, as long moves are block copies; the backward replay costs two
    // tree walks of log2(size) steps per member, however long the rotations
    // are (kReplayBatchCost and kReplayTreeStepCost weigh them, tuning.h).
    // A bound of the queue's cost often settles the choice without a count.
    // The replay by places costs more than either in memory.
    const std::uint64_t size = items.size();
    constexpr std::uint64_t kBatchCost = kReplayBatchCost;
    constexpr std::uint64_t kTreeStepCost = kReplayTreeStepCost;
    const std::uint64_t budget = 2 * kTreeStepCost * size * std::bit_width(size);
    std::uint64_t cost = batches.QueueCostBound(kBatchCost);
    if (cost > budget) {
      cost = 0;
      batches.ForEach([&](std::uint32_t /*joining*/, std::uint32_t rotation) {
        cost += kBatchCost + rotation;
      });
    }
    if (cost <= budget)
      RunQueue(items, batches);
    else
      RunBackwards(items, batches);
  }

 private:
  // The queue lives in a sliding log: joining members and members moved from
  // the front are written at its end, so a move is a copy from a little
  // further back. When the end nears the log's capacity, the queue is moved
  // back to the start: that copies at most `count` entries once per 2 `count`
  // entries written, and keeps the log within three times the group.
  template <typename Items, typename Batches>
  void RunQueue(const Items& items, const Batches& batches) {
    // Short rotations are copied as one fixed block of kShortMove entries,
    // of which only the first `rotation` count: that saves a branch that
    // would guess wrong at the end of nearly every rotation. The block never
    // reads what it writes, as a rotation is shorter than the queue, and the
    // log has room for its overshoot.
    constexpr std::size_t kShortMove = 16;
    const std::size_t count = items.size();
    const std::size_t capacity = 3 * count + kShortMove;
    log_.resize(capacity);
    std::uint32_t* const log = log_.data();
    std::size_t head = 0;
    std::size_t end = 0;
    std::size_t k = 0;
    batches.ForEach([&](std::uint32_t size, std::uint32_t rotation) {
      for (const std::size_t batchEnd = k + size; k < batchEnd; ++k) {
        if (end + count + kShortMove > capacity) {
          std::copy(log + head, log + end, log);
          end -= head;
          head = 0;
        }
        log[end++] = items.Get(k);
      }
      if (rotation <= kShortMove) {
        std::uint32_t block[kShortMove];
        std::copy_n(log + head, kShortMove, block);
        std::copy_n(block, kShortMove, log + end);
      } else {
        std::copy_n(log + head, rotation, log + end);
      }
      head += rotation;
      end += rotation;
    });
    for (std::size_t j = 0; j < count; ++j) items.Set(count - 1 - j, log[head + j]);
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
  template <typename Items, typename Batches>
  void RunBackwards(const Items& items, const Batches& batches) {
    batches_.clear();
    batches.ForEach([&](std::uint32_t size, std::uint32_t rotation) {
      batches_.push_back({size, rotation});
    });
    const auto size = static_cast<std::uint32_t>(items.size());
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
    for (std::uint32_t k = 0; k < size; ++k) sorted_[size - 1 - placeOf_[k]] = items.Get(k);
    for (std::uint32_t k = 0; k < size; ++k) items.Set(k, sorted_[k]);
  }

  // The replay by places, in memory.
  template <typename Items, typename Batches>
  void RunInsertions(const Items& items, const Batches& batches) {
    batches_.clear();
    batches.ForEach([&](std::uint32_t size, std::uint32_t rotation) {
      batches_.push_back({size, rotation});
    });
    InsertionPlaces places;
    PlaceBatches(batches_, places, placed_, merged_);
    // The order runs from the first place up and round from place 0.
    const std::uint64_t firstPlace = places.FirstPlace();
    const auto split =
        static_cast<std::size_t>(std::partition_point(placed_.begin(), placed_.end(),
                                                      [&](const PlacedMember& placed) {
                                                        return placed.place < firstPlace;
                                                      }) -
                                 placed_.begin());
    sorted_.resize(items.size());
    std::size_t j = 0;
    for (std::size_t i = split; i < placed_.size(); ++i)
      sorted_[j++] = items.Get(placed_[i].member);
    for (std::size_t i = 0; i < split; ++i) sorted_[j++] = items.Get(placed_[i].member);
    for (std::size_t k = 0; k < items.size(); ++k) items.Set(k, sorted_[k]);
  }

  // `rank` moved back by `steps`, at most `length`, on a circle of `length`.
  static std::uint32_t CyclicBack(std::uint32_t rank, std::uint32_t steps, std::uint32_t length) {
    return rank >= steps ? rank - steps : rank + length - steps;
  }

  std::vector<TieBatch> batches_;
  platform::Buffer<std::uint32_t> log_;
  platform::Buffer<std::uint32_t> sorted_;
  std::vector<std::uint32_t> placeOf_;
  CountTree placesQueued_;
  std::vector<PlacedMember> placed_;
  std::vector<PlacedMember> merged_;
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
      const std::span<GroupMember> group = members.subspan(begin, size);
      replay.Run(MemberItems{group},
                 MemberBatches{group, static_cast<std::uint32_t>(itemCount) - groups.starts[g + 1]},
                 strategy);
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
  if (members.size() > 1)
    GroupReplay().Run(MemberItems{members}, MemberBatches{members, greaterCount}, strategy);
}

void ReplayBatches(std::span<std::uint32_t> items, std::span<const TieBatch> batches,
                   ReplayStrategy strategy) {
  if (items.size() > 1) GroupReplay().Run(ListedItems{items}, ListedBatches{batches}, strategy);
}

}  // namespace quirkrank::detail
