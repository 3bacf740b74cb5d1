// Lengths that a 32-bit size_t cannot count. Most need more memory than a
// test can take; what fits in a 32-bit address space is tested there.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "order/sort_series.h"
#include "quirkrank/engine.h"
#include "test_threads.h"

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

TEST(SizeLimitsTest, ResultLongerThanAStringCanBe) {
  if (!kSizeHas32Bits) GTEST_SKIP() << "only a 32-bit size_t can count past a string's length";
  // Views of one long text add up to more than a 32-bit size_t holds. The
  // first pass stops at the item that overflows, as it would at a bad
  // character before it; on threads too, where the pieces' lengths are added.
  std::string digits;
  try {
    digits.assign(std::size_t{500} << 20, '1');
  } catch (const std::bad_alloc&) {
    GTEST_SKIP() << "no room for the long text in this address space";
  }
  std::vector<std::string_view> items(9, digits);
  items.emplace_back("x");
  const auto sort = [&](const quirkrank::platform::Parallelism& threads) {
    return quirkrank::detail::SortSeries(std::span<const std::string_view>(items),
                                         std::locale::classic(),
                                         quirkrank::detail::ReplayStrategy::kCheapest,
                                         quirkrank::detail::CollationPath::kCheapest, threads);
  };
  for (const auto& threads : quirkrank::testing::kForcedThreads)
    EXPECT_THROW((void)sort(threads), std::length_error);
  EXPECT_THROW((void)sort(quirkrank::testing::kOneThread), std::length_error);
  items.front() = "y";
  for (const auto& threads : quirkrank::testing::kForcedThreads)
    EXPECT_THROW((void)sort(threads), quirkrank::EConvertError);
}

}  // namespace
