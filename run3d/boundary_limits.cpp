// The boundary-limit lines of the rays: minimum and maximum of x, y, z (mm)
// and of vx, vy, vz (m/s), one pair a line, and a radial pair when the ray
// printing-level line asked for one. An empty position box is replaced by
// the field of view (and the radial pair by the circle around its x, y
// corners), an empty velocity box by +-1e10; a ray outside them ends.
#include <algorithm>
#include <cmath>

#include "geometry3d/format_error_report.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"

namespace tyx::mainpr {

namespace {

constexpr double unlimited = 1e10;

// Whether any of the pairs first..first+2 is empty (a width of 1e-10 or
// less, or no number).
bool any_empty(const RayLimits& limits, int first) {
  for (int k = first; k < first + 3; ++k) {
    if (!(limits.limit(k, 2) - limits.limit(k, 1) > 1e-10)) return true;
  }
  return false;
}

}  // namespace

void read_boundary_limits(Session& session, Run3DState& state) {
  RayLimits& limits = state.ray_limits;
  for (int k = 1; k <= 6; ++k) {
    read_input_values(session, state, limits.limit(k, 1), limits.limit(k, 2));
    limit_data_reals(session, {limits.limit(k, 1), limits.limit(k, 2)});
  }
  const char radial = state.ray_options.radial_limit_kind;
  if (radial == 's' || radial == 'c') {
    read_input_values(session, state, limits.limit(7, 1), limits.limit(7, 2));
    limit_data_reals(session, {limits.limit(7, 1), limits.limit(7, 2)});
  } else {
    limits.limit(7, 1) = -unlimited;
    limits.limit(7, 2) = unlimited;
  }

  if (any_empty(limits, 1)) {
    for (int k = 1; k <= 3; ++k) {
      limits.limit(k, 1) = limits.view(k, 1);
      limits.limit(k, 2) = limits.view(k, 2);
    }
    const double ax = std::max(std::abs(limits.limit(1, 1)), std::abs(limits.limit(1, 2)));
    const double ay = std::max(std::abs(limits.limit(2, 1)), std::abs(limits.limit(2, 2)));
    const double R = std::sqrt(ax * ax + ay * ay);
    limits.limit(7, 1) = -R;
    limits.limit(7, 2) = R;
  }
  if (any_empty(limits, 4)) {
    for (int k = 4; k <= 6; ++k) {
      limits.limit(k, 1) = -unlimited;
      limits.limit(k, 2) = unlimited;
    }
  }

  double extent = unlimited;
  for (int k = 1; k <= 3; ++k) {
    extent = std::min(extent, std::abs(limits.view(k, 1) - limits.view(k, 2)));
    extent = std::min(extent, std::abs(limits.limit(k, 1) - limits.limit(k, 2)));
  }
  limits.smallest_extent = extent;
}

}  // namespace tyx::mainpr
