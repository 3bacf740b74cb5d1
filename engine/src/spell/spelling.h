// Internal: checking items and spelling their keys.

#ifndef QUIRKRANK_SRC_SPELLING_H_
#define QUIRKRANK_SRC_SPELLING_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "quirkrank/engine.h"

namespace quirkrank::detail {

/// Word length of each digit, indexed by digit value.
inline constexpr std::array<std::uint8_t, 10> kWordLength = [] {
  std::array<std::uint8_t, 10> lengths{};
  for (std::size_t d = 0; d < DigitWords.size(); ++d)
    lengths[d] = static_cast<std::uint8_t>(DigitWords[d].size());
  return lengths;
}();

/// The shortest and the longest word.
inline constexpr std::size_t kShortestWord =
    *std::min_element(kWordLength.begin(), kWordLength.end());
inline constexpr std::size_t kLongestWord =
    *std::max_element(kWordLength.begin(), kWordLength.end());

/// Items of this many digits or more spell keys longer than MaxCompareLength,
/// so their length never sets the compared length: only their first
/// kCountedDigits digits are ever counted or read by the ordering.
inline constexpr std::size_t kCountedDigits = (MaxCompareLength - 1) / kShortestWord + 1;
static_assert(1 + kShortestWord * kCountedDigits > MaxCompareLength);
static_assert(1 + kShortestWord * (kCountedDigits - 1) <= MaxCompareLength);

/// How digits are checked and counted: one at a time; eight at a time in a
/// 64-bit word, on any processor; or many at a time with the vector
/// instructions that the machine has. Every path gives the same results; the
/// tests force each in turn.
enum class VectorPath { kScalar, kWords, kSse2, kAvx2 };

/// Returns whether `path` was built in and the machine can run it.
[[nodiscard]] bool HasVectorPath(VectorPath path) noexcept;

/// The fastest path this machine runs.
[[nodiscard]] VectorPath BestVectorPath() noexcept;

/// Throws the EConvertError for the first character of `item` that is not a
/// digit, with `index`, the item's place in its series. `item` must hold one.
[[noreturn]] void ThrowFirstNonDigit(std::string_view item, std::size_t index);

/// Throws the EConvertError for the first character, in item order, that is
/// not a digit, with the place of its item. One of `items` (strings or
/// views) must hold one.
template <typename Item>
[[noreturn]] void ThrowFirstNonDigit(std::span<const Item> items);

/// Returns the length of the key of `item`, which holds at most
/// kCountedDigits characters: one space plus the lengths of the words of its
/// digits; 0 when `item` holds anything but ASCII digits.
[[nodiscard]] std::size_t KeyLength(std::string_view item, VectorPath path) noexcept;
[[nodiscard]] std::size_t KeyLength(std::string_view item) noexcept;

/// Returns whether `text` holds nothing but ASCII digits.
[[nodiscard]] bool AllDigits(std::string_view text, VectorPath path) noexcept;

/// A byte of every lane of a 64-bit word.
inline constexpr std::uint64_t kEveryLane = 0x0101010101010101U;

/// Returns whether every byte of `word` is an ASCII digit.
[[nodiscard]] constexpr bool WordIsDigits(std::uint64_t word) noexcept {
  // A byte is a digit when its high half is 3 and adding 6 keeps it 3. A
  // byte that carries into the next one has a high half of F, so the word
  // fails whatever the carry does.
  constexpr std::uint64_t kHighHalves = kEveryLane * 0xF0;
  return ((word & kHighHalves) | (((word + kEveryLane * 6) & kHighHalves) >> 4)) ==
         kEveryLane * 0x33;
}

/// The same for a text of at most 8 characters, as one word: most items are
/// that short, and a loop or a call would cost more than the check.
[[nodiscard]] inline bool ShortTextIsDigits(std::string_view text) noexcept {
  const char* bytes = text.data();
  const std::size_t size = text.size();
  const auto load = [bytes](std::size_t at, auto word) {
    std::memcpy(&word, bytes + at, sizeof word);
    return std::uint64_t{word};
  };
  // Every byte of the word comes from the text, some twice; bytes that no
  // text fills are digits.
  std::uint64_t word = kEveryLane * '0';
  if (size >= 8) {
    word = load(0, std::uint64_t{});
  } else if (size >= 4) {
    word = load(0, std::uint32_t{}) | load(size - 4, std::uint32_t{}) << 32;
  } else if (size > 0) {
    word = (word << 24) | load(0, std::uint8_t{}) | load(size / 2, std::uint8_t{}) << 8 |
           load(size - 1, std::uint8_t{}) << 16;
  }
  return WordIsDigits(word);
}

/// Appends `item` to `out` and returns whether it held nothing but ASCII
/// digits. Long items are checked piece by piece (kCheckedPiece, tuning.h)
/// right after each piece is
/// copied, while it is still in the cache, so checking costs no second trip
/// through memory; meanwhile the next piece, or the start of `next` (the item
/// to be appended after this one, if any), and its place in the room that
/// `out` has reserved, are fetched into the cache. `path` is the check's
/// vector path. Throws what appending to `out` throws (std::bad_alloc,
/// std::length_error).
bool AppendCheckedDigits(std::string_view item, std::string_view next, std::string& out,
                         VectorPath path);

template <typename Item>
void ThrowFirstNonDigit(std::span<const Item> items) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!AllDigits(items[i], VectorPath::kScalar)) ThrowFirstNonDigit(items[i], i);
  // Unreachable when the caller keeps its promise; an error still beats a
  // result that was never checked.
  throw std::logic_error("quirkrank: no item holds a character that is not a digit");
}

/// Appends the first `length` characters of `item`'s key to `out`. `item` holds
/// only digits and its key is at least `length` characters long.
void AppendKeyPrefix(std::string_view item, std::size_t length, std::string& out);

}  // namespace quirkrank::detail

#endif  // QUIRKRANK_SRC_SPELLING_H_
