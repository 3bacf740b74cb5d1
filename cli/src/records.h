// Internal: how the runs of an ordering beyond memory hold their members:
// batches of records, each record an item's digits packed two to a byte.

#ifndef QUIRKRANK_CLI_RECORDS_H_
#define QUIRKRANK_CLI_RECORDS_H_

#include <algorithm>
#include <bit>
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

/// The most digits of an item that a record holds: a longer item's digits
/// are kept apart, packed the same way, in the store of long items
/// (long_items.h), and its record refers to them. So no record is longer
/// than half this, which every buffer that holds records has room for.
inline constexpr std::size_t kMostHeldDigits = std::size_t{64} << 10;

/// Writes `number` as AppendVarint() does at `out`; returns where it ends.
inline char* PutVarint(std::uint64_t number, char* out) {
  for (; number >= 0x80; number >>= 7) *out++ = static_cast<char>((number & 0x7F) | 0x80);
  *out++ = static_cast<char>(number);
  return out;
}

/// A record: a varint of twice the item's digit count, plus one when the
/// digits are kept apart; then either the digits two to a byte, the first in
/// the high half, and a last half byte of 0 when the count is odd, or the
/// eight bytes of where the digits begin in the store of long items. A
/// record of n digits held takes (n + 1) / 2 bytes and its count's.
///
/// Writes the record of `digits`, held, at `out`, which has room for
/// PackedRecordSize() bytes; returns where it ends.
inline char* PutRecord(std::string_view digits, char* out) {
  out = PutVarint(2 * std::uint64_t{digits.size()}, out);
  std::size_t k = 0;
  for (; k + 1 < digits.size(); k += 2)
    *out++ = static_cast<char>((digits[k] - '0') * 16 + (digits[k + 1] - '0'));
  if (k < digits.size()) *out++ = static_cast<char>((digits[k] - '0') * 16);
  return out;
}

/// Appends the record of an item of `digits` digits that are kept apart at
/// `offset` of the store of long items.
inline void AppendReference(std::uint64_t digits, std::uint64_t offset, std::string& out) {
  AppendVarint(2 * digits + 1, out);
  for (int byte = 0; byte < 8; ++byte) out += static_cast<char>((offset >> (8 * byte)) & 0xFF);
}

/// The bytes of a varint of `number`.
inline std::size_t VarintSize(std::uint64_t number) {
  std::size_t size = 1;
  for (; number >= 0x80; number >>= 7) ++size;
  return size;
}

/// The size of the record of an item of `digits` digits that it holds.
inline std::size_t PackedRecordSize(std::uint64_t digits) {
  return VarintSize(2 * digits) + static_cast<std::size_t>((digits + 1) / 2);
}

/// The size of the record of an item of `digits` digits kept apart.
inline std::size_t ReferenceSize(std::uint64_t digits) { return VarintSize(2 * digits + 1) + 8; }

/// The size of the record that begins at `at` of `bytes`, which may hold
/// less of it; 0 when `bytes` ends within its digit count.
inline std::size_t RecordSize(std::string_view bytes, std::size_t at) {
  // Items of fewer than 64 digits held take one byte for their count: the
  // common case without a loop.
  if (at < bytes.size() && (static_cast<unsigned char>(bytes[at]) & 0x81) == 0)
    return 1 + (std::size_t{static_cast<unsigned char>(bytes[at])} / 2 + 1) / 2;
  std::size_t place = at;
  std::uint64_t code = 0;
  if (!ReadVarint(bytes, place, code)) return 0;
  return place - at + ((code & 1) != 0 ? 8 : static_cast<std::size_t>((code / 2 + 1) / 2));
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

/// What a whole record says: the item's digit count, and where its digits
/// are: packed two to a byte at `packed`, or kept apart at `offset` of the
/// store of long items.
struct RecordDigits {
  std::uint64_t digits = 0;
  const unsigned char* packed = nullptr;  // null when kept apart
  std::uint64_t offset = 0;
};

/// Reads the whole record at `record`.
inline RecordDigits ReadRecord(const char* record) {
  RecordDigits read;
  std::uint64_t code = static_cast<unsigned char>(record[0]);
  std::size_t at = 1;
  if (code >= 0x80) {
    at = 0;
    // The record is whole, so that its count ends within it.
    ReadVarint(std::string_view(record, 10), at, code);
  }
  read.digits = code / 2;
  const auto* bytes = reinterpret_cast<const unsigned char*>(record + at);
  if ((code & 1) == 0) {
    read.packed = bytes;
  } else {
    for (int byte = 0; byte < 8; ++byte) read.offset |= std::uint64_t{bytes[byte]} << (8 * byte);
  }
  return read;
}

/// How many bytes beyond its digits UnpackBytes() may write.
inline constexpr std::size_t kUnpackSlack = 8;

/// Writes the 2 x `bytes` digits packed two to a byte in `bytes` bytes at
/// `packed` to `out`, which has room for them and kUnpackSlack bytes more:
/// eight digits at a time, from four bytes spread to one nibble a byte.
/// The loop's turns depend on `bytes` alone, so that where it is the same
/// for many records (slots of one width) the branches are foreseen.
inline void UnpackBytes(const unsigned char* packed, std::size_t bytes, char* out) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kNibbles = 0x000F000F000F000FULL;
    for (std::size_t k = 0; k < bytes; k += 4) {
      const std::size_t taken = std::min<std::size_t>(bytes - k, 4);
      std::uint64_t word = 0;
      for (std::size_t b = 0; b < taken; ++b) word |= std::uint64_t{packed[k + b]} << (16 * b);
      // Each byte in a lane of 16 bits: its high digit first, in the lane's low byte.
      const std::uint64_t text =
          (((word >> 4) & kNibbles) | ((word & kNibbles) << 8)) + 0x3030303030303030ULL;
      std::memcpy(out + 2 * k, &text, sizeof text);
    }
  } else {
    for (std::size_t k = 0; k < bytes; ++k) {
      out[2 * k] = static_cast<char>('0' + (packed[k] >> 4));
      out[2 * k + 1] = static_cast<char>('0' + (packed[k] & 15));
    }
  }
}

/// Writes the digits of `count` digits packed two to a byte at `packed` to
/// `out`, which has room for them and kUnpackSlack bytes more.
inline void UnpackDigits(const unsigned char* packed, std::size_t count, char* out) {
  UnpackBytes(packed, (count + 1) / 2, out);
}

/// A batch's header in a run: the growth of b since the batch before (since
/// 0 for the first) and the batch's size. Both go in one varint, twice the
/// growth and 1 when the size is not 1, and then the size in one more: most
/// batches hold one member, and their growth is small.
inline void AppendBatchHeader(std::uint64_t growth, std::uint64_t size, std::string& out) {
  AppendVarint(growth * 2 + (size != 1 ? 1 : 0), out);
  if (size != 1) AppendVarint(size, out);
}

/// The bytes of the header that AppendBatchHeader() appends.
inline std::size_t BatchHeaderSize(std::uint64_t growth, std::uint64_t size) {
  return VarintSize(growth * 2 + (size != 1 ? 1 : 0)) + (size != 1 ? VarintSize(size) : 0);
}

/// Writes the header that AppendBatchHeader() appends at `out`; returns
/// where it ends.
inline char* PutBatchHeader(std::uint64_t growth, std::uint64_t size, char* out) {
  out = PutVarint(growth * 2 + (size != 1 ? 1 : 0), out);
  return size != 1 ? PutVarint(size, out) : out;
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
