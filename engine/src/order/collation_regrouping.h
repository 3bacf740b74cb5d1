// Internal: the groups of byte order put in the order of a collation that
// no checked model stands for, by asking it about the groups' cut keys.

#ifndef QUIRKRANK_SRC_COLLATION_REGROUPING_H_
#define QUIRKRANK_SRC_COLLATION_REGROUPING_H_

#include <cstddef>
#include <cstdint>
#include <locale>
#include <span>
#include <vector>

#include "order/prefix_groups.h"

namespace quirkrank::detail {

/// How `collation` orders each group of `groups` against the one before it,
/// asked about the groups' cut keys (the first `compareLength` characters of
/// a member's key): -1, 0 or 1 at the later group's place, 0 at place 0.
/// `groups` are those of byte order over `items`. Every locale that spells
/// the digits' letters in alphabetical order agrees with byte order, which
/// this finds with one question per group. The standard facet of a locale
/// known by its name is asked from several threads at once for many groups.
/// Throws what the facet's compare() throws, and std::bad_alloc.
template <typename Item>
[[nodiscard]] std::vector<std::int8_t> AskAboutNeighbours(const PrefixGroups& groups,
                                                          std::span<const Item> items,
                                                          std::size_t compareLength,
                                                          const std::locale& collation);

/// Whether the collation's order of the neighbours, as AskAboutNeighbours()
/// gives it, keeps the groups of byte order as they are: each one greater
/// than the one before.
[[nodiscard]] bool KeepsByteOrderGroups(const std::vector<std::int8_t>& neighbourOrder) noexcept;

/// Returns `groups`, the groups of byte order over `items`, in the order of
/// `collation`, with the groups it makes equal merged, and every member's
/// count of greater items before it made anew where anything moved.
/// `neighbourOrder` is what AskAboutNeighbours() gave for them. A collation
/// that disagrees with byte order costs a merge of the runs where it agrees,
/// one more question per group to find the groups it makes equal, and the
/// regrouping of every member. Throws what the facet's compare() throws, and
/// std::bad_alloc.
template <typename Item>
[[nodiscard]] PrefixGroups RegroupByCollation(PrefixGroups groups,
                                              std::vector<std::int8_t> neighbourOrder,
                                              std::span<const Item> items,
                                              std::size_t compareLength,
                                              const std::locale& collation);

}  // namespace quirkrank::detail

#endif  // QUIRKRANK_SRC_COLLATION_REGROUPING_H_
