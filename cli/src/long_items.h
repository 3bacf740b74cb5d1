// Internal: the digits of items too long for a record, kept apart from the
// runs of an ordering beyond memory.

#ifndef QUIRKRANK_CLI_LONG_ITEMS_H_
#define QUIRKRANK_CLI_LONG_ITEMS_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "temporary_file.h"

namespace quirkrank::cli {

/// The digits of the items of more than kMostHeldDigits digits (records.h),
/// packed two to a byte as a record packs them, one item after another in a
/// temporary file, made when the first one comes. An item is written while
/// it is read and never held whole, so that an item of any length takes a
/// buffer's worth of memory.
class LongItemStore {
 public:
  /// The store's file goes into `folder`; `bufferBytes` is the size of the
  /// buffer through which it is written and read.
  LongItemStore(std::string folder, std::size_t bufferBytes);

  /// Starts a new item; returns where its digits begin, which its record
  /// holds (AppendReference()).
  std::uint64_t Begin();
  /// Appends `digits`, ASCII digits only, to the item begun last.
  void Append(std::string_view digits);
  /// Ends the item begun last, writing what its buffer holds.
  void End();

  /// Calls `write(text)` with the `digits` digits of the item at `offset`,
  /// in pieces of at most a buffer, one after another. Throws CliError for a
  /// file that cannot be read and std::runtime_error when it ends early.
  void ReadItem(std::uint64_t offset, std::uint64_t digits,
                const std::function<void(std::string_view)>& write);

 private:
  void Flush();

  std::string folder_;
  std::size_t bufferBytes_;
  std::optional<TemporaryFile> file_;
  std::string packed_;     // what the buffer holds of the item being written
  std::uint64_t end_ = 0;  // where the file's written part ends
  bool halfByte_ = false;  // the last byte of packed_ holds one digit only
  std::string unpacked_;   // the buffer ReadItem() fills
};

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_LONG_ITEMS_H_
