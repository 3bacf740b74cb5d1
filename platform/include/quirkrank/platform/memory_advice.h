// Internal: advice to the system's memory manager about large blocks. Advice
// is only that: where the system takes none, or ignores it, nothing changes
// but the time the first writes take.

#ifndef QUIRKRANK_PLATFORM_MEMORY_ADVICE_H_
#define QUIRKRANK_PLATFORM_MEMORY_ADVICE_H_

#include <cstddef>

namespace quirkrank::platform {

/// The size of a huge page, to which blocks that ask for huge pages are
/// aligned and rounded.
inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

/// Returns whether the system takes advice to back a block with huge pages
/// (Linux, madvise MADV_HUGEPAGE); false elsewhere, where such blocks are
/// not worth aligning. The same at every call. Never throws.
[[nodiscard]] bool TakesHugePageAdvice() noexcept;

/// Asks for huge pages for the whole pages within [block, block + bytes): on
/// Linux madvise MADV_HUGEPAGE, elsewhere nothing. Never throws; a refusal
/// changes nothing.
void AdviseHugePages(void* block, std::size_t bytes) noexcept;

/// Has the system back the whole pages within [block, block + bytes) with
/// memory now, as a write to each would, without writing: on Linux madvise
/// MADV_POPULATE_WRITE (from 5.14 on), elsewhere nothing, and the pages are
/// backed when they are first written, as ever. So the first touch of fresh
/// pages, which the kernel clears, can be shared among threads, each taking
/// a piece of the block. Never throws.
void PrefaultWithin(void* block, std::size_t bytes) noexcept;

}  // namespace quirkrank::platform

#endif  // QUIRKRANK_PLATFORM_MEMORY_ADVICE_H_
