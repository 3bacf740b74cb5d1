// Where a window with a designed position opens, whatever its toolkit: at
// that position wherever it fits on the screen, and otherwise moved just
// enough to lie on it. Designed positions come from a screen of 96 dots per
// inch; scaled to a denser one, they may lie past its edge.
#ifndef QUIRKRANK_WINDOW_PLACEMENT_H_
#define QUIRKRANK_WINDOW_PLACEMENT_H_

namespace quirkrank::frontend {

/// A rectangle on the screen: its top-left corner and its size, in the units
/// of the screen's coordinates.
struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

/// A point on the screen.
struct ScreenPoint {
  int x = 0;
  int y = 0;

  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

/// Where a window goes so that it lies within the part of a screen that
/// windows may use (without panels and task bars).
///
/// Takes the window's designed place (its frame's top-left corner and size)
/// and that area. Returns the designed corner where the window fits there;
/// otherwise, on each axis separately, the corner moved just far enough for
/// the window to end at the area's far edge, or to start at its near edge
/// when it lay before it. A window larger than the area on an axis starts at
/// the near edge, so that its title bar and first controls stay on the
/// screen. Never throws.
[[nodiscard]] ScreenPoint PlaceOnScreen(const ScreenRect& window, const ScreenRect& area) noexcept;

}  // namespace quirkrank::frontend

#endif  // QUIRKRANK_WINDOW_PLACEMENT_H_
