// The line groups of one straight section or circular arc (ends, centre),
// the voltage numbers and points of application, the subdivision line with
// its stretch lines, and the checks of each against the symmetry planes and
// the reading inaccuracy; the electrode record they give.
#include <algorithm>
#include <cmath>

#include "common/fortran_format.hpp"
#include "common/whole_numbers.hpp"
#include "geometry2d/electrode_section_call.hpp"
#include "geometry3d/data_line_helpers.hpp"
#include "geometry3d/format_error_report.hpp"
#include "geometry3d/reader_messages.hpp"

namespace tyx::geometry2d::section {

namespace {

using reader::exp_fields;
using reader::int_field;

// Reads the line groups of one straight section or arc from the input data file, checks them and
// turns them into a numeric record of the segment table. The stages share one SectionCall, whose
// Electrode holds the values in hand, and READ_PRIMARY calls them in a fixed order. Ends and
// geometry come first, because they give the length and the tolerance t0 that the voltage checks
// and the zero-voltage flags use. The voltage numbers, the subdivision line and the flags follow.
// store_record comes last and keeps the second end for a touching successor.
std::string e81(double v) { return fio::write("(1P,E8.1)", v); }

// Reads two reals (r, z) from the next line.
std::array<double, 2> read_point(SectionCall& call, bool voltage_hint = false) {
  const std::string line = read_line(call);
  std::array<double, 2> p{};
  read_from(call, line, voltage_hint, p[0], p[1]);
  return p;
}

double distance(const std::array<double, 2>& a, const std::array<double, 2>& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1]);
}

// Errors about the subdivision line name that line, also when stretch lines
// have been read after it.
[[noreturn]] void subdivision_error(SectionCall& call, const std::string& text, int heading_line) {
  // A stretched electrode has four more lines behind its subdivision line: the factor, the two
  // axis points and the middle point. Stepping back over exactly these four makes the subdivision
  // line the last one read again, so the count must follow read_subdivision if its line group
  // changes.
  if (call.e.stretch_letter == 'x') {
    for (int i = 0; i < 4; ++i) call.session.units.backspace(channel::input_data);
  }
  reader::report_error_with_lines(call.session, text, heading_line, 1, true);
}

const char* subdivision_help = "Search for \"subdivision...\" or \"segments...\" in the Help menu";

}  // namespace

// The touch line (optional) and the ends; an arc's centre.
void read_ends(SectionCall& call) {
  Session& session = call.session;
  Electrode& e = call.e;
  std::string line = read_line(call);
  std::string rest;
  PARSE_STRING(session, line, 1, rest);
  // The first line may be an optional touch line. A 't' takes the first end from the previous
  // electrode and an 'n' line is simply used up; with another first letter the line already holds
  // the first end and has to be read again.
  if (line[0] == 't') {
    // READ_PRIMARY raises the count before it calls this function, so the first electrode arrives
    // here with a count of 1. Cancelled electrodes give their number back, so a touch is refused
    // as well when every electrode before this one was cancelled.
    if (call.electrode_count <= 1) reader::report_error(session, "The first electrode cannot touch the previous one!");
    if (call.previous_letter == 'u') {
      reader::report_error(session,
                           "The touch option cannot be used if the previous  electrode\n"
                           "is defined by users equations");
    }
    // This is the second end as it was entered, saved by store_record before it orders the ends. A
    // cancelled electrode does not reach store_record, so after one the touch joins on to the last
    // electrode that was kept.
    e.first = call.previous_second;
  } else {
    if (line[0] != 'n') session.units.backspace(channel::input_data);
    e.first = read_point(call);
  }
  e.second = read_point(call);
  if (e.letter == 'c' || e.letter == 'n') e.centre = read_point(call);
  // Unlike electrode_count, the position is not taken back when an electrode is cancelled. It
  // therefore names the same place in the input data from run to run, as the index into the
  // subdivision memory requires, and it can grow larger than the number of electrodes kept.
  call.position += 1;
  if (call.position > most_segments_2d) {
    reader::report_error(session,
                         "The electrode section holds more than 1500 electrodes (cancelled\n"
                         "electrodes counted), more than a run can number.");
  }
  e.position = call.position;
}

// The checks of an electrode's ends against the planes and the reading
// inaccuracy, with the length, the reference length and an arc's radius.
void check_geometry(SectionCall& call) {
  Session& session = call.session;
  Electrode& e = call.e;
  const double x = call.x;
  const bool arc = e.letter == 'c' || e.letter == 'n';
  double& r1 = e.first[0];
  double& z1 = e.first[1];
  double& r2 = e.second[0];
  double& z2 = e.second[1];

  // Both z values must be clear of zero before the ratio is formed, which keeps the division
  // defined and lets an end lie on the plane. Ends at z = -1 and z = 2 give -0.5 and are refused;
  // ends at 0 and 2 pass.
  if (call.signs[1] == -1 && std::fabs(z1) >= 1.0e-6 && std::fabs(z2) >= 1.0e-6 && z1 / z2 < 0.0) {
    reader::report_error(session, "Voltages are antisymmetric in z,\nbut electrode number" +
                                      int_field(call.electrode_count, 5) + " crosses z=0");
  }
  // In rotational symmetry a point at -r is the same ring as one at r, so the ends are folded to
  // positive r before the length is measured. Since r1 and r2 are references, the stored ends
  // change too.
  if (call.rotational()) {
    r1 = std::fabs(r1);
    r2 = std::fabs(r2);
  }

  const double L = distance(e.first, e.second);
  // The first electrode has no reference length yet, so its tolerance is scaled by the size of its
  // own coordinates. With x = 0.001 and ends (3, 0) and (0, 4) it is 0.01 * 0.001 * 5 = 0.00005.
  // Later electrodes are measured against the geometric mean of the lengths read so far.
  const double tolerance = call.electrode_count == 1
                               ? 0.01 * x * std::sqrt(r1 * r1 + z1 * z1 + r2 * r2 + z2 * z2)
                               : 0.01 * x * call.reference_length;
  // Ends that coincide exactly are refused also where the tolerance is 0
  // (every coordinate of the first electrode 0): the length enters a
  // logarithm and a division below.
  if (L < tolerance || !(L > 0.0)) {
    reader::report_error(session, "The length of electrode number" + int_field(call.electrode_count, 5) +
                                      " seems to be effectively zero.\nThe reading inaccuracy is " +
                                      e81(100.0 * x) +
                                      "percent -should it be smaller?\n"
                                      "(use \"consistency checks\" in the data builder)\n"
                                      "(r,z) for the ends are:" +
                                      exp_fields({r1, z1, r2, z2}, 11, 3));
  }
  e.length = L;
  // The mean takes in this electrode before the zero-r test below uses it, so for the first
  // electrode the reference is its own length.
  update_reference_length(call, L);

  if (arc) {
    const double d1 = distance(e.first, e.centre);
    const double d2 = distance(e.second, e.centre);
    // The two distances may differ by up to a factor of three: 1 and 3 give 2 against a limit of 2
    // and pass, 1 and 3.1 give 2.1 against 2.05 and fail. A d2 of 0 fails too, because the ends do
    // not coincide and d1 is then positive, so the division by d2 below is defined.
    if (std::fabs(d1 - d2) > 0.5 * (d1 + d2)) {
      reader::report_error(session, "Centre of curvature of electrode number" + int_field(call.electrode_count, 5) +
                                        " is not\nconsistent with ends, for reading inaccuracy " + e81(100.0 * x) +
                                        " percent\n"
                                        "Increase the fractional reading inaccuracy or enter data more accurately.\n"
                                        "Use \"consistency checks\" in the data builder.\n"
                                        "Or search for \"specification of electrodes\" in the Help menu.\n"
                                        "The coordinates of the 2 ends and the centre are:\n" +
                                        exp_fields({r1, z1}, 11, 3) + "\n" + exp_fields({r2, z2}, 11, 3) + "\n" +
                                        exp_fields({e.centre[0], e.centre[1]}, 11, 3));
    }
    // The second end moves along its radius onto the circle through the first.
    r2 = e.centre[0] + (d1 / d2) * (r2 - e.centre[0]);
    z2 = e.centre[1] + (d1 / d2) * (z2 - e.centre[1]);
    // The first end fixes the radius. With d1 = 5 and d2 = 5.05 the second end has just been
    // scaled by 5 / 5.05 about the centre, so both ends now lie at distance 5.
    e.radius = d1;
  } else if (call.rotational() && std::max(std::fabs(r1), std::fabs(r2)) < 0.01 * x * call.reference_length) {
    // Only straight electrodes get here. One lying on the axis would be a ring of no radius; an
    // arc may start and finish there because it bulges away from it.
    reader::report_error(session, " \nBoth ends of electrode number" + int_field(call.electrode_count, 5) +
                                      " seem to have zero r.\nThe values of z are: " + exp_fields({z1, z2}, 11, 3));
  }

  // From here on t0 decides whether a coordinate counts as zero or two values as equal, and it
  // scales with this electrode's own length. A length of 20 with x = 0.001 gives 0.02.
  e.t0 = L * x;
  // Plane 0 is r = 0 or x = 0 and plane 1 is z = 0, matching the index of the coordinate in each
  // end. In rotational symmetry the header stage sets the first sign to 1, so the axis is tested
  // here as well; r is no longer negative there, so only the test for lying on it can apply.
  for (int plane = 0; plane < 2; ++plane) {
    if (call.signs[static_cast<std::size_t>(plane)] == 0) continue;
    const double c1 = e.first[static_cast<std::size_t>(plane)];
    const double c2 = e.second[static_cast<std::size_t>(plane)];
    const double lo = std::min(c1, c2);
    const double hi = std::max(c1, c2);
    const std::string label = plane == 0 ? std::string(" ") + call.r_letter() + " " : std::string(" z ");
    // Both ends within t0 of the plane means that a straight electrode lies in it. One end within
    // t0 is a proper contact and passes both branches; two ends outside t0 and on opposite sides
    // are a crossing.
    if (std::fabs(lo) < e.t0 && std::fabs(hi) < e.t0) {
      if (!arc) {
        reader::report_error_with_lines(session,
                                        electrode_number_line(call) + " has a straight boundary that\n" +
                                            "appears to lie on or very near the " + label +
                                            "=0 plane\n"
                                            "of reflection symmetry, which is not allowed.\n"
                                            "Perhaps the reading error should be decreased\n"
                                            "-see \"consistency checks\" in the data builder.",
                                        6, 3, true);
      }
    } else if (std::fabs(lo) >= e.t0 && std::fabs(hi) >= e.t0 && lo / hi < 0.0) {
      reader::report_error_with_lines(session,
                                      electrode_number_line(call) + " crosses the " + label +
                                          "=0 plane of\nreflection symmetry, which is not allowed.",
                                      3, 2, true);
    }
  }
}

// The voltage numbers at the two ends and, when they differ, the points of
// application with their direction.
void read_voltage_numbers(SectionCall& call) {
  Session& session = call.session;
  Electrode& e = call.e;
  std::string line = read_line(call);
  read_from(call, line, false, e.k1, e.k2);
  // These limits also protect set_zero_voltage_flags, which uses the numbers as array indices
  // without another test. The header stage holds voltage_count to at most most_voltages_2d, so a
  // number accepted here fits the array.
  for (int k : {e.k1, e.k2}) {
    if (k < 1) {
      reader::report_error(session, "Voltage number for one end of electrode " + int_field(call.electrode_count, 5) +
                                        " is less than 1.");
    }
    if (k > call.voltage_count) {
      reader::report_error(session, "One end of electrode" + int_field(call.electrode_count, 4) +
                                        " has been given the voltage number" + int_field(k, 4) +
                                        "\nwhich is greater than the stated total number of voltages" +
                                        int_field(call.voltage_count, 4));
    }
  }
  // One voltage for the whole electrode needs no points of application, and no further line is
  // read. Reading one here would swallow the subdivision line.
  if (e.k1 == e.k2) {
    e.direction = 0;
    e.application = {0.0, 0.0};
    return;
  }
  line = read_line(call);
  int direction = 0;
  double a1 = 0.0;
  double a2 = 0.0;
  if (fio::read_list(line, direction, a1, a2) != fio::IoStat::ok) {
    // The older form: two z values alone.
    read_from(call, line, true, a1, a2);
    // The attempt to read three values may have left something in the direction, so it is set
    // afresh. A line holding only "0 5" thus means voltages applied at z = 0 and z = 5.
    direction = 2;
  }
  if (direction != 1 && direction != 2) {
    reader::report_error_with_lines(session,
                                    electrode_number_line(call) +
                                        "\nThe direction of the points of application of the voltages must be\n"
                                        "1 (r) or 2 (z).",
                                    4, 1, true);
  }
  e.direction = direction;
  e.application = {a1, a2};
  // The checks below compare the points of application with the two ends of a straight section or
  // an arc, so a users-equation electrode skips them.
  if (e.letter == 'u') return;

  const char d = direction == 1 ? call.r_letter() : 'z';
  const std::size_t c = direction == 1 ? 0 : 1;
  const double t0 = e.t0;
  // The points are placed along one coordinate, which has to vary from end to end. Ends (2, 0) and
  // (2, 10) can take voltages at two values of z but not at two values of r.
  if (std::fabs(e.first[c] - e.second[c]) < t0) {
    reader::report_error_with_lines(session,
                                    electrode_number_line(call) + "\nBoth ends have the same " + d +
                                        "(within the reading accuracy\n"
                                        "that you have specified) so it is not possible to apply\n"
                                        "2 different voltages at 2 different values of " + d + ".",
                                    5, 2, true);
  }
  if (std::fabs(a1 - a2) < t0) {
    reader::report_error_with_lines(session,
                                    electrode_number_line(call) +
                                        "\nPoints of application of 2 differently numbered\n"
                                        "voltages are too close.\n"
                                        "Try reducing the number in the \"Consistency check\" box.",
                                    5, 3, true);
  }
  // Points within t0 of zero count as lying on the plane and go with either sign. Leaving them out
  // also keeps the ratio free of a division by zero.
  if (direction == 2 && call.signs[1] != 0 && std::fabs(a1) > t0 && std::fabs(a2) > t0 && a1 / a2 < 0.0) {
    reader::report_error_with_lines(session,
                                    electrode_number_line(call) +
                                        "\nWhen z=0 is a plane of symmetry, the z points of\n"
                                        "application of 2 different voltages\n"
                                        "must have the same sign.",
                                    5, 2, true);
  }
  if (direction == 1 && call.rotational() && std::fabs(a1) > t0 && std::fabs(a2) > t0 && a1 / a2 < 0.0) {
    reader::report_error_with_lines(session,
                                    electrode_number_line(call) +
                                        "\nFor cylindrical (axial) symmetry, the r points of\n"
                                        "application of 2 different voltages\n"
                                        "must have the same sign.",
                                    5, 2, true);
  }
  // Only the value 1 switches this test off; other values, including the 0 used when the switch is
  // missing, keep it on.
  if (call.allow_outside != 1) {
    const double amin = std::min(a1, a2);
    const double amax = std::max(a1, a2);
    const double cmin = std::min(e.first[c], e.second[c]);
    const double cmax = std::max(e.first[c], e.second[c]);
    // The margin lets rounded input through: for points at 0 and 10.0005 it is about 0.001, so an
    // electrode that finishes at 10 still accepts them.
    const double f = 1.0e-4 * std::max(std::fabs(amin), std::fabs(amax));
    if (!(amin >= cmin - f && amax <= cmax + f)) {
      reader::report_error(session, electrode_number_line(call) + "\nThe values of " + d +
                                        " at which the voltages are applied\nare outside range of " + d +
                                        " of the electrode.\n"
                                        "This test can be disabled (for all the electrodes)\n"
                                        "-see end of /segments/advanced options");
    }
  }
}

// The subdivision line and the stretch lines. False when the electrode is
// cancelled (a subdivision number of 0).
bool read_subdivision(SectionCall& call) {
  Session& session = call.session;
  ElectrodeInputRecords& records = call.records;
  Electrode& e = call.e;
  const std::string line = read_line(call);
  int n = 0;
  double t = 0.0;
  read_from(call, line, true, n, t);
  if (n < 0) {
    reader::report_error_with_lines(session,
                                    electrode_number_line(call) +
                                        "\nThe number of subdivisions is negative, which is not allowed\n"
                                        "(a number of 0 cancels the electrode).\n" +
                                        subdivision_help,
                                    5, 1, true);
  }
  if (n > most_segments_2d) report_number_out_of_range(session, std::string_view(subdivision_limit_text_2d));

  // The memory is indexed by position, not by electrode number, so cancelling one electrode does
  // not hand its subdivision number to the next. before_1 gets the number from the data line,
  // before a number in use can replace it.
  SubdivisionChangeRecord& memory = records.auto_subdivision.changes[e.position];
  memory.before_1 = n;
  // A quick-view re-run takes the number in use, where one has been set
  // (users-equation electrodes and cancelled ones have none).
  if (session.flags.quickview_rerun != 0 && memory.current_1 != 0) n = memory.current_1;

  // This is column 12 of the line, which exists because read_line fills short lines with blanks.
  e.stretch_letter = line[11] == 'x' ? 'x' : ' ';
  if (e.stretch_letter == 'x') {
    // Entry 0 sums up the whole section. end_of_section works it out again from the electrodes
    // that were kept, so a stretched electrode cancelled below does not count in the end.
    records.stretch[0].stretched = 'y';
    const std::string factor_line = read_line(call);
    read_from(call, factor_line, true, e.stretch_factor);
    e.axis_first = read_point(call, true);
    e.axis_second = read_point(call, true);
    const double dr = e.axis_second[0] - e.axis_first[0];
    const double dz = e.axis_second[1] - e.axis_first[1];
    // This is the squared length, so the limit is an axis of 0.0001. store_record divides by the
    // axis length and depends on this test.
    if (dr * dr + dz * dz < 1.0e-8) {
      reader::report_error_with_lines(session,
                                      electrode_number_line(call) + "\nStretching axis seems to have a zero length",
                                      3, 3, true);
    }
    e.axis_middle = read_point(call, true);
  }

  e.subdivisions = n;
  e.type = t;
  if (n != 0) return true;

  // Cancelled: nothing of it reaches the table or the processed data file.
  if (e.letter == 'u') {
    // The users-equation store gives back the slot of the cancelled electrode, and the flag for
    // the section goes with the last one.
    records.user_equations.count -= 1;
    if (records.user_equations.count == 0) records.users_equations_present = 0;
  }
  // The next electrode takes over this number, while the position stays used. Because store_record
  // is not reached, the previous end and letter also stay those of the last electrode kept.
  call.electrode_count -= 1;
  call.cancelled += 1;
  return false;
}

void check_subdivision_type(SectionCall& call) {
  Electrode& e = call.e;
  const double t = e.type;
  const std::string head = electrode_number_line(call) + "\n";
  if (std::fabs(t) < 0.1) {
    subdivision_error(call,
                      head +
                          "Absolute value of the number entered for type\n"
                          "of subdivision is < 0.1, which is not allowed\n" +
                          subdivision_help,
                      5);
  }
  // This catches negative types below -4 as well as those between 4 and 99.9. The next test is
  // left with the upper range, where 102 passes but 100 and 105 do not.
  if (std::fabs(t) > 4.0 && t < 99.9) {
    subdivision_error(call,
                      head +
                          "Absolute value of the number entered for type\n"
                          "of subdivision is > 4, which is not allowed\n" +
                          subdivision_help,
                      5);
  }
  // Both-ends types up to 100 would give segments of no length.
  if ((t > 4.1 && t < 99.9) || t > 104.1 || (t >= 99.9 && t <= 100.0)) {
    subdivision_error(call,
                      head +
                          "Absolute value of the number entered for type\n"
                          "of subdivision is not in the range -4 to +4,\n"
                          "nor in the range 100 to 104, and so is not allowed.\n" +
                          subdivision_help,
                      6);
  }
  if (t > 99.9 && (e.letter == 'c' || e.letter == 'n')) {
    subdivision_error(call,
                      head +
                          "This is a circular electrode, and so a non-uniform \n"
                          "distribution at both ends is not allowed.\n" +
                          subdivision_help,
                      5);
  }
  // Types above 100 work from both ends and need an even number, at least 2. An entered 7 becomes
  // 6 and a 1 becomes 2. This must come before settle_number_in_use, which stores the number.
  if (t > 99.9) e.subdivisions = std::max(2, 2 * (e.subdivisions / 2));
}

// The number of subdivisions in use, and the automatic change that the
// restart dialog asked for in a quick-view re-run.
void settle_number_in_use(SectionCall& call) {
  if (call.e.letter == 'u') return;
  Session& session = call.session;
  SubdivisionMemory& auto_subdivision = call.records.auto_subdivision;
  SubdivisionChangeRecord& memory = auto_subdivision.changes[call.e.position];
  int& n = call.e.subdivisions;
  // A zero means that no number has been stored for this position yet, so the one just read
  // becomes the number in use. Once set, it takes precedence over the data line in the last branch
  // below.
  if (memory.current_1 == 0) memory.current_1 = n;
  if (session.flags.quickview_rerun != 0 && call.e.position == auto_subdivision.adjusted_electrode) {
    // In a re-run n already holds the number in use, so the factor builds on earlier changes and
    // not on the data line.
    double f = n * auto_subdivision.change_factor;
    if (auto_subdivision.restart_letter == 'i') {
      const int m = std::max(memory.current_1, n);
      // An increase is at least one whole step: 10 with a factor of 1.05 gives 10.5, which is
      // raised to 11. Without this a small factor could leave the number as it was.
      f = std::max(m + 1.0, f);
    } else if (auto_subdivision.restart_letter == 'd') {
      const int m = std::min(memory.current_1, n);
      // A decrease is likewise at least one step, so 10 with a factor of 0.98 gives 9 rather than
      // 9.8. The floor of 1 matters because 0 would mean a cancelled electrode.
      f = std::max(1.0, std::min(m - 1.0, f));
    }
    // The bound passed is one above most_segments_2d, and a number of that size still trips the
    // test of the total in READ_PRIMARY.
    n = bounded_count(f + 0.5, most_segments_2d + 1);
    memory.current_1 = n;
    if (call.printing_level >= 1) {
      reader::write_info(session,
                         "Electrode" + int_field(call.electrode_count, 4) + ", subdivision number changed from " +
                             int_field(memory.before_1, 4) + "     to " + int_field(memory.current_1, 4),
                         true);
    }
  } else {
    n = memory.current_1;
  }
}

// The inscribing correction of arcs, and the voltages that must be zero
// because their electrode touches the z=0 plane of anti-symmetry.
void set_zero_voltage_flags(SectionCall& call) {
  Electrode& e = call.e;
  // The inscribing correction is kept only for type 1. The test has to run before store_record,
  // which may reverse the sign of the type.
  if (e.letter == 'c' && std::fabs(e.type - 1.0) > 0.1) e.letter = 'n';
  if (call.signs[1] != -1 || e.letter == 'u') return;
  auto& flags = call.records.zero_voltage_flags;
  const double t0 = e.t0;
  // Only an electrode with an end within t0 of z = 0 touches the plane; the others leave the flags
  // as they are.
  if (std::min(std::fabs(e.first[1]), std::fabs(e.second[1])) >= t0) return;
  const auto flag = [&flags](int k) { flags[static_cast<std::size_t>(k)] = 1; };
  if (e.k1 == e.k2) {
    flag(e.k1);
    return;
  }
  // For example, with voltage 1 applied at z = 0, voltage 2 at z = 5 and an end at z = 0, only
  // voltage 1 is flagged. If the points were z = 1 and z = 5 instead, both would be.
  const bool near1 = std::fabs(e.application[0]) < t0;
  const bool near2 = std::fabs(e.application[1]) < t0;
  if (near1) {
    flag(e.k1);
  } else if (near2) {
    flag(e.k2);
  } else {
    flag(e.k1);
    flag(e.k2);
  }
  // An arc may have both points close to the plane. The chain above then stops at the first
  // voltage, so the second is flagged here.
  if ((e.letter == 'c' || e.letter == 'n') && near1 && near2) flag(e.k2);
}

// The electrode record and its stretch entry, the ends ordered so that the
// first has the smaller z.
void store_record(SectionCall& call) {
  Electrode& e = call.e;
  ElectrodeInputRecords& records = call.records;
  // Both values are saved before the swap below, so that a following touch electrode continues
  // from the end that was entered second.
  call.previous_second = e.second;
  call.previous_letter = e.letter;
  // The sign of the type belongs to the order of the ends, so the two change together: z from 5 to
  // 2 with type 2 is stored as z from 2 to 5 with type -2. Types for both ends keep their order.
  // compare_or_write_electrode has already run and saw the ends unswapped.
  if (e.letter != 'u' && e.first[1] > e.second[1] && e.type < 99.9) {
    std::swap(e.first, e.second);
    e.type = -e.type;
  }
  SegmentRecord& r = records.segments[call.electrode_count];
  switch (e.letter) {
    case 's': r(el::type_code) = electrode_type::straight; break;
    case 'c': r(el::type_code) = electrode_type::arc; break;
    case 'n': r(el::type_code) = electrode_type::arc_without_inscribing; break;
    default: r(el::type_code) = electrode_type::users_equation_base + e.users_slot; break;
  }
  r(el::first_end) = e.first[0];
  r(el::first_end + 1) = e.first[1];
  r(el::second_end) = e.second[0];
  r(el::second_end + 1) = e.second[1];
  r(el::centre) = e.centre[0];
  r(el::centre + 1) = e.centre[1];
  // This is the middle of the chord, which for an arc does not lie on the arc itself.
  r(el::mid_point) = 0.5 * (e.first[0] + e.second[0]);
  r(el::mid_point + 1) = 0.5 * (e.first[1] + e.second[1]);
  r(el::length) = e.length;
  r(el::first_voltage) = stored(e.k1);
  r(el::second_voltage) = stored(e.k2);
  r(el::first_application) = e.application[0];
  r(el::second_application) = e.application[1];
  r(el::position) = stored(e.position);
  r(el::subdivisions) = stored(e.subdivisions);
  r(el::subdivision_type) = e.type;
  // For straight sections and arcs the length is positive, because check_geometry refuses ends
  // that coincide. The vector is formed after the swap and so follows the stored order.
  r(el::unit_vector) = (e.second[0] - e.first[0]) / e.length;
  r(el::unit_vector + 1) = (e.second[1] - e.first[1]) / e.length;
  r(el::radius) = e.letter == 'u' ? 1.0 : e.radius;
  r(el::application_direction) = stored(e.direction);

  StretchEntry& s = records.stretch[call.electrode_count];
  if (e.stretch_letter == 'x') {
    const double dr = e.axis_second[0] - e.axis_first[0];
    const double dz = e.axis_second[1] - e.axis_first[1];
    const double axis_length = std::hypot(dr, dz);
    s = {'y', e.stretch_factor, {dr / axis_length, dz / axis_length}, e.axis_middle};
  } else {
    // The entry is also reset for an unstretched electrode, since the table outlives the run and
    // end_of_section looks at every entry up to the count.
    s = StretchEntry{};
  }
}

}  // namespace tyx::geometry2d::section
