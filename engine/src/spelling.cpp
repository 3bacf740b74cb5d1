#include "spelling.h"

#include <algorithm>
#include <cstring>

#include "quirkrank/engine.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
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

EConvertError::EConvertError(std::string_view character, std::size_t item)
    : std::runtime_error(std::string(1, '\'')
                             .append(Printable(character))
                             .append("' is not a valid integer value")),
      character_(character),
      item_(item) {}

namespace detail {
namespace {

bool IsDigit(unsigned char c) noexcept { return static_cast<unsigned char>(c - '0') <= 9; }

bool InRange(std::string_view text, std::size_t pos, unsigned char lo, unsigned char hi) noexcept {
  if (pos >= text.size()) return false;
  const auto c = static_cast<unsigned char>(text[pos]);
  return c >= lo && c <= hi;
}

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

void ThrowFirstNonDigit(std::string_view item, std::size_t index) {
  const auto* bad = std::find_if_not(item.begin(), item.end(),
                                     [](char c) { return IsDigit(static_cast<unsigned char>(c)); });
  const auto pos = static_cast<std::size_t>(bad - item.begin());
  throw EConvertError(item.substr(pos, CharacterLength(item, pos)), index);
}

namespace {

// GCC cannot align the stack for 32-byte vectors on 64-bit Windows, where a
// spilled one would fault; there the SSE2 path below serves alone.
#if defined(__x86_64__) && (defined(__clang__) || (defined(__GNUC__) && !defined(_WIN32)))
#define QUIRKRANK_HAVE_AVX2_PATH 1
// Long items are the ones that cost, so machines that have AVX2 check and
// count them 32 digits at a time, the extra letters looked up with one
// shuffle. Byte counters take at most 127 steps of up to 2 before they are
// summed. Returns false at a block that holds something else than digits;
// `done` tells how far the digits were counted into `extra`.
__attribute__((target("avx2"))) bool CountExtraLettersAvx2(const unsigned char* bytes,
                                                           std::size_t size, std::size_t& done,
                                                           std::uint64_t& extra) {
  const __m256i zeroChar = _mm256_set1_epi8('0');
  const __m256i nine = _mm256_set1_epi8(9);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i table = _mm256_setr_epi8(1, 0, 0, 2, 1, 1, 0, 2, 2, 1, 0, 0, 0, 0, 0, 0,  //
                                         1, 0, 0, 2, 1, 1, 0, 2, 2, 1, 0, 0, 0, 0, 0, 0);
  std::size_t i = done;
  while (size - i >= 32) {
    const std::size_t blockEnd = i + std::min<std::size_t>((size - i) / 32, 127) * 32;
    __m256i counts = zero;
    __m256i digits = _mm256_cmpeq_epi8(zero, zero);
    for (; i < blockEnd; i += 32) {
      const __m256i d = _mm256_sub_epi8(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i)), zeroChar);
      digits = _mm256_and_si256(digits, _mm256_cmpeq_epi8(_mm256_min_epu8(d, nine), d));
      counts = _mm256_add_epi8(counts, _mm256_shuffle_epi8(table, d));
    }
    if (_mm256_movemask_epi8(digits) != -1) return false;
    const __m256i sums = _mm256_sad_epu8(counts, zero);
    extra += static_cast<std::size_t>(_mm256_extract_epi64(sums, 0)) +
             static_cast<std::size_t>(_mm256_extract_epi64(sums, 1)) +
             static_cast<std::size_t>(_mm256_extract_epi64(sums, 2)) +
             static_cast<std::size_t>(_mm256_extract_epi64(sums, 3));
    done = i;
  }
  return true;
}
#endif

#if defined(__SSE2__)
// The same with SSE2, which every x86-64 has, 16 digits at a time; without a
// shuffle, the extra letters are counted by comparisons.
bool CountExtraLettersSse2(const unsigned char* bytes, std::size_t size, std::size_t& done,
                           std::uint64_t& extra) {
  const __m128i zeroChar = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i zero = _mm_setzero_si128();
  const auto digitIs = [](__m128i d, char value) {
    return _mm_cmpeq_epi8(d, _mm_set1_epi8(value));
  };
  std::size_t i = done;
  while (size - i >= 16) {
    const std::size_t blockEnd = i + std::min<std::size_t>((size - i) / 16, 255) * 16;
    __m128i oneExtra = zero;
    __m128i twoExtra = zero;
    __m128i digits = _mm_cmpeq_epi8(zero, zero);
    for (; i < blockEnd; i += 16) {
      const __m128i d =
          _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)), zeroChar);
      digits = _mm_and_si128(digits, _mm_cmpeq_epi8(_mm_min_epu8(d, nine), d));
      const __m128i one = _mm_or_si128(_mm_or_si128(digitIs(d, 0), digitIs(d, 4)),
                                       _mm_or_si128(digitIs(d, 5), digitIs(d, 9)));
      const __m128i two = _mm_or_si128(_mm_or_si128(digitIs(d, 3), digitIs(d, 7)), digitIs(d, 8));
      oneExtra = _mm_sub_epi8(oneExtra, one);
      twoExtra = _mm_sub_epi8(twoExtra, two);
    }
    if (_mm_movemask_epi8(digits) != 0xFFFF) return false;
    const auto sumLanes = [&](__m128i counts) {
      const __m128i sums = _mm_sad_epu8(counts, zero);
      return static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    };
    extra += sumLanes(oneExtra) + 2 * sumLanes(twoExtra);
    done = i;
  }
  return true;
}
#endif

}  // namespace

std::uint64_t KeyLength(std::string_view item, std::size_t index) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(item.data());
  const std::size_t size = item.size();
  std::uint64_t extra = 0;
  std::size_t i = 0;
  // Most items are short; they go straight to the loop below.
  if (size >= 16) {
#if defined(QUIRKRANK_HAVE_AVX2_PATH)
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx2 && !CountExtraLettersAvx2(bytes, size, i, extra)) ThrowFirstNonDigit(item, index);
#endif
#if defined(__SSE2__)
    if (!CountExtraLettersSse2(bytes, size, i, extra)) ThrowFirstNonDigit(item, index);
#endif
  }
  for (; i < size; ++i) {
    const auto d = static_cast<unsigned char>(bytes[i] - '0');
    if (d > 9) ThrowFirstNonDigit(item, index);
    extra += kWordLength[d] - 3U;
  }
  return 1 + 3 * std::uint64_t{size} + extra;
}

void AppendKeyPrefix(std::string_view item, std::size_t length, std::string& out) {
  if (length == 0) return;
  // Each word is written as eight bytes from a padded copy, of which only the
  // word's own count; the string gets room for the overshoot first and is
  // cut back at the end.
  constexpr std::size_t kPadded = 8;
  static constexpr std::array<std::array<char, kPadded>, 10> kPaddedWords = [] {
    std::array<std::array<char, kPadded>, 10> padded{};
    for (std::size_t d = 0; d < DigitWords.size(); ++d)
      std::copy(DigitWords[d].begin(), DigitWords[d].end(), padded[d].begin());
    return padded;
  }();
  const std::size_t start = out.size();
  out.resize(start + length + kPadded);
  char* write = out.data() + start;
  *write++ = ' ';
  const char* const end = out.data() + start + length;
  for (std::size_t i = 0; write < end; ++i) {
    const auto d = static_cast<std::size_t>(item[i] - '0');
    std::memcpy(write, kPaddedWords[d].data(), kPadded);
    write += kWordLength[d];
  }
  out.resize(start + length);
}

}  // namespace detail
}  // namespace quirkrank
