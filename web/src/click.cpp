#include "click.h"

#include <exception>
#include <new>

#include <quirkrank/engine.h>

namespace quirkrank::web {

namespace {

// Intl.Collator compares level by level, with contractions such as
// Albanian's "th", as the locales that the model's check was made for.
constexpr CollationUse kBrowserCollationUse = CollationUse::kModelWherePossible;

}  // namespace

std::string OrderByBrowserCollation(std::span<const std::string> items,
                                    const std::locale& collation) {
  return SortSeries(items, collation, kBrowserCollationUse);
}

std::vector<std::size_t> PlacesByBrowserCollation(std::span<const std::string> items,
                                                  const std::locale& collation) {
  return OrderSeries(items, collation, kBrowserCollationUse);
}

std::string OutOfMemoryMessage(std::uint64_t characters) {
  constexpr std::uint64_t kMegabyte = 1'000'000;
  const std::uint64_t megabytes = characters / kMegabyte + (characters % kMegabyte != 0 ? 1 : 0);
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
    return frontend::ReportText(OutOfMemoryMessage(characters));
  } catch (...) {
    return frontend::FailureReportText(std::current_exception());
  }
}

}  // namespace quirkrank::web
