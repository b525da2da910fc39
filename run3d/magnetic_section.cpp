// The magnetic field section of the input data file: the list of magnetic
// field items (one header line each, whose first letter chooses the kind,
// then the item's value lines), the terminator line with the scale factors,
// and the ray reflection-symmetries line that follows when there are items.
// At its close the items are numbered into quarters and their constants are
// prepared for the magnetic field routine.
//
// Lengths in mm, currents in A, fields in T. Every value line is one
// free-format read, which may run over several lines; the rest of its last
// line is a comment.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "fields3d/magnetic_field.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"

namespace tyx::mainpr {

namespace {

// Turns the magnetic lines of the data file into the item arrays, scale factors and prepared
// elements of the run state. One MagneticSectionReader serves one pass: its loop sends each header
// line to the item reader until the letter 'n' arrives, then handles the terminator and closes the
// section. Item values are read straight into the state's arrays, and the checks that follow may
// correct them in place, so preparation must come last. A refusal does not return to the loop; it
// leaves through one of the stop routines.
constexpr int unit2 = channel::info_box;
constexpr int unit4 = channel::input_data;
constexpr int unit7 = channel::ray_output;

// Hoops or straight pieces of one item at most: an item beyond that would
// take more memory and time than any field evaluation can afford.
constexpr int most_parts = 1000000;

// The kind code of a header letter; 0 for a letter that names no item.
int kind_of(char letter) {
  switch (letter) {
    case 'o': return magnetic_kind::user;
    case 'u': return magnetic_kind::uniform;
    case 'h': return magnetic_kind::hoop;
    case 's': return magnetic_kind::solenoid;
    case 'c': return magnetic_kind::coiled_solenoid;
    case 'l': return magnetic_kind::straight;
    case 'd': return magnetic_kind::dipole;
    case 'a': return magnetic_kind::arc;
    case 'e': return magnetic_kind::helix;
    case 'g': return magnetic_kind::grid_3d;
    case 'i': return magnetic_kind::grid_3d_incomplete;
    case 'x': return magnetic_kind::grid_2d;
    case 'y': return magnetic_kind::grid_2d_incomplete;
    default: return 0;
  }
}

// The words that name an item's kind in its refusals.
std::string kind_words(int kind) {
  switch (kind) {
    case magnetic_kind::uniform: return "a uniform field";
    case magnetic_kind::hoop: return "a current hoop";
    case magnetic_kind::solenoid: return "a solenoid";
    case magnetic_kind::coiled_solenoid: return "a coiled solenoid";
    case magnetic_kind::straight: return "a straight length of current";
    case magnetic_kind::dipole: return "a point magnetic dipole";
    case magnetic_kind::arc: return "an arc of current";
    case magnetic_kind::helix: return "a solenoid of type 2";
    default: return "a magnetic field item";
  }
}

// Holds references into the run state, so nothing has to be copied back at the end. Its own data
// are the running item count and the grid flag, which start afresh with each object; use a new
// object for each section.
class MagneticSectionReader {
 public:
  MagneticSectionReader(Session& session, Run3DState& state)
      : session_(session),
        state_(state),
        m_(state.magnetic_items),
        scale_(state.magnetic_scale),
        grid_(state.magnetic_field.grid) {}

  // The published item_count is 0 while lines are being read and receives count_ only in
  // close_section, so a stop halfway leaves no half-read items counted.
  void read() {
    // Section start.
    m_.item_count = 0;
    // Stays 'n' unless an item is read. The terminator looks at it to decide whether a ray
    // reflections line follows.
    scale_.magnetic_field_present = 'n';
    m_.differentiation_length = 0.0;
    scale_.ray_compounding = 'c';
    while (true) {
      const std::string line = read_input_line(session_, state_, 120);
      const char letter = column(line, 1);
      if (letter == 'n') {
        terminator(line);
        break;
      }
      const int kind = kind_of(letter);
      if (kind == 0) wrong_letter();
      // Tested after the terminator and the letter, so a full list can still be ended by 'n', and
      // an unknown letter is reported as such even when the list is full.
      if (count_ == MagneticItems::max_items) list_overfull();
      read_item(kind, line);
      // Tells the user as soon as the last place is taken. This is no error: the loop goes round
      // again for the terminator line.
      if (count_ == MagneticItems::max_items) {
        report("No more selections from magnetic field menu allowed");
      }
    }
    close_section();
  }

 private:
  // ---- messages ----

  // A report to the information box, and to the ray output file when it
  // takes worded lines.
  void report(std::string_view text) {
    session_.units.write(unit2, text);
    if (state_.general.output_headers == 1 && session_.units.is_open(unit7)) session_.units.write(unit7, text);
  }

  // The I3 field is three characters wide, so item 7 reads "Item number  7 in the list of magnetic
  // fields" and the highest number, 500, still fits.
  static std::string item_heading(int k) {
    return fio::write("('Item number',I3,' in the list of magnetic fields')", k);
  }

  [[noreturn]] void item_error(int k, std::string_view text) {
    stop_with_message(session_, state_, item_heading(k) + "\n" + std::string(text));
  }

  [[noreturn]] void wrong_letter() {
    MessageLines& lines = state_.values.message_lines;
    CLEAR_S(lines);
    const std::string text =
        "An incorrect letter appears in the data file for the type of magnetic field.\n"
        "Has the wrong number of applied voltages been entered by manual editing?";
    if (session_.units.is_open(unit7)) session_.units.write(unit7, text);
    lines.set_records(1, text);
    STOP_MESSAGE2(session_, lines);
  }

  // An item after the 500th: the list is full.
  [[noreturn]] void list_overfull() {
    stop_with_message(session_, state_,
                      "No more selections from magnetic field menu allowed:\n"
                      "the list of magnetic fields holds at most 500 items.");
  }

  // ---- value lines ----

  // One free-format read of `count` values into rows first.. of item k's
  // values (of its coordinates when `into_coords`), followed by its number
  // of turns when `turns` is given.
  void read_values(int k, int count, bool into_coords, int first = 1, bool turns = false) {
    // The targets point into the state's arrays and are filled in file order, with the number of
    // turns last in the same read. For example, first = 7 and count = 3 fills coordinates 7, 8 and
    // 9 of the item.
    std::vector<fio::InTarget> targets;
    for (int j = 0; j < count; ++j) {
      targets.emplace_back(into_coords ? &m_.item_coords(first + j, k) : &m_.item_values(first + j, k));
    }
    if (turns) targets.emplace_back(&m_.item_turns(k));
    const fio::IoStat status = fio::read_list(session_.units.source(unit4), std::span<const fio::InTarget>(targets));
    if (status != fio::IoStat::ok) FORMAT_ERROR_STOP(session_, state_, status);
  }

  Vec3 point(int k, int first) const {
    return {m_.item_coords(first, k), m_.item_coords(first + 1, k), m_.item_coords(first + 2, k)};
  }
  void set_point(int k, int first, const Vec3& p) {
    m_.item_coords(first, k) = p.x;
    m_.item_coords(first + 1, k) = p.y;
    m_.item_coords(first + 2, k) = p.z;
  }
  // The two points of the item are closer than 1e-5 mm (squared distance
  // below 1e-10 mm^2), so that they define no direction.
  bool points_coincide(int k) const { return norm2(point(k, 4) - point(k, 1)) < 1e-10; }

  // ---- items ----

  void read_item(int kind, const std::string& header) {
    const char letter = column(header, 1);
    const bool grid = kind >= magnetic_kind::grid_3d && kind <= magnetic_kind::grid_2d_incomplete;
    // Refused before the item takes a number, hence count_ + 1 in the message. The grid settings
    // in the state describe a single file, which a second grid would overwrite.
    if (grid && grid_seen_) {
      item_error(count_ + 1,
                 "is a second grid of magnetic field values, but the magnetic field\n"
                 "of a run can be taken from one grid file only.");
    }
    if (kind == magnetic_kind::user) state_.services->LOADLIB(session_, state_);
    if (grid) start_grid(letter, column(header, 2));

    // From here the item owns column k of the arrays. Numbers start at 1 and follow the order of
    // the data file, which lets the user find the item that a message names.
    const int k = ++count_;
    m_.item_kind(k) = kind;
    scale_.magnetic_field_present = 'y';
    switch (kind) {
      case magnetic_kind::user:
        read_values(k, 6, false);
        read_values(k, 6, true);
        read_test_line();
        // User items return here, and grid items in the default branch, without the
        // finite-constants test below: their field does not come from constants worked out from
        // the typed values.
        return;
      case magnetic_kind::uniform:
        read_values(k, 1, false);
        read_values(k, 6, true);
        if (points_coincide(k)) item_error(k, "is a uniform field, but the direction vector has zero length.");
        break;
      case magnetic_kind::hoop:
        read_values(k, 2, false);
        read_values(k, 6, true);
        if (points_coincide(k)) item_error(k, "is a current hoop, but the point on its axis is at its centre.");
        break;
      case magnetic_kind::solenoid:
        read_values(k, 3, false, 1, true);
        read_values(k, 6, true);
        check_solenoid(k);
        break;
      case magnetic_kind::coiled_solenoid:
        read_values(k, 3, false, 1, true);
        read_values(k, 6, true);
        // The third point, in coordinates 7 to 9, is the centre of the circle along which the
        // solenoid is bent. It has a value line of its own after the two ends.
        read_values(k, 3, true, 7);
        check_coiled_solenoid(k);
        break;
      case magnetic_kind::straight:
        read_values(k, 1, false);
        read_values(k, 6, true);
        if (points_coincide(k)) item_error(k, "is a straight length of current, but its two ends are at one point.");
        break;
      case magnetic_kind::dipole:
        read_values(k, 1, false);
        read_values(k, 6, true);
        if (points_coincide(k)) {
          item_error(k, "is a point magnetic dipole, but the other point on its axis\nis at the dipole.");
        }
        break;
      case magnetic_kind::arc:
        read_values(k, 6, false);
        read_values(k, 6, true);
        check_arc(k);
        break;
      case magnetic_kind::helix:
        read_values(k, 6, false);
        check_helix(k);
        break;
      default: read_grid_item(k); return;
    }
    // Whatever the checks above let pass must give finite constants.
    if (!all_finite(prepared_item(m_, k))) {
      item_error(k, "is " + kind_words(kind) + " whose values give no magnetic field that can be calculated.");
    }
  }

  // The coincidence test comes first because the spacing below is taken from the distance between
  // the ends. At least 2 turns are needed, and this also keeps the division by N away from zero.
  void check_solenoid(int k) {
    const int N = m_.item_turns(k);
    if (points_coincide(k)) item_error(k, "is a solenoid, but its two ends are at one point.");
    if (N < 2) item_error(k, "is a solenoid of type 1, but it has fewer than 2 turns.");
    if (N > most_parts) item_error(k, "is a solenoid of type 1 of more than 1000000 turns.");
    if (state_.values.printing_level == 2) {
      // Spacing per turn divided by the radius. Ends 100 mm apart with 20 turns of radius 10 mm
      // give 100 / 20 / 10 = 0.5, which is above 0.1 and is reported; the item is accepted all the
      // same.
      const double ratio = norm(point(k, 4) - point(k, 1)) / N / m_.item_values(2, k);
      if (ratio > 0.1) report(fio::write("('Warning -ratio of solenoid spacing to radius is high',F6.2)", ratio));
    }
  }

  // Works on the two distances from the centre: both must be non-zero, then the second is made
  // equal to the first, and only then can the angle between the ends be judged.
  void check_coiled_solenoid(int k) {
    const Vec3 C = point(k, 7);
    const Vec3 e1 = point(k, 1);
    Vec3 e2 = point(k, 4);
    const double d1_squared = norm2(C - e1);
    const double d2_squared = norm2(C - e2);
    if (d1_squared <= 0.0 || d2_squared <= 0.0) {
      item_error(k, "is a coiled solenoid, but the centre of the circleis at one end of the solenoid.");
    }
    const double d1 = std::sqrt(d1_squared);
    const double d2 = std::sqrt(d2_squared);
    if (std::fabs(d1 - d2) / (2.0 * d1) > 0.001) {
      warn_with_message(session_, state_,
                        item_heading(k) +
                            "\nis a coiled solenoid, but the distances of the two ends\n"
                            "from the centre of the circle differ by more than 0.1percent,\n"
                            "so the distance to the second end has been adjusted.");
    }
    // Done whether or not the warning was given, so that both ends lie on one circle. With the
    // centre at the origin and the first end 10 mm away, a second end at (0, 10.01, 0) is stored
    // as (0, 10, 0).
    e2 = C + (e2 - C) * (d1 / d2);
    set_point(k, 4, e2);
    // Both arms now have length d1, so this quotient is the cosine of the arc's angle. It is 0 at
    // 90 degrees and negative beyond; without the adjustment above it would not be a true cosine.
    const double c = dot(C - e1, C - e2) / d1_squared;
    if (c < 0.0) item_error(k, "is a coiled solenoid, but the angle of the arc is greater than 90 degrees.");
    // Ends in one direction from the centre: the arc has no length.
    if (c >= 1.0) {
      item_error(k, "is a coiled solenoid, but its two ends lie in the same direction\nfrom the centre of the circle.");
    }
    if (m_.item_turns(k) > most_parts) item_error(k, "is a coiled solenoid of more than 1000000 turns.");
  }

  // Value 2 is the stated radius and values 4 to 6 are the centre. Ends that nearly fit are moved
  // onto the circle in the stored item, so later code finds them exactly at the radius, apart from
  // rounding.
  void check_arc(int k) {
    const double R = std::fabs(m_.item_values(2, k));
    // The sign of a typed radius is dropped in the stored item too, so -10 is treated as 10 from
    // here on.
    m_.item_values(2, k) = R;
    const Vec3 C{m_.item_values(4, k), m_.item_values(5, k), m_.item_values(6, k)};
    const double d1 = norm(C - point(k, 1));
    const double d2 = norm(C - point(k, 4));
    // A radius of 0 can match no distance.
    if (R == 0.0 || std::fabs(1.0 - d1 / R) > 0.05 || std::fabs(1.0 - d2 / R) > 0.05) {
      stop_with_message(session_, state_,
                        "Distances of ends of arc of current from centre of circle\n"
                        "and more than 5 percent different from the stated radius.");
    }
    // Each end moves along its own line from the centre. With R = 10, an end at 10.4 mm is 4
    // percent out and is moved to 10, while one at 10.6 mm has been refused above. The same test
    // rules out d1 or d2 being zero here.
    const Vec3 e1 = C + (point(k, 1) - C) * (R / d1);
    const Vec3 e2 = C + (point(k, 4) - C) * (R / d2);
    set_point(k, 1, e1);
    set_point(k, 4, e2);
    const double product = dot(e1 - C, e2 - C);
    // The product is R squared times the cosine of the enclosed angle, so the limit of -0.999
    // refuses angles above about 177.4 degrees. Near 180 degrees the two ends and the centre are
    // almost in line and no longer fix the plane of the arc.
    if (product < -0.999 * R * R) {
      stop_with_message(session_, state_, "The enclosed angle of the arc of current\nis too near to 180 degrees.");
    }
    // Tested after the move, since ends typed apart can become one: with the centre at the origin
    // and R = 10, (9.8, 0, 0) and (10.2, 0, 0) both become (10, 0, 0).
    if (product / (R * R) >= 1.0)
      item_error(k, "is an arc of current, but its two ends are at one point of the circle.");
  }

  void check_helix(int k) {
    // The 0.001 stops a value just below a whole number from losing one: 2.9995 counts as 3 coils.
    // At least 8 pieces are counted for each coil, so 3 coils with 10 pieces requested count as
    // 24.
    const double coils = std::max(1.0, std::trunc(m_.item_values(3, k) + 0.001));
    const double pieces = std::max(std::trunc(m_.item_values(4, k) + 0.001), 8.0 * coils);
    // Compared as doubles, so a huge input cannot overflow an integer. The negated form also
    // refuses a piece count that is not a number, for which every ordinary comparison is false.
    if (!(pieces <= most_parts)) item_error(k, "is a solenoid of type 2 of more than 1000000 straight pieces.");
  }

  // ---- user and grid items ----

  void start_grid(char letter, char second) {
    // The condition covers both letters: 'i' and 'y' always ignore missing grid values, whereas
    // 'g' and 'x' do so only with an 'i' in the second column of the header.
    grid_.grid_ignore_missing = letter == 'i' || letter == 'y' ? 1 : 0;
    grid_.grid_repeat_warned = 0;
    if ((letter == 'g' || letter == 'x') && second == 'i') grid_.grid_ignore_missing = 1;
  }

  // The grid file must exist: a missing file is reported, never created.
  void read_grid_item(int k) {
    const std::string name = first_word(read_input_line(session_, state_, 128));
    // The channel may still hold the grid file of an earlier run, so it is released before the new
    // name is opened on it.
    session_.units.close(channel::magnetic_grid);
    const fio::IoStat status = session_.units.open(channel::magnetic_grid, name, {fio::OpenStatus::old});
    // Set before the status is looked at, so the request to read the grid again stands even if the
    // opening fails and the run stops.
    grid_.grid_reread = 1;
    if (status != fio::IoStat::ok) open_failure_stop(session_, state_, name);
    grid_.grid_file_name = name;
    grid_.outside_warned = 0;
    grid_.print_level = state_.values.printing_level;
    grid_seen_ = true;
    // A grid item has no value lines of its own, so its first six values and coordinates get a
    // fixed 1.0 instead of whatever an earlier run left there.
    for (int j = 1; j <= 6; ++j) {
      m_.item_values(j, k) = 1.0;
      m_.item_coords(j, k) = 1.0;
    }
    read_test_line();
  }

  // The differentiation length (mm) and tolerance of the divergence-and-curl
  // test of a user field.
  void read_test_line() {
    // Grid items use this line as well. There is one length and one tolerance for the whole list,
    // so the line of the last user or grid item prevails.
    double& length = m_.differentiation_length;
    double& tolerance = m_.field_test_tolerance;
    read_input_values(session_, state_, length, tolerance);
    const double reference = state_.values.general_reference_length;
    // A length that is zero, negative or tiny beside the reference length is replaced. With a
    // reference of 200 mm, anything below 0.0002 mm becomes 0.2 mm.
    if (1e-6 * reference > length) length = 0.001 * reference;
    if (tolerance < 1e-8) tolerance = 0.01;
    if (tolerance >= 1.0) {
      report(
          "User-supplied magnetic field routine will not be tested for zero divergence\n"
          "and curl, when called in first part of program, for outputting potentials\n"
          "or fields along a line or in a grid");
      // Any tolerance of 1 or more means no test and is stored as the single value 10.
      tolerance = 10.0;
    }
  }

  // ---- terminator, reflections, close ----

  void terminator(const std::string& line) {
    AppliedVoltages& a = state_.voltages;
    const int V = a.voltage_line_count;
    const int level = state_.values.printing_level;
    const bool headers = state_.general.output_headers == 1;
    // Factors of 1 and cleared flags come first, so a terminator without 's' or 'c' in column 3
    // leaves the field unscaled whatever the previous run used.
    scale_.scale_factor = {1.0, 1.0, 1.0, 1.0, 1.0};
    scale_.total_scaling = 0;
    scale_.quarter_scaling = 0;

    const char mode = column(line, 3);
    if (mode == 's' && count_ == 0) {
      // The line is still in the file and must be taken, or the next section would read the factor
      // as its own first line.
      read_input_line(session_, state_, 1);  // a factor that nothing uses
    } else if (mode == 's') {
      read_input_values(session_, state_, scale_.scale_factor[4]);
      const double f = scale_.scale_factor[4];
      if (level >= 0) {
        session_.units.write(unit2, fio::write("(/'Total magnetic field has been scaled by ',1P,E11.3/)", f));
        if (session_.units.is_open(unit7)) {
          session_.units.write(unit7, headers ? fio::write("(/'Total magnetic field has been scaled by ',1P,E11.3/)", f)
                                              : fio::write("(/1P,E11.3/)", f));
        }
      }
      scale_.total_scaling = 1;
      // The factor is stored as one more entry after the V applied voltages, and the slot records
      // which element of scale_factor, counted from 1, that entry stands for. voltage_line_count
      // itself is not changed here.
      a.voltage(V + 1) = f;
      scale_.scale_factor_slot(V + 1) = 1;
      scale_.scale_factor[0] = f;
    } else if (mode == 'c') {
      std::array<double, 5>& f = scale_.scale_factor;
      read_input_values(session_, state_, f[0], f[1], f[2], f[3]);
      if (level >= 0) {
        static const fio::Format worded(
            "(/'The 4 components (quarters) of the magnetic field ','have been scaled by '/1P,4E11.3/)");
        session_.units.write(unit2, fio::write(worded, f[0], f[1], f[2], f[3]));
        if (session_.units.is_open(unit7)) {
          session_.units.write(unit7, headers ? fio::write(worded, f[0], f[1], f[2], f[3])
                                              : fio::write("(/1P,4E11.3/)", f[0], f[1], f[2], f[3]));
        }
      }
      scale_.quarter_scaling = 1;
      for (int j = 1; j <= 4; ++j) {
        // With V = 3, the four quarter factors become voltage entries 4 to 7 with slots 1 to 4.
        // The slots count from 1 and the array f from 0, hence j - 1.
        scale_.scale_factor_slot(V + j) = j;
        a.voltage(V + j) = f[static_cast<std::size_t>(j - 1)];
      }
    }
    // Comes after the factors because the reflections line follows the factor line in the file.
    // Without items that line is not expected and nothing is read.
    if (scale_.magnetic_field_present == 'y') read_ray_reflections();
  }

  void read_ray_reflections() {
    std::string record;
    fio::IoStat status = session_.units.read_record(unit4, record);
    std::array<int, 4>& r = state_.ray_limits.ray_reflection;
    std::string compounding;
    if (status == fio::IoStat::ok) {
      // Fixed columns: four digits and a letter, with one skipped character between them, so
      // "1,0,1,0,n" gives 1, 0, 1, 0 and 'n'. Any failure here counts as a bad value, while a
      // failure to get the record at all keeps its own status.
      status = fio::read("(I1,1X,I1,1X,I1,1X,I1,1X,A1)", record, r[0], r[1], r[2], r[3], compounding);
      if (status != fio::IoStat::ok) status = fio::IoStat::bad_value;
    }
    if (status != fio::IoStat::ok) FORMAT_ERROR_STOP(session_, state_, status, FormatAdvice::ray_symmetries);
    // Only a small 'n' switches compounding off; a blank or any other letter means 'c'.
    scale_.ray_compounding = compounding == "n" ? 'n' : 'c';

    for (int j = 0; j < 4; ++j) {
      const int reflection = r[static_cast<std::size_t>(j)];
      if (reflection < 0 || reflection > 1) {
        MessageLines& lines = state_.values.message_lines;
        CLEAR_S(lines);
        write_message_everywhere(session_, lines,
                                 "Incorrect reflection numbers for rays in a\n"
                                 "magnetic field -must be 0 or 1\n"
                                 "Search for \"rays, reflections...\" in the Help menu.");
        lines.set(4, "Last data line is:  ");
        // The record has already been consumed, so the channel steps back one line and reads it
        // again to show the user the line as typed, cut or filled to 79 characters.
        session_.units.backspace(unit4);
        std::string again;
        if (session_.units.read_record(unit4, again) != fio::IoStat::ok) again.clear();
        lines.set(5, fixed_text(again, 79));
        STOP_MESSAGE2(session_, lines);
      }
      // A reflection may be 0 where the electrodes have that symmetry, but it cannot be 1 where
      // they lack it. The four numbers are matched one by one with the electrode symmetries.
      if (reflection != 0 && state_.values.reflection_symmetry[static_cast<std::size_t>(j)] == 0) {
        stop_with_message(session_, state_,
                          "Rays reflections in a magnetic field cannot be more\n"
                          "symmetric than electrodes.\n"
                          "Search for \"rays, reflections...\" in the Help menu.");
      }
    }
  }

  void close_section() {
    // Set before the preparation below, which is handed the items without a separate count.
    m_.item_count = count_;
    number_items_into_quarters(scale_, count_);
    prepare_magnetic_elements(m_, state_.magnetic_field.elements);
  }

  Session& session_;
  Run3DState& state_;
  MagneticItems& m_;
  MagneticScale& scale_;
  MagneticGridData& grid_;
  int count_ = 0;
  bool grid_seen_ = false;
};

}  // namespace

void read_magnetic_section(Session& session, Run3DState& state) { MagneticSectionReader(session, state).read(); }

}  // namespace tyx::mainpr
