// Internal: the line that shows how far a long run has come.

#ifndef QUIRKRANK_CLI_PROGRESS_H_
#define QUIRKRANK_CLI_PROGRESS_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace quirkrank::cli {

/// One line on standard error, written again in place at most a few times a
/// second, and only while standard error is a terminal.
class Progress {
 public:
  /// `wanted` is --progress; without it, or off a terminal, nothing shows.
  /// The program stops itself (SIGSTOP) when the phase `stopAtPhase` begins,
  /// for the tests; empty for never.
  explicit Progress(bool wanted, std::string stopAtPhase = {});
  /// Clears the line.
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  /// The phase and its work: `done` of `total` bytes or items (total
  /// unknown: nothing), and what else to say of it, such as the runs written.
  void Show(const char* phase, std::uint64_t done, std::optional<std::uint64_t> total,
            const std::string& more = {});

  /// Clears the line, for a message or the end.
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;
  bool shown_ = false;
  bool on_;
  std::string stopAtPhase_;
  const char* phase_ = nullptr;
  Clock::time_point phaseStart_;
  Clock::time_point last_;
};

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_PROGRESS_H_
