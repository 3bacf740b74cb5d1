// Internal: the program quirkrank-cli, from its arguments to its exit status.

#ifndef QUIRKRANK_CLI_PROGRAM_H_
#define QUIRKRANK_CLI_PROGRAM_H_

#include <cstddef>
#include <optional>
#include <string>

namespace quirkrank::cli {

enum class ReplayWay : char;

/// What only the tests set, through a program of their own built from this
/// library (cli/tests/hooked_program.cpp), never through the installed
/// program's command line or environment.
struct TestHooks {
  /// The input bytes of a piece of an ordering beyond memory, which sends
  /// even a tiny input through runs cut where the tests want them; 0 for as
  /// many as the budget allows.
  std::size_t runBytes = 0;
  /// The phase, as --progress names it, at whose start the program stops
  /// itself (SIGSTOP), so that a test can act there; empty for none.
  std::string stopAtPhase;
  /// The way every tie group of two members or more is replayed in the
  /// last merge, instead of the one its shape gives.
  std::optional<ReplayWay> replayWay;
};

/// Runs quirkrank-cli on main()'s arguments and returns its exit status,
/// having said on standard error what went wrong, as the manual page tells.
int RunProgram(int argc, char* argv[], const TestHooks& hooks = {});

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_PROGRAM_H_
