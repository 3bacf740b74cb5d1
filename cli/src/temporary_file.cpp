#include "temporary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "cli_error.h"
#include "records.h"
#include "signals.h"

namespace quirkrank::cli {

std::string TemporaryFolderName(const std::optional<std::string>& requested) {
  if (requested) return *requested;
  const char* environment = std::getenv("TMPDIR");
  // A TMPDIR that is set but empty counts as unset.
  if (environment != nullptr && *environment != '\0') return environment;
  return "/tmp";
}

void CheckTemporaryFolder(const std::string& folder) { static_cast<void>(TemporaryFile(folder)); }

TemporaryFile::TemporaryFile(const std::string& folder) : folder_(folder) {
  // With an empty folder, the name built below would begin with "/" and so lie in the root folder.
  if (folder.empty()) throw SystemError(folder, ENOENT);
#if defined(O_TMPFILE)
  fd_ = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ >= 0) return;
  // File systems without unnamed files say so in several ways; the rest
  // fail for the folder, as the named file below does too.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) throw SystemError(folder, errno);
#endif
  std::string name = folder + (folder.ends_with('/') ? "" : "/") + "quirkrank-XXXXXX";
  // The name lives only between these two calls, while the ending signals wait.
  const EndingSignalsHeld held;
  fd_ = mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) throw SystemError(folder, errno);
  // The file lives on through fd_ alone and goes when that is closed.
  unlink(name.c_str());
}

// The source is left with -1, which its destructor does not close.
TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : folder_(std::move(other.folder_)), fd_(std::exchange(other.fd_, -1)) {}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    folder_ = std::move(other.folder_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

TemporaryFile::~TemporaryFile() {
  if (fd_ >= 0) close(fd_);
}

// pwrite() may take only part: of 10 bytes at offset 100, a write of 4 leaves 6 to go at 104.
void TemporaryFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (written < 0) {
      if (errno == EINTR) continue;
      throw SystemError(folder_, errno);
    }
    // A write that took nothing has met the end of the room.
    if (written == 0) throw SystemError(folder_, ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += static_cast<std::uint64_t>(written);
  }
}

void TemporaryFile::Reserve(std::uint64_t bytes) {
  if (bytes == 0) return;
  // Where the file system cannot set room aside, glibc writes it.
  const int error = posix_fallocate(fd_, 0, static_cast<off_t>(bytes));
  if (error != 0) throw SystemError(folder_, error);
}

void TemporaryFile::Release(std::uint64_t offset, std::uint64_t length) noexcept {
#if defined(FALLOC_FL_PUNCH_HOLE)
  // Where the file system cannot, the room stays taken until the file goes.
  static_cast<void>(fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                              static_cast<off_t>(offset), static_cast<off_t>(length)));
#else
  static_cast<void>(offset);
  static_cast<void>(length);
#endif
}

// May return fewer bytes than asked for before the end, so callers ask again; only 0 means the
// end.
std::size_t TemporaryFile::ReadAt(std::uint64_t offset, char* into, std::size_t size) {
  for (;;) {
    const ssize_t count = pread(fd_, into, size, static_cast<off_t>(offset));
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) throw SystemError(folder_, errno);
  }
}

FileWriter::FileWriter(TemporaryFile& file, std::uint64_t offset, std::size_t bufferSize)
    : file_(file), bufferSize_(bufferSize), written_(offset) {
  buffer_.reserve(bufferSize_);
}

void FileWriter::Append(std::string_view bytes) {
  // With a buffer of 8 holding 6, 2 more bytes just fit, while 3 flush the 6 first and are then
  // buffered alone.
  if (buffer_.size() + bytes.size() > bufferSize_) {
    Flush();
    // Pieces that would fill the buffer by themselves skip it; the flush above has already written
    // the earlier bytes, so the order holds.
    if (bytes.size() >= bufferSize_) {
      file_.WriteAt(written_, bytes);
      written_ += bytes.size();
      return;
    }
  }
  buffer_.append(bytes);
}

void FileWriter::PatchAt(std::uint64_t offset, std::string_view bytes) {
  if (offset >= written_) {
    std::copy(bytes.begin(), bytes.end(),
              buffer_.begin() + static_cast<std::ptrdiff_t>(offset - written_));
    return;
  }
  // What lies beyond the written part is in the buffer.
  const auto inFile =
      static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), written_ - offset));
  file_.WriteAt(offset, bytes.substr(0, inFile));
  std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(inFile), bytes.end(), buffer_.begin());
}

std::uint64_t FileWriter::Flush() {
  file_.WriteAt(written_, buffer_);
  written_ += buffer_.size();
  buffer_.clear();
  return written_;
}

namespace {

// The room that is given back goes in whole pages of this size or less.
constexpr std::uint64_t kReleasedPage = 4096;

}  // namespace

FileReader::FileReader(TemporaryFile& file, std::uint64_t offset, std::size_t bufferSize,
                       std::uint64_t releasedEnd)
    : file_(file),
      bufferSize_(bufferSize),
      offset_(offset),
      released_((offset + kReleasedPage - 1) / kReleasedPage * kReleasedPage),
      releasedEnd_(releasedEnd / kReleasedPage * kReleasedPage) {}

bool FileReader::Fill(std::size_t wanted) {
  // Keeps what is left, moved to the start, and reads behind it.
  if (head_ > 0) {
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(head_),
              buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
    end_ -= head_;
    head_ = 0;
  }
  if (buffer_.size() < std::max(wanted, bufferSize_)) buffer_.resize(std::max(wanted, bufferSize_));
  const std::size_t count = file_.ReadAt(offset_, buffer_.data() + end_, buffer_.size() - end_);
  offset_ += count;
  end_ += count;
  if (const std::uint64_t read = std::min(offset_ / kReleasedPage * kReleasedPage, releasedEnd_);
      read > released_) {
    file_.Release(released_, read - released_);
    released_ = read;
  }
  return count > 0;
}

void FileReader::Skip(std::uint64_t size) {
  const std::size_t held = end_ - head_;
  if (size <= held) {
    head_ += static_cast<std::size_t>(size);
    return;
  }
  offset_ += size - held;
  head_ = end_ = 0;
}

std::string_view FileReader::Take(std::size_t size) {
  // One Fill() may bring only part of `size`, hence the loop.
  while (end_ - head_ < size)
    if (!Fill(size)) throw std::runtime_error("a temporary file ended early");
  const std::string_view bytes(buffer_.data() + head_, size);
  head_ += size;
  return bytes;
}

std::string_view FileReader::TakeRecords(std::uint64_t& count) {
  for (;;) {
    const std::string_view held(buffer_.data() + head_, end_ - head_);
    const std::size_t end = RecordsEnd(held, count);
    if (end > 0) {
      head_ += end;
      return held.substr(0, end);
    }
    // The buffer holds no whole record: read on, into room for the one
    // that begins here, once its size is known.
    const std::size_t size = RecordSize(held, 0);
    // Asking for more than twice what is held makes room on every round: 50 bytes held ask for at
    // least 101, none for at least 1.
    if (!Fill(std::max(size, 2 * held.size() + 1)))
      throw std::runtime_error("a temporary file ended early");
  }
}

}  // namespace quirkrank::cli
