#include "quirkrank/platform/memory_advice.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quirkrank::platform {
namespace {

// The pages that madvise takes its advice for; a huge page is made of them.
[[maybe_unused]] constexpr std::uintptr_t kPage = 4096;

// The first whole page at or after `block`. (Unused where the system takes
// no advice.)
[[maybe_unused]] std::uintptr_t FirstPageWithin(const void* block) noexcept {
  return (reinterpret_cast<std::uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
}

}  // namespace

bool TakesHugePageAdvice() noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  return true;
#else
  return false;
#endif
}

void AdviseHugePages([[maybe_unused]] void* block, [[maybe_unused]] std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // A block from malloc starts inside a page: the advice takes the whole
  // pages within it.
  const std::uintptr_t firstPage = FirstPageWithin(block);
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(block) + bytes;
  if (end > firstPage) madvise(reinterpret_cast<void*>(firstPage), end - firstPage, MADV_HUGEPAGE);
#endif
}

void PrefaultWithin([[maybe_unused]] void* block, [[maybe_unused]] std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  const std::uintptr_t firstPage = FirstPageWithin(block);
  const std::uintptr_t endPage = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kPage - 1);
  if (endPage > firstPage)
    madvise(reinterpret_cast<void*>(firstPage), endPage - firstPage, MADV_POPULATE_WRITE);
#endif
}

}  // namespace quirkrank::platform
