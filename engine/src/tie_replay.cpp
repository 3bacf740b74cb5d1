#include "tie_replay.h"

#include <algorithm>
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

// Members with equal b join the rotating part together.
struct Batch {
  std::uint32_t size;      // members that join
  std::uint32_t rotation;  // passes before the next batch joins (or the group is done)
};

class GroupReplay {
 public:
  // Replays one group: `members` in series order, `greaterBefore` their b,
  // `greaterCount` the m of the group. Leaves the final order in `members`.
  void Run(std::span<std::uint32_t> members, std::span<const std::uint32_t> greaterBefore,
           std::uint32_t greaterCount) {
    batches_.clear();
    for (std::size_t k = 0; k < members.size();) {
      std::size_t next = k;
      while (next < members.size() && greaterBefore[next] == greaterBefore[k]) ++next;
      const std::uint32_t until = next < members.size() ? greaterBefore[next] : greaterCount;
      batches_.push_back({static_cast<std::uint32_t>(next - k), until - greaterBefore[k]});
      k = next;
    }
    // Moving members through the queue costs one step per member moved; the
    // counting replay below costs about 2 log2(size) steps per member, however
    // long the rotations are.
    std::uint64_t moves = 0;
    std::uint64_t joined = 0;
    for (const Batch& batch : batches_) {
      joined += batch.size;
      moves += batch.rotation % joined;
    }
    const std::uint64_t size = members.size();
    if (moves <= 2 * size * std::bit_width(size))
      RunQueue(members);
    else
      RunBackwards(members);
  }

 private:
  void RunQueue(std::span<std::uint32_t> members) {
    const std::size_t capacity = members.size();
    ring_.resize(capacity);
    std::size_t head = 0;
    std::size_t size = 0;
    std::size_t next = 0;
    for (const Batch& batch : batches_) {
      for (std::uint32_t i = 0; i < batch.size; ++i) ring_[(head + size++) % capacity] = members[next++];
      std::size_t moves = batch.rotation % size;
      if (size == capacity) {
        head = (head + moves) % capacity;
        continue;
      }
      for (std::size_t tail = (head + size) % capacity; moves > 0; --moves) {
        ring_[tail] = ring_[head];
        if (++tail == capacity) tail = 0;
        if (++head == capacity) head = 0;
      }
    }
    for (std::size_t i = 0; i < capacity; ++i) members[capacity - 1 - i] = ring_[(head + i) % capacity];
  }

  // Runs the replay from its end: the queue keeps its members' cyclic order,
  // so at every moment it is the members still in it, in their final cyclic
  // order, starting at the front. Going back in time, a rotation moves the
  // front back, and a batch leaves from just before the front; a tree of
  // which final places are still taken turns each position into a place.
  void RunBackwards(std::span<std::uint32_t> members) {
    const auto size = static_cast<std::uint32_t>(members.size());
    taken_.Reset(size, 1);
    place_.resize(size);
    std::uint32_t remaining = size;
    std::uint32_t front = 0;
    std::uint32_t end = size;
    for (auto batch = batches_.rbegin(); batch != batches_.rend(); ++batch) {
      front = (front + remaining - batch->rotation % remaining) % remaining;
      const std::uint32_t first = (front + remaining - batch->size) % remaining;
      end -= batch->size;
      for (std::uint32_t i = 0; i < batch->size; ++i)
        place_[end + i] = static_cast<std::uint32_t>(taken_.Find((first + i) % remaining));
      for (std::uint32_t i = 0; i < batch->size; ++i) taken_.Add(place_[end + i], ~0U);
      front = front >= batch->size ? front - batch->size : 0;
      remaining -= batch->size;
    }
    ring_.assign(members.begin(), members.end());
    for (std::uint32_t k = 0; k < size; ++k) members[size - 1 - place_[k]] = ring_[k];
  }

  std::vector<Batch> batches_;
  std::vector<std::uint32_t> ring_;
  std::vector<std::uint32_t> place_;
  CountTree taken_;
};

}  // namespace

void ReplayTies(PrefixGroups& groups) {
  const std::size_t groupCount = groups.GroupCount();
  const std::size_t itemCount = groups.order.size();
  if (groupCount == itemCount) return;

  // b of every member of a group with company, stored in the member's place
  // in `order`: members are in series order there, so each group's next
  // member is met next.
  std::vector<std::uint32_t> groupOf(itemCount);
  for (std::uint32_t g = 0; g < groupCount; ++g)
    for (std::uint32_t k = groups.starts[g]; k < groups.starts[g + 1]; ++k)
      groupOf[groups.order[k]] = g;
  std::vector<std::uint32_t> greaterBefore(itemCount);
  std::vector<std::uint32_t> nextMember(groups.starts.begin(), groups.starts.end() - 1);
  CountTree seen;
  seen.Reset(groupCount, 0);
  for (std::uint32_t item = 0; item < itemCount; ++item) {
    const std::uint32_t g = groupOf[item];
    if (groups.starts[g + 1] - groups.starts[g] > 1)
      greaterBefore[nextMember[g]++] = item - seen.Sum(g);
    seen.Add(g, 1);
  }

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
