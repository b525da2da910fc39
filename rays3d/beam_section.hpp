// The beam section after a run: the rays of the last set that reached the
// first test plane, a square in that plane that holds them all, both
// appended to the Ray coordinates file, and with the phase-space option a
// guide to the rms ranges of position and velocity in x and y and the z of
// the smallest position spread of a field-free drift.
#pragma once

#include <array>

#include "common/session.hpp"
#include "records3d/one_based.hpp"

namespace tyx {

struct BeamSectionOptions {
  int phase_space_on = 0;
  int output_headers = 1;
  int reuse_previous_rays = 0;
};

// `final_ray_values` (7 per ray) is compacted in place: the states with
// |x| < 1e8 move, in ray order, to the first `beam_section_points`
// positions (values 1-6). `section_square` holds the corners P1..P4.
// `ray_record_count` counts the records of the Ray coordinates file
// (channel 5); a record that cannot be written stops the run.
void BEAM_SECTION_SQUARE(Session& session, OneBasedTable<double>& final_ray_values, int ray_count,
                         const std::array<double, 3>& plane_normal,
                         std::array<std::array<double, 3>, 4>& section_square, int& beam_section_points,
                         const BeamSectionOptions& options, int& ray_record_count);

// The first step of the phase-space search for the states 1..n: a quarter
// of the distance from z0 to the closed-form minimum of the drift spread,
// at least `floor`, so that the first stage's range z0 +- 5 dz holds it.
double phase_space_first_step(const OneBasedTable<double>& states, int n, int k, double floor);

}  // namespace tyx
