// A click of the page's button, as the Web Worker runs it: the window's steps
// with the browser's collation, and the report of a click that fails; and
// the order by the browser's collation, which the npm package uses too.
#ifndef QUIRKRANK_WEB_CLICK_H_
#define QUIRKRANK_WEB_CLICK_H_

#include <quirkrank/frontend.h>

#include <cstddef>
#include <cstdint>
#include <locale>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quirkrank::web {

/// Orders the items as SortSeries(items, collation) does, with a facet of
/// the program's own such as IntlCollate followed through the collation
/// model wherever the model's check vouches for it: the check asks the facet
/// some forty thousand questions once for the facet's life, and then no
/// sort asks it anything, where asking a collator in JavaScript about every
/// group of a long series would cost more than the rest of the sort. A
/// collator that the check rejects is asked, as SortSeries asks it.
/// Throws what SortSeries throws; an EConvertError for a lone surrogate,
/// which a text of UTF-16 crosses into as its three bytes (utf16.h), names
/// all three, as the box holds it, where the engine names the first.
[[nodiscard]] std::string OrderByBrowserCollation(std::span<const std::string> items,
                                                  const std::locale& collation);

/// The order of OrderByBrowserCollation() as the items' places, as
/// OrderSeries() gives them. Throws what OrderSeries throws.
[[nodiscard]] std::vector<std::size_t> PlacesByBrowserCollation(std::span<const std::string> items,
                                                                const std::locale& collation);

/// The message of a click that ran out of memory on a series of `characters`
/// characters (its size in megabytes, a character counted as one byte, as
/// digits and commas are), rounded up; a series may be larger than the
/// module's memory can address. Never throws but std::bad_alloc.
[[nodiscard]] std::string OutOfMemoryMessage(std::uint64_t characters);

/// Runs frontend::ApplyQuirkRank() on `boxes`, ordering by
/// OrderByBrowserCollation() under `collation`, and catches what ends it.
///
/// `characters` is the length of the series box's text, for the report of a
/// series too large for the memory. Returns nothing when the click ran to
/// its end; otherwise the text of its failure report: the conversion
/// failure's message with its full stop, OutOfMemoryMessage() for
/// std::bad_alloc, and FailureReportText() for anything else. Throws only
/// std::bad_alloc, when not even the report's text fits.
[[nodiscard]] std::optional<std::string> RunClick(frontend::SeriesBoxes& boxes,
                                                  const std::locale& collation,
                                                  std::size_t characters);

}  // namespace quirkrank::web

#endif  // QUIRKRANK_WEB_CLICK_H_
