// Internal: grouping items by the compared prefixes of their keys.

#ifndef QUIRKRANK_SRC_PREFIX_GROUPS_H_
#define QUIRKRANK_SRC_PREFIX_GROUPS_H_

#include <cstddef>
#include <cstdint>
#include <locale>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "collation/collation_model.h"
#include "order/tie_replay.h"
#include "quirkrank/platform/buffer.h"
#include "quirkrank/platform/parallel.h"

namespace quirkrank::detail {

/// Items grouped by equal key prefixes, the groups in ascending order, with
/// every member's count of the greater items before it.
struct PrefixGroups {
  /// The members, group after group; within a group in series order.
  platform::Buffer<GroupMember> members;
  /// Group g is members[starts[g]] up to members[starts[g + 1]]; starts.back() is the item count.
  std::vector<std::uint32_t> starts;

  [[nodiscard]] std::size_t GroupCount() const noexcept { return starts.size() - 1; }
};

/// Groups `items` by the first `compareLength` characters of their keys, as
/// `collation` orders and equates them, learning its order by `path`. The items hold only digits
/// and every key is at least `compareLength` characters long; there are fewer than 2^32 of them and
/// at least one. `firstDigits` holds each item's first character, or anything for an empty item.
/// `Item` is std::string or std::string_view: strings keep their short texts inside themselves,
/// where one cache line holds both, so they are read as they are, not as views. The radix sort is
/// shared among threads as `parallelism` allows; the groups are the same.
template <typename Item>
[[nodiscard]] PrefixGroups GroupByPrefix(std::span<const Item> items,
                                         std::span<const char> firstDigits,
                                         std::size_t compareLength, const std::locale& collation,
                                         CollationPath path,
                                         const platform::Parallelism& parallelism = {});

}  // namespace quirkrank::detail

#endif  // QUIRKRANK_SRC_PREFIX_GROUPS_H_
