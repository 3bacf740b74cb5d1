// Internal: what the system lets a process have of memory and of address
// space, and how little of the latter the process reserves beyond its use.

#ifndef QUIRKRANK_PLATFORM_SYSTEM_MEMORY_H_
#define QUIRKRANK_PLATFORM_SYSTEM_MEMORY_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quirkrank::platform {

/// Returns the memory the kernel says it could give without swapping (Linux:
/// MemAvailable of /proc/meminfo), or 0 where it cannot be learnt. Files are
/// read under the folder `root` ("" for the system's own), so that tests can
/// hand in files of their own. Never throws.
[[nodiscard]] std::uint64_t AvailableMemory(const std::string& root = "") noexcept;

/// Returns the memory that the process's control group still lets it take:
/// for the group and each group above it that sets a limit (cgroup v2
/// memory.max, v1 memory.limit_in_bytes), the limit less what the group uses
/// (memory.current, memory.usage_in_bytes) that the kernel cannot simply
/// drop (the inactive file pages of memory.stat), 0 when the use is beyond
/// the limit; the least of them. The groups are found through
/// /proc/self/cgroup and /proc/self/mountinfo under the folder `root` ("" for
/// the system's own). Returns nothing where no group sets a limit, where
/// the system has no control groups, and where the files cannot be read or
/// make no sense: a file that cannot be read tells of no limit. Never throws.
[[nodiscard]] std::optional<std::uint64_t> ControlGroupMemoryRoom(
    const std::string& root = "") noexcept;

/// Returns the most address space the process may hold, as its limits on
/// address space and on data set it (POSIX RLIMIT_AS, RLIMIT_DATA: `ulimit -v`,
/// `ulimit -d`), the lesser of the two; nothing where neither is set or the
/// system has none. Never throws.
[[nodiscard]] std::optional<std::uint64_t> AddressSpaceLimit() noexcept;

/// Returns the address space the process holds now (Linux: the size of
/// /proc/self/statm), or 0 where it cannot be learnt. Never throws.
[[nodiscard]] std::uint64_t AddressSpaceInUse() noexcept;

/// Keeps the address space that threads and the allocator set aside beyond
/// what they use small, for a process whose address space is limited: the
/// threads started from now on get stacks of `threadStackBytes` instead of
/// the stack limit's size (glibc: pthread_setattr_default_np), and malloc
/// serves every thread from one arena instead of setting aside room for one
/// arena a thread (glibc: mallopt M_ARENA_MAX). Elsewhere nothing. Call it
/// before any thread starts. Never throws.
void KeepReservationsSmall(std::size_t threadStackBytes) noexcept;

}  // namespace quirkrank::platform

#endif  // QUIRKRANK_PLATFORM_SYSTEM_MEMORY_H_
