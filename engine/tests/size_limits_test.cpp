// Lengths that a 32-bit size_t cannot count. Most need more memory than a
// test can take; what fits in a 32-bit address space is tested there.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "quirkrank/engine.h"

namespace {

using quirkrank::SortSeries;

constexpr bool kSizeHas32Bits = std::numeric_limits<std::size_t>::digits == 32;

TEST(SizeLimitsTest, KeyLengthCountsBeyondSizeT) {
  if (!kSizeHas32Bits) GTEST_SKIP() << "only a 32-bit size_t can wrap at this length";
  // " seven" times 858993460 has 2^32 + 5 letters: wrapped, that would read as
  // a key of 5 letters, the shortest of the series, and " oneo" would then
  // tie 111 with 112, which the passes leave as 112 111.
  const std::size_t digits = 858993460;
  const std::vector<std::string> items{"112", "111", std::string(digits, '7')};
  const std::string result = SortSeries(items, std::locale::classic());
  EXPECT_EQ(result.size(), 8 + digits + 1);
  EXPECT_EQ(result.substr(0, 8), "111 112 ");
}

}  // namespace
