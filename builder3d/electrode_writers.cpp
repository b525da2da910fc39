/*
 * Turns electrodes back into the text of the input file's electrode section. write_electrodes
 * copies each list entry, electrode_entry_lines picks the writer for its three-letter type, and
 * that writer appends its lines in a set order: type, geometry, voltages, subdivisions, stretch
 * and clip lines where the type has them, colour. The subdivision line comes before the stretch
 * and clip lines because its marks announce them, an 'x' in column 12 and a leading '-'. Writers
 * may alter the electrode they are given, such as its colour or stretch flag, so write_electrodes
 * passes a copy.
 */
#include "builder3d/electrode_writers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "builder3d/electrode_line_values.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder3d {

namespace {

// Columns count from 1, so the mark stands at index 11 of the line.
constexpr int stretch_column = 12;
// The off-set distance of a sphere below which it is a plain sphere, mm.
constexpr double smallest_offset = 1e-10;

// fixed_text is used as a format and must hold exactly one %s; the comment is an argument, so a
// per cent sign in it is printed as it is. The texts are padded to a common width, for instance 21
// letters and 8 blanks for the plain cylinder, so that the comments line up in the file.
std::string type_line(const char* fixed_text, const Electrode& e) { return c_format(fixed_text, e.comment.c_str()); }

// Values keep eight significant digits, so 1234.56789 is written as 1234.5679. The description
// follows without a separator and must itself begin with a blank, or it would run into the last
// number.
std::string point_line(const Point& p, const char* description) {
  return c_format("%.8lg %.8lg %.8lg", p[0], p[1], p[2]) + description;
}

std::string length_point_line(double length, const Point& p, const char* description) {
  return c_format("%.8lg %.8lg %.8lg %.8lg", length, p[0], p[1], p[2]) + description;
}

std::string value_line(double value, const char* description) { return c_format("%.8lg", value) + description; }

// The parts joined into one line.
std::string cat(std::initializer_list<std::string_view> parts) {
  // The parts are views, often of temporary strings; these live until the end of the caller's full
  // expression, so they are valid here, but a view must not be kept after the return.
  std::string line;
  for (std::string_view part : parts) line.append(part);
  return line;
}

// An integer left-justified in `width` columns ("%-4u" of the file layout;
// a negative number keeps its sign rather than wrapping round).
std::string left(int value, int width) { return c_format("%-*d", width, value); }

// The subdivision line of a type with stretching: the 'x' must stand in
// column 12, where the solver looks for it. When the numbers are too wide
// for the usual layout they are written closer together; when even that
// cannot bring the 'x' to column 12 the electrode is written unstretched,
// with a warning, rather than with stretch lines the solver would misread.
// `numbers` is the text of the numbers with the clipping sign, `layout` the
// usual line and `after_mark` the description after the 'x'.
std::string stretched_subdivision_line(Electrode& e, const std::string& numbers, const std::string& layout,
                                       const char* after_mark, BuilderUi& ui) {
  // The usual case: a sign column, four for the first number, a blank, three for the second and
  // two blanks make 11 columns, and the 'x' is the twelfth character.
  if (layout.size() >= stretch_column && layout[stretch_column - 1] == 'x') return layout;
  // At most 10 characters fit, so that a blank remains before the mark. For an unclipped cylinder
  // with 12345 and 100 the usual layout puts the 'x' in column 13; the compact "12345 100" has 9
  // characters, is padded to 11 and gets the 'x' in column 12.
  if (numbers.size() < stretch_column - 1) {
    std::string line = numbers;
    line.resize(stretch_column - 1, ' ');
    return line + "x" + after_mark;
  }
  ui.warning(c_format("The subdivision numbers %s of a stretched electrode of type %s are too large\n"
                      "for the stretching mark in column 12 of their line,\n"
                      "so the electrode is written without its stretching.",
                      numbers.c_str(), e.type_word.c_str()));
  // Clearing the flag makes write_options leave out the stretch lines, which without their mark
  // would be read as something else. The empty string tells the caller to write its unstretched
  // line.
  e.stretch_on = 0;
  return {};
}

// The subdivision line of cyl ("-%-4u %-3u  x" with the sign and the mark
// only where they apply) and of dis and con ("%c%-4u %-3u  %c", a blank
// standing for either).
void write_two_number_subdivision(Electrode& e, bool fixed_columns, const char* description, EntryLines& lines,
                                  BuilderUi& ui) {
  const bool clip = e.clip_on != 0;
  // With fixed columns a blank holds the place of the sign; otherwise the sign column exists only
  // with clipping, and the wider gap below makes up for it.
  const std::string sign = clip ? "-" : (fixed_columns ? " " : "");
  // The leading minus is the clipping mark, so the number itself is written without a sign; a
  // negative subdiv1 would otherwise announce clip lines that do not follow.
  const std::string first = left(std::abs(e.subdiv1), 4);
  const std::string second = left(e.subdiv2, 3);
  // The blanks between the second number and the mark keep the mark in
  // column 12.
  const char* gap = fixed_columns || clip ? "  " : "   ";
  if (e.stretch_on != 0) {
    const std::string layout = cat({sign, first, " ", second, gap, "x", description});
    const std::string numbers =
        cat({clip ? "-" : "", std::to_string(std::abs(e.subdiv1)), " ", std::to_string(e.subdiv2)});
    const std::string line = stretched_subdivision_line(e, numbers, layout, description, ui);
    if (!line.empty()) {
      lines.push_back(line);
      return;
    }
  }
  // Reached without stretching and also after stretching was given up; a blank stands where the
  // 'x' would be.
  lines.push_back(cat({sign, first, " ", second, gap, " ", description}));
}

// The subdivision line of the rectangles: " %-4u %-3u" and the description.
std::string two_number_line(const Electrode& e, const char* description) {
  return cat({" ", left(e.subdiv1, 4), " ", left(e.subdiv2, 3), description});
}

void write_options(const Electrode& e, EntryLines& lines) {
  // This must run after the subdivision line has been made, since that step may clear stretch_on.
  // Stretch lines go before clip lines when an electrode has both.
  if (e.stretch_on != 0) write_stretch_parameters(e, lines);
  if (e.clip_on != 0) write_clip_parameters(e, lines);
}

// solid wins when both flags are set. The three texts of a shape differ in their capitals as well
// as their wording: none for the plain form, two leading capitals for the hollow one and a first
// word all in capitals for the solid one.
const char* solid_form(const Electrode& e, const char* plain, const char* solid, const char* hollow) {
  if (e.solid != 0) return solid;
  if (e.hollow != 0) return hollow;
  return plain;
}

// The lines of a Neumann interface: each kept line while the values it holds
// are unchanged, else a line written afresh with "neumann" in columns 25-31
// of the voltage-number line, where the solver looks for it.
void write_neumann_voltages(const Electrode& e, EntryLines& lines) {
  const std::vector<std::string>& kept = e.neumann_lines;
  // Equal field numbers need no application points, so the entry has two lines; different ones
  // need a third line between the numbers and the reference point.
  const bool two_points = e.field_numbers[0] != e.field_numbers[1];
  // The kept lines fit only the layout they were read with.
  const bool layout_kept = kept.size() == (two_points ? 3u : 2u);

  NeumannNumbers numbers;
  // If the field numbers have changed from equal to different or back, the count of kept lines no
  // longer fits and every line is written afresh, even where its own values are the same.
  if (layout_kept && read_neumann_numbers(kept[0], numbers) && numbers.volt1 == e.volt1 &&
      numbers.volt2 == e.volt2 && numbers.field_numbers == e.field_numbers) {
    lines.push_back(kept[0]);
  } else {
    std::string line = c_format(" %2d %2d %2d %2d", e.volt1, e.volt2, e.field_numbers[0], e.field_numbers[1]);
    // Four numbers of up to two digits take 12 columns, and the blanks then fill the line up to
    // the column before the word. The size plus 1 matters only for very wide numbers, where it
    // keeps a blank between them and the word.
    line.resize(std::max<std::size_t>(line.size() + 1, neumann_word_column - 1), ' ');
    lines.push_back(line + "neumann interface: -2(+2) for ref pt in(out)side, 2 field numbers");
  }
  if (two_points) {
    std::array<double, 2> points{};
    // The kept text is read again and compared exactly, so the smallest change of a value gives a
    // new line with eight digits, while an untouched value keeps its text as it was in the file.
    if (layout_kept && read_reals(kept[1], points) && points[0] == e.apply1 && points[1] == e.apply2) {
      lines.push_back(kept[1]);
    } else {
      lines.push_back(c_format("%.8lg %.8lg  z's of application points of the 2 field numbers", e.apply1, e.apply2));
    }
  }
  Point reference{};
  // The reference point is the last kept line in both layouts, index 1 or 2, hence back().
  if (layout_kept && read_reals(kept.back(), reference) && reference == e.ref_point) {
    lines.push_back(kept.back());
  } else {
    lines.push_back(point_line(e.ref_point, "  reference point"));
  }
}

}  // namespace

// A negative first voltage number is enough by itself; 0 counts as an interface only with the
// dielectric flag, and with a positive number the flag has no effect. The transform uses the same
// test to decide between the reference point and the application coordinates.
bool is_interface(const Electrode& e) { return e.volt1 < 0 || (e.volt1 == 0 && e.is_dielectric != 0); }

void write_corners(const Electrode& e, int count, EntryLines& lines) {
  for (int k = 0; k < count; ++k) {
    const Point& p = e.corners[static_cast<std::size_t>(k)];
    // Corners are numbered from 1 in the text, while the array starts at 0.
    lines.push_back(c_format("%.8lg %.8lg %.8lg    corner %u", p[0], p[1], p[2], static_cast<unsigned>(k + 1)));
  }
}

void write_two_voltages(const Electrode& e, EntryLines& lines) {
  if (is_interface(e)) {
    // The Neumann flag is looked at only for an interface; an electrode with a positive first
    // voltage number is written with its voltages even if the flag is set.
    if (e.is_neumann != 0) {
      write_neumann_voltages(e, lines);
      return;
    }
    // The numbers are fixed text and not taken from volt1 and volt2, so an interface held as 0
    // with the dielectric flag is written as -1. The side of the reference point comes from
    // ref_inside alone.
    lines.push_back(e.ref_inside != 0 ? " -1 -2    -1 for dielectric interface, -2(+2) for ref pt in(out)side"
                                      : " -1 2     -1 for dielectric interface, -2(+2) for ref pt in(out)side");
    // For a dielectric interface apply1 and apply2 hold the two constants; in the gradient line
    // further down the same fields are coordinates along the gradient.
    lines.push_back(c_format("%7.3f %7.3f    dielectric constants", e.apply1, e.apply2));
    lines.push_back(point_line(e.ref_point, "  reference point"));
    return;
  }
  lines.push_back(c_format(" %2d %2d  numbers of 2 applied voltages (can be same)", e.volt1, e.volt2));
  // The gradient line is there only when the two numbers differ, so its presence follows from the
  // line just written.
  if (e.volt1 != e.volt2) {
    // A direction other than 1 or 2 is written as 3, which matches the transform, where such a
    // gradient lies along z.
    const unsigned direction = e.gradient_dir == 1 ? 1u : (e.gradient_dir == 2 ? 2u : 3u);
    lines.push_back(c_format("%u %.8lg %.8lg  dir of voltage gradient,  x or y or z's of application points",
                             direction, e.apply1, e.apply2));
  }
}

void write_stretch_parameters(const Electrode& e, EntryLines& lines) {
  lines.push_back(
      value_line(e.stretch_factor, "    stretching factor -triggered by the 'x' in 12th space in previous line"));
  // The two ends matter for the direction they define; the middle of the stretching is the
  // separate point in the last line. This order of the lines is fixed, as only the descriptions
  // tell the three points apart.
  lines.push_back(point_line(e.stretch_from, "    x,y,z of 1st end of vector that defines direction of stretch"));
  lines.push_back(point_line(e.stretch_to, "    x,y,z of 2nd end of vector that defines direction of stretch"));
  lines.push_back(point_line(e.stretch_mid, "    x,y,z of mid-point about which stretching occurs"));
}

void write_clip_parameters(const Electrode& e, EntryLines& lines) {
  lines.push_back(c_format("%d    number of clipping planes  -triggered by '-' on previous line", e.clip_count));
  const int planes = std::min(e.clip_count, max_clip_planes);
  for (int k = 0; k < planes; ++k) {
    const auto& p = e.clip_planes[static_cast<std::size_t>(k)];
    // A nonzero first entry marks a min plane, which removes the part below d; otherwise the part
    // above d goes. The coefficients 1 0 0 5 of a min plane give "min    1 0 0 5    ie remove if
    // 1*x + 0*y + 0*z < 5".
    const bool minimum = e.clip_kind[static_cast<std::size_t>(k)][0] != 0;
    const char* pattern = minimum ? "min    %.8lg %.8lg %.8lg %.8lg    ie remove if %.8lg*x + %.8lg*y + %.8lg*z < %.8lg"
                                  : "max    %.8lg %.8lg %.8lg %.8lg    ie remove if %.8lg*x + %.8lg*y + %.8lg*z > %.8lg";
    lines.push_back(c_format(pattern, p[0], p[1], p[2], p[3], p[0], p[1], p[2], p[3]));
  }
}

void write_colour_by(Electrode& e, EntryLines& lines) {
  // The cleaned value is stored back as well as written: -3 becomes 3, and 0 becomes 1. The word
  // must start in column 1, where the reader expects it.
  e.colour = std::abs(e.colour);
  if (e.colour == 0) e.colour = 1;
  lines.push_back(c_format("colour    %u", static_cast<unsigned>(e.colour)));
}

void write_cylinder(Electrode& e, EntryLines& lines, BuilderUi& ui) {
  lines.push_back(type_line(solid_form(e, "cylindrical electrode        %s", "CYLINDRICAL electrode, solid %s",
                                       "CYlindrical electrode,hollow %s"),
                            e));
  lines.push_back(length_point_line(e.radius1, e.point1, "  radius, centre of 1st end            "));
  lines.push_back(point_line(e.point2, "  centre of 2nd end"));
  write_two_voltages(e, lines);
  // false leaves out the sign column of an unclipped cylinder, so its first number starts in
  // column 1.
  write_two_number_subdivision(e, false, " total nr of subdivs and 0,   or subdivs along and around axis", lines, ui);
  write_options(e, lines);
  write_colour_by(e, lines);
}

void write_disc(Electrode& e, EntryLines& lines, BuilderUi& ui) {
  lines.push_back(type_line(e.even_division != 0 ? "disc, even radial division   %s" : "disc, uneven radial division %s", e));
  lines.push_back(length_point_line(e.radius1, e.point1, "    1st radius, centre of disc"));
  lines.push_back(length_point_line(e.radius2, e.point2, "    2nd radius, any other point on axis"));
  write_two_voltages(e, lines);
  // Unlike the cylinder, a disc always has a sign column, so its numbers start in column 2 with or
  // without clipping.
  write_two_number_subdivision(e, true, " total nr of subdivs and 0,   or subdivs along radius and around axis", lines,
                               ui);
  write_options(e, lines);
  write_colour_by(e, lines);
}

void write_cone(Electrode& e, EntryLines& lines, BuilderUi& ui) {
  // Even and uneven division each have their own set of three texts, so the type line carries both
  // the division and the solid or hollow form.
  const char* text = e.even_division != 0
                         ? solid_form(e, "cone, even axial division    %s", "CONE, even division, solid   %s",
                                      "COne, even division, hollow  %s")
                         : solid_form(e, "cone, uneven axial division  %s", "CONE, uneven division, solid %s",
                                      "COne, uneven division,hollow %s");
  lines.push_back(type_line(text, e));
  lines.push_back(length_point_line(e.radius1, e.point1, "  radius, centre of 1st end of cone "));
  lines.push_back(length_point_line(e.radius2, e.point2, "  radius, centre of 2nd end"));
  write_two_voltages(e, lines);
  write_two_number_subdivision(e, true, " total nr of subdivs and 0,   or subdivs along radius and around axis", lines,
                               ui);
  write_options(e, lines);
  write_colour_by(e, lines);
}

void write_sphere(Electrode& e, EntryLines& lines, BuilderUi& ui) {
  lines.push_back(type_line(solid_form(e, "spherical electrode          %s", "SPHERICAL electrode, solid   %s",
                                       "SPherical electrode, hollow  %s"),
                            e));
  // The fifth number appears only for an off-centred sphere; without it the line has the four
  // numbers of a plain one. The test uses the absolute value, so a negative off-set is written
  // too.
  if (std::fabs(e.offset) >= smallest_offset) {
    lines.push_back(c_format("%.8lg %.8lg %.8lg %.8lg %8lg  radius, centre of sphere, off-set distance", e.radius1,
                             e.point1[0], e.point1[1], e.point1[2], e.offset));
  } else {
    lines.push_back(length_point_line(e.radius1, e.point1, "    radius, centre of sphere "));
  }
  lines.push_back(point_line(e.point2, "    centre of 1st bounding circle"));
  lines.push_back(point_line(e.point3, "    centre of 2nd bounding circle"));
  write_two_voltages(e, lines);

  const char* description = " number of subdivisions into triangles";
  const std::string sign = e.clip_on != 0 ? "-" : " ";
  // A sphere has a single number, and six blanks stand in for the second: 1 + 4 + 6 columns put
  // the 'x' in column 12.
  const std::string first = left(std::abs(e.subdiv1), 4);
  std::string line;
  if (e.stretch_on != 0) {
    const std::string numbers = cat({e.clip_on != 0 ? "-" : "", std::to_string(std::abs(e.subdiv1))});
    line = stretched_subdivision_line(e, numbers, cat({sign, first, "      x", description}), description, ui);
  }
  // The line is still empty either because there is no stretching or because the mark could not be
  // placed; both cases get the unmarked form.
  if (line.empty()) line = cat({sign, first, "       ", description});
  lines.push_back(line);
  write_options(e, lines);
  write_colour_by(e, lines);
}

void write_users_electrode(Electrode& e, EntryLines& lines, BuilderUi& ui) {
  e.is_users = 1;
  lines.push_back(type_line("users equations              %s", e));
  // The name is cut to six characters and padded to seven, so at least one blank parts it from the
  // lower limit: "radius1" is written as "radius" and a blank.
  lines.push_back(c_format("%-7.6s%lg  %lg     name of variable number 1 and its limits", e.names[0].c_str(),
                           e.u_limits[0], e.u_limits[1]));
  lines.push_back(c_format("%-7.6s%lg  %lg     name of variable number 2 and its limits", e.names[1].c_str(),
                           e.v_limits[0], e.v_limits[1]));
  for (int k = 1; k <= 4; ++k) {
    // The first two entries of names belong to the variables, so parameter k is at index k + 1,
    // and its value is at the same index of param_values.
    const std::string& name = e.names[static_cast<std::size_t>(k + 1)];
    // A parameter that is not used still gets its line, with 0 for a name, so that there are four
    // parameter lines before the equations in every case.
    if (name.empty() || name[0] == '0') {
      lines.push_back(c_format("        0   name of parameter number %d and its fixed value", k));
    } else {
      lines.push_back(c_format("%-7.6s %lg   name of parameter number %d and its fixed value", name.c_str(),
                               e.param_values[static_cast<std::size_t>(k + 1)], k));
    }
  }
  // Longer equations are cut to equation_length characters; an empty one still takes up its line,
  // which keeps the later lines in their places.
  for (const std::string& equation : e.equations) lines.push_back(equation.substr(0, equation_length));
  write_two_voltages(e, lines);

  const char* description = " numbers of subdivisions of variables 1 and 2";
  // Each variable gets at least two subdivisions: 0 is written as 2 and -5 as 5, while a negative
  // second number becomes 2. The stored numbers are not changed.
  const int first_number = std::max(2, std::abs(e.subdiv1));
  const int second_number = std::max(2, e.subdiv2);
  const std::string first = left(first_number, 4);
  // The second number has four columns here and not three, so the gap before the mark is one blank
  // shorter than for the cylinder: 4 + 1 + 4 + 2 columns without a sign, 1 + 4 + 1 + 4 + 1 with
  // one.
  const std::string second = left(second_number, 4);
  const std::string sign = e.clip_on != 0 ? "-" : "";
  std::string line;
  if (e.stretch_on != 0) {
    const std::string numbers = cat({sign, std::to_string(first_number), " ", std::to_string(second_number)});
    line = stretched_subdivision_line(e, numbers, cat({sign, first, " ", second, e.clip_on != 0 ? " x" : "  x", description}),
                                      description, ui);
  }
  if (line.empty()) line = cat({sign, first, " ", second, e.clip_on != 0 ? "  " : "   ", description});
  lines.push_back(line);
  write_options(e, lines);
  write_colour_by(e, lines);
}

void write_even_disc(Electrode& e, EntryLines& lines) {
  lines.push_back(type_line("edi  evenly-divided disc     %s", e));
  lines.push_back(length_point_line(e.radius1, e.point1, "    radius, centre of disc"));
  lines.push_back(point_line(e.point2, "    any other point on axis"));
  write_two_voltages(e, lines);
  // This type is written without stretching or clipping, so its subdivision line has no marks and
  // the colour line follows directly.
  lines.push_back(cat({left(e.subdiv1, 4), "         number of subdivisions"}));
  write_colour_by(e, lines);
}

void write_rectangle(Electrode& e, EntryLines& lines) {
  lines.push_back(type_line("rec -simple flat rectangle   %s", e));
  // Four corners in order round the rectangle; sides 1-2 and 2-3 set the directions of the two
  // subdivision numbers below.
  write_corners(e, 4, lines);
  write_two_voltages(e, lines);
  lines.push_back(two_number_line(e, "    total nr of subdivs and 0, or subdivs along sides 1-2 and 2-3"));
  write_colour_by(e, lines);
}

void write_xyzrectangle(Electrode& e, int kind, EntryLines& lines) {
  static constexpr const char* type_texts[] = {"rex  rectangle, x=constant   %s", "rey  rectangle, y=constant   %s",
                                               "rez  rectangle, z=constant   %s"};
  static constexpr const char* plane_texts[] = {"  x value of plane", "  y value of plane", "  z value of plane"};
  static constexpr const char* first_texts[] = {"      y,z of 1st end of diagonal", "      z,x of 1st end of diagonal",
                                                "      x,y of 1st end of diagonal"};
  static constexpr const char* second_texts[] = {"      y,z of 2nd end of diagonal", "      z,x of 2nd end of diagonal",
                                                 "      x,y of 2nd end of diagonal"};
  static constexpr const char* subdivision_texts[] = {
      "    total nr of subdivs and 0, or subdivs in  y and z directions",
      "    total nr of subdivs and 0, or subdivs in  z and x directions",
      "    total nr of subdivs and 0, or subdivs in  x and y directions"};
  // A kind outside 1 to 3 is brought to the nearest end, so the tables are never read out of
  // range.
  const std::size_t k = static_cast<std::size_t>(std::clamp(kind, 1, 3) - 1);
  lines.push_back(type_line(type_texts[k], e));
  // These types reuse general fields: radius1 holds the constant coordinate, and the first two
  // values of corners 0 and 1 hold the diagonal ends, for rey as z and then x. The transform reads
  // them in the same way.
  lines.push_back(value_line(e.radius1, plane_texts[k]));
  lines.push_back(c_format("%.8lg %.8lg", e.corners[0][0], e.corners[0][1]) + first_texts[k]);
  lines.push_back(c_format("%.8lg %.8lg", e.corners[1][0], e.corners[1][1]) + second_texts[k]);
  write_two_voltages(e, lines);
  lines.push_back(two_number_line(e, subdivision_texts[k]));
  write_colour_by(e, lines);
}

namespace {

void one_number_subdivision(const Electrode& e, const char* description, EntryLines& lines) {
  lines.push_back(cat({left(e.subdiv1, 4), description}));
}

}  // namespace

void write_flat_triangle(Electrode& e, EntryLines& lines) {
  lines.push_back(type_line("triangle                     %s", e));
  write_corners(e, 3, lines);
  write_two_voltages(e, lines);
  one_number_subdivision(e, "         number of subdivisions", lines);
  write_colour_by(e, lines);
}

void write_spherical_triangle(Electrode& e, EntryLines& lines) {
  lines.push_back(type_line("str -triangle on sphere      %s", e));
  write_corners(e, 3, lines);
  // The sphere's radius goes before its centre, and for this type the centre is in point1.
  lines.push_back(value_line(e.radius1, "    radius of sphere that triangle lies on"));
  lines.push_back(point_line(e.point1, "    centre of sphere"));
  write_two_voltages(e, lines);
  one_number_subdivision(e, "         number of subdivisions (=2**n)", lines);
  write_colour_by(e, lines);
}

namespace {

// Shared by ctr and ect. The order of the two axis points matters: the first is the tip, and the
// second shows to which side the cone opens.
void write_cone_lines(const Electrode& e, EntryLines& lines) {
  lines.push_back(value_line(e.cone_angle, "    angle of cone"));
  lines.push_back(point_line(e.axis_a, "    point of cone"));
  lines.push_back(point_line(e.axis_b, "    any other point on axis in direction of opening"));
}

// Used for both the circular and the elliptic cylinder, in each case directly after the line with
// radius1.
void write_cylinder_axis_lines(const Electrode& e, EntryLines& lines) {
  lines.push_back(point_line(e.axis_a, "     first point on axis"));
  lines.push_back(point_line(e.axis_b, "  second point on axis"));
}

}  // namespace

void write_conical_triangle(Electrode& e, EntryLines& lines) {
  lines.push_back(type_line("ctr -triangle on a cone      %s", e));
  write_corners(e, 3, lines);
  write_cone_lines(e, lines);
  write_two_voltages(e, lines);
  one_number_subdivision(e, "         number of subdivisions (=2**n)", lines);
  write_colour_by(e, lines);
}

void write_cylindrical_rectangle(Electrode& e, EntryLines& lines) {
  lines.push_back(type_line("cre -rectangle on cylinder   %s", e));
  write_corners(e, 4, lines);
  lines.push_back(value_line(e.radius1, "    radius"));
  write_cylinder_axis_lines(e, lines);
  write_two_voltages(e, lines);
  lines.push_back(two_number_line(e, "    total nr of subdivs and 0, or subdivs along and around axis"));
  write_colour_by(e, lines);
}

void write_ecr_rectangle(Electrode& e, EntryLines& lines) {
  lines.push_back(type_line("ecr rectangle on ellip cyl   %s", e));
  write_corners(e, 4, lines);
  // The same field holds the plain radius for cre and the minor radius here; the entry has no line
  // for the other radius of the ellipse.
  lines.push_back(value_line(e.radius1, "    minor radius of ellipse"));
  write_cylinder_axis_lines(e, lines);
  write_two_voltages(e, lines);
  lines.push_back(two_number_line(e, "    total nr of subdivs and 0, or subdivs along and around axis "));
  write_colour_by(e, lines);
}

void write_end_spherical_triangle(Electrode& e, EntryLines& lines) {
  lines.push_back(type_line("est -end spherical triangle  %s", e));
  write_corners(e, 3, lines);
  // Here point1 is the centre of the bounding circle and the sphere's centre is in point2, unlike
  // str, where point1 is the sphere's centre.
  lines.push_back(point_line(e.point1, "  centre of end bounding circle"));
  lines.push_back(value_line(e.radius1, "    radius of sphere that triangle lies on"));
  lines.push_back(point_line(e.point2, "    centre of sphere"));
  write_two_voltages(e, lines);
  one_number_subdivision(e, "         number of subdivisions", lines);
  write_colour_by(e, lines);
}

void write_end_conical_triangle(Electrode& e, EntryLines& lines) {
  lines.push_back(type_line("ect -end con or cyl triangle %s", e));
  write_corners(e, 3, lines);
  // The extra plane centre comes between the corners and the cone lines; apart from it and the
  // texts the entry is laid out like ctr.
  lines.push_back(point_line(e.point1, "    centre of cut bounding plane"));
  write_cone_lines(e, lines);
  write_two_voltages(e, lines);
  one_number_subdivision(e, "         number of subdivisions", lines);
  write_colour_by(e, lines);
}

void write_end_disc_triangle(Electrode& e, EntryLines& lines) {
  lines.push_back(type_line("edt -end disc triangle       %s", e));
  write_corners(e, 3, lines);
  lines.push_back(point_line(e.point1, "  centre of end bounding circle"));
  write_two_voltages(e, lines);
  one_number_subdivision(e, "         number of subdivisions", lines);
  write_colour_by(e, lines);
}

EntryLines electrode_entry_lines(Electrode& e, BuilderUi& ui) {
  EntryLines lines;
  const std::string& w = e.type_word;
  // Set anew for each call from the type word, so a flag left over from an earlier type does not
  // survive.
  e.is_users = w == "usr" ? 1 : 0;
  // The words are compared exactly, in lower case; a word that matches none gives an empty list of
  // lines. A new type needs a branch here as well as in the transform's geometry.
  if (w == "cyl") write_cylinder(e, lines, ui);
  else if (w == "usr") write_users_electrode(e, lines, ui);
  else if (w == "dis") write_disc(e, lines, ui);
  else if (w == "rec") write_rectangle(e, lines);
  else if (w == "rex") write_xyzrectangle(e, 1, lines);
  else if (w == "rey") write_xyzrectangle(e, 2, lines);
  else if (w == "rez") write_xyzrectangle(e, 3, lines);
  else if (w == "con") write_cone(e, lines, ui);
  else if (w == "sph") write_sphere(e, lines, ui);
  else if (w == "edi") write_even_disc(e, lines);
  else if (w == "str") write_spherical_triangle(e, lines);
  else if (w == "ctr") write_conical_triangle(e, lines);
  else if (w == "cre") write_cylindrical_rectangle(e, lines);
  else if (w == "tri") write_flat_triangle(e, lines);
  else if (w == "est") write_end_spherical_triangle(e, lines);
  else if (w == "ect") write_end_conical_triangle(e, lines);
  else if (w == "edt") write_end_disc_triangle(e, lines);
  else if (w == "ecr") write_ecr_rectangle(e, lines);
  return lines;
}

void write_electrodes(std::string& out, const ElectrodeList& list, BuilderUi& ui) {
  for (int k = 0; k < list.count; ++k) {
    // The copy keeps what the writers change out of the list: an electrode written without its
    // stretching because of wide numbers still has it in the builder.
    Electrode e = list.items[static_cast<std::size_t>(k)];
    // Blanks at the end go, such as the padding of a type line whose comment is empty; blanks
    // inside a line stay, so the marks keep their columns.
    for (const std::string& line : electrode_entry_lines(e, ui)) put_line(out, trim_right(line));
  }
  // Written for an empty list too, since the reader goes on until it meets this line.
  put_line(out, electrode_terminator);
}

}  // namespace tyx::builder3d
