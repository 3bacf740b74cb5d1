// The engine's own table of series: what SortSeries() makes of them under
// byte order, and the conversion error of those that hold a bad character.
// The engine's tests check every sort against it, and the Python module's
// tests read it too, through a program that prints it: one home for the
// cases that every reader of the order shares. It needs nothing but the
// standard library.

#ifndef QUIRKRANK_TESTS_SERIES_CASES_H_
#define QUIRKRANK_TESTS_SERIES_CASES_H_

#include <cstddef>
#include <string>
#include <vector>

namespace quirkrank::testing {

/// The base of a table's case: its name, which failures print and which
/// names the test.
struct NamedCase {
  std::string name;
};

/// `piece` written `times` times.
inline std::string Repeat(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

/// A series and the text that SortSeries() makes of it under byte order.
struct SortCase : NamedCase {
  std::vector<std::string> items;
  std::string result;
};

/// A series that holds a character other than a digit, and the error that
/// names the first one.
struct FailureCase : NamedCase {
  std::vector<std::string> items;
  std::string message;
  std::size_t item = 0;  // the place of the item that holds the character
};

inline std::vector<SortCase> SortCases() {
  // 333 ones spell 999 letters, so a key of them and more fills the whole
  // compared length of 1000 with " oneone...one".
  const std::string kOnes = Repeat("1", 333);
  return {
      SortCase{{"Empty"}, {}, ""}, SortCase{{"Single"}, {"4"}, "4 "},
      SortCase{{"OneTwoThree"}, {"1", "2", "3"}, "1 3 2 "},
      SortCase{
          {"Digits"}, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, "8 5 4 9 1 7 6 3 2 0 "},
      SortCase{{"Descending"}, {"5", "4", "3", "2", "1"}, "5 4 1 3 2 "},
      SortCase{{"TieSwaps"}, {"1", "10"}, "10 1 "},
      SortCase{{"TieSwapsBack"}, {"10", "1"}, "1 10 "},
      SortCase{{"AllTiedComesOutReversed"}, {"2", "22", "222"}, "222 22 2 "},
      SortCase{{"LongerShortestKey"}, {"12", "3"}, "12 3 "},
      SortCase{{"LongerShortestKeyReversed"}, {"3", "12"}, "12 3 "},
      SortCase{{"LeadingZerosAreSpelled"}, {"007", "7"}, "7 007 "},
      SortCase{{"EmptyItemTiesEverything"}, {"3", "", "1"}, "1  3 "},
      SortCase{{"OnlyEmptyItems"}, {"", ""}, "  "},
      SortCase{{"Duplicates"}, {"4", "4", "8", "4"}, "8 4 4 4 "},
      // " five" against " four": five letters compared, first letters tie.
      SortCase{{"FourLettersCompared"}, {"4", "5", "43"}, "5 43 4 "},
      // Compared length 5: "13" and "12" tie as " onet", below "10"'s " onez".
      SortCase{{"CutInsideASecondWord"}, {"5", "13", "10", "12"}, "5 12 13 10 "},
      SortCase{{"BeyondOneThousandTies"}, {kOnes + "2", kOnes + "0"}, kOnes + "0 " + kOnes + "2 "},
      SortCase{{"BeforeOneThousandDiffers"},
               {Repeat("1", 332) + "2" + Repeat("1", 10), Repeat("1", 332) + "1" + Repeat("1", 10)},
               Repeat("1", 343) + " " + Repeat("1", 332) + "2" + Repeat("1", 10) + " "}};
}

inline std::vector<FailureCase> FailureCases() {
  using Items = std::vector<std::string>;
  using namespace std::string_literals;
  return {
      FailureCase{{"Letter"}, {"x"}, "'x' is not a valid integer value"},
      FailureCase{{"MinusSign"}, {"-5"}, "'-' is not a valid integer value"},
      FailureCase{{"PlusSign"}, {"+5"}, "'+' is not a valid integer value"},
      FailureCase{{"HexMarker"}, {"0x1F"}, "'x' is not a valid integer value"},
      FailureCase{{"QuotedBlank"}, {"1 2"}, "' ' is not a valid integer value"},
      FailureCase{{"AfterGoodItems"}, {"1", "2", "x"}, "'x' is not a valid integer value", 2},
      FailureCase{{"FirstInItemOrder"}, {"1", "2b", "c"}, "'b' is not a valid integer value", 1},
      FailureCase{{"FirstWithinItem"}, {"12ab"}, "'a' is not a valid integer value"},
      FailureCase{{"AfterAnEmptyItem"}, {"", "7?"}, "'?' is not a valid integer value", 1},
      FailureCase{{"TwoByteCharacter"}, {"1\xC3\xA9"}, "'\xC3\xA9' is not a valid integer value"},
      FailureCase{{"ArabicIndicDigit"}, {"\xD9\xA3"}, "'\xD9\xA3' is not a valid integer value"},
      FailureCase{
          {"FullwidthDigit"}, {"\xEF\xBC\x91"}, "'\xEF\xBC\x91' is not a valid integer value"},
      FailureCase{{"NoBreakSpace"}, {"1\xC2\xA0"}, "'\xC2\xA0' is not a valid integer value"},
      FailureCase{{"FourByteCharacter"},
                  {"\xF0\x9F\x98\x80"
                   "1"},
                  "'\xF0\x9F\x98\x80' is not a valid integer value"},
      FailureCase{{"InvalidByte"}, {"\xFF\xBF"}, "'\xFF' is not a valid integer value"},
      FailureCase{{"LoneContinuationByte"}, {"\x80\x80"}, "'\x80' is not a valid integer value"},
      FailureCase{{"TruncatedSequence"}, {"\xE2\x82"}, "'\xE2' is not a valid integer value"},
      FailureCase{{"OverlongForm"}, {"\xC0\xB1"}, "'\xC0' is not a valid integer value"},
      FailureCase{{"Surrogate"}, {"\xED\xA0\x80"}, "'\xED' is not a valid integer value"},
      FailureCase{{"BeyondUnicode"}, {"\xF4\x90\x80\x80"}, "'\xF4' is not a valid integer value"},
      FailureCase{{"Nul"}, {"1\0"s}, "'\\0' is not a valid integer value"},
      FailureCase{{"FarBeyondTheComparedPrefix"},
                  {"1", Repeat("7", 5000) + "z" + Repeat("y", 20)},
                  "'z' is not a valid integer value",
                  1},
      // Long items are checked beyond their first digits only while they
      // are copied into the result, in sorted order; the error still names
      // the first bad character in item order.
      FailureCase{{"LongItemBeforeABadShortItem"},
                  {Repeat("7", 5000) + "z", "x"},
                  "'z' is not a valid integer value"},
      FailureCase{{"BadShortItemBeforeALongItem"},
                  {"x", Repeat("7", 5000) + "z"},
                  "'x' is not a valid integer value"},
      FailureCase{{"TiedLongItemsComeOutReversed"},
                  {Repeat("1", 400) + "a", Repeat("1", 400) + "b"},
                  "'a' is not a valid integer value"},
      FailureCase{{"LongItemAmongManyShortOnes"},
                  [] {
                    Items items(1000, "1");
                    items[500] = Repeat("7", 5000) + "z";
                    items[700] = Repeat("7", 5000) + "y";
                    return items;
                  }(),
                  "'z' is not a valid integer value",
                  500},
      // The bad short item stops the first pass; the long item before it,
      // in another piece, holds the first bad character beyond its first
      // digits.
      FailureCase{{"LongItemInAnEarlierPiece"},
                  [] {
                    Items items(1000, "1");
                    items[100] = Repeat("7", 5000) + "z";
                    items[800] = "x";
                    items[900] = "y";
                    return items;
                  }(),
                  "'z' is not a valid integer value",
                  100},
      FailureCase{{"BadItemsInEveryPiece"},
                  [] {
                    Items items(60, "12");
                    for (std::size_t i = 13; i < items.size(); i += 7) items[i] = "3#";
                    items[13] = "4?";
                    return items;
                  }(),
                  "'?' is not a valid integer value",
                  13}};
}

}  // namespace quirkrank::testing

#endif  // QUIRKRANK_TESTS_SERIES_CASES_H_
