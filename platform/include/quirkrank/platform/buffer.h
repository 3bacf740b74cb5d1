// Internal: scratch vectors whose new elements are left unset, and whose
// large blocks ask for huge pages.

#ifndef QUIRKRANK_PLATFORM_BUFFER_H_
#define QUIRKRANK_PLATFORM_BUFFER_H_

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "quirkrank/platform/memory_advice.h"

namespace quirkrank::platform {

/// Blocks of this size or more ask for huge pages, where the system takes
/// the advice: smaller ones would waste much of their last huge page.
inline constexpr std::size_t kHugeBuffer = 2 * kHugePage;

constexpr std::size_t RoundedToHugePages(std::size_t bytes) noexcept {
  return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

/// Asks for huge pages for a large block that is about to be written from end
/// to end, such as one from malloc, which starts inside a page: the advice
/// takes the whole pages within the block. Small blocks are left alone.
inline void AdviseHugePagesWithin(void* block, std::size_t bytes) noexcept {
  if (bytes >= kHugeBuffer) AdviseHugePages(block, bytes);
}

/// An allocator that default-initialises instead of value-initialising, so
/// that resizing a vector of plain values does not first write zeros over
/// memory that is about to be written anyway.
template <typename T>
class DefaultInitAllocator : public std::allocator<T> {
 public:
  template <typename U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };

  DefaultInitAllocator() = default;
  template <typename U>
  explicit DefaultInitAllocator(const DefaultInitAllocator<U>& /*other*/) noexcept {}

  T* allocate(std::size_t count) {
    if (const std::size_t bytes = count * sizeof(T);
        bytes >= kHugeBuffer && TakesHugePageAdvice()) {
      const std::size_t rounded = RoundedToHugePages(bytes);
      void* block = ::operator new (rounded, std::align_val_t{kHugePage});
      // Large scratch buffers are written once from end to end; in huge
      // pages that costs one fault per 2 MiB instead of one per 4 KiB. The
      // advice is only that: where it is not taken, nothing changes.
      AdviseHugePages(block, rounded);
      return static_cast<T*>(block);
    }
    return std::allocator<T>::allocate(count);
  }

  void deallocate(T* block, std::size_t count) noexcept {
    if (const std::size_t bytes = count * sizeof(T);
        bytes >= kHugeBuffer && TakesHugePageAdvice()) {
      ::operator delete (block, std::align_val_t{kHugePage});
      return;
    }
    std::allocator<T>::deallocate(block, count);
  }

  template <typename U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
};

/// Scratch storage of plain values: a vector that leaves resized elements unset.
template <typename T>
using Buffer = std::vector<T, DefaultInitAllocator<T>>;

}  // namespace quirkrank::platform

#endif  // QUIRKRANK_PLATFORM_BUFFER_H_
