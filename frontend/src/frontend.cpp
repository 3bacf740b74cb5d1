#include "quirkrank/frontend.h"

#include <quirkrank/characters.h>
#include <quirkrank/engine.h>

#include <cstddef>
#include <vector>

namespace quirkrank::frontend {

std::string DefaultTitle(std::string_view executablePath, PathStyle style, LowerCase lowerCase) {
  std::string_view name = executablePath;
  const std::string_view separators = style == PathStyle::kWindows ? "/\\" : "/";
  if (const std::size_t folder = name.find_last_of(separators); folder != std::string_view::npos) {
    name.remove_prefix(folder + 1);
  }
  if (const std::size_t stop = name.find('.'); stop != std::string_view::npos) {
    name = name.substr(0, stop);
  }
  if (name.empty()) return {};
  // The first character as the engine counts characters.
  const std::size_t first = CharacterLength(name, 0);
  std::string title(name.substr(0, first));
  title += lowerCase(name.substr(first));
  return title;
}

std::string WithoutAccelerator(std::string_view caption) {
  std::string plain;
  plain.reserve(caption.size());
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    plain += caption[i];
  }
  return plain;
}

std::string ReportCopyText(std::string_view caption, std::string_view text,
                           std::span<const std::string> buttons, std::string_view lineEnd) {
  constexpr std::string_view kRule = "---------------------------";
  std::string copy;
  const auto line = [&](std::string_view content) { copy.append(content).append(lineEnd); };
  line(kRule);
  line(caption);
  line(kRule);
  line(text);
  line(kRule);
  for (const std::string& button : buttons) copy.append(button).append("   ");
  copy.append(lineEnd);
  line(kRule);
  return copy;
}

std::string ReportText(std::string_view message) {
  std::string text(message);
  // The last byte of a multi-byte character is above 0x7F, as is the code
  // point it ends, so the byte decides alone.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') text += '.';
  return text;
}

std::string FailureReportText(const std::exception_ptr& failure) {
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& error) {
      return ReportText(error.what());
    } catch (...) {  // carries no message
    }
  }
  return ReportText(kUnknownFailureMessage);
}

void ApplyQuirkRank(SeriesBoxes& boxes) {
  ApplyQuirkRank(boxes, [](std::span<const std::string> items) { return SortSeries(items); });
}

void ApplyQuirkRank(SeriesBoxes& boxes, const OrderItems& order) {
  boxes.SetResultText({});
  boxes.SetSeriesText(NormalizeSeries(boxes.SeriesText()));
  // The series box is read again, not the rewritten text reused: that is
  // deliberate. The click cuts what the box now holds, which is what the
  // user sees, even where the box did not keep the text exactly as written.
  const std::vector<std::string> items = SplitSeries(boxes.SeriesText());
  boxes.SetResultText(order(items));
}

}  // namespace quirkrank::frontend
