// quirkRank engine: parse a typed series of whole numbers and order it by
// how its digits read as English words.
//
// Texts are UTF-8. A character is a code point; a byte that does not start a
// well-formed code point counts as one character of its own (CharacterLength()).

#ifndef QUIRKRANK_ENGINE_H_
#define QUIRKRANK_ENGINE_H_

#include <array>
#include <cstddef>
#include <locale>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "quirkrank/characters.h"

namespace quirkrank {

/// The words that spell the digits, indexed by digit value: "zero" to "nine".
inline constexpr std::array<std::string_view, 10> DigitWords = {
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

/// Keys are never compared beyond this many characters, whatever their length.
inline constexpr std::size_t MaxCompareLength = 1000;

/// Thrown by SortSeries() for an item character that is not a digit 0 to 9.
///
/// what() is the user-facing message, "'x' is not a valid integer value", where
/// x is the offending character exactly as it stands in the item.
class EConvertError : public std::runtime_error {
 public:
  /// Makes the error for `character`, the offending character's bytes, which
  /// stands in the item at place `item` of the series (counted from 0).
  explicit EConvertError(std::string_view character, std::size_t item = 0);

  /// The offending character, as it stands in the item.
  [[nodiscard]] const std::string& character() const noexcept { return character_; }

  /// The place in the series of the item that holds the character, counted from 0.
  [[nodiscard]] std::size_t item() const noexcept { return item_; }

 private:
  std::string character_;
  std::size_t item_;
};

/// Rewrites a typed series so that its separators read as commas.
///
/// Takes any text and returns it with every space (code 32) replaced by a comma.
/// Every other character, tabs included, stays as it is, so the length is the
/// same. Never throws but std::bad_alloc.
[[nodiscard]] std::string NormalizeSeries(std::string_view text);

/// NormalizeSeries() in place, for texts too large to copy: every space in
/// `text` becomes a comma. Only the eight-byte words that hold a space are
/// written. Texts of many megabytes are rewritten on several threads; the
/// call returns when all are done. Never throws but std::bad_alloc.
void NormalizeSeriesInPlace(std::span<char> text);

/// Cuts a comma-separated series into its items.
///
/// Takes any text and returns its items in order. Items are separated by a comma
/// and by blanks (codes 1 to 32); blanks around a separator are dropped, two
/// commas in a row enclose an empty item, and a comma at the very end adds
/// none. An item that begins with a double quote runs to the next quote that is
/// not doubled, with each doubled quote inside standing for one; an unclosed
/// quote runs to the end of the text. A NUL character ends the text. Duplicates
/// and empty items are kept. Never throws but std::bad_alloc.
[[nodiscard]] std::vector<std::string> SplitSeries(std::string_view text);

namespace detail {

/// What SeriesItems holds: the views of the items cut from a text, the
/// buffer of its quoted items, and where each began. The cut in pieces is
/// the engine's own; SeriesItems is the way to use it.
class SeriesParts {
 public:
  /// Cuts `text` into the items that SplitSeries(text) returns, in `pieces`
  /// pieces, however short it is: the part before its first double quote in
  /// that many pieces, side by side on several threads or, where `onThreads`
  /// is false, one after the other on the calling thread, and the rest after
  /// them on the calling thread. Never throws but std::bad_alloc.
  SeriesParts(std::string_view text, std::size_t pieces, bool onThreads);

  SeriesParts(SeriesParts&& other) noexcept;
  SeriesParts& operator=(SeriesParts&& other) noexcept;
  ~SeriesParts();

  [[nodiscard]] std::span<const std::string_view> items() const noexcept {
    return {items_.get(), itemCount_};
  }
  [[nodiscard]] std::size_t SplitLength() const noexcept { return splitLength_; }
  [[nodiscard]] std::size_t SourceOffset(std::size_t index) const noexcept;

 private:
  /// A quoted item: its place, where its opening quote stands in the text,
  /// and where it lies in the buffer.
  struct QuotedItem {
    std::size_t index;
    std::size_t sourceOffset;
    std::size_t bufferOffset;
  };

  /// Frees a block from malloc.
  struct FreeBlock {
    void operator()(std::string_view* block) const noexcept;
  };

  void CutInPieces(std::string_view text, std::size_t pieces, bool onThreads);
  void CutRest(std::string_view series, std::size_t from);
  bool ReserveItems(std::size_t capacity) noexcept;
  void GrowItems();

  std::string_view text_;
  std::size_t splitLength_ = 0;
  // The views lie in a block from malloc, asked for once with room for as
  // many items as the text can hold: a vector would value-initialise it, and
  // grow by copying, and a block from malloc leaves the room that stays
  // unused untouched.
  std::unique_ptr<std::string_view[], FreeBlock> items_;
  std::size_t itemCount_ = 0;
  std::size_t itemCapacity_ = 0;
  std::vector<char> unquoted_;
  std::vector<QuotedItem> quoted_;
};

}  // namespace detail

/// A series cut into views of its items, for texts too large to copy item by
/// item: SplitSeries() without a string for every item.
///
/// An unquoted item is a view into the text it was cut from; a quoted one is
/// written, unquoted, into one buffer that the SeriesItems holds. The views
/// are valid as long as the text and the SeriesItems are; moving the
/// SeriesItems keeps them valid.
class SeriesItems {
 public:
  /// Cuts `text` into the items that SplitSeries(text) returns. A text of
  /// many megabytes is cut in pieces on several threads, as far as it holds
  /// no double quote; the call returns when all are done, and the items are
  /// the same. Never throws but std::bad_alloc.
  explicit SeriesItems(std::string_view text);

  /// The items, in order.
  [[nodiscard]] std::span<const std::string_view> items() const noexcept { return parts_.items(); }

  /// How much of the text the items were cut from: all of it, or the part
  /// before its first NUL, which ends the text for the split.
  [[nodiscard]] std::size_t SplitLength() const noexcept { return parts_.SplitLength(); }

  /// Where the item at place `index` begins in the text: the offset of its
  /// first character, or of its opening quote. `index` is below items().size().
  [[nodiscard]] std::size_t SourceOffset(std::size_t index) const noexcept {
    return parts_.SourceOffset(index);
  }

 private:
  detail::SeriesParts parts_;
};

/// The length to which SortSeries(items) cuts every key: the shortest key's
/// length, but no more than MaxCompareLength. For a series read in parts,
/// the least of the parts' lengths is the whole series'.
///
/// Throws EConvertError for the first character, in item order, that is not
/// an ASCII digit, as SortSeries() does; its item() is that item's place in
/// `items`.
[[nodiscard]] std::size_t CompareLengthOf(std::span<const std::string_view> items);

/// Appends the first `length` characters of the key of `item` to `out`: the
/// text that SortSeries() compares when it cuts keys to `length`. `item`
/// holds only ASCII digits and its key is at least `length` characters long,
/// as every key is for CompareLengthOf() of a series that holds the item.
/// Throws what appending to `out` throws.
void AppendKeyPrefix(std::string_view item, std::size_t length, std::string& out);

/// The collation of the user's locale: the LC_COLLATE category that the
/// environment names, as std::locale("") reads it; on Windows the system's
/// comparison for the user's default locale (CompareStringEx, no flags).
///
/// Returns std::locale::classic() when the environment names a locale that is
/// not installed. Never throws but std::bad_alloc. On Windows, the facet's
/// compare() and transform() throw std::length_error for a text of 2^31 bytes
/// or more and std::system_error when the system fails to compare.
[[nodiscard]] std::locale UserCollation();

/// How a sort learns the order of a collation: by asking it, or from a model
/// of the spelled letters' order that a check of the collation vouches for.
enum class CollationUse {
  /// A locale known by its name is modelled where that pays, once its check
  /// has passed; a facet of one's own is asked about the keys' groups.
  kCheapest,
  /// Every collation, a facet of one's own too, is checked once against the
  /// model (the facet's check is kept with the facet for the rest of the
  /// process); where the check vouches for it, the sort follows the model
  /// and never asks the collation again. For a facet whose every answer
  /// costs much, as one that asks a browser's collator. The result is the
  /// same as with kCheapest.
  kModelWherePossible,
};

/// How SortSeries() and OrderSeries() compare the spelled keys.
struct SortOptions {
  /// The collation whose std::collate<char> facet compares the cut keys;
  /// none for UserCollation(), which is then read at every call.
  std::optional<std::locale> collation;
  /// How the sort learns the collation's order; the result is the same either way.
  CollationUse use = CollationUse::kCheapest;
};

/// Orders a series by the spelled forms of its items.
///
/// Each item is keyed by a space followed by the words of its digits ("12" is
/// keyed " onetwo"; an empty item " "). Every key is cut to the length of the
/// shortest one, but to no more than MaxCompareLength characters, and the items
/// are ordered as a bubble sort that compares the cut keys with the
/// collation's std::collate<char> facet orders them: n-1 passes, each shorter
/// by one, that swap neighbours whenever the right one is not greater than
/// the left one. That equal keys change places is part of the order. The
/// order is computed exactly but in O(n log n) time, for any number of items.
/// The "C" and "POSIX" collations and glibc's C.UTF-8 order bytes and are
/// never asked. When many thousand keys differ, the standard facet of a
/// locale known by its name is asked from several threads at once; the call
/// returns when every answer is in, and the result does not depend on them.
/// A facet of one's own is asked from the calling thread alone. A series
/// long enough to give two threads a piece each of the smallest piece worth a
/// thread (some tens of thousands of items; docs/engine.md tells the rule)
/// has the rest of the work shared among the processors the process may run
/// on in the same way; the items are only read there.
///
/// Takes the items as strings, or as views such as SeriesItems::items(); both
/// are ordered by the same code. Returns the ordered items, each followed by
/// one space; "" for no items. Throws EConvertError for the first character,
/// in item order, that is not an ASCII digit, wherever it stands in its item;
/// its item() is that item's place. Throws what the facet throws.
[[nodiscard]] std::string SortSeries(std::span<const std::string> items,
                                     const SortOptions& options = {});

/// SortSeries() for items given as views.
[[nodiscard]] std::string SortSeries(std::span<const std::string_view> items,
                                     const SortOptions& options = {});

/// SortSeries() by `collation`, learnt as `use` says. A program that names
/// every collation it sorts by, through these overloads, links nothing of
/// UserCollation(), which brings every facet of the standard library's
/// locales with it (a WebAssembly module that must stay small, say).
[[nodiscard]] std::string SortSeries(std::span<const std::string> items,
                                     const std::locale& collation,
                                     CollationUse use = CollationUse::kCheapest);

/// SortSeries() of views by `collation`, learnt as `use` says.
[[nodiscard]] std::string SortSeries(std::span<const std::string_view> items,
                                     const std::locale& collation,
                                     CollationUse use = CollationUse::kCheapest);

/// The order of SortSeries() as the items' places: element k is the place
/// in `items` (counted from 0) of the item that SortSeries() puts k-th, so
/// that the ordered items are items[order[0]], items[order[1]], ... For
/// callers that order something else by the items, as a table by one of its
/// columns.
///
/// Returns a permutation of 0 to items.size() - 1. Throws what SortSeries()
/// throws, for the same items and options.
[[nodiscard]] std::vector<std::size_t> OrderSeries(std::span<const std::string> items,
                                                   const SortOptions& options = {});

/// OrderSeries() for items given as views.
[[nodiscard]] std::vector<std::size_t> OrderSeries(std::span<const std::string_view> items,
                                                   const SortOptions& options = {});

/// OrderSeries() by `collation`, learnt as `use` says; like the SortSeries()
/// overloads of a collation, it links nothing of UserCollation().
[[nodiscard]] std::vector<std::size_t> OrderSeries(std::span<const std::string> items,
                                                   const std::locale& collation,
                                                   CollationUse use = CollationUse::kCheapest);

/// OrderSeries() of views by `collation`, learnt as `use` says.
[[nodiscard]] std::vector<std::size_t> OrderSeries(std::span<const std::string_view> items,
                                                   const std::locale& collation,
                                                   CollationUse use = CollationUse::kCheapest);

/// OrderSeries() written into `order` rather than into a new vector, for a
/// caller that keeps the places in memory of its own, such as another
/// library's array: the engine writes every element without setting it first,
/// on several threads for a long series, so that memory fresh from the system
/// is first touched there.
///
/// `order` holds items.size() places. Throws std::invalid_argument when it
/// holds another number, and what OrderSeries() throws, for the same items and
/// options, leaving `order` in no particular state.
void OrderSeriesInto(std::span<const std::string_view> items, std::span<std::size_t> order,
                     const SortOptions& options = {});

}  // namespace quirkrank

#endif  // QUIRKRANK_ENGINE_H_
