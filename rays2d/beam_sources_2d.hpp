// The generated ray sets of tyx2d and their reports:
//
// - `DEFINE_BEAM` (keyword bea): rays from a window (a straight segment in
//   the r-z or x-z plane) aimed through a pupil, with the start and aim
//   points at the edges ('e'), spread uniformly ('u', equal ring areas in
//   r-z systems) or at random ('r'); mirror rays for the r = 0 symmetry;
//   consecutive duplicates merged. Reads its lines from `input_unit`.
// - `LENS_TRAJ` (keyword coe): a reference ray and a ray whose start differs
//   by the given increments in r, z, one start angle and the energy.
// - `write_coefficient_report`: the coefficients of the coe set at test
//   line 1 (the differences of the two rays over the increment product).
// - `write_reuse_report`: the start values of a bea or zer set in a form
//   that can be pasted into an input data file.
//
// Errors stop the run through `STOP_MESSAGE2` (RunAborted).
#pragma once

#include "common/session.hpp"
#include "rays2d/trajint2d.hpp"

namespace tyx::rays2d {

// Fills `records.ray_start` (r, z, direction cosines, kinetic energy,
// current), `start_phi`, `ray_charge_mass` (variable particles) and
// `ray_count`, and the meridional flags in the first pass.
void DEFINE_BEAM(Session& session, RaySetRecords& records, const RaySetCall& call);

// Fills rays 1 and 2 of `records.ray_start` and `records.lens`.
void LENS_TRAJ(Session& session, RaySetRecords& records);

// The differences of rays 2 and 1 at test line 1 (r, z, angle to r, angle
// to z) and how many of the set's rays reached it.
struct FocusDifferences2D {
  std::array<double, 4> differences{};
  int rays_reached = 0;
};
FocusDifferences2D focus_differences(const RaySetRecords& records);

void write_coefficient_report(Session& session, const RaySetRecords& records, const RaySetCall& call);
void write_reuse_report(Session& session, const RaySetRecords& records, const RaySetCall& call);

}  // namespace tyx::rays2d
