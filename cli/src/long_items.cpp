/*
 * Packs decimal digits two to a byte into a temporary file and unpacks them again piece by piece.
 * An item is written by Begin(), any number of Append() calls and End(), one item at a time, since
 * all share packed_, halfByte_ and end_. ReadItem() needs the offset from Begin() and the digit
 * count, which the file does not hold.
 */
#include "long_items.h"

#include <algorithm>
#include <stdexcept>

#include "records.h"

namespace quirkrank::cli {

LongItemStore::LongItemStore(std::string folder, std::size_t bufferBytes)
    : folder_(std::move(folder)), bufferBytes_(std::max<std::size_t>(bufferBytes, 64)) {}

std::uint64_t LongItemStore::Begin() {
  if (!file_) file_.emplace(folder_);
  packed_.clear();
  halfByte_ = false;
  // End() leaves no half byte behind, so every item starts on a whole byte.
  return end_;
}

void LongItemStore::Append(std::string_view digits) {
  std::size_t k = 0;
  // An earlier call ended on an odd digit: "123" then "45" leaves 0x12 0x30, and the 4 makes the
  // last byte 0x34.
  if (halfByte_ && !digits.empty()) {
    packed_.back() = static_cast<char>(packed_.back() | (digits[0] - '0'));
    halfByte_ = false;
    k = 1;
  }
  for (; k < digits.size();) {
    if (packed_.size() >= bufferBytes_ && !halfByte_) Flush();
    // The cap keeps packed_ within twice bufferBytes_, however long `digits` is.
    const std::size_t pairs = std::min((digits.size() - k) / 2, bufferBytes_);
    for (std::size_t p = 0; p < pairs; ++p, k += 2)
      packed_ += static_cast<char>((digits[k] - '0') * 16 + (digits[k + 1] - '0'));
    if (k + 1 == digits.size()) {
      packed_ += static_cast<char>((digits[k] - '0') * 16);
      halfByte_ = true;
      ++k;
    }
  }
}

void LongItemStore::End() {
  // The last byte is whole now, its low half 0 for an odd count.
  halfByte_ = false;
  Flush();
}

void LongItemStore::Flush() {
  // A byte that holds one digit yet stays in the buffer for the next one.
  const std::size_t whole = packed_.size() - (halfByte_ ? 1 : 0);
  file_->WriteAt(end_, std::string_view(packed_).substr(0, whole));
  end_ += whole;
  packed_.erase(0, whole);
}

void LongItemStore::ReadItem(std::uint64_t offset, std::uint64_t digits,
                             const std::function<void(std::string_view)>& write) {
  std::string packed;
  while (digits > 0) {
    const std::uint64_t pieceDigits =
        std::min<std::uint64_t>(digits, 2 * std::uint64_t{bufferBytes_});
    // Only the last piece can be odd: 5 digits take 3 bytes, and the padding half is cut off
    // before write().
    const auto bytes = static_cast<std::size_t>((pieceDigits + 1) / 2);
    packed.resize(bytes);
    for (std::size_t done = 0; done < bytes;) {
      const std::size_t count = file_->ReadAt(offset + done, packed.data() + done, bytes - done);
      if (count == 0) throw std::runtime_error("a temporary file ended early");
      done += count;
    }
    unpacked_.resize(2 * bytes + kUnpackSlack);
    UnpackDigits(reinterpret_cast<const unsigned char*>(packed.data()),
                 static_cast<std::size_t>(pieceDigits), unpacked_.data());
    write(std::string_view(unpacked_).substr(0, static_cast<std::size_t>(pieceDigits)));
    offset += bytes;
    digits -= pieceDigits;
  }
}

}  // namespace quirkrank::cli
