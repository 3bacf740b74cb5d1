// A window's two boxes as plain texts, for the click's own steps
// (quirkrank::frontend::ApplyQuirkRank) where there is no window.

#ifndef QUIRKRANK_PYTHON_TEXT_BOXES_H_
#define QUIRKRANK_PYTHON_TEXT_BOXES_H_

#include <string>
#include <string_view>
#include <utility>

#include "quirkrank/frontend.h"

namespace quirkrank::python {

class TextBoxes final : public frontend::SeriesBoxes {
 public:
  /// Boxes whose series box holds `series` and whose result box is empty.
  explicit TextBoxes(std::string series) : series_(std::move(series)) {}

  [[nodiscard]] std::string SeriesText() const override { return series_; }
  void SetSeriesText(std::string_view text) override { series_.assign(text); }
  void SetResultText(std::string_view text) override { result_.assign(text); }

  /// What the result box holds.
  [[nodiscard]] const std::string& ResultText() const noexcept { return result_; }

 private:
  std::string series_;
  std::string result_;
};

}  // namespace quirkrank::python

#endif  // QUIRKRANK_PYTHON_TEXT_BOXES_H_
