// Internal: the sort with its replay strategy chosen by the caller.

#ifndef QUIRKRANK_SRC_SORT_SERIES_H_
#define QUIRKRANK_SRC_SORT_SERIES_H_

#include <locale>
#include <span>
#include <string>
#include <string_view>

#include "collation_model.h"
#include "tie_replay.h"

namespace quirkrank::detail {

/// SortSeries(items, collation), with every tie group replayed by `strategy`
/// and the collation's order learnt by `path`.
[[nodiscard]] std::string SortSeries(std::span<const std::string_view> items,
                                     const std::locale& collation, ReplayStrategy strategy,
                                     CollationPath path = CollationPath::kCheapest);

/// The same for items held as strings.
[[nodiscard]] std::string SortSeries(std::span<const std::string> items,
                                     const std::locale& collation, ReplayStrategy strategy,
                                     CollationPath path = CollationPath::kCheapest);

}  // namespace quirkrank::detail

#endif  // QUIRKRANK_SRC_SORT_SERIES_H_
