// Internal: the inputs, read into one text.

#ifndef QUIRKRANK_CLI_INPUT_H_
#define QUIRKRANK_CLI_INPUT_H_

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quirkrank::cli {

/// The text of every input, one after another, with a line break between two
/// inputs: the end of a file separates its last item from the next file's
/// first, as a line break does.
class InputText {
 public:
  /// Reads `files` in turn, "-" standing for standard input, in large blocks
  /// into one buffer. Throws CliError with status kTrouble, naming the file,
  /// for a file that cannot be opened or read (missing, a directory, no
  /// permission), and std::bad_alloc when memory runs out.
  static InputText Read(std::span<const std::string> files);

  /// The whole text; its bytes may be changed in place.
  [[nodiscard]] std::span<char> bytes() noexcept { return {data_.get(), size_}; }
  [[nodiscard]] std::string_view text() const noexcept { return {data_.get(), size_}; }

  /// The most items the text can hold: one more than its bytes that are not
  /// digits, since every item but the last ends at one. Throws
  /// std::bad_alloc when memory runs out.
  [[nodiscard]] std::size_t MostItems() const;

  /// Where a byte of the text stands: the name of its file as the command
  /// line gave it, and its line, counted from 1.
  struct Place {
    std::string_view file;
    std::size_t line;
  };

  /// Where the byte at `offset` of text() stands. `offset` is below text().size().
  [[nodiscard]] Place Locate(std::size_t offset) const;

 private:
  struct Free {
    void operator()(char* block) const noexcept { std::free(block); }
  };
  struct Source {
    std::string name;
    std::size_t begin;  // its first byte's offset in the text
  };

  void Reserve(std::size_t free);
  void ReadFile(const std::string& name, int fd);

  // A block from malloc rather than a string: nothing is filled with zeros
  // before it is read into, and realloc may grow a large block in place.
  std::unique_ptr<char, Free> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::vector<Source> sources_;
};

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_INPUT_H_
