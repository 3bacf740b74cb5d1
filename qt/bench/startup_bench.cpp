// Times the start-up of two programs to their first shown frame, run in
// turns, and prints the medians and their ratio.
//
// usage: startup_bench REPEATS PROGRAM BASELINE
//
// Each program must print, at its first frame, the CLOCK_MONOTONIC reading in
// nanoseconds and quit (see FirstFrame.h). The time counted runs from just
// before the program is spawned to that reading, so it leaves out the exit.

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <quirkrank/bench_support.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

long long MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// Milliseconds from the spawn of `program` to the first frame it reports.
double TimeToFirstFrame(const std::string& program) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::vector<char> path(program.begin(), program.end());
  path.push_back('\0');
  char* argv[] = {path.data(), nullptr};

  const long long spawned = MonotonicNanoseconds();
  pid_t child = 0;
  const int spawn_error = posix_spawn(&child, path.data(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  if (spawn_error != 0) {
    close(pipe_ends[0]);
    throw std::runtime_error("cannot start " + program);
  }
  std::string output;
  char buffer[256];
  for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    output.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);

  long long frame = 0;
  const std::from_chars_result parsed =
      std::from_chars(output.data(), output.data() + output.size(), frame);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || parsed.ec != std::errc() ||
      frame < spawned) {
    throw std::runtime_error(program + " reported no first frame (it printed '" + output + "')");
  }
  return static_cast<double>(frame - spawned) / 1e6;
}

std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s REPEATS PROGRAM BASELINE\n", argv[0]);
    return 2;
  }
  try {
    const int repeats = std::max(1, std::atoi(argv[1]));
    const std::string program = argv[2];
    const std::string baseline = argv[3];
    quirkrank::bench::ReportInTurns(
        "Start-up to the first shown frame", repeats, FileName(program),
        [&] { return TimeToFirstFrame(program); }, FileName(baseline),
        [&] { return TimeToFirstFrame(baseline); });
  } catch (const std::exception& error) {
    std::fprintf(stderr, "startup_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
