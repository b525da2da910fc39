// Random Coulomb collisions of a ray with its neighbouring rays, shared by
// the collision build and the lens-and-collision build of deflex3. They run
// under the stochastic option, where the program hands the velocities and
// ray numbers of the N = 10 nearest other rays and the space-charge density
// at the ray with each step, and adds the velocity in result words 3-5 to
// the ray's velocity.
//
// Each step is cut into sub-steps. In a sub-step the ray meets one
// neighbour; an impact parameter b = sqrt(|ln r| / lambda) / 2 is drawn
// from the particle density (lambda = pi n_e L over the pair's path L, at
// least 1), and an encounter closer than both the row's largest counted
// impact parameter and the closest encounter still acting turns the ray's
// velocity g in the pair's centre-of-mass frame by an angle chi, keeping
// |g| (relativistically when the ray is faster than c/10). Regions of z
// (rows) give the largest counted impact parameter, linear in z, and the
// time of flight after which an encounter no longer acts. Lengths of the
// rows are in m and times in s; the ray data are in mm, m/s and ms.
#pragma once

#include <array>

#include "plugins/support/data_file.hpp"
#include "plugins/support/sample_rand.hpp"

namespace tyx::plugins {

struct CollisionRow {
  double z_lo = 0.0, z_hi = 0.0;  // m
  double b_lo = 0.0, b_hi = 0.0;  // m, the largest counted impact parameter at z_lo and at z_hi
  double unused = 0.0;
  double t_cut = 0.0;             // s
};

// The model's tables and what it carries from step to step.
struct CollisionModel {
  static constexpr int neighbours = 10;  // N, as the program passes them
  static constexpr int max_rows = 6;
  static constexpr double collision_constant = 63.3159;  // K
  // Copies of physical constants: the plug-ins build alone, against the
  // plug-in interface only (this model's own c, not the tracer's).
  static constexpr double c = 299800000.0;                // m/s
  static constexpr double elementary_charge = 1.602189e-19;

  std::array<CollisionRow, max_rows> rows{};
  int row_count = 0;
  double substeps = 0.0;  // nsub
  int neighbour_index = 0;
  double last_ray = 0.0;
  int current_row = -1000;
  int chosen_row = 0;
  // Of the ray being traced: the smallest impact parameter still to be
  // beaten (m), the transverse drift speed (m/s), the interaction end time (s).
  double b_min = 1.0e10;
  double w_t = 0.0;
  double t_int = 0.0;
};

// Reads the seed (into store[0]), the number of sub-steps, the rows and
// their six values each; seeds `random` with the integer part of the seed
// and sets the model's start values. Errors of the data file: a seed beyond
// the range of an int, fewer than 1 sub-step, not 1 to 6 rows, a row whose
// z_hi equals its z_lo.
void read_collision_data(DataFile& file, double* store, CollisionModel& model, SampleRand& random);

// The collision step of one call (the program's result preset, the flags
// cleared): returns at once without neighbour data when `lens_and_collision`
// (the lens step has then said all). Sets take_result when a neighbour was
// present in a sub-step and adds the changes of velocity to result[3..5].
void collide(CollisionModel& model, SampleRand& random, const double* ray_data, const double* step_end,
             double* result, int* take_result, bool lens_and_collision);

}  // namespace tyx::plugins
