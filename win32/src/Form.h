// Our small forms layer: a top-level window built from a stored description
// of itself and its controls, the way the window was designed to be built.
//
// A TForm registers its window class, creates the window and its controls at
// the window's screen density, gives them the described font, keeps them
// scaled when the window moves to a screen of another density, moves the
// keyboard focus between the controls in their tab order, and runs every
// message it handles inside Guard(), so that nothing unwinds into the system.

#ifndef QUIRKRANK_WINDOWS_FORM_H_
#define QUIRKRANK_WINDOWS_FORM_H_

#include <windows.h>

#include <span>
#include <string>
#include <vector>

namespace quirkrank::windows {

/// A font by name and height in pixels (negative: the height of the
/// characters, without the line's leading), at the form's PixelsPerInch.
struct FontDescription {
  const wchar_t* Name;
  int Height;
};

/// A form's stored properties. Left, Top, Width and Height are its outer
/// rectangle, frame included.
struct FormDescription {
  const wchar_t* Name;
  int Left;
  int Top;
  int Width;
  int Height;
  const wchar_t* Caption;
  int Color;  ///< a system colour index, COLOR_...
  FontDescription Font;
  int PixelsPerInch;  ///< the density at which the sizes were laid out
  int TextHeight;     ///< the font's line height at PixelsPerInch
};

/// The tab order of a control that takes no part in it, as a label.
inline constexpr int kNoTabOrder = -1;

/// One control of a form: a child window of the system class ClassName
/// ("EDIT", "BUTTON" or "STATIC"), placed in the form's client area.
struct ControlDescription {
  const wchar_t* Name;
  const wchar_t* ClassName;
  int Left;
  int Top;
  int Width;
  int Height;
  const wchar_t* Text;
  int TabOrder;  ///< from 0, or kNoTabOrder
  int Id;        ///< the control id, as GetDlgItem() finds it
};

/// A rectangle as Left, Top, Width and Height.
struct Bounds {
  int Left;
  int Top;
  int Width;
  int Height;

  friend bool operator==(const Bounds&, const Bounds&) = default;
};

/// The text of `window` (its caption, or a box's contents), whole. Throws
/// only std::bad_alloc.
[[nodiscard]] std::wstring WindowText(HWND window);

/// Takes a control's description and a density; returns the control's place
/// in the form's client area at that density. Never throws.
[[nodiscard]] Bounds ScaledBounds(const ControlDescription& control, int pixelsPerInch,
                                  int dpi) noexcept;

/// The controls that take part in the tab order, in that order. Throws only
/// std::bad_alloc.
[[nodiscard]] std::vector<const ControlDescription*> TabOrder(
    std::span<const ControlDescription> controls);

/// How wide a label may grow before it meets the control to its right on its
/// row (same Top), in designed pixels; INT_MAX when none stands there. Never
/// throws.
[[nodiscard]] int RoomOnRow(const ControlDescription& label,
                            std::span<const ControlDescription> controls) noexcept;

/// The order in which the controls stand among the form's child windows:
/// the controls of the tab order in that order, each after the labels on its
/// row to its left (same Top, smaller Left), then the other labels. Dialog
/// navigation follows this order, and screen readers name a box by the label
/// just before it. Throws only std::bad_alloc.
[[nodiscard]] std::vector<const ControlDescription*> WindowOrder(
    std::span<const ControlDescription> controls);

/// A form: the window that its description describes. Not copyable; the
/// window goes with the object, and closing the window ends the message loop.
class TForm {
 public:
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;
  virtual ~TForm();

  /// The form's window.
  [[nodiscard]] HWND Handle() const noexcept { return handle_; }

  /// Shows the window as `showCommand` asks (SW_...) with the focus on the
  /// first control in the tab order.
  void Show(int showCommand);

 protected:
  /// Registers the window class `className` (once), then creates the window
  /// and its controls from `form` and `controls`, which must outlive the form,
  /// at the density of the screen the window opens on, hidden, at its designed
  /// place scaled to that density, moved as far as it must to lie on the screen. Throws
  /// std::system_error when the system refuses the class or a window.
  TForm(HINSTANCE instance, const wchar_t* className, const FormDescription& form,
        std::span<const ControlDescription> controls);

  /// The window of the control whose id is `id`, or null.
  [[nodiscard]] HWND Control(int id) const noexcept;

  /// Called for a notification `code` (BN_CLICKED, EN_CHANGE, ...) of the
  /// control `id`, inside Guard(). Does nothing unless overridden.
  virtual void ControlNotification(int id, int code, HWND control);

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                          LPARAM lParam) noexcept;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls(HINSTANCE instance);
  // Places the form and its controls at `dpi`; `outer` is the form's new
  // outer rectangle, or null to keep its place and take the described size.
  void ApplyDpi(int dpi, const RECT* outer);
  // Moves the window to its designed place at its density, or as near to it
  // as the screen allows.
  void PlaceOnScreen() noexcept;
  void RememberFocus() noexcept;
  void RestoreFocus() noexcept;

  const FormDescription& form_;
  std::span<const ControlDescription> controls_;
  HWND handle_ = nullptr;
  HWND focused_ = nullptr;  // the control that gets the focus back
  HFONT font_ = nullptr;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  int dpi_ = 0;
};

}  // namespace quirkrank::windows

#endif  // QUIRKRANK_WINDOWS_FORM_H_
