// The records and section settings of the 2D data builder, section by
// section of the 2D input data file: the header, the electrodes (straight
// lines, circular arcs and users-equation curves in the r-z or x-z plane),
// the segment information, the applied voltages, the magnetic elements, the
// lens properties with their voltage sets, and the requests for potentials
// and fields along lines. Lengths in mm, voltages in V, times in ms.
//
// The repeated sections are held in `database` lists of the 3D builder; the
// voltage record is the 3D builder's own, since both programs give a
// voltage the same eleven values and forms.
#pragma once

#include <array>
#include <string>

#include "builder3d/database.hpp"
#include "builder3d/voltages_section.hpp"

namespace tyx::builder2d {

using builder3d::database;
using builder3d::TimeDependence;
using builder3d::voltages;

// Capacities of the lists; each holds one record fewer.
inline constexpr int electrode_capacity = 2000;
inline constexpr int voltage_capacity = 250;
inline constexpr int list_capacity = 1000;

// Longest texts the records take from a file (longer ones refuse the file).
inline constexpr std::size_t max_name_length = 6;        // users-equation names
inline constexpr std::size_t max_equation_length = 100;  // users equations
inline constexpr std::size_t max_comment_length = 99;    // electrode comments (the rest is dropped)
inline constexpr std::size_t max_file_name_length = 127;  // names of data files in the sections
inline constexpr std::size_t max_header_name_length = 255;  // processed data and ray output names

// ---- header ---------------------------------------------------------------

struct HeaderSettings {
  std::string data_title = "Created by tyx2d data-builder";
  bool cylindrical = true;  // else planar symmetry
  std::string processed_file_name = "temp.dat";
  std::string ray_output_name = "ray.dat";
  char print_level = 'p';  // n, p, m or a
  // The level n written N, as a file had it: the run then also numbers the
  // rays and test planes in its output.
  bool numbered_print_level = false;
  bool cumulative_output = false;
  bool no_headers = false;
  bool commas = false;
  bool commas_enabled = false;
  bool blank_comment_start = false;
  std::string comment_symbols = "   ";  // three characters
  // The reflection symmetry of the voltages in the r=0 (x=0) plane and the
  // z=0 plane: 0 none, 1 symmetric, -1 antisymmetric.
  std::array<int, 2> voltage_reflection{1, 0};
  double consistency_error = 0.001;
  unsigned allow_outside = 0;
};

// ---- electrodes -----------------------------------------------------------

struct Electrode {
  std::array<double, 2> first_end{};   // r (x) and z
  std::array<double, 2> centre{};
  std::array<double, 2> second_end{};
  char type_letter = 's';  // s straight, c arc, u users equations
  int is_arc = 0;
  std::array<unsigned, 2> voltage_numbers{};
  int voltages_differ = 0;
  int at_ends = 0;
  int at_values = 1;
  unsigned subdivisions = 0;  // 0 cancels the electrode
  double subdivision_type = 1.0;
  double stretch_factor = 0;
  std::array<double, 2> stretch_start{};
  std::array<double, 2> stretch_end{};
  std::array<double, 2> stretch_middle{};
  int stretched = 0;
  int touches_previous = 0;
  std::array<double, 2> application_points{};
  int along_r = 0;
  int along_z = 0;
  int along_r_shown = 0;
  int along_z_shown = 0;
  std::string comment = "    ";
  int inscribing = 1;
  int regular = 1;
  int users_equations = 0;
  std::array<double, 2> variable_limits{};
  std::array<double, 4> parameter_values{};
  std::array<std::string, 5> names{};  // the variable, then parameters 1 to 4
  std::array<std::string, 2> equations{};

  // A new straight electrode; the kind switches and the users-equation
  // fields stay as they were.
  void clear_entry();
};

// ---- segment information ----------------------------------------------------

struct segment_info {
  int final_segments = 0;
  int adaptive_steps = 1;
  double weight = 0.5;
  double charge_inaccuracy = 1e-7;  // kept as read (a view-only 0.999 survives)
  int adaptive = 0;
  int adaptive_enabled = 0;
  double nearness_factor = 0;
  int no_overlap_test = 0;
  int modify_nearness = 0;
  int factor_enabled = 0;
  int nearness_enabled = 0;
  int no_zero_total_charge = 0;
  int improve_matrix = 0;
  // x in column 17 of the inaccuracy line as read. The line is written with
  // the x while space charge is on, and also while it is off when the file
  // had the x (the run reads the letter whatever the ray part says).
  bool space_charge_letter = false;
};

struct ImportSettings {
  bool import_potentials = false;
  bool button_enabled = false;
  std::string import_file_name;
};

// ---- applied voltages -------------------------------------------------------

struct voltage_class {
  database<voltages> list{voltage_capacity};
  voltages shown;  // the working record
  int voltage_count = 0;
  TimeDependence form = TimeDependence::constant;  // the section form
  std::string time_data_file_name;
  bool lines_misread = false;
};

// ---- magnetic elements -------------------------------------------------------

struct magnets {
  double z1 = 0;
  double z2 = 0;
  double strength = 0;
  double r1 = 0;
  double r2 = 0;
  double current = 0;
  double turns = 0;
  std::array<double, 12> parameters{};
  int ignore_missing = 0;
  char type = '\0';  // u, h, s, x, y, o
  char second_letter = '\0';
  std::string file_name;

  // Every value zero but the current; the letters and the file name stay.
  void clear_entry();
};

struct magnet_class {
  database<magnets> list{list_capacity};
  magnets shown;
  int number = 0;
  bool magnetic_scale_on = false;
  bool scale_total = true;
  bool scale_components = false;
  double total_scale_factor = 1.0;
  std::array<double, 4> component_scale_factors{1.0, 1.0, 1.0, 1.0};
  bool grid_field_present = false;
};

// ---- lens properties ----------------------------------------------------------

struct lens_settings {
  double initial_z = 0;
  double final_z = 0;
  int points = 0;
  double inaccuracy = 0;
  int print_level = 0;
  int vary_voltages = 0;
  int present_voltages = 0;
  int step_voltage = 0;
  int step_number = 0;
  double step_start = 0;
  double step_end = 0;
  double step = 0;
  int higher_accuracy = 0;
  double percent = 0;
};

struct focusvolts {
  std::array<double, 5> values{};
  void clear_entry() { values.fill(0.0); }
};

struct LensSection {
  bool lens_properties_on = false;
  bool object_position_on = false;
  double object_z = 0;
  lens_settings settings;
  unsigned lens_voltage_count = 0;
  database<focusvolts> sets{list_capacity};
  focusvolts shown;
  int number = 0;
};

// ---- potentials and fields along lines -------------------------------------------

struct alongline {
  std::array<double, 2> first{};   // a line's or arc's start; a grid's spacings in r and z
  std::array<double, 2> second{};  // a line's or arc's end; a grid's origin
  std::array<double, 2> centre{};
  double inaccuracy = 1e-5;  // kept positive
  std::array<double, 2> spare{};
  int potentials = 1;
  int fields = 0;
  int line = 0;
  int arc = 0;
  int grid = 0;
  int user_points = 0;
  unsigned points = 10;
  unsigned grid_r = 10;
  unsigned grid_z = 10;
  int axial_derivatives = 0;
  int magnetic = 0;
  std::string file_name;
  int requested = 0;
  double spare_value = 0;
  double time = 0;
  int faster = 0;
  double percent = 0.001;

  // A new request; the line switch, the file name, the time, the faster
  // switch and the requested flag stay.
  void clear_entry();
};

struct alongline_class {
  database<alongline> list{list_capacity};
  alongline shown;
  int number = 0;
};

// ---- ray symmetries --------------------------------------------------------------

// The two ray-symmetry flags: the r=0 (x=0) plane and the z=0 plane.
struct RaySymmetries {
  std::array<int, 2> ray_symmetry{};
};

}  // namespace tyx::builder2d
