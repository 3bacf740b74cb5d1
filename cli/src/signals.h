// Internal: the signals that end a filter, and the named files that must not
// outlive the program when one of them does.

#ifndef QUIRKRANK_CLI_SIGNALS_H_
#define QUIRKRANK_CLI_SIGNALS_H_

#include <csignal>
#include <string>

namespace quirkrank::cli {

/// Catches the signals that end a filter (SIGHUP, SIGINT, SIGQUIT, SIGTERM,
/// SIGPIPE, SIGALRM, SIGXCPU), except those the program was started with
/// ignored, so that each removes the files that RemovedOnSignal holds and
/// then ends the program as the signal does by default; ignores SIGXFSZ, so
/// that a write beyond the file size limit fails as writes do. Call once,
/// at start.
void CatchEndingSignals();

/// The ending signals held back for the life of the object: a file's name is
/// created and registered, or renamed and forgotten, as one step.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
  ~EndingSignalsHeld();

 private:
  sigset_t previous_;
};

/// A named file that an ending signal removes, as long as the object holds
/// it. Hold the ending signals while the file is created and registered.
class RemovedOnSignal {
 public:
  /// Registers `path`. Throws std::length_error when the few places for names are taken.
  explicit RemovedOnSignal(const std::string& path);
  RemovedOnSignal(const RemovedOnSignal&) = delete;
  RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;
  /// Forgets the name, leaving the file where it is.
  ~RemovedOnSignal();

 private:
  int slot_;
};

/// What a terminal takes to clear the line it is on: back to the line's
/// start, and the line erased from there.
inline constexpr char kClearLine[] = "\r\033[K";

/// Says whether a line that shows progress stands on standard error, which
/// an ending signal clears before it ends the program. Async-signal-safe.
void ClearLineOnEndingSignal(bool shown) noexcept;

/// Ends the program as `signal` does by default, which must be an ending one,
/// after removing the files that RemovedOnSignal holds. Async-signal-safe.
[[noreturn]] void EndBySignal(int signal) noexcept;

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_SIGNALS_H_
