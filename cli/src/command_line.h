// Internal: the command line, as GNU programs read theirs.

#ifndef QUIRKRANK_CLI_COMMAND_LINE_H_
#define QUIRKRANK_CLI_COMMAND_LINE_H_

#include <optional>
#include <string>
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
  /// The inputs, in order; "-" is standard input. Never empty.
  std::vector<std::string> files;
};

/// Reads the command line: options and operands in any order, long options
/// also abbreviated, "--" ending the options. Takes main()'s arguments.
/// Returns what they ask for; throws CliError with status kTrouble and GNU's
/// message, followed by a line that points to --help, for a bad option.
[[nodiscard]] CommandLine ParseCommandLine(int argc, char* argv[]);

/// The text that --help writes.
[[nodiscard]] std::string HelpText();

/// The text that --version writes.
[[nodiscard]] std::string VersionText();

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_COMMAND_LINE_H_
