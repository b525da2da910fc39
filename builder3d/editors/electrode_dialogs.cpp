// The type dialogs of the electrode list editor and their shared blocks:
// the voltage block and its conductor/dielectric sub-dialog, the stretching,
// clipping and specialized-options dialogs, the colour block, the
// application coordinates at the ends and the thin-triangle check.
//
// Every type dialog edits the work record of the electrode list in place;
// the caller keeps a copy and restores it when the dialog returns 2.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "builder3d/editors/builder_editors.hpp"
#include "builder3d/electrode_extent.hpp"
#include "builder3d/electrode_reader.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder3d {

namespace {

// The limit is applied in open_type_dialog after OK, and only for the types "cyl" and "con"; the
// other types keep the radius as it was entered.
constexpr double smallest_radius = 1e-10;  // mm: cylinders and cones never get a smaller radius

using Layout = std::function<void(gui::Description&, Electrode&)>;

// One row "label" with a real field 12 columns wide.
void real_row(gui::Description& d, const std::string& label, double& value, int* enabled = nullptr) {
  // The label is used twice, as the text on show and as the field's own label, so changing it
  // changes both. With `enabled` null the field is tied to no switch; otherwise the int it points
  // to decides whether the field is greyed.
  d.text(label);
  d.real_field(value, {.width = 12, .enabled = enabled, .label = label});
  d.new_line();
}

// One row "label" with the three coordinates of a point.
void point_row(gui::Description& d, const std::string& label, Point& p, int* enabled = nullptr) {
  // The three fields share one switch, so a point is greyed or opened as a whole. Each field label
  // gets its coordinate added, for example "Centre x", which keeps the three apart.
  d.text(label);
  d.real_field(p[0], {.width = 12, .enabled = enabled, .label = label + " x"});
  d.real_field(p[1], {.width = 12, .enabled = enabled, .label = label + " y"});
  d.real_field(p[2], {.width = 12, .enabled = enabled, .label = label + " z"});
  d.new_line();
}

// One row "label" with two real fields, labelled "label 1" and "label 2". The values need not be
// neighbours in a point: the caller says what the pair means, and rectangle_in_plane uses it for
// two in-plane coordinates.
void pair_row(gui::Description& d, const std::string& label, double& a, double& b) {
  d.text(label);
  d.real_field(a, {.width = 12, .label = label + " 1"});
  d.real_field(b, {.width = 12, .label = label + " 2"});
  d.new_line();
}

// One row "label" with a whole-number field 4 columns wide. No minimum or maximum is given here,
// so a rule on the number has to be kept elsewhere, as edit_triangle_check does for flat
// triangles.
void int_row(gui::Description& d, const std::string& label, int& value) {
  d.text(label);
  d.int_field(value, {.width = 4, .label = label});
  d.new_line();
}

// Fixed explanatory text, one row per string; the strings are broken by hand because nothing here
// wraps them.
void lines(gui::Description& d, std::initializer_list<const char*> texts) {
  for (const char* t : texts) d.text(t).new_line();
}

// Indexed by corner number in corner_rows, which therefore must not be asked for more than four
// rows.
const char* const corner_labels[4] = {"1st corner", "2nd corner", "3rd corner", "4th corner"};

// Rows for the first `count` corners of the record: 3 for the triangle types and 4 for the
// rectangle types. The order matters to the user, since other texts refer to it, such as "side
// 1-2" of a rectangle or "the first 2 corners" of an end triangle.
void corner_rows(gui::Description& d, Electrode& e, int count) {
  for (int k = 0; k < count; ++k) point_row(d, corner_labels[k], e.corners[static_cast<std::size_t>(k)]);
}

// What differs between the type dialogs.
struct TypeDialog {
  // The table in type_dialogs fills this struct by position. A member added or moved in the middle
  // would shift the flags of the entries that list them, so new members belong at the end with a
  // default value.
  const char* caption;
  const char* help_topic;
  // The two layouts are kept apart because open_type_dialog puts the voltage block between them.
  // Both take the electrode as an argument and capture nothing, so one table serves whichever
  // record is being edited.
  Layout geometry;
  Layout subdivisions;
  // These three flags choose which option buttons stand under the subdivisions. An entry that
  // leaves them out gets no option buttons, as the rectangles do.
  bool stretching = false;
  bool clipping = false;
  bool specialized = false;
  bool triangle_check = false;  // OK runs the thin-triangle check
  bool ends = true;             // the closing step runs end_zs
};

// The two rows of a surface with an axis. The numbers are read together: 6 and 8 mean 6 along and
// 8 around the axis, while 48 and 0 ask for 48 in total and leave the split to the program.
// `along` is the label of the first row because a disc counts along its radius instead.
void subdivisions_along_around(gui::Description& d, Electrode& e, const char* along) {
  int_row(d, along, e.subdiv1);
  int_row(d, "0, or subdivisions around axis", e.subdiv2);
}

// Types with one subdivision number show only subdiv1; subdiv2 is not offered and keeps whatever
// the record held. It has the signature of a Layout, so table entries can name it directly.
void single_subdivision(gui::Description& d, Electrode& e) { int_row(d, "Number of subdivisions", e.subdiv1); }

// A rectangle in a plane of constant x, y or z, stored in fields that have other uses in other
// types: radius1 holds the constant and the first two numbers of corners 0 and 1 hold the ends of
// the diagonal, in the order the labels give. For "rey" at y = 5 from z = 0, x = 1 to z = 2, x = 3
// the record gets radius1 = 5, corners[0] = (0, 1, ..) and corners[1] = (2, 3, ..), so the first
// number there is z, not x.
void rectangle_in_plane(gui::Description& d, Electrode& e, const char* value, const char* first, const char* second) {
  real_row(d, value, e.radius1);
  pair_row(d, first, e.corners[0][0], e.corners[0][1]);
  pair_row(d, second, e.corners[1][0], e.corners[1][1]);
}

// The layout of each type that shares the common dialog, looked up by its three-letter type word.
// "tor" and "usr" are absent because open_type_dialog handles them before the lookup, and a word
// not found here leads to the information box on other types.
const std::map<std::string, TypeDialog>& type_dialogs() {
  // Built on the first call and kept, so the reference returned and the pointers into it stay
  // valid while a dialog is open.
  static const std::map<std::string, TypeDialog> table{
      {"cyl",
       {"Cylindrical electrode", "cylindrical electrode data, 3D",
        [](gui::Description& d, Electrode& e) {
          real_row(d, "Radius", e.radius1);
          point_row(d, "Centre of 1st end", e.point1);
          point_row(d, "Centre of 2nd end", e.point2);
        },
        [](gui::Description& d, Electrode& e) {
          lines(d, {"Enter either the numbers of subdivisions along and around the axis (the recommended method),",
                    "or the total number and 0  -then the program will assign the numbers along and around the axis:"});
          subdivisions_along_around(d, e, "Total nr of subdivs, or subdivs along axis");
        },
        true, true, true}},
      {"dis",
       {"Disc electrode", "disc electrode data, 3D",
        [](gui::Description& d, Electrode& e) {
          // radius1 is the larger of the two when the dialog opens, because open_type_dialog swaps
          // them first if needed.
          real_row(d, "1st radius", e.radius1);
          point_row(d, "Centre", e.point1);
          real_row(d, "2nd radius", e.radius2);
          // point2 only gives the direction of the axis from the centre; its distance from point1
          // is not a size of the disc.
          point_row(d, "Any other point on axis of disc", e.point2);
          d.text("  -needed to orient the disc.").new_line();
        },
        [](gui::Description& d, Electrode& e) {
          subdivisions_along_around(d, e, "Total nr of subdivs, or subdivs along radius");
          lines(d, {"The subdivisions in the radial direction are usually uneven,",
                    "ie concentrated near the inner edge, but this can be disabled:"});
          // The box is worded as a negative but its variable is not: ticked means even_division =
          // 1, an even distribution.
          d.check_box("Disable uneven radial distribution", e.even_division).new_line();
        },
        true, true, false, false, false}},
      {"con",
       {"Conical electrode", "conical electrode data, 3D",
        [](gui::Description& d, Electrode& e) {
          // radius1 belongs to the end at point1 and radius2 to the end at point2, so the rows are
          // interleaved to keep each radius beside its own end. A pointed end is entered as radius
          // 0 and becomes the smallest radius after OK.
          real_row(d, "1st radius", e.radius1);
          point_row(d, "Centre of 1st end", e.point1);
          real_row(d, "2nd radius", e.radius2);
          point_row(d, "Centre of 2nd end", e.point2);
        },
        [](gui::Description& d, Electrode& e) {
          subdivisions_along_around(d, e, "Total nr of subdivs, or subdivs along axis");
          lines(d, {"The subdivisions in the axial direction are usually uneven, ie concentrated",
                    "near the end of smallest radius (except for a cone that has a pointed end)",
                    "  -but this can be disabled:"});
          d.check_box("Disable uneven radial distribution", e.even_division).new_line();
        },
        true, true, true}},
      {"sph",
       {"Spherical electrode", "spherical electrode data, 3D",
        [](gui::Description& d, Electrode& e) {
          real_row(d, "Radius", e.radius1);
          point_row(d, "x,y,z of centre", e.point1);
          // Here point1 is the centre of the sphere and point2 and point3 are the bounding
          // circles. The end spherical triangle "est" uses the same fields differently, so code
          // that reads them must look at the type word first.
          point_row(d, "Centre of 1st bounding circle", e.point2);
          point_row(d, "Centre of 2nd bounding circle", e.point3);
        },
        [](gui::Description& d, Electrode& e) { int_row(d, "Number of subdivisions into triangles", e.subdiv1); },
        true, true, true}},
      {"edi",
       {"Evenly divided disc electrode", "disc evenly divided electrode data, 3D",
        [](gui::Description& d, Electrode& e) {
          real_row(d, "Radius", e.radius1);
          point_row(d, "x,y,z of centre", e.point1);
          point_row(d, "Any other point on axis", e.point2);
          d.text("  -needed to orient the disc.").new_line();
        },
        [](gui::Description& d, Electrode& e) {
          single_subdivision(d, e);
          lines(d, {"(For technical reasons, stretching and clipping are",
                    "are not possible at present for this type of electrode)"});
        },
        false, false, false, false, false}},
      {"tri",
       {"Simple flat triangle", "data, triangular electrode, 3D",
        [](gui::Description& d, Electrode& e) { corner_rows(d, e, 3); }, single_subdivision, false, false, false,
        true}},
      {"rec",
       {"Simple flat rectangle", "data, rectangular electrode, 3D",
        [](gui::Description& d, Electrode& e) {
          d.begin_box("Corners");
          corner_rows(d, e, 4);
          d.end_box();
          d.new_line();
        },
        [](gui::Description& d, Electrode& e) {
          int_row(d, "Total nr of subdivs, or subdivs along side 1-2", e.subdiv1);
          int_row(d, "0, or subdivisions along side 2-3", e.subdiv2);
        }}},
      {"rex",
       {"Simple flat rectangle in plane x=constant", "data, rectangular electrode in x, y or z plane, 3D",
        [](gui::Description& d, Electrode& e) {
          // The in-plane order is cyclic: y, z for "rex", z, x for "rey" and x, y for "rez". The
          // two subdivision rows of each type follow the same order, and labels and data must be
          // changed together.
          rectangle_in_plane(d, e, "x value", "y and z of 1st end of diagonal", "y and z of 2nd end of diagonal");
        },
        [](gui::Description& d, Electrode& e) {
          int_row(d, "Total nr of subdivs, or subdivs in y direction", e.subdiv1);
          int_row(d, "0, or subdivisions in z direction", e.subdiv2);
        }}},
      {"rey",
       {"Simple flat rectangle in plane y=constant", "data, rectangular electrode in x, y or z plane, 3D",
        [](gui::Description& d, Electrode& e) {
          rectangle_in_plane(d, e, "y value", "z and x of 1st end of diagonal", "z and x of 2nd end of diagonal");
        },
        [](gui::Description& d, Electrode& e) {
          int_row(d, "Total nr of subdivs, or subdivs in z direction", e.subdiv1);
          int_row(d, "0, or subdivisions in x direction", e.subdiv2);
        }}},
      {"rez",
       {"Simple flat rectangle in plane z=constant", "data, rectangular electrode in x, y or z plane, 3D",
        [](gui::Description& d, Electrode& e) {
          rectangle_in_plane(d, e, "z value", "x and y of 1st end of diagonal", "x and y of 2nd end of diagonal");
        },
        [](gui::Description& d, Electrode& e) {
          int_row(d, "Total nr of subdivs, or subdivs in x direction", e.subdiv1);
          int_row(d, "0, or subdivisions in y direction", e.subdiv2);
        }}},
      {"str",
       {"Triangle that lies on a spherical surface", "data, spherical triangle, 3D",
        [](gui::Description& d, Electrode& e) {
          corner_rows(d, e, 3);
          real_row(d, "Radius of sphere", e.radius1);
          point_row(d, "Centre of sphere", e.point1);
        },
        single_subdivision}},
      {"ctr",
       {"Triangle that lies on a conical or cylindrical surface", "data, cylindrical triangle electrode, 3D",
        [](gui::Description& d, Electrode& e) {
          corner_rows(d, e, 3);
          real_row(d, "Angle of cone", e.cone_angle);
          // For the conical types axis_a is the point of the cone and axis_b has to lie on the
          // side to which the cone opens. For the cylindrical rectangles the two are just points
          // on the axis.
          point_row(d, "Point of cone", e.axis_a);
          point_row(d, "Any other point on axis (in direction of opening)", e.axis_b);
          d.text("  -needed to orient the segment.").new_line();
        },
        single_subdivision}},
      {"cre",
       {"Rectangle that lies on a cylindrical surface", "data, cylindrical rectangle electrode, 3D",
        [](gui::Description& d, Electrode& e) {
          d.begin_box("Corners");
          corner_rows(d, e, 4);
          d.end_box();
          d.new_line();
          real_row(d, "Radius", e.radius1);
          point_row(d, "1st point on axis", e.axis_a);
          point_row(d, "Any other point on axis", e.axis_b);
          d.text("  -needed to orient the segment.").new_line();
        },
        [](gui::Description& d, Electrode& e) {
          subdivisions_along_around(d, e, "Total nr of subdivs, or subdivs along axis");
        }}},
      {"ecr",
       {"Rectangle that lies on an elliptical surface", "data, elliptical cylindrical rectangle electrode, 3D",
        [](gui::Description& d, Electrode& e) {
          d.begin_box("Corners");
          corner_rows(d, e, 4);
          d.end_box();
          d.new_line();
          // radius1 holds only the minor radius, and no row asks for a major one.
          real_row(d, "Minor radius (a)", e.radius1);
          point_row(d, "1st point on axis", e.axis_a);
          point_row(d, "Any other point on axis", e.axis_b);
          d.text("  -needed to orient the segment.").new_line();
        },
        [](gui::Description& d, Electrode& e) {
          subdivisions_along_around(d, e, "Total nr of subdivs, or subdivs along axis");
        }}},
      {"est",
       {"End spherical triangle", "data, end spherical triangle electrode, 3D",
        [](gui::Description& d, Electrode& e) {
          // The order of the corners carries meaning for this type: corners 1 and 2 lie on the
          // bounding circle and corner 3 does not have to, so the instruction stands above the
          // rows.
          lines(d, {"Put the first 2 corners on the end bounding circle"});
          corner_rows(d, e, 3);
          // For this type point1 is the centre of the bounding circle and point2 the centre of the
          // sphere, the reverse of what "sph" does with its point1.
          point_row(d, "Centre of end bounding circle", e.point1);
          real_row(d, "Radius of sphere", e.radius1);
          point_row(d, "Centre of sphere", e.point2);
        },
        single_subdivision, false, false, false, true}},
      {"ect",
       {"End conical triangle", "data, end conical triangle, 3D",
        [](gui::Description& d, Electrode& e) {
          lines(d, {"A triangle at the open end of a cone or cylinder.",
                    "This allows a cone or cylinder to be cut in a plane that is not perpendicular to the axis.",
                    "If this triangle is subdivided later the cut surface will remain planar.",
                    "Put the first 2 corners at the open end, on the cut plane.",
                    "  (See also description of program 25 in Help.)"});
          corner_rows(d, e, 3);
          point_row(d, "Centre of end cut bounding plane", e.point1);
          real_row(d, "Angle of cone", e.cone_angle);
          d.text("  (For a cylinder, put angle = 1/(radius*1E7).)").new_line();
          point_row(d, "Point of cone", e.axis_a);
          d.text("  (For a cylinder, put distance = radius*1E7.)").new_line();
          point_row(d, "Any other point on axis (in direction of opening)", e.axis_b);
          d.text("  -needed to orient the segment.").new_line();
        },
        single_subdivision, false, false, false, true}},
      {"edt",
       {"End disc triangle", "data, end disc triangle, 3D",
        [](gui::Description& d, Electrode& e) {
          lines(d, {"Put the first 2 corners on the end bounding circle"});
          corner_rows(d, e, 3);
          point_row(d, "Centre of end bounding circle", e.point1);
        },
        single_subdivision, false, false, false, true}},
  };
  return table;
}

// ---- the voltage block -----------------------------------------------------------

// The conducting/dielectric choice changed: the record's kind and voltage
// numbers follow, and the dielectric count changes only when the kind does
// (a second click on the chosen button leaves it as it is).
int set_dielectric_callback(ElectrodeList& list) {
  // The work record is changed at once and not when a dialog closes, so that the button below the
  // two choices opens the form that matches the choice just made.
  Electrode& e = list.work;
  // The conductor is tested first, so it wins if both choices are set, and the losing choice is
  // cleared. If neither is set nothing changes.
  if (e.conductor_choice != 0) {
    // is_dielectric still holds the kind before the click, so the count must be adjusted before
    // the flag is rewritten. From dielectric to conductor a count of 3 becomes 2; a second click
    // finds is_dielectric = 0 and leaves it at 2. The count is held at 0 or above.
    if (e.is_dielectric != 0) list.dielectric_count = std::max(0, list.dielectric_count - 1);
    e.is_conductor = 1;
    e.is_dielectric = 0;
    e.dielectric_choice = 0;
    // A negative volt1 is how the record marks a dielectric, so a conductor must not keep it. Both
    // addresses become 1, an equipotential electrode on the first voltage; positive addresses
    // already there are kept.
    if (e.volt1 < 0) {
      e.volt1 = 1;
      e.volt2 = 1;
    }
  } else if (e.dielectric_choice != 0) {
    if (e.is_dielectric == 0) ++list.dielectric_count;
    e.is_dielectric = 1;
    e.is_conductor = 0;
    e.conductor_choice = 0;
    // Puts back the negative mark of a dielectric. A volt1 that is already negative stays as it
    // is.
    if (e.volt1 > 0) e.volt1 = -1;
  }
  return 1;
}

// Spreads the stored direction over the three radio variables: gradient_dir 2 gives dir_x, dir_y,
// dir_z = 0, 1, 0, and 0 leaves all three off. direction_callback goes the other way.
void set_direction_choices(Electrode& e) {
  e.dir_x = e.gradient_dir == 1 ? 1 : 0;
  e.dir_y = e.gradient_dir == 2 ? 1 : 0;
  e.dir_z = e.gradient_dir == 3 ? 1 : 0;
}

// Sets the switches that grey the gradient fields of a conductor. Equal addresses mean no
// gradient, so the fields are greyed and at_ends is cleared as well; different addresses open the
// fields but do not tick at_ends, which is left to the user.
void test_voltages_different(Electrode& e) {
  if (e.volt1 == e.volt2) {
    e.gradient_on = 0;
    e.at_ends = 0;
    e.specific_on = 0;
  } else {
    e.gradient_on = 1;
    e.specific_on = 1;
  }
}

// Runs when either voltage address changes. The greying follows the new pair, and the radio
// buttons are set again from gradient_dir, so a direction chosen earlier shows again. With a first
// address of 0 or less the switches stay as they are. The result 1 keeps the dialog open.
int check_voltages_different(Electrode& e) {
  if (e.volt1 > 0) {
    test_voltages_different(e);
    set_direction_choices(e);
  }
  return 1;
}

// A click on a direction button: the three radio variables are reduced to one number, 1 for x, 2
// for y, 3 for z and 0 for none. It is this number, not the radio variables, that
// set_direction_choices starts from.
int direction_callback(Electrode& e) {
  test_voltages_different(e);
  e.gradient_dir = e.dir_x != 0 ? 1 : e.dir_y != 0 ? 2 : e.dir_z != 0 ? 3 : 0;
  return 1;
}

// For a dielectric volt2 is no voltage address: it records the side of the reference point, -2 for
// inside and 2 for outside. The other choice is cleared so that both are not set together.
int inside_outside_callback(Electrode& e) {
  if (e.ref_inside != 0) {
    e.volt2 = -2;
    e.ref_outside = 0;
  } else if (e.ref_outside != 0) {
    e.volt2 = 2;
    e.ref_inside = 0;
  }
  return 1;
}

// The sub-dialog behind the voltage block, with one of two forms according to is_dielectric. Both
// forms write into the same record fields: apply1 and apply2 are positions of the applied voltages
// for a conductor but dielectric constants for an interface.
int conductor_or_dielectric(BuilderEditors& editors) {
  Electrode& e = editors.builder.electrodes.work;
  // Copies taken before the dialog edits the record in place; they are put back if it is not
  // closed by OK. A field added to either form needs a copy here too, since cancelling this dialog
  // does not cancel the type dialog around it.
  const int volt1 = e.volt1;
  const int volt2 = e.volt2;
  const double apply1 = e.apply1;
  const double apply2 = e.apply2;
  const Point ref_point = e.ref_point;
  const auto field_numbers = e.field_numbers;

  gui::Description d;
  if (e.is_dielectric == 0) {
    d.caption("Set voltage numbers of an ordinary conducting electrode");
    lines(d, {"The addresses of the 2 applied voltages should be the same for equipotential electrodes",
              "but can be different if a linear voltage gradient is required."});
    // Both disc types get this note because their gradient can run neither along the axis nor
    // along the radius; a very flat cone is the way round it.
    if (e.type_word == "dis" || e.type_word == "edi") {
      d.text("(Note that for disc electrodes a voltage gradient cannot be applied in the direction of the axis",
             colour::red)
          .new_line();
      d.text("nor in the radial direction, so if this is required use a cone instead, ", colour::red).new_line();
      d.text("with an angle of nearly 90 degrees.)", colour::red).new_line();
    }
    d.text("Addresses of the 2 voltages that will be applied (usually the same, for equipotential electrodes)")
        .new_line();
    d.int_field(e.volt1, {.width = 6, .label = "1st voltage address", .on_change = [&e] {
                            return check_voltages_different(e);
                          }});
    d.int_field(e.volt2, {.width = 6, .label = "2nd voltage address", .on_change = [&e] {
                            return check_voltages_different(e);
                          }});
    d.new_line();
    d.text("If different, then").new_line();
    d.text("(1) direction of linear voltage gradient");
    // One call-back serves the three buttons, since direction_callback works out the direction
    // from all three variables and needs no word of which was clicked.
    const auto direction = [&e] { return direction_callback(e); };
    d.radio("along x", e.dir_x, 1, {.group = "gradient direction", .action = direction, .enabled = &e.gradient_on});
    d.radio("or y", e.dir_y, 1, {.group = "gradient direction", .action = direction, .enabled = &e.gradient_on});
    d.radio("or z", e.dir_z, 1, {.group = "gradient direction", .action = direction, .enabled = &e.gradient_on});
    d.new_line();
    d.text("(2) 2 different positions of x or y or z of 1st and 2nd applied voltages:").new_line();
    // A surface given by equations has no ends known to this dialog, so only specific values are
    // offered; user_electrode clears at_ends for the same reason of consistency after its OK.
    if (e.type_word == "usr") {
      d.text("applied at specific values");
    } else {
      // end_zs runs on each click of the box, on ticking and on unticking alike, so the
      // coordinates can be updated while the dialog is still open. open_type_dialog runs it again
      // on closing for the types whose `ends` is set.
      d.check_box("applied at ends", e.at_ends, {.action = [&e] {
                                                end_zs(e);
                                                return 1;
                                              },
                                              .enabled = &e.gradient_on});
      d.text("-needs to be reset after any transformations").new_line();
      d.text("or applied at specific values");
    }
    // These two fields hang on specific_on and not on gradient_on, so they have a switch of their
    // own, although test_voltages_different sets both to the same value.
    d.real_field(e.apply1, {.width = 12, .enabled = &e.specific_on, .label = "1st specific value"});
    d.real_field(e.apply2, {.width = 12, .enabled = &e.specific_on, .label = "2nd specific value"});
    d.text("-might need to be reset if ends are reset").new_line();
  } else {
    d.caption("Set parameters of a dielectric interface");
    d.text("Dielectric constants of media on 2 sides of interface");
    d.real_field(e.apply1, {.width = 12, .label = "1st dielectric constant"});
    d.real_field(e.apply2, {.width = 12, .label = "2nd dielectric constant"});
    d.new_line();
    point_row(d, "x,y,z of reference point", e.ref_point);
    d.text("Reference point is");
    const auto inside_outside = [&e] { return inside_outside_callback(e); };
    d.radio("inside", e.ref_inside, 1, {.group = "reference point", .action = inside_outside});
    d.text("or");
    d.radio("outside", e.ref_outside, 1, {.group = "reference point", .action = inside_outside});
    d.text("first medium").new_line();
    lines(d, {"-before any reflections in symmetry planes.",
              "An inside reference point must lie somewhere on the side of the electrode",
              "where the first medium is located.",
              "The reference point does not have to be actually inside the first medium,",
              "only on that side of all parts of the electrode.",
              "Similarly an outside reference point must lie somewhere on the side of the electrode",
              "where the second medium is located."});
  }
  // restore_topic matters here because this dialog opens on top of a type dialog: without it the
  // Help button of that dialog would open "dielectrics" after this one has closed.
  if (!run_dialog(editors, std::move(d), "dielectrics", {.restore_topic = true})) {
    e.volt1 = volt1;
    e.volt2 = volt2;
    e.apply1 = apply1;
    e.apply2 = apply2;
    e.ref_point = ref_point;
    e.field_numbers = field_numbers;
  }
  // 1 is returned after Cancel too, because the value goes to the button of the dialog underneath,
  // which must stay open.
  return 1;
}

// The block that the type dialogs and the users-equation dialog share. Its call-backs hold
// references to the list and the editors, so it may only be used in a dialog that is run while
// both exist. The work record must also stay the same object, because the radio buttons write
// straight into it.
void voltages_and_zs(gui::Description& d, BuilderEditors& editors) {
  ElectrodeList& list = editors.builder.electrodes;
  Electrode& e = list.work;
  d.begin_box("Set voltages");
  const auto changed = [&list] { return set_dielectric_callback(list); };
  d.radio("Conducting electrode", e.conductor_choice, 1, {.group = "conductor or dielectric", .action = changed});
  d.radio("Dielectric interface", e.dielectric_choice, 1, {.group = "conductor or dielectric", .action = changed});
  // The form is chosen when the button is pressed and not when this block is laid out, so it
  // follows a change of kind made a moment before.
  d.button("Voltages or dielectric parameters", [&editors] { return conductor_or_dielectric(editors); });
  d.end_box();
  d.new_line();
}

// ---- option dialogs -----------------------------------------------------------------

int stretch_electrode(BuilderEditors& editors) {
  // stretch_on is the switch of each field below it: turning it off greys them but leaves their
  // values in the record, so turning it on again brings them back.
  Electrode& e = editors.builder.electrodes.work;
  gui::Description d;
  d.caption("Stretching");
  const auto enable_stretch = [] { return 1; };  // the greying follows the switch
  d.check_box("Enable/Disable stretching of this electrode", e.stretch_on, {.action = enable_stretch});
  d.new_line();
  d.text("Stretching factor (can be < 1)");
  d.real_field(e.stretch_factor, {.width = 10, .enabled = &e.stretch_on, .label = "Stretching factor (can be < 1)"});
  d.new_line();
  d.text("Vector in direction of stretching:").new_line();
  point_row(d, "1st end of vector", e.stretch_from, &e.stretch_on);
  point_row(d, "2nd end of vector", e.stretch_to, &e.stretch_on);
  d.text("Mid point about which stretching occurs:").new_line();
  point_row(d, "Mid point", e.stretch_mid, &e.stretch_on);
  // With no Cancel button the result is of no interest: whatever was typed is already in the
  // record. To undo it the user cancels the type dialog, whose caller puts its copy back.
  run_dialog(editors, std::move(d), "stretching an electrode", {.cancel = false, .restore_topic = true});
  return 1;
}

// The clipping planes of an electrode, as rows a, b, c, d with a choice of minimum or maximum. For
// a minimum plane with a = b = 0, c = 1 and d = 5 segments with z < 5 are removed; as a maximum
// plane the same numbers remove z > 5. The users-equation dialog opens this one too.
int enable_clipping(BuilderEditors& editors) {
  Electrode& e = editors.builder.electrodes.work;
  const symmetry_info& sym = editors.builder.symmetry;
  const bool users = e.is_users != 0 || e.type_word == "usr";
  // A surface from users equations gets one plane fewer. The same number limits the count field
  // and sets how many rows are laid out, so a count above the rows on show cannot be accepted by
  // the field.
  const int planes = users ? max_clip_planes - 1 : max_clip_planes;
  gui::Description d;
  d.caption("Clipping");
  const auto enable_clip = [] { return 1; };  // the greying follows the switch
  d.check_box("Enable/Disable clipping of this electrode", e.clip_on, {.action = enable_clip});
  d.new_line();
  // The warning is only for users equations combined with at least one plane of symmetry in use,
  // shown by a plane_value that is not 0.
  if (users && (sym.plane_value[0] != 0 || sym.plane_value[1] != 0 || sym.plane_value[2] != 0)) {
    lines(d, {"You are using planes of reflection symmetry, therefore electrodes defined by users equations",
              "must lie in the minimum sector (if all symmetries are used this would be x,y,z>0, x>y).",
              "This is particularly important when using clipping planes, which must also lie in the minimum "
              "sector."});
  }
  // The limits are written into the text, so both strings must be changed by hand if
  // max_clip_planes changes.
  const char* count_label =
      users ? "Enter number of clipping planes (maximum 5)" : "Enter number of clipping planes (maximum 6)";
  d.text(count_label, colour::red, true);
  d.int_field(e.clip_count, {.width = 4, .min = 0, .max = planes, .enabled = &e.clip_on, .label = count_label});
  d.new_line();
  lines(d, {"Enter clipping planes in the form  a*x + b*y + c*z = d",
            "and whether it is a minimum or a maximum clipping plane.",
            "For a minimum plane, segments are removed if a*x + b*y + c*z < d",
            "For a maximum plane, segments are removed if a*x + b*y + c*z > d",
            "When there are planes of reflection symmetry the segments are in the minimum sector."});
  // A row is laid out for each possible plane, whatever clip_count says, so the user can fill in
  // the rows and set the count in either order.
  for (int k = 0; k < planes; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    const std::string number = c_format("No. %1d ", k + 1);
    // Each plane has a group name of its own. With a common name the Min and Max buttons of
    // different planes would shut each other off, and only one plane could have a kind.
    const std::string group = "clipping plane " + std::to_string(k + 1);
    d.text(number);
    // Column 0 of clip_kind is the minimum choice and column 1 the maximum.
    d.radio("Min", e.clip_kind[i][0], 1, {.group = group, .enabled = &e.clip_on});
    d.radio("Max", e.clip_kind[i][1], 1, {.group = group, .enabled = &e.clip_on});
    const char* names[4] = {"a", "b", "c", "d"};
    for (std::size_t c = 0; c < 4; ++c) {
      d.text(names[c]);
      d.real_field(e.clip_planes[i][c], {.width = 10, .enabled = &e.clip_on, .label = number + names[c]});
    }
    d.new_line();
  }
  run_dialog(editors, std::move(d), "clipping an electrode, 3D", {.cancel = false, .restore_topic = true});
  return 1;
}

// Asks for the offset of an off-centred sphere. It is reached only from the specialized options of
// a "sph" electrode, and its button there is greyed until the off-centre box is ticked. The sign
// counts: positive means that the arc and its centre lie on opposite sides of the axis.
int get_s_offsphere(BuilderEditors& editors) {
  Electrode& e = editors.builder.electrodes.work;
  gui::Description d;
  d.caption("Option for converting a sphere to an off-centred sphere");
  d.text("Off-set distance:");
  d.real_field(e.offset, {.width = 12, .label = "Off-set distance:"});
  d.new_line();
  lines(d, {"What we mean here is an object created by rotating an arc of a circle",
            "around an axis, when the centre of the circle is not on the axis.",
            "The offset distance is the distance between the axis and the centre of the circle,",
            "and is positive when the arc and its centre are on opposite sides of the axis.",
            "Cannot be used for a sphere that has a closed end."});
  run_dialog(editors, std::move(d), "sphere, off-centred", {.cancel = false, .restore_topic = true});
  return 1;
}

// Solid, hollow or neither for any type that offers the button, and the off-centre option for
// spheres alone. Changes go straight into the work record, so they are undone only by cancelling
// the type dialog.
int specialized_options(BuilderEditors& editors) {
  Electrode& e = editors.builder.electrodes.work;
  gui::Description d;
  d.caption("Solid or hollow electrode, and off-centre sphere");
  lines(d, {"An electrode can be made 'solid' to ensure that the field inside the electrode is exactly zero.",
            "Also, the space-charge inside a 'solid' electrode is zero.",
            "An electrode can also be made 'hollow', to cancel the 'solid' attribute",
            "of any electrode that surrounds it.  The combination of the 'solid",
            "and 'hollow' attributes enables a volume such as a thick wall to be 'solid'."});
  // The three buttons form one group over three separate variables and are greyed by
  // conductor_choice, so a dielectric interface cannot be made solid or hollow here.
  const gui::RadioOptions special{.group = "solid or hollow", .enabled = &e.conductor_choice};
  d.radio("Solid electrode", e.solid, 1, special).new_line();
  d.radio("Hollow electrode", e.hollow, 1, special).new_line();
  d.radio("Neither", e.neither, 1, special).new_line();
  lines(d, {"Note that these options are essentially 'cosmetic, in the sense ",
            "that they can improve the appearance of contour plots but do not", "have any affect on ray trajectories."});
  d.text("Warnings:").new_line();
  lines(d, {"The results might be indeterminate if more that one electrode ", "is made 'solid'.",
            "The volumes are those of the original electrodes, ",
            "so any inscribing expansions are not taken into account."});
  if (e.type_word == "sph") {
    d.text("Second 'specialized' option, for spheres only:").new_line();
    // Unticking the box also sets the offset to 0, so an offset of 2.5 is gone and has to be typed
    // again after the box is ticked once more. The button's switch offset_on is set nowhere else
    // in this dialog.
    const auto offsphere_callback = [&e] {
      e.offset_on = e.off_centre != 0 ? 1 : 0;
      if (e.off_centre == 0) e.offset = 0;
      return 1;
    };
    d.check_box("Change to off-centred sphere", e.off_centre, {.action = offsphere_callback});
    d.button("Off-set distance", [&editors] { return get_s_offsphere(editors); }, {.enabled = &e.offset_on});
    d.new_line();
  }
  run_dialog(editors, std::move(d), "specialized options", {.cancel = false, .restore_topic = true});
  return 1;
}

// The colour number is offered only while the colouring mode setting is 3, and is then kept to
// 1..16. In other modes a hint stands in its place and the number in the record is left alone. The
// mode is read when the dialog is laid out, so a later change shows at the next opening.
void colour_by_numbers(gui::Description& d, BuilderEditors& editors) {
  Electrode& e = editors.builder.electrodes.work;
  if (editors.settings.word[colouring_mode_word] == 3) {
    d.text("Colour number for this electrode");
    d.int_field(e.colour, {.width = 3, .min = 1, .max = 16, .label = "Colour number for this electrode"});
    d.text("(re-run if this is changed)", colour::black, true);
  } else {
    d.text("Click on Palette to activate custom (individual) electrode colours.");
  }
  d.new_line();
}

// The information boxes of the types the builder does not make.
int information_box(BuilderEditors& editors, const char* caption, std::initializer_list<const char*> texts,
                    const char* default_button, const char* topic) {
  // This box does not use run_dialog, whose foot has an OK button and may add a Cancel, so it must
  // save, set and restore the help topic by itself.
  const std::string topic_before = editors.requested_help_topic;
  gui::Description d;
  d.caption(caption);
  lines(d, texts);
  editors.requested_help_topic = topic;
  // The default button has no check to run; closing is all it does, under whichever label the
  // caller gave.
  d.button(default_button, {}, {.is_default = true});
  d.button("Help", [&editors] { return global_help(editors); });
  editors.gui.run_modal(std::move(d));
  editors.requested_help_topic = topic_before;
  // The result is 2 whichever way the box closes: no electrode was made, so the caller puts back
  // its copy of the work record.
  return 2;
}

// The users-equation dialog: a surface x, y, z of two variables and up to
// four fixed parameters, on three sheets.
int user_electrode(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  Electrode& e = b.electrodes.work;
  // The type is set before the dialog opens because the sub-dialogs look at it: the voltage form
  // leaves out "applied at ends" and clipping allows one plane fewer. After Cancel the caller's
  // copy undoes it.
  e.type_word = "usr";
  e.is_users = 1;

  gui::Description d;
  d.caption("Surface defined by users equations");
  d.font("Times New Roman");
  d.begin_sheet();
  d.page("Enter equations");
  d.text("The variables to be used in the equations:", colour::black, true).new_line();
  const std::array<const char*, 2> variable_rows{"name of variable number 1", "name of variable number 2"};
  for (std::size_t k = 0; k < 2; ++k) {
    const std::string row = variable_rows[k];
    // Variable 1 uses names[0], u_limits and subdiv1, and variable 2 uses names[1], v_limits and
    // subdiv2.
    std::array<double, 2>& limits = k == 0 ? e.u_limits : e.v_limits;
    d.text(row);
    d.text_field(e.names[k], {.width = 6, .max_length = name_length, .label = row});
    d.text("number of subdivisions (minimum 2)");
    d.int_field(k == 0 ? e.subdiv1 : e.subdiv2, {.width = 4, .label = row + " subdivisions"});
    d.text("minimum");
    d.real_field(limits[0], {.width = 12, .label = row + " minimum"});
    d.text("maximum");
    d.real_field(limits[1], {.width = 12, .label = row + " maximum"});
    d.new_line();
  }
  d.text("Leave the following parameters blank if not used.").new_line();
  // Names 2 to 5 are the fixed parameters, shown to the user as numbers 1 to 4, so names[2] is
  // "parameter number 1". param_values uses the same index as names, not the number on show.
  for (std::size_t k = 2; k < 6; ++k) {
    const std::string row = "Name of parameter number " + std::to_string(k - 1);
    d.text(row);
    d.text_field(e.names[k], {.width = 6, .max_length = name_length, .label = row});
    d.text("and its fixed value");
    d.real_field(e.param_values[k], {.width = 12, .label = row + " value"});
    d.new_line();
  }
  d.text("Define the equations using these variables and parameters:", colour::black, true).new_line();
  const std::array<const char*, 3> equation_rows{"Equation for x", "Equation for y", "Equation for z"};
  for (std::size_t k = 0; k < 3; ++k) {
    d.text(equation_rows[k]);
    d.text_field(e.equations[k], {.width = 51, .max_length = equation_length, .label = equation_rows[k]});
    d.new_line();
  }
  d.text("Now enter further data in the next sheet", colour::red).text(std::string(20, '*'), colour::red);
  d.text("and save before running.", colour::red).new_line();
  d.page("Further necessary data");
  d.text("Comment line");
  // The limit grows to the length of the comment already held, so a comment longer than
  // comment_length can be opened and kept whole.
  d.text_field(e.comment, {.width = 20, .max_length = std::max(comment_length, static_cast<int>(e.comment.size())),
                           .label = "Comment line"});
  d.new_line();
  voltages_and_zs(d, editors);
  d.button("Clipping", [&editors] { return enable_clipping(editors); });
  d.new_line();
  colour_by_numbers(d, editors);
  d.page("Information, advice and warnings");
  lines(d, {"The three equations define x, y and z in terms of up to 6 named parameters:",
            "the first 2 are the variables and the other 4 have fixed values.",
            "For example the parabola z = 4*(x^2 + y^2) can be made from r, theta and u",
            "with x = r*cos(theta), y = r*sin(theta), z = u*r^2 (u fixed at 4).",
            "Names have up to 6 characters; names that are not defined are not used.",
            "Equations have up to 50 characters, including spaces.",
            "The operators are + - * / ^ and the functions abs, exp, log10, log, sqrt,",
            "sinh, cosh, tanh, sin, cos, tan, asin, acos, atan.",
            "Clipping may be used.",
            "With planes of reflection symmetry the surface is defined for the basic region only.",
            "Messages are given for obvious errors only."});
  d.end_sheet();
  d.new_line();
  // Leaving with 2 before the tidying below is right because the caller then discards the whole
  // work record.
  if (!run_dialog(editors, std::move(d), "users equations", {.restore_topic = true})) return 2;

  // A parameter left blank (or named from '0') is not used: it gets the
  // reader's and the writer's mark of an unused parameter, the name "0",
  // and the value 0. (A single blank would be written as a parameter.)
  for (std::size_t k = 2; k < 6; ++k) {
    const std::string& name = e.names[k];
    // The blank test must come first: it also catches an empty name, for which there is no first
    // character to compare. Three blanks, an empty name and "0a" all become "0".
    if (name.find_first_not_of(' ') == std::string::npos || name[0] == '0') {
      e.names[k] = "0";
      e.param_values[k] = 0.0;
    }
  }
  for (std::string& equation : e.equations) {
    // An equation longer than equation_length is cut without a message, and its tail is lost.
    if (equation.size() > static_cast<std::size_t>(equation_length)) equation.resize(equation_length);
  }
  e.at_ends = 0;
  // Folding waits until OK, so the fields show the numbers as typed while the dialog is open. It
  // also comes after the unused parameters were set to 0, so none of their old values takes part.
  for (double& v : e.u_limits) v = fold_onto_pi(v);
  for (double& v : e.v_limits) v = fold_onto_pi(v);
  for (std::size_t k = 2; k < 6; ++k) e.param_values[k] = fold_onto_pi(e.param_values[k]);
  return 1;
}

}  // namespace

// The OK check for flat and end triangles. The shape is measured by the longest side L over the
// height h on that side, and the triangle is thin when L/h is more than half of side_length_ratio.
// Sides 3, 4, 5 give area 6, h = 2.4 and L/h of about 2.08: thin for a ratio of 4, not for a ratio
// of 5. The result is 0 in each case, so the check may change subdiv1 but does not keep the dialog
// open.
int edit_triangle_check(Electrode& e, double side_length_ratio, BuilderUi& ui) {
  // Only 2 and 3 subdivisions are ever replaced; 1 and numbers from 4 up pass without the shape
  // being measured.
  if (e.subdiv1 != 2 && e.subdiv1 != 3) return 0;
  const auto distance = [](const Point& p, const Point& q) {
    double s = 0.0;
    for (std::size_t i = 0; i < 3; ++i) s += (p[i] - q[i]) * (p[i] - q[i]);
    return std::sqrt(s);
  };
  const double a = distance(e.corners[0], e.corners[1]);
  const double b = distance(e.corners[1], e.corners[2]);
  const double c = distance(e.corners[2], e.corners[0]);
  const double L = std::max({a, b, c});
  const double p = 0.5 * (a + b + c);
  // Heron's formula with half the perimeter p. For corners almost in line rounding can make the
  // product slightly negative, and the maximum with 0 keeps the square root from giving a NaN.
  const double A = std::sqrt(std::max(0.0, p * (p - a) * (p - b) * (p - c)));
  const double h = L > 0.0 ? 2.0 * A / L : 0.0;
  // With h = 0 the quotient cannot be formed: corners in a line but apart count as thin, while
  // three equal corners (L = 0) do not.
  const bool thin = h > 0.0 ? 0.5 * side_length_ratio < L / h : L > 0.0;
  if (thin) {
    ui.warning(
        "This triangle is a 'thin' triangle, according to your 'Consistency and ratio checks' screen.\nSo the "
        "subdivision number has been changed to 4.");
    e.subdiv1 = 4;
  }
  return 0;
}

// Opens the dialog for a type word on the work record and returns 1 when the electrode is
// accepted, or 2 when the caller must put back its copy. After OK the steps run in a fixed order:
// the triangle check while the dialog is still open, then the smallest radii, then end_zs.
int open_type_dialog(BuilderEditors& editors, const std::string& type_word) {
  if (type_word == "tor") {
    return information_box(editors, "Toroidal electrode",
                           {"Programs are supplied with the TYX3D package that enable",
                            "toroidal surfaces to be generated, or a complete torus.",
                            "These are intended for the more professional Users.",
                            "Click on Help below for more information,"},
                           "OK", "torus, 3D");
  }
  // This test has to come before the lookup, since "usr" is not in the table and would end in the
  // box on other types.
  if (type_word == "usr") return user_electrode(editors);
  const auto& table = type_dialogs();
  const auto found = table.find(type_word);
  if (found == table.end()) {
    // The other types have no dialog: the box sends the user to Help.
    return information_box(editors, "Other types of electrodes",
                           {"To find out about other types of electrodes", "that can be created, click on Help below."},
                           "Cancel", "other types of 3D electrodes");
  }
  const TypeDialog& t = found->second;
  DataBuilder& b = editors.builder;
  Electrode& e = b.electrodes.work;
  // Written before the layouts run, because sub-dialogs opened from them choose their contents by
  // the type word in the record.
  e.type_word = type_word;
  // Puts the larger radius first before the fields are laid out: a record with radii 2 and 5 opens
  // showing 5 and 2.
  if (type_word == "dis" && e.radius2 > e.radius1) std::swap(e.radius1, e.radius2);

  gui::Description d;
  d.caption(t.caption);
  d.text("Comment line");
  d.text_field(e.comment, {.width = 20, .max_length = std::max(comment_length, static_cast<int>(e.comment.size())),
                           .label = "Comment line"});
  d.new_line();
  t.geometry(d, e);
  voltages_and_zs(d, editors);
  t.subdivisions(d, e);
  // The option buttons open their dialogs on top of this one and write into the same work record,
  // so cancelling this dialog undoes their changes as well.
  if (t.stretching) d.button("Stretching", [&editors] { return stretch_electrode(editors); });
  if (t.clipping) d.button("Clipping", [&editors] { return enable_clipping(editors); });
  if (t.specialized) d.button("S&pecialized options", [&editors] { return specialized_options(editors); });
  if (t.stretching || t.clipping || t.specialized) d.new_line();
  colour_by_numbers(d, editors);
  BuilderUi& ui = b.ui;
  // The ratio is copied for the check, while the electrode and the user interface are held by
  // reference; that works because run_dialog returns only after the dialog has closed.
  const double ratio = b.header.side_length_ratio;
  gui::Action check;
  // For types without the check the action stays empty, which the foot takes as nothing to test.
  if (t.triangle_check) check = [&e, &ui, ratio] { return edit_triangle_check(e, ratio, ui); };
  if (!run_dialog(editors, std::move(d), t.help_topic, {.check = check, .restore_topic = true})) return 2;
  if (type_word == "cyl" && e.radius1 < smallest_radius) e.radius1 = smallest_radius;
  if (type_word == "con") {
    // A cone is tested by the size of its radius without the sign, so 0 becomes 1e-10 and -3 stays
    // -3. The cylinder above is compared directly, so there a negative radius also becomes 1e-10.
    if (std::fabs(e.radius1) < smallest_radius) e.radius1 = smallest_radius;
    if (std::fabs(e.radius2) < smallest_radius) e.radius2 = smallest_radius;
  }
  // Last, so that end_zs sees the radii as corrected above. The disc types "dis" and "edi" leave
  // it out.
  if (t.ends) end_zs(e);
  return 1;
}

}  // namespace tyx::builder3d
