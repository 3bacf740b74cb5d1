// The window's layout, the same in every front end: the form's place, size,
// caption and font, and its five controls with their places, texts and tab
// order. The table itself is kept once, in frontend/layout/Form1.json, which
// the build writes into quirkrank/form1_layout_table.h; the test scripts and the
// web page read the same file. Sizes are pixels at the form's PixelsPerInch;
// the form's Width and Height are its outer size, frame included, and the
// controls' places are in the form's client area. Texts are UTF-8.
#ifndef QUIRKRANK_FORM_LAYOUT_H_
#define QUIRKRANK_FORM_LAYOUT_H_

#include <span>
#include <string_view>
#include <vector>

namespace quirkrank::frontend {

/// What a control is, whatever a toolkit calls it.
enum class ControlKind {
  kLabel,   ///< a caption that names the box beside it
  kEdit,    ///< a single-line, editable text box
  kButton,  ///< a push button
};

/// The tab order of a control that takes no part in it, as a label.
inline constexpr int kNoTabOrder = -1;

/// A font by name and height in pixels (negative: the height of the
/// characters, without the line's leading), at the form's PixelsPerInch.
struct FontLayout {
  std::string_view name;
  int height;
};

/// The form's own properties.
struct FormLayout {
  std::string_view name;       ///< the window's name, "Form1"
  std::string_view className;  ///< the form's class, "TForm1"
  int left;
  int top;
  int width;
  int height;
  std::string_view caption;
  std::string_view color;  ///< a system colour by its CSS name, as "ButtonFace"
  FontLayout font;
  int pixelsPerInch;  ///< the density at which the sizes were laid out
  int textHeight;     ///< the font's line height at pixelsPerInch
};

/// One control of the form, placed in its client area.
struct ControlLayout {
  std::string_view name;
  ControlKind kind;
  int left;
  int top;
  int width;
  int height;
  std::string_view text;      ///< the caption, or the box's text at start-up
  int tabOrder;               ///< from 0, or kNoTabOrder
  std::string_view labelFor;  ///< the control a label names, or ""
};

/// The controls that take part in the tab order, in that order. Throws only
/// std::bad_alloc.
[[nodiscard]] std::vector<const ControlLayout*> TabOrder(std::span<const ControlLayout> controls);

/// How wide a label may grow before it meets the control to its right on its
/// row (same top), in designed pixels; INT_MAX when none stands there. Never
/// throws.
[[nodiscard]] int RoomOnRow(const ControlLayout& label,
                            std::span<const ControlLayout> controls) noexcept;

/// The order in which the controls stand among the form's children: the
/// controls of the tab order in that order, each after the labels on its row
/// to its left (same top, smaller left), then the other labels. Keyboard
/// navigation follows this order, and screen readers name a box by the label
/// just before it. Throws only std::bad_alloc.
[[nodiscard]] std::vector<const ControlLayout*> WindowOrder(
    std::span<const ControlLayout> controls);

}  // namespace quirkrank::frontend

// kForm1 and kForm1Controls, written by the build from frontend/layout/Form1.json.
#include "quirkrank/form1_layout_table.h"

#endif  // QUIRKRANK_FORM_LAYOUT_H_
