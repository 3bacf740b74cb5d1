// Advice to the memory manager changes nothing a program can read: blocks
// of every size and alignment keep what they hold, and the scratch vectors
// that ask for huge pages hold what they are given.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

#include "quirkrank/platform/buffer.h"
#include "quirkrank/platform/memory_advice.h"

namespace {

using quirkrank::platform::AdviseHugePages;
using quirkrank::platform::Buffer;
using quirkrank::platform::kHugeBuffer;
using quirkrank::platform::kHugePage;
using quirkrank::platform::PrefaultWithin;
using quirkrank::platform::TakesHugePageAdvice;

TEST(MemoryAdviceTest, TakenWhereTheSystemOffersIt) {
#if defined(__linux__)
  EXPECT_TRUE(TakesHugePageAdvice());
#else
  EXPECT_FALSE(TakesHugePageAdvice());
#endif
}

TEST(MemoryAdviceTest, LeavesWhatABlockHoldsAsItWas) {
  // Blocks that start inside a page, hold no whole page, or none at all.
  std::vector<unsigned char> memory(3 * kHugePage + 4096);
  std::iota(memory.begin(), memory.end(), static_cast<unsigned char>(0));
  const std::vector<unsigned char> before = memory;
  for (const std::size_t offset : {std::size_t{0}, std::size_t{1}, std::size_t{4095}}) {
    for (const std::size_t bytes :
         {std::size_t{0}, std::size_t{1}, std::size_t{4096}, kHugePage + 3, 3 * kHugePage}) {
      AdviseHugePages(memory.data() + offset, bytes);
      PrefaultWithin(memory.data() + offset, bytes);
      ASSERT_EQ(memory, before) << offset << " + " << bytes;
    }
  }
}

TEST(BufferTest, LargeBlocksHoldWhatTheyAreGiven) {
  for (const std::size_t count : {std::size_t{1000}, kHugeBuffer / sizeof(std::uint32_t) + 1}) {
    std::vector<std::uint32_t> expected(count);
    std::iota(expected.begin(), expected.end(), 7U);
    Buffer<std::uint32_t> buffer(count);
    std::iota(buffer.begin(), buffer.end(), 7U);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), expected.begin(), expected.end()));
    if (TakesHugePageAdvice() && count * sizeof(std::uint32_t) >= kHugeBuffer) {
      // Aligned to a huge page, so that the advice takes all of the block.
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % kHugePage, 0U);
    }
    // Growing it keeps what it held.
    buffer.resize(2 * count);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin()));
  }
}

}  // namespace
