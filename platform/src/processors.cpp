#include "quirkrank/platform/processors.h"

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace quirkrank::platform {

std::size_t UsableProcessors() noexcept {
#if defined(__linux__)
  // The processors the process was given (taskset, cgroups), not all the
  // machine's, which std::thread::hardware_concurrency() counts.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::size_t>(CPU_COUNT(&set));
#endif
  return std::max(1U, std::thread::hardware_concurrency());
}

}  // namespace quirkrank::platform
