// The page's module, quirkRank.wasm, as the Web Worker (worker.js) calls it:
// the title, the user's collation, and the clicks of the button. Texts come
// in and go out as UTF-16, as JavaScript holds them; every entry catches what
// the engine throws, which must not unwind into JavaScript.
#include <emscripten/emscripten.h>

#include <quirkrank/frontend.h>
#include <quirkrank/utf16.h>

#include <cstddef>
#include <cstdlib>
#include <locale>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "click.h"
#include "intl_collation.h"
#include "module_interface.h"

namespace {

using quirkrank::web::Delivery;

// NOLINTBEGIN: the body is JavaScript.
EM_JS(void, quirkrank_deliver, (int kind, const char16_t* text, std::size_t length), {
  Module['onDelivery'](kind, HEAPU16.subarray(text >> 1, (text >> 1) + length));
});
// NOLINTEND

void Deliver(Delivery kind, std::string_view text) {
  const std::u16string units = quirkrank::frontend::Utf8ToUtf16<char16_t>(text);
  quirkrank_deliver(static_cast<int>(kind), units.data(), units.size());
}

// The page's two boxes, as the worker sees them: the series box's text as
// the page sent it, read when the click reads it, after its first step
// (which the page so shows before this long series has been read), and
// every text that the click sets handed to the page at once, so that the
// page shows each step as it happens.
class PageBoxes final : public quirkrank::frontend::SeriesBoxes {
 public:
  /// Takes the series, `length` UTF-16 units in a block from malloc.
  PageBoxes(char16_t* series, std::size_t length) : units_(series), length_(length) {}

  [[nodiscard]] std::string SeriesText() const override { return Series(); }

  void SetSeriesText(std::string_view text) override {
    // A long series that holds no space comes back as it went: the page
    // need not be sent a copy of what it has.
    if (text == Series()) {
      quirkrank_deliver(static_cast<int>(Delivery::kSeriesUnchanged), nullptr, 0);
      return;
    }
    series_ = text;
    Deliver(Delivery::kSeriesText, series_);
  }

  void SetResultText(std::string_view text) override { Deliver(Delivery::kResultText, text); }

 private:
  struct Free {
    void operator()(char16_t* units) const noexcept { std::free(units); }
  };

  const std::string& Series() const {
    if (units_) {
      series_ = quirkrank::frontend::Utf16ToUtf8(std::u16string_view(units_.get(), length_));
      units_.reset();
    }
    return series_;
  }

  mutable std::unique_ptr<char16_t, Free> units_;
  std::size_t length_;
  mutable std::string series_;
};

struct PageState {
  std::locale collation = quirkrank::web::IntlCollation("");
  std::string title;
  std::vector<std::string> reportButtons{"OK"};
  std::string lineEnd = "\n";
};

PageState& State() {
  static PageState state;
  return state;
}

void DeliverReport(const std::string& text) {
  const PageState& state = State();
  Deliver(Delivery::kReport, text);
  Deliver(Delivery::kReportCopy, quirkrank::frontend::ReportCopyText(state.title, text,
                                                                    state.reportButtons,
                                                                    state.lineEnd));
}

}  // namespace

extern "C" {

/// Sets the title, the failure report's caption, from the path of the
/// module's file (as the server names it, its folders separated by '/'),
/// and returns it in UTF-8, valid until the next call; null when out of memory.
EMSCRIPTEN_KEEPALIVE const char* quirkrank_set_title(const char* modulePath) noexcept {
  try {
    State().title = quirkrank::web::ReportCaption(modulePath);
    return State().title.c_str();
  } catch (...) {
    return nullptr;
  }
}

/// Sets the collation to Intl.Collator's for `languages`, a comma-separated
/// list of language tags. Returns false, keeping the collation, for a list
/// that is not one or when out of memory.
EMSCRIPTEN_KEEPALIVE bool quirkrank_set_languages(const char* languages) noexcept {
  try {
    State().collation = quirkrank::web::IntlCollation(languages);
    return true;
  } catch (...) {
    return false;
  }
}

/// Checks the collation's model now, between clicks, so that the first
/// click need not. Returns false when out of memory.
EMSCRIPTEN_KEEPALIVE bool quirkrank_prepare_collation() noexcept {
  try {
    const std::vector<std::string> items{"0", "1"};
    static_cast<void>(quirkrank::web::OrderByBrowserCollation(items, State().collation));
    return true;
  } catch (...) {
    return false;
  }
}

/// Sets what the failure report's copy holds besides its caption and text:
/// the caption of its one button and the end of a line.
EMSCRIPTEN_KEEPALIVE bool quirkrank_set_report_format(const char* button,
                                                       const char* lineEnd) noexcept {
  try {
    State().reportButtons = {button};
    State().lineEnd = lineEnd;
    return true;
  } catch (...) {
    return false;
  }
}

/// Clicks the button on the series `series` of `length` UTF-16 units, a
/// block from malloc that the click frees. Hands the page the boxes' texts
/// as the click sets them, and the report when the click fails. Returns
/// whether it did all that; false when not even the report fitted in memory.
EMSCRIPTEN_KEEPALIVE bool quirkrank_click(char16_t* series, std::size_t length) noexcept {
  try {
    PageBoxes boxes(series, length);
    const std::optional<std::string> report = quirkrank::web::RunClick(boxes, State().collation, length);
    if (report) DeliverReport(*report);
    return true;
  } catch (...) {
    return false;
  }
}

/// Hands the page the report whose text is `text`, in UTF-8. Returns false
/// when out of memory.
EMSCRIPTEN_KEEPALIVE bool quirkrank_report(const char* text) noexcept {
  try {
    DeliverReport(text);
    return true;
  } catch (...) {
    return false;
  }
}

/// Hands the page the report of a series of `length` UTF-16 units that the
/// worker found no memory to pass in. Returns false when out of memory.
EMSCRIPTEN_KEEPALIVE bool quirkrank_report_out_of_memory(std::size_t length) noexcept {
  try {
    DeliverReport(quirkrank::frontend::ReportText(quirkrank::web::OutOfMemoryMessage(length)));
    return true;
  } catch (...) {
    return false;
  }
}

}  // extern "C"
