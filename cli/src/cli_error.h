// Internal: the failures that end the program, with their exit statuses.

#ifndef QUIRKRANK_CLI_CLI_ERROR_H_
#define QUIRKRANK_CLI_CLI_ERROR_H_

#include <stdexcept>
#include <string>

namespace quirkrank::cli {

/// The exit statuses besides 0, as the manual page lists them.
enum ExitStatus : int {
  kBadCharacter = 1,  ///< An item holds a character that is not a digit.
  kTrouble = 2,       ///< An unreadable file, a bad option, a failed write, no memory.
};

/// A failure that ends the program: what() is the message for standard error,
/// without the program's name, and status() the exit status.
class CliError : public std::runtime_error {
 public:
  CliError(ExitStatus status, const std::string& message)
      : std::runtime_error(message), status_(status) {}

  [[nodiscard]] ExitStatus status() const noexcept { return status_; }

 private:
  ExitStatus status_;
};

/// A failure of a system call on `name` (a file name, or "standard output"):
/// the message is "NAME: " and the system's text for `error`, an errno value.
[[nodiscard]] CliError SystemError(const std::string& name, int error);

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_CLI_ERROR_H_
