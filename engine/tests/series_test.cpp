#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "quirkrank/engine.h"
#include "test_cases.h"

namespace {

using quirkrank::NormalizeSeries;
using quirkrank::SeriesItems;
using quirkrank::SplitSeries;
using quirkrank::testing::CaseName;
using quirkrank::testing::NamedCase;
using Items = std::vector<std::string>;
using namespace std::string_literals;

Items AsStrings(const SeriesItems& series) {
  return {series.items().begin(), series.items().end()};
}

struct NormalizeCase {
  std::string text;
  std::string rewritten;
};

void PrintTo(const NormalizeCase& c, std::ostream* out) { *out << testing::PrintToString(c.text); }

class NormalizeSeriesTest : public testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeSeriesTest, TurnsEverySpaceIntoAComma) {
  EXPECT_EQ(NormalizeSeries(GetParam().text), GetParam().rewritten);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NormalizeSeriesTest,
    testing::Values(NormalizeCase{"", ""}, NormalizeCase{"4", "4"}, NormalizeCase{"1 2 3", "1,2,3"},
                    NormalizeCase{" 5 , 6 ", ",5,,,6,"}, NormalizeCase{"3  1", "3,,1"},
                    NormalizeCase{"1,2,3", "1,2,3"}, NormalizeCase{"1\t2\n3", "1\t2\n3"},
                    NormalizeCase{"\xC3\xA9 \xE2\x82\xAC", "\xC3\xA9,\xE2\x82\xAC"},
                    NormalizeCase{"a\0 b"s, "a\0,b"s}));

struct SplitCase : NamedCase {
  std::string text;
  Items items;
};

class SplitSeriesTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitSeriesTest, CutsTheTextIntoItems) {
  EXPECT_EQ(SplitSeries(GetParam().text), GetParam().items);
  EXPECT_EQ(AsStrings(SeriesItems(GetParam().text)), GetParam().items);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitSeriesTest,
    testing::Values(SplitCase{{"Empty"}, "", {}}, SplitCase{{"OnlyBlanks"}, " \t\n ", {}},
                    SplitCase{{"OneItem"}, "4", {"4"}},
                    SplitCase{{"TrailingCommaAddsNothing"}, "1,2,3,", {"1", "2", "3"}},
                    SplitCase{{"LeadingCommaAddsEmptyItem"}, ",1", {"", "1"}},
                    SplitCase{{"DoubleCommaEnclosesEmptyItem"}, "3,,1", {"3", "", "1"}},
                    SplitCase{{"BlanksBetweenCommas"}, ", ,1", {"", "", "1"}},
                    SplitCase{{"NormalizedSpacedSeries"}, ",5,,,6,", {"", "5", "", "", "6"}},
                    SplitCase{{"OuterBlanksDropped"}, "  1 , 2  ", {"1", "2"}},
                    SplitCase{{"TabSeparates"}, "1\t2", {"1", "2"}},
                    SplitCase{{"ControlCharacterSeparates"},
                              "1\x01"
                              "2",
                              {"1", "2"}},
                    SplitCase{{"BlankBeforeCommaIsOneSeparator"}, "1 ,2", {"1", "2"}},
                    SplitCase{{"QuotedItem"}, "\"12\",3", {"12", "3"}},
                    SplitCase{{"DoubledQuoteInsideQuotes"}, "\"a\"\"b\"", {"a\"b"}},
                    SplitCase{{"EmptyQuotes"}, "\"\",3", {"", "3"}},
                    SplitCase{{"QuotedBlanksKept"}, "\" 1 2 \"", {" 1 2 "}},
                    SplitCase{{"TextAfterClosingQuoteIsNextItem"}, "\"12\"3", {"12", "3"}},
                    SplitCase{{"QuoteInsideUnquotedItemIsKept"}, "1\"2", {"1\"2"}},
                    SplitCase{{"UnclosedQuoteRunsToTheEnd"}, "1,\"2,3 4", {"1", "2,3 4"}},
                    SplitCase{{"UnclosedAfterDoubledQuote"}, "\"ab\"\"", {"ab\""}},
                    SplitCase{{"NulEndsTheText"}, "1,2\0,3"s, {"1", "2"}},
                    SplitCase{{"NulEndsAQuotedItem"}, "\"1\0\""s, {"1"}},
                    SplitCase{{"MultiByteCharactersStayWhole"},
                              "\xC3\xA9,\xE2\x82\xAC\xF0\x9F\x98\x80",
                              {"\xC3\xA9", "\xE2\x82\xAC\xF0\x9F\x98\x80"}},
                    SplitCase{
                        {"InvalidBytesStayInTheirItem"}, "\xFF\x80,\xC3", {"\xFF\x80", "\xC3"}},
                    SplitCase{{"LongItems"},
                              "12345678901234567890,123456789 1234567\t12345678",
                              {"12345678901234567890", "123456789", "1234567", "12345678"}}),
    CaseName());

// The rules of the split, one character at a time, with none of the
// shortcuts that SplitSeries takes. `starts`, when given, receives where each
// item begins: its first character, or its opening quote.
Items SplitByTheRules(std::string text, std::vector<std::size_t>* starts = nullptr) {
  text = text.substr(0, text.find('\0'));
  const auto blank = [&](std::size_t i) {
    return i < text.size() && static_cast<unsigned char>(text[i]) <= 32;
  };
  Items items;
  std::size_t i = 0;
  while (blank(i)) ++i;
  while (i < text.size()) {
    std::string item;
    if (starts != nullptr) starts->push_back(i);
    if (text[i] == '"') {
      for (++i; i < text.size(); ++i) {
        if (text[i] != '"') {
          item += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
          item += '"';
          ++i;
        } else {
          ++i;
          break;
        }
      }
    } else {
      while (i < text.size() && !blank(i) && text[i] != ',') item += text[i++];
    }
    items.push_back(item);
    while (blank(i)) ++i;
    if (i < text.size() && text[i] == ',') {
      ++i;
      while (blank(i)) ++i;
    }
  }
  return items;
}

TEST(SplitSeriesTest, AgreesWithTheRulesOnRandomTexts) {
  // Few distinct characters, so that separators, quotes and their runs meet
  // the eight-byte scan at every offset.
  const std::string alphabet = "0123456789,,,  \t\"\x01\xC3\xA9\x7F~!";
  std::mt19937 random(20261222);
  for (int round = 0; round < 4000; ++round) {
    std::uniform_int_distribution<std::size_t> length(0, 64);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string text(length(random), ' ');
    for (char& c : text) c = alphabet[pick(random)];
    std::vector<std::size_t> starts;
    const Items expected = SplitByTheRules(text, &starts);
    ASSERT_EQ(SplitSeries(text), expected) << "text: " << text;
    const SeriesItems series(text);
    ASSERT_EQ(AsStrings(series), expected) << "text: " << text;
    for (std::size_t i = 0; i < starts.size(); ++i)
      ASSERT_EQ(series.SourceOffset(i), starts[i]) << "item " << i << " of text: " << text;
  }
}

TEST(SeriesItemsTest, ViewsUnquotedItemsInTheTextItself) {
  const std::string text = "12, 3\n\"4\"\"5\"";
  const SeriesItems series(text);
  ASSERT_EQ(AsStrings(series), (Items{"12", "3", "4\"5"}));
  EXPECT_EQ(series.items()[0].data(), text.data());
  EXPECT_EQ(series.items()[1].data(), text.data() + 4);
  EXPECT_EQ(series.SourceOffset(2), 6U);
}

TEST(SeriesItemsTest, HoldsAFileOfManyLines) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += std::to_string(i % 10) + (i % 3 == 0 ? "\r\n" : "\n");
  const SeriesItems series(text);
  ASSERT_EQ(series.items().size(), 100000U);
  std::size_t offset = 0;
  for (std::size_t i = 0; i < series.items().size(); ++i) {
    ASSERT_EQ(series.items()[i], std::to_string(i % 10)) << "item " << i;
    ASSERT_EQ(series.SourceOffset(i), offset) << "item " << i;
    offset += i % 3 == 0 ? 3 : 2;
  }
}

TEST(SeriesItemsTest, MovingKeepsTheViewsOfQuotedItems) {
  // A short buffer, which a string would keep inside itself and move.
  const std::string text = "\"1\"\"\",\"2\",3";
  SeriesItems original(text);
  const SeriesItems moved = std::move(original);
  EXPECT_EQ(AsStrings(moved), (Items{"1\"", "2", "3"}));
}

}  // namespace
