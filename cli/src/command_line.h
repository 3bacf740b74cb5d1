// Internal: the command line, as GNU programs read theirs.

#ifndef QUIRKRANK_CLI_COMMAND_LINE_H_
#define QUIRKRANK_CLI_COMMAND_LINE_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quirkrank::cli {

/// The name the program gives itself in its messages, however it was started.
inline constexpr const char* kProgramName = "quirkrank-cli";

/// What the command line asks for.
struct CommandLine {
  enum class Action { kSort, kHelp, kVersion };
  Action action = Action::kSort;
  /// Write one item a line instead of the result box's one line.
  bool lines = false;
  /// The file that receives the result, instead of standard output.
  std::optional<std::string> output;
  /// Only say whether the input is already in order.
  bool check = false;
  /// The memory the program may use, in bytes, as -S gave it.
  std::optional<std::uint64_t> bufferSize;
  /// The folder for the temporary files, as -T gave it.
  std::optional<std::string> temporaryDirectory;
  /// The most threads the program may run at once, as --parallel gave it.
  std::optional<unsigned> parallel;
  /// Show how far a long run has come, on a terminal.
  bool progress = false;
  /// The inputs, in order; "-" is standard input. Never empty.
  std::vector<std::string> files;
};

/// One option of the command line, as the parser and --help take it.
struct OptionSpec {
  /// Its short form's letter, or 0 for none.
  char shortName;
  /// Its long form, without the dashes.
  const char* longName;
  /// The name of its argument, as --help shows it, or null for none.
  const char* argument;
  /// What it does, as --help says it, in one line that --help wraps.
  const char* help;
  /// What it does to the command line, given its argument ("" for none).
  /// Throws CliError with status kTrouble for a bad argument.
  void (*apply)(CommandLine& command, std::string_view argument);
};

/// The program's options, in the order --help lists them.
[[nodiscard]] std::span<const OptionSpec> Options() noexcept;

/// Reads the command line: options and operands in any order, long options
/// also abbreviated, "--" ending the options. Takes main()'s arguments.
/// Returns what they ask for; throws CliError with status kTrouble and GNU's
/// message, followed by a line that points to --help, for a bad option.
[[nodiscard]] CommandLine ParseCommandLine(int argc, char* argv[]);

/// A SIZE as -S gave it: its bytes, or why it gives none.
struct SizeReading {
  enum class Status { kSize, kNotASize, kTooLarge };
  Status status = Status::kNotASize;
  std::uint64_t bytes = 0;
};

/// Reads a SIZE as -S takes it: a whole number with one of the suffixes b
/// (bytes), K, M, G, T, P, E (powers of 1024; K when there is none), or %
/// (of the physical memory, which `physicalMemory` gives). A size of 2^64
/// bytes or more is too large.
[[nodiscard]] SizeReading ParseSize(std::string_view text, std::uint64_t physicalMemory);

/// The text that --help writes.
[[nodiscard]] std::string HelpText();

/// The text that --version writes.
[[nodiscard]] std::string VersionText();

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_COMMAND_LINE_H_
