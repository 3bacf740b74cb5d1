#include "input.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>

#include "cli_error.h"

namespace quirkrank::cli {
namespace {

// Pipes and files of unknown size are read a block of at least this size at a time.
constexpr std::size_t kMinimumBlock = std::size_t{1} << 20;
// Linux reads at most this much in one call.
constexpr std::size_t kMaximumRead = 0x7FFFF000;

// Closes a file that this program opened, and leaves standard input open.
class InputFile {
 public:
  explicit InputFile(int fd) : fd_(fd) {}
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() {
    if (fd_ != STDIN_FILENO) close(fd_);
  }
  [[nodiscard]] int fd() const noexcept { return fd_; }

 private:
  int fd_;
};

}  // namespace

InputText InputText::Read(std::span<const std::string> files) {
  InputText input;
  input.sources_.reserve(files.size());
  for (const std::string& name : files) {
    int fd = STDIN_FILENO;
    if (name != "-") {
      fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) throw SystemError(name, errno);
    }
    const InputFile file(fd);
    if (!input.sources_.empty()) {
      input.Reserve(1);
      input.data_.get()[input.size_++] = '\n';
    }
    input.sources_.push_back({name, input.size_});
    input.ReadFile(name, file.fd());
  }
  return input;
}

void InputText::Reserve(std::size_t free) {
  if (capacity_ - size_ >= free) return;
  if (free > SIZE_MAX - size_) throw std::bad_alloc();
  const std::size_t wanted = std::max(size_ + free, capacity_ < SIZE_MAX / 2 ? 2 * capacity_ : 0);
  char* block = static_cast<char*>(std::realloc(data_.get(), wanted));
  if (block == nullptr) throw std::bad_alloc();
  static_cast<void>(data_.release());
  data_.reset(block);
  capacity_ = wanted;
#if defined(MADV_HUGEPAGE)
  // The block is written once from end to end; in huge pages that costs one
  // fault per 2 MiB instead of one per 4 KiB. The advice takes whole pages,
  // and malloc's block starts inside one.
  if (constexpr std::size_t kHugeBlock = std::size_t{4} << 20; wanted >= kHugeBlock) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t firstPage = (start + page - 1) & ~(page - 1);
    madvise(reinterpret_cast<void*>(firstPage), start + wanted - firstPage, MADV_HUGEPAGE);
  }
#endif
}

void InputText::ReadFile(const std::string& name, int fd) {
  // A regular file is read whole at once, into room for all of it and one
  // byte more, where the read that finds its end lands.
  // Anything else gets room for a large block before every read.
  struct stat status {};
  std::size_t block = kMinimumBlock;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    Reserve(static_cast<std::size_t>(status.st_size) + 1);
    block = 1;
  }
  for (;;) {
    Reserve(block);
    const std::size_t room = std::min(capacity_ - size_, kMaximumRead);
    const ssize_t count = read(fd, data_.get() + size_, room);
    if (count == 0) return;
    if (count < 0) {
      if (errno == EINTR) continue;
      throw SystemError(name, errno);
    }
    size_ += static_cast<std::size_t>(count);
  }
}

InputText::Place InputText::Locate(std::size_t offset) const {
  const auto after = std::upper_bound(
      sources_.begin(), sources_.end(), offset,
      [](std::size_t wanted, const Source& source) { return wanted < source.begin; });
  const Source& source = *(after - 1);
  const char* text = data_.get();
  const auto breaks = std::count(text + source.begin, text + offset, '\n');
  return {source.name, static_cast<std::size_t>(breaks) + 1};
}

}  // namespace quirkrank::cli
