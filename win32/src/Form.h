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

#include <quirkrank/form_layout.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quirkrank::windows {

/// The id by which the system, and the window's tests, find the control of a
/// name (GetDlgItem); 0 for a name that has none.
using ControlIdOf = int (*)(std::string_view name) noexcept;

/// The system's window class of a control of `kind`: "STATIC", "EDIT" or
/// "BUTTON". Never throws.
[[nodiscard]] const wchar_t* SystemClassOf(frontend::ControlKind kind) noexcept;

/// The system colour index (COLOR_...) of a colour named as CSS names the
/// system's colours ("ButtonFace", "Window"). Throws std::invalid_argument for
/// a name it does not know.
[[nodiscard]] int SystemColorOf(std::string_view name);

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

/// Takes a control's layout and a density; returns the control's place in the
/// form's client area at that density. Never throws.
[[nodiscard]] Bounds ScaledBounds(const frontend::ControlLayout& control, int pixelsPerInch,
                                  int dpi) noexcept;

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
  /// each control with the id that `idOf` gives its name, at the density of
  /// the screen the window opens on, hidden, at its designed place scaled to
  /// that density, moved as far as it must to lie on the screen. Throws
  /// std::system_error when the system refuses the class or a window, and
  /// std::invalid_argument for a colour it does not know.
  TForm(HINSTANCE instance, const wchar_t* className, const frontend::FormLayout& form,
        std::span<const frontend::ControlLayout> controls, ControlIdOf idOf);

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

  // A control as the system knows it: its layout, its texts in UTF-16, its id.
  struct Child {
    const frontend::ControlLayout* layout;
    std::wstring text;
    int id;
  };
  // The child of a layout among controls_, which stand in the layout's order.
  [[nodiscard]] const Child& ChildOf(const frontend::ControlLayout* layout) const noexcept;

  const frontend::FormLayout& form_;
  std::span<const frontend::ControlLayout> layouts_;
  std::vector<Child> controls_;
  int color_;  // the system colour index of the form's colour
  HWND handle_ = nullptr;
  HWND focused_ = nullptr;  // the control that gets the focus back
  HFONT font_ = nullptr;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  int dpi_ = 0;
};

}  // namespace quirkrank::windows

#endif  // QUIRKRANK_WINDOWS_FORM_H_
