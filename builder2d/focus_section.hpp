// The focus section of the 2D input data file: no focusing ("n     iterate
// to focus"), stepping one applied voltage through a range, or automatic
// focusing by the simplex minimisation of the size of the focus at the
// first test plane (or of the current outside a radius), over up to 20
// varied voltages, with the centre of the focus, the treatment of the
// distances of the rays, voltage and angle constraints and the tolerances.
// Lengths in mm (r stands for x in planar symmetry), voltages in V, angles
// in radians.
#pragma once

#include <array>
#include <string>

#include "builder3d/builder_ui.hpp"
#include "builder3d/read_result.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder2d {

inline constexpr int max_focus_entries = 20;

struct FocusConstraint {
  bool upper = false;  // else a lower limit
  int voltage = 0;
  double limit = 0;  // V
  double penalty = 0;
};

struct FocusPoint {
  int first_ray = 0;
  int last_ray = 0;
  double r = 0;  // multiple focus points only
  double z = 0;
};

struct VariedVoltage {
  int voltage = 0;
  double step = 0;  // the initial change in the minimisation
};

// The builder's focus data (every focus dialog copies them whole).
struct focus_data {
  bool method_none = true;
  bool method_step = false;
  bool method_automatic = false;
  bool use_maximum = false;  // treatment of the distances from the centre
  bool use_mean = false;
  bool use_rms = false;
  bool use_ray_currents = false;  // ray currents as weighting factors
  bool maximise_current = false;  // within the acceptance radius instead
  double acceptance_radius = 0;
  double second_radius = 0;
  double maximum_distance = 0.05;
  double penalty_factor = 2.0;
  bool centre_specified = true;
  bool centre_free = false;
  bool centre_multiple = false;
  bool centre_free_multiple = false;
  double centre_r = 0;
  double centre_z = 0;
  int voltages_to_vary = 0;
  int focus_points = 0;
  int voltage_constraints = 0;
  int angle_constraints = 0;
  std::array<FocusConstraint, max_focus_entries> constraints{};
  // Conversion factor (mm/rad), limit (rad), direction r and z.
  double angle_factor = 0;
  double angle_limit = 0;
  double direction_r = 0;
  double direction_z = 0;
  std::array<VariedVoltage, max_focus_entries> varied{};
  std::array<FocusPoint, max_focus_entries> points{};
  int rays = 0;  // rays considered (also the ray count of the S and T lines)
  int step_voltage = 0;
  int steps = 0;
  double initial_value = 0;
  double step = 0;
  double tolerance = 0.001;
  int iterations = 5;
};

// Reads the section. Throws `UnreadableNumber` for a line that cannot be
// read as the run reads it: a missing number, more than 20 varied voltages,
// focus points or constraints, an unknown centre letter or constraint kind.
builder3d::ReadResult read_focus_data(builder3d::LineCursor& cursor, focus_data& focus, builder3d::BuilderUi& ui);
void write_focus_data(std::string& out, const focus_data& focus, bool cylindrical);

}  // namespace tyx::builder2d
