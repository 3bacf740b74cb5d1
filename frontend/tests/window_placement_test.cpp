/*
 * Checks where a window is put so that it lies within a screen's usable area. Each case gives a
 * window, an area and the expected top left corner, and one parameterised test compares the two
 * coordinates separately. The cases cover both axes, areas away from the origin, windows too large
 * to fit and values at the limits of int.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <ostream>
#include <string>

#include "quirkrank/window_placement.h"

namespace {

using quirkrank::frontend::PlaceOnScreen;
using quirkrank::frontend::ScreenPoint;
using quirkrank::frontend::ScreenRect;

struct PlacementCase {
  std::string name;
  ScreenRect window;
  ScreenRect area;
  ScreenPoint place;
};

void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

// A case's name as GoogleTest accepts it: letters, digits and underscores.
std::string NameOf(const testing::TestParamInfo<PlacementCase>& info) {
  std::string name;
  for (const char c : info.param.name) {
    // The cast matters because isalnum is undefined for a negative char other than EOF. Names that
    // differ only in replaced characters would collide, and GoogleTest needs them unique.
    name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  }
  return name;
}

class PlaceOnScreenTest : public testing::TestWithParam<PlacementCase> {};

TEST_P(PlaceOnScreenTest, MovesTheWindowJustEnoughToLieInTheArea) {
  const PlacementCase& c = GetParam();
  const ScreenPoint place = PlaceOnScreen(c.window, c.area);
  EXPECT_EQ(place.x, c.place.x);
  EXPECT_EQ(place.y, c.place.y);
}

// The designed window, 466 by 157 at 466, 461, and the same scaled twice.
constexpr ScreenRect kDesigned{466, 461, 466, 157};
constexpr ScreenRect kDesignedAt2x{932, 922, 932, 314};

// Rectangles are left, top, width and height. Past the right edge, the window moves back to the
// area's end less its own width: 800 - 466 = 334. If it is larger than the area, the left or top
// edge wins, so its start stays visible. In the last case the area ends at INT_MIN + INT_MAX = -1,
// giving x = -1 - 10 = -11, while the window's own right edge, INT_MAX + 10, does not fit in an
// int.
INSTANTIATE_TEST_SUITE_P(
    Screens, PlaceOnScreenTest,
    testing::Values(
        PlacementCase{"fits at the designed place", kDesigned, {0, 0, 1280, 1024}, {466, 461}},
        PlacementCase{"fits exactly", kDesigned, {0, 0, 932, 618}, {466, 461}},
        PlacementCase{
            "twice the scale on 1280x1024", kDesignedAt2x, {0, 0, 1280, 1024}, {348, 710}},
        PlacementCase{"past the right edge only", kDesigned, {0, 0, 800, 1024}, {334, 461}},
        PlacementCase{"past the bottom edge only", kDesigned, {0, 0, 1280, 600}, {466, 443}},
        PlacementCase{"a panel at the top", kDesigned, {0, 480, 1280, 544}, {466, 480}},
        PlacementCase{"a panel at the left", kDesigned, {500, 0, 780, 1024}, {500, 461}},
        PlacementCase{
            "a screen right of the origin", kDesigned, {1280, 0, 1920, 1080}, {1280, 461}},
        PlacementCase{"a screen left of the origin",
                      kDesigned,
                      {-1920, 0, 1920, 1080},
                      {-1920 + 1920 - 466, 461}},
        PlacementCase{"a screen above the origin", kDesigned, {0, -1080, 1920, 1080}, {466, -157}},
        PlacementCase{"wider than the area", kDesigned, {100, 0, 400, 1024}, {100, 461}},
        PlacementCase{"taller than the area", kDesigned, {0, 50, 1280, 100}, {466, 50}},
        PlacementCase{"as wide as the area", kDesigned, {10, 0, 466, 1024}, {10, 461}},
        PlacementCase{"larger on both axes", kDesignedAt2x, {0, 0, 640, 300}, {0, 0}},
        PlacementCase{"an empty area", kDesigned, {20, 30, 0, 0}, {20, 30}},
        PlacementCase{"coordinates at the ends of int",
                      {INT_MAX, INT_MIN, 10, 10},
                      {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                      {-11, INT_MIN}}),
    NameOf);

}  // namespace
