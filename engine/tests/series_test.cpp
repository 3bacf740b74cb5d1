/*
 * Checks how a text becomes series items, from rewriting spaces as commas to the split itself, on
 * one thread and in pieces. The split tests form a chain: SplitByTheRules works out the items
 * slowly, SplitSeries is held to it, a cut in one piece is held to SplitSeries, and cuts in
 * several pieces are held to that one, in items and in source offsets. Written cases pin down
 * chosen inputs, and random texts with fixed seeds mix separators freely. Items may be views into
 * the text, so a text must outlive the series cut from it.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "parse/series_cut.h"
#include "quirkrank/engine.h"
#include "test_cases.h"

namespace {

using quirkrank::NormalizeSeries;
using quirkrank::SeriesItems;
using quirkrank::SplitSeries;
using quirkrank::detail::SeriesCut;
using quirkrank::detail::SeriesParts;
using quirkrank::testing::CaseName;
using quirkrank::testing::NamedCase;
using Items = std::vector<std::string>;
using namespace std::string_literals;

// The items of a SeriesItems, or of the parts that the cut in pieces gives.
template <typename Series>
Items AsStrings(const Series& series) {
  // Each item is copied into a string of its own, so the result stays valid when the series is a
  // temporary, as in SplitSeriesTest.
  return {series.items().begin(), series.items().end()};
}

struct NormalizeCase {
  std::string text;
  std::string rewritten;
};

// GoogleTest finds this overload through the type's namespace. PrintToString escapes control
// characters, so a NUL or tab in a failing text stays visible.
void PrintTo(const NormalizeCase& c, std::ostream* out) { *out << testing::PrintToString(c.text); }

class NormalizeSeriesTest : public testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeSeriesTest, TurnsEverySpaceIntoAComma) {
  EXPECT_EQ(NormalizeSeries(GetParam().text), GetParam().rewritten);
  // GetParam() is const, so the in-place form works on a copy.
  std::string inPlace = GetParam().text;
  quirkrank::NormalizeSeriesInPlace(inPlace);
  EXPECT_EQ(inPlace, GetParam().rewritten);
}

// The rewrite is compared with a one-byte-at-a-time loop over 9 MiB of text.
TEST(NormalizeSeriesInPlaceTest, RewritesALargeTextAsAPlainLoopDoes) {
  // Large enough for several threads; spaces at every offset of the
  // eight-byte words, in runs and alone, and bytes one off a space.
  std::string text(std::size_t{9} << 20, '1');
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pick(0, 5);
  // Six bytes, two of them spaces, so about a third of the text changes. 0x1F and '!' are the
  // neighbours of 0x20, and 0xA0 is 0x20 with the top bit set, which a test on whole words could
  // mistake for a space.
  const std::string bytes = " \x1F!\xA0 ,";
  for (char& c : text) c = bytes[static_cast<std::size_t>(pick(random))];
  std::string expected = text;
  for (char& c : expected)
    if (c == ' ') c = ',';
  quirkrank::NormalizeSeriesInPlace(text);
  // EXPECT_TRUE rather than EXPECT_EQ, which would print both strings of 9 MiB on a failure.
  EXPECT_TRUE(text == expected);
}

// Only the byte 0x20 changes: tabs and line ends stay, and a NUL does not stop the rewrite. In
// "12345678 2345678 " the spaces stand at 8 and 16, the first byte of the second word and the one
// byte after two whole words.
INSTANTIATE_TEST_SUITE_P(
    Texts, NormalizeSeriesTest,
    testing::Values(NormalizeCase{"", ""}, NormalizeCase{"4", "4"}, NormalizeCase{"1 2 3", "1,2,3"},
                    NormalizeCase{" 5 , 6 ", ",5,,,6,"}, NormalizeCase{"3  1", "3,,1"},
                    NormalizeCase{"1,2,3", "1,2,3"}, NormalizeCase{"1\t2\n3", "1\t2\n3"},
                    NormalizeCase{"\xC3\xA9 \xE2\x82\xAC", "\xC3\xA9,\xE2\x82\xAC"},
                    NormalizeCase{"a\0 b"s, "a\0,b"s},
                    NormalizeCase{"12345678 2345678 ", "12345678,2345678,"},
                    NormalizeCase{"        \x1F!", ",,,,,,,,\x1F!"}));

struct SplitCase : NamedCase {
  std::string text;
  Items items;
};

class SplitSeriesTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitSeriesTest, CutsTheTextIntoItems) {
  EXPECT_EQ(SplitSeries(GetParam().text), GetParam().items);
  // SeriesItems is held to the same table as SplitSeries, so the two cannot drift apart.
  EXPECT_EQ(AsStrings(SeriesItems(GetParam().text)), GetParam().items);
}

// One separator is a run of blanks with at most one comma in it, so "1 ,2" holds two items while
// "3,,1" has an empty one between its commas. A comma at the end adds no item, but one at the
// start does. A quote opens a quoted item only as the item's first character.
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
  // Without a NUL, find gives npos and substr keeps the whole text. Only the tail is dropped, so
  // places in the shortened copy are places in the caller's text too.
  text = text.substr(0, text.find('\0'));
  const auto blank = [&](std::size_t i) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and pass
    // for blanks. The bounds test makes the end of the text a non-blank, which stops the loops
    // that skip blanks.
    return i < text.size() && static_cast<unsigned char>(text[i]) <= 32;
  };
  Items items;
  std::size_t i = 0;
  while (blank(i)) ++i;
  // Each pass adds one item and moves on. Blanks are already skipped here, so an unquoted item is
  // empty only when a comma stands at i, and that comma is consumed below. In "3,,1" the second
  // pass starts on the second comma and adds the empty item.
  while (i < text.size()) {
    std::string item;
    if (starts != nullptr) starts->push_back(i);
    if (text[i] == '"') {
      for (++i; i < text.size(); ++i) {
        if (text[i] != '"') {
          item += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
          // A doubled quote stands for one quote character, and the extra step passes its second
          // half, which would otherwise be read as the closing quote.
          item += '"';
          ++i;
        } else {
          // The break skips the loop's own increment, so the closing quote is passed here. Without
          // this step it would open another item.
          ++i;
          break;
        }
      }
    } else {
      while (i < text.size() && !blank(i) && text[i] != ',') item += text[i++];
    }
    items.push_back(item);
    while (blank(i)) ++i;
    // At most one comma is taken, so a second one starts an empty item. After a last comma i
    // reaches the end and the outer loop stops, which is why "1,2,3," gives three items.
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
    // The items were found equal above, so there is one start for each item and the index stays in
    // range. For a quoted item the offset is that of its opening quote.
    for (std::size_t i = 0; i < starts.size(); ++i)
      ASSERT_EQ(series.SourceOffset(i), starts[i]) << "item " << i << " of text: " << text;
  }
}

// The cut counts its items' room in words of eight bytes and finds the NUL
// that ends a text in the same pass: a NUL at every place, in a word and in
// the bytes after the last whole word.
TEST(SeriesItemsTest, EndsAtANulAtEveryPlace) {
  // 44 bytes: five whole words and four bytes after them. A NUL at 27 falls just behind the
  // opening quote at 26, which leaves an unclosed, empty quoted item.
  const std::string series = "12,345 6789,0123,45678 90,\"1\",23456789012,34";
  for (std::size_t at = 0; at < series.size(); ++at) {
    std::string text = series;
    text[at] = '\0';
    const SeriesItems items(text);
    ASSERT_EQ(items.SplitLength(), at) << "NUL at " << at;
    ASSERT_EQ(AsStrings(items), SplitByTheRules(text)) << "NUL at " << at;
  }
}

TEST(SeriesItemsTest, ViewsUnquotedItemsInTheTextItself) {
  const std::string text = "12, 3\n\"4\"\"5\"";
  const SeriesItems series(text);
  ASSERT_EQ(AsStrings(series), (Items{"12", "3", "4\"5"}));
  EXPECT_EQ(series.items()[0].data(), text.data());
  EXPECT_EQ(series.items()[1].data(), text.data() + 4);
  // The item 4"5 appears nowhere in the text as one run of bytes, so its place is checked through
  // the offset of its opening quote, 6, instead of its address.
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
    // A line is one digit plus "\r\n" or "\n", so it takes 3 bytes or 2. The pair "\r\n" is a
    // single run of blanks and adds no empty item.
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

// The cut in pieces must give the items and places of the cut on one
// thread, wherever the pieces begin: on texts of every kind of character,
// each cut in a few pieces and in one a byte, which starts a piece at every
// place where one may start.
void ExpectSameCutInPieces(const std::string& text) {
  const SeriesParts whole(text, 1, true);
  const Items items = AsStrings(whole);
  ASSERT_EQ(items, SplitSeries(text));
  // With no NUL, find gives npos, the largest value, and min falls back to the text's size.
  const std::size_t splitLength = std::min(text.find('\0'), text.size());
  ASSERT_EQ(whole.SplitLength(), splitLength);
  // The last count exceeds the number of bytes. A text of 10 bytes is cut in 2, 3, 6 and 11
  // pieces, an empty one in 2, 3, 1 and 1.
  for (const std::size_t pieces :
       {std::size_t{2}, std::size_t{3}, text.size() / 2 + 1, text.size() + 1}) {
    for (const bool onThreads : {true, false}) {
      const SeriesParts cut(text, pieces, onThreads);
      const std::string where =
          std::to_string(pieces) + (onThreads ? " pieces" : " pieces, one thread");
      ASSERT_EQ(AsStrings(cut), items) << where;
      ASSERT_EQ(cut.SplitLength(), splitLength) << where;
      for (std::size_t i = 0; i < items.size(); ++i)
        ASSERT_EQ(cut.SourceOffset(i), whole.SourceOffset(i)) << "item " << i << ", " << where;
    }
  }
}

// No expected items here: the cut in one piece supplies them.
struct PiecesCase : NamedCase {
  std::string text;
};

class SeriesInPiecesTest : public testing::TestWithParam<PiecesCase> {};

TEST_P(SeriesInPiecesTest, CutsAsOneThreadDoes) { ExpectSameCutInPieces(GetParam().text); }

// Quotes and NULs are placed early, late and inside items because they change what the characters
// after them mean. In "QuoteLate" the comma and line end within the last quotes belong to one
// item, so a piece starting there would cut it in two. After a NUL, even a quote counts for
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Texts, SeriesInPiecesTest,
    testing::Values(
        PiecesCase{{"Empty"}, ""}, PiecesCase{{"OnlyBlanks"}, " \t\n\r\v\f\x01\x1F "},
        PiecesCase{{"Lines"}, "1\n22\n333\n4444\n55555\n"},
        PiecesCase{{"CarriageReturns"}, "1\r\n22\r\n\r\n333\r\n"},
        PiecesCase{{"Commas"}, "1,22,333,4444"},
        PiecesCase{{"EmptyItemsAndEdgeCommas"}, ",,1,,,22,,,"},
        PiecesCase{{"CommasAfterBlanks"}, "1\n,2\t,\n,3\n\n,,\n4,\n"},
        PiecesCase{{"CommasBeforeBlanks"}, ",\n1,\t2,\n\n,3"},
        PiecesCase{{"BlanksThenACommaFirst"}, "\n\t,1\n2,\n3"},
        PiecesCase{{"EveryBlank"},
                   "1\x01"
                   "2\x02"
                   "3\x08"
                   "4\t5\n6\v7\f8\r9\x0E"
                   "0\x1F"
                   "1 2"},
        PiecesCase{{"LongItems"}, "123456789012345678901234567890\n1\n12345678901234567,1"},
        PiecesCase{{"InvalidUtf8"}, "\xFF\x80\n\xC3,\xE2\x82\n\xC3\xA9\t\xF0\x9F\x98\x80\n"},
        PiecesCase{{"BytesAroundTheSeparators"}, "!\x7F\n+\x2D,\x21\t~\xA0\n/:\n"},
        PiecesCase{{"QuoteFirst"}, "\"1,2\"\n3\n4,5"},
        PiecesCase{{"QuoteLate"}, "1\n2,3\n45\n6,,7\n\"8,\n9\"\n10,11"},
        PiecesCase{{"QuoteAfterABlank"}, "1\n2\n3 \"4\",5\n6"},
        PiecesCase{{"QuoteAfterAComma"}, "1\n2\n3,\"4\"\"\",5\n6"},
        PiecesCase{{"QuoteInsideAnItem"}, "1\n2\n34\"5\n6\n\"7\n8\""},
        PiecesCase{{"UnclosedQuote"}, "1\n2\n3\n\"4,5 6\n7"},
        PiecesCase{{"Nul"}, "1\n2\n3\0\n4\n\"5\""s}, PiecesCase{{"NulFirst"}, "\0\n1\n2"s},
        PiecesCase{{"NulLast"}, "1\n2\n3,4\n5\0"s},
        PiecesCase{{"QuoteBeforeANul"}, "1\n2\n\"3\n4\"\n5\0\n6\n\"7\""s},
        PiecesCase{{"NulInsideAQuotedItem"}, "1\n2\n3\n\"4\0\"\n5"s}),
    CaseName());

TEST(SeriesInPiecesTest, AgreesWithTheRulesOnRandomTexts) {
  // Mostly digits and separators, so that pieces meet items, empty items and
  // blank runs at every place; now and then a quote or a NUL.
  const std::string alphabet = "0123456789,,\n\n\t\r \x01~\xC3\xA9";
  std::mt19937 random(20261223);
  // Long enough for several eight-byte words in a piece.
  std::uniform_int_distribution<std::size_t> length(0, 100);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  for (int round = 0; round < 200; ++round) {
    std::string text(length(random), ' ');
    for (char& c : text) {
      const int chance = percent(random);
      // Two in a hundred characters are quotes and one is a NUL. The NUL is drawn apart because a
      // string built from a plain literal ends at the first one.
      c = chance < 2 ? '"' : chance < 3 ? '\0' : alphabet[pick(random)];
    }
    SCOPED_TRACE(testing::PrintToString(text));
    ASSERT_EQ(SplitSeries(text), SplitByTheRules(text));
    // A failed assertion in the helper returns from the helper only, so the loop goes on to the
    // next text. The trace above names the text in those failures too.
    ExpectSameCutInPieces(text);
  }
}

// Where a piece may start, the items before and after it are those of the
// whole text; where the next such place is, none lies before it.
TEST(SeriesInPiecesTest, PiecesStartWhereTheSplitMayStartAfresh) {
  // No quote and no NUL: the halves are split separately below, and the second would not know that
  // it began inside quotes or after the end.
  const std::string alphabet = "0123456789,,\n\n\t ~";
  std::mt19937 random(5);
  std::uniform_int_distribution<std::size_t> length(0, 24);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int round = 0; round < 2000; ++round) {
    std::string text(length(random), ' ');
    for (char& c : text) c = alphabet[pick(random)];
    SCOPED_TRACE(testing::PrintToString(text));
    const Items whole = SplitByTheRules(text);
    std::size_t next = 0;
    for (std::size_t pos = 0; pos <= text.size(); ++pos) {
      // NextPieceStart is asked again only once pos reaches its last answer. The checks that
      // follow want the first piece start at or after pos, so for a pos that is one itself the
      // answer must be pos.
      if (pos >= next) {
        next = SeriesCut::NextPieceStart(text, pos);
        ASSERT_TRUE(SeriesCut::IsPieceStart(text, next)) << next;
        for (std::size_t before = pos; before < next; ++before)
          ASSERT_FALSE(SeriesCut::IsPieceStart(text, before)) << before;
      }
      if (!SeriesCut::IsPieceStart(text, pos)) continue;
      // In "1,2" a cut after the comma gives "1," and "2", whose items join to those of the whole.
      // A cut before it gives "1" and ",2", and the leading comma adds an empty item. Likewise
      // "1\n,2" cannot be cut behind its line end.
      Items joined = SplitByTheRules(text.substr(0, pos));
      const Items after = SplitByTheRules(text.substr(pos));
      joined.insert(joined.end(), after.begin(), after.end());
      ASSERT_EQ(joined, whole) << "piece starting at " << pos;
    }
  }
}

TEST(SeriesInPiecesTest, ALargeTextIsCutOnSeveralThreadsAsOnOne) {
  // Several pieces of SeriesCut::kPieceBytes, cut by the public constructor
  // on as many processors as the machine lends it.
  std::string text;
  std::mt19937 random(11);
  std::uniform_int_distribution<int> kind(0, 19);
  while (text.size() < 5 * SeriesCut::kPieceBytes) {
    text += std::to_string(random() % 100000);
    const int separator = kind(random);
    // Of 20 draws, 17 give a plain line end. Each choice is a single separator, "\n,\n" included,
    // so the text holds one item for each number.
    text += separator == 0 ? "," : separator == 1 ? "\n,\n" : separator == 2 ? "\r\n" : "\n";
  }
  const SeriesItems parallel(text);
  const SeriesParts serial(text, 1, true);
  ASSERT_EQ(parallel.items().size(), serial.items().size());
  for (std::size_t i = 0; i < serial.items().size(); ++i) {
    // The text has no quotes and both series view the same buffer, so equal address and size mean
    // the same item at the same place. Equal digits found elsewhere would not pass.
    ASSERT_EQ(parallel.items()[i].data(), serial.items()[i].data()) << "item " << i;
    ASSERT_EQ(parallel.items()[i].size(), serial.items()[i].size()) << "item " << i;
  }
}

}  // namespace
