// What a character of a UTF-8 text is, as the engine counts characters and
// the front ends follow it: each sequence against a plain reading of the
// code point it stands for.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "quirkrank/characters.h"
#include "test_cases.h"

namespace {

using quirkrank::CharacterLength;
using quirkrank::testing::CaseName;
using quirkrank::testing::NamedCase;

struct CharacterCase : NamedCase {
  std::string text;
  std::size_t pos;
  std::size_t length;
};

class CharacterLengthTest : public testing::TestWithParam<CharacterCase> {};

TEST_P(CharacterLengthTest, IsAWellFormedSequenceOrOneByte) {
  EXPECT_EQ(CharacterLength(GetParam().text, GetParam().pos), GetParam().length);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, CharacterLengthTest,
    testing::Values(CharacterCase{{"ascii"}, "a", 0, 1},
                    CharacterCase{{"nul"}, std::string("\0", 1), 0, 1},
                    CharacterCase{{"two_bytes"}, "\xC3\xA9", 0, 2},
                    CharacterCase{{"three_bytes"}, "\xE2\x82\xAC", 0, 3},
                    CharacterCase{{"four_bytes"}, "\xF0\x9F\x98\x80", 0, 4},
                    CharacterCase{{"after_others"}, "12\xC3\xA9", 2, 2},
                    CharacterCase{{"inside_another"}, "\xC3\xA9", 1, 1},
                    CharacterCase{{"lone_continuation"}, "\x80", 0, 1},
                    CharacterCase{{"overlong_two_bytes"}, "\xC1\xBF", 0, 1},
                    CharacterCase{{"overlong_three_bytes"}, "\xE0\x9F\xBF", 0, 1},
                    CharacterCase{{"overlong_four_bytes"}, "\xF0\x8F\xBF\xBF", 0, 1},
                    CharacterCase{{"surrogate"}, "\xED\xA0\x80", 0, 1},
                    CharacterCase{{"last_before_surrogates"}, "\xED\x9F\xBF", 0, 3},
                    CharacterCase{{"last_code_point"}, "\xF4\x8F\xBF\xBF", 0, 4},
                    CharacterCase{{"beyond_U_10FFFF"}, "\xF4\x90\x80\x80", 0, 1},
                    CharacterCase{{"five_byte_lead"}, "\xF8\x88\x80\x80\x80", 0, 1},
                    CharacterCase{{"cut_short_by_the_end"}, "\xE2\x82", 0, 1},
                    CharacterCase{{"cut_short_by_ascii"},
                                  "\xF0\x9F\x98"
                                  "A",
                                  0,
                                  1}),
    CaseName());

// The length of the sequence that `point` is written in, by UTF-8's pattern.
std::size_t EncodedLength(char32_t point) {
  return point < 0x80 ? 1 : point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
}

// Reads `bytes` by UTF-8's pattern alone and returns the length of the
// well-formed character they start: the pattern's length where the bytes
// continue it, the code point is written in no more bytes than it needs, and
// it is no surrogate and not beyond U+10FFFF; else 1.
std::size_t PlainCharacterLength(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  char32_t point = 0;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    point = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    point = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    point = lead & 0x07;
  } else {
    return 1;
  }
  if (bytes.size() < length) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80) return 1;
    point = (point << 6) | (next & 0x3F);
  }
  const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
  return EncodedLength(point) == length && !surrogate && point <= 0x10FFFF ? length : 1;
}

TEST(CharacterLengthTest, AgreesWithAPlainReadingOfEveryLeadAndSecondByte) {
  // Every first and second byte, each with third and fourth bytes at the
  // edges of the continuation range and beyond it.
  for (unsigned lead = 0; lead <= 0xFF; ++lead) {
    for (unsigned second = 0; second <= 0xFF; ++second) {
      for (const unsigned rest : {0x30U, 0x80U, 0xBFU, 0xC0U}) {
        std::string text{static_cast<char>(lead), static_cast<char>(second),
                         static_cast<char>(rest), static_cast<char>(rest)};
        ASSERT_EQ(CharacterLength(text, 0), PlainCharacterLength(text))
            << std::hex << lead << " " << second << " " << rest;
        for (std::size_t cut = 1; cut < text.size(); ++cut) {
          const std::string_view shorter = std::string_view(text).substr(0, cut);
          ASSERT_EQ(CharacterLength(shorter, 0), PlainCharacterLength(shorter))
              << std::hex << lead << " " << second << " cut to " << cut;
        }
      }
    }
  }
}

// The rule holds at compile time too, so that a front end may use it there.
static_assert(CharacterLength("\xE2\x82\xAC", 0) == 3);
static_assert(CharacterLength("\xED\xA0\x80", 0) == 1);

}  // namespace
