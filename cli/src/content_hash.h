// Internal: a fast hash of bytes, to tell whether two readings of an input
// read the same bytes.

#ifndef QUIRKRANK_CLI_CONTENT_HASH_H_
#define QUIRKRANK_CLI_CONTENT_HASH_H_

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quirkrank::cli {

/// A 64-bit hash of the bytes added to it, in pieces of any size: the same
/// bytes give the same value however they are cut. Four lanes of 64-bit
/// multiplications and rotations, as XXH64 has them, take 32 bytes a step.
/// Not a defence against someone who wants two texts to collide; a change
/// that a file undergoes by accident changes the value but for one time in
/// 2^64.
class ContentHash {
 public:
  void Add(std::string_view bytes) noexcept {
    length_ += bytes.size();
    if (held_ > 0) {
      const std::size_t taken = std::min(bytes.size(), sizeof block_ - held_);
      std::memcpy(block_ + held_, bytes.data(), taken);
      held_ += taken;
      bytes.remove_prefix(taken);
      if (held_ < sizeof block_) return;
      Step(block_);
      held_ = 0;
    }
    for (; bytes.size() >= sizeof block_; bytes.remove_prefix(sizeof block_)) Step(bytes.data());
    std::memcpy(block_, bytes.data(), bytes.size());
    held_ = bytes.size();
  }

  [[nodiscard]] std::uint64_t Value() const noexcept {
    std::uint64_t hash = std::rotl(lanes_[0], 1) + std::rotl(lanes_[1], 7) +
                         std::rotl(lanes_[2], 12) + std::rotl(lanes_[3], 18);
    hash = (hash ^ length_) * kPrime1;
    for (std::size_t at = 0; at < held_; ++at)
      hash = std::rotl(hash ^ (static_cast<unsigned char>(block_[at]) * kPrime5), 11) * kPrime1;
    hash ^= hash >> 33;
    hash *= kPrime2;
    hash ^= hash >> 29;
    hash *= kPrime3;
    return hash ^ (hash >> 32);
  }

 private:
  static constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
  static constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
  static constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;
  static constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ULL;

  void Step(const char* bytes) noexcept {
    for (int lane = 0; lane < 4; ++lane) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes + 8 * lane, sizeof word);
      lanes_[lane] = std::rotl(lanes_[lane] + word * kPrime2, 31) * kPrime1;
    }
  }

  std::uint64_t lanes_[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
  char block_[32] = {};
  std::size_t held_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_CONTENT_HASH_H_
