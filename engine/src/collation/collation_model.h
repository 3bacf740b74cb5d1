// Internal: a collation's order of the cut keys as a bucket order, checked
// against the collation, so that the sort need not ask it.

#ifndef QUIRKRANK_SRC_COLLATION_MODEL_H_
#define QUIRKRANK_SRC_COLLATION_MODEL_H_

#include <cstddef>
#include <locale>
#include <optional>

#include "collation/bucket_order.h"

namespace quirkrank::detail {

/// How the sort learns the order of a collation that does not order bytes:
/// from its checked model, where the check vouches for it and asking would
/// cost more than the check, else by asking it (kCheapest); always by asking
/// it; or from its checked model whenever the check vouches for it, a facet of
/// a program's own included, checked anew at every sort. Every path gives the
/// same order; the tests force each in turn.
enum class CollationPath { kCheapest, kAsking, kModel };

/// The check compares every text of a space and the words of up to this many
/// digits, cut at every length.
inline constexpr std::size_t kCheckedDigits = 4;

/// Returns the bucket order whose radix sort orders and equates every cut
/// key as `collate.compare()` does, when the check vouches for it: the ranks
/// of the tokens are read off `collate`, and on every text that the check
/// compares, `collate` must agree with them sign for sign. Returns nothing
/// when it does not. Asks `collate` from several threads at once when
/// `inParallel`. Throws what `collate` throws.
[[nodiscard]] std::optional<BucketOrder> CheckModel(const std::collate<char>& collate,
                                                    bool inParallel);

/// The checked model of `collation`'s collation, kept for the rest of the
/// process under the collation's name once any thread has checked it (which
/// this does when `check` is true and none has yet). Returns null for a
/// facet of its own (named "*"), whose order may be anything, for a
/// collation that failed the check, and for one not yet checked when
/// `check` is false. Safe to call from several threads.
[[nodiscard]] const BucketOrder* NamedCollationModel(const std::locale& collation, bool check);

/// The checked model of `collation` for a sort that is told to follow the
/// model wherever the check vouches for it (CollationPath::kModel): a named
/// collation's as NamedCollationModel keeps it, and a facet of a program's
/// own checked once and kept with the facet, which stays alive for it.
/// Returns null when the check fails.
[[nodiscard]] const BucketOrder* ForcedModel(const std::locale& collation);

/// Whether asking the collation about `groups` groups of keys `compareLength`
/// characters long costs more than the check does once: from
/// kLettersTheCheckCosts letters of keys on, a key's letters counted up to
/// kLettersCountedPerGroup (tuning.h).
[[nodiscard]] bool ModelPaysFor(std::size_t groups, std::size_t compareLength) noexcept;

/// Whether regrouping `items` items, when the collation reorders or merges
/// the groups of byte order, costs more than the check does once: from
/// kItemsTheCheckCosts items on (tuning.h).
[[nodiscard]] bool ModelPaysForRegrouping(std::size_t items) noexcept;

}  // namespace quirkrank::detail

#endif  // QUIRKRANK_SRC_COLLATION_MODEL_H_
