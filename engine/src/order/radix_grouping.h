// Internal: the radix sort that groups items by the compared prefixes of
// their keys, for a collation that a bucket order models.

#ifndef QUIRKRANK_SRC_RADIX_GROUPING_H_
#define QUIRKRANK_SRC_RADIX_GROUPING_H_

#include <cstddef>
#include <span>

#include "collation/bucket_order.h"
#include "order/prefix_groups.h"
#include "quirkrank/platform/parallel.h"

namespace quirkrank::detail {

/// How the radix sort finishes a range of a few members: by insertion, or by
/// splitting it as any other. Both give the same groups; the tests force each.
enum class SmallRanges { kInserted, kSplit };

/// Groups `items` by the first `compareLength` characters of their keys, in
/// the order, and with the ties, of a collation that `order` models: an MSD
/// radix sort on the digits, whose bucket for a digit is its token's rank.
/// The items hold only digits and every key is at least `compareLength`
/// characters long; there are fewer than 2^32 of them and at least one.
/// `firstDigits` holds each item's first character, or anything for an empty
/// item. The sort is shared among threads as `parallelism` allows; the groups
/// are the same, and so they are whichever way `smallRanges` says a range of
/// a few members is finished. Throws std::bad_alloc.
template <typename Item>
[[nodiscard]] PrefixGroups GroupByRadix(std::span<const Item> items,
                                        std::span<const char> firstDigits,
                                        std::size_t compareLength, const BucketOrder& order,
                                        const platform::Parallelism& parallelism,
                                        SmallRanges smallRanges = SmallRanges::kInserted);

}  // namespace quirkrank::detail

#endif  // QUIRKRANK_SRC_RADIX_GROUPING_H_
