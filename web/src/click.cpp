/*
 * A click's steps run inside one try block: ApplyQuirkRank() calls back for the order of the
 * items, and an exception that ends it becomes the text of a report. Nothing here puts the boxes
 * back, so they keep what was set before the failure.
 */
#include "click.h"

#include <exception>
#include <new>

#include <quirkrank/engine.h>

namespace quirkrank::web {

std::string OrderByBrowserCollation(std::span<const std::string> items,
                                    const std::locale& collation) {
  // Intl.Collator compares level by level, with contractions such as
  // Albanian's "th", as the locales that the model's check was made for.
  return SortSeries(items, collation, CollationUse::kModelWherePossible);
}

std::string OutOfMemoryMessage(std::size_t characters) {
  constexpr std::size_t kMegabyte = 1'000'000;
  // Adding to the quotient, not to `characters`, cannot overflow: 2'500'000 gives 2 + 1 = 3.
  const std::size_t megabytes = characters / kMegabyte + (characters % kMegabyte != 0 ? 1 : 0);
  return "Not enough memory for a series of " + std::to_string(megabytes) + " MB";
}

std::optional<std::string> RunClick(frontend::SeriesBoxes& boxes, const std::locale& collation,
                                    std::size_t characters) {
  try {
    frontend::ApplyQuirkRank(boxes, [&](std::span<const std::string> items) {
      return OrderByBrowserCollation(items, collation);
    });
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    // An allocation failing in this handler leaves RunClick(), as the handler below does not cover
    // it.
    return frontend::ReportText(OutOfMemoryMessage(characters));
  } catch (...) {
    return frontend::FailureReportText(std::current_exception());
  }
}

}  // namespace quirkrank::web
