// Internal: the records of an ordering beyond memory, each an item's digits
// and a line break, found eight bytes at a time.

#ifndef QUIRKRANK_CLI_RECORDS_H_
#define QUIRKRANK_CLI_RECORDS_H_

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quirkrank::cli {

namespace records_detail {

constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kLineBreaks = 0x0A0A0A0A0A0A0A0AULL;

// The high bit of every byte of `word` that is a line break, and no other
// bit: exact for every byte, as no sum carries from one byte to the next.
inline std::uint64_t LineBreakBits(std::uint64_t word) {
  const std::uint64_t x = word ^ kLineBreaks;
  return ~(((x & kLowBits) + kLowBits) | x | kLowBits);
}

// The eight bytes at `bytes`, the first in the lowest bits.
inline std::uint64_t Load(const char* bytes) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, bytes, sizeof word);
  } else {
    for (int i = 7; i >= 0; --i) word = word << 8 | static_cast<unsigned char>(bytes[i]);
  }
  return word;
}

}  // namespace records_detail

/// Where the first `count` records of `bytes` end, or the last whole record
/// of `bytes` when it holds fewer; lowers `count` by the records passed.
/// Returns 0 when `bytes` holds no whole record.
inline std::size_t RecordsEnd(std::string_view bytes, std::uint64_t& count) {
  using namespace records_detail;
  std::size_t end = 0;
  std::size_t at = 0;
  const char* const data = bytes.data();
  for (; count > 0 && at + 8 <= bytes.size(); at += 8) {
    std::uint64_t bits = LineBreakBits(Load(data + at));
    // The flags' sum, in the top byte (without a popcount instruction to rely on).
    const std::uint64_t found = ((bits >> 7) * 0x0101010101010101ULL) >> 56;
    if (found == 0) continue;
    if (found < count) {
      count -= found;
      end = at + 8 - static_cast<std::size_t>(std::countl_zero(bits)) / 8;
      continue;
    }
    for (std::uint64_t k = 1; k < count; ++k) bits &= bits - 1;
    count = 0;
    return at + static_cast<std::size_t>(std::countr_zero(bits)) / 8 + 1;
  }
  for (; count > 0 && at < bytes.size(); ++at) {
    if (data[at] != '\n') continue;
    --count;
    end = at + 1;
  }
  return end;
}

/// Where the record that ends at `end` (just after its line break) begins in
/// `bytes`: just after the line break before it, or at 0.
inline std::size_t RecordBegin(std::string_view bytes, std::size_t end) {
  using namespace records_detail;
  std::size_t at = end - 1;  // the record's own line break
  const char* const data = bytes.data();
  while (at >= 8) {
    // The eight bytes before `at`.
    const std::uint64_t bits = LineBreakBits(Load(data + at - 8));
    if (bits != 0) return at - static_cast<std::size_t>(std::countl_zero(bits)) / 8;
    at -= 8;
  }
  while (at > 0 && data[at - 1] != '\n') --at;
  return at;
}

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_RECORDS_H_
