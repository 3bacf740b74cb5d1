/*
 * Checks the conversion between UTF-16 and UTF-8 in both directions. Tables feed the parameterised
 * tests: well-formed text is compared both ways, ill-formed UTF-8 only on its way to UTF-16. The
 * plain tests sweep single units, misplaced surrogates and surrogate pairs. A lone surrogate must
 * survive the trip through UTF-8, while a byte that starts no character becomes U+FFFD.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "quirkrank/utf16.h"

namespace {

using quirkrank::frontend::Utf16ToUtf8;
using quirkrank::frontend::Utf8ToUtf16;
using namespace std::string_literals;

std::string ToUtf8(std::u16string_view text) { return Utf16ToUtf8(text); }
std::u16string ToUtf16(std::string_view text) { return Utf8ToUtf16<char16_t>(text); }

struct WellFormedCase {
  std::string name;
  // Text with a NUL inside needs the s suffix on its literal: a plain literal converts through a
  // pointer and would end at the NUL, leaving only the "a".
  std::u16string utf16;
  std::string utf8;
};

void PrintTo(const WellFormedCase& c, std::ostream* out) { *out << c.name; }

class WellFormedTextTest : public testing::TestWithParam<WellFormedCase> {};

TEST_P(WellFormedTextTest, CrossesBothWaysAsUnicodeWritesIt) {
  EXPECT_EQ(ToUtf8(GetParam().utf16), GetParam().utf8);
  EXPECT_EQ(ToUtf16(GetParam().utf8), GetParam().utf16);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WellFormedTextTest,
    testing::Values(WellFormedCase{"empty", u"", ""}, WellFormedCase{"ASCII", u"1 2 x", "1 2 x"},
                    WellFormedCase{"NUL", u"a\0b"s, "a\0b"s},
                    WellFormedCase{"last_of_one_byte", u"\u007f", "\x7f"},
                    WellFormedCase{"first_of_two_bytes", u"\u0080", "\xC2\x80"},
                    WellFormedCase{"two_bytes", u"\u00e9", "\xC3\xA9"},
                    WellFormedCase{"last_of_two_bytes", u"\u07ff", "\xDF\xBF"},
                    WellFormedCase{"first_of_three_bytes", u"\u0800", "\xE0\xA0\x80"},
                    WellFormedCase{"three_bytes", u"\u20ac", "\xE2\x82\xAC"},
                    WellFormedCase{"below_the_surrogates", u"\ud7ff", "\xED\x9F\xBF"},
                    WellFormedCase{"above_the_surrogates", u"\ue000", "\xEE\x80\x80"},
                    WellFormedCase{"last_of_the_BMP", u"\uffff", "\xEF\xBF\xBF"},
                    WellFormedCase{"first_beyond_the_BMP", u"\U00010000", "\xF0\x90\x80\x80"},
                    WellFormedCase{"surrogate_pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
                    WellFormedCase{"last_code_point", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
                    WellFormedCase{"mixed", u"1,\u00e9 \U0001F600x",
                                   "1,\xC3\xA9 \xF0\x9F\x98\x80x"}),
    [](const testing::TestParamInfo<WellFormedCase>& test) { return test.param.name; });

TEST(Utf16Test, EveryUnitOnItsOwnComesBackUnchanged) {
  // The counter is wider than a unit, as a char16_t would wrap from 0xFFFF to 0 and never end the
  // loop.
  for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
    const std::u16string text(1, static_cast<char16_t>(unit));
    ASSERT_EQ(ToUtf16(ToUtf8(text)), text) << std::hex << static_cast<unsigned>(unit);
  }
}

TEST(Utf16Test, LoneSurrogatesComeBackWhereverTheyStand) {
  // In D83D D83D DE00 the first unit stands alone and the second pairs with DE00, so a high
  // surrogate may only be joined after a look at the unit behind it. DC00 D800 has the halves in
  // the wrong order, so neither joins.
  for (const std::u16string& text : {u"\xD800"s, u"\xDFFF"s, u"1\xDC00,2"s, u"\xDC00\xD800"s,
                                     u"\xD83D\xD83D\xDE00"s, u"\xD83D\xDE00\xDE00"s, u"x\xD800"s}) {
    EXPECT_EQ(ToUtf16(ToUtf8(text)), text);
  }
  // The pattern's three bytes, which the engine reads as three characters.
  EXPECT_EQ(ToUtf8(u"\xD800"s), "\xED\xA0\x80");
  EXPECT_EQ(ToUtf8(u"\xDFFF"s), "\xED\xBF\xBF");
}

struct IllFormedCase {
  std::string name;
  // A literal is split where a hex digit follows an escape: \xC3 and A written together would be
  // read as the one escape \xC3A.
  std::string utf8;
  std::u16string utf16;
};

void PrintTo(const IllFormedCase& c, std::ostream* out) { *out << c.name; }

class IllFormedUtf8Test : public testing::TestWithParam<IllFormedCase> {};

// One U+FFFD is expected for each rejected byte, not one for each broken sequence: when E2 82 ends
// the text, E2 fails, decoding resumes at 82, and that fails too, giving two.
TEST_P(IllFormedUtf8Test, EachByteThatStartsNoCharacterIsAReplacementCharacter) {
  EXPECT_EQ(ToUtf16(GetParam().utf8), GetParam().utf16);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, IllFormedUtf8Test,
    testing::Values(
        IllFormedCase{"lone_continuation", "a\x80z", u"a\uFFFDz"},
        IllFormedCase{"invalid_byte", "\xFF", u"\uFFFD"},
        IllFormedCase{"cut_short_at_the_end", "1\xE2\x82", u"1\uFFFD\uFFFD"},
        IllFormedCase{"cut_short_by_ASCII",
                      "\xC3"
                      "A",
                      u"\uFFFD"
                      "A"},
        IllFormedCase{"overlong_two_bytes", "\xC0\xAF", u"\uFFFD\uFFFD"},
        IllFormedCase{"overlong_three_bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        IllFormedCase{"overlong_four_bytes", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        IllFormedCase{"beyond_U_10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        IllFormedCase{"five_byte_lead", "\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"}),
    [](const testing::TestParamInfo<IllFormedCase>& test) { return test.param.name; });

TEST(Utf16Test, AgreesWithAPlainReadingOfEveryPair) {
  // Every pair of a high and a low surrogate, against the code point it stands for.
  for (char32_t high = 0xD800; high <= 0xDBFF; ++high) {
    // The step of 63 tries 17 low surrogates for each high one, DC00 to DFF0, and changes the last
    // six bits every time.
    for (char32_t low = 0xDC00; low <= 0xDFFF; low += 0x3F) {
      const std::u16string text{static_cast<char16_t>(high), static_cast<char16_t>(low)};
      // For D83D DE00 this is 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, whose bytes below come out
      // as F0 9F 98 80.
      const char32_t point = 0x10000 + (high - 0xD800) * 0x400 + (low - 0xDC00);
      const std::string expected{static_cast<char>(0xF0 + point / 0x40000),
                                 static_cast<char>(0x80 + point / 0x1000 % 0x40),
                                 static_cast<char>(0x80 + point / 0x40 % 0x40),
                                 static_cast<char>(0x80 + point % 0x40)};
      ASSERT_EQ(ToUtf8(text), expected);
      // Decodes the bytes computed here, not the encoder's output, so that matching errors in the
      // two directions cannot cancel out.
      ASSERT_EQ(ToUtf16(expected), text);
    }
  }
}

}  // namespace
