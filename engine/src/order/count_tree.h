// Internal: a binary indexed tree of counts, for the engine and for
// quirkrank-cli (through the target quirkrank::engine_internals).

#ifndef QUIRKRANK_SRC_COUNT_TREE_H_
#define QUIRKRANK_SRC_COUNT_TREE_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

namespace quirkrank::detail {

/// Counts at the indices 0 to size - 1, with their prefix sums and the index
/// of a rank among them in O(log size) steps. `Count` is an unsigned type
/// that holds every sum; a count is lowered by adding its two's complement.
template <typename Count>
class BasicCountTree {
 public:
  /// Makes `size` counts, each `initialCount`.
  void Reset(std::size_t size, Count initialCount) {
    // The tree has room for twice the size rounded down to a power of two.
    if (size > std::numeric_limits<std::size_t>::max() / 4)
      throw std::length_error("quirkrank: too many counts for a tree");
    size_ = size;
    // Nodes past the end read as counts too large to descend into, so that
    // Find() needs no bounds check.
    tree_.assign(2 * std::bit_floor(size) + 1, std::numeric_limits<Count>::max());
    tree_[0] = 0;
    for (std::size_t i = 1; i <= size; ++i) tree_[i] = initialCount;
    for (std::size_t i = 1; i <= size; ++i) {
      if (const std::size_t parent = i + (i & -i); parent <= size) tree_[parent] += tree_[i];
    }
  }
  /// Adds `delta` to the count at `index`.
  void Add(std::size_t index, Count delta) {
    for (std::size_t i = index + 1; i <= size_; i += i & -i) tree_[i] += delta;
  }
  /// Takes `delta`, at most the count, from the count at `index`.
  void Subtract(std::size_t index, Count delta) { Add(index, Count{0} - delta); }
  /// The sum of the counts at indices up to `index`, inclusive.
  [[nodiscard]] Count Sum(std::size_t index) const {
    Count sum = 0;
    for (std::size_t i = index + 1; i > 0; i &= i - 1) sum += tree_[i];
    return sum;
  }
  /// The sum of the counts at the indices below `index`.
  [[nodiscard]] Count Below(std::size_t index) const { return index == 0 ? 0 : Sum(index - 1); }
  /// Removes one from the count at `index`.
  void Remove(std::size_t index) {
    for (std::size_t i = index + 1; i <= size_; i += i & -i) --tree_[i];
  }
  /// The index at which the counts up to it first exceed `rank`; `rank` is
  /// below the sum of all counts. Its steps go either way at random, so they
  /// are taken without a branch.
  [[nodiscard]] std::size_t Find(Count rank) const {
    std::size_t index = 0;
    for (std::size_t step = std::bit_floor(size_); step > 0; step >>= 1) {
      const Count count = tree_[index + step];
      // All ones when the step is taken, else zero.
      const Count descend = Count{0} - static_cast<Count>(count <= rank);
      index += step & static_cast<std::size_t>(descend);
      rank -= count & descend;
    }
    return index;
  }

 private:
  std::size_t size_ = 0;
  std::vector<Count> tree_;
};

/// The engine's trees count items of one series, fewer than 2^32.
using CountTree = BasicCountTree<std::uint32_t>;

}  // namespace quirkrank::detail

#endif  // QUIRKRANK_SRC_COUNT_TREE_H_
