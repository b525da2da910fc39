// The data builder's electrodes: one `Electrode` record per entry of the
// electrode section of the input data file, held in a plain array sized once
// by HOST_INIT, with a backup copy for the list editor's Cancel, and the work
// record in which the current electrode is shown and edited.
//
// Lengths in mm, angles in degrees or radians as the file gives them (the
// cone angle of ctr and ect is the solver's half angle in radians), voltage
// and field numbers as in the file.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tyx::builder3d {

using Point = std::array<double, 3>;

inline constexpr int max_clip_planes = 6;
inline constexpr int comment_length = 99;   // characters of the type line's comment
inline constexpr int name_length = 6;       // characters of a users-equation name
inline constexpr int equation_length = 100;  // characters of a users-equation equation

struct Electrode {
  double radius1 = 0.0;  // cyl radius; dis, con 1st radius; sph, edi radius; str, est sphere radius; cre radius;
                         // ecr minor radius; rex, rey, rez the plane value
  double radius2 = 0.0;  // dis, con 2nd radius
  Point point1{};        // cyl, con centre of 1st end; dis, edi centre; sph, str centre of sphere;
                         // est, edt centre of end bounding circle; ect centre of cut bounding plane
  Point point2{};        // cyl, con centre of 2nd end; dis, edi other point on axis;
                         // sph centre of 1st bounding circle; est centre of sphere
  Point point3{};        // sph centre of 2nd bounding circle
  // Corners of tri, str, est, ctr, ect, edt (three) and rec, cre, ecr (four);
  // rex, rey, rez keep the two diagonal ends in the first two components of
  // corners 1 and 2 (y,z for rex, z,x for rey, x,y for rez).
  std::array<Point, 4> corners{};
  std::string type_word;  // three letters
  int volt1 = 0;          // 1 or more (or 0): conductor; negative: interface
  int volt2 = 0;          // interface: -2 reference point inside, 2 outside
  Point axis_a{};         // ctr, ect point of cone; cre, ecr first point on axis
  Point axis_b{};         // ctr, ect other point on axis (direction of opening); cre, ecr second point
  int subdiv1 = 0;
  int subdiv2 = 0;  // 0: the first is the total
  double cone_angle = 0.0;
  double stretch_factor = 0.0;
  Point stretch_from{};  // the two ends of the vector of the stretching direction
  Point stretch_to{};
  Point stretch_mid{};  // mid point about which stretching occurs
  int stretch_on = 0;
  std::array<std::array<double, 4>, max_clip_planes> clip_planes{};  // a, b, c, d of a*x + b*y + c*z = d
  std::array<std::array<int, 2>, max_clip_planes> clip_kind{};       // is-minimum, is-maximum
  int clip_count = 0;
  int clip_on = 0;
  int gradient_on = 0;  // the two voltage numbers differ
  int at_ends = 0;      // the gradient is applied at the ends of the electrode
  int specific_on = 0;  // the application values are editable
  double apply1 = 0.0;  // conductor: coordinate where volt1 applies; interface: 1st dielectric constant
  double apply2 = 0.0;  // conductor: coordinate where volt2 applies; interface: 2nd dielectric constant
  Point ref_point{};    // reference point of an interface
  int gradient_dir = 0;  // 1 x, 2 y, 3 z, 0 none
  int dir_x = 0;
  int dir_y = 0;
  int dir_z = 0;
  std::array<int, 2> field_numbers{};  // Neumann field numbers (carried, not edited)
  std::string comment;
  int even_division = 0;  // dis, con: 1 even, 0 uneven division
  int solid = 0;
  int hollow = 0;
  int neither = 0;
  int colour = 0;  // 1-16
  int conductor_choice = 0;
  int dielectric_choice = 0;
  int ref_inside = 0;
  int ref_outside = 0;
  int is_conductor = 0;
  int is_dielectric = 0;
  int off_centre = 0;  // sph is an off-centred sphere
  int offset_on = 0;
  double offset = 0.0;  // off-set distance of an off-centred sphere
  int is_users = 0;     // set while the shown record is a users-equation electrode
  std::array<double, 2> u_limits{};
  std::array<double, 2> v_limits{};
  std::array<double, 6> param_values{};  // entries 3-6 (index 2-5): the parameter values
  std::array<std::string, 6> names{};    // variables 1, 2 and parameters 1-4
  std::array<std::string, 3> equations{};
  // A Neumann interface (read from a file; the builder creates none). Its
  // voltage lines have no layout of the builder's own, so they are kept as
  // read and written back unchanged while the values they hold are
  // unchanged: the voltage-number line with the two field numbers, the line
  // of the two application coordinates (when the field numbers differ) and
  // the reference-point line.
  int is_neumann = 0;
  std::vector<std::string> neumann_lines;
};

// An interface (dielectric or Neumann) rather than a conductor. A first
// voltage number 0 is an electrode at voltage number 0, as the solver reads
// it, unless the record was made an interface in its dialog.
bool is_interface(const Electrode& e);

// The builder's text display of one electrode: 20 rows of 200 characters,
// each one line of the entry padded with blanks.
inline constexpr int text_form_rows = 20;
inline constexpr int text_form_width = 200;

struct TextForm {
  std::array<std::string, text_form_rows> rows{};
  int row_count = 0;
};

// The list of electrodes of the open data file and the list editor's state.
struct ElectrodeList {
  std::vector<Electrode> items;   // capacity records; at most capacity - 1 in use
  std::vector<Electrode> backup;  // the state to which the editor's Cancel returns
  int capacity = 0;
  int count = 0;
  int saved_count = 0;  // the count kept with the backup
  int current = 0;      // 0-based index of the current electrode
  Electrode work;       // the current electrode as shown and edited
  TextForm text_form;
  std::string status;      // "Electrode %u of %u"
  int not_empty = 0;       // enables the buttons that need an electrode
  int more_than_one = 0;   // enables GoTo
  int dielectric_count = 0;  // electrodes read or switched to interfaces
};

inline constexpr const char* electrode_terminator = "end of electrode information";
inline constexpr const char* electrodes_full_text = "The number of electrodes is about to exceed the maximum.";

}  // namespace tyx::builder3d
