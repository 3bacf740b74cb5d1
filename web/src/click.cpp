#include "click.h"

#include <exception>
#include <new>

#include <quirkrank/engine.h>
#include <quirkrank/utf16.h>

namespace quirkrank::web {
namespace {

// The boxes hold UTF-16, and the series a lone surrogate of theirs in its
// three bytes (utf16.h), of which the engine, which reads UTF-8, names the
// first as the bad character: the report names the surrogate, as the box
// holds it.
EConvertError NamingTheSurrogate(const EConvertError& error, std::span<const std::string> items) {
  const std::string& item = items[error.item()];
  const std::size_t at = item.find_first_not_of("0123456789");
  if (at != std::string::npos && item.compare(at, 1, error.character()) == 0 &&
      frontend::IsSurrogateAt(item, at))
    return EConvertError(std::string_view(item).substr(at, 3), error.item());
  return error;
}

// Intl.Collator compares level by level, with contractions such as
// Albanian's "th", as the locales that the model's check was made for.
constexpr CollationUse kBrowserCollationUse = CollationUse::kModelWherePossible;

}  // namespace

std::string OrderByBrowserCollation(std::span<const std::string> items,
                                    const std::locale& collation) {
  try {
    return SortSeries(items, collation, kBrowserCollationUse);
  } catch (const EConvertError& error) {
    throw NamingTheSurrogate(error, items);
  }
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
    // An allocation failing in this handler leaves RunClick(), as the handler below does not cover
    // it.
    return frontend::ReportText(OutOfMemoryMessage(characters));
  } catch (...) {
    return frontend::FailureReportText(std::current_exception());
  }
}

}  // namespace quirkrank::web
