// The ray-tracing options of a run: what the ray tracer, the run loop and the
// focus optimisation take from the run driver. Only the fields that the run
// driver sets so far are here; the readers of the ray-information, test-plane
// and focus sections add theirs. Header-only.
#pragma once

#include <array>

#include "records3d/one_based.hpp"

namespace tyx {

struct RayOptions {
  static constexpr int xi_eta_pairs = 68;

  // Printing level of the run: -1 n and N, 0 p, 1 m, 2 a from the header
  // line; the ray printing-level line adds -2 (z) and 3 (f).
  int print_level = 0;
  int ray_numbers = 0;         // N: rays printed with their numbers at the nearly-zero level
  int grid_warning_shown = 0;  // the magnetic grid's missing-point message was shown in this run

  int rays_requested = 0;         // the run traces rays, or re-uses previously calculated ones
  int vector_potential_option = 0;
  char ray_method_letter = 'd';   // 'd' direct, 'm' mesh method
  int direct_method = 1;
  int mesh_oscillating = 0;
  double max_abs_voltage = 0.0;   // largest |V| of the applied voltages (V)
  char step_region_variable = ' ';  // 'z', 't' or 'n' (energy) when step regions are given
  // The largest step of a ray (mm, or ms when steps are times), before the
  // step regions change it; every ray starts from it.
  double default_maximum_step = 0.0;

  // State that the tracer sets during a run (the cathode's is CathodeData).
  int cathode_law_switch = 0;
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
  // Field of view: minimum x, y, z, then maximum x, y, z (mm); -1e10 until read.
  std::array<double, 6> field_of_view{-1e10, -1e10, -1e10, -1e10, -1e10, -1e10};
  // Reflections of rays in a magnetic field: planes x=0, y=0, z=0, x=y (0 or 1).
  std::array<int, 4> ray_reflection{0, 0, 0, 0};
  int secondary_species_differs = 0;
  int empirical_multiplication = 0;
};

struct TestPlaneOptions {
  int test_plane_count = 0;
  int crossing_display_limit = 8000;  // beam-crossing points shown at most
  // Two values per ray at the focus plane, cleared by the tracer at every pass.
  OneBasedTable<double> focus_plane_currents{2, 8000, 0.0};
};

struct FocusSettings {
  int trial_limit = 0;    // focus iterations at most; 0 without focusing
  int history_count = 0;  // pairs stored by the one-variable focus history
  // The number of the present focus trial, 0 outside a focus optimisation.
  int focus_run = 0;
};

}  // namespace tyx
