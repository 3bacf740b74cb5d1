/*
 * Spills the byte lanes into 32-bit totals every 255 keys, before one could carry into its
 * neighbour.
 */
#include "order/greater_counter.h"

namespace quirkrank::detail {

void GreaterCounter::Flush() noexcept {
  for (std::uint32_t lane = 0; lane < 8; ++lane) {
    // Lane 3, bits 24 to 31, counts for key 3 here and key 11 in high_.
    before_[lane] += static_cast<std::uint32_t>((low_ >> (8 * lane)) & 0xFF);
    before_[lane + 8] += static_cast<std::uint32_t>((high_ >> (8 * lane)) & 0xFF);
  }
  low_ = high_ = 0;
  taken_ = 0;
}

}  // namespace quirkrank::detail
