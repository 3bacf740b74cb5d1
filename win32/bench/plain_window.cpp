// The yardstick for quirkRank.exe's start-up: a plain Win32 program that makes
// the same window, with the same five controls and the same font, laid out by
// the same table, in code, and runs the plainest message loop.

#include <windows.h>

#include <quirkrank/form_layout.h>
#include <quirkrank/utf16.h>

#include <string>

#include "Form.h"

namespace {

// Closing takes the default path: DefWindowProcW answers WM_CLOSE by destroying the window,
// WM_DESTROY then posts the quit message, and the loop below ends.
LRESULT CALLBACK PlainWindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = PlainWindowProcedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  window_class.lpszClassName = L"PlainWindow";
  RegisterClassExW(&window_class);

  using quirkrank::frontend::ControlKind;
  using quirkrank::frontend::kForm1;
  // Each converted string is a temporary that lasts until the end of the full expression, so its
  // c_str() stays valid for the call it is passed to, but must not be kept.
  const auto wide = [](std::string_view text) {
    return quirkrank::frontend::Utf8ToUtf16<wchar_t>(text);
  };
  const HWND window =
      CreateWindowExW(0, L"PlainWindow", wide(kForm1.caption).c_str(), WS_OVERLAPPEDWINDOW,
                      kForm1.left, kForm1.top, kForm1.width, kForm1.height, nullptr, nullptr,
                      instance, nullptr);
  // A negative height asks for that character height in pixels, without internal leading; a
  // positive one would mean the cell height.
  const HFONT font = CreateFontW(kForm1.font.height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                 DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                 wide(kForm1.font.name).c_str());
  for (const quirkrank::frontend::ControlLayout& control : quirkrank::frontend::kForm1Controls) {
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD extended = 0;
    if (control.kind == ControlKind::kEdit) {
      style |= WS_TABSTOP | ES_AUTOHSCROLL;
      extended = WS_EX_CLIENTEDGE;
    } else if (control.kind == ControlKind::kButton) {
      style |= WS_TABSTOP | BS_PUSHBUTTON;
    }
    const HWND child = CreateWindowExW(
        extended, quirkrank::windows::SystemClassOf(control.kind), wide(control.text).c_str(),
        style, control.left, control.top, control.width, control.height, window, nullptr,
        instance, nullptr);
    // Controls do not take ownership of the font, so this one handle serves them all and must
    // outlive them. FALSE skips a redraw, as nothing is shown yet.
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  // Shown only once the controls exist, so the first painting includes them; UpdateWindow then
  // sends a pending WM_PAINT at once instead of leaving it to the loop.
  ShowWindow(window, show);
  UpdateWindow(window);

  MSG message;
  // Comparing with 0 ends the loop on WM_QUIT (0) and also on failure (-1), which a plain truth
  // test would take for a message.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  DeleteObject(font);
  return 0;
}
