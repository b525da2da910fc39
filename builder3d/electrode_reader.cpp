/*
 * Turns the electrode section of a data file into records of the electrode list. read_electrodes
 * looks for type lines and hands each to an EntryReader, which takes the lines after it in a fixed
 * order: geometry, voltages, subdivision, colour. Most lines are known by their place alone, so
 * reading one too many or too few shifts the meaning of all that follow. The end of the file
 * inside an entry travels up as an EndOfFile exception and becomes a warning, while an unreadable
 * line leaves read_electrodes as UnreadableNumber. Flags in the shared read state keep certain
 * warnings from being repeated.
 */
#include "builder3d/electrode_reader.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "builder3d/electrode_extent.hpp"
#include "builder3d/electrode_line_values.hpp"
#include "builder3d/electrode_list.hpp"
#include "common/count_limits.hpp"

namespace tyx::builder3d {

namespace {

constexpr const char* premature_end_text = "Premature end-of-file while reading electrodes.\nAre you using a 2D data file?";
constexpr int comment_column = 30;
constexpr int division_column = 7;   // 'u' for an uneven division of dis and con
constexpr int stretch_column = 12;   // 'x' announces stretch lines
constexpr int colour_value_column = 10;
constexpr int name_field = 6;        // users-equation names in columns 1-6, values from column 7
constexpr double same_end = 1e-10;   // application coordinates at an end of the electrode, mm
constexpr double outside_margin = 0.0001;  // of the electrode's extent
// Colour of a dielectric interface coloured by voltage: the number of
// voltages + 1, at most this.
constexpr int highest_interface_colour = 15;

// The file ended inside an entry.
struct EndOfFile {};

// Knows the lower-case words. The forms with capitals and the word "use" are tested separately in
// read_electrodes.
bool is_type_word(const std::string& w) {
  for (const char* t : {"cyl", "dis", "rec", "rex", "rey", "rez", "con", "sph", "usr", "edi", "str", "ctr", "cre",
                        "tri", "est", "ect", "edt", "ecr"})
    if (w == t) return true;
  return false;
}

// The first three characters of the first word of the line.
std::string leading_word(std::string_view text) { return first_word(text).substr(0, 3); }

// Used by the look-ahead for the Neumann word, with the same three-character test that ends the
// main loop.
bool is_terminator(std::string_view text) { return leading_word(text) == "end"; }

// Reads one entry per call of read_entry and serves for the whole section. It holds references to
// the cursor, header, state and user interface, so these must outlive it.
class EntryReader {
 public:
  EntryReader(LineCursor& cursor, const header_info& header, int voltage_count, ElectrodeReadState& state,
              BuilderUi& ui, bool neumann_mode)
      : cursor_(cursor),
        header_(header),
        voltage_count_(voltage_count),
        state_(state),
        ui_(ui),
        neumann_mode_(neumann_mode) {}

  // Reads the entry whose type line is `type_line` into `e`; `position` is
  // its number in the list from 1.
  void read_entry(const FileLine& type_line, const std::string& word, Electrode& e, int position);

 private:
  // The returned reference points at the one buffer `line_`, which the following call overwrites.
  // A method that still needs a line after reading further must copy it, as read_two_voltages and
  // read_subdivision do.
  const FileLine& next() {
    if (!cursor_.next(line_)) throw EndOfFile{};
    return line_;
  }
  [[noreturn]] void refuse(const FileLine& line, std::string reason = {}) const {
    throw UnreadableNumber{line, std::move(reason)};
  }
  // Turns a failed read into an exception that carries the line, so that the reading methods need
  // no error returns of their own.
  void need(bool read, const FileLine& line) const {
    if (!read) refuse(line);
  }

  Point read_point();
  double read_value();
  void read_length_point(double& length, Point& point);
  void read_corners(Electrode& e, int count);
  void read_pair(Point& into);
  void read_geometry(Electrode& e);
  void read_sphere_line(Electrode& e);
  void read_users_geometry(Electrode& e);
  void read_two_voltages(Electrode& e, int position);
  void read_subdivision(Electrode& e);
  void limit_subdivision(const FileLine& line, const Electrode& e, bool rectangle) const;
  void read_stretch_parameters(Electrode& e);
  void pass_over_stretch_lines(const Electrode& e, const FileLine& subdivision_line);
  void read_clip_parameters(Electrode& e);
  void test_clipping(const Electrode& e);
  void read_colour_by(Electrode& e, int position);
  int colour_by_voltage(const Electrode& e) const;

  LineCursor& cursor_;
  const header_info& header_;
  int voltage_count_;
  ElectrodeReadState& state_;
  BuilderUi& ui_;
  bool neumann_mode_;
  FileLine line_;
};

Point EntryReader::read_point() {
  const FileLine& line = next();
  Point p{};
  need(read_reals(line.text, p), line);
  return p;
}

double EntryReader::read_value() {
  const FileLine& line = next();
  std::array<double, 1> v{};
  need(read_reals(line.text, v), line);
  return v[0];
}

void EntryReader::read_length_point(double& length, Point& point) {
  const FileLine& line = next();
  std::array<double, 4> v{};
  need(read_reals(line.text, v), line);
  // The length stands before the three coordinates on the line: "5 0 0 10" gives length 5 and
  // point (0, 0, 10).
  length = v[0];
  point = {v[1], v[2], v[3]};
}

void EntryReader::read_corners(Electrode& e, int count) {
  for (int k = 0; k < count; ++k) e.corners[static_cast<std::size_t>(k)] = read_point();
}

// Two values into the first two components (a diagonal end of rex, rey, rez).
void EntryReader::read_pair(Point& into) {
  const FileLine& line = next();
  std::array<double, 2> v{};
  need(read_reals(line.text, v), line);
  into[0] = v[0];
  into[1] = v[1];
}

void EntryReader::read_sphere_line(Electrode& e) {
  const FileLine& line = next();
  // A fifth value on the line, when it reads as a number, is the off-set
  // distance of an off-centred sphere.
  std::array<double, 5> with_offset{};
  // Five values must be tried before four, because a four-value read would also succeed on a
  // five-value line and lose the off-set. "10 0 0 5 2" gives radius 10, point (0, 0, 5) and
  // off-set 2. The attempt fills a local array, so a failure leaves the electrode unchanged.
  if (read_reals(line.text, with_offset)) {
    e.radius1 = with_offset[0];
    e.point1 = {with_offset[1], with_offset[2], with_offset[3]};
    e.offset = with_offset[4];
    e.off_centre = 1;
    e.offset_on = 1;
    return;
  }
  std::array<double, 4> v{};
  need(read_reals(line.text, v), line);
  e.radius1 = v[0];
  e.point1 = {v[1], v[2], v[3]};
  e.offset = 0.0;
  e.off_centre = 0;
  e.offset_on = 0;
}

void EntryReader::read_users_geometry(Electrode& e) {
  // Names in columns 1-6, values from column 7.
  const auto name_of = [](const std::string& text) { return trim_right(std::string_view(text).substr(0, std::min<std::size_t>(text.size(), name_field))); };
  // The first two lines carry a name and two limits each, for u and then v. Reading the numbers
  // from column 7 keeps a digit in the name from being taken as a value.
  for (int k = 0; k < 2; ++k) {
    const FileLine& line = next();
    std::array<double, 2> limits{};
    need(read_reals(from_column(line.text, name_field + 1), limits), line);
    e.names[static_cast<std::size_t>(k)] = name_of(line.text);
    for (double& v : limits) v = fold_onto_pi(v);
    (k == 0 ? e.u_limits : e.v_limits) = limits;
  }
  // Four parameter lines follow, stored under indices 2 to 5 in both `names` and `param_values`.
  // An unused parameter still takes up its line, so the equations after them keep their places.
  for (std::size_t k = 2; k < 6; ++k) {
    const FileLine& line = next();
    const char first = column(line.text, 1);
    if (first == ' ' || first == '\0') {
      // A parameter that is not used.
      e.names[k].assign(1, '0');
      e.param_values[k] = 0.0;
      continue;
    }
    std::array<double, 1> value{};
    need(read_reals(from_column(line.text, name_field + 1), value), line);
    e.names[k] = name_of(line.text);
    e.param_values[k] = fold_onto_pi(value[0]);
  }
  // Each equation takes one line as plain text, cut to equation_length; a blank line is accepted
  // too.
  for (std::string& equation : e.equations) equation = next().text.substr(0, equation_length);
}

// The order of the calls in each branch is the order of the lines in the file. `type_word` must
// already be in its lower-case form, since a word that matches no branch reads no lines and the
// geometry would then be taken for voltages.
void EntryReader::read_geometry(Electrode& e) {
  const std::string& w = e.type_word;
  if (w == "cyl") {
    read_length_point(e.radius1, e.point1);
    e.point2 = read_point();
  } else if (w == "dis" || w == "con") {
    read_length_point(e.radius1, e.point1);
    read_length_point(e.radius2, e.point2);
  } else if (w == "sph") {
    read_sphere_line(e);
    e.point2 = read_point();
    e.point3 = read_point();
  } else if (w == "edi") {
    read_length_point(e.radius1, e.point1);
    e.point2 = read_point();
  } else if (w == "rec") {
    read_corners(e, 4);
  } else if (w == "tri") {
    read_corners(e, 3);
  } else if (w == "rex" || w == "rey" || w == "rez") {
    // A single value comes first, then two pairs. The third component of both corners is not set
    // from the file.
    e.radius1 = read_value();
    read_pair(e.corners[0]);
    read_pair(e.corners[1]);
  } else if (w == "str") {
    read_corners(e, 3);
    e.radius1 = read_value();
    e.point1 = read_point();
  } else if (w == "est") {
    // The same kinds of value as for "str", but here point1 comes before the radius and a second
    // point ends the geometry.
    read_corners(e, 3);
    e.point1 = read_point();
    e.radius1 = read_value();
    e.point2 = read_point();
  } else if (w == "ctr" || w == "ect") {
    read_corners(e, 3);
    // "ect" has one line more than "ctr", between the corners and the cone angle.
    if (w == "ect") e.point1 = read_point();
    e.cone_angle = read_value();
    e.axis_a = read_point();
    e.axis_b = read_point();
  } else if (w == "edt") {
    read_corners(e, 3);
    e.point1 = read_point();
  } else if (w == "cre" || w == "ecr") {
    read_corners(e, 4);
    e.radius1 = read_value();
    e.axis_a = read_point();
    e.axis_b = read_point();
  } else if (w == "usr") {
    read_users_geometry(e);
  }
}

void EntryReader::read_two_voltages(Electrode& e, int position) {
  // A copy, because the line is read a second time for Neumann numbers and stored after that.
  const FileLine voltage_line = next();
  need(fio::read_list(voltage_line.text, e.volt1, e.volt2) == fio::IoStat::ok, voltage_line);

  // The sign of the first number decides which lines follow: an interface has constants or Neumann
  // data and a reference point, a conductor has at most a line of application points.
  if (e.volt1 < 0) {
    // An interface: dielectric, or Neumann in a section that says so.
    e.dielectric_choice = 1;
    e.is_dielectric = 1;
    e.conductor_choice = 0;
    e.is_conductor = 0;
    if (neumann_mode_) {
      NeumannNumbers numbers;
      // The same line is read again, now for four integers. "-1 1 2 3" gives field numbers 2 and
      // 3; as they differ, a line with two application points follows. With "-1 1 2 2" that line
      // is absent and the reference point comes next.
      need(read_neumann_numbers(voltage_line.text, numbers), voltage_line);
      e.is_neumann = 1;
      e.field_numbers = numbers.field_numbers;
      // The text of the Neumann lines is kept beside the values, in file order: voltage numbers,
      // application points if present, reference point.
      e.neumann_lines = {voltage_line.text};
      if (e.field_numbers[0] != e.field_numbers[1]) {
        const FileLine& line = next();
        std::array<double, 2> points{};
        need(read_reals(line.text, points), line);
        e.apply1 = points[0];
        e.apply2 = points[1];
        e.neumann_lines.push_back(line.text);
      }
      e.ref_point = read_point();
      // `line_` still holds the line that read_point has just taken.
      e.neumann_lines.push_back(line_.text);
    } else {
      const FileLine& line = next();
      std::array<double, 2> constants{};
      need(read_reals(line.text, constants), line);
      e.apply1 = constants[0];
      e.apply2 = constants[1];
      e.ref_point = read_point();
    }
    // The sign of the second number tells the side of the reference point: -1 sets ref_inside, 1
    // sets ref_outside, and 0 counts as outside.
    e.ref_inside = e.volt2 < 0 ? 1 : 0;
    e.ref_outside = e.volt2 < 0 ? 0 : 1;
    return;
  }

  e.conductor_choice = 1;
  e.is_conductor = 1;
  e.dielectric_choice = 0;
  e.is_dielectric = 0;
  // Equal voltages mean no gradient and no line of application points; reading one here would
  // swallow the subdivision line.
  if (e.volt1 == e.volt2) {
    e.gradient_dir = 0;
    e.dir_x = e.dir_y = e.dir_z = 0;
    return;
  }
  e.gradient_on = 1;
  e.specific_on = 1;
  // "direction p1 p2", or the older form "p1 p2", which means z.
  const FileLine& line = next();
  int direction = 0;
  // Three values are tried first: "1 0 20" is direction 1 from 0 to 20. "0 20" is one value short,
  // so it is read again as two points along z, which also overwrites whatever the first attempt
  // left in apply1 and apply2.
  if (fio::read_list(line.text, direction, e.apply1, e.apply2) != fio::IoStat::ok) {
    direction = 3;
    need(fio::read_list(line.text, e.apply1, e.apply2) == fio::IoStat::ok, line);
  }
  // A direction outside 1 to 3 becomes 0. No axis flag is then set, and test_end_zs returns at
  // once.
  e.gradient_dir = direction >= 1 && direction <= 3 ? direction : 0;
  e.dir_x = e.gradient_dir == 1 ? 1 : 0;
  e.dir_y = e.gradient_dir == 2 ? 1 : 0;
  e.dir_z = e.gradient_dir == 3 ? 1 : 0;
  if (e.type_word != "usr") test_end_zs(e, position, header_.allow_outside, state_, ui_);
}

// Takes four lines: the factor and three points. pass_over_stretch_lines relies on this count
// being the same for the types that cannot be stretched.
void EntryReader::read_stretch_parameters(Electrode& e) {
  e.stretch_on = 1;
  e.stretch_factor = read_value();
  e.stretch_from = read_point();
  e.stretch_to = read_point();
  e.stretch_mid = read_point();
}

// Stretch lines of a type that cannot be stretched (edi, usr): read past,
// so that the lines after them keep their places, and left out.
void EntryReader::pass_over_stretch_lines(const Electrode& e, const FileLine& subdivision_line) {
  // Reading into a throwaway record consumes the same four lines as a real stretch. Their numbers
  // must still be readable, or the entry is refused.
  Electrode ignored;
  read_stretch_parameters(ignored);
  state_.lines_misread = true;
  ui_.warning(c_format("Stretching cannot be used with electrodes of type   %s\n"
                       "(the 'x' in column 12 of line %d of the data file),\n"
                       "so its four stretching lines are left out.",
                       e.type_word.c_str(), subdivision_line.number));
}

void EntryReader::read_clip_parameters(Electrode& e) {
  const FileLine count_line = next();
  std::array<double, 1> count{};
  need(read_reals(count_line.text, count), count_line);
  // The count is read as a real number, so 0.1 is added before truncation: 2.9999999 gives 3
  // instead of 2.
  e.clip_count = static_cast<int>(count[0] + 0.1);
  e.clip_on = 1;
  // Tested before a plane is read, because the loop below uses the count to index clip_planes and
  // clip_kind.
  if (e.clip_count > max_clip_planes) refuse(count_line, "An electrode can have at most 6 clipping planes.");

  struct PlaneWord {
    const char* word;
    bool minimum;
    int axis;  // 0 x, 1 y, 2 z; -1 a general plane a, b, c, d
  };
  // All words are four characters wide, "min " and "max " with a trailing blank, so that one exact
  // comparison serves them all and the values start in column 5.
  static constexpr PlaneWord words[] = {{"min ", true, -1}, {"max ", false, -1}, {"xmin", true, 0},
                                        {"xmax", false, 0}, {"ymin", true, 1},   {"ymax", false, 1},
                                        {"zmin", true, 2},  {"zmax", false, 2}};
  for (int k = 0; k < e.clip_count; ++k) {
    const FileLine& line = next();
    std::string word = line.text.substr(0, std::min<std::size_t>(4, line.text.size()));
    // A line shorter than four characters is padded, so "min" alone is recognised as a plane word
    // and then refused for its missing values.
    word.resize(4, ' ');
    const PlaneWord* found = nullptr;
    for (const PlaneWord& w : words)
      if (word == w.word) found = &w;
    if (found == nullptr) {
      refuse(line, "A clipping-plane line must begin with min, max, xmin, xmax, ymin, ymax, zmin or zmax.");
    }
    auto& plane = e.clip_planes[static_cast<std::size_t>(k)];
    const std::string_view values = from_column(line.text, 5);
    if (found->axis < 0) {
      std::array<double, 4> abcd{};
      need(read_reals(values, abcd), line);
      plane = abcd;
    } else {
      std::array<double, 1> d{};
      need(read_reals(values, d), line);
      // A plane across an axis is stored in the general form: "zmin 5" becomes a, b, c, d = 0, 0,
      // 1, 5, with the kind marked as minimum.
      plane = {0.0, 0.0, 0.0, d[0]};
      plane[static_cast<std::size_t>(found->axis)] = 1.0;
    }
    e.clip_kind[static_cast<std::size_t>(k)] = {found->minimum ? 1 : 0, found->minimum ? 0 : 1};
  }
}

// Makes no test itself. The caller has already found the negative subdivision number that asks for
// clipping, and no plane lines are read for these types.
void EntryReader::test_clipping(const Electrode& e) {
  ui_.warning(c_format("Clipping cannot be used with electrodes of type   %s", e.type_word.c_str()));
}

// A subdivision number asks for at most as many segments as a run holds,
// and a side of a rectangle is cut into at most 999 parts; the line of a
// number beyond that is refused before anything of it is used.
void EntryReader::limit_subdivision(const FileLine& line, const Electrode& e, bool rectangle) const {
  // Both signs are limited, because a negative first number is a valid request for clipping and
  // its size counts just the same.
  const auto beyond = [](int n, int most) { return n < -most || n > most; };
  if (rectangle) {
    // A second number of 0 makes the first one a total for the whole rectangle, so "2000 0" is
    // held to the segment limit, whereas in "2000 5" the first number is held to the limit for one
    // side.
    const bool total = e.subdiv2 == 0;
    if (total ? beyond(e.subdiv1, most_segments)
              : beyond(e.subdiv1, most_rectangle_divisions) || beyond(e.subdiv2, most_rectangle_divisions)) {
      refuse(line, rectangle_limit_text);
    }
  } else if (beyond(e.subdiv1, most_segments) || beyond(e.subdiv2, most_segments)) {
    refuse(line, subdivision_limit_text);
  }
}

void EntryReader::read_subdivision(Electrode& e) {
  const std::string& w = e.type_word;
  // A copy, because the stretch lines are read before the warning that quotes this line's number.
  const FileLine line = next();
  e.stretch_on = 0;
  e.clip_on = 0;
  const bool stretch_mark = column(line.text, stretch_column) == 'x';

  if (w == "cyl" || w == "dis" || w == "con" || w == "usr" || w == "sph") {
    if (w == "sph") {
      need(fio::read_list(line.text, e.subdiv1) == fio::IoStat::ok, line);
    } else {
      need(fio::read_list(line.text, e.subdiv1, e.subdiv2) == fio::IoStat::ok, line);
    }
    // The limit is tested while the sign is still on the number and before any further line is
    // read.
    limit_subdivision(line, e, false);
    if (stretch_mark) {
      // The solver stretches no users-equation electrode.
      if (w == "usr") pass_over_stretch_lines(e, line);
      else read_stretch_parameters(e);
    }
    // A negative first number announces clipping planes: -8 is stored as 8 and the plane lines are
    // read. They stand after the stretch lines, so stretching has to be dealt with first.
    if (e.subdiv1 < 0) {
      e.subdiv1 = -e.subdiv1;
      read_clip_parameters(e);
    }
    return;
  }

  // The types with two numbers are the rectangular ones, so the same flag chooses the limits in
  // limit_subdivision.
  const bool two_numbers = w == "rec" || w == "rex" || w == "rey" || w == "rez" || w == "cre" || w == "ecr";
  if (two_numbers) {
    need(fio::read_list(line.text, e.subdiv1, e.subdiv2) == fio::IoStat::ok, line);
  } else {
    need(fio::read_list(line.text, e.subdiv1) == fio::IoStat::ok, line);
  }
  limit_subdivision(line, e, two_numbers);
  // The solver takes an 'x' in column 12 of an evenly divided disc as
  // stretching too.
  if (w == "edi" && stretch_mark) pass_over_stretch_lines(e, line);
  if (e.subdiv1 < 0) test_clipping(e);
}

// The colour of colouring by voltage: the first voltage number, or for an
// interface the number of voltages + 1, at most 15.
int EntryReader::colour_by_voltage(const Electrode& e) const {
  // With 3 voltages an interface gets colour 4; with 20 it gets 15.
  if (e.volt1 < 0) return std::min(voltage_count_ + 1, highest_interface_colour);
  return e.volt1;
}

void EntryReader::read_colour_by(Electrode& e, int position) {
  const int mode = header_.colouring_mode;
  // This colour stands when the header announces no colour lines; in that case no line is read and
  // the colouring mode plays no part.
  e.colour = colour_by_voltage(e);
  if (!header_.colour_letter_read) return;

  const FileLine& line = next();
  if (line.text.compare(0, 3, "col") == 0) {
    int number = 0;
    need(fio::read_list(from_column(line.text, colour_value_column), number) == fio::IoStat::ok, line);
    e.colour = number;
  } else {
    // The line is read again as the start of the next entry.
    state_.lines_misread = true;
    if (!state_.colour_warning_shown) {
      state_.colour_warning_shown = true;
      ui_.warning(
          "Error, a line giving the colour number of the electrode is expected,"
          "\nbut has not been found."
          "\nThis can happen for old versions of data files."
          "\nTry manually editing the data file to delete everything"
          "\non the 4th line of the data for this electrode,"
          "\nexcept the first letter at the beginning of the line."
          "\nOr have you forgotten to add the z's of the application points?");
    }
    // Giving the line back lets read_electrodes judge it as a possible type line or terminator.
    // The warning appears once per section, but lines_misread is set at each such entry.
    cursor_.unread();
  }
  // Modes 1 and 2 override the number just read, though the colour line has been consumed all the
  // same. In mode 2 the third electrode gets colour 3; other modes keep the number from the file.
  if (mode == 1) e.colour = colour_by_voltage(e);
  else if (mode == 2) e.colour = position;
}

void EntryReader::read_entry(const FileLine& type_line, const std::string& word, Electrode& e, int position) {
  // Columns 7 and 30 are counted from the start of the line.
  const std::string& text = type_line.text;
  e.even_division = 1;
  if (word == "dis" || word == "con" || word == "CON" || word == "COn") {
    e.even_division = column(text, division_column) == 'u' ? 0 : 1;
  }
  // Capitals in the type word carry the form: "SPH" is solid, "SPh" hollow and "sph" neither. This
  // has to be worked out from `word` before the lower-case copy loses the difference.
  e.solid = word == "SPH" || word == "CYL" || word == "CON" ? 1 : 0;
  e.hollow = word == "SPh" || word == "CYl" || word == "COn" ? 1 : 0;
  e.neither = e.solid == 0 && e.hollow == 0 ? 1 : 0;
  std::string lower = word;
  convert_to_lower(lower);
  // "use" is stored as "usr", so the code that follows has one word to compare with.
  e.type_word = lower == "use" ? "usr" : lower;

  if (static_cast<int>(text.size()) < comment_column) {
    e.comment.assign(1, ' ');
  } else {
    std::string comment(from_column(text, comment_column));
    // If the rest of the line is all blanks, the search returns npos and everything is erased; the
    // comment then becomes a single blank, as it does for a short line.
    comment.erase(0, comment.find_first_not_of(' '));
    if (comment.size() > comment_length) comment.resize(comment_length);
    if (comment.empty()) comment.assign(1, ' ');
    e.comment = comment;
  }

  // These four calls follow the order of the lines in the file and cannot be exchanged. The later
  // ones also use earlier results: test_end_zs needs the geometry, and the colour needs volt1.
  read_geometry(e);
  read_two_voltages(e, position);
  read_subdivision(e);
  read_colour_by(e, position);
}

// Whether the interfaces of the section are Neumann interfaces: a line of
// the section holds "neumann" in columns 25-31, as the run driver decides.
bool section_is_neumann(LineCursor& cursor) {
  // The look-ahead may run through the whole section, so both the place and the line number are
  // put back; otherwise entries would be lost or messages would name wrong lines.
  const std::size_t place = cursor.place();
  const int number = cursor.line_number();
  bool neumann = false;
  FileLine line;
  while (!neumann && cursor.next(line) && !is_terminator(line.text)) neumann = holds_neumann_word(line.text);
  cursor.return_to(place, number);
  return neumann;
}

}  // namespace

// Replaces a value close to a multiple of pi or a fraction pi/n, for n from 1 to 8, by the exact
// one, so that limits typed with few digits still meet exactly. 1.5708 times 2 is 3.1416, within
// 0.001 pi of pi, and becomes pi/2; -6.283 becomes -2 pi. Zero and values near none of these come
// back unchanged.
double fold_onto_pi(double value) {
  constexpr double pi = std::numbers::pi;
  const double sign = value >= 0.0 ? 1.0 : -1.0;
  const double a = std::fabs(value);
  double folded = value;
  // No early exit is needed: the targets lie much further apart than the tolerance, so a value can
  // match just one of them.
  for (int n = 1; n <= 8; ++n) {
    if (std::fabs(a / n - pi) < 0.001 * pi) folded = sign * n * pi;
    if (std::fabs(n * a - pi) < 0.001 * pi) folded = sign * pi / n;
  }
  return folded;
}

void test_end_zs(Electrode& e, int position, unsigned allow_outside, ElectrodeReadState& state, BuilderUi& ui) {
  if (e.gradient_dir < 1 || e.gradient_dir > 3) return;
  double low = 0.0;
  double high = 0.0;
  electrode_extent(e, e.gradient_dir, low, high);
  const auto same = [](double a, double b) { return std::fabs(a - b) < same_end; };
  // The points may be given in either order along the axis and still count as lying at the ends.
  const bool at_ends = (same(e.apply1, low) && same(e.apply2, high)) || (same(e.apply1, high) && same(e.apply2, low));
  e.at_ends = at_ends ? 1 : 0;
  e.specific_on = at_ends ? 0 : 1;

  // The flags above are set in any case; the header option and the earlier warning silence just
  // the message.
  if (allow_outside != 0 || state.end_zs_warning_shown) return;
  // The margin grows with the electrode: for an extent from 0 to 20 it is 0.002, so 20.001 passes
  // and 20.01 brings the warning.
  const double margin = outside_margin * (high - low);
  const auto outside = [&](double p) { return p < low - margin || p > high + margin; };
  if (outside(e.apply1) || outside(e.apply2)) {
    state.end_zs_warning_shown = true;
    ui.warning(c_format("In electrode number %u of type %s\n", static_cast<unsigned>(position), e.type_word.c_str()) +
               "the points of application of the voltages are outside the range of the electrode.\n"
               "This test can be disabled (for all the electrodes"
               "  -see end of /segments/advanced options");
  }
}

ReadResult read_electrodes(LineCursor& cursor, ElectrodeList& list, const header_info& header, int voltage_count,
                           ElectrodeReadState& state, BuilderUi& ui) {
  clear_electrodes(list);
  list.dielectric_count = 0;
  state.colour_warning_shown = false;
  state.lines_passed_over = false;
  state.lines_misread = false;
  // The search for the Neumann word has to run here, before the loop consumes lines, because one
  // marked line anywhere in the section applies to all its entries.
  EntryReader reader(cursor, header, voltage_count, state, ui, section_is_neumann(cursor));

  bool passing_over = false;
  FileLine line;
  try {
    for (;;) {
      if (!cursor.next(line)) throw EndOfFile{};
      // A blank line is skipped without ending a run of passed-over lines, so it does not cause a
      // second warning.
      if (line.text.find_first_not_of(" \t") == std::string::npos) continue;
      std::string word = leading_word(line.text);
      if (word == "end") return ReadResult::ok;
      const bool solid_form = word == "SPH" || word == "CYL" || word == "CON" || word == "SPh" || word == "CYl" ||
                              word == "COn";
      if (!(is_type_word(word) || word == "use" || solid_form)) {
        // A colour line where the header asks for none is passed over
        // quietly; any other line is reported once for each run of lines
        // passed over.
        if (word == "col" && !header.colour_letter_read) continue;
        if (!passing_over) {
          ui.warning(c_format("Warning, line %d of the data file does not begin an electrode:\n%s\n"
                              "It has been passed over, with the lines after it up to the next electrode.",
                              line.number, line.text.c_str()));
        }
        passing_over = true;
        state.lines_passed_over = true;
        continue;
      }
      passing_over = false;
      // Tested before the entry is read, which keeps the index used for storing within the array.
      // The electrodes already read stay in the list.
      if (electrode_list_full(list)) {
        ui.warning(electrodes_full_text);
        return ReadResult::stopped;
      }
      // Each entry starts from a fresh record, so nothing carries over from the one before. It is
      // stored after read_entry has finished; an exception in the middle therefore leaves no
      // half-read electrode in the list.
      Electrode e;
      reader.read_entry(line, word, e, list.count + 1);
      if (is_interface(e)) list.dielectric_count += 1;
      list.items[static_cast<std::size_t>(list.count)] = std::move(e);
      list.count += 1;
    }
  } catch (const EndOfFile&) {
    // Reached when the file ends inside an entry and also when the "end" line is missing. Complete
    // entries remain in the list.
    ui.warning(premature_end_text);
    return ReadResult::stopped;
  }
}

}  // namespace tyx::builder3d
