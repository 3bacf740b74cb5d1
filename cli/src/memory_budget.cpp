#include "memory_budget.h"

#include <unistd.h>

#include <algorithm>

#include "quirkrank/platform/processors.h"
#include "quirkrank/platform/system_memory.h"

namespace quirkrank::cli {
namespace {

// What the process takes of its address space besides the stacks and the
// blocks that the budget counts: small blocks, buffers, rounding.
constexpr std::uint64_t kAddressSpaceBesides = std::uint64_t{16} << 20;
// The threads beyond the processors': the one that writes runs, and the
// calling one's share of a step on the others.
constexpr std::uint64_t kThreadsBeyondProcessors = 2;
// The guard page below every thread's stack, at the largest page size.
constexpr std::uint64_t kGuardBytes = 64 << 10;

}  // namespace

std::uint64_t PhysicalMemory() noexcept {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

MemoryFacts LearnMemoryFacts() noexcept {
  MemoryFacts facts;
  facts.available = platform::AvailableMemory();
  facts.physical = PhysicalMemory();
  facts.controlGroupRoom = platform::ControlGroupMemoryRoom();
  if (const std::optional<std::uint64_t> limit = platform::AddressSpaceLimit()) {
    platform::KeepReservationsSmall(kThreadStackBytes);
    const std::uint64_t stacks = (platform::UsableProcessors() + kThreadsBeyondProcessors) *
                                 (kThreadStackBytes + kGuardBytes);
    const std::uint64_t held = platform::AddressSpaceInUse() + stacks + kAddressSpaceBesides;
    facts.addressSpaceRoom = *limit - std::min(*limit, held);
  }
  return facts;
}

std::uint64_t MemoryBudget(std::optional<std::uint64_t> requested,
                           const MemoryFacts& facts) noexcept {
  std::uint64_t budget = 0;
  if (requested) {
    budget = *requested;
  } else {
    budget = facts.available != 0 ? facts.available : facts.physical;
    if (budget == 0) budget = std::uint64_t{1} << 30;
    // A container's limit may leave far less than the machine has free, and
    // the kernel ends a process that goes beyond it.
    if (facts.controlGroupRoom) budget = std::min(budget, *facts.controlGroupRoom);
    budget = budget / 4 * 3;
  }
  // Beyond its address space the process's requests fail, whatever -S says.
  if (facts.addressSpaceRoom) budget = std::min(budget, *facts.addressSpaceRoom);
  return std::max(budget, kLeastBudget);
}

}  // namespace quirkrank::cli
