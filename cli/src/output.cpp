#include "output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "cli_error.h"

namespace quirkrank::cli {
namespace {

// A pipe whose reader has gone ends a filter through SIGPIPE, which says
// nothing. Where the signal was ignored, and the write failed with EPIPE
// instead, the program ends the same way.
[[noreturn]] void EndAsOnAClosedPipe() {
  std::signal(SIGPIPE, SIG_DFL);
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &pipeSignal, nullptr);
  std::raise(SIGPIPE);
  std::_Exit(kTrouble);
}

void WriteAll(int fd, std::span<const std::string_view> pieces, const std::string& name) {
  // All the pieces in one call, as far as the system takes them: after a
  // part is written, the rest follows.
  std::vector<iovec> rest;
  rest.reserve(pieces.size());
  for (const std::string_view piece : pieces)
    if (!piece.empty()) rest.push_back({const_cast<char*>(piece.data()), piece.size()});
  std::size_t first = 0;
  while (first < rest.size()) {
    const std::size_t count = std::min<std::size_t>(rest.size() - first, IOV_MAX);
    const ssize_t written = writev(fd, rest.data() + first, static_cast<int>(count));
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) EndAsOnAClosedPipe();
      throw SystemError(name, errno);
    }
    auto done = static_cast<std::size_t>(written);
    for (; first < rest.size() && done >= rest[first].iov_len; ++first) done -= rest[first].iov_len;
    if (done > 0) {
      rest[first].iov_base = static_cast<char*>(rest[first].iov_base) + done;
      rest[first].iov_len -= done;
    }
  }
}

// A file descriptor that closes when it goes, for the paths that fail.
class OutputFile {
 public:
  explicit OutputFile(int fd) : fd_(fd) {}
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() {
    if (fd_ >= 0) close(fd_);
  }
  [[nodiscard]] int fd() const noexcept { return fd_; }
  // Closes it now; a close can report a write that failed.
  void Close(const std::string& name) {
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) throw SystemError(name, errno);
  }

 private:
  int fd_;
};

// The file that a symbolic link at `path` names, or `path` itself.
std::string ResolvedPath(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
  const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                             &std::free);
  return resolved ? std::string(resolved.get()) : path;
}

}  // namespace

void WriteToStandardOutput(std::span<const std::string_view> pieces) {
  WriteAll(STDOUT_FILENO, pieces, "standard output");
}

void WriteFileReplacing(const std::string& path, std::span<const std::string_view> pieces) {
  const std::string target = ResolvedPath(path);
  struct stat status {};
  const bool exists = stat(target.c_str(), &status) == 0;
  if (exists && !S_ISREG(status.st_mode)) {
    // A device or a pipe cannot be replaced, and must not be.
    OutputFile file(open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (file.fd() < 0) throw SystemError(path, errno);
    WriteAll(file.fd(), pieces, path);
    file.Close(path);
    return;
  }

  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temporary = (slash == std::string::npos ? "" : folder) + "." + name + ".XXXXXX";
  OutputFile file(mkostemp(temporary.data(), O_CLOEXEC));
  if (file.fd() < 0) {
    throw CliError(kTrouble, "cannot create a file in '" + folder + "': " + std::strerror(errno));
  }
  try {
    // The new file gets the permissions the old one had, or those a new
    // file would get; mkostemp makes it readable by its owner only.
    mode_t mode = status.st_mode & 07777;
    if (!exists) {
      const mode_t mask = umask(0);
      umask(mask);
      mode = 0666 & ~mask;
    }
    if (fchmod(file.fd(), mode) != 0) throw SystemError(path, errno);
    WriteAll(file.fd(), pieces, path);
    file.Close(path);
    if (rename(temporary.c_str(), target.c_str()) != 0) throw SystemError(path, errno);
  } catch (...) {
    unlink(temporary.c_str());
    throw;
  }
}

}  // namespace quirkrank::cli
