#include "order/prefix_groups.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collation/bucket_order.h"
#include "collation/collation.h"
#include "collation/collation_model.h"
#include "order/collation_regrouping.h"
#include "order/radix_grouping.h"

namespace quirkrank::detail {

// Two algorithms make the groups: the radix sort on the digits
// (radix_grouping.cpp), for a collation that a bucket order models, and the
// regrouping of byte order's groups by asking the collation
// (collation_regrouping.cpp), for one that none is known to. This chooses,
// by what each costs; every choice gives the same groups.
template <typename Item>
PrefixGroups GroupByPrefix(std::span<const Item> items, std::span<const char> firstDigits,
                           std::size_t compareLength, const std::locale& collation,
                           CollationPath path, const platform::Parallelism& parallelism) {
  const auto radixSort = [&](const BucketOrder& order) {
    return GroupByRadix(items, firstDigits, compareLength, order, parallelism);
  };
  // A byte order needs no model. A collation that the check vouches for is
  // never asked, but the check costs as much as some tens of thousands of
  // questions, so it runs only for a series that would ask more
  // (collation_model.cpp); below that, the collation is asked about the
  // groups of byte order.
  if (CollatesByBytes(collation)) return radixSort(kByteBucketOrder);
  if (path == CollationPath::kModel) {
    if (const BucketOrder* order = ForcedModel(collation)) return radixSort(*order);
  }
  // A model that some earlier sort has checked costs nothing more.
  if (path == CollationPath::kCheapest) {
    if (const BucketOrder* order = NamedCollationModel(collation, false)) return radixSort(*order);
  }
  PrefixGroups groups = radixSort(kByteBucketOrder);
  if (groups.GroupCount() == 1) return groups;
  if (path == CollationPath::kCheapest && ModelPaysFor(groups.GroupCount(), compareLength)) {
    if (const BucketOrder* order = NamedCollationModel(collation, true)) {
      if (*order == kByteBucketOrder) return groups;
      // The byte order's groups give their memory back before the model's take theirs.
      groups = PrefixGroups();
      return radixSort(*order);
    }
  }
  // The collation is asked about neighbouring groups of byte order first. A
  // collation that reorders or merges them costs a regrouping of every
  // member, which from some hundreds of thousands of items on costs more
  // than the check.
  std::vector<std::int8_t> neighbourOrder =
      AskAboutNeighbours(groups, items, compareLength, collation);
  if (!KeepsByteOrderGroups(neighbourOrder) && path == CollationPath::kCheapest &&
      ModelPaysForRegrouping(items.size())) {
    if (const BucketOrder* order = NamedCollationModel(collation, true)) {
      // The byte order's groups give their memory back before the model's take theirs.
      groups = PrefixGroups();
      return radixSort(*order);
    }
  }
  return RegroupByCollation(std::move(groups), std::move(neighbourOrder), items, compareLength,
                            collation);
}

template PrefixGroups GroupByPrefix(std::span<const std::string> items,
                                    std::span<const char> firstDigits, std::size_t compareLength,
                                    const std::locale& collation, CollationPath path,
                                    const platform::Parallelism& parallelism);
template PrefixGroups GroupByPrefix(std::span<const std::string_view> items,
                                    std::span<const char> firstDigits, std::size_t compareLength,
                                    const std::locale& collation, CollationPath path,
                                    const platform::Parallelism& parallelism);

}  // namespace quirkrank::detail
