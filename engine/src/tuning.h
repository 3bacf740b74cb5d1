// Internal: the thresholds at which the engine changes how it does its work.
// None of them changes a result; each only decides what a step costs. Why
// each stands where it does is told here, once; what was measured to set
// them is in docs/performance.md.

#ifndef QUIRKRANK_SRC_TUNING_H_
#define QUIRKRANK_SRC_TUNING_H_

#include <cstddef>

namespace quirkrank::detail {

/// The fewest items a piece of a threaded step over the items holds (the
/// first pass over them, the radix sort's splits, the tie replays, the
/// result's places and copy): each of these steps costs little an item, and
/// a thread, started once per call and handed a piece per step, costs as
/// much as thousands of items; at this size its cost is a small part of its
/// piece's.
inline constexpr std::size_t kItemsPerPiece = std::size_t{1} << 15;

/// The shortest series whose sort runs on threads at all: a step is cut only
/// into pieces of at least kItemsPerPiece, and one piece runs on the calling
/// thread, so it takes two. Shorter series start no thread.
inline constexpr std::size_t kShortestThreadedSeries = 2 * kItemsPerPiece;

/// The most members of a range that the radix sort, past its first split,
/// sorts to its groups by insertion rather than by splitting it further: a
/// split costs dozens of steps whatever its size, an insertion a few
/// comparisons a member, each of a digit or two, growing with the square of
/// the range's size.
inline constexpr std::size_t kLargestInsertedRange = 16;

/// The fewest groups a piece of the questions to the collation about
/// neighbouring groups holds: a question is a call of the collation's
/// compare() on two cut keys, which costs far more than an item's share of
/// any other step, so much smaller pieces pay for a thread.
inline constexpr std::size_t kGroupsPerQuestionPiece = 4096;

/// The fewest pairs of runs a piece of one round of the collation's merge
/// holds: a merge of two runs asks a few questions per block of groups it
/// moves, so a piece of pairs costs about as much as a piece of questions.
inline constexpr std::size_t kMergesPerPiece = 64;

/// From this average length of an item with its space on, the result is
/// written item after item in sorted order rather than through the items'
/// places: long items are copied from one place each, and a thread's copy
/// takes most of what the memory moves, so threads gain nothing there.
inline constexpr std::size_t kLongItemAverage = 64;

/// The pieces in which long items are copied into the result and checked for
/// digits: small, so that one piece, the next and the places of both stay in
/// the first-level cache while the piece is checked.
inline constexpr std::size_t kCheckedPiece = std::size_t{2} << 10;

/// The fewest bytes a piece of NormalizeSeriesInPlace holds: the rewrite
/// only looks at a text where it holds no space, and writes eight bytes at a
/// time where it does, so a piece must be large to be worth a thread.
inline constexpr std::size_t kNormalizedBytesPerPiece = std::size_t{4} << 20;

/// The bytes of a text per piece in which SeriesItems cuts it: the cut reads
/// every byte and writes a view per item, more work a byte than the rewrite,
/// so its pieces are smaller.
inline constexpr std::size_t kCutBytesPerPiece = std::size_t{1} << 20;

/// What a tie group's replay weighs its two ways by, in units of a member
/// moved by the queue: a batch of the queue (kReplayBatchCost), and a step
/// of a walk through the backward replay's tree (kReplayTreeStepCost). They
/// are fitted to whole sorts of many tie groups, whose work does not stay in
/// the first caches as one group's alone does: there the weights that made
/// the sort fastest are these, larger than a group alone would suggest.
inline constexpr std::size_t kReplayBatchCost = 64;
inline constexpr std::size_t kReplayTreeStepCost = 32;

/// The collation's model is checked once per locale and process, by some
/// 41,000 comparisons of short texts; asking the collation instead costs a
/// comparison of two cut keys per group, whose cost grows with the letters
/// the keys share, up to some dozens. The check pays for itself from this
/// many letters of cut keys in distinct groups on, a group's letters counted
/// up to kLettersCountedPerGroup.
inline constexpr std::size_t kLettersTheCheckCosts = 1'000'000;
inline constexpr std::size_t kLettersCountedPerGroup = 64;

/// Regrouping, when the collation reorders or merges the groups of byte
/// order, moves every member and counts its greater items anew on one
/// thread: from this many items on, that costs more than the model's check.
inline constexpr std::size_t kItemsTheCheckCosts = 200'000;

}  // namespace quirkrank::detail

#endif  // QUIRKRANK_SRC_TUNING_H_
