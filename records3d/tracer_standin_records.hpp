// STAND-IN for a record of a neighbouring subsystem that the ray tracer
// writes but does not own: the ray colours of the plots. It holds only what
// the tracer writes, and lives in `tyx::standin` so that the owner's record
// replaces it without a clash of names.
#pragma once

#include <array>
#include <string>

namespace tyx {
namespace standin {

// The ray colour rotation of the plots: ray k of a set is drawn in colour
// ray_rotation[(k - 1) mod ray_recycle_number]. A set whose keyword line
// carries a colour line replaces it (the other colour roles of the plots are
// theirs).
struct RayColours {
  static constexpr int max_colours = 16;
  int ray_recycle_number = max_colours;
  std::array<int, max_colours> ray_rotation{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
};

}  // namespace standin
}  // namespace tyx
