// The space-charge section, after the ray sources: whether the space charge
// of the beam is computed (in trajectory tubes, or in a mesh of cells), with
// its options (recalculation of the surface charges, saving the space
// charges, keeping rays of low current, tube diameters that follow the beam
// or the step regions, an averaging radius for the stochastic option, a
// region for the output of the space-charge density), whether a cathode's
// emission is iterated, the "repeat" ray sets traced again in the
// space-charge iterations, and the finish line with the ray-symmetries line.
//
// Lengths in mm, currents in mA.
//
// The opening lines are read as the run reads them: the letters of columns
// 1 to 6 of the space-charge line (Y tubes, y mesh, D and d the same with the
// surface charges not recalculated, s saved, d in column 3 low-current rays
// kept, z in column 5 with u, v or w in column 6 for the tube diameters),
// then the size line (its value, and q with x or r in columns 12-13 for a
// density region), the averaging radius with the stochastic option (for
// tubes and mesh alike), the tube-diameter lines and the density-region
// lines.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "builder3d/builder_ui.hpp"
#include "builder3d/database.hpp"
#include "builder3d/ray_info_section.hpp"
#include "builder3d/ray_sources.hpp"
#include "builder3d/read_result.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder3d {

struct SpaceChargeSettings {
  bool on = false;
  bool tube_method = false;
  bool disable_recalculation = false;  // D or d
  bool save = false;                   // s in column 2
  bool keep_low_current_rays = false;  // d in column 3
  bool tube_diameter_option = false;   // z in column 5 (tubes only)
  // The mode of the tube diameters: proportional to the beam (v: by its mean
  // square, u: by its maximum radius) or given per step region (w).
  bool proportional = true;
  bool defined_regions = false;
  bool mean_square = true;
  bool maximum_radius = false;
  double fraction = 0.1;  // of the beam diameter, modes u and v
  double diameter_or_spacing = 0;
  double averaging_radius = 0;  // with the stochastic option
  std::array<double, max_step_regions> new_diameters{};
  std::array<double, max_step_regions> new_averaging_radii{};
  // The density region of the space-charge density output: q in column 12
  // of the size line, the shape x (box) or r (cylinder) in column 13, and
  // its limit lines, kept as the file has them.
  bool density_output = false;
  char density_shape = ' ';
  std::vector<std::string> density_lines;
  bool cathode_iteration = false;
  bool iteration_available = false;
  double final_value = 0;  // final maximum current density, or final Richardson constant
  double damping = 0;
  int iterations = 0;
  bool repeat_items = false;
  // The ray-symmetries line after "finish of space-charge iterations", as
  // read (none: the voltage reflection symmetries of the header are written).
  std::optional<std::array<int, 4>> finish_symmetries;
};

// One repeat element: a set of single rays ("ray"), a repeat of the rays
// before with a factor on their currents ("rep"), a uniform cylindrical
// beam ("dis", "cyl") or a non-random rectangular beam ("rec").
struct space_charge_items {
  // Per ray: x, y, z, vx, vy, vz, energy, current or starting time, charge
  // number, atomic mass. An element holds only its own rays.
  std::vector<std::array<double, 10>> rays;
  double factor = 0;
  std::string kind;  // "ray", "dis", "cyl", "rec", "rep"; empty for a cleared record
  Source disc;
  Sourcerect rectangle;
  // Kept per element, as each element's lines give them to the tracer: the
  // thickness of the source and its number of points, the particle of the
  // beam, and the starting plane (x, y or z, blank for none).
  double thickness = 0;
  int thickness_points = 1;
  double mass = 0;
  double charge = 0;
  char start_axis = ' ';
  double start_coordinate = 0;

  int ray_count() const { return static_cast<int>(rays.size()); }
  // Everything 0 and no kind, except one starting and one finishing point
  // and energy 1 of the disc, one point in x and y of the rectangle's window
  // and pupil, energy 1, non-random and seed 1234 of the rectangle.
  void clear_entry();
};

// What the section's lines depend on outside it.
struct SpaceChargeContext {
  SourceKind kind = SourceKind::no_rays;  // the main ray source
  bool cathode_temperature_form = false;
  bool variable_mass = false;
  bool time_dependent = false;
  bool stochastic = false;  // the stochastic option of the test-plane line
  int step_regions = 0;     // step regions of the ray information
  bool focusing = false;    // stepping or automatic focusing
  std::array<int, 4> voltage_symmetries{};
};

// The opening lines.
ReadResult read_space_charge_opening(LineCursor& cursor, SpaceChargeSettings& settings,
                                     const SpaceChargeContext& context, BuilderUi& ui);
void write_space_charge_opening(std::string& out, const SpaceChargeSettings& settings,
                                const SpaceChargeContext& context);

// The space-charge line of both programs' files: the method letter c1 (Y,
// D, y, d), s or a blank, the low-current letter d when `keep`, and the tube
// diameter mode ('v', 'u', 'w', or a blank for none) in columns 5-6.
std::string space_charge_line_text(char c1, char c2, bool keep, char mode);
// One line per step region: the value and `what`, with "(negative values
// are ignored)" after a value that is not above 0.
void write_region_value_lines(std::string& out, std::span<const double> values, const char* what);

struct BuilderEditors;

struct space_charge_class {
  database<space_charge_items> list{1000};
  space_charge_items shown;

  // The editor "Edit space charge repeat elements" (builder3d/editors/).
  // Returns 1.
  int edit_space_charge(BuilderEditors& editors);

  // Reads the iteration lines, the repeat elements and the finish lines.
  ReadResult read_space_charge(LineCursor& cursor, SpaceChargeSettings& settings, const SpaceChargeContext& context,
                               BuilderUi& ui);
  void write_space_charge(std::string& out, const SpaceChargeSettings& settings,
                          const SpaceChargeContext& context) const;
};

// The lines of one element as they are written.
std::vector<std::string> element_lines(const space_charge_items& element, const SpaceChargeContext& context);

}  // namespace tyx::builder3d
