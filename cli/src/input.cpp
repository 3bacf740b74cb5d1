#include "input.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <numeric>
#include <vector>

#include "cli_error.h"
#include "quirkrank/platform/parallel.h"

namespace quirkrank::cli {
namespace {

// Pipes and files of unknown size are read a block of at least this size at a time.
constexpr std::size_t kMinimumBlock = std::size_t{1} << 20;
// Linux reads at most this much in one call.
constexpr std::size_t kMaximumRead = 0x7FFFF000;
// A regular file has at least this many bytes for each thread that reads a
// piece of it: the threads share the copying and the kernel's clearing of
// the fresh pages they copy into.
constexpr std::size_t kPieceBytes = std::size_t{8} << 20;

// Reads the `size` bytes at `offset` of the regular file `fd` into `into`, in
// pieces on several threads, and leaves the file's position where it was.
// Returns false when the file ended before them, as one that shrank while it
// was read does. Throws CliError naming the file when a read fails.
bool ReadInPieces(const std::string& name, int fd, off_t offset, char* into, std::size_t size) {
  const std::size_t pieces =
      std::max<std::size_t>(1, std::min(platform::UsableProcessors(), size / kPieceBytes));
  struct Outcome {
    int error = 0;
    bool complete = false;
  };
  std::vector<Outcome> outcomes(pieces);
  platform::ForEachPieceOf(size, pieces, [&](std::size_t piece, std::size_t done, std::size_t end) {
    while (done < end) {
      const ssize_t count = pread(fd, into + done, std::min(end - done, kMaximumRead),
                                  offset + static_cast<off_t>(done));
      if (count == 0) return;
      if (count < 0) {
        if (errno == EINTR) continue;
        outcomes[piece].error = errno;
        return;
      }
      done += static_cast<std::size_t>(count);
    }
    outcomes[piece].complete = true;
  });
  for (const Outcome& outcome : outcomes)
    if (outcome.error != 0) throw SystemError(name, outcome.error);
  return std::all_of(outcomes.begin(), outcomes.end(),
                     [](const Outcome& outcome) { return outcome.complete; });
}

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
  // byte more, where the read that finds its end lands; a large one in
  // pieces side by side, after which the reads go on from its end, for what
  // was added since. Anything else gets room for a large block before every
  // read, and so does a file that shrank while its pieces were read: it is
  // read again, from where it stood.
  struct stat status {};
  std::size_t block = kMinimumBlock;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    Reserve(static_cast<std::size_t>(status.st_size) + 1);
    block = 1;
    const off_t start = lseek(fd, 0, SEEK_CUR);
    if (start >= 0 && start < status.st_size) {
      const auto size = static_cast<std::size_t>(status.st_size - start);
      if (size >= 2 * kPieceBytes && ReadInPieces(name, fd, start, data_.get() + size_, size) &&
          lseek(fd, status.st_size, SEEK_SET) == status.st_size) {
        size_ += size;
      }
    }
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

std::size_t InputText::MostItems() const {
  // Pieces of the text side by side, each summed in blocks whose sums of
  // comparisons fit 32 bits, which the compiler does many bytes at a time.
  const char* const text = data_.get();
  const std::size_t pieces =
      std::max<std::size_t>(1, std::min(platform::UsableProcessors(), size_ / kPieceBytes));
  std::vector<std::size_t> others(pieces, 0);
  platform::ForEachPieceOf(size_, pieces,
                           [&](std::size_t piece, std::size_t begin, std::size_t end) {
                             constexpr std::size_t kBlock = std::size_t{1} << 16;
                             for (std::size_t block = begin; block < end; block += kBlock) {
                               const std::size_t blockEnd = std::min(end, block + kBlock);
                               std::uint32_t count = 0;
                               for (std::size_t i = block; i < blockEnd; ++i)
                                 count += static_cast<unsigned char>(text[i] - '0') > 9 ? 1U : 0U;
                               others[piece] += count;
                             }
                           });
  return std::accumulate(others.begin(), others.end(), std::size_t{1});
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
