/*
 * Show() redraws a terminal line for the current phase, with a percentage and a time estimate
 * where the total is known, otherwise an amount in MiB. It keeps the phase and the time of the
 * last drawing between calls. Clear(), which the destructor also calls, erases what was drawn.
 */
#include "progress.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <utility>

#include "signals.h"

namespace quirkrank::cli {

Progress::Progress(bool wanted, std::string stopAtPhase)
    : on_(wanted && isatty(STDERR_FILENO) == 1), stopAtPhase_(std::move(stopAtPhase)) {}

Progress::~Progress() { Clear(); }

void Progress::Show(const char* phase, std::uint64_t done, std::optional<std::uint64_t> total,
                    const std::string& more) {
  // For the tests: a signal can be sent to the program while it stands still here.
  if (phase != phase_ && !stopAtPhase_.empty() && stopAtPhase_ == phase) raise(SIGSTOP);
  // The phase is recorded even when nothing shows, so that the stop above happens once as a phase
  // begins, not at every call.
  if (!on_) {
    phase_ = phase;
    return;
  }
  const Clock::time_point now = Clock::now();
  if (phase != phase_) {
    phase_ = phase;
    // A new phase skips the 200 ms limit and is drawn at once.
    phaseStart_ = now;
  } else if (now - last_ < std::chrono::milliseconds(200)) {
    return;
  }
  last_ = now;
  std::string line = std::string(phase);
  char text[128];
  if (total && *total > 0) {
    const double share = static_cast<double>(done) / static_cast<double>(*total);
    std::snprintf(text, sizeof text, " %.1f%%", 100 * share);
    line += text;
    const double seconds = std::chrono::duration<double>(now - phaseStart_).count();
    // Assumes a steady pace: 25% done after 30 s gives 30 * 0.75 / 0.25 = 90 s left. A tiny share
    // would make the estimate jump.
    if (share > 0.01 && seconds > 1) {
      std::snprintf(text, sizeof text, ", %.0f s left in this phase",
                    seconds * (1 - share) / share);
      line += text;
    }
  } else {
    std::snprintf(text, sizeof text, " %llu MiB", static_cast<unsigned long long>(done >> 20));
    line += text;
  }
  if (!more.empty()) line += ", " + more;
  // Back to the line's start, the new text, and the rest of the old one cleared.
  std::fprintf(stderr, "\r%s\033[K", line.c_str());
  std::fflush(stderr);
  shown_ = true;
  ClearLineOnEndingSignal(true);
}

void Progress::Clear() {
  // A repeated call, or the destructor after Clear(), writes nothing.
  if (!shown_) return;
  ClearLineOnEndingSignal(false);
  std::fputs(kClearLine, stderr);
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace quirkrank::cli
