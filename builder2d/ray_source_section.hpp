// The ray-source item of the 2D input data file: exactly one of a set of
// single meridional rays ("set"), a set of single non-meridional rays
// ("non"), a beam from a window towards a pupil ("bea"), lens-coefficient
// rays ("coe"), one of six cathodes ("the", "fie", "ext", "zer", "us1",
// "us2"; cathode_section.hpp) or the user's own ray data file ("own"). An
// item other than "coe" and "own" may be pulsed (P in column 1, then the
// pulse-length line) and may carry a colour line ("col" in columns 21-23 of
// the keyword line, where the ray tracer looks).
//
// A single ray: r (x), z (mm), vr (vx), vz, then for "non" vphi (vy), then
// the energy (eV), the current (mA, or with time-dependent voltages the
// starting time, ms) and with variable particles the charge number and the
// atomic mass.
//
// Every line is read as the 2D run and its ray tracer read it; a number the
// builder needs must stand on its own line (`UnreadableNumber` otherwise).
#pragma once

#include <array>
#include <cctype>
#include <string>

#include "builder3d/builder_ui.hpp"
#include "builder3d/database.hpp"
#include "builder3d/read_result.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder2d {

inline constexpr int ray_capacity = 4000;

struct trajectory {
  std::array<double, 10> values{};
  void clear_entry() { values.fill(0.0); }
};

struct trajectory_class {
  builder3d::database<trajectory> list{ray_capacity};
  trajectory shown;
  int number = 0;
};

// The beam source "bea": rays start on a straight segment, the window, and
// aim at a second segment, the pupil, both given by their ends in the r-z
// (x-z) plane.
struct Source {
  std::array<double, 4> window{};  // r1, z1, r2, z2 (mm)
  std::array<double, 4> pupil{};   // r1, z1, r2, z2 (mm)
  int window_count = 0;            // subdivisions; with a random distribution the number of rays
  int pupil_count = 0;
  int pupil_count_enabled = 1;  // the distribution is not random
  double energy = 0;            // eV
  double current = 0;           // mA, shared between the rays
};

// The beam's state outside its record: the distribution, the random kind,
// the non-meridional choice, the starting plane and the particle of a
// variable-particle beam.
struct BeamSettings {
  bool distribution_spacing = false;    // e: uniform spacing, non-random
  bool distribution_intensity = false;  // u: uniform intensity
  bool distribution_random = false;     // r
  bool random_same = false;             // s in column 10
  bool random_controlled = false;       // c in column 10, with the seed
  bool random_complete = false;         // any other letter
  double random_seed = 0;
  // n in column 8 of a random line; set by the file open (and the voltages
  // editor) whenever magnetic elements are present.
  bool nonmeridional_beam = false;
  bool magnetic_elements_present = false;
  bool beam_start_given = false;  // "bea z=": the beam starts on the plane z = beam_start_z
  bool starting_parameters_enabled = false;
  double beam_start_z = 0;  // mm
  double beam_mass = 0;     // atomic mass (variable particles)
  double beam_charge = 0;   // charge number (variable particles)
};

// The lens-coefficient rays "coe": the median ray's r, z, r direction, z
// direction and kinetic energy, their increments (radians for the two
// directions) and the orders to which each is varied (0 to 3, the energy 0
// or 1).
struct lens {
  std::array<double, 5> median_ray{};
  std::array<int, 5> orders{};
  std::array<double, 5> steps{};
};

// The cathode of the six cathode kinds: one ray starts from each of the
// first N segments (or the segments of the first N electrodes).
struct cathode_source {
  int n = 0;  // as read: negative after an electrodes count until the next write
  int by_electrodes = 0;
  int by_segments = 1;
  // the, us1: temperature (K, temperature form) or initial current density
  // (mA/sq-mm); fie, ext: work function (eV); zer: current density; us2:
  // factor for the starting distance (times the segment width).
  double first_value = 0;
  double work_function = 0;        // eV, temperature form
  double richardson_constant = 0;  // A/sq-cm/K^2, temperature form
  int inside = 1;                  // the reference point lies inside the cathode
  int outside = 0;
  double reference_r = 0;  // r (x), mm
  double reference_z = 0;
  double t = 0;      // temperature (> 50, K) or kT (eV)
  double depth = 0;  // the, us1: depth of the cathode region; zer: starting distance (mm)
  int interpolation_points = 3;
  int same = 0;  // randomisation
  int controlled = 0;
  int completely_random = 1;
  int non_random = 0;
  double seed = 0;
  int temperature_form = 0;  // the, us1
  int current_density_form = 1;
};

inline constexpr std::size_t max_source_file_name = 127;  // user cathode and own ray data names

// The source kind and the keyword-line settings of the item.
struct RaySourceSettings {
  // The keyword: "set", "non", "bea", "coe", "the", "fie", "ext", "zer",
  // "us1", "us2" or "own"; empty when no item is chosen.
  std::string kind;
  bool pulsed_beam = false;
  bool timing_enabled = false;  // set with pulsed_beam by the reader
  double pulse_length = 0;  // ms
  bool plot_rcosphi = false;  // "non": r*cos(phi) plotted against z
  bool no_iterations = false;  // cathodes: n in column 5
  // The nano-cathode option of "fie" and "ext": x in column 25, then m
  // (rays start moved away by nano_value mm), a (nano_value eV added to the
  // starting energies) or s (every ray starts with nano_value eV).
  bool nano_option = false;
  bool nano_enabled = false;
  bool nano_move = false;
  bool nano_add = false;
  bool nano_start = false;
  double nano_value = 0;
  std::string user_cathode_file = "emitter2.dat";  // us1, us2
  std::string own_ray_data_name;                   // own
  // With a colour line: the keyword line and the colour line as read. The
  // keyword line is written back as read while the builder's own keyword
  // line of the settings is the one it gave when the item was read
  // (`colour_own_line`); otherwise the own line is written and the colours
  // are dropped.
  std::string colour_keyword_line;
  std::string colour_line;
  std::string colour_kind;
  bool colour_pulsed = false;
  std::string colour_own_line;
};

struct RaySourceFormat {
  bool cylindrical = true;
  bool constant_voltages = true;
  bool variable_particles = false;
};

// Whether `kind` is one of the six cathode keywords.
bool is_cathode_kind(const std::string& kind);
// The cathode kinds whose count line may hold a work function and a
// Richardson constant, and which with variable particles carry the charge
// and mass line: "the", "us1" and "zer", as the run's cathode set-up reads
// them (and as tyx3d writes them).
bool carries_particle_line(const std::string& kind);

// The beam item after its keyword and pulse lines (distribution, window,
// pupil, count and, with variable particles, mass and charge lines), and the
// whole item from its keyword line.
builder3d::ReadResult read_disc_source(builder3d::LineCursor& cursor, Source& beam, BeamSettings& settings,
                                       bool variable_particles, builder3d::BuilderUi& ui);
void write_disc_source(std::string& out, const Source& beam, const BeamSettings& settings,
                       const RaySourceSettings& sources, bool variable_particles);
// The window and pupil lines of a beam (also of a beam repeat element).
void write_beam_window_and_pupil(std::string& out, const Source& beam);

// The lens-coefficient item after its keyword line, and the whole item
// after `keyword_line`.
builder3d::ReadResult read_lens_coefficients(builder3d::LineCursor& cursor, lens& rays, builder3d::BuilderUi& ui);
void write_lens_coefficients(std::string& out, const lens& rays, const std::string& keyword_line);

// The builder's own keyword line of the item ("" for no item and "own").
std::string own_keyword_line(const RaySourceSettings& settings, const BeamSettings& beam);
// Writes the keyword line (or the one read with a colour line, see
// `colour_own_line`), then with the pulsed form the pulse-length line in
// `pulse_pattern`, then the colour line, in the order the ray tracer reads
// them.
void write_keyword_lines(std::string& out, const RaySourceSettings& settings, const std::string& own_line,
                         const char* pulse_pattern = "%.8lg pulse length (ms)");

// Reads the keyword line with its pulse-length and colour lines. False for
// a line that starts no item the builder knows (`settings.kind` empty, the
// line unread); throws `UnreadableNumber` for option columns the run cannot
// read.
bool read_keyword_lines(builder3d::LineCursor& cursor, RaySourceSettings& settings, BeamSettings& beam,
                        builder3d::BuilderUi& ui, builder3d::ReadResult& result);
// Reads the rays of "set" and "non" after the keyword lines. Throws
// `UnreadableNumber` for a ray line short of numbers; `list_full` beyond
// 3999 rays.
builder3d::ReadResult read_single_ray_sets(builder3d::LineCursor& cursor, trajectory_class& rays,
                                           const RaySourceSettings& settings, const RaySourceFormat& format,
                                           builder3d::BuilderUi& ui);
// Writes the set of "set" or "non"; nothing for another kind.
void write_single_ray_sets(std::string& out, trajectory_class& rays, const RaySourceSettings& settings,
                           const RaySourceFormat& format);

}  // namespace tyx::builder2d
