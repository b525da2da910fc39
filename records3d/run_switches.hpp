// Switches of one run that several subsystems test, the output settings the
// run driver leaves for the frame and the plots, and what the frame passes
// in from the batch command line. Header-only.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tyx {

// The flags of a run (with the two values of the helical option); `MAINPR`
// gives them their starting values at every entry.
struct RunSwitches {
  int ray_window_open = 0;        // the "Ray tracing" window is open
  int space_charge_active = 0;    // the run uses space charge
  int reuse_previous_rays = 0;    // "previously calculated rays": no new tracing
  int first_trace_pending = 1;    // no earlier trajectories are drawn before the first trace
  int scattering_on = 0;       // the user's scattering routine is called during tracing
  int special_stochastic = 0;  // stochastic scattering in the last cathode iteration only
  int tube_method = 0;            // 1 trajectory tubes, 0 mesh cells
  int drop_low_current_rays = 1;
  int focus_active = 0;           // the focus lines were read
  int mirror_image_force = 0;
  int near_axis_option = 0;       // the near-axis field comes from the user routine
  int scattering_event_seen = 0;
  // Evaluation near boundaries: increased accuracy (1) or faster computation (1).
  int near_boundary_accuracy = 0;
  int faster_computation = 1;
  // Nearly helical motion in a strong magnetic field ("hh" in columns 21-22
  // of the step-length line; the tracing then takes pi to full double
  // precision): the option, the fractional inaccuracy of its test, its step
  // (mm or ms, as the maximum step) and whether it is used from the first
  // step of every ray.
  int helical_option = 0;
  double helical_inaccuracy = 0.0;
  double helical_step = 0.0;
  int helical_forced = 0;

  // What the electrode section holds.
  int dielectric_or_neumann = 0;  // dielectric or Neumann surfaces
  int neumann_present = 0;        // Neumann surfaces
  int neumann_mode = 0;           // interfaces are read as Neumann interfaces
  int symmetry_in_use = 0;        // a plane x=0, y=0 or z=0 of reflection symmetry
};

// Settings the run driver leaves for the frame, the run loop and the plots.
struct OutputOptions {
  // The "Ray tracing" window's position as fractions of the screen; kept
  // from run to run when a run does not read them (0 at program start).
  double tracing_window_x = 0.0;
  double tracing_window_y = 0.0;
  int repeat_field_output = 0;  // repeat the potentials-and-fields output after the run
  int ray_count = 0;            // rays traced in the run
  int plot_ray_count = 0;
  // The plot index of the last traced set: for ray j the largest last-point
  // index of rays 1..j; and the square beam section at the first test plane
  // (corners P1..P4, x, y, z in mm) with the number of rays in it.
  std::vector<int> plot_point_ends;
  std::array<std::array<double, 3>, 4> section_corners{};
  int section_ray_count = 0;
  // 1: the projection and 3D views write their picture, at the end of each
  // drawing, as a bitmap file named `picture_file` (128 characters,
  // blank-padded; the name is the text without its trailing blanks).
  int save_picture = 0;
  std::string picture_file = std::string(128, ' ');
  // (The projection of the run, which a view keyword of the field-of-view
  // lines replaces, is the plots' `ViewState::view_projection`.)
  // The two plot-evaluation switches that a dielectric interface sets.
  int plot_direct_method = 0;
  int plot_faster_computation = 0;
};

// What the frame takes from the batch command line: 1 makes the geometry
// phase write every final segment to the segment dump file (channel 99).
struct BatchInfo {
  int segment_dump = 0;
};

}  // namespace tyx
