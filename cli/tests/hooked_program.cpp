// quirkrank-cli with the hooks that only the tests set (TestHooks), built
// from the same library as the installed program, which has none of them:
//
//   hooked-quirkrank-cli [--run-bytes=N] [--stop-at=PHASE] [--replay-way=WAY] -- ARGUMENT...
//
// runs the program on the ARGUMENTs with the hooks given; WAY is one of
// alone, memory, queue, places.

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "program.h"
#include "replay.h"

int main(int argc, char* argv[]) {
  quirkrank::cli::TestHooks hooks;
  int first = 1;
  for (; first < argc && std::string_view(argv[first]) != "--"; ++first) {
    const std::string_view hook(argv[first]);
    const auto value = [&](std::string_view name) {
      return hook.starts_with(name) ? hook.substr(name.size()) : std::string_view();
    };
    if (const std::string_view bytes = value("--run-bytes="); !bytes.empty()) {
      hooks.runBytes = std::strtoull(bytes.data(), nullptr, 10);
    } else if (const std::string_view phase = value("--stop-at="); !phase.empty()) {
      hooks.stopAtPhase = phase;
    } else if (const std::string_view way = value("--replay-way="); !way.empty()) {
      using quirkrank::cli::ReplayWay;
      hooks.replayWay = way == "memory"  ? ReplayWay::kInMemory
                        : way == "queue" ? ReplayWay::kQueue
                                         : ReplayWay::kPlaces;
    } else {
      std::fprintf(stderr, "hooked-quirkrank-cli: unknown hook '%s'\n", argv[first]);
      return 2;
    }
  }
  if (first == argc) {
    std::fprintf(stderr, "usage: hooked-quirkrank-cli [HOOK]... -- ARGUMENT...\n");
    return 2;
  }
  // The program's own name stands before its arguments.
  std::vector<char*> arguments{argv[0]};
  arguments.insert(arguments.end(), argv + first + 1, argv + argc);
  arguments.push_back(nullptr);
  return quirkrank::cli::RunProgram(static_cast<int>(arguments.size()) - 1, arguments.data(),
                                    hooks);
}
