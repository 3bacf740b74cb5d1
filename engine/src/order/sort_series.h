// Internal: the sort with its replay strategy and its threads chosen by the caller.

#ifndef QUIRKRANK_SRC_SORT_SERIES_H_
#define QUIRKRANK_SRC_SORT_SERIES_H_

#include <locale>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "collation/collation_model.h"
#include "order/tie_replay.h"
#include "quirkrank/platform/parallel.h"

namespace quirkrank::detail {

/// SortSeries(items, collation), with every tie group replayed by `strategy`,
/// the collation's order learnt by `path`, and the steps shared among
/// threads as `parallelism` allows. The result
/// and the errors are the same whatever the threads.
[[nodiscard]] std::string SortSeries(std::span<const std::string_view> items,
                                     const std::locale& collation, ReplayStrategy strategy,
                                     CollationPath path = CollationPath::kCheapest,
                                     const platform::Parallelism& parallelism = {});

/// The same for items held as strings.
[[nodiscard]] std::string SortSeries(std::span<const std::string> items,
                                     const std::locale& collation, ReplayStrategy strategy,
                                     CollationPath path = CollationPath::kCheapest,
                                     const platform::Parallelism& parallelism = {});

/// OrderSeries(items, collation) in the same way: the same order, as the
/// items' places.
[[nodiscard]] std::vector<std::size_t> OrderSeries(std::span<const std::string_view> items,
                                                   const std::locale& collation,
                                                   ReplayStrategy strategy,
                                                   CollationPath path = CollationPath::kCheapest,
                                                   const platform::Parallelism& parallelism = {});

/// OrderSeriesInto(items, order, collation) in the same way.
void OrderSeriesInto(std::span<const std::string_view> items, std::span<std::size_t> order,
                     const std::locale& collation, ReplayStrategy strategy,
                     CollationPath path = CollationPath::kCheapest,
                     const platform::Parallelism& parallelism = {});

/// The same for items held as strings.
[[nodiscard]] std::vector<std::size_t> OrderSeries(std::span<const std::string> items,
                                                   const std::locale& collation,
                                                   ReplayStrategy strategy,
                                                   CollationPath path = CollationPath::kCheapest,
                                                   const platform::Parallelism& parallelism = {});

}  // namespace quirkrank::detail

#endif  // QUIRKRANK_SRC_SORT_SERIES_H_
