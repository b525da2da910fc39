/*
 * Wraps the run state in callbacks for the field maps. All but the beam radius capture references,
 * so they work on the state as it is when they are called, not when they are built.
 * held_space_charge_values builds the full set and then empties the callbacks that have no data
 * behind them; that choice stands until it is called again.
 */
#include "frame3d/space_charge_map_values.hpp"

#include <algorithm>

#include "fields3d/inside_solid.hpp"
#include "run3d/run_state.hpp"
#include "spacecharge3d/space_charge.hpp"

namespace tyx::frame3d {

namespace {

// The maps ask between runs: no ray is being traced, so no tube is left
// out, and the reference start point is the nearest start of the last set.
double density_at(Session& session, Run3DState& state, const Vec3& point, double radius) {
  DensityQueryRecords q;
  q.inside_solid = [&state](const Vec3& p) {
    return INSIDE_SOLID(state.electrode_records.solid_electrodes, state.geometry.reflection, p) != 0;
  };
  return SPACE_CHARGE_DENSITY(state.space_charge, session, q, point, state.pass.ray_symmetries, radius, 0,
                              Vec3{1.0e10, 0.0, 0.0});
}

}  // namespace

maps3d::SpaceChargeValues space_charge_map_values(Session& session, Run3DState& state) {
  maps3d::SpaceChargeValues v;
  v.summary = [&state] {
    const SpaceChargeState& sc = state.space_charge;
    maps3d::SpaceChargeSummary s;
    s.has_space_charge = sc.run.space_charge_on != 0;
    s.aborted = state.pass.run_stopped != 0;
    s.tubes_in_use = sc.run.tube_method != 0;
    s.diameters_vary = sc.run.diameter_change != 0;
    s.tube_diameter = sc.mesh.cell_size;
    s.cell_side = sc.mesh.cell_size;
    double smallest = 0.0;
    const int tubes = std::min(sc.run.tube_count, sc.tubes.count());
    // Tube numbers start at 1, and the smaller of the two counts bounds them. A smallest of 0
    // means none found yet: radii 0, 0.5 and 0.2 give diameters 0, 1.0 and 0.4, so the result is
    // 0.4.
    for (int k = 1; k <= tubes; ++k) {
      const double d = 2.0 * sc.tubes.value(k, tube::radius);
      if (d > 0.0 && (smallest == 0.0 || d < smallest)) smallest = d;
    }
    s.smallest_positive_diameter = smallest;
    s.cathode = state.cathode.cathode_kind[cathode::active] != 0;
    s.averaging_radius = sc.run.averaging_radius;
    return s;
  };
  v.set_averaging_radius = [&state](double radius) { state.space_charge.run.averaging_radius = radius; };
  v.set_pulsed_time = [&state](double t) { state.space_charge.field.plot_time = t; };
  v.density = [&session, &state](const Vec3& point, double radius) {
    return density_at(session, state, point, radius);
  };
  v.current_density = [&session, &state](const Vec3& point, double radius) {
    // The result comes back through the state: with the mode at 1 the vector is read from there
    // and the scalar density is dropped. Zeroing it first keeps out an earlier result. The mode
    // must return to 0 on both ways out, or later density queries would still run with it set.
    SpaceChargeState& sc = state.space_charge;
    sc.current_density_mode = 1;
    sc.current_density_vector = Vec3{};
    try {
      density_at(session, state, point, radius);
    } catch (...) {
      sc.current_density_mode = 0;
      throw;
    }
    sc.current_density_mode = 0;
    return sc.current_density_vector;
  };
  v.beam_radius = [](double z, const RayStartData& points, double tolerance, int ray_count,
                     std::span<const int> last_point, int mean_square) {
    return BEAM_RADIUS(z, points, tolerance, ray_count, last_point, mean_square == 1 ? 1 : 0);
  };
  return v;
}

maps3d::SpaceChargeValues held_space_charge_values(Session& session, Run3DState& state) {
  maps3d::SpaceChargeValues v = space_charge_map_values(session, state);
  const SpaceChargeState& sc = state.space_charge;
  // Space charge switched on is not enough: with highest_cell at 0 the summary and both densities
  // are emptied too.
  const bool deposited = sc.run.space_charge_on != 0 && sc.mesh.highest_cell > 0;
  if (!deposited) {
    v.summary = nullptr;
    v.density = nullptr;
    v.current_density = nullptr;
  }
  if (state.ray_start_data.ray_count == 0) v.beam_radius = nullptr;
  return v;
}

}  // namespace tyx::frame3d
