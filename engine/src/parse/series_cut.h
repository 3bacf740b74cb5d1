// Internal: where a large series may be cut in pieces, to be cut on several
// threads, and how many bytes make a piece.

#ifndef QUIRKRANK_SRC_SERIES_CUT_H_
#define QUIRKRANK_SRC_SERIES_CUT_H_

#include <cstddef>
#include <string_view>

#include "quirkrank/engine.h"
#include "tuning.h"

namespace quirkrank::detail {

struct SeriesCut {
  /// A text is cut in as many pieces as it has this many bytes, up to one
  /// per usable processor; fewer than two pieces are cut on the calling thread.
  static constexpr std::size_t kPieceBytes = kCutBytesPerPiece;

  /// Whether the comma-text split may start afresh at `pos` of a text that
  /// holds no NUL, and no double quote before `pos`: the items cut from the
  /// text before `pos` and from the text from `pos` on are, one after the
  /// other, the items of the whole. So it is at the very start and the very
  /// end, right after a comma, and where an item starts right after a blank.
  static bool IsPieceStart(std::string_view text, std::size_t pos) noexcept;

  /// The first place from `pos` on where a piece may start, or text.size(),
  /// in a text that holds no NUL and no double quote before it. (Beyond one,
  /// the place found is of no use, but it is found all the same.)
  static std::size_t NextPieceStart(std::string_view text, std::size_t pos) noexcept;
};

}  // namespace quirkrank::detail

#endif  // QUIRKRANK_SRC_SERIES_CUT_H_
