#include "quirkrank/window_placement.h"

#include <algorithm>
#include <cstdint>

namespace quirkrank::frontend {
namespace {

// One axis of PlaceOnScreen(). The sums are taken in 64 bits, where no
// coordinate and length of int can overflow them, and the result always lies
// between the area's near edge and the designed start, both ints.
int PlaceOnAxis(int start, int length, int areaStart, int areaLength) {
  const std::int64_t farthest = std::int64_t{areaStart} + areaLength - length;
  if (farthest <= areaStart) return areaStart;
  return static_cast<int>(std::clamp<std::int64_t>(start, areaStart, farthest));
}

}  // namespace

ScreenPoint PlaceOnScreen(const ScreenRect& window, const ScreenRect& area) noexcept {
  return {PlaceOnAxis(window.left, window.width, area.left, area.width),
          PlaceOnAxis(window.top, window.height, area.top, area.height)};
}

}  // namespace quirkrank::frontend
