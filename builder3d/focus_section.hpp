// The focus section: a run may step one applied voltage through a range of
// values, or search by the simplex method for the voltages (and magnetic
// scale factors) that focus the rays best at the first test plane, or
// maximise the current within a radius there. The method and the measure of
// the focus are letters of the test-plane line; this section holds the rest:
// the stepping line, or the varied voltages, the centre (or centres) of the
// focus, the rays considered, the tolerance and iterations, the penalty of
// stray rays and the constraints on voltages and on an angle.
//
// Also here: the line naming the control data file of the user's scattering
// routine, and the near-axis option lines (the two files of the user routine
// that improves the field near an axis), whose readers and writers sit with
// the focus settings.
//
// Lengths in mm, voltages in V, angles in radians.
#pragma once

#include <array>
#include <string>

#include "builder3d/builder_ui.hpp"
#include "builder3d/read_result.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder3d {

inline constexpr int max_focus_entries = 20;

struct VariedVoltage {
  int voltage = 0;       // number of the voltage (or magnetic scale factor)
  double excursion = 0;  // its initial step
};

struct FocusPoint {
  int first_ray = 0;
  int last_ray = 0;
  double x = 0;  // multiple focus points only
  double y = 0;
  double z = 0;
};

struct FocusConstraint {
  bool lower = false;
  bool upper = false;
  int voltage = 0;
  double limit = 0;    // V
  double penalty = 0;
};

// The builder's focus settings (every focus dialog copies them whole).
struct focus_data {
  bool method_none = true;
  bool method_step = false;
  bool method_automatic = false;
  bool use_maximum = false;  // treatment of the distances of rays from the centre
  bool use_mean = false;
  bool use_rms = false;
  bool use_ray_currents = false;  // ray currents as weighting factors
  bool maximise_current = false;  // maximise the current within a radius instead
  double first_radius = 0;        // radii of the maximise-current option
  double second_radius = 0;
  double maximum_distance = 10;  // rays beyond it are penalised by the factor
  double penalty_factor = 2;
  bool centre_specified = true;
  bool centre_free = false;
  bool centre_multiple = false;
  bool centre_free_multiple = false;
  std::array<double, 3> centre{};
  int voltages_to_vary = 0;
  std::array<VariedVoltage, max_focus_entries> varied{};
  int centre_rays = 0;   // the number of rays on the S or T line
  int focus_points = 0;  // number of focus points (S and T)
  std::array<FocusPoint, max_focus_entries> points{};
  int rays = 0;  // rays considered
  int voltage_constraints = 0;
  int angle_constraints = 0;
  std::array<FocusConstraint, max_focus_entries> constraints{};
  std::array<double, 5> angle_constraint{};  // direction x, y, z, conversion factor (mm/rad), limit
  double tolerance = 0.001;
  int iterations = 5;
  int step_voltage = 0;
  int steps = 0;
  double initial_value = 0;
  double step = 0;
};

// Reads the focus section of the method that the test-plane line set (the
// stepping line, or the automatic focusing lines). Throws `UnreadableNumber`
// for a line that cannot be read as the run reads it, and for more varied
// voltages, focus points or constraints than the settings hold.
ReadResult read_focus_data(LineCursor& cursor, focus_data& focus, BuilderUi& ui);
void write_focus_data(std::string& out, const focus_data& focus);

// The scattering control file: the name is the text from column 1 up to the
// first blank (in the 120 columns the run reads).
ReadResult read_scatter_filename(LineCursor& cursor, std::string& name, BuilderUi& ui);
void write_scatter_filename(std::string& out, const std::string& name);

// The near-axis option: the option line ("opti" in columns 1-4) and the
// names of the two files of the user routine.
struct nearaxis_filenames {
  bool on = false;
  std::string first;
  std::string second;
};

// Whether a line is the near-axis option line, as the run tells it.
bool is_nearaxis_option_line(const std::string& text);
// Reads the two name lines that follow the option line.
ReadResult read_nearaxis_filenames(LineCursor& cursor, nearaxis_filenames& nearaxis, BuilderUi& ui);
void write_nearaxis_filenames(std::string& out, const nearaxis_filenames& nearaxis);

}  // namespace tyx::builder3d
