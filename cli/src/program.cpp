#include "program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <locale>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "beyond_memory.h"
#include "check_order.h"
#include "cli_error.h"
#include "command_line.h"
#include "in_memory.h"
#include "memory_budget.h"
#include "memory_plan.h"
#include "output.h"
#include "progress.h"
#include "quirkrank/engine.h"
#include "quirkrank/platform/processors.h"
#include "request.h"
#include "signals.h"
#include "temporary_file.h"

namespace quirkrank::cli {
namespace {

// A standard descriptor that the program was started without would be taken
// by the first file it opens, and read or written as if it were that one. It
// gets a descriptor of its own that fails as a closed one does: standard
// input open for writing only, the others for reading only.
void HoldClosedStandardDescriptors() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int held = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != fd) {
      dup2(held, fd);
      close(held);
    }
  }
}

// The size of the inputs where every one is a regular file.
std::optional<std::uint64_t> KnownInputSize(const std::vector<std::string>& files) {
  std::uint64_t total = files.size() - 1;  // the line breaks between them
  for (const std::string& name : files) {
    struct stat status {};
    off_t start = 0;
    if (name == "-") {
      if (fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
      start = lseek(STDIN_FILENO, 0, SEEK_CUR);
      if (start < 0) return std::nullopt;
    } else if (stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
      return std::nullopt;
    }
    if (status.st_size > start) total += static_cast<std::uint64_t>(status.st_size - start);
  }
  return total;
}

// --parallel: the process keeps the first `threads` of the processors it
// may run on, and every step takes its threads from what it keeps.
void LimitThreads(unsigned threads) {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return;
  unsigned kept = 0;
  for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    if (kept < threads)
      ++kept;
    else
      CPU_CLR(cpu, &set);
  }
  sched_setaffinity(0, sizeof set, &set);
#else
  static_cast<void>(threads);
#endif
}

int Run(int argc, char* argv[], const TestHooks& hooks) {
  HoldClosedStandardDescriptors();
  CatchEndingSignals();
  const off_t standardInputStart = lseek(STDIN_FILENO, 0, SEEK_CUR);
  const CommandLine command = ParseCommandLine(argc, argv);
  if (command.action != CommandLine::Action::kSort) {
    const std::string text =
        command.action == CommandLine::Action::kHelp ? HelpText() : VersionText();
    ResultOutput output(std::nullopt);
    output.Write(std::vector<std::string_view>{text});
    return 0;
  }
  if (command.parallel) LimitThreads(*command.parallel);
  const std::string folder = TemporaryFolderName(command.temporaryDirectory);
  if (command.temporaryDirectory) CheckTemporaryFolder(folder);
  // The collation's tables are mapped before the budget is set, so that the
  // address space they take is counted as held.
  const std::locale collation = quirkrank::UserCollation();
  // The budget enters the plan here, and nothing takes it from anywhere else.
  MemoryPlan plan = PlanMemory(MemoryBudget(command.bufferSize, LearnMemoryFacts()),
                               KnownInputSize(command.files), platform::UsableProcessors());
  if (hooks.runBytes > 0) {
    plan.path = OrderingPath::kBeyondMemory;
    plan.wholeBytes = 0;
    plan.pieceBytes = hooks.runBytes;
    plan.runMemory = 0;
  }
  Progress progress(command.progress, hooks.stopAtPhase);
  const Request request{command.files, command.lines, plan, folder, &progress, hooks.replayWay};

  if (command.check) {
    // The message, "PROGRAM: FILE:LINE: disorder: ITEM", comes in pieces.
    bool reported = false;
    const bool inOrder = CheckOrder(request, collation, [&](std::string_view piece) {
      if (!reported) std::fprintf(stderr, "%s: ", kProgramName);
      reported = true;
      std::fwrite(piece.data(), 1, piece.size(), stderr);
    });
    if (inOrder) return 0;
    std::fputc('\n', stderr);
    return kBadCharacter;
  }

  if (plan.path != OrderingPath::kBeyondMemory) {
    if (std::optional<std::string> result =
            OrderedInMemory(command.files, plan, standardInputStart)) {
      ResultOutput output(command.output);
      WriteOrdered(*result, command.lines, output);
      output.Commit();
      return 0;
    }
  }
  if (!command.temporaryDirectory) CheckTemporaryFolder(folder);
  ResultOutput output(command.output);
  SortBeyondMemory(request, collation, output);
  output.Commit();
  return 0;
}

void Report(const char* message) { std::fprintf(stderr, "%s: %s\n", kProgramName, message); }

}  // namespace

int RunProgram(int argc, char* argv[], const TestHooks& hooks) {
  try {
    return Run(argc, argv, hooks);
  } catch (const CliError& error) {
    Report(error.what());
    return error.status();
  } catch (const std::bad_alloc&) {
    Report("memory exhausted");
  } catch (const std::exception& error) {
    Report(error.what());
  }
  return kTrouble;
}

}  // namespace quirkrank::cli
