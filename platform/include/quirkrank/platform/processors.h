// Internal: how many processors the process may run its threads on.

#ifndef QUIRKRANK_PLATFORM_PROCESSORS_H_
#define QUIRKRANK_PLATFORM_PROCESSORS_H_

#include <cstddef>

namespace quirkrank::platform {

/// Returns the processors the calling thread may run on, at least 1: on
/// Linux the ones it was given (sched_getaffinity, which taskset and cpusets
/// limit), elsewhere the machine's (std::thread::hardware_concurrency). Asks
/// the system anew at every call. Never throws.
[[nodiscard]] std::size_t UsableProcessors() noexcept;

}  // namespace quirkrank::platform

#endif  // QUIRKRANK_PLATFORM_PROCESSORS_H_
