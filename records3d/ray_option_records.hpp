// The ray-tracing options of a run: what the ray tracer, the run loop and the
// focus optimisation take from the run driver: the ray options and limits,
// the electrode hits, the test planes and the focus settings. Header-only.
//
// Tables that the input data file gives as numbered pairs keep the order of
// their numbers: `field_of_view` holds the minima of x, y, z and then their
// maxima; `boundary_limits` the seven minima (x, y, z, vx, vy, vz and the
// radial quantity) and then the seven maxima. The accessors take the
// 1-based numbers (quantity, 1 minimum or 2 maximum).
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "records3d/compiled_limits.hpp"
#include "records3d/one_based.hpp"

namespace tyx {

struct RayOptions {
  static constexpr int xi_eta_pairs = 68;
  static constexpr int max_step_regions = 9;

  // Printing level of the run: -1 n and N, 0 p, 1 m, 2 a from the header
  // line; the ray printing-level line replaces it and adds -2 (z) and 3 (f).
  int print_level = 0;
  int ray_numbers = 0;         // N: rays printed with their numbers at the nearly-zero level
  int grid_warning_shown = 0;  // the magnetic grid's missing-point message was shown in this run
  // The seventh boundary limit bounds rad = sqrt(x^2+y^2+z^2) ('s', with a
  // limit line of its own), rho = sqrt(x^2+y^2) ('c', with a limit line of
  // its own), or rho with the limits taken from the field of view (blank).
  char radial_limit_kind = ' ';
  int minmax_output = 0;  // 1: the extreme x, y, z, vx, vy, vz of the rays are written

  int rays_requested = 0;         // the run traces rays, or re-uses previously calculated ones
  int vector_potential_option = 0;
  char ray_method_letter = 'd';   // 'd' direct, 'm' mesh method
  int direct_method = 1;
  int mesh_oscillating = 0;       // mesh method with oscillating voltages
  double max_abs_voltage = 0.0;   // largest |V| of the applied voltages (V)

  // The maximum step: a length in mm (1), or a duration in ms (0, entered
  // negative); with `constant_step` every step first tries the full maximum.
  int step_is_length = 1;
  int constant_step = 0;
  // Step regions: the variable ('z' axial position in mm, 't' time of
  // flight in ms, 'n' kinetic energy in eV; blank without regions), their
  // number, and per region (row k) its initial value, final value and new
  // maximum step. Outside every region the step is `requested_max_step`.
  char step_region_variable = ' ';
  int step_region_count = 0;
  OneBasedTable<double> step_region{max_step_regions, 3, 0.0};
  double requested_max_step = 0.0;

  // State that the tracer sets during a run (the cathode's, with the switch
  // of the user cathode laws, is CathodeData).
  int local_field_flag = 0;
  std::array<int, 4> virtual_block_layout{0, 0, 0, 0};
  int cathode_test_off = 0;  // the crossing marks of the first test plane are kept
  int beam_start_flag = 0;
  int current_density_flag = 0;

  // The (argument, value) table that XI_ETA interpolates (thermionic
  // emission with space charge); copied in at every run.
  std::array<double, xi_eta_pairs> xi_eta_argument{};
  std::array<double, xi_eta_pairs> xi_eta_value{};
};

struct RayLimits {
  // Field of view (mm): minimum x, y, z, then maximum x, y, z; -1e10 until read.
  std::array<double, 6> field_of_view{-1e10, -1e10, -1e10, -1e10, -1e10, -1e10};
  // Boundary limits of the rays: minimum x, y, z (mm), vx, vy, vz (m/s) and
  // the radial quantity (mm), then the seven maxima. A ray that leaves them
  // ends.
  std::array<double, 14> boundary_limits{};
  // The smallest width of the field of view and of the x, y, z limits (mm).
  double smallest_extent = 1e10;
  // Reflections of rays in a magnetic field: planes x=0, y=0, z=0, x=y (0 or 1).
  std::array<int, 4> ray_reflection{0, 0, 0, 0};
  // Secondaries of their own species (1), their charge number (1 unless
  // the species line gives one).
  int secondary_species_differs = 0;
  double secondary_charge_number = 1.0;
  // The atomic mass (u) of secondaries of their own species.
  double secondary_atomic_mass = 0.0;
  // Secondaries per primary at a hit: the mean number, or (negative) the
  // empirical yield curve, whose constants are (1) the material constant,
  // (2) the primary energy of the greatest yield (eV), (3) the greatest
  // yield. With `poisson_multiplication` every number is a Poisson draw
  // about the mean; with `hybrid_multiplication` only the draws of the hits
  // while a ray has produced fewer than `hybrid_poisson_hits` generations.
  double multiplication_factor = 1.0;
  int empirical_multiplication = 0;
  std::array<double, 3> empirical_constants{0.0, 0.0, 0.0};
  int poisson_multiplication = 0;
  int hybrid_multiplication = 0;
  int hybrid_poisson_hits = 31;
  // Time markers on the drawn rays every `time_marker_interval` ms.
  int time_marker_on = 0;
  double time_marker_interval = 0.0;
  // Extra points interpolated within each ray step (0 to 20).
  int interpolation_points = 0;

  // j = 1, 2, 3 for x, y, z; i = 1 minimum, 2 maximum.
  double& view(int j, int i) { return field_of_view[index(j, i, 3)]; }
  double view(int j, int i) const { return field_of_view[index(j, i, 3)]; }
  // k = 1..7 for x, y, z, vx, vy, vz and the radial quantity; i as above.
  double& limit(int k, int i) { return boundary_limits[index(k, i, 7)]; }
  double limit(int k, int i) const { return boundary_limits[index(k, i, 7)]; }

 private:
  static std::size_t index(int k, int i, int rows) {
    return static_cast<std::size_t>(k - 1) + static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(rows);
  }
};

// What happens when a ray meets an electrode: nothing, a stop at the first
// or n-th crossing, or secondary particles. The tracer counts
// `crossing_count` down at every crossing or hit and restores it from
// `crossing_count_initial` at the start of every ray; with
// `restrict_active_segments` only segments `first_active_segment` to
// `last_active_segment` (1 <= first <= last <= the number of segments) are
// tested.
struct SecondaryOptions {
  int stop_on_crossing = 0;
  int secondaries_on = 0;
  int crossing_count = 0;
  int crossing_count_initial = 0;
  int restrict_active_segments = 0;
  int first_active_segment = 0;
  int last_active_segment = 0;
  // Seed of the random numbers of the secondaries: greater than 0, the same
  // numbers every run; 0 or less, seeded from the clock.
  double random_seed = 0.0;
  // The secondaries' direction ('s' specular, 'b' backward, 'n' along the
  // surface normal, 'r' Lambert's cosine law) and energy ('f' a fraction of
  // the primary's, 'c' constant, 'r' uniform from `top_hat_min` to
  // `energy_upper`, 'm' Maxwellian and 'u' Ura: kT `energy_value` times a
  // tabulated value plus `energy_upper`; any other letter the primary's).
  // A primary below `min_primary_energy` (eV) produces nothing and stops.
  char emission_direction = ' ';
  char emission_energy = ' ';
  double min_primary_energy = 0.0;
  double energy_value = 0.0;
  double top_hat_min = 0.0;
  double energy_upper = 0.0;
};

// Test planes a*x + b*y + c*z = d (mm) at which the tracer records every
// ray that crosses them; the first is the beam section (with a cathode the
// second). Plane i is column i of `test_planes`: elements 1 to 4 a, b, c,
// d; 5 to 14 the ray state at the recorded crossing (the tracer's); 15 the
// start of the plane's crossing count, which grows by 1 at every crossing
// and records the crossing at which it first exceeds 0.05 (-0.1: the first
// crossing; 0.1 - n: the n-th).
struct TestPlaneOptions {
  static constexpr int max_planes = 25;
  static constexpr int plane_values = 15;

  int test_plane_count = 0;
  OneBasedTable<double> test_planes{plane_values, max_planes, 0.0};
  int phase_space_on = 0;             // the beam's phase-space volume is found after the run
  int crossing_display_limit = 8000;  // the largest ray number whose beam-section crossing is shown
  // Rays end at test plane `stop_plane` (1 to `test_plane_count`).
  int stop_at_plane = 0;
  int stop_plane = 0;
  // Two values per ray at the focus plane, cleared by the tracer at every pass.
  OneBasedTable<double> focus_plane_currents{2, 8000, 0.0};
};

// A voltage limit of the focus optimisation: "upper" (the voltage is to stay
// at or below `limit`) or "lower"; the voltage number plus 0.01 (its integer
// part is the number); the limit (V, less the zero-total-charge offset, as
// the run applies voltages) and the penalty per volt beyond it.
struct VoltageLimit {
  std::string kind = "     ";
  double voltage = 0.0;
  double limit = 0.0;
  double penalty = 0.0;
};

// The automatic focusing: the variables (voltage numbers, or the magnetic
// scale factors numbered after the last voltage line), the centre of the
// focus for every ray, the measure of its size, the limits of the simplex
// search and the constraints. Ray tables hold the compiled ray limit.
struct FocusSettings {
  static constexpr int max_variables = 20;
  static constexpr int max_groups = 20;
  static constexpr int max_voltage_limits = 20;

  // 'i' maximum distance, 'm' mean distance, 'r' root-mean-square distance
  // (each weighted by the ray currents with `current_weighting`), 'z' the
  // current within `acceptance_radius` (graded out to `grading_radius`), 's'
  // a voltage stepped instead; blank without either.
  char size_measure = ' ';
  int current_weighting = 0;
  int maximise_current = 0;
  double acceptance_radius = 0.0;  // mm
  double grading_radius = 0.0;     // mm

  int variable_count = 0;
  OneBasedList<int> variable_numbers{max_variables, 0};
  OneBasedList<double> excursions{max_variables, 0.0};

  // 's' one given centre, 'f' a free centre, 'S' given centres of ray
  // groups, 'T' free centres of ray groups (`group_first` to `group_last`).
  char centre_kind = ' ';
  OneBasedTable<double> focus_centres{3, limits3d::max_rays, 0.0};  // column j: x, y, z of ray j (mm)
  int group_count = 0;
  OneBasedList<int> group_first{max_groups, 0};
  OneBasedList<int> group_last{max_groups, 0};

  int rays_considered = 0;
  double tolerance = 0.0;       // fractional change of the size at which the search stops
  int trial_limit = 0;          // focus iterations at most; 0 without focusing
  double maximum_distance = 0.0;  // mm: farther rays count with `penalty_factor`
  double penalty_factor = 0.0;
  int voltage_limit_count = 0;
  OneBasedList<VoltageLimit> voltage_limits{max_voltage_limits};
  int angle_limit_count = 0;
  std::array<double, 3> angle_direction{0.0, 0.0, 0.0};  // unit vector
  double angle_factor = 0.0;  // mm per radian
  double angle_limit = 0.0;   // radians
  // Minus the trial limit when the focus lines are read (0 without them); a
  // cathode set (other than zer) raises a negative value to 1.
  int focus_trial_flag = 0;

  int history_count = 0;  // pairs stored by the one-variable focus history
  // The number of the present focus trial, 0 outside a focus optimisation.
  int focus_run = 0;
};

}  // namespace tyx
