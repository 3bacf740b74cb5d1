// Internal: checking items and spelling their keys.

#ifndef QUIRKRANK_SRC_SPELLING_H_
#define QUIRKRANK_SRC_SPELLING_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quirkrank::detail {

/// Word length of each digit, indexed by digit value.
inline constexpr std::array<std::uint8_t, 10> kWordLength = {4, 3, 3, 5, 4, 4, 3, 5, 5, 4};

/// Returns the byte length of the character that starts at `pos` of `text`:
/// the length of a well-formed UTF-8 sequence, or 1 for a byte that starts none.
[[nodiscard]] std::size_t CharacterLength(std::string_view text, std::size_t pos) noexcept;

/// Throws the EConvertError for the first character of `item` that is not a
/// digit, with `index`, the item's place in its series. `item` must hold one.
[[noreturn]] void ThrowFirstNonDigit(std::string_view item, std::size_t index);

/// Returns the length of `item`'s key: one space plus the lengths of the words
/// of its digits, counted in 64 bits, as a key is up to five times as long as
/// its item and may be longer than a size_t counts. Throws EConvertError when
/// `item` holds anything but ASCII digits, naming the first such character and
/// `index`, the item's place in its series.
[[nodiscard]] std::uint64_t KeyLength(std::string_view item, std::size_t index);

/// Appends the first `length` characters of `item`'s key to `out`. `item` holds
/// only digits and its key is at least `length` characters long.
void AppendKeyPrefix(std::string_view item, std::size_t length, std::string& out);

}  // namespace quirkrank::detail

#endif  // QUIRKRANK_SRC_SPELLING_H_
