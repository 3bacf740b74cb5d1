// What the page's browser tests expect of a click, worked out under node
// with node's Intl.Collator: the series box rewritten, and the result of
// the literal bubble passes (or, for series too long for them, of the
// engine) or the report of the failure. A node module, expectations.js.
#include <emscripten/emscripten.h>

#include <quirkrank/bubble_passes.h>
#include <quirkrank/engine.h>
#include <quirkrank/frontend.h>

#include <exception>
#include <string>
#include <vector>

#include "click.h"
#include "intl_collation.h"

namespace {

struct Expected {
  std::string series;
  std::string result;
  std::string report;
};

Expected& Last() {
  static Expected expected;
  return expected;
}

}  // namespace

extern "C" {

/// Works out what a click on `series` gives under Intl.Collator for
/// `languages` (comma-separated tags), by the bubble passes when
/// `byPasses`, else by the engine as the page runs it. Returns false when
/// `languages` is no list of tags. The texts are UTF-8.
EMSCRIPTEN_KEEPALIVE bool quirkrank_expect(const char* series, const char* languages,
                                           bool byPasses) noexcept {
  try {
    const std::locale collation = quirkrank::web::IntlCollation(languages);
    Expected expected;
    expected.series = quirkrank::NormalizeSeries(series);
    const std::vector<std::string> items = quirkrank::SplitSeries(expected.series);
    try {
      expected.result = byPasses ? quirkrank::SortSeriesByPasses(items, collation)
                                 : quirkrank::web::OrderByBrowserCollation(items, collation);
    } catch (const quirkrank::EConvertError&) {
      expected.report = quirkrank::frontend::FailureReportText(std::current_exception());
    }
    Last() = std::move(expected);
    return true;
  } catch (...) {
    return false;
  }
}

EMSCRIPTEN_KEEPALIVE const char* quirkrank_expected_series() noexcept { return Last().series.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* quirkrank_expected_result() noexcept { return Last().result.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* quirkrank_expected_report() noexcept { return Last().report.c_str(); }

}  // extern "C"
