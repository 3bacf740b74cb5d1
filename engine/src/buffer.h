// Internal: vectors whose new elements are left unset.

#ifndef QUIRKRANK_SRC_BUFFER_H_
#define QUIRKRANK_SRC_BUFFER_H_

#include <memory>
#include <new>
#include <vector>

namespace quirkrank::detail {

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

}  // namespace quirkrank::detail

#endif  // QUIRKRANK_SRC_BUFFER_H_
