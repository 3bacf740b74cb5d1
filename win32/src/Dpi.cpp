/*
 * Scales designed lengths and finds the DPI of a window and the system metrics at a DPI. The
 * per-DPI user32 functions are looked up by name at run time, once each, so the program still
 * loads on systems without them and falls back to older calls.
 */
#include "Dpi.h"

namespace quirkrank::windows {
namespace {

// A function of user32 that older systems lack, or null there.
template <typename Function>
Function* User32Function(const char* name) noexcept {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  // Through the generic function pointer type, as the language allows.
  return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(GetProcAddress(user32, name)));
}

using GetDpiForWindowFunction = UINT WINAPI(HWND);
using GetSystemMetricsForDpiFunction = int WINAPI(int, UINT);

}  // namespace

int ScaleToDpi(int pixels, int dpi, int designedDpi) noexcept {
  // MulDiv multiplies in 64 bits and rounds to nearest: 13 pixels from 96 to 144 DPI give 19.5, so
  // 20.
  return MulDiv(pixels, dpi, designedDpi);
}

int WindowDpi(HWND window) noexcept {
  static GetDpiForWindowFunction* const getDpiForWindow =
      User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
  if (getDpiForWindow != nullptr) {
    // Zero means an invalid window; the screen's DPI then answers instead.
    if (const UINT dpi = getDpiForWindow(window); dpi != 0) return static_cast<int>(dpi);
  }
  const HDC screen = GetDC(nullptr);
  if (screen == nullptr) return kDefaultDpi;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kDefaultDpi;
}

int SystemMetricForDpi(int index, int dpi) noexcept {
  static GetSystemMetricsForDpiFunction* const getSystemMetricsForDpi =
      User32Function<GetSystemMetricsForDpiFunction>("GetSystemMetricsForDpi");
  if (getSystemMetricsForDpi != nullptr) {
    return getSystemMetricsForDpi(index, static_cast<UINT>(dpi));
  }
  // This fallback cannot take `dpi` into account.
  return GetSystemMetrics(index);
}

}  // namespace quirkrank::windows
