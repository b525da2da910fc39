// The projection of a run and the view of the final projection plot.
// Header-only: the Run menu items and the run driver (the view keywords of
// the field-of-view lines) choose the projection; the run loop lays out its
// drawing windows by it; the View, Zoom and Nonzoom items and the mouse zoom
// change what the final view shows.
#pragma once

#include <array>

namespace tyx {

// Minimum and maximum of x, y, z in mm: xmin, xmax, ymin, ymax, zmin, zmax.
struct Box3 {
  std::array<double, 6> limits{0, 0, 0, 0, 0, 0};

  double& min(int axis) { return limits[static_cast<std::size_t>(2 * (axis - 1))]; }
  double& max(int axis) { return limits[static_cast<std::size_t>(2 * (axis - 1) + 1)]; }
  double min(int axis) const { return limits[static_cast<std::size_t>(2 * (axis - 1))]; }
  double max(int axis) const { return limits[static_cast<std::size_t>(2 * (axis - 1) + 1)]; }
  friend bool operator==(const Box3&, const Box3&) = default;
};

// Index of each projection in `view_projection`.
namespace projection {
inline constexpr int zy = 0;
inline constexpr int xy = 1;
inline constexpr int zx = 2;
inline constexpr int all_three = 3;
}  // namespace projection

struct ViewState {
  // ZY, XY, ZX, all three views: exactly one is 1. Kept from run to run.
  std::array<int, 4> view_projection{1, 0, 0, 0};
  // The axis shown across, upwards and along the line of sight (1 x, 2 y,
  // 3 z) and the view code (1 ZY, 2 XY, 3 ZX).
  std::array<int, 4> view_axes{3, 2, 1, 1};
  Box3 current;     // the view limits shown
  Box3 saved;       // the zoom base: the last limits before the equal-scales widening
  Box3 saved_full;  // the unzoomed limits: the whole view of the run
};

}  // namespace tyx
