// Internal: writing the result.

#ifndef QUIRKRANK_CLI_OUTPUT_H_
#define QUIRKRANK_CLI_OUTPUT_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "signals.h"

namespace quirkrank::cli {

/// Where the result goes: standard output, or the file that -o names.
///
/// A regular file, or a symbolic link that leads to one or to nothing yet,
/// is replaced only by Commit(): the result goes into a new file without a
/// name, in the folder of the file the links lead to, which then takes that
/// file's place with its permissions (or a new file's), so that a failure or
/// the program's death in any way leaves it as it was. A name that leads to an
/// open descriptor of the process (/dev/stdout, /dev/fd/N, /proc/self/fd/N)
/// is written through that descriptor, and anything else (a device, a pipe)
/// in place.
class ResultOutput {
 public:
  /// Opens the output: `path`, or standard output when there is none.
  /// Throws CliError with status kTrouble, naming the file, when it cannot
  /// be opened or its new file cannot be made.
  explicit ResultOutput(const std::optional<std::string>& path);
  ResultOutput(const ResultOutput&) = delete;
  ResultOutput& operator=(const ResultOutput&) = delete;
  /// Removes the new file unless Commit() has put it in place.
  ~ResultOutput();

  /// Writes `pieces`, one after another, in as few calls as the system
  /// takes. Throws CliError with status kTrouble when a write fails; when the
  /// reader of a pipe has gone, ends the program as SIGPIPE ends a filter,
  /// quietly, also where SIGPIPE is ignored.
  void Write(std::span<const std::string_view> pieces);

  /// Whether the result may be written at its places, each piece where it
  /// stands in the result and in any order (WriteAt()), as it may where the
  /// output takes writes at places and is not opened to append: a file, or
  /// a device such as /dev/null, not a pipe or a terminal.
  [[nodiscard]] bool TakesPlaces();
  /// Writes `pieces`, one after another, at `place` of the result, from
  /// any thread; throws as Write() does.
  void WriteAt(std::uint64_t place, std::span<const std::string_view> pieces);
  /// Ends a result of `bytes` written at places: the output goes on after it.
  void EndAt(std::uint64_t bytes);

  /// Ends the output: the new file takes the place of the one it replaces.
  /// Throws CliError with status kTrouble when that fails.
  void Commit();

 private:
  void Discard() noexcept;
  void NameNewFile();

  std::string name_;       // for the messages, as the command line gave it
  std::string target_;     // the file that Commit() replaces, or empty
  std::string folder_;     // of the target, ending in '/', or empty for the current one
  std::string temporary_;  // the new file's name, or empty
  bool unnamed_ = false;   // the new file has no name yet
  int fd_ = -1;
  bool ownsDescriptor_ = false;
  std::optional<std::uint64_t> start_;  // where a result written at places begins
  std::unique_ptr<RemovedOnSignal> removedOnSignal_;
};

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_OUTPUT_H_
