#include "spell/spelling.h"

#include <algorithm>
#include <cstring>

#include "quirkrank/characters.h"
#include "quirkrank/engine.h"
#include "tuning.h"

// The vector paths are written with x86's intrinsics: SSE2, which every
// x86-64 has, and AVX2 where the processor has it. Every other processor,
// WebAssembly included, takes the portable loops alone.
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#define QUIRKRANK_HAVE_SSE2_PATH 1
#endif

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(QUIRKRANK_HAVE_SSE2_PATH)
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

}  // namespace

void ThrowFirstNonDigit(std::string_view item, std::size_t index) {
  const auto* bad = std::find_if_not(item.begin(), item.end(),
                                     [](char c) { return IsDigit(static_cast<unsigned char>(c)); });
  const auto pos = static_cast<std::size_t>(bad - item.begin());
  throw EConvertError(item.substr(pos, CharacterLength(item, pos)), index);
}

namespace {

// The letters of each digit's word beyond the shortest word's.
constexpr std::array<std::uint8_t, 10> kExtraLetters = [] {
  std::array<std::uint8_t, 10> extra{};
  for (std::size_t d = 0; d < extra.size(); ++d)
    extra[d] = static_cast<std::uint8_t>(kWordLength[d] - kShortestWord);
  return extra;
}();
constexpr std::size_t kMostExtraLetters = kLongestWord - kShortestWord;

// The vector paths count extra letters in byte-wide lanes. Keys are only
// counted up to kCountedDigits digits, so a lane takes kCountedDigits / 16
// steps at most, and never overflows: the lanes are summed once, at the end.
static_assert(kCountedDigits / 16 * kMostExtraLetters <= 0xFF);

// One pass of counted digits: where the vector loop stopped, and whether every
// digit up to there was one.
struct VectorCount {
  std::size_t done = 0;
  std::size_t extra = 0;
  bool digits = true;
};

// The portable path: eight digits at a time in a 64-bit word, which every
// processor has, WebAssembly included. The extra letters of a digit come
// from its bits b3 b2 b1 b0: two for 3, 7 and 8 (b1 and b0, or b3 without
// b0), one for 0, 4, 5 and 9 (no b1, and neither 1 nor 8), none for the rest.
// Each lane of the result holds its digit's extra letters.
constexpr std::uint64_t ExtraLetterLanes(std::uint64_t values) noexcept {
  const std::uint64_t b0 = values & kEveryLane;
  const std::uint64_t b1 = (values >> 1) & kEveryLane;
  const std::uint64_t b2 = (values >> 2) & kEveryLane;
  const std::uint64_t b3 = (values >> 3) & kEveryLane;
  const std::uint64_t two = (b1 & b0) | (b3 & ~b0);
  const std::uint64_t one = kEveryLane & ~(b1 | (b0 & ~b2 & ~b3) | (b3 & ~b0));
  return one + 2 * two;
}

// Every lane of a word of one digit, for every digit.
static_assert([] {
  for (std::size_t d = 0; d < kExtraLetters.size(); ++d)
    if (ExtraLetterLanes(kEveryLane * d) != kEveryLane * kExtraLetters[d]) return false;
  return true;
}(), "the word path's extra letters are those of the digits' words");

// Its lanes take at most kMostExtraLetters a word and are summed once, at
// the end, so they never overflow.
static_assert(kCountedDigits / 8 * kMostExtraLetters <= 0xFF);

// The sum of a word's byte lanes.
constexpr std::size_t SumOfLanes(std::uint64_t lanes) noexcept {
  constexpr std::uint64_t kEvenLanes = 0x00FF00FF00FF00FFU;
  const std::uint64_t pairs = (lanes & kEvenLanes) + ((lanes >> 8) & kEvenLanes);
  return static_cast<std::size_t>((pairs * 0x0001000100010001U) >> 48);
}

std::uint64_t LoadWord(const unsigned char* bytes) noexcept {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

VectorCount CountExtraLettersInWords(const unsigned char* bytes, std::size_t size) noexcept {
  std::uint64_t lanes = 0;
  VectorCount count;
  for (; size - count.done >= 8; count.done += 8) {
    const std::uint64_t word = LoadWord(bytes + count.done);
    count.digits &= WordIsDigits(word);
    // Where the word holds a non-digit its lanes mean nothing, and the count
    // is thrown away.
    lanes += ExtraLetterLanes(word - kEveryLane * '0');
  }
  count.extra = SumOfLanes(lanes);
  return count;
}

std::size_t CheckDigitsInWords(const unsigned char* bytes, std::size_t size,
                               bool& digits) noexcept {
  bool all = true;
  std::size_t i = 0;
  for (; size - i >= 8; i += 8) all &= WordIsDigits(LoadWord(bytes + i));
  digits = all;
  return i;
}

// What a digit check asks the cache for while it reads: the next piece of
// text to be copied, and the place it will be copied to. Long items are
// copied and checked piece by piece, and the memory would idle while a piece
// that was just copied is checked; fetched a piece ahead, both the copy's
// reads and its writes find their lines in the cache, and the memory works
// all the time. (A separate loop of fetches before the check was slower: it
// asks for more lines at once than the processor tracks.)
struct FetchAhead {
  const char* source = nullptr;
  const char* destination = nullptr;
  std::size_t size = 0;

  // Asks for the lines at `offset` of both, `offset` < size.
  void Fetch([[maybe_unused]] std::size_t offset) const noexcept {
#if defined(QUIRKRANK_HAVE_SSE2_PATH)
    _mm_prefetch(source + offset, _MM_HINT_T0);
    _mm_prefetch(destination + offset, _MM_HINT_T0);
#endif
  }
};

// GCC cannot align the stack for 32-byte vectors on 64-bit Windows, where a
// spilled one would fault; there the SSE2 path below serves alone.
#if defined(__x86_64__) && (defined(__clang__) || (defined(__GNUC__) && !defined(_WIN32)))
#define QUIRKRANK_HAVE_AVX2_PATH 1
// Machines that have AVX2 check and count 32 digits at a time, the extra
// letters looked up with one shuffle of a table of sixteen lanes, in each
// half of the register.
constexpr std::array<std::uint8_t, 32> kExtraLettersShuffle = [] {
  std::array<std::uint8_t, 32> table{};
  for (std::size_t d = 0; d < kExtraLetters.size(); ++d)
    table[d] = table[16 + d] = kExtraLetters[d];
  return table;
}();

__attribute__((target("avx2"))) __m256i DigitLanesAvx2(const unsigned char* bytes) noexcept {
  return _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes)),
                         _mm256_set1_epi8('0'));
}

// All ones in the lanes that held a digit.
__attribute__((target("avx2"))) __m256i IsDigitAvx2(__m256i d) noexcept {
  return _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(9)), d);
}

__attribute__((target("avx2"))) VectorCount CountExtraLettersAvx2(const unsigned char* bytes,
                                                                  std::size_t size) noexcept {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i table =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kExtraLettersShuffle.data()));
  __m256i counts = zero;
  __m256i digits = _mm256_cmpeq_epi8(zero, zero);
  VectorCount count;
  for (; size - count.done >= 32; count.done += 32) {
    const __m256i d = DigitLanesAvx2(bytes + count.done);
    digits = _mm256_and_si256(digits, IsDigitAvx2(d));
    counts = _mm256_add_epi8(counts, _mm256_shuffle_epi8(table, d));
  }
  const __m256i sums = _mm256_sad_epu8(counts, zero);
  count.extra = static_cast<std::size_t>(_mm256_extract_epi64(sums, 0)) +
                static_cast<std::size_t>(_mm256_extract_epi64(sums, 1)) +
                static_cast<std::size_t>(_mm256_extract_epi64(sums, 2)) +
                static_cast<std::size_t>(_mm256_extract_epi64(sums, 3));
  count.digits = _mm256_movemask_epi8(digits) == -1;
  return count;
}

// Checks 128 bytes per step, which keeps up with memory.
__attribute__((target("avx2"))) std::size_t CheckDigitsAvx2(const unsigned char* bytes,
                                                            std::size_t size, bool& digits,
                                                            const FetchAhead& ahead) noexcept {
  // A byte is a digit when its lane is at most 9, so the text is all digits
  // when the greatest lane is: one maximum a vector, and a single comparison
  // at the end, keep the check well under the cost of the copy it follows.
  __m256i greatest = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; size - i >= 128; i += 128) {
    if (i < ahead.size) {
      ahead.Fetch(i);
      ahead.Fetch(std::min(i + 64, ahead.size - 1));
    }
    const __m256i a = _mm256_max_epu8(DigitLanesAvx2(bytes + i), DigitLanesAvx2(bytes + i + 32));
    const __m256i b =
        _mm256_max_epu8(DigitLanesAvx2(bytes + i + 64), DigitLanesAvx2(bytes + i + 96));
    greatest = _mm256_max_epu8(greatest, _mm256_max_epu8(a, b));
  }
  for (; size - i >= 32; i += 32) greatest = _mm256_max_epu8(greatest, DigitLanesAvx2(bytes + i));
  digits = _mm256_movemask_epi8(IsDigitAvx2(greatest)) == -1;
  return i;
}
#endif

#if defined(QUIRKRANK_HAVE_SSE2_PATH)
// The same with SSE2, which every x86-64 has, 16 digits at a time. Without a
// shuffle, the extra letters are counted by comparisons: lanes of digits
// whose words have one extra letter, and lanes of those with two.
static_assert(kMostExtraLetters == 2, "the SSE2 path counts one and two extra letters");

__m128i DigitLanesSse2(const unsigned char* bytes) noexcept {
  return _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)), _mm_set1_epi8('0'));
}

__m128i IsDigitSse2(__m128i d) noexcept {
  return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
}

// All ones in the lanes that hold a digit with `extra` extra letters.
__m128i HasExtraLetters(__m128i d, std::uint8_t extra) noexcept {
  __m128i lanes = _mm_setzero_si128();
  for (std::size_t digit = 0; digit < kExtraLetters.size(); ++digit) {
    if (kExtraLetters[digit] == extra)
      lanes = _mm_or_si128(lanes, _mm_cmpeq_epi8(d, _mm_set1_epi8(static_cast<char>(digit))));
  }
  return lanes;
}

VectorCount CountExtraLettersSse2(const unsigned char* bytes, std::size_t size) noexcept {
  const __m128i zero = _mm_setzero_si128();
  __m128i oneExtra = zero;
  __m128i twoExtra = zero;
  __m128i digits = _mm_cmpeq_epi8(zero, zero);
  VectorCount count;
  for (; size - count.done >= 16; count.done += 16) {
    const __m128i d = DigitLanesSse2(bytes + count.done);
    digits = _mm_and_si128(digits, IsDigitSse2(d));
    oneExtra = _mm_sub_epi8(oneExtra, HasExtraLetters(d, 1));
    twoExtra = _mm_sub_epi8(twoExtra, HasExtraLetters(d, 2));
  }
  const auto sumLanes = [&](__m128i counts) {
    const __m128i sums = _mm_sad_epu8(counts, zero);
    return static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
           static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  };
  count.extra = sumLanes(oneExtra) + 2 * sumLanes(twoExtra);
  count.digits = _mm_movemask_epi8(digits) == 0xFFFF;
  return count;
}

std::size_t CheckDigitsSse2(const unsigned char* bytes, std::size_t size, bool& digits,
                            const FetchAhead& ahead) noexcept {
  // As with AVX2: the greatest lane decides.
  __m128i greatest = _mm_setzero_si128();
  std::size_t i = 0;
  for (; size - i >= 64; i += 64) {
    if (i < ahead.size) ahead.Fetch(i);
    const __m128i a = _mm_max_epu8(DigitLanesSse2(bytes + i), DigitLanesSse2(bytes + i + 16));
    const __m128i b = _mm_max_epu8(DigitLanesSse2(bytes + i + 32), DigitLanesSse2(bytes + i + 48));
    greatest = _mm_max_epu8(greatest, _mm_max_epu8(a, b));
  }
  for (; size - i >= 16; i += 16) greatest = _mm_max_epu8(greatest, DigitLanesSse2(bytes + i));
  digits = _mm_movemask_epi8(IsDigitSse2(greatest)) == 0xFFFF;
  return i;
}
#endif

}  // namespace

bool HasVectorPath(VectorPath path) noexcept {
  switch (path) {
    case VectorPath::kScalar:
    case VectorPath::kWords:
      return true;
    case VectorPath::kSse2:
#if defined(QUIRKRANK_HAVE_SSE2_PATH)
      return true;
#else
      return false;
#endif
    case VectorPath::kAvx2:
#if defined(QUIRKRANK_HAVE_AVX2_PATH)
      return __builtin_cpu_supports("avx2") != 0;
#else
      return false;
#endif
  }
  return false;
}

VectorPath BestVectorPath() noexcept {
  static const VectorPath best = HasVectorPath(VectorPath::kAvx2)   ? VectorPath::kAvx2
                                 : HasVectorPath(VectorPath::kSse2) ? VectorPath::kSse2
                                                                    : VectorPath::kWords;
  return best;
}

std::size_t KeyLength(std::string_view item, [[maybe_unused]] VectorPath path) noexcept {
  const auto* bytes = reinterpret_cast<const unsigned char*>(item.data());
  const std::size_t size = item.size();
  VectorCount count;
  // Most items are short; they go straight to the loop below.
  if (size >= 16 && size <= kCountedDigits) {
#if defined(QUIRKRANK_HAVE_AVX2_PATH)
    if (path == VectorPath::kAvx2) count = CountExtraLettersAvx2(bytes, size);
#endif
#if defined(QUIRKRANK_HAVE_SSE2_PATH)
    if (path == VectorPath::kSse2) count = CountExtraLettersSse2(bytes, size);
#endif
  }
  if (path == VectorPath::kWords && size <= kCountedDigits)
    count = CountExtraLettersInWords(bytes, size);
  for (std::size_t i = count.done; i < size; ++i) {
    const auto d = static_cast<unsigned char>(bytes[i] - '0');
    if (d > 9) return 0;
    count.extra += kExtraLetters[d];
  }
  return count.digits ? 1 + kShortestWord * size + count.extra : 0;
}

std::size_t KeyLength(std::string_view item) noexcept { return KeyLength(item, BestVectorPath()); }

namespace {

bool AllDigits(std::string_view text, [[maybe_unused]] VectorPath path,
               [[maybe_unused]] const FetchAhead& ahead) noexcept {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  bool digits = true;
  std::size_t i = 0;
#if defined(QUIRKRANK_HAVE_AVX2_PATH)
  if (path == VectorPath::kAvx2) i = CheckDigitsAvx2(bytes, text.size(), digits, ahead);
#endif
#if defined(QUIRKRANK_HAVE_SSE2_PATH)
  if (path == VectorPath::kSse2) i = CheckDigitsSse2(bytes, text.size(), digits, ahead);
#endif
  if (path == VectorPath::kWords) i = CheckDigitsInWords(bytes, text.size(), digits);
  for (; i < text.size(); ++i) digits &= IsDigit(bytes[i]);
  return digits;
}

}  // namespace

bool AllDigits(std::string_view text, VectorPath path) noexcept {
  return AllDigits(text, path, FetchAhead{});
}

bool AppendCheckedDigits(std::string_view item, std::string_view next, std::string& out,
                         VectorPath path) {
  bool digits = true;
  for (std::size_t at = 0; at < item.size(); at += kCheckedPiece) {
    const std::string_view piece = item.substr(at, kCheckedPiece);
    out.append(piece);
    // The piece after this one: more of this item, or the start of the next.
    const std::string_view following = at + kCheckedPiece < item.size()
                                           ? item.substr(at + kCheckedPiece, kCheckedPiece)
                                           : next.substr(0, kCheckedPiece);
    // Its place lies in the room `out` has reserved, or it is not fetched.
    const std::size_t room = out.capacity() - out.size();
    const FetchAhead ahead{following.data(), out.data() + out.size(),
                           room >= following.size() ? following.size() : 0};
    digits &= AllDigits(piece, path, ahead);
  }
  return digits;
}

void AppendKeyPrefix(std::string_view item, std::size_t length, std::string& out) {
  if (length == 0) return;
  // Each word is written as eight bytes from a padded copy, of which only the
  // word's own count; the string gets room for the overshoot first and is
  // cut back at the end.
  constexpr std::size_t kPadded = 8;
  static_assert(kLongestWord <= kPadded);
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
std::size_t CompareLengthOf(std::span<const std::string_view> items) {
  const detail::VectorPath path = detail::BestVectorPath();
  std::size_t length = MaxCompareLength;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string_view item = items[i];
    if (!detail::AllDigits(item, path)) detail::ThrowFirstNonDigit(item, i);
    length = std::min(length, detail::KeyLength(item.substr(0, detail::kCountedDigits), path));
  }
  return length;
}

void AppendKeyPrefix(std::string_view item, std::size_t length, std::string& out) {
  detail::AppendKeyPrefix(item, length, out);
}

}  // namespace quirkrank
