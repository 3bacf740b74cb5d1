#include "memory_budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace quirkrank::cli {
namespace {

// What the kernel says it could give without swapping (MemAvailable), or 0.
std::uint64_t AvailableMemory() noexcept {
  std::FILE* file = std::fopen("/proc/meminfo", "r");
  if (file == nullptr) return 0;
  char line[256];
  std::uint64_t available = 0;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    unsigned long long kib = 0;
    if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
      available = kib * 1024;
      break;
    }
  }
  std::fclose(file);
  return available;
}

}  // namespace

std::uint64_t PhysicalMemory() noexcept {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

std::uint64_t MemoryBudget(std::optional<std::uint64_t> requested) noexcept {
  if (requested) return std::max(*requested, kLeastBudget);
  std::uint64_t budget = AvailableMemory();
  if (budget == 0) budget = PhysicalMemory();
  if (budget == 0) budget = std::uint64_t{1} << 30;
  budget = budget / 4 * 3;
  // The threads' stacks and the allocator's reserved room take address space
  // beyond what is used: half of a limit is left for them.
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit{};
    if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
      budget = std::min<std::uint64_t>(budget, limit.rlim_cur / 2);
  }
  return std::max(budget, kLeastBudget);
}

}  // namespace quirkrank::cli
