// What every quirkRank window does the same way, whatever its toolkit: the
// title it takes from its executable, the text of its failure report, and the
// steps of a click on its button. Texts are UTF-8, as in the engine.
#ifndef QUIRKRANK_FRONTEND_H_
#define QUIRKRANK_FRONTEND_H_

#include <exception>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace quirkrank::frontend {

/// Which characters end a folder in an executable's path.
enum class PathStyle {
  kPosix,    ///< '/' only: a backslash is part of a file name.
  kWindows,  ///< '/' and '\'.
};

/// The path style of the platform the program is built for.
inline constexpr PathStyle kNativePathStyle =
#ifdef _WIN32
    PathStyle::kWindows;
#else
    PathStyle::kPosix;
#endif

/// Lower-cases a UTF-8 text by the rules of the toolkit or platform that shows it.
using LowerCase = std::string (*)(std::string_view text);

/// The title an application gets when it sets none, derived from the path of
/// its executable.
///
/// Takes the path, the style its folders are written in, and the lower-casing
/// of the platform that shows the title (called once, on everything after the
/// first character). Returns the file name without its folders, cut before its
/// first full stop, with everything after the first character lower-cased:
/// "C:\Program Files\quirkRank\quirkRank.exe" gives "quirkrank", and
/// "/opt/bin/QuirkRank.bin" "Quirkrank". The first character is a whole code
/// point, or one byte that starts none. Returns "" when the name is empty up to
/// its first full stop. Throws what `lowerCase` throws, else only std::bad_alloc.
[[nodiscard]] std::string DefaultTitle(std::string_view executablePath, PathStyle style,
                                       LowerCase lowerCase);

/// The text of a failure report for a failure's message.
///
/// Takes the message; returns it with a full stop appended when its last
/// character orders after the full stop (code 46), so that "'x' is not a valid
/// integer value" gives "'x' is not a valid integer value." and "Stop!" stays
/// as it is. Never throws but std::bad_alloc.
[[nodiscard]] std::string ReportText(std::string_view message);

/// The message of a failure that is no std::exception, which carries none.
inline constexpr std::string_view kUnknownFailureMessage = "An unknown failure ended the action";

/// The text that reports `failure`: ReportText() of its what(), or of
/// kUnknownFailureMessage when it is no std::exception (or null). Never throws
/// but std::bad_alloc.
[[nodiscard]] std::string FailureReportText(const std::exception_ptr& failure);

/// A button's caption as the user reads it: without the ampersand that marks
/// its keyboard accelerator, "&&" standing for one ampersand ("&OK" gives "OK",
/// "Fish && Chips" "Fish & Chips"). A lone ampersand at the end stays. Never
/// throws but std::bad_alloc.
[[nodiscard]] std::string WithoutAccelerator(std::string_view caption);

/// What Ctrl+C in a failure report puts on the clipboard, in the format of
/// the system's own message boxes on Windows: the caption, the text and the
/// buttons' captions (each followed by three spaces), each between rules of
/// 27 hyphens, every line ended by `lineEnd`. Takes the captions as shown,
/// accelerators already dropped. Never throws but std::bad_alloc.
[[nodiscard]] std::string ReportCopyText(std::string_view caption, std::string_view text,
                                         std::span<const std::string> buttons,
                                         std::string_view lineEnd);

/// A window's two boxes, as the click sees them: the series box, which it
/// reads and rewrites, and the result box, which it sets. Each front end
/// adapts its toolkit's boxes to this.
class SeriesBoxes {
 public:
  /// The series box's text.
  [[nodiscard]] virtual std::string SeriesText() const = 0;
  /// Replaces the series box's text.
  virtual void SetSeriesText(std::string_view text) = 0;
  /// Replaces the result box's text.
  virtual void SetResultText(std::string_view text) = 0;

 protected:
  SeriesBoxes() = default;
  SeriesBoxes(const SeriesBoxes&) = default;
  SeriesBoxes& operator=(const SeriesBoxes&) = default;
  ~SeriesBoxes() = default;
};

/// The two boxes as plain texts, for a click without a window: what a
/// library or a benchmark hands the click's own steps, and reads back.
class TextBoxes final : public SeriesBoxes {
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

/// What a click on the button does: clears the result box, rewrites the
/// series box with NormalizeSeries(), reads the series box again and cuts what
/// it now holds into items with SplitSeries(), orders them with SortSeries()
/// under the user's collation, and sets the result box to the result.
///
/// The second reading is deliberate: the items are those the user sees, also
/// when a box holds its text differently from how it was set. The items belong
/// to this call and go with it on every path. Throws EConvertError for an item
/// character that is not a digit, leaving the result box empty and the series
/// box rewritten, and whatever the boxes throw.
void ApplyQuirkRank(SeriesBoxes& boxes);

/// How a click orders the items it cut: takes them, returns the result text.
using OrderItems = std::function<std::string(std::span<const std::string> items)>;

/// ApplyQuirkRank() with the items ordered by `order` rather than by
/// SortSeries() under the user's collation, for a window whose platform
/// brings the user's collation itself, as a browser does. Throws what
/// `order` throws, leaving the result box empty and the series box
/// rewritten, and whatever the boxes throw.
void ApplyQuirkRank(SeriesBoxes& boxes, const OrderItems& order);

}  // namespace quirkrank::frontend

#endif  // QUIRKRANK_FRONTEND_H_
