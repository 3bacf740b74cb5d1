// Internal: how much memory the program may use, and what fits in it.

#ifndef QUIRKRANK_CLI_MEMORY_BUDGET_H_
#define QUIRKRANK_CLI_MEMORY_BUDGET_H_

#include <cstdint>
#include <optional>

namespace quirkrank::cli {

/// The least budget the program works with; a smaller -S is raised to it.
inline constexpr std::uint64_t kLeastBudget = std::uint64_t{1} << 20;

/// The memory an ordering in memory takes at its peak, for each byte of input,
/// at most: the input, its items' views, and the engine's tables and result.
inline constexpr std::uint64_t kInMemoryBytesPerInputByte = 8;

/// The machine's physical memory in bytes, or 0 where it cannot be learnt.
[[nodiscard]] std::uint64_t PhysicalMemory() noexcept;

/// The budget for a run: `requested` (from -S) raised to kLeastBudget, or,
/// without it, three quarters of the memory that is available now, and never
/// more than the limits on the process's address space and data allow.
[[nodiscard]] std::uint64_t MemoryBudget(std::optional<std::uint64_t> requested) noexcept;

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_MEMORY_BUDGET_H_
