#include "output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli_error.h"

namespace quirkrank::cli {
namespace {

// A pipe whose reader has gone ends a filter through SIGPIPE, which says
// nothing. Where the signal was ignored, and the write failed with EPIPE
// instead, the program ends the same way.
[[noreturn]] void EndAsOnAClosedPipe() { EndBySignal(SIGPIPE); }

// Writes `pieces` to `fd`, at its offset, or at `at` of it.
void WriteAll(int fd, std::span<const std::string_view> pieces, const std::string& name,
              std::optional<std::uint64_t> at = {}) {
  // All the pieces in one call, as far as the system takes them: after a
  // part is written, the rest follows.
  std::vector<iovec> rest;
  rest.reserve(pieces.size());
  for (const std::string_view piece : pieces)
    if (!piece.empty()) rest.push_back({const_cast<char*>(piece.data()), piece.size()});
  std::size_t first = 0;
  while (first < rest.size()) {
    const std::size_t count = std::min<std::size_t>(rest.size() - first, IOV_MAX);
    const ssize_t written =
        at ? pwritev(fd, rest.data() + first, static_cast<int>(count), static_cast<off_t>(*at))
           : writev(fd, rest.data() + first, static_cast<int>(count));
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) EndAsOnAClosedPipe();
      throw SystemError(name, errno);
    }
    if (at) *at += static_cast<std::uint64_t>(written);
    auto done = static_cast<std::size_t>(written);
    for (; first < rest.size() && done >= rest[first].iov_len; ++first) done -= rest[first].iov_len;
    if (done > 0) {
      rest[first].iov_base = static_cast<char*>(rest[first].iov_base) + done;
      rest[first].iov_len -= done;
    }
  }
}

// The descriptor that `path` names by itself, as /dev/fd/N and
// /proc/self/fd/N do, or -1. Their files are the descriptors' own, so the
// name cannot be told from the file by what lstat says of it.
int NamedDescriptor(std::string_view path) {
  const std::string self = "/proc/" + std::to_string(getpid()) + "/fd/";
  for (const std::string_view folder :
       {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
        std::string_view("/proc/thread-self/fd/"), std::string_view(self)}) {
    if (!path.starts_with(folder)) continue;
    const std::string_view number = path.substr(folder.size());
    int fd = -1;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), fd);
    if (error == std::errc() && end == number.data() + number.size() && !number.empty() &&
        fcntl(fd, F_GETFD) >= 0)
      return fd;
  }
  return -1;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Where the links that start at `path` lead: a descriptor, or the last name,
// with what lstat says of it (st_mode 0 when nothing is there).
struct Destination {
  int descriptor = -1;
  std::string path;
  struct stat status {};
};

Destination Follow(const std::string& name) {
  if (name.empty()) throw SystemError(name, ENOENT);
  Destination destination;
  destination.path = name;
  // As many links as the system follows in one name.
  constexpr int kMostLinks = 40;
  for (int hop = 0;; ++hop) {
    if (destination.descriptor = NamedDescriptor(destination.path); destination.descriptor >= 0)
      return destination;
    if (lstat(destination.path.c_str(), &destination.status) != 0) {
      if (errno != ENOENT) throw SystemError(name, errno);
      destination.status.st_mode = 0;
      return destination;
    }
    if (!S_ISLNK(destination.status.st_mode)) return destination;
    if (hop == kMostLinks) throw SystemError(name, ELOOP);
    std::vector<char> link(static_cast<std::size_t>(destination.status.st_size) + PATH_MAX);
    const ssize_t length = readlink(destination.path.c_str(), link.data(), link.size());
    if (length < 0) throw SystemError(name, errno);
    const std::string next(link.data(), static_cast<std::size_t>(length));
    destination.path = next.starts_with('/') ? next : FolderOf(destination.path) + next;
  }
}

}  // namespace

ResultOutput::ResultOutput(const std::optional<std::string>& path)
    : name_(path ? *path : "standard output") {
  if (!path) {
    fd_ = STDOUT_FILENO;
    return;
  }
  const Destination destination = Follow(*path);
  if (destination.descriptor >= 0) {
    fd_ = destination.descriptor;
    return;
  }
  const mode_t type = destination.status.st_mode & S_IFMT;
  if (type != 0 && type != S_IFREG) {
    // A device or a pipe cannot be replaced, and must not be.
    fd_ = open(destination.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) throw SystemError(name_, errno);
    ownsDescriptor_ = true;
    return;
  }

  // A file without a name in the target's folder, which Commit() names,
  // so that no death of the program leaves it behind; where the folder's
  // file system has none, or the program cannot name one (without /proc), a
  // file of a short name of its own, so that every name the folder takes
  // works, which the ending signals remove.
  folder_ = FolderOf(destination.path);
  const std::string folder = folder_.empty() ? "." : folder_;
#if defined(O_TMPFILE)
  if (access("/proc/self/fd", X_OK) == 0) {
    fd_ = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    unnamed_ = fd_ >= 0;
  }
#endif
  if (!unnamed_) {
    std::string temporary = folder_ + ".quirkrank-XXXXXX";
    const EndingSignalsHeld held;
    fd_ = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd_ < 0)
      throw CliError(kTrouble, "cannot create a file in '" + folder + "': " + std::strerror(errno));
    temporary_ = temporary;
    removedOnSignal_ = std::make_unique<RemovedOnSignal>(temporary_);
  }
  ownsDescriptor_ = true;
  target_ = destination.path;
  // The new file gets the permissions the old one had, or those a new file
  // would get; mkostemp makes it readable by its owner only.
  mode_t mode = destination.status.st_mode & 07777;
  if (type == 0) {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(fd_, mode) != 0) {
    const int error = errno;
    Discard();
    throw SystemError(name_, error);
  }
}

ResultOutput::~ResultOutput() { Discard(); }

void ResultOutput::Discard() noexcept {
  if (ownsDescriptor_) close(fd_);
  ownsDescriptor_ = false;
  if (!temporary_.empty()) {
    const EndingSignalsHeld held;
    unlink(temporary_.c_str());
    temporary_.clear();
    removedOnSignal_.reset();
  }
}

void ResultOutput::Write(std::span<const std::string_view> pieces) { WriteAll(fd_, pieces, name_); }

bool ResultOutput::TakesPlaces() {
  if (start_) return true;
  struct stat status {};
  const int flags = fcntl(fd_, F_GETFL);
  if (fstat(fd_, &status) != 0 || flags < 0 || (flags & O_APPEND) != 0) return false;
  if (!S_ISREG(status.st_mode) && !S_ISCHR(status.st_mode) && !S_ISBLK(status.st_mode))
    return false;
  // A terminal takes no place.
  const off_t start = lseek(fd_, 0, SEEK_CUR);
  if (start < 0) return false;
  start_ = static_cast<std::uint64_t>(start);
  return true;
}

void ResultOutput::WriteAt(std::uint64_t place, std::span<const std::string_view> pieces) {
  WriteAll(fd_, pieces, name_, *start_ + place);
}

void ResultOutput::EndAt(std::uint64_t bytes) {
  if (lseek(fd_, static_cast<off_t>(*start_ + bytes), SEEK_SET) < 0)
    throw SystemError(name_, errno);
}

void ResultOutput::Commit() {
  if (!ownsDescriptor_) return;
  const EndingSignalsHeld held;
  if (unnamed_) NameNewFile();
  // A close can report a write that failed.
  ownsDescriptor_ = false;
  if (close(fd_) != 0) throw SystemError(name_, errno);
  if (temporary_.empty()) return;
  if (rename(temporary_.c_str(), target_.c_str()) != 0) throw SystemError(name_, errno);
  temporary_.clear();
  removedOnSignal_.reset();
}

void ResultOutput::NameNewFile() {
  // A name cannot be given over an existing one, so the file gets a short
  // one of its own first, which the rename then gives up; the ending
  // signals are held, and remove it, in between.
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  for (unsigned attempt = 0;; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".quirkrank-%06x",
                  (static_cast<unsigned>(getpid()) * 2654435761U + attempt * 40503U) & 0xFFFFFFU);
    const std::string temporary = folder_ + suffix;
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporary_ = temporary;
      removedOnSignal_ = std::make_unique<RemovedOnSignal>(temporary_);
      unnamed_ = false;
      return;
    }
    if (errno != EEXIST || attempt == 1000) throw SystemError(name_, errno);
  }
}

}  // namespace quirkrank::cli
