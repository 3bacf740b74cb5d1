// Internal: where the bubble passes leave the members of each tie group.

#ifndef QUIRKRANK_SRC_TIE_REPLAY_H_
#define QUIRKRANK_SRC_TIE_REPLAY_H_

#include <cstdint>
#include <span>

#include "order/prefix_groups.h"
#include "quirkrank/platform/parallel.h"

namespace quirkrank::detail {

/// How a group's rotations are replayed: forwards through a queue, or
/// backwards through a tree of counts, or whichever costs less for the group.
/// Every strategy gives the same order; the tests force each in turn.
enum class ReplayStrategy { kCheapest, kQueue, kBackwards };

/// Reorders the members of every group of `groups` into the order in which
/// the full bubble passes leave them, so that the members become the sorted
/// order. Takes O(n log n) time with the cheapest strategy. The groups are
/// shared among threads as `parallelism` allows; the order is the same.
void ReplayTies(PrefixGroups& groups, ReplayStrategy strategy = ReplayStrategy::kCheapest,
                const platform::Parallelism& parallelism = {});

/// Reorders one group's `members`, given in series order with their counts
/// of greater items before them, into the order the passes leave them in;
/// `greaterCount` is the number of items greater than the group's.
void ReplayGroup(std::span<GroupMember> members, std::uint32_t greaterCount,
                 ReplayStrategy strategy);

}  // namespace quirkrank::detail

#endif  // QUIRKRANK_SRC_TIE_REPLAY_H_
