// Internal: the buckets that the radix sort on the digits puts each digit in,
// which a collation's model ranks and the order's grouping follows.

#ifndef QUIRKRANK_SRC_BUCKET_ORDER_H_
#define QUIRKRANK_SRC_BUCKET_ORDER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "quirkrank/engine.h"
#include "spell/spelling.h"

namespace quirkrank::detail {

// A cut key is a space and then, digit after digit, a token: the digit's
// word where the letters left to compare hold all of it, else as much of
// the word as they hold, which ends the key. Two keys that agree up to some
// digit have as many letters left there, so their tokens at that digit are
// either words or cut to the same length. A collation that orders cut keys
// as the sequences of their tokens' ranks - one ranking of the tokens for
// each number of letters left - is a radix sort on the digits, whose bucket
// for a digit is its token's rank. Tokens of the same rank must take as many
// letters, so that the letters left after them are the same.

/// How many letters left tell tokens apart: 1 to 4, and 5 or more, where every word is whole.
inline constexpr std::size_t kLetterClasses = kLongestWord;

/// The class of `letters` letters left, from 0; `letters` is at least 1.
[[nodiscard]] constexpr std::size_t LetterClass(std::size_t letters) noexcept {
  return (letters < kLetterClasses ? letters : kLetterClasses) - 1;
}

/// The token of `digit` with `letters` letters left (at least 1): its word, or its word cut.
[[nodiscard]] constexpr std::string_view TokenOf(std::size_t digit, std::size_t letters) noexcept {
  return DigitWords[digit].substr(0, letters);
}

/// The bucket of every digit for each class of letters left, and the letters
/// that the tokens of each bucket take.
struct BucketOrder {
  static constexpr std::size_t kBuckets = DigitWords.size();
  using Table = std::array<std::uint8_t, kBuckets>;

  /// bucketOf[c][d]: the rank of digit d's token with letters of class c left.
  std::array<Table, kLetterClasses> bucketOf{};
  /// lettersTaken[c][b]: how many letters the tokens of bucket b take.
  std::array<Table, kLetterClasses> lettersTaken{};

  [[nodiscard]] constexpr std::size_t BucketOf(std::size_t digit,
                                               std::size_t letters) const noexcept {
    return bucketOf[LetterClass(letters)][digit];
  }

  /// The letters left after a token of `bucket`, with `letters` left before it.
  [[nodiscard]] constexpr std::size_t LettersAfter(std::size_t bucket,
                                                   std::size_t letters) const noexcept {
    return letters - lettersTaken[LetterClass(letters)][bucket];
  }

  friend constexpr bool operator==(const BucketOrder&, const BucketOrder&) = default;
};

/// Ranks the tokens by `compare(a, b)`, which returns a negative, zero or
/// positive order of two tokens with as many letters left. Returns nothing
/// when `compare` is not an order on them, or when two tokens of the same
/// rank take different numbers of letters.
template <typename Compare>
[[nodiscard]] constexpr std::optional<BucketOrder> RankTokens(Compare compare) {
  BucketOrder order;
  for (std::size_t c = 0; c < kLetterClasses; ++c) {
    const std::size_t letters = c + 1;
    const auto less = [&](std::size_t a, std::size_t b) {
      return compare(TokenOf(a, letters), TokenOf(b, letters)) < 0;
    };
    // Insertion sort, which is short and runs at compile time too.
    std::array<std::size_t, BucketOrder::kBuckets> digits{};
    for (std::size_t d = 0; d < digits.size(); ++d) digits[d] = d;
    for (std::size_t i = 1; i < digits.size(); ++i)
      for (std::size_t j = i; j > 0 && less(digits[j], digits[j - 1]); --j)
        std::swap(digits[j], digits[j - 1]);
    std::size_t rank = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      const std::size_t d = digits[i];
      const std::size_t taken = TokenOf(d, letters).size();
      if (i > 0) {
        const int sign = compare(TokenOf(digits[i - 1], letters), TokenOf(d, letters));
        if (sign > 0) return std::nullopt;
        if (sign < 0) {
          ++rank;
        } else if (order.lettersTaken[c][rank] != taken) {
          return std::nullopt;
        }
      }
      order.bucketOf[c][d] = static_cast<std::uint8_t>(rank);
      order.lettersTaken[c][rank] = static_cast<std::uint8_t>(taken);
    }
  }
  return order;
}

// No word is the start of another.
static_assert([] {
  for (const std::string_view a : DigitWords)
    for (const std::string_view b : DigitWords)
      if (a != b && b.starts_with(a)) return false;
  return true;
}());

/// The buckets of byte order. Two keys compare, byte by byte, as their
/// first different tokens, as neither is the start of the other. No word is the start of another,
/// and the words' first two letters are all different, so the tokens rank as the words - 8 5 4 9 1
/// 7 6 3 2 0, for eight five four nine one seven six three two zero - but for a single letter left,
/// where only the first letters count: e(ight) f(our, ive) n(ine) o(ne) s(ix, even) t(wo, hree)
/// z(ero).
inline constexpr BucketOrder kByteBucketOrder =
    *RankTokens([](std::string_view a, std::string_view b) { return a.compare(b); });

}  // namespace quirkrank::detail

#endif  // QUIRKRANK_SRC_BUCKET_ORDER_H_
