// The voltage-number line of an electrode record and the lines after it:
// a conductor at one applied voltage, a conductor with a linear voltage
// gradient along x, y or z, or an interface (dielectric or Neumann), with
// the rule that interfaces come after all conductors. Lengths in mm.
#include <algorithm>
#include <cmath>

#include "common/fortran_format.hpp"
#include "geometry3d/electrode_record.hpp"
#include "geometry3d/reader_messages.hpp"

namespace tyx::reader {

namespace {

constexpr double high_dielectric_constant = 100.0;

std::string electrode_line(int electrode_number) { return "Electrode number" + int_field(electrode_number, 3); }

char direction_letter(int direction_number) {
  return direction_number == 1 ? 'x' : (direction_number == 2 ? 'y' : 'z');
}

// with_data_line selects the report that goes with the input lines. Declared noreturn, so control
// must not come back from the plain report at the end.
[[noreturn]] void voltage_number_error(ReaderCall& call, int voltage_number, bool with_data_line) {
  const std::string text = electrode_line(call.electrode_number) + "\nVoltage number " +
                           int_field(voltage_number, 4) + " for one end of electrode is greater than" +
                           "\nthe stated total number of voltages " + int_field(call.voltage_count, 4);
  if (with_data_line) report_error_with_lines(call.session, text, 5, 1);
  report_error(call.session, text);
}

// Entered with a negative first voltage number. The reads follow the order of the input: the K
// pair, or for Neumann perhaps a pair of application points, and then the reference point.
// Swapping two of them would assign the wrong lines.
void read_interface(ReaderCall& call) {
  ElectrodeRecord& r = call.record;
  Session& session = call.session;
  const bool neumann = call.records.neumann_mode == 1;
  if (r.second_voltage_number != -2 && r.second_voltage_number != 2) {
    report_error(session, electrode_line(call.electrode_number) +
                              (neumann ? "\nhas been entered as a neumann interface but the"
                                       : "\nhas been entered as a dielectric interface but the") +
                              "\nsecond number that indicates whether the reference point" +
                              (neumann ? "\nis inside or outside the field region"
                                       : "\nis inside or outside the first dielectric medium") +
                              "\nis not either -2 or +2.");
  }
  if (!neumann) {
    double& k1 = r.application_points[0];
    double& k2 = r.application_points[1];
    read_values(call, FormatHint::voltage_line, k1, k2);
    // The test needs the signs as typed, so it stands before the fabs calls. K values of -200 and
    // 1 both stay below 100 and raise no warning, yet 200 is what the record keeps. The flag set
    // further down limits the warning to the first interface.
    if ((k1 >= high_dielectric_constant || k2 >= high_dielectric_constant) && call.state.dielectric_present == 0) {
      report_warning(session,
                     "Are dielectric interfaces being used to simulate\n"
                     "magnetic permeability?\n"
                     "If so, the dielectric calculation is inaccurate for high values of K\n"
                     "-see the footnotes of xmpl3d87.dat\n"
                     "To avoid this message enter a negative K for the first dielectric electrode\n"
                     "(which is electrode number" +
                         int_field(call.electrode_number, 5) +
                         ")\n"
                         "-and the program will change this to abs(K).");
    }
    k1 = std::fabs(k1);
    k2 = std::fabs(k2);
  } else {
    int v1 = 0, v2 = 0;
    // The stored line is read again from its start, so v1 and v2 merely step over the two numbers
    // already in the record. "-1 2 3 4" puts 3 and 4 in field_numbers; they differ, so application
    // points are read next. After "-1 2 3 3" the reference point follows at once.
    read_from_text(call, FormatHint::plain, r.voltage_line, v1, v2, r.field_numbers[0], r.field_numbers[1]);
    if (r.field_numbers[0] != r.field_numbers[1])
      read_values(call, FormatHint::voltage_line, r.application_points[0], r.application_points[1]);
  }
  Vec3& p = r.reference_point;
  read_values(call, FormatHint::voltage_line, p.x, p.y, p.z);

  // Clears the flag so that read_voltage_numbers does not write a solid electrode record for an
  // interface.
  r.solid = 0;
  // Set for Neumann interfaces as well, so a conductor after either kind trips the ordering check
  // in read_voltage_numbers.
  call.state.dielectric_present = 1;
  call.state.builder_dielectric_or_neumann = 1;
  call.records.plot_faster_computation = 0;
  call.records.plot_direct_method = 1;
  if (r.inscribing_on == 1 && call.printing_level > -2 && call.inscribing_warning_shown == 0) {
    report_warning(session,
                   "The inscribing correction is being used for a dielectric electrode.\n"
                   "So great care must be taken if the electrode comprises more than one part,\n"
                   "because then the different parts might have been expanded differently\n"
                   "And so might have spaces between them.\n"
                   "This would make the dielectric calculation inaccurate,\n"
                   "particulary if the dielectric constant is large.\n"
                   "This message does not appear at the lowest printing level.");
    call.inscribing_warning_shown = 1;
  }
}

// The extent [low, high] of the electrode along axis d (0 x, 1 y, 2 z).
void electrode_extent(ElectrodeRecord& r, int d, double& low, double& high) {
  const std::string& word = r.type_word;
  RotationalGeometry& g = r.geometry;
  auto polygon_extent = [&](int n) {
    low = high = r.corner[0][d];
    for (int k = 1; k < n; ++k) {
      low = std::min(low, r.corner[k][d]);
      high = std::max(high, r.corner[k][d]);
    }
  };
  if (word == "rec" || word == "cre" || word == "ecr") {
    polygon_extent(4);
    return;
  }
  if (word == "cyl" || word == "con" || word == "dis" || word == "edi" || word == "sph") {
    // The radii are written through g into the record itself, not into a copy: a cylinder gets its
    // first radius at both ends, and for edi the second one becomes 0.
    if (word == "cyl") g.end_radius[1] = g.end_radius[0];
    if (word == "edi") g.end_radius[1] = 0.0;
    const Vec3 D = g.end_centre[0] - g.end_centre[1];
    const double length = norm(D);
    // A circle of radius R reaches R * s from its centre along d. For the axis vector (3, 0, 4)
    // and d = 2, c is 0.8 and s is 0.6. Coinciding end points give no axis, and s stays 1.
    double s = 1.0;  // sine of the angle between the axis and the direction
    if (length > 0.0) {
      const double c = D[d] / length;
      // Close to 1 the sine is set to 0, since rounding can lift c * c just above 1 and the square
      // root would then be of a negative number.
      s = std::fabs(c) > 0.9999999 ? 0.0 : std::sqrt(1.0 - c * c);
    }
    std::array<Vec3, 2> circle_centre = g.end_centre;
    if (word == "dis" || word == "edi") circle_centre[1] = circle_centre[0];
    if (word == "sph") {
      for (int k = 0; k < 2; ++k) {
        // Squared radius of the circle that the end plane cuts from the sphere. Radius 5 and an
        // end centre 3 away give 16, so the end radius is 4; an end centre outside the sphere
        // gives a negative value and radius 0.
        const double d2 = g.radius * g.radius - norm2(g.centre - g.end_centre[k]);
        g.end_radius[k] = d2 < 0.0 ? 0.0 : std::sqrt(d2);
      }
    }
    const double value1 = circle_centre[0][d] + g.end_radius[0] * s;
    const double value2 = circle_centre[1][d] + g.end_radius[1] * s;
    low = std::min(value1, value2);
    high = std::max(value1, value2);
    return;
  }
  polygon_extent(3);  // the triangles
}

void read_gradient(ReaderCall& call) {
  ElectrodeRecord& r = call.record;
  Session& session = call.session;
  // Scales with the electrode: a size of 20 mm and a consistency error of 0.001 give 0.02 mm,
  // below which two positions count as equal.
  const double tolerance = r.electrode_size * call.consistency_error();
  double& p1 = r.application_points[0];
  double& p2 = r.application_points[1];

  // "direction p1 p2", or the older form "p1 p2", which means z.
  const std::string line = read_text_line(call, FormatHint::voltage_line);
  // Three numbers are tried first. "0 50" holds too few for that, so the direction is set to 3 and
  // the same text is read again as two positions.
  if (fio::read_list(line, r.direction_number, p1, p2) != fio::IoStat::ok) {
    r.direction_number = 3;
    if (fio::read_list(line, p1, p2) != fio::IoStat::ok) {
      // The line has already been taken from the channel; stepping back lets read_values start
      // from it rather than from the line after it.
      session.units.backspace(channel::input_data);
      read_values(call, FormatHint::voltage_line, p1, p2);
    }
  }
  const int dir = r.direction_number;
  // Stands before dir - 1 is used as an index into symmetry and the corner coordinates.
  if (dir < 1 || dir > 3) {
    report_error_with_lines(session,
                            electrode_line(call.electrode_number) + "\nThe direction number of the voltage gradient is" +
                                int_field(dir, 4) + "," + "\nbut it must be 1 (along x), 2 (along y) or 3 (along z).",
                            5, 2);
  }
  const char d = direction_letter(dir);

  if (std::fabs(p1 - p2) < tolerance) {
    report_error_with_lines(session,
                            electrode_line(call.electrode_number) +
                                ":\nPoints of application of 2 differently numbered"
                                "\nvoltages are too close."
                                "\nTry reducing the number in the \"Consistency check\" box.",
                            5, 2);
  }
  // Positions -5 and 10 give a ratio of -0.5 and are refused, as they lie on both sides of the
  // plane. A position within the tolerance of 0 counts as on the plane and passes; testing that
  // first also keeps p2 = 0 out of the division.
  if (call.symmetry[dir - 1] != 0 && std::fabs(p1) > tolerance && std::fabs(p2) > tolerance && p1 / p2 < 0.0) {
    report_error_with_lines(session,
                            std::string("When ") + d + "=0 is a plane of symmetry, the points of" +
                                "\napplication of 2 different voltages in the " + d + " direction" +
                                "\nmust have the same sign.",
                            5, 2);
  }
  if (r.solid == 1) report_error(session, "Solid electrodes must have both voltage numbers the same.");
  if (r.type_word == "tri" || r.type_word == "rec" || r.type_word == "edt") {
    bool all_same = true;
    // Corner 0 is the reference. A rectangle lying in the plane z = 5 has no corner that differs
    // in z, so a z gradient would have nothing to vary over.
    for (int k = 1; k < r.corner_count; ++k)
      if (std::fabs(r.corner[k][dir - 1] - r.corner[0][dir - 1]) >= tolerance) all_same = false;
    if (all_same) {
      report_error(session, "Electrode number" + int_field(call.electrode_number, 5) +
                                "\nAll the corners have the same " + d + " (within the reading accuracy" +
                                "\nthat you have specified) so it is not possible to apply" +
                                "\n2 different voltages at 2 different values of " + d + ".");
    }
  }
  if (call.header().allow_outside_flag != 1 && r.type_word != "usr") {
    double low = 0.0, high = 0.0;
    electrode_extent(r, dir - 1, low, high);
    // For corners from 0 to 50 the margin is 0.005, so a position typed on the edge is not refused
    // for a rounding difference.
    const double margin = 0.0001 * (high - low);
    const auto outside = [&](double p) { return p < low - margin || p > high + margin; };
    if (outside(p1) || outside(p2)) {
      report_error(session, "In electrode number" + int_field(call.electrode_number, 4) + " of type " + r.type_word +
                                "\nthe points of application of the voltages"
                                "\nare outside the range of the electrode."
                                "\nThis test can be disabled (for all the electrodes)"
                                "\n-see end of /segments/advanced options");
    }
  }
}

}  // namespace

// The sign of the first number and the equality of the two decide what is read next. Equal numbers
// mean one voltage over the whole conductor, so no further line is read here. The line is kept in
// the record because read_interface may take two more numbers from it.
void read_voltage_numbers(ReaderCall& call) {
  ElectrodeRecord& r = call.record;
  Session& session = call.session;
  r.voltage_line = read_text_line(call, FormatHint::plain);
  read_from_text(call, FormatHint::plain, r.voltage_line, r.first_voltage_number, r.second_voltage_number);
  const int v1 = r.first_voltage_number;
  const int v2 = r.second_voltage_number;
  const bool interface = v1 < 0;

  if (v1 > call.voltage_count) voltage_number_error(call, v1, true);
  // The second number of an interface (-2 or +2) is no voltage number.
  if (!interface && v2 > call.voltage_count) voltage_number_error(call, v2, false);
  if (!interface && v2 < 0) {
    // Only the first number of an interface may be negative.
    report_error_with_lines(session,
                            electrode_line(call.electrode_number) + "\nVoltage number " + int_field(v2, 4) +
                                " for one end of electrode is negative," +
                                "\nwhich is allowed only for the first number of an interface.",
                            5, 1);
  }

  if (interface) {
    read_interface(call);
  } else if (v1 != v2) {
    read_gradient(call);
  }

  // Ordering checks.
  if (r.first_voltage_number > 0 && call.state.dielectric_present == 1) {
    report_error(session,
                 "A conducting electrode has been found after one or more\n"
                 "dielectric electrodes, which is not allowed.\n"
                 "All the dielectric electrodes must come after the conducting ones.");
  }
  // A solid electrode that gets here is a conductor with equal voltage numbers: read_interface
  // clears the flag and read_gradient refuses it.
  if (r.solid == 1) {
    SolidElectrodes& solids = call.records.solid_electrodes;
    SolidElectrodeRecord& s = solids[solids.count];
    // The added 0.1 makes truncation to an integer dependable: 3 is stored as 3.1 and gives 3 even
    // after a slight rounding.
    s(solid::voltage_number) = r.first_voltage_number + 0.1;
    // The sign carries the hollow mark and the magnitude keeps the kind, so this must run once per
    // electrode; a second pass would undo it.
    if (r.hollow == 1) s(solid::kind) = -s(solid::kind);
  }
  if (call.state.neumann_present == 1 && r.first_voltage_number >= 1) {
    report_error(session,
                 "When neumann interfaces are used they must all\n"
                 "be entered after all the ordinary conducting electrodes.");
  }
}

}  // namespace tyx::reader
