// The space-charge lines of the 2D input data file, after the ray-source
// item: the switch line (Y tubes, y mesh, D and d the same with the surface
// charges not recalculated; s in column 2 saves the space charges, d in
// column 3 keeps low-current rays; with tubes "zv", "zu" or "zw" in columns
// 5-6 change the tube diameter, in proportion to the beam by its mean square
// or its maximum radius, or per step region), its value lines (the tube
// radius or mesh spacing, the averaging radius with the stochastic option,
// the fraction of the beam diameter or one new diameter per step region, and
// per step region a new averaging radius with the stochastic option), then
// the cathode-iteration lines, the repeat elements traced again in each
// space-charge iteration, and the closing lines.
//
// Without space charge the section is the line "n     calculate
// space-charges? " and the ray-symmetries line.
//
// Lengths in mm, currents in mA.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "builder2d/ray_info_section.hpp"
#include "builder2d/ray_source_section.hpp"
#include "builder3d/builder_ui.hpp"
#include "builder3d/database.hpp"
#include "builder3d/read_result.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder2d {

// The switches and values of the switch line and its value lines.
struct SpaceChargeSwitches {
  bool tube_method = false;
  bool save_space_charges = false;       // s in column 2
  bool keep_low_current_rays = false;    // d in column 3
  bool no_surface_recalculation = false; // D or d
  bool tube_advanced = false;            // z in column 5 (tubes only)
  bool tube_parameters_enabled = false;
  bool diameter_by_fraction = true;  // zv, zu
  bool diameter_by_regions = false;  // zw
  bool radius_mean_square = true;    // zv
  bool radius_outer_ray = false;     // zu
  double tube_size = 0;              // tube radius or mesh spacing
  double averaging_radius = 0;       // with the stochastic option
  double diameter_fraction = 0.1;
  std::array<double, max_step_regions> new_diameters{};
  std::array<double, max_step_regions> new_averaging_radii{};
};

// One repeat element: a set of single rays ("ray"), a repeat of the rays
// before with a factor on their original currents ("rep"), or a beam ("bea",
// window, pupil, two counts, energy and current).
struct space_charge_items {
  // One entry per ray, the values of its line in their order (the
  // `trajectory` layouts: "set" r, z, vr, vz, energy, current or starting
  // time, charge number, atomic mass; "non" with vphi after vz). An element
  // holds only its own rays.
  std::vector<std::array<double, 11>> rays;
  double factor = 0;
  std::string type = "   ";  // "ray", "rep", "bea"; three blanks in a cleared record
  Source beam;

  int ray_count() const { return static_cast<int>(rays.size()); }
  // No rays, factor 0, window and pupil 0, one subdivision of each, energy 1,
  // current 0, type three blanks.
  void clear_entry();
};

// The state of the section beside its elements.
struct RepeatSettings {
  bool cathode_iteration = false;  // "iterate previous cathode rays"
  bool iteration_enabled = false;  // the sheet's check box
  bool iteration_parameters_enabled = false;  // its "Edit iteration parameters" button
  bool repeat_elements = false;  // the section holds repeat elements
  bool repeat_enabled = false;   // the "Repeat space-charge options" button
  double final_value = 0;  // final maximum current density, or final Richardson constant
  double damping = 0;
  int iterations = 0;
  double repeat_beam_mass = 0;  // the beam elements' particle (variable particles)
  double repeat_beam_charge = 0;
};

// What the section's lines depend on outside it.
struct SpaceChargeContext {
  std::string kind;  // the keyword of the main ray-source item
  bool cathode_current_density = true;  // the cathode's current-density form
  bool variable_particles = false;
  bool cylindrical = true;
  bool constant_voltages = true;
  bool stochastic = false;  // T in column 5 of the test-plane line
  int step_regions = 0;     // regions of the ray information
  // The older two-region form of the step line: the new diameters of both
  // regions stand on one line as the third and sixth of its six numbers, and
  // the two new averaging radii on one line.
  bool two_region_form = false;
  bool nonmeridional_beam = false;
  bool pulsed_beam = false;
  double pulse_length = 0;
  bool beam_start_given = false;
  double beam_start_z = 0;
};

// Reads the switch line and its value lines. `on` tells whether the line
// starts space charge (Y, y, D or d in column 1). Throws `UnreadableNumber`
// for a value line the run cannot read.
builder3d::ReadResult read_space_charge_switches(builder3d::LineCursor& cursor, SpaceChargeSwitches& s, bool& on,
                                                 const SpaceChargeContext& context, builder3d::BuilderUi& ui);
void write_space_charge_switches(std::string& out, SpaceChargeSwitches& s, const SpaceChargeContext& context);

struct space_charge_class {
  builder3d::database<space_charge_items> list{1000};
  space_charge_items shown;
  int number = 0;

  // Reads the iteration lines, the repeat elements and the closing line;
  // `symmetries_follow` is set after "finish of space-charge iterations",
  // which the ray-symmetries line follows. Throws `UnreadableNumber` for a
  // line that cannot be read as the run reads it.
  builder3d::ReadResult read_space_charge(builder3d::LineCursor& cursor, RepeatSettings& settings,
                                          const SpaceChargeContext& context, builder3d::BuilderUi& ui,
                                          bool& symmetries_follow);
  // Writes them up to "finish of space-charge iterations" (the ray-symmetries
  // line is the caller's) or "finish of trajectories, no iterations"; stores
  // the number of elements. True when the ray-symmetries line follows.
  bool write_space_charge(std::string& out, const RepeatSettings& settings, const SpaceChargeContext& context);
};

// The file lines of one element ("ray": its ray lines; "rep" and "bea": the
// heading and value lines), as written.
std::vector<std::string> element_lines(const space_charge_items& element, const RepeatSettings& settings,
                                       const SpaceChargeContext& context);

}  // namespace tyx::builder2d
