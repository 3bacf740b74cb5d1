// Feeds arbitrary bytes through normalize, split and sort, and checks the
// fast order against the literal bubble passes wherever those are cheap, and
// the cut in pieces against the cut on one thread.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "quirkrank/bubble_passes.h"
#include "quirkrank/engine.h"
#include "test_collations.h"

namespace {

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

// The outcome of a sort: its result text, or the message it failed with and
// the place of the item that holds the character.
template <typename Sort>
std::string Outcome(Sort sort) {
  try {
    return "ok:" + sort();
  } catch (const quirkrank::EConvertError& error) {
    return std::string("error:") + error.what() + " in item " + std::to_string(error.item());
  }
}

void CheckSeries(std::string_view text, const std::locale& collation, std::size_t pieces) {
  const std::string normalized = quirkrank::NormalizeSeries(text);
  Check(normalized.size() == text.size(), "normalizing keeps the length");
  Check(normalized.find(' ') == std::string::npos, "normalizing leaves no space");

  const auto items = quirkrank::SplitSeries(normalized);
  std::size_t itemBytes = 0;
  for (const auto& item : items) itemBytes += item.size();
  Check(itemBytes <= normalized.size(), "items come from the text");

  const quirkrank::SeriesItems views(normalized);
  Check(std::equal(views.items().begin(), views.items().end(), items.begin(), items.end()),
        "the views are the items");
  // Cut in pieces, as a large text is, wherever they begin; on this thread,
  // as threads would cost far more than all the other checks.
  const quirkrank::detail::SeriesParts inPieces(normalized, pieces, false);
  Check(std::equal(inPieces.items().begin(), inPieces.items().end(), items.begin(), items.end()),
        "the views cut in pieces are the items");
  Check(inPieces.SplitLength() == views.SplitLength(), "the pieces end the text where it ends");
  for (std::size_t i = 0; i < items.size(); ++i) {
    Check(inPieces.SourceOffset(i) == views.SourceOffset(i),
          "an item cut in pieces begins where it begins");
  }

  const std::span<const std::string> strings = items;
  const std::string fast = Outcome([&] { return quirkrank::SortSeries(strings, collation); });
  Check(fast == Outcome([&] { return quirkrank::SortSeries(views.items(), collation); }),
        "views order as strings do");
  Check(fast == Outcome([&] {
          std::string joined;
          for (const std::size_t place : quirkrank::OrderSeries(views.items(), {collation}))
            joined.append(items[place]).push_back(' ');
          return joined;
        }),
        "the order's places give the ordered items");
  if (items.size() <= 200 && itemBytes <= 4000) {
    Check(fast == Outcome([&] { return quirkrank::SortSeriesByPasses(strings, collation); }),
          "the fast order is the order of the passes");
  } else if (fast.starts_with("ok:")) {
    Check(fast.size() == 3 + itemBytes + items.size(), "every item is in the result once");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::locale bytewise = std::locale::classic();
  static const std::locale reversed(std::locale::classic(),
                                    new quirkrank::testing::ReversedCollate);
  static const std::locale coarse(std::locale::classic(), new quirkrank::testing::CoarseCollate);
  if (size == 0) return 0;
  const std::locale& collation = data[0] % 4 == 1 ? reversed : data[0] % 4 == 2 ? coarse : bytewise;
  const std::size_t pieces = 2 + std::size_t{data[0]} / 4 % 7;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  CheckSeries(text, collation, pieces);

  // Most arbitrary texts fail on their first letter; the same bytes read as
  // digits and separators reach the ordering itself.
  constexpr std::string_view kSeriesAlphabet = "0123456789012, \"";
  std::string series(text.size(), ' ');
  for (std::size_t i = 0; i < text.size(); ++i)
    series[i] = kSeriesAlphabet[static_cast<unsigned char>(text[i]) % kSeriesAlphabet.size()];
  CheckSeries(series, collation, pieces);
  return 0;
}
