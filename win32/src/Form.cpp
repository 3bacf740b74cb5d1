#include "Form.h"

#include <quirkrank/utf16.h>
#include <quirkrank/window_placement.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <system_error>
#include <tuple>

#include "Application.h"
#include "Dpi.h"
#include "resource.h"

namespace quirkrank::windows {
namespace {

[[noreturn]] void ThrowLastError(const char* what) {
  throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

using frontend::ControlKind;
using frontend::ControlLayout;

std::wstring Wide(std::string_view text) { return frontend::Utf8ToUtf16<wchar_t>(text); }

// The width of `text` in `font`, in pixels.
int TextWidth(HFONT font, const wchar_t* text) {
  const HDC screen = GetDC(nullptr);
  if (screen == nullptr) return 0;
  const HGDIOBJ previous = SelectObject(screen, font);
  SIZE size{};
  GetTextExtentPoint32W(screen, text, lstrlenW(text), &size);
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);
  return size.cx;
}

// What a control of each class is when its description says nothing more:
// a single-line edit box with the sunken border that scrolls its text, a
// push button that is not the default one, and a label on one line (as wide
// as its caption, see ApplyDpi()). Siblings clip each other's drawing.
struct ClassStyle {
  DWORD style;
  DWORD exStyle;
};

ClassStyle StyleOf(const ControlLayout& control) {
  ClassStyle result{WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0};
  switch (control.kind) {
    case ControlKind::kEdit:
      result.style |= ES_LEFT | ES_AUTOHSCROLL;
      result.exStyle |= WS_EX_CLIENTEDGE;
      break;
    case ControlKind::kButton:
      result.style |= BS_PUSHBUTTON;
      break;
    case ControlKind::kLabel:
      result.style |= SS_LEFTNOWORDWRAP;
      break;
  }
  if (control.tabOrder != frontend::kNoTabOrder) result.style |= WS_TABSTOP;
  return result;
}

constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// Dialog navigation (IsDialogMessageW) moves through the controls of a
// window that holds controls.
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT;

HICON LoadApplicationIcon(HINSTANCE instance, int size) noexcept {
  return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(QUIRKRANK_ICON), IMAGE_ICON, size,
                                       size, LR_DEFAULTCOLOR));
}

}  // namespace

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

const wchar_t* SystemClassOf(ControlKind kind) noexcept {
  switch (kind) {
    case ControlKind::kEdit:
      return L"EDIT";
    case ControlKind::kButton:
      return L"BUTTON";
    case ControlKind::kLabel:
      break;
  }
  return L"STATIC";
}

int SystemColorOf(std::string_view name) {
  if (name == "ButtonFace") return COLOR_BTNFACE;
  if (name == "Window") return COLOR_WINDOW;
  throw std::invalid_argument("The form's colour " + std::string(name) +
                              " is none of the system's colours");
}

Bounds ScaledBounds(const ControlLayout& control, int pixelsPerInch, int dpi) noexcept {
  return {ScaleToDpi(control.left, dpi, pixelsPerInch), ScaleToDpi(control.top, dpi, pixelsPerInch),
          ScaleToDpi(control.width, dpi, pixelsPerInch),
          ScaleToDpi(control.height, dpi, pixelsPerInch)};
}

TForm::TForm(HINSTANCE instance, const wchar_t* className, const frontend::FormLayout& form,
             std::span<const ControlLayout> controls, ControlIdOf idOf)
    : form_(form), layouts_(controls), color_(SystemColorOf(form.color)) {
  controls_.reserve(controls.size());
  for (const ControlLayout& control : controls) {
    controls_.push_back({&control, Wide(control.text), idOf(control.name)});
  }
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  if (GetClassInfoExW(instance, className, &windowClass) == FALSE) {
    windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &TForm::WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadApplicationIcon(instance, GetSystemMetrics(SM_CXICON));
    windowClass.hIconSm = LoadApplicationIcon(instance, GetSystemMetrics(SM_CXSMICON));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The system's brush of this colour, which follows the user's scheme.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(color_ + 1));
    windowClass.lpszClassName = className;
    if (RegisterClassExW(&windowClass) == 0) ThrowLastError("RegisterClassExW");
  }

  // The window procedure takes the window as its own on WM_NCCREATE.
  if (CreateWindowExW(kFormExStyle, className, Wide(form.caption).c_str(), kFormStyle, form.left,
                      form.top, form.width, form.height, nullptr, nullptr, instance,
                      this) == nullptr) {
    ThrowLastError("CreateWindowExW");
  }
  CreateControls(instance);
  ApplyDpi(WindowDpi(handle_), nullptr);
  PlaceOnScreen();
}

TForm::~TForm() {
  if (handle_ != nullptr) DestroyWindow(handle_);
  if (font_ != nullptr) DeleteObject(font_);
  if (bigIcon_ != nullptr) DestroyIcon(bigIcon_);
  if (smallIcon_ != nullptr) DestroyIcon(smallIcon_);
}

void TForm::Show(int showCommand) {
  const std::vector<const ControlLayout*> order = frontend::TabOrder(layouts_);
  if (!order.empty()) focused_ = Control(ChildOf(order.front()).id);
  ShowWindow(handle_, showCommand);
  RestoreFocus();
  // As dialog navigation does when it brings the focus to an edit box.
  if (focused_ != nullptr && (SendMessageW(focused_, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0) {
    SendMessageW(focused_, EM_SETSEL, 0, -1);
  }
}

HWND TForm::Control(int id) const noexcept { return GetDlgItem(handle_, id); }

const TForm::Child& TForm::ChildOf(const ControlLayout* layout) const noexcept {
  return controls_[static_cast<std::size_t>(layout - layouts_.data())];
}

void TForm::ControlNotification([[maybe_unused]] int id, [[maybe_unused]] int code,
                                [[maybe_unused]] HWND control) {}

void TForm::CreateControls(HINSTANCE instance) {
  for (const Child& control : controls_) {
    const ClassStyle style = StyleOf(*control.layout);
    const HWND window = CreateWindowExW(
        style.exStyle, SystemClassOf(control.layout->kind), control.text.c_str(), style.style, 0,
        0, 0, 0, handle_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), instance,
        nullptr);
    if (window == nullptr) ThrowLastError("CreateWindowExW");
    // An edit box takes 32,767 characters unless told otherwise, and cuts a
    // longer paste silently; 0 asks for the most the system allows.
    if (control.layout->kind == ControlKind::kEdit) SendMessageW(window, EM_SETLIMITTEXT, 0, 0);
  }
  HWND previous = HWND_TOP;
  for (const ControlLayout* layout : frontend::WindowOrder(layouts_)) {
    const HWND window = Control(ChildOf(layout).id);
    SetWindowPos(window, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous = window;
  }
}

void TForm::ApplyDpi(int dpi, const RECT* outer) {
  dpi_ = dpi;
  const int designed = form_.pixelsPerInch;

  const HFONT font =
      CreateFontW(ScaleToDpi(form_.font.height, dpi, designed), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                  FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                  DEFAULT_PITCH | FF_DONTCARE, Wide(form_.font.name).c_str());
  if (font == nullptr) ThrowLastError("CreateFontW");

  if (outer != nullptr) {
    SetWindowPos(handle_, nullptr, outer->left, outer->top, outer->right - outer->left,
                 outer->bottom - outer->top, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    SetWindowPos(handle_, nullptr, 0, 0, ScaleToDpi(form_.width, dpi, designed),
                 ScaleToDpi(form_.height, dpi, designed),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  for (const Child& control : controls_) {
    const HWND window = Control(control.id);
    Bounds bounds = ScaledBounds(*control.layout, designed, dpi);
    // A label is as wide as its caption in the font it is shown in, which
    // may be wider than the designed face, up to the control to its right,
    // which would cover the rest.
    if (control.layout->kind == ControlKind::kLabel) {
      const int room = frontend::RoomOnRow(*control.layout, layouts_);
      bounds.Width = TextWidth(font, control.text.c_str());
      if (room != INT_MAX) bounds.Width = std::min(bounds.Width, ScaleToDpi(room, dpi, designed));
    }
    SetWindowPos(window, nullptr, bounds.Left, bounds.Top, bounds.Width, bounds.Height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  if (font_ != nullptr) DeleteObject(font_);
  font_ = font;

  // The title bar's and the task bar's icons at this density. The class's
  // icons have the sizes of the system's density, and serve until the window
  // first meets another.
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(handle_, GWLP_HINSTANCE));
  for (auto [kind, metric, icon] : {std::tuple{ICON_BIG, SM_CXICON, &bigIcon_},
                                    std::tuple{ICON_SMALL, SM_CXSMICON, &smallIcon_}}) {
    const int size = SystemMetricForDpi(metric, dpi);
    if (*icon == nullptr && size == GetSystemMetrics(metric)) continue;
    if (const HICON loaded = LoadApplicationIcon(instance, size)) {
      SendMessageW(handle_, WM_SETICON, static_cast<WPARAM>(kind),
                   reinterpret_cast<LPARAM>(loaded));
      if (*icon != nullptr) DestroyIcon(*icon);
      *icon = loaded;
    }
  }
}

void TForm::PlaceOnScreen() noexcept {
  // The designed place, scaled as the layout is, and moved just enough to lie
  // within the work area of the screen that holds the most of the window.
  RECT outer{};
  GetWindowRect(handle_, &outer);
  const frontend::ScreenRect window{ScaleToDpi(form_.left, dpi_, form_.pixelsPerInch),
                                    ScaleToDpi(form_.top, dpi_, form_.pixelsPerInch),
                                    outer.right - outer.left, outer.bottom - outer.top};
  const RECT designed{window.left, window.top, window.left + window.width,
                      window.top + window.height};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromRect(&designed, MONITOR_DEFAULTTONEAREST), &monitor) == FALSE) {
    return;
  }
  const RECT& work = monitor.rcWork;
  const frontend::ScreenPoint place = frontend::PlaceOnScreen(
      window, {work.left, work.top, work.right - work.left, work.bottom - work.top});
  SetWindowPos(handle_, nullptr, place.x, place.y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::RememberFocus() noexcept {
  const HWND focus = GetFocus();
  if (focus != nullptr && IsChild(handle_, focus)) focused_ = focus;
}

void TForm::RestoreFocus() noexcept {
  if (focused_ != nullptr && IsWindow(focused_)) SetFocus(focused_);
}

LRESULT CALLBACK TForm::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                        LPARAM lParam) noexcept {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    form->handle_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    form->handle_ = nullptr;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  LRESULT result = 0;
  if (!Guard(window, [&] { result = form->HandleMessage(message, wParam, lParam); })) return 0;
  return result;
}

LRESULT TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // From a control; dialog navigation sends IDOK and IDCANCEL for Enter
      // and Escape without one, and the form has no such controls.
      if (lParam != 0) {
        ControlNotification(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      }
      return 0;
    case WM_CTLCOLORSTATIC: {
      // The labels stand on the form's colour.
      const auto dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(color_));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(color_));
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        RememberFocus();
      } else if (HIWORD(wParam) == 0) {  // not minimized
        RestoreFocus();
      }
      return 0;
    case WM_SETFOCUS:
      RestoreFocus();
      return 0;
    case WM_DPICHANGED:
      ApplyDpi(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(handle_, message, wParam, lParam);
  }
}

}  // namespace quirkrank::windows
