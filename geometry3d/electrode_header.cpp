// The four header lines of the electrode section: reflection symmetries,
// number of voltages, reading tolerances and the inscribing letter.
#include <cmath>

#include "common/constants.hpp"
#include "common/fortran_format.hpp"
#include "geometry3d/data_line_helpers.hpp"
#include "geometry3d/electrode_record.hpp"
#include "geometry3d/processed_data_file.hpp"
#include "geometry3d/reader_messages.hpp"

namespace tyx::reader {

namespace {

constexpr double smallest_consistency_error = 1e-8;
constexpr double largest_side_ratio = 20.0;
constexpr double recommended_side_ratio_limit = 10.0;

void read_symmetry_line(ReaderCall& call) {
  Session& session = call.session;
  const std::string line = read_text_line(call, FormatHint::plain, 72);
  SymmetryArray& s = call.symmetry;
  read_from_text(call, FormatHint::plain, line, s[0], s[1], s[2], s[3]);

  ReflectionSymmetry& rs = call.state.reflection;
  const char letter = line[13];
  rs.six_fold_code = letter == 'h' ? -6 : (letter == 'H' ? 6 : 0);
  write_symmetry_echo(session, {s[0], s[1], s[2], s[3]}, letter);

  if (rs.six_fold_code != 0) {
    rs.full_turn = two_pi;
    rs.sector_angle = rs.full_turn / std::abs(rs.six_fold_code);
  }

  if (s[3] != 0 && (s[0] == 0 || s[1] == 0)) {
    report_error(session,
                 "Cannot have x=y as a plane of symmetry unless both\n"
                 "the x=0 and y=0 planes are also planes of symmetry.");
  }

  // The codes, image counts and signs of each plane, and whether any of
  // x=0, y=0, z=0 is a plane of reflection.
  for (int p = 0; p < 4; ++p) rs.set_plane(p, s[p]);
  rs.image_factor = {1.0, -1.0};
  if (rs.reflection_present == 1) {
    s[4] = 1;
    if (s[0] == 1 && s[1] == 1) s[7] = 1;
    if (s[0] == 1 && s[2] == 1) s[6] = 1;
    if (s[1] == 1 && s[2] == 1) s[5] = 1;
  }

  if (call.printing_level >= 0) {
    write_info(session, " ", false);
    const char* names[] = {"x=0", "y=0", "z=0", "x=y"};
    for (int p = 0; p < 4; ++p) {
      if (s[p] == 0) continue;
      const bool anti = p < 3 ? s[p] != 1 : s[p] == -1;
      if (p == 3 && !anti && s[p] != 1) continue;
      const std::string text = std::string(names[p]) + " plane: geometry symmetric and voltages " +
                               (anti ? "anti-symmetric" : "symmetric");
      write_info(session, text, call.records.output_headers == 1);
    }
  }
}

void read_voltage_line(ReaderCall& call) {
  Session& session = call.session;
  const std::string line = read_text_line(call, FormatHint::plain);
  int count = 0;
  if (fio::read("(I4)", std::string_view(line).substr(0, 4), count) != fio::IoStat::ok)
    report_unreadable(call, FormatHint::plain, fio::IoStat::bad_value);
  call.voltage_count = count;
  call.state.time_dependence = line[5];
  write_voltages_echo(session, count, line[5]);
  if (count > max_voltages) {
    report_error(session, "Number of voltages cannot exceed " + int_field(max_voltages, 4) +
                              "\nSearch for \"maximum...\" in the Help menu.");
  }
}

void read_consistency_line(ReaderCall& call) {
  Session& session = call.session;
  ElectrodeHeader& h = call.records.header;
  // Two reals and an optional integer; a missing or non-integer third value
  // means 0. Only the text of this line is read, so that an absent third
  // value never takes a value from the line after it.
  const std::string line = read_text_line(call, FormatHint::plain);
  double error = 0.0;
  double ratio = 0.0;
  int allow = 0;
  if (fio::read_list(line, error, ratio, allow) != fio::IoStat::ok) {
    allow = 0;
    if (fio::read_list(line, error, ratio) != fio::IoStat::ok) {
      // The values may go on over the next line, as free format allows.
      session.units.backspace(channel::input_data);
      read_values(call, FormatHint::plain, error, ratio);
    }
  }
  h.allow_outside = allow;
  h.allow_outside_flag = allow == 1 ? 1 : 0;
  h.consistency_error = std::fabs(error);

  if (h.consistency_error < smallest_consistency_error) {
    report_error(session,
                 "Inaccuracy for consistency checks for reading\n"
                 "and testing data is too small.\n"
                 "Search for \"consistency...\" in the Help menu.");
  }
  // The limits apply to the magnitude: a negative ratio is used as its
  // magnitude and must not pass the tests on its sign.
  const double ratio_size = std::fabs(ratio);
  if (ratio_size > largest_side_ratio) {
    report_error(session,
                 "The maximum allowed ratio of the lengths of the sides of\n"
                 "rectangular segments is 20,\n"
                 "and the maximum ratio of the base length and height of\n"
                 "triangular segments is also 20.\n"
                 "Search for \"maximum aspect ratio\" in the Help menu.");
  }
  if (ratio_size > recommended_side_ratio_limit && call.printing_level == 2) {
    report_warning(session,
                   "The maximum allowed ratio of the lengths of the sides of\n"
                   "rectangular segments is greater than 10,\n"
                   "and the maximum ratio of the base length and height of\n"
                   "triangular segments is also greater than 10.\n"
                   "The recommended maximum is 5.\n"
                   "Are you sure that you want to use a larger ratio?\n"
                   "Search for \"maximum aspect ratio\" in the Help menu.\n"
                   "This message does not appear at lower printing levels.");
  }
  // The ratio as read goes into the echo; its magnitude is used.
  write_tolerances_echo(session, h.consistency_error, ratio, h.allow_outside);
  call.state.max_side_ratio = ratio_size;
}

void read_inscribing_line(ReaderCall& call) {
  std::string line = read_text_line(call, FormatHint::plain);
  std::string remainder;
  PARSE_STRING(call.session, line, 1, remainder);
  stop_if_aborted(call);
  const char letter = line[0];
  if (letter != 'a' && letter != 'n' && letter != 's') {
    report_error(call.session,
                 "Letter for inscribing correction is not a or s or n\n"
                 "Search for \"inscribing...\" in the Help menu.");
  }
  call.records.header.inscribing_letter = letter;
}

}  // namespace

void read_header(ReaderCall& call) {
  read_symmetry_line(call);
  read_voltage_line(call);
  read_consistency_line(call);
  read_inscribing_line(call);
  call.cancelled_count = 0;
}

}  // namespace tyx::reader
