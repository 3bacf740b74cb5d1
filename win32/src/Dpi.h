// Screen density: what the system tells of a window's, and the scaling of the
// window's designed pixels to it. The per-monitor functions came with
// Windows 10; on older systems every window has the screen's density.

#ifndef QUIRKRANK_WINDOWS_DPI_H_
#define QUIRKRANK_WINDOWS_DPI_H_

#include <windows.h>

namespace quirkrank::windows {

/// The density, in dots per inch, at which the system shows and lays out
/// everything unscaled.
inline constexpr int kDefaultDpi = USER_DEFAULT_SCREEN_DPI;

/// Takes a length in pixels laid out at `designedDpi`; returns it at `dpi`,
/// rounded to the nearest pixel, halves away from zero (negative lengths, as
/// font heights, stay negative). Never throws.
[[nodiscard]] int ScaleToDpi(int pixels, int dpi, int designedDpi = kDefaultDpi) noexcept;

/// The density of the screen that `window` is shown on. Never throws.
[[nodiscard]] int WindowDpi(HWND window) noexcept;

/// GetSystemMetrics(`index`) at `dpi`. Never throws.
[[nodiscard]] int SystemMetricForDpi(int index, int dpi) noexcept;

}  // namespace quirkrank::windows

#endif  // QUIRKRANK_WINDOWS_DPI_H_
