// Internal: what the first of two readings of the inputs found, for the
// second to hold its pieces against.

#ifndef QUIRKRANK_CLI_HASH_LOG_H_
#define QUIRKRANK_CLI_HASH_LOG_H_

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "input_chunks.h"
#include "records.h"
#include "temporary_file.h"

namespace quirkrank::cli {

/// What the first of two readings found of each of its pieces, in order, in
/// a temporary file, for the second, which cuts the same pieces: the hashes
/// of its bytes, to compare its pieces' with, and its items.
class HashLog {
 public:
  HashLog(const std::string& folder, std::size_t bufferBytes)
      : file_(folder), bufferBytes_(bufferBytes), writer_(file_, 0, bufferBytes) {}

  /// Appends the entry of the next piece.
  void Append(const std::vector<InputChunks::PartHash>& hashes, std::uint64_t items) {
    std::string entry;
    AppendVarint(items, entry);
    AppendVarint(hashes.size(), entry);
    for (const InputChunks::PartHash& part : hashes) {
      AppendVarint(part.source, entry);
      AppendNumber(part.hash, entry);
    }
    writer_.Append(entry);
    ++entries_;
  }

  /// From here on, the entries are read back in order.
  void Rewind() {
    // A buffer no larger than the log.
    const std::uint64_t bytes = writer_.Flush();
    reader_.emplace(file_, 0,
                    static_cast<std::size_t>(std::clamp<std::uint64_t>(bytes, 1, bufferBytes_)));
  }

  /// The next entry into `hashes` and `items`; false when every one has been read.
  bool Next(std::vector<InputChunks::PartHash>& hashes, std::uint64_t& items) {
    hashes.clear();
    if (entries_ == 0) return false;
    --entries_;
    items = reader_->TakeVarint();
    for (std::uint64_t parts = reader_->TakeVarint(); parts > 0; --parts) {
      const std::uint64_t source = reader_->TakeVarint();
      hashes.push_back({static_cast<std::size_t>(source), reader_->TakeNumber<std::uint64_t>()});
    }
    return true;
  }

 private:
  template <typename Number>
  static void AppendNumber(Number number, std::string& out) {
    out.append(reinterpret_cast<const char*>(&number), sizeof number);
  }
  TemporaryFile file_;
  std::size_t bufferBytes_;
  FileWriter writer_;
  std::optional<FileReader> reader_;
  std::uint64_t entries_ = 0;
};

/// Throws the failure of a second reading whose `piece`'s bytes are not those
/// that the first reading found there, as `piece.expected` holds them.
inline void CheckHashes(const InputChunks& input, const InputChunks::Piece& piece) {
  const std::vector<InputChunks::PartHash> hashes = InputChunks::HashesOf(piece);
  for (std::size_t k = 0; k < std::max(hashes.size(), piece.expected.size()); ++k) {
    if (k < hashes.size() && k < piece.expected.size() && hashes[k] == piece.expected[k]) continue;
    throw input.Changed(k < hashes.size() ? hashes[k].source : piece.expected[k].source);
  }
}

/// Throws the failure of a second reading that has read its last piece:
/// where `log` holds entries left (the first reading found more pieces),
/// or where a file has changed since it was opened (CheckUnchanged()).
inline void CheckReadingEnded(const InputChunks& input, HashLog& log) {
  std::vector<InputChunks::PartHash> more;
  std::uint64_t items = 0;
  if (log.Next(more, items)) throw input.Changed(more.empty() ? 0 : more.front().source);
  input.CheckUnchanged();
}

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_HASH_LOG_H_
