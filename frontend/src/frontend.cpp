#include "quirkrank/frontend.h"

#include <quirkrank/engine.h>

#include <cstddef>
#include <vector>

namespace quirkrank::frontend {
namespace {

// The length in bytes of the character that `text` starts with: a whole
// well-formed code point, or its first byte alone when it starts none (as the
// engine counts characters).
std::size_t FirstCharacterLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte, narrower after some leads
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 1;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 1;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 1;
  }
  return length;
}

}  // namespace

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
  const std::size_t first = FirstCharacterLength(name);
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
