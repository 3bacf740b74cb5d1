#include "signals.h"

#include <limits.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace quirkrank::cli {
namespace {

constexpr std::array<int, 7> kEndingSignals = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,
                                               SIGPIPE, SIGALRM, SIGXCPU};

// The names live in static storage, where a handler can read them: a name is
// written while the signals are held, and then marked as in use.
struct Slot {
  std::atomic<bool> used{false};
  char path[PATH_MAX];
};
std::array<Slot, 4> slots;
std::atomic<bool> lineShown{false};

sigset_t EndingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEndingSignals) sigaddset(&set, signal);
  return set;
}

void OnEndingSignal(int signal) { EndBySignal(signal); }

}  // namespace

void CatchEndingSignals() {
  // Beyond the file size limit a write fails, with EFBIG, and is reported
  // as a write that failed, rather than ending the program in its midst.
  std::signal(SIGXFSZ, SIG_IGN);
  const sigset_t set = EndingSet();
  for (const int signal : kEndingSignals) {
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    // One handler at a time: a second signal waits until the first has ended the program.
    action.sa_mask = set;
    sigaction(signal, &action, nullptr);
  }
}

EndingSignalsHeld::EndingSignalsHeld() {
  const sigset_t set = EndingSet();
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

// Puts the earlier mask back instead of unblocking the set, so an inner hold does not release an
// outer one.
EndingSignalsHeld::~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

RemovedOnSignal::RemovedOnSignal(const std::string& path) : slot_(-1) {
  // The slot also takes the closing NUL, so the longest path that fits has PATH_MAX - 1 bytes.
  if (path.size() >= PATH_MAX) throw std::length_error(path + ": name too long");
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].used.load()) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].used.store(true);
    slot_ = static_cast<int>(i);
    return;
  }
  throw std::length_error("too many temporary files");
}

RemovedOnSignal::~RemovedOnSignal() { slots[static_cast<std::size_t>(slot_)].used.store(false); }

void ClearLineOnEndingSignal(bool shown) noexcept { lineShown.store(shown); }

void EndBySignal(int signal) noexcept {
  if (lineShown.load()) {
    const ssize_t written = write(STDERR_FILENO, kClearLine, sizeof kClearLine - 1);
    static_cast<void>(written);
  }
  for (Slot& slot : slots)
    if (slot.used.load()) unlink(slot.path);
  // Within the handler the signal is blocked, so the default action and the unblocking must both
  // come before raise(), or the signal would not end the process there.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}

}  // namespace quirkrank::cli
