// What the field maps and the number outputs need of the run's space charge:
// the charge density and the current density at a point, averaged over a
// radius, the tube and cell sizes the dialogs quote, and the radius of the
// traced beam at a plane z = constant.
//
// The space-charge routines are reached only through these hooks, which
// the frame sets. An empty density hook means that no space charge is
// held: the maps of the space-charge density (S) and of the current density
// (C) are then evaluated as zero everywhere. An empty beam-radius hook
// refuses the beam-radius output with a box that says so.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "common/vec3.hpp"
#include "records3d/ray_plot_records.hpp"

namespace tyx::maps3d {

// The run's space charge as the dialogs describe it.
struct SpaceChargeSummary {
  bool has_space_charge = false;  // the run traced space-charge iterations
  bool aborted = false;           // the run was aborted, so the charges were not reset
  bool tubes_in_use = false;      // trajectory tubes (else cubic cells)
  bool diameters_vary = false;    // tube diameters vary with the beam
  double tube_diameter = 0.0;     // mm
  // The smallest positive diameter among the tubes (mm); 0 when none.
  double smallest_positive_diameter = 0.0;
  double cell_side = 0.0;         // mm, of the cubic cells
  bool cathode = false;           // the run has a cathode
  double averaging_radius = 0.0;  // mm
};

struct SpaceChargeValues {
  // The run's space charge; empty while the program holds none.
  std::function<SpaceChargeSummary()> summary;
  // Makes `radius` (mm) the run's averaging radius.
  std::function<void(double radius)> set_averaging_radius;
  // Makes `t` (ms) the time of the pulsed beam that the tube routines use.
  std::function<void(double t)> set_pulsed_time;
  // Charge density (C/m^3) at a point (mm), averaged over `radius` (mm).
  std::function<double(const Vec3& point, double radius)> density;
  // Current density (A/m^2) at a point (mm), averaged over `radius` (mm):
  // its three components.
  std::function<Vec3(const Vec3& point, double radius)> current_density;
  // Radius (mm) of the beam at the plane z (mm) from the stored ray points,
  // the plane tolerance (mm), the number of rays and the last point of each
  // ray (from 1); sqrt(2 x mean square distance from the axis) with
  // `mean_square` 1, else the outermost ray's distance; 0 when no ray
  // crosses the plane.
  std::function<double(double z, const RayStartData& points, double tolerance, int ray_count,
                       std::span<const int> last_point, int mean_square)>
      beam_radius;

  bool densities_held() const { return summary && density && current_density; }
  bool beam_radius_held() const { return static_cast<bool>(beam_radius); }
};

// The box text of a refused beam-radius request.
inline const std::string no_beam_radius =
    "The beam radius cannot be output: no beam-radius routine is held by this program.";

}  // namespace tyx::maps3d
