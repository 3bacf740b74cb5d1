#include "spelling.h"

#include <algorithm>

#include "quirkrank/engine.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quirkrank {

namespace {

// what() is a C string, so a NUL would cut the message short; it is written
// the way a programmer would read it.
std::string Printable(std::string_view character) {
  return character == std::string_view("\0", 1) ? "\\0" : std::string(character);
}

}  // namespace

EConvertError::EConvertError(std::string_view character)
    : std::runtime_error(std::string(1, '\'').append(Printable(character)).append("' is not a valid integer value")),
      character_(character) {}

namespace detail {
namespace {

bool IsDigit(unsigned char c) noexcept { return static_cast<unsigned char>(c - '0') <= 9; }

bool InRange(std::string_view text, std::size_t pos, unsigned char lo, unsigned char hi) noexcept {
  if (pos >= text.size()) return false;
  const auto c = static_cast<unsigned char>(text[pos]);
  return c >= lo && c <= hi;
}

// Letters beyond three in each digit's word; summed 16 bytes at a time below.
constexpr std::array<std::uint8_t, 10> kExtraLetters = {1, 0, 0, 2, 1, 1, 0, 2, 2, 1};

}  // namespace

std::size_t CharacterLength(std::string_view text, std::size_t pos) noexcept {
  // The well-formed sequences of the Unicode standard (its table 3-7): the
  // second byte's range depends on the first, which rules out overlong forms,
  // surrogates and code points beyond U+10FFFF.
  const auto lead = static_cast<unsigned char>(text[pos]);
  const auto continues = [&](std::size_t at) { return InRange(text, pos + at, 0x80, 0xBF); };
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return continues(1) ? 2 : 1;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned char lo = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char hi = lead == 0xED ? 0x9F : 0xBF;
    return InRange(text, pos + 1, lo, hi) && continues(2) ? 3 : 1;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned char lo = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char hi = lead == 0xF4 ? 0x8F : 0xBF;
    return InRange(text, pos + 1, lo, hi) && continues(2) && continues(3) ? 4 : 1;
  }
  return 1;
}

void ThrowFirstNonDigit(std::string_view item) {
  const auto* bad = std::find_if_not(item.begin(), item.end(),
                                     [](char c) { return IsDigit(static_cast<unsigned char>(c)); });
  const auto pos = static_cast<std::size_t>(bad - item.begin());
  throw EConvertError(item.substr(pos, CharacterLength(item, pos)));
}

std::size_t KeyLength(std::string_view item) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(item.data());
  const std::size_t size = item.size();
  std::size_t extra = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Long items are the ones that cost, so they are checked and counted 16
  // digits at a time. Byte counters take at most 255 steps before they are
  // summed, and a bad byte anywhere in a block sends us to the exact search.
  const __m128i zeroChar = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  const auto digitIs = [](__m128i d, char value) { return _mm_cmpeq_epi8(d, _mm_set1_epi8(value)); };
  while (size - i >= 16) {
    const std::size_t blockEnd = i + std::min<std::size_t>((size - i) / 16, 255) * 16;
    __m128i oneExtra = _mm_setzero_si128();
    __m128i twoExtra = _mm_setzero_si128();
    __m128i digits = _mm_cmpeq_epi8(oneExtra, oneExtra);
    for (; i < blockEnd; i += 16) {
      const __m128i d = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)),
                                     zeroChar);
      digits = _mm_and_si128(digits, _mm_cmpeq_epi8(_mm_min_epu8(d, nine), d));
      const __m128i one = _mm_or_si128(_mm_or_si128(digitIs(d, 0), digitIs(d, 4)),
                                       _mm_or_si128(digitIs(d, 5), digitIs(d, 9)));
      const __m128i two = _mm_or_si128(_mm_or_si128(digitIs(d, 3), digitIs(d, 7)), digitIs(d, 8));
      oneExtra = _mm_sub_epi8(oneExtra, one);
      twoExtra = _mm_sub_epi8(twoExtra, two);
    }
    if (_mm_movemask_epi8(digits) != 0xFFFF) ThrowFirstNonDigit(item);
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_sad_epu8(oneExtra, zero);
    const __m128i twos = _mm_sad_epu8(twoExtra, zero);
    const auto sumLanes = [](__m128i v) {
      return static_cast<std::size_t>(_mm_cvtsi128_si32(v)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
    };
    extra += sumLanes(ones) + 2 * sumLanes(twos);
  }
#endif
  for (; i < size; ++i) {
    const auto d = static_cast<unsigned char>(bytes[i] - '0');
    if (d > 9) ThrowFirstNonDigit(item);
    extra += kExtraLetters[d];
  }
  return 1 + 3 * size + extra;
}

void AppendKeyPrefix(std::string_view item, std::size_t length, std::string& out) {
  if (length == 0) return;
  out += ' ';
  std::size_t left = length - 1;
  for (std::size_t i = 0; left > 0; ++i) {
    const std::string_view word = DigitWords[static_cast<std::size_t>(item[i] - '0')];
    const std::size_t take = std::min(left, word.size());
    out.append(word.substr(0, take));
    left -= take;
  }
}

}  // namespace detail
}  // namespace quirkrank
