/*
 * Reads and writes the space-charge options in two separate parts. The opening part holds the
 * switch line, the tube or cell size and the optional diameter, radius and density-limit lines;
 * the later part holds an optional cathode iteration, the repeat elements and the finish lines.
 * SpaceChargeContext decides which optional lines exist, so a file must be read with the same
 * context it was written with. Elements pass through the class's list: the reader appends to it
 * and the writer turns each entry into lines with element_lines. Running out of lines inside a
 * part gives a warning and ReadResult::stopped, whereas content the builder cannot keep is thrown
 * as UnreadableNumber with a reason.
 */
#include "builder3d/space_charge_section.hpp"

#include <algorithm>
#include <cmath>

#include "builder3d/number_text.hpp"
#include "common/count_limits.hpp"

namespace tyx::builder3d {

namespace {

constexpr const char* sources_eof_text =
    "Premature end-of-file while reading ray sources.\nAre you using a 2D data file?";
constexpr const char* repeat_set_eof_text =
    "Warning, premature end-of-file reached while\nreading a set of rays in repeat space charge options.";

// Used on both sides: read_repeat_ray cuts a ray line at this column, and add_ray_lines fits its
// numbers within it.
constexpr std::size_t ray_line_width = 120;
// The tracer reads the axis line of a uniform disc, and the window line of
// a rectangle, for a thickness in their first 60 characters.
constexpr std::size_t thickness_width = 60;

// Since this throws and is marked noreturn, code after a call may rely on the tested condition
// being false.
[[noreturn]] void refuse(const FileLine& line, std::string reason) { throw UnreadableNumber{line, std::move(reason)}; }

bool next_line(LineCursor& cursor, FileLine& line, BuilderUi& ui, const char* eof_text = sources_eof_text) {
  if (cursor.next(line)) return true;
  ui.warning(eof_text);
  return false;
}

// Defined regions take precedence over the two proportional modes. Between those, u stands for the
// maximum radius and v, the mean square, is the fallback.
char diameter_mode(const SpaceChargeSettings& s) {
  if (s.defined_regions) return 'w';
  return s.maximum_radius ? 'u' : 'v';
}

// A stored diameter option has no effect while the section is off or the mesh method is chosen.
// Opening line, region lines, reader and writer all ask this one function, so they agree on
// whether the extra lines exist.
bool diameter_option_in_force(const SpaceChargeSettings& s) { return s.on && s.tube_method && s.tube_diameter_option; }

std::string opening_line(const SpaceChargeSettings& s) {
  // One letter holds two choices: upper case means the tube method, and d instead of y means that
  // recalculation is disabled. Tubes with recalculation disabled, saving on and mode v give a line
  // that starts with "Ds  zv".
  const char c1 = s.tube_method ? (s.disable_recalculation ? 'D' : 'Y') : (s.disable_recalculation ? 'd' : 'y');
  return space_charge_line_text(c1, s.save ? 's' : ' ', s.keep_low_current_rays,
                                diameter_option_in_force(s) ? diameter_mode(s) : ' ');
}

// The number of diameter and averaging-radius lines per step region that
// the run reads: one per step region with the diameter option.
int region_lines(const SpaceChargeSettings& s, const SpaceChargeContext& c) {
  // The result is used as an array index limit and as a span length. The clamp keeps a negative
  // count from turning into a huge unsigned length.
  return diameter_option_in_force(s) ? std::clamp(c.step_regions, 0, max_step_regions) : 0;
}

// Reads 8 (10 with variable-mass particles) numbers of a ray line; false
// for the end line (its first non-blank character is l).
bool read_repeat_ray(const FileLine& line, std::array<double, 10>& ray, bool variable_mass) {
  const std::string_view text = columns(line.text, 1, static_cast<int>(ray_line_width));
  const int first = first_nonblank_column(text);
  const char c = column(text, first);
  if (c == 'l') return false;
  if (c == 'x' || c == 'y' || c == 'z') {
    refuse(line, "A ray of a repeat element of the space-charge section is given by its x, y, z and velocity "
                 "components (the builder keeps no polar rays there).");
  }
  // The shortened copy keeps the original line number, so a complaint about a number still points
  // to the right line.
  const FileLine field{std::string(text), line.number};
  Numbers numbers(field, first);
  // Clearing first leaves the mass and charge places at zero when 8 numbers are read, instead of
  // values from the previous ray, since the caller reuses the array.
  ray = {};
  const int count = variable_mass ? 10 : 8;
  for (int k = 0; k < count; ++k) ray[static_cast<std::size_t>(k)] = numbers.real();
  return true;
}

// The starting plane and the letters of a beam element's keyword line.
void read_element_keyword(const FileLine& line, space_charge_items& e) {
  if (columns(line.text, 21, 23) == "col") {
    refuse(line, "The builder keeps no colour line of a repeat element.");
  }
  // The test of column 4 lets "cylindrical beam" through, whose fifth letter is an n that follows
  // an i and is no option.
  if (column(line.text, 5) == 'n' && column(line.text, 4) != 'i') {
    refuse(line, "The builder writes a repeat element without the no-iterations letter n in column 5.");
  }
  const char axis = column(line.text, 5);
  e.start_axis = ' ';
  if (axis == 'x' || axis == 'y' || axis == 'z') {
    e.start_axis = axis;
    e.start_coordinate = Numbers(line, 7, 80).real();
  }
}

// Reads the lines in the order in which element_lines writes them: distribution, window, axis
// point with thickness, pupil, counts with energy and current, then mass and charge for
// variable-mass particles.
ReadResult read_uniform_disc_source(LineCursor& cursor, space_charge_items& e, bool variable_mass, BuilderUi& ui) {
  FileLine line;
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  const char seeding = column(line.text, 10);
  // The writer's own text "uniform distribution" passes, as its column 10 holds the first i of the
  // second word.
  if (column(line.text, 1) != 'u' || seeding == 's' || seeding == 'c' || seeding == 'r') {
    refuse(line, "A cylindrical beam of the space-charge section has the uniform distribution (u in column 1, no "
                 "randomisation letter in column 10).");
  }
  Source& d = e.disc;
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  {
    Numbers numbers(line);
    for (double& v : d.window_centre) v = numbers.real();
    d.window_radius = numbers.real();
  }
  // The axis point, and the thickness with its points when the tracer finds
  // them in the first 60 characters.
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  {
    // Cutting the line here makes the builder see the same numbers as the tracer; a thickness
    // further right is ignored.
    const FileLine field{std::string(columns(line.text, 1, static_cast<int>(thickness_width))), line.number};
    Numbers numbers(field);
    for (double& v : d.axis_point) v = numbers.real();
    const std::optional<double> thickness = numbers.try_real();
    const std::optional<int> points = thickness ? numbers.try_integer() : std::nullopt;
    // Thickness and point count are accepted as a pair. If either is missing, the beam gets
    // thickness 0 with one point, so a thickness without a count is dropped.
    if (thickness && points) {
      e.thickness = *thickness;
      e.thickness_points = *points;
    } else {
      e.thickness = 0;
      e.thickness_points = 1;
    }
  }
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  {
    Numbers numbers(line);
    for (double& v : d.pupil_centre) v = numbers.real();
    d.pupil_radius = numbers.real();
  }
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  {
    Numbers numbers(line);
    d.starting_points = numbers.integer();
    d.finishing_points = numbers.integer();
    d.energy = numbers.real();
    d.current = numbers.real();
  }
  if (variable_mass) {
    if (!next_line(cursor, line, ui)) return ReadResult::stopped;
    Numbers numbers(line);
    e.mass = numbers.real();
    e.charge = numbers.real();
  }
  return ReadResult::ok;
}

// Differs from the disc in layout: the thickness follows the single z of the window, the x and y
// ranges have lines of their own, and the pupil repeats the pattern before energy and current.
ReadResult read_uniform_rectangle_source(LineCursor& cursor, space_charge_items& e, bool variable_mass,
                                         BuilderUi& ui) {
  FileLine line;
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  if (column(line.text, 1) != 'n') {
    refuse(line, "A rectangular beam of the space-charge section has the non-random distribution (n in column 1).");
  }
  Sourcerect& b = e.rectangle;
  b.distribution = 'n';
  // These fields repeat the distribution letter in another form and must agree with it, whatever
  // the entry held before.
  b.non_random = 1;
  b.random = b.pupil_random = 0;
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  {
    const FileLine field{std::string(columns(line.text, 1, static_cast<int>(thickness_width))), line.number};
    Numbers numbers(field);
    b.window_z = numbers.real();
    const std::optional<double> thickness = numbers.try_real();
    const std::optional<int> points = thickness ? numbers.try_integer() : std::nullopt;
    if (thickness && points) {
      e.thickness = *thickness;
      e.thickness_points = *points;
    } else {
      e.thickness = 0;
      e.thickness_points = 1;
    }
  }
  // False means that the file ended, and next_line has then given the warning already, so the
  // callers just stop.
  auto read_range = [&](double& minimum, double& maximum, int& count) {
    if (!next_line(cursor, line, ui)) return false;
    Numbers numbers(line);
    minimum = numbers.real();
    maximum = numbers.real();
    count = numbers.integer();
    return true;
  };
  if (!read_range(b.window_x_min, b.window_x_max, b.window_nx)) return ReadResult::stopped;
  if (!read_range(b.window_y_min, b.window_y_max, b.window_ny)) return ReadResult::stopped;
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  b.pupil_z = Numbers(line).real();
  if (!read_range(b.pupil_x_min, b.pupil_x_max, b.pupil_nx)) return ReadResult::stopped;
  if (!read_range(b.pupil_y_min, b.pupil_y_max, b.pupil_ny)) return ReadResult::stopped;
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  {
    Numbers numbers(line);
    b.energy = numbers.real();
    b.current = numbers.real();
  }
  if (variable_mass) {
    if (!next_line(cursor, line, ui)) return ReadResult::stopped;
    Numbers numbers(line);
    e.mass = numbers.real();
    e.charge = numbers.real();
  }
  return ReadResult::ok;
}

// Without a starting plane the words alone are written, and their first three letters serve as the
// keyword. With one, the short key comes first so that axis and coordinate fall in the columns
// read_element_keyword looks at.
std::string plane_keyword(const space_charge_items& e, const char* key, const char* word) {
  if (e.start_axis == ' ') return word;
  return c_format("%s %c=%.8lg %s, starting plane", key, e.start_axis, e.start_coordinate, word);
}

// Writes the rays without the heading and end line of their set, which write_space_charge adds.
// The eighth number is a current or an initial time depending on the context; its value is written
// alike and the trailing words alone differ.
void add_ray_lines(std::vector<std::string>& lines, const space_charge_items& e, const SpaceChargeContext& c) {
  const std::size_t count = c.variable_mass ? 10 : 8;
  const char* comment = c.variable_mass ? (c.time_dependent ? "   x,y,z,vx,vy,vz,eV,initial time,q,m"
                                                            : "   x,y,z,vx,vy,vz,eV,I,q,m")
                                        : (c.time_dependent ? "   x,y,z,vx,vy,vz,eV,initial time"
                                                            : "   x,y,z,vx,vy,vz,eV,I");
  for (const auto& ray : e.rays) {
    lines.push_back(lg_list_within(std::span<const double>(ray.data(), count), 8, ray_line_width) + comment);
  }
}

}  // namespace

// Columns count here: c1 and c2 in 1 and 2, the d for keeping low-current rays in 3, z in 5 and
// the mode letter in 6. The unused places are filled with blanks, so that the description starts
// in column 7 or later and none of its letters is read as an option.
std::string space_charge_line_text(char c1, char c2, bool keep, char mode) {
  switch (mode) {
    case 'v':
      return keep ? c_format("%c%cd zv calc space-chrgs,keep low current rays,change diam,prop to beam,meansq", c1, c2)
                  : c_format("%c%c  zv calc space-chrgs,change diam,prop to beam,meansq", c1, c2);
    case 'u':
      return keep ? c_format("%c%cd zu calc space-chrgs,keep low current rays,change diam,ptop to beam,max r", c1, c2)
                  : c_format("%c%c  zu calc space-chrgs,change diam,prop to beam,max r", c1, c2);
    case 'w':
      return keep ? c_format("%c%cd zw calc space-chrgs,keep low current rays,change diam,defined regions", c1, c2)
                  : c_format("%c%c  zw calc space-chrgs,change diam,defined regions", c1, c2);
    default:
      return keep ? c_format("%c%cd   calc space-charges, keep low current rays", c1, c2)
                  : c_format("%c%c    calculate space-charges", c1, c2);
  }
}

void write_region_value_lines(std::string& out, std::span<const double> values, const char* what) {
  for (const double v : values) {
    // The note also goes with a zero, since the test is for values above zero.
    put_line(out, v > 0 ? c_format("%.8lg  %s", v, what) : c_format("%.8lg  %s (negative values are ignored)", v, what));
  }
}

// Puts the entry into one known state, so nothing from an earlier use survives. Point counts start
// at 1 except thickness_points, which stays 0 until a source reader sets it.
void space_charge_items::clear_entry() {
  *this = space_charge_items{};
  thickness_points = 0;
  disc.starting_points = 1;
  disc.finishing_points = 1;
  disc.energy = 1.0;
  rectangle.window_nx = rectangle.window_ny = 1;
  rectangle.pupil_nx = rectangle.pupil_ny = 1;
  rectangle.energy = 1.0;
  rectangle.non_random = 1;
  rectangle.seed = 1234.0;
}

// Reads exactly the lines that write_space_charge_opening puts out, in the same order. Whether a
// line is expected follows from the letters already read and from the context, so a mismatch in
// either would make each later line be taken for another.
ReadResult read_space_charge_opening(LineCursor& cursor, SpaceChargeSettings& s, const SpaceChargeContext& c,
                                     BuilderUi& ui) {
  FileLine line;
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  const char c1 = column(line.text, 1);
  s.on = c1 == 'y' || c1 == 'Y' || c1 == 'd' || c1 == 'D';
  s.tube_method = c1 == 'Y' || c1 == 'D';
  s.disable_recalculation = c1 == 'd' || c1 == 'D';
  s.save = column(line.text, 2) == 's';
  s.keep_low_current_rays = column(line.text, 3) == 'd';
  // The diameter and density options are reset before the test of the switch, so that a section
  // that is off does not keep them from an earlier file. Numeric values such as the diameter stay
  // as they were.
  s.tube_diameter_option = false;
  s.density_output = false;
  s.density_shape = ' ';
  s.density_lines.clear();
  // The writer puts out a single line for a section that is off, so nothing more may be consumed
  // here.
  if (!s.on) return ReadResult::ok;
  if (s.tube_method && column(line.text, 5) == 'z') {
    // Only u, v or w in column 6 switch the option on.
    const char mode = column(line.text, 6);
    if (mode == 'u' || mode == 'v' || mode == 'w') {
      s.tube_diameter_option = true;
      s.proportional = mode != 'w';
      s.defined_regions = mode == 'w';
      // Mode w says nothing about how a beam radius is measured, so the two flags for that keep
      // their former values.
      if (mode != 'w') {
        s.mean_square = mode == 'v';
        s.maximum_radius = mode == 'u';
      }
    }
  }

  // The size line: its first number, and the density letters in columns 12
  // and 13 (the run reads 80 columns).
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  s.diameter_or_spacing = Numbers(line, 1, 80).real();
  if (column(line.text, 12) == 'q') {
    s.density_output = true;
    s.density_shape = column(line.text, 13);
  }
  // The file has no mark for this line; the context alone tells that it is there.
  if (c.stochastic) {
    if (!next_line(cursor, line, ui)) return ReadResult::stopped;
    s.averaging_radius = Numbers(line).real();
  }
  if (diameter_option_in_force(s)) {
    if (!s.defined_regions) {
      if (!next_line(cursor, line, ui)) return ReadResult::stopped;
      s.fraction = Numbers(line).real();
    } else {
      // With no step regions the loop reads nothing, just as the writer then puts out no region
      // lines.
      for (int k = 0; k < region_lines(s, c); ++k) {
        if (!next_line(cursor, line, ui)) return ReadResult::stopped;
        s.new_diameters[static_cast<std::size_t>(k)] = Numbers(line).real();
      }
    }
    // These radii come per step region with the fraction as well as with defined regions, and
    // stand after all the diameters.
    if (c.stochastic) {
      for (int k = 0; k < region_lines(s, c); ++k) {
        if (!next_line(cursor, line, ui)) return ReadResult::stopped;
        s.new_averaging_radii[static_cast<std::size_t>(k)] = Numbers(line).real();
      }
    }
  }
  // The limits of the density region: three lines for a box (x), two for a
  // cylinder (r), each a minimum and a maximum.
  const int limit_lines = !s.density_output ? 0 : s.density_shape == 'x' ? 3 : s.density_shape == 'r' ? 2 : 0;
  for (int k = 0; k < limit_lines; ++k) {
    if (!next_line(cursor, line, ui)) return ReadResult::stopped;
    Numbers numbers(line);
    // The two values are parsed but not kept. The line is stored as text, and the writer returns
    // it unchanged.
    numbers.real();
    numbers.real();
    s.density_lines.push_back(line.text);
  }
  return ReadResult::ok;
}

void write_space_charge_opening(std::string& out, const SpaceChargeSettings& s, const SpaceChargeContext& c) {
  if (!s.on) {
    put_line(out, "n     calculate space-charges?");
    return;
  }
  put_line(out, opening_line(s));
  // The value takes columns 1-10 (fewer digits if need be), so that the
  // density letters stand in columns 12 and 13.
  const std::string size = left_justified(lg_within(s.diameter_or_spacing, 6, 10), 10);
  // Example: size 0.5 with shape x fills columns 1 to 10 with the number and blanks, leaves 11
  // blank and puts q in 12 and x in 13. Without density output three blanks take their place, so
  // that the description begins in column 14 and cannot be read as a density letter.
  const std::string letters = s.density_output ? std::string(" q") + s.density_shape + " " : std::string("   ");
  put_line(out, size + letters + (s.tube_method ? "diameter of space-charge tubes" : "mesh spacing for space-charge cells"));
  if (c.stochastic) put_line(out, c_format("%.8lg   averaging radius for space-charge density", s.averaging_radius));
  // The order must stay as in the reader: the fraction or the region diameters first, then the
  // averaging radii.
  if (diameter_option_in_force(s)) {
    if (!s.defined_regions) {
      put_line(out, c_format("%.8lg  fraction of beam diameter", s.fraction));
    } else {
      write_region_value_lines(out, std::span<const double>(s.new_diameters.data(), static_cast<std::size_t>(region_lines(s, c))),
                               "new diameter of space-charge tubes");
    }
    if (c.stochastic) {
      write_region_value_lines(out, std::span<const double>(s.new_averaging_radii.data(), static_cast<std::size_t>(region_lines(s, c))),
                               "new averaging radius for space-charge density");
    }
  }
  for (const std::string& line : s.density_lines) put_line(out, line);
}

// A kind that matches no branch gives an empty list, and so no lines in the file. A "dis" element
// is written with the keyword cyl and comes back under that kind; the reader treats both alike.
std::vector<std::string> element_lines(const space_charge_items& e, const SpaceChargeContext& c) {
  std::vector<std::string> lines;
  if (e.kind == "ray") {
    add_ray_lines(lines, e, c);
  } else if (e.kind == "rep") {
    lines.push_back("repeat space charge option");
    lines.push_back(c_format("%.8lg  = factor to multiply ORIGINAL currents", e.factor));
  } else if (e.kind == "dis" || e.kind == "cyl") {
    const Source& d = e.disc;
    lines.push_back(plane_keyword(e, "cyl", "cylindrical beam"));
    lines.push_back("uniform distribution");
    lines.push_back(c_format("%.8lg %.8lg %.8lg %.8lg  centre and radius of disc", d.window_centre[0],
                             d.window_centre[1], d.window_centre[2], d.window_radius));
    // The five numbers stand in the first 60 columns, where the tracer
    // reads them.
    const std::string points = c_format("%d", e.thickness_points);
    const std::array<double, 4> reals{d.axis_point[0], d.axis_point[1], d.axis_point[2], e.thickness};
    // The point count and the blank before it are taken off the 60 columns: a count of 5 leaves 58
    // for the four reals, a count of 12 leaves 57. The test before the subtraction keeps the
    // unsigned value from wrapping round.
    const std::size_t room = thickness_width > points.size() + 1 ? thickness_width - points.size() - 1 : 1;
    lines.push_back(lg_list_within(reals, 8, room) + " " + points +
                    " any other point on axis, thickness, number of points in thickness");
    lines.push_back(c_format("%.8lg %.8lg %.8lg %.8lg  centre and radius of pupil", d.pupil_centre[0],
                             d.pupil_centre[1], d.pupil_centre[2], d.pupil_radius));
    lines.push_back(c_format("%d %d %.8lg %.8lg   n's for source disc and pupil, eV, mA", d.starting_points,
                             d.finishing_points, d.energy, d.current));
    if (c.variable_mass) {
      lines.push_back(c_format("%.8lg %.8lg   particle atomic mass and charge number", e.mass, e.charge));
    }
  } else if (e.kind == "rec") {
    const Sourcerect& b = e.rectangle;
    lines.push_back(plane_keyword(e, "rec", "rectangular beam"));
    lines.push_back("non-random distribution");
    // Needs no fitting as the disc line does: the three numbers take at most 15, 13 and 11
    // characters, with two blanks 41 in all, and the reader looks at 60.
    lines.push_back(c_format("%.8lg %lg %d  z of window, thickness, number of points in thickness", b.window_z,
                             e.thickness, e.thickness_points));
    lines.push_back(c_format("%.8lg %.8lg %d  min and max x, number of points in x dir, for window", b.window_x_min,
                             b.window_x_max, b.window_nx));
    lines.push_back(c_format("%.8lg %.8lg %d  min and max y, number of points in y dir, for window", b.window_y_min,
                             b.window_y_max, b.window_ny));
    lines.push_back(c_format("%.8lg   z of pupil", b.pupil_z));
    lines.push_back(c_format("%.8lg %.8lg %d  min and max x, number of points in x dir, for pupil", b.pupil_x_min,
                             b.pupil_x_max, b.pupil_nx));
    lines.push_back(c_format("%.8lg %.8lg %d  min and max y, number of points in y dir, for pupil", b.pupil_y_min,
                             b.pupil_y_max, b.pupil_ny));
    lines.push_back(c_format("%.8lg %.8lg  energy (eV), current (mA)", b.energy, b.current));
    if (c.variable_mass) {
      lines.push_back(c_format("%.8lg %.8lg   particle atomic mass and charge number", e.mass, e.charge));
    }
  }
  return lines;
}

// Works through the lines by keyword until a finish line, the start of the footnote, the end of
// the file or an error. Elements are added to the list without clearing it first, so entries
// already there stay in front, and they also count for the tests that the list is empty.
ReadResult space_charge_class::read_space_charge(LineCursor& cursor, SpaceChargeSettings& s,
                                                 const SpaceChargeContext& c, BuilderUi& ui) {
  s.cathode_iteration = false;
  s.iteration_available = false;
  s.repeat_items = false;
  s.finish_symmetries.reset();
  // For these source kinds the iteration line holds no final value, just damping and count.
  // write_space_charge makes the same distinction and has to be changed together with this.
  const bool two_numbers = c.kind == SourceKind::field_emission || c.kind == SourceKind::schottky ||
                           c.kind == SourceKind::user_type2;
  FileLine line;
  for (;;) {
    // The end of the file between elements is a normal end of the section. Inside an element it
    // gives a warning and a stop.
    if (!cursor.next(line)) return ReadResult::ok;
    const char c1 = column(line.text, 1);
    if (c1 == 'f') {
      // Tells "finish of trajectories, no iterations" from "finish of space-charge iterations" by
      // the first letter that differs.
      if (line.text.rfind("finish of t", 0) == 0) {
        if (list.number() > 0) {
          refuse(line, "Repeat elements end with \"finish of space-charge iterations\".");
        }
        return ReadResult::ok;
      }
      // "finish of space-charge iterations" and the ray-symmetries line.
      s.repeat_items = true;
      // If the file ends here, finish_symmetries stays empty and the writer falls back on the
      // voltage symmetries.
      if (cursor.next(line)) {
        Numbers numbers(line);
        std::array<int, 4> values{};
        for (int& v : values) v = numbers.integer();
        s.finish_symmetries = values;
      }
      return ReadResult::ok;
    }
    const bool blank = c1 == '\0' || c1 == ' ' || c1 == '\t';
    const std::string_view keyword = columns(line.text, 1, 3);
    const bool element = keyword == "set" || keyword == "rep" || keyword == "dis" || keyword == "cyl" ||
                         keyword == "rec" || keyword == "ite";
    if (blank || !element) {
      // With the cathode iteration or focusing the section has no finish
      // line: a blank line, or a line that is no element, begins the
      // footnote.
      if (s.cathode_iteration || c.focusing) {
        // The line belongs to the footnote, so it is given back for whoever reads that next.
        cursor.unread();
        return ReadResult::ok;
      }
      static constexpr std::array<std::string_view, 10> other_sets{"coe", "the", "us1", "fie", "us2",
                                                                   "ext", "zer", "non", "***", "own"};
      // These sets are refused instead of passed over, because skipping their heading would leave
      // their data lines to be taken for something else.
      if (std::find(other_sets.begin(), other_sets.end(), keyword) != other_sets.end() || c1 == 'P') {
        refuse(line, "A ray set of this kind cannot be a repeat element of the space-charge section.");
      }
      continue;  // passed over, as the tracer passes over it
    }

    space_charge_items e;
    e.clear_entry();
    e.kind = std::string(keyword);
    if (keyword == "ite") {
      // The writer puts the iteration first, so an element read before it could not keep its
      // place.
      if (list.number() > 0) {
        refuse(line, "\"iterate previous cathode rays\" comes before the repeat elements.");
      }
      s.cathode_iteration = true;
      s.iteration_available = true;
      if (!next_line(cursor, line, ui)) return ReadResult::stopped;
      Numbers numbers(line);
      // Without a final value on the line the stored one stays unchanged. Reading it regardless
      // would take the damping factor for it and shift the rest.
      if (!two_numbers) s.final_value = numbers.real();
      s.damping = numbers.real();
      s.iterations = numbers.integer();
      if (s.iterations < 0 || s.iterations > most_set_iterations) refuse(line, set_iterations_limit_text);
      continue;
    }
    s.repeat_items = true;
    ReadResult result = ReadResult::ok;
    if (keyword == "set") {
      if (columns(line.text, 21, 23) == "col") refuse(line, "The builder keeps no colour line of a repeat element.");
      // The stored kind differs from the keyword here: element_lines and write_space_charge know a
      // set of rays as "ray".
      e.kind = "ray";
      std::array<double, 10> ray{};
      for (;;) {
        // A set has no count, so it runs to its end line. An end of file before that has a warning
        // text of its own.
        if (!next_line(cursor, line, ui, repeat_set_eof_text)) return ReadResult::stopped;
        if (!read_repeat_ray(line, ray, c.variable_mass)) break;
        e.rays.push_back(ray);
      }
    } else if (keyword == "rep") {
      if (!next_line(cursor, line, ui)) return ReadResult::stopped;
      e.factor = Numbers(line).real();
    } else if (keyword == "dis" || keyword == "cyl") {
      read_element_keyword(line, e);
      result = read_uniform_disc_source(cursor, e, c.variable_mass, ui);
    } else {
      read_element_keyword(line, e);
      result = read_uniform_rectangle_source(cursor, e, c.variable_mass, ui);
    }
    if (result != ReadResult::ok) return result;
    // A result of 0 from add is taken as a full list. Reading stops there, with the rest of the
    // section still unread.
    if (list.add(e) == 0) return ReadResult::list_full;
  }
}

// The lines follow the order read_space_charge demands: the iteration first, then the elements,
// then a finish that depends on repeat_items and focusing.
void space_charge_class::write_space_charge(std::string& out, const SpaceChargeSettings& s,
                                            const SpaceChargeContext& c) const {
  if (s.cathode_iteration) {
    put_line(out, "iterate previous cathode rays");
    if (c.kind == SourceKind::field_emission || c.kind == SourceKind::schottky || c.kind == SourceKind::user_type2) {
      put_line(out, c_format("%.8lg %d    damping factor, nmbr of iterations", s.damping, s.iterations));
    } else if (c.cathode_temperature_form) {
      put_line(out, c_format("%.8lg %.8lg %d    final Richardsons constant (see Help), damping factor, nmbr of "
                             "iterations",
                             s.final_value, s.damping, s.iterations));
    } else {
      put_line(out, c_format("%.8lg %.8lg %d    final max current density (see Help), damping factor, nmbr of "
                             "iterations",
                             s.final_value, s.damping, s.iterations));
    }
  }
  // The short finish carries no symmetries line, and the reader accepts it while its list is
  // empty.
  if (!s.repeat_items && !c.focusing) {
    put_line(out, "finish of trajectories, no iterations");
    return;
  }
  // Remembers an open set of rays, since its end line is due when the next element starts. A ray
  // set followed by a "rep" element gives the heading, the rays, "last of this set of rays" and
  // then the repeat lines; the l of "last" is what read_repeat_ray stops at.
  bool previous_ray = false;
  for (int k = 0; k < list.number(); ++k) {
    const space_charge_items& e = list[k];
    const bool ray = e.kind == "ray";
    if (previous_ray) put_line(out, "last of this set of rays");
    if (ray) put_line(out, "set of single rays");
    for (const std::string& line : element_lines(e, c)) put_line(out, trim_right(line));
    previous_ray = ray;
  }
  // Closes a set that was the last element, which the loop could not do.
  if (previous_ray) put_line(out, "last of this set of rays");
  // With focusing the reader ends the section at a blank line or a line that is no element, so no
  // finish line is written.
  if (c.focusing) return;
  put_line(out, "finish of space-charge iterations");
  // The ray-symmetries line: four numbers, the comment from column 12
  // whatever their signs.
  const std::array<int, 4> v = s.finish_symmetries ? *s.finish_symmetries : c.voltage_symmetries;
  const std::string numbers = c_format("%d %d %d %d", v[0], v[1], v[2], v[3]);
  put_line(out, left_justified(numbers + " ", 11) + "symmetries of rays in yz,zx,xy and x=y planes");
}

}  // namespace tyx::builder3d
