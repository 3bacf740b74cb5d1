// Internal: how much memory the program may use, and what fits in it.

#ifndef QUIRKRANK_CLI_MEMORY_BUDGET_H_
#define QUIRKRANK_CLI_MEMORY_BUDGET_H_

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quirkrank::cli {

/// The least budget the program works with; a smaller -S is raised to it.
inline constexpr std::uint64_t kLeastBudget = std::uint64_t{1} << 20;

/// The stack of every thread the program starts while its address space is
/// limited: far more than its steps take, far less than the stack limit that
/// threads get otherwise, which is set aside for each of them.
inline constexpr std::size_t kThreadStackBytes = std::size_t{512} << 10;

/// What the program knows of the memory it may have.
struct MemoryFacts {
  /// The memory the kernel could give without swapping, 0 where not known.
  std::uint64_t available = 0;
  /// The machine's memory, 0 where not known.
  std::uint64_t physical = 0;
  /// What the process's control groups still let it take, where they limit it.
  std::optional<std::uint64_t> controlGroupRoom;
  /// The address space left to the process's own use, where it is limited:
  /// the limit less what it holds, less the stacks of the threads it may start.
  std::optional<std::uint64_t> addressSpaceRoom;
};

/// The machine's physical memory in bytes, or 0 where it cannot be learnt.
[[nodiscard]] std::uint64_t PhysicalMemory() noexcept;

/// Learns the facts for this process now. Where its address space is
/// limited, first has the threads started from now on take stacks of
/// kThreadStackBytes, and malloc set aside no room for one arena a thread,
/// so that what the process holds follows what it uses. Call it before
/// any thread starts, once the collation is loaded. Never throws.
[[nodiscard]] MemoryFacts LearnMemoryFacts() noexcept;

/// The budget for a run: `requested` (from -S), or, without it, three
/// quarters of the memory that is available now and that the control groups
/// leave; never more than the address space leaves, and at least kLeastBudget.
[[nodiscard]] std::uint64_t MemoryBudget(std::optional<std::uint64_t> requested,
                                         const MemoryFacts& facts) noexcept;

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_MEMORY_BUDGET_H_
