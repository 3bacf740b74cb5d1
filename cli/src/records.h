// Internal: how the runs of an ordering beyond memory hold their members:
// batches of records, each record an item's digits packed two to a byte.

#ifndef QUIRKRANK_CLI_RECORDS_H_
#define QUIRKRANK_CLI_RECORDS_H_

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace quirkrank::cli {

/// Appends `number` to `out` in as few bytes as it needs: seven bits a
/// byte, the lowest first, the high bit set in every byte but the last.
inline void AppendVarint(std::uint64_t number, std::string& out) {
  for (; number >= 0x80; number >>= 7) out += static_cast<char>((number & 0x7F) | 0x80);
  out += static_cast<char>(number);
}

/// Reads a number that AppendVarint() wrote at `at` of `bytes`, and moves
/// `at` past it. Returns false, and leaves `at`, when `bytes` ends first.
inline bool ReadVarint(std::string_view bytes, std::size_t& at, std::uint64_t& number) {
  number = 0;
  for (std::size_t place = at, shift = 0; place < bytes.size(); ++place, shift += 7) {
    const auto byte = static_cast<unsigned char>(bytes[place]);
    number |= std::uint64_t{byte & 0x7FU} << shift;
    if ((byte & 0x80U) == 0) {
      at = place + 1;
      return true;
    }
  }
  return false;
}

/// A record: the item's digit count (a varint), then its digits two to a
/// byte, the first in the high half, and a last half byte of 0 when the
/// count is odd. A record of n digits takes (n + 1) / 2 bytes and its count's.
inline void AppendRecord(std::string_view digits, std::string& out) {
  AppendVarint(digits.size(), out);
  std::size_t k = 0;
  for (; k + 1 < digits.size(); k += 2)
    out += static_cast<char>((digits[k] - '0') * 16 + (digits[k + 1] - '0'));
  if (k < digits.size()) out += static_cast<char>((digits[k] - '0') * 16);
}

/// The size of the record of an item of `digits` digits: its count's
/// varint and the digits two to a byte.
inline std::size_t PackedRecordSize(std::uint64_t digits) {
  std::size_t countBytes = 1;
  for (std::uint64_t rest = digits; rest >= 0x80; rest >>= 7) ++countBytes;
  return countBytes + static_cast<std::size_t>((digits + 1) / 2);
}

/// The size of the record that begins at `at` of `bytes`, which may hold
/// less of it; 0 when `bytes` ends within its digit count.
inline std::size_t RecordSize(std::string_view bytes, std::size_t at) {
  // Counts below 128 take one byte: the common case without a loop.
  if (at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 0x80)
    return 1 + (std::size_t{static_cast<unsigned char>(bytes[at])} + 1) / 2;
  std::size_t place = at;
  std::uint64_t digits = 0;
  if (!ReadVarint(bytes, place, digits)) return 0;
  return place - at + static_cast<std::size_t>((digits + 1) / 2);
}

/// Where the first `count` records of `bytes` end, or the last whole record
/// of `bytes` when it holds fewer; lowers `count` by the records passed.
/// Returns 0 when `bytes` holds no whole record.
inline std::size_t RecordsEnd(std::string_view bytes, std::uint64_t& count) {
  std::size_t at = 0;
  while (count > 0) {
    const std::size_t size = RecordSize(bytes, at);
    if (size == 0 || size > bytes.size() - at) break;
    at += size;
    --count;
  }
  return at;
}

/// Writes the digits of the whole record at `record` to `out`, which has
/// room for them and one byte more; returns how many were written.
inline std::size_t UnpackRecord(const char* record, char* out) {
  // Two digits for every byte, from a table.
  static constexpr auto kPairs = [] {
    std::array<std::array<char, 2>, 256> pairs{};
    for (unsigned byte = 0; byte < 256; ++byte)
      pairs[byte] = {static_cast<char>('0' + (byte >> 4)), static_cast<char>('0' + (byte & 15))};
    return pairs;
  }();
  std::uint64_t digits = 0;
  std::size_t at = 0;
  // The record is whole, so that its count ends within it.
  ReadVarint(std::string_view(record, 10), at, digits);
  const auto* packed = reinterpret_cast<const unsigned char*>(record + at);
  const auto count = static_cast<std::size_t>(digits);
  for (std::size_t k = 0; k < count; k += 2) std::memcpy(out + k, kPairs[*packed++].data(), 2);
  return count;
}

/// A batch's header in a run: the growth of b since the batch before (since
/// 0 for the first) and the batch's size. Both go in one varint, twice the
/// growth and 1 when the size is not 1, and then the size in one more: most
/// batches hold one member, and their growth is small.
inline void AppendBatchHeader(std::uint64_t growth, std::uint64_t size, std::string& out) {
  AppendVarint(growth * 2 + (size != 1 ? 1 : 0), out);
  if (size != 1) AppendVarint(size, out);
}

/// Reads a header that AppendBatchHeader() wrote from `reader`, which takes
/// varints (FileReader); returns the growth and the size.
template <typename Reader>
std::pair<std::uint64_t, std::uint64_t> TakeBatchHeader(Reader& reader) {
  const std::uint64_t code = reader.TakeVarint();
  return {code / 2, (code & 1) != 0 ? reader.TakeVarint() : 1};
}

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_RECORDS_H_
