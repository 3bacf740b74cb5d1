// The engine's primitives on their own, each against a plain loop: the
// digit checks and key lengths on every vector path (each forced in turn,
// skipped only where the machine lacks it), and the two counters of greater
// items.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "collation/bucket_order.h"
#include "collation/collation.h"
#include "order/count_tree.h"
#include "order/greater_counter.h"
#include "quirkrank/engine.h"
#include "spell/spelling.h"
#include "test_cases.h"
#include "test_collations.h"
#include "tuning.h"

namespace {

using quirkrank::DigitWords;
using quirkrank::detail::kCountedDigits;
using quirkrank::detail::VectorPath;
using quirkrank::testing::CaseName;
using quirkrank::testing::NamedCase;

// Starts at one and adds the length of each digit's word, so "78" gives 1 + 5 + 5 = 11 and an
// empty text gives 1. The character indexes DigitWords unchecked, so callers must pass digits
// only.
std::size_t PlainKeyLength(const std::string& digits) {
  std::size_t length = 1;
  for (const char c : digits) length += DigitWords[static_cast<std::size_t>(c - '0')].size();
  return length;
}

// Both bounds are inclusive: '7' to '8' draws just those two digits. The distribution works on int
// because the standard does not allow char as its type. Draws advance the caller's generator,
// which the tests seed with a constant so that a failure can be repeated.
std::string RandomDigits(std::mt19937& random, std::size_t length, char from = '0', char to = '9') {
  std::uniform_int_distribution<int> digit(from, to);
  std::string text(length, '0');
  for (char& c : text) c = static_cast<char>(digit(random));
  return text;
}

// Bytes just outside the digits, and some far from them.
const std::string kNonDigits{'/', ':', ' ', '\0', 'a', '\x7F', '\x80', '\xB0', '\xB9', '\xFF'};

struct Path : NamedCase {
  VectorPath path;
};

class VectorPathTest : public testing::TestWithParam<Path> {
 protected:
  // Skipping in SetUp keeps the test body from running, so a path's instructions are not executed
  // on a machine without them.
  void SetUp() override {
    if (!quirkrank::detail::HasVectorPath(GetParam().path))
      GTEST_SKIP() << "this machine cannot run the " << GetParam().name << " path";
  }
};

// Length zero is tried too and must give 1, and kCountedDigits itself is the last length tried.
TEST_P(VectorPathTest, KeyLengthCountsEveryWord) {
  std::mt19937 random(3);
  for (std::size_t length = 0; length <= kCountedDigits; ++length) {
    // Random digits, and the longest words only, which fill the counters most.
    for (const std::string& digits :
         {RandomDigits(random, length), RandomDigits(random, length, '7', '8')}) {
      ASSERT_EQ(quirkrank::detail::KeyLength(digits, GetParam().path), PlainKeyLength(digits))
          << digits;
    }
  }
}

// Zero is the answer for text with a non-digit in it. It cannot be mistaken for a length, since a
// text of digits gives at least 1.
TEST_P(VectorPathTest, KeyLengthFindsEveryNonDigit) {
  std::mt19937 random(5);
  for (const std::size_t length :
       std::vector<std::size_t>{1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 200, 333, 334}) {
    for (std::size_t at = 0; at < length; ++at) {
      std::string digits = RandomDigits(random, length);
      // The ten bad bytes take turns by position: place 0 gets '/', place 3 the null byte, and
      // place 10 '/' again. Reordering or resizing kNonDigits changes which byte is tried where.
      digits[at] = kNonDigits[at % kNonDigits.size()];
      ASSERT_EQ(quirkrank::detail::KeyLength(digits, GetParam().path), 0U)
          << length << " characters, bad at " << at;
    }
  }
}

// Empty text counts as all digits. The unchanged text must pass first, so that a later rejection
// can only come from the one byte planted in its copy.
TEST_P(VectorPathTest, AllDigitsFindsEveryNonDigit) {
  std::mt19937 random(9);
  for (const std::size_t length :
       std::vector<std::size_t>{0, 1, 15, 16, 17, 31, 32, 33, 127, 128, 129, 130, 1000}) {
    const std::string digits = RandomDigits(random, length);
    ASSERT_TRUE(quirkrank::detail::AllDigits(digits, GetParam().path)) << length;
    for (std::size_t at = 0; at < length; ++at) {
      std::string text = digits;
      text[at] = kNonDigits[at % kNonDigits.size()];
      ASSERT_FALSE(quirkrank::detail::AllDigits(text, GetParam().path))
          << length << " characters, bad at " << at;
    }
  }
}

// Long items are copied and checked in pieces, each fetching the next piece,
// or the start of the next item, and its place: lengths about the pieces'
// ends, a bad byte at each end of a piece, and results with and without the
// room that the fetches may look into.
TEST_P(VectorPathTest, AppendCheckedDigitsCopiesAndChecksEveryPiece) {
  using quirkrank::detail::kCheckedPiece;
  std::mt19937 random(17);
  const std::string next = RandomDigits(random, 3 * kCheckedPiece);
  for (const std::size_t length :
       {std::size_t{0}, std::size_t{1}, std::size_t{127}, kCheckedPiece - 1, kCheckedPiece,
        kCheckedPiece + 1, 2 * kCheckedPiece, 3 * kCheckedPiece + 129}) {
    const std::string digits = RandomDigits(random, length);
    std::vector<std::size_t> badAt;
    // Collects the first and last place of each piece, dropping places past the item's end. An
    // item of kCheckedPiece + 1 characters yields 0, kCheckedPiece - 1 and kCheckedPiece; an empty
    // item yields none, so only its good case runs.
    for (std::size_t end = 0; end < length; end += kCheckedPiece)
      for (const std::size_t at : {end, end + kCheckedPiece - 1})
        if (at < length) badAt.push_back(at);
    for (const bool reserved : {false, true}) {
      for (const std::string_view following : {std::string_view(), std::string_view(next)}) {
        // A failed ASSERT inside this lambda returns from the lambda alone, so the loops around it
        // carry on with the next case.
        const auto append = [&](const std::string& item, bool expected) {
          std::string out = "12 ";
          // Counts what is already in the string, the item, one more character and the whole
          // following item. Without this reservation the string may have to grow during the
          // append.
          if (reserved) out.reserve(out.size() + item.size() + 1 + following.size());
          ASSERT_EQ(quirkrank::detail::AppendCheckedDigits(item, following, out, GetParam().path),
                    expected)
              << length << " characters";
          // Holds for rejected items as well: the earlier text stays and the item is copied whole,
          // bad byte included. A caller therefore has to go by the returned value, not by what was
          // appended.
          ASSERT_EQ(out, "12 " + item);
        };
        append(digits, true);
        for (const std::size_t at : badAt) {
          std::string text = digits;
          text[at] = kNonDigits[at % kNonDigits.size()];
          append(text, false);
        }
      }
    }
  }
}

// Tries all 256 byte values at each place of texts up to eight bytes long, so the neighbours '/'
// and ':' and the bytes above 127 are covered without a list. Empty text counts as digits.
TEST(ShortTextIsDigitsTest, ChecksEveryByteOfEveryLength) {
  std::mt19937 random(15);
  for (std::size_t length = 0; length <= 8; ++length) {
    const std::string digits = RandomDigits(random, length);
    ASSERT_TRUE(quirkrank::detail::ShortTextIsDigits(digits)) << digits;
    for (std::size_t at = 0; at < length; ++at) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string text = digits;
        text[at] = static_cast<char>(byte);
        ASSERT_EQ(quirkrank::detail::ShortTextIsDigits(text), byte >= '0' && byte <= '9')
            << length << " characters, byte " << byte << " at " << at;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, VectorPathTest,
                         testing::Values(Path{{"Scalar"}, VectorPath::kScalar},
                                         Path{{"Words"}, VectorPath::kWords},
                                         Path{{"Sse2"}, VectorPath::kSse2},
                                         Path{{"Avx2"}, VectorPath::kAvx2}),
                         CaseName());

// Take returns how many keys taken earlier are strictly greater than this one; equal keys do not
// count. Keys 1, 0, 1, 0 give 0, 1, 0, 2.
TEST(GreaterCounterTest, CountsTheGreaterKeysBefore) {
  std::mt19937 random(11);
  // Long enough to cross several flushes of the byte lanes.
  for (const std::size_t length : std::vector<std::size_t>{1, 2, 254, 255, 256, 1000, 3000}) {
    // With a single possible key all items tie, so each answer must be zero.
    for (const std::uint32_t keys : {1U, 2U, 7U, 16U}) {
      std::uniform_int_distribution<std::uint32_t> pick(0, keys - 1);
      quirkrank::detail::GreaterCounter counter;
      std::vector<std::uint32_t> taken;
      for (std::size_t i = 0; i < length; ++i) {
        const std::uint32_t key = pick(random);
        std::uint32_t greater = 0;
        for (const std::uint32_t before : taken) greater += before > key ? 1 : 0;
        ASSERT_EQ(counter.Take(key), greater) << "key " << i << " of " << length;
        taken.push_back(key);
      }
    }
  }
}

// Sum(i) includes the count at i itself, and Find(rank) gives the first index whose sum exceeds
// rank. Both are compared with the plain array after each change, so an update that damages
// another index shows at once.
TEST(CountTreeTest, SumsAndFindsAsAPlainArray) {
  std::mt19937 random(13);
  for (std::size_t size = 1; size <= 70; ++size) {
    // Trees start with counts of 0, 1 or 2 depending on their size, so Reset is tried with empty
    // and filled counts.
    const auto initial = static_cast<std::uint32_t>(size % 3);
    quirkrank::detail::CountTree tree;
    tree.Reset(size, initial);
    std::vector<std::uint32_t> counts(size, initial);
    std::uniform_int_distribution<std::size_t> index(0, size - 1);
    for (int change = 0; change < 40; ++change) {
      const std::size_t at = index(random);
      // Remove is only called on a positive count, as the unsigned count in the plain array would
      // wrap below zero. An even change that lands on an empty index adds instead, by 0 or 2.
      if (counts[at] > 0 && change % 2 == 0) {
        tree.Remove(at);
        --counts[at];
      } else {
        const auto delta = static_cast<std::uint32_t>(change % 4);
        tree.Add(at, delta);
        counts[at] += delta;
      }
      std::uint32_t sum = 0;
      for (std::size_t i = 0; i < size; ++i) {
        sum += counts[i];
        ASSERT_EQ(tree.Sum(i), sum) << "size " << size << ", index " << i;
      }
      // Ranks stop below the total, so Find is not asked for a rank that no index holds; a tree
      // whose counts are all zero skips this loop.
      for (std::uint32_t rank = 0; rank < sum; ++rank) {
        std::size_t expected = 0;
        // The header does all the work: below is the sum up to and including expected. For counts
        // 2, 0, 3 and rank 2 it goes 2, 2, 5 and stops at index 2, passing over the empty index 1.
        // As rank is less than the total, it stops before the array's end.
        for (std::uint32_t below = counts[0]; below <= rank; below += counts[++expected]) {
        }
        ASSERT_EQ(tree.Find(rank), expected) << "size " << size << ", rank " << rank;
      }
    }
  }
}

// The radix sort's buckets under byte order, against the bytes of the
// tokens themselves.
TEST(ByteBucketOrderTest, RanksTokensAsTheirBytes) {
  using quirkrank::detail::kByteBucketOrder;
  using quirkrank::detail::TokenOf;
  // One letter cuts all words to their initials, while seven exceeds the longest word, so whole
  // words with letters left over are tried too.
  for (std::size_t letters = 1; letters <= 7; ++letters) {
    for (std::size_t a = 0; a < DigitWords.size(); ++a) {
      const std::string_view tokenA = TokenOf(a, letters);
      EXPECT_EQ(tokenA, DigitWords[a].substr(0, letters));
      // Letters remain only when the word is shorter than the room: with seven letters, "six"
      // leaves 4, and with two it is cut to "si" and leaves 0.
      EXPECT_EQ(kByteBucketOrder.LettersAfter(kByteBucketOrder.BucketOf(a, letters), letters),
                letters - tokenA.size())
          << a << " with " << letters << " letters left";
      for (std::size_t b = 0; b < DigitWords.size(); ++b) {
        const int bytes = tokenA.compare(TokenOf(b, letters));
        const std::size_t bucketA = kByteBucketOrder.BucketOf(a, letters);
        const std::size_t bucketB = kByteBucketOrder.BucketOf(b, letters);
        EXPECT_EQ(bytes < 0, bucketA < bucketB) << a << " " << b << " with " << letters;
        // Digits share a bucket exactly when their cut words are equal. With one letter left, 6
        // and 7 both become "s" and must land together; with two, "si" and "se" must part.
        EXPECT_EQ(bytes == 0, bucketA == bucketB) << a << " " << b << " with " << letters;
      }
    }
  }
}

// Only collations that provably compare bytes as bytes let the sort skip them.
TEST(CollatesByBytesTest, KnowsTheByteOrderCollations) {
  using quirkrank::detail::CollatesByBytes;
  EXPECT_TRUE(CollatesByBytes(std::locale::classic()));
  EXPECT_TRUE(CollatesByBytes(std::locale("POSIX")));
  // Replacing the facet leaves a locale without a name, even though the rest of it is classic.
  EXPECT_FALSE(CollatesByBytes(
      std::locale(std::locale::classic(), new quirkrank::testing::ReversedCollate)));
#if defined(__GLIBC__)
  for (const char* name : {quirkrank::testing::kEnglish, quirkrank::testing::kAlbanian}) {
    const auto collation = quirkrank::testing::InstalledCollation(name);
    ASSERT_TRUE(collation) << name << " is not installed; run scripts/install-deps.sh";
    EXPECT_FALSE(CollatesByBytes(*collation)) << name;
    // Only the collation counts, whatever the other categories are.
    EXPECT_FALSE(
        CollatesByBytes(std::locale(std::locale::classic(), *collation, std::locale::collate)));
  }
  const auto cUtf8 = quirkrank::testing::InstalledCollation("C.UTF-8");
  ASSERT_TRUE(cUtf8);
  // The expected answer follows the C library's version at compile time: 2.34 expects false, 2.35
  // and later true. The first half of the condition lets a higher major version pass whatever its
  // minor number is.
  EXPECT_EQ(CollatesByBytes(*cUtf8), __GLIBC__ > 2 || __GLIBC_MINOR__ >= 35);
#endif
}

}  // namespace
