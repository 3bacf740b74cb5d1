// Internal: counting, for a stream of small keys, the greater keys met before each.

#ifndef QUIRKRANK_SRC_GREATER_COUNTER_H_
#define QUIRKRANK_SRC_GREATER_COUNTER_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace quirkrank::detail {

namespace greater_counter {

inline constexpr std::uint32_t kKeys = 16;

struct Bumps {
  std::array<std::uint64_t, kKeys> low{};
  std::array<std::uint64_t, kKeys> high{};
};

// Bumps for key k: a one in the lane of every key below k.
constexpr Bumps MakeBumps() {
  Bumps bumps;
  for (std::uint32_t key = 0; key < kKeys; ++key) {
    for (std::uint32_t lower = 0; lower < key; ++lower) {
      (lower < 8 ? bumps.low[key] : bumps.high[key]) |= std::uint64_t{1} << (8 * (lower % 8));
    }
  }
  return bumps;
}

inline constexpr Bumps kBumps = MakeBumps();

}  // namespace greater_counter

/// Takes keys below 16 one at a time and tells, for each, how many greater
/// keys came before it.
///
/// The counts of the current block of up to 255 keys live in sixteen 8-bit
/// lanes of two 64-bit words: a key reads its own lane and bumps the lanes of
/// all smaller keys with two additions, without a branch or a trip through
/// memory, far less than a tree of counts takes (count/* of the engine
/// benchmark compares the two; docs/performance.md).
class GreaterCounter {
 public:
  static constexpr std::uint32_t kKeys = greater_counter::kKeys;

  /// Returns the number of keys greater than `key` taken so far, and takes `key`.
  /// (The rare flush of the lanes is out of line, so that this stays small
  /// enough for every compiler to inline it into its loop.)
  std::uint32_t Take(std::uint32_t key) noexcept {
    const std::uint64_t lanes = key < 8 ? low_ : high_;
    const auto inBlock = static_cast<std::uint32_t>((lanes >> (8 * (key % 8))) & 0xFF);
    const std::uint32_t greater = before_[key] + inBlock;
    low_ += greater_counter::kBumps.low[key];
    high_ += greater_counter::kBumps.high[key];
    if (++taken_ == kBlock) Flush();
    return greater;
  }

 private:
  static constexpr std::uint32_t kBlock = 255;

  /// Adds the lanes' counts to the counts before the block, and empties them.
  void Flush() noexcept;

  std::array<std::uint32_t, kKeys> before_{};
  std::uint64_t low_ = 0;
  std::uint64_t high_ = 0;
  std::uint32_t taken_ = 0;
};

}  // namespace quirkrank::detail

#endif  // QUIRKRANK_SRC_GREATER_COUNTER_H_
