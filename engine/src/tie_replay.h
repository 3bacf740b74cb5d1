// Internal: where the bubble passes leave the members of each tie group.

#ifndef QUIRKRANK_SRC_TIE_REPLAY_H_
#define QUIRKRANK_SRC_TIE_REPLAY_H_

#include "prefix_groups.h"

namespace quirkrank::detail {

/// Reorders the members of every group of `groups` into the order in which
/// the full bubble passes leave them, so that `groups.order` becomes the
/// sorted order. Takes O(n log n) time.
void ReplayTies(PrefixGroups& groups);

}  // namespace quirkrank::detail

#endif  // QUIRKRANK_SRC_TIE_REPLAY_H_
