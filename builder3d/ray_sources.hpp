// The sources of the rays of a run and their section of the input data file:
// a set of single rays, a cylindrical (disc) beam, a rectangular beam, the two
// rays of a lens coefficient, one of six cathodes (cathode_section.hpp),
// a user's own ray data file, or a keyword the ray tracer accepts without a
// set of its own (non, ***), followed by the space-charge section.
//
// Units: lengths mm, velocities m/s (or any values proportional to them),
// angles degrees, energies eV, currents mA, times ms.
//
// The section is read as the ray tracer reads it: the keyword is columns 1-3
// of its line, letters count in the case written; a pulsed form (P in column
// 1), "own", and the starting plane, nano-cathode, no-iterations and colour
// options are taken from the columns the tracer takes them from; the pulse
// length line comes before the colour line; every number a line needs must
// stand on it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "builder3d/builder_ui.hpp"
#include "builder3d/database.hpp"
#include "builder3d/particle_section.hpp"
#include "builder3d/read_result.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder3d {

struct BuilderEditors;

// One ray of a set of single rays.
struct trajectory {
  double x = 0;
  double y = 0;
  double z = 0;
  double vx = 0;  // polar form: theta (degrees)
  double vy = 0;  // polar form: phi (degrees)
  double vz = 0;  // not used in the polar form
  double energy = 0;
  double time_or_current = 0;  // mA with constant voltages, else the starting time in ms
  double q = 0;                // charge number (variable-mass particles)
  double m = 0;                // atomic mass (variable-mass particles)
  int cartesian = 1;
  int polar = 0;
  int axis = 0;  // 0 none, 1 x, 2 y, 3 z
  int cartesian_enabled = 1;
  int polar_enabled = 0;
  int axis_x = 0;
  int axis_y = 0;
  int axis_z = 0;

  // All reals 0, cartesian, no axis.
  void clear_entry();
};

// The cylindrical beam: rays from a source disc (the window) towards a pupil.
struct Source {
  std::array<double, 3> window_centre{};
  std::array<double, 3> axis_point{};  // any other point on the disc axis
  std::array<double, 3> pupil_centre{};
  double window_radius = 0;
  double pupil_radius = 0;
  int starting_points = 0;  // a completely random beam: the total number of rays
  int finishing_points = 0;
  int finishing_points_enabled = 1;
  double energy = 0;
  double current = 0;
  int same = 0;  // randomisation of the random distributions
  int controlled = 0;
  int completely_random = 0;
  double seed = 0;
};

// The rectangular beam: rays from a window in a plane z = constant towards
// a pupil in a plane further along z.
struct Sourcerect {
  char distribution = 'n';  // n non-random, r random source and pupil, p random pupil
  int rays_or_pupil_points = 0;
  double window_z = 0;
  double pupil_z = 0;
  double window_x_min = 0;
  double window_x_max = 0;
  double window_y_min = 0;
  double window_y_max = 0;
  int window_nx = 0;
  int window_ny = 0;
  double pupil_x_min = 0;
  double pupil_x_max = 0;
  double pupil_y_min = 0;
  double pupil_y_max = 0;
  int pupil_nx = 0;
  int pupil_ny = 0;
  double energy = 0;
  double current = 0;
  int non_random = 1;
  int random = 0;
  int pupil_random = 0;
  double seed = 0;
};

// The two rays of a lens coefficient: the median ray's starting values
// (x, y, z, direction x, y, z, kinetic energy), their orders (0 to 3, the
// energy 0 or 1) and their steps.
struct lens {
  std::array<double, 7> start{};
  std::array<int, 7> order{};
  std::array<double, 7> step{};
};

enum class SourceKind {
  no_rays,
  individual,
  cylindrical,
  rectangular,
  lens_coefficients,
  thermionic,
  field_emission,
  schottky,
  zero_energy,
  user_type1,
  user_type2,
  own_file,
  keyword_only,  // non or ***: accepted by the tracer with no set of its own
};

// The choice of the source and the options the kinds share.
struct SourceSettings {
  // The kind flags, one of them set: no rays, individual rays, cylindrical
  // beam, rectangular beam, lens coefficients, the six cathodes, own ray
  // data file.
  SourceKind kind = SourceKind::no_rays;
  // The keyword line as read: written back as it stands for a keyword-only
  // source and for a source with a colour line (whose "col" in columns
  // 21-23 the builder's own keyword lines do not carry).
  std::string keyword_line;
  bool pulsed = false;
  double pulse_length = 0;  // ms
  bool no_iterations = false;  // n in column 5 (not after i in column 4)
  bool do_not_start_at_window = false;
  bool starting_parameters_enabled = false;
  bool start_x = false;  // the starting plane x, y or z = coordinate
  bool start_y = false;
  bool start_z = false;
  double start_coordinate = 0;
  // The distribution of the cylindrical beam.
  bool edge = false;
  bool middle_edge = false;
  bool uniform = false;
  bool edge_random_pupil = false;
  bool middle_edge_random_pupil = false;
  bool uniform_random_pupil = false;
  bool completely_random = false;
  bool randomisation_enabled = false;
  // A random distribution's line with r in column 10 (the tracer seeds its
  // generator from the clock); the builder's own "completely random" line
  // leaves column 10 blank.
  bool seed_from_clock = false;
  double beam_mass = 0;    // atomic mass of the beams' particles (variable mass)
  double beam_charge = 0;  // their charge number
  std::string own_file;
  std::string user_cathode_file = "emitter3.dat";
  // The nano-cathode option of fie and ext: letter m (move away, mm), a (add
  // energy, eV) or s (start energy, eV) and its value.
  bool nano_option = false;
  char nano_letter = 'm';
  double nano_value = 0;
  // The colour line that follows the keyword line ("col" in columns 21-23),
  // after the pulse-length line.
  std::optional<std::string> colour_line;

  // The keyword line to write: the line as read when a colour line follows
  // it, else `own_form`.
  std::string keyword_line_or(const std::string& own_form) const { return colour_line ? keyword_line : own_form; }
};

bool is_cathode(SourceKind kind);

// The cathode of the six cathode kinds: rays start from the first N
// electrodes or segments of the electrode list.
struct CathodeSettings {
  int n = 0;  // number of cathode electrodes or segments
  int by_electrodes = 0;
  int by_segments = 0;
  // the, us1: temperature (K, temperature form) or initial current density
  // (mA/sq-mm); fie, ext: work function (eV); zer: current density; us2:
  // factor for the starting distance (times the segment width).
  double main_value = 0;
  double work_function = 0;        // eV, temperature form
  double richardson_constant = 0;  // A/sq-cm/K^2, temperature form
  int inside = 0;                  // the reference point lies inside the cathode
  int outside = 0;
  std::array<double, 3> reference_point{};
  double t_or_kt = 0;  // temperature (> 50) or kT in eV
  double depth = 0;    // the, us1: depth of the cathode region; zer: starting distance
  int interpolation_points = 3;
  int same = 0;  // randomisation
  int controlled = 0;
  int completely_random = 0;
  int non_random = 0;
  double seed = 0;
  int temperature_form = 0;  // the, us1 (and zer): temperature, work function, Richardson constant
  int current_density_form = 0;
};

// The set of single rays.
struct trajectory_class {
  database<trajectory> list{8001};
  trajectory shown;

  // Writes the keyword line, the pulse-length and colour lines, the rays and
  // the end line.
  void write_trajectories(std::string& out, const SourceSettings& sources, bool variable_mass,
                          bool time_dependent) const;
  // The "Single rays" editor (builder3d/editors/): an empty list gets one
  // cleared ray first. Returns 1.
  int edit_trajectories(BuilderEditors& editors);
};

// The records the section fills.
struct RaySources {
  trajectory_class trajectories;
  Source disc;
  Sourcerect rectangle;
  lens lens_rays;
  SourceSettings settings;
  CathodeSettings cathode;

  // The defaults of a newly opened file.
  void reset();
};

// Reads the section up to (not including) the space-charge line. Returns
// `stopped` after a premature end of file, `list_full` when the rays do not
// fit the list. Throws `UnreadableNumber` for a line the tracer would read
// otherwise, or not at all.
// With variable-mass particles a thermionic cathode's particle line goes
// into `particle`.
ReadResult read_trajectory_sources(LineCursor& cursor, RaySources& sources, particle_info& particle, BuilderUi& ui);

// Writes the section of the chosen kind (not the own ray data file, whose
// two lines save_callback writes itself).
void write_trajectory_sources(std::string& out, const RaySources& sources, const particle_info& particle,
                              bool time_dependent);

// The own ray data file's lines.
void write_own_ray_file(std::string& out, const SourceSettings& settings);

// One ray line of a set, in the cartesian or polar form, with eight
// significant digits (fewer only where the numbers would pass column 120,
// beyond which the tracer reads nothing).
std::string single_trajectory_line(const trajectory& ray, bool variable_mass, bool time_dependent);

// Reads one ray line of a set, as the tracer does (the first non-blank
// character x, y or z gives the polar form); false for the end line (its
// first non-blank character is l).
bool read_single_trajectory(const FileLine& line, trajectory& ray, bool variable_mass);

}  // namespace tyx::builder3d
