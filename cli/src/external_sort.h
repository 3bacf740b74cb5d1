// Internal: ordering an input of any size within a memory budget.

#ifndef QUIRKRANK_CLI_EXTERNAL_SORT_H_
#define QUIRKRANK_CLI_EXTERNAL_SORT_H_

#include <cstdint>
#include <functional>
#include <locale>
#include <optional>
#include <span>
#include <string>

#include "input_chunks.h"
#include "output.h"
#include "progress.h"

namespace quirkrank::cli {

enum class ReplayWay : char;

/// What an ordering beyond memory needs to know.
struct ExternalRequest {
  std::span<const std::string> files;
  bool lines = false;
  std::uint64_t budget = 0;
  std::string temporaryFolder;
  /// The input bytes of a run; 0 for as many as the budget allows.
  std::size_t runBytes = 0;
  Progress* progress = nullptr;
  /// The way every tie group of two members or more is replayed, instead
  /// of the one its shape gives.
  std::optional<ReplayWay> replayWay;
};

/// Where a byte of a text in memory stands.
using TextLocator = std::function<TextPlace(std::size_t offset)>;

/// The ordered series of `text`, as a click shows it: the items, each
/// followed by a space. Rewrites `text` in place. Throws CliError with status
/// kBadCharacter, naming the place that `locate` gives, for a character that
/// is not a digit.
[[nodiscard]] std::string OrderInMemory(std::span<char> text, const TextLocator& locate);

/// Writes the result of OrderInMemory() to `output` as the program does:
/// on one line, or with --lines (`lines`) one item a line.
void WriteOrdered(std::string& result, bool lines, ResultOutput& output);

/// Orders the inputs through runs in temporary files and writes the result
/// to `output`, which the caller commits: byte for byte what the ordering in
/// memory writes. An input that turns out to hold no more than the budget's
/// share for an ordering in memory is ordered there, unless
/// `request.runBytes` asks for runs. Throws CliError for a bad character (status
/// kBadCharacter, FILE:LINE as the ordering in memory names it) and for a
/// failing read, temporary file or write (status kTrouble).
void SortBeyondMemory(const ExternalRequest& request, const std::locale& collation,
                      ResultOutput& output);

/// Reads the inputs as the program writes its result (one item a line with
/// `request.lines`, else each item followed by a space, on lines) and says
/// whether the items stand in order: whether every cut key is equal to or
/// orders after the one before it. Returns nothing when they do, and the
/// message "FILE:LINE: disorder: ITEM" for the first item that does not.
/// Throws as SortBeyondMemory() does.
[[nodiscard]] std::optional<std::string> CheckOrder(const ExternalRequest& request,
                                                    const std::locale& collation);

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_EXTERNAL_SORT_H_
