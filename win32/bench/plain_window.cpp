// The yardstick for quirkRank.exe's start-up: a plain Win32 program that makes
// the same window, with the same five controls and the same font, in code,
// and runs the plainest message loop.

#include <windows.h>

namespace {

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

  const HWND window = CreateWindowExW(0, L"PlainWindow", L"quirkRank", WS_OVERLAPPEDWINDOW, 466,
                                      461, 466, 157, nullptr, nullptr, instance, nullptr);
  const HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
  struct Control {
    const wchar_t* window_class;
    const wchar_t* text;
    DWORD style;
    int left, top, width, height;
  };
  const Control controls[] = {
      {L"STATIC", L"Type the serie", 0, 8, 16, 67, 13},
      {L"STATIC", L"Result quirk-ranked", 0, 8, 88, 81, 13},
      {L"EDIT", L"4", WS_TABSTOP | ES_AUTOHSCROLL, 96, 16, 345, 21},
      {L"BUTTON", L"Press here to apply quirkRank", WS_TABSTOP | BS_PUSHBUTTON, 8, 48, 169, 25},
      {L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, 96, 88, 345, 21},
  };
  for (const Control& control : controls) {
    const DWORD extended = control.window_class[0] == L'E' ? WS_EX_CLIENTEDGE : 0;
    const HWND child =
        CreateWindowExW(extended, control.window_class, control.text,
                        WS_CHILD | WS_VISIBLE | control.style, control.left, control.top,
                        control.width, control.height, window, nullptr, instance, nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  ShowWindow(window, show);
  UpdateWindow(window);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  DeleteObject(font);
  return 0;
}
