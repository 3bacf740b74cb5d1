// Internal: the files that hold the runs of an ordering beyond memory.

#ifndef QUIRKRANK_CLI_TEMPORARY_FILE_H_
#define QUIRKRANK_CLI_TEMPORARY_FILE_H_

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quirkrank::cli {

/// The folder that -T names, or else $TMPDIR, or else /tmp.
[[nodiscard]] std::string TemporaryFolderName(const std::optional<std::string>& requested);

/// Makes sure that files can be made in `folder`, by making one. Throws
/// CliError with status kTrouble, "FOLDER: " and the system's reason, when
/// they cannot.
void CheckTemporaryFolder(const std::string& folder);

/// A file without a name in a folder: readable and writable by its owner
/// only, and gone with its last descriptor, whichever way the program ends.
/// Every failure throws CliError with status kTrouble naming the folder and
/// the system's reason, as "/tmp: No space left on device".
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& folder);
  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&& other) noexcept;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  /// Writes `bytes` at `offset`.
  void WriteAt(std::uint64_t offset, std::string_view bytes);
  /// Sets aside room for the file's first `bytes` bytes, so that writes
  /// within them never find the folder full.
  void Reserve(std::uint64_t bytes);
  /// Gives the room of the `length` bytes at `offset`, which are no longer
  /// needed, back to the file system, where it takes it (a hole punched).
  void Release(std::uint64_t offset, std::uint64_t length) noexcept;
  /// Reads up to `size` bytes at `offset` into `into`; returns how many, 0 at the end.
  std::size_t ReadAt(std::uint64_t offset, char* into, std::size_t size);

 private:
  std::string folder_;
  int fd_ = -1;
};

/// Writes a file from `offset` on, through a buffer.
class FileWriter {
 public:
  FileWriter(TemporaryFile& file, std::uint64_t offset, std::size_t bufferSize);
  void Append(std::string_view bytes);
  template <typename Number>
  void AppendNumber(Number number) {
    Append(std::string_view(reinterpret_cast<const char*>(&number), sizeof number));
  }
  /// Where the next byte appended goes.
  [[nodiscard]] std::uint64_t Position() const noexcept { return written_ + buffer_.size(); }
  /// Writes `bytes` over bytes appended earlier, at `offset`.
  void PatchAt(std::uint64_t offset, std::string_view bytes);
  /// Writes what the buffer holds; returns where the writing ends.
  std::uint64_t Flush();

 private:
  TemporaryFile& file_;
  std::string buffer_;
  std::size_t bufferSize_;
  std::uint64_t written_ = 0;
};

/// Reads a file from `offset` on, through a buffer.
class FileReader {
 public:
  /// With `releasedEnd` above `offset`, the room of what it has read below
  /// `releasedEnd` is given back as it reads (TemporaryFile::Release()), but
  /// for the pages that it shares with what lies outside.
  FileReader(TemporaryFile& file, std::uint64_t offset, std::size_t bufferSize,
             std::uint64_t releasedEnd = 0);
  /// The next `size` bytes, valid until the next call. Throws
  /// std::runtime_error when the file ends before them.
  std::string_view Take(std::size_t size);
  /// Passes over the next `size` bytes without reading them.
  void Skip(std::uint64_t size);
  /// Where in the file the next byte taken stands.
  [[nodiscard]] std::uint64_t Position() const noexcept { return offset_ - (end_ - head_); }
  /// The file it reads.
  [[nodiscard]] TemporaryFile* File() const noexcept { return &file_; }
  template <typename Number>
  Number TakeNumber() {
    Number number;
    const std::string_view bytes = Take(sizeof number);
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(&number));
    return number;
  }
  /// A number that AppendVarint() (records.h) wrote.
  std::uint64_t TakeVarint() {
    std::uint64_t number = 0;
    for (unsigned shift = 0;; shift += 7) {
      if (head_ == end_ && !Fill(1)) throw std::runtime_error("a temporary file ended early");
      const auto byte = static_cast<unsigned char>(buffer_[head_++]);
      number |= std::uint64_t{byte & 0x7FU} << shift;
      if ((byte & 0x80U) == 0) return number;
    }
  }
  /// The next records (records.h), at least one and at most `count` (not
  /// 0), as many as the buffer holds; lowers `count` by their number. Valid
  /// until the next call.
  std::string_view TakeRecords(std::uint64_t& count);

 private:
  bool Fill(std::size_t wanted);

  TemporaryFile& file_;
  std::string buffer_;
  std::size_t bufferSize_;
  std::size_t head_ = 0;
  std::size_t end_ = 0;
  std::uint64_t offset_ = 0;
  std::uint64_t released_;     // the room from the start to here has been given back
  std::uint64_t releasedEnd_;  // and is given back up to here
};

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_TEMPORARY_FILE_H_
