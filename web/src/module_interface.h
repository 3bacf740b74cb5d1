// What the page's module and the scripts around it must agree on, kept here
// once: the kinds of what the module hands the Web Worker (worker.js), which
// the build writes for that script (web/tools/write_page.cpp), and the
// caption of the failure report, which the build writes for the page's own
// reports and the module sets for its own.
#ifndef QUIRKRANK_WEB_MODULE_INTERFACE_H_
#define QUIRKRANK_WEB_MODULE_INTERFACE_H_

#include <array>
#include <string>
#include <string_view>

namespace quirkrank::web {

/// What the module hands the worker: the texts of the series box and the
/// result box as a click sets them, and a failure report's text and copy.
enum class Delivery : int {
  kSeriesText = 0,       ///< the series box's new text
  kSeriesUnchanged = 1,  ///< the series box set to the text it was sent
  kResultText = 2,       ///< the result box's new text
  kReport = 3,           ///< a failure report's text
  kReportCopy = 4,       ///< what Ctrl+C in that report copies
};

/// A kind of delivery with the name the worker's script knows it by.
struct DeliveryName {
  Delivery kind;
  std::string_view name;
};

/// Every kind of delivery, by its name in the worker's script.
inline constexpr std::array<DeliveryName, 5> kDeliveryNames{{
    {Delivery::kSeriesText, "seriesText"},
    {Delivery::kSeriesUnchanged, "seriesUnchanged"},
    {Delivery::kResultText, "resultText"},
    {Delivery::kReport, "report"},
    {Delivery::kReportCopy, "reportCopy"},
}};

/// The caption of the failure report for the module at `modulePath` (a path
/// or a file name, folders separated by '/'): frontend::DefaultTitle() with
/// the browser's lower-casing, String.prototype.toLowerCase(), which is the
/// same for every language. Throws only std::bad_alloc.
[[nodiscard]] std::string ReportCaption(std::string_view modulePath);

}  // namespace quirkrank::web

#endif  // QUIRKRANK_WEB_MODULE_INTERFACE_H_
