/*
 * Reads the potential and field requests of the data section one after another and writes values
 * along straight lines and arcs, on grids, at the points of a user file, or as derivatives along
 * the axis. The request loop parses a request, puts its time and inaccuracy into the shared run
 * state and then hands over to the line, grid or axial routine. Grid rows and user points end in
 * POTFLD as well, so it writes their records too. It takes its values through FieldPointValues,
 * which lets a grid be computed in parallel first and replayed in order. Time and inaccuracy must
 * be set before a request is evaluated, because headings and printed digits are taken from the
 * state.
 */
#include "run2d/field_output_2d.hpp"

#include <cmath>
#include <numbers>
#include <omp.h>
#include <span>
#include <string>
#include <vector>

#include "common/count_limits.hpp"
#include "common/fortran_format.hpp"
#include "fields2d/magnetic_field_2d.hpp"
#include "fields2d/point_field_2d.hpp"
#include "run2d/mainpr_phases_2d.hpp"
#include "run2d/time_dependent_charges_2d.hpp"
#include "geometry3d/format_error_report.hpp"
#include "run3d/input_lines.hpp"

namespace tyx::run2d {

namespace {

constexpr int input_channel = channel::input_data;
// EVAL_AXIAL_DERIVS lowers a larger point count to this value, tells the user and goes on.
constexpr int most_axial_points = 12000;

// The charges of the segments, segment k at k - 1, with the virtual cathode
// segments after the ordinary ones (the sums read them while they are in
// use).
std::span<double> present_charges(Run2DState& state) { return std::span<double>(state.segment_charges).subspan(1); }

// The requested inaccuracy as a fraction (the run holds it multiplied by
// the inaccuracy factor, the reference voltage 3).
double requested_fraction(const Run2DState& state) {
  // request_inaccuracy stores at most 0.1 times the factor, so after a request this is never above
  // 0.1: a request of 0.5 comes back as 0.1 here, while potential_inaccuracy_requested keeps 50
  // percent.
  return state.general.potential_inaccuracy / state.general.inaccuracy_factor;
}

// A line to the information box, and to the ray output file when it takes
// worded lines.
void write_headed(Session& session, const Run2DState& state, const std::string& text) {
  write_info(session, text);
  if (state.general.output_headers == 1) write_ray_output(session, text);
}

// A line whose number goes to the ray output file bare without headers.
void write_headed_number(Session& session, const Run2DState& state, const std::string& worded,
                         const std::string& bare) {
  write_info(session, worded);
  write_ray_output(session, state.general.output_headers == 1 ? worded : bare);
}

}  // namespace

// The 2D plane is the x-z plane of the Vec3, x standing for r when the geometry letter is 'c'. The
// y of the point is ignored, and the two field functions below return y = 0.
double FieldValues2d::potential(const Vec3& point) {
  return fields2d::POTENTIAL(*state_.field, 'd', {point.x, point.z}, state_.geometry.segment_count,
                             present_charges(state_), state_.geometry.symmetry, state_.iteration_counter);
}

Vec3 FieldValues2d::electric_field(const Vec3& point) {
  fields2d::Point2d E{0.0, 0.0};
  fields2d::ELECFIELD(*state_.field, 'd', {point.x, point.z}, E, state_.geometry.segment_count,
                      present_charges(state_), state_.geometry.symmetry, state_.iteration_counter);
  return {E[0], 0.0, E[1]};
}

Vec3 FieldValues2d::magnetic_field(const Vec3& point) {
  fields2d::FieldPair B{0.0, 0.0};
  fields2d::BFIELD(session_, state_.magnetic.items, state_.magnetic.scale, &state_.magnetic.grid_2d, {point.x, point.z},
                   B);
  return {B[0], 0.0, B[1]};
}

// Makes a further evaluator on the same session and run state for use by another thread, or
// returns null when evaluation has to stay on one thread. The state is shared, so nothing may
// change it while workers run. grid_values treats one null as a refusal for the whole grid.
std::unique_ptr<FieldPointValues> FieldValues2d::worker() const {
  // The imported potentials and the magnetic grid are read at their first
  // use and keep a search position: one thread only.
  if (state_.voltages.time_dependence_letter == 't' || state_.field_records.import_potentials == 1 ||
      !state_.magnetic.grid.grid_file_name.empty())
    return nullptr;
  return std::make_unique<FieldValues2d>(session_, state_);
}

// ---- POTFLD ----

namespace {

// The record layouts of one point, by the printed digits.
std::string plain_layout(int digits) {
  // The repeat count 4 covers the longest record, two coordinates and four values; a shorter
  // record leaves the rest of the format unused.
  return "(1P,2E13.5,4E15." + std::to_string(digits) + ")";
}

std::string comma_layout(int digits, int values) {
  // The width is the number of decimals plus 7, for sign, leading digit, point and a
  // four-character exponent: 4 decimals need 11. Digit counts other than 4 and 5 get six decimals.
  const std::string w = digits == 4 ? "E11.4" : digits == 5 ? "E12.5" : "E13.6";
  return "(1P,E12.5,\",\",E12.5," + std::to_string(values) + "(\",\"," + w + "))";
}

std::string point_record(const std::string& layout, const std::vector<double>& v) {
  // The size tells which quantities are present: 3 is r or x, z and potential; 5 is the
  // coordinates with two field components and their magnitude; 6 is potential and field together.
  // The default branch reads v[5], so no other size may be passed.
  switch (v.size()) {
    case 3: return fio::write(layout, v[0], v[1], v[2]);
    case 5: return fio::write(layout, v[0], v[1], v[2], v[3], v[4]);
    default: return fio::write(layout, v[0], v[1], v[2], v[3], v[4], v[5]);
  }
}

// A stop whose `text` goes to both outputs and the error box, which then
// shows the last `count` data lines under `heading`.
[[noreturn]] void stop_with_last_lines(Session& session, Run2DState& state, const std::string& text, int count,
                                       const char* heading) {
  MessageLines& lines = state.message_lines;
  CLEAR_S(lines);
  write_info(session, text);
  write_ray_output(session, text);
  lines.set_records(1, text);
  // The heading goes directly below the message text, whose line count varies, and the data lines
  // follow it.
  const int first = lines.shown_count() + 1;
  lines.set(first, heading);
  // Going back count records and reading them again shows the user the input at fault and leaves
  // the channel where it was. The caller must therefore know how many records its request has read
  // so far.
  for (int i = 0; i < count; ++i) session.units.backspace(input_channel);
  for (int i = 0; i < count; ++i) {
    std::string record;
    // A record that cannot be read again is shown as an empty line, so the later ones keep their
    // places in the box.
    if (session.units.read_record(input_channel, record) != fio::IoStat::ok) record.clear();
    lines.set(first + 1 + i, fixed_text(record, 80));
  }
  STOP_MESSAGE2(session, lines);
}

// POTFLD calls this after the inaccuracy line has been read, which is why it shows four lines,
// while the axial check, made before that line is read, shows three.
[[noreturn]] void arc_radius_error(Session& session, Run2DState& state) {
  stop_with_last_lines(session, state,
                       "Cannot find potential or field along an arc because\n"
                       "the radius of one of the ends is too small.",
                       4, "Last 4 data lines are:  ");
}

// Chooses one of three headings: potentials with or without fields, fields alone, or magnetic
// fields alone. The column titles must match the order in which POTFLD fills its rows. Inaccuracy
// and time are left out for magnetic fields alone.
void line_headings(Session& session, Run2DState& state, const LineRequest2d& r) {
  const char* label = state.geometry_kind == 'c' ? "  r" : "  x";
  const char* field_label = state.geometry_kind == 'c' ? " er " : " ex ";
  const bool potential = r.potential == 'y';
  const bool field = r.field == 'y';
  const std::string between =
      fio::write("('at',I5,' equally spaced points between',/,A3,', z = ',1P,E13.5,',',E13.5,'  and  ',E13.5,',',"
                 "E13.5)",
                 r.N, label, r.A.x, r.A.z, r.B.x, r.B.z);
  const std::string arc_line =
      fio::write("('on circular arc with centre at',A3,', z = ',1P,E13.5,',',E13.5)", label, r.C.x, r.C.z);
  auto inaccuracy_and_time = [&] {
    const double percent = requested_fraction(state) * 100.0;
    write_headed_number(session, state, fio::write("('Requested inaccuracy = ',1P,E9.2,' percent')", percent),
                        fio::write("(1P,E9.2)", percent));
    // A time is printed just for the letters 's' and 't', the same two for which the request line
    // is searched for a time.
    const char letter = state.voltages.time_dependence_letter;
    if (letter == 's' || letter == 't') {
      const double t = state.field_records.time;
      write_headed_number(session, state, fio::write("('Time = ',1P,E12.5,'ms')", t), fio::write("(1P,E12.5)", t));
    }
  };
  if (potential) {
    write_headed(session, state,
                 std::string("\n") + (field ? "Potentials (volts) and fields (volts/mm)\n" : "Potentials (volts) ") +
                     between);
    if (r.arc == 1) write_headed(session, state, arc_line);
    inaccuracy_and_time();
    write_headed(session, state,
                 field ? fio::write("(3X,A3,9X,'z',10X,'potential',7X,A4,10X,'ez',11X,'etotal (V/mm)')", label,
                                    field_label)
                       : fio::write("(3X,A3,9X,'z',10X,'potential')", label));
    return;
  }
  write_headed(session, state, std::string(field ? "\nFields (V/mm)\n" : "\nMagnetic fields (tesla)\n") + between);
  if (r.arc == 1) write_headed(session, state, arc_line);
  if (field) {
    inaccuracy_and_time();
    write_headed(session, state, fio::write("(3X,A3,10X,'z',13X,A4,11X,'ez',12X,'etotal (V/mm)')", label, field_label));
  } else {
    write_headed(session, state, "    r           z              br            bz            btotal (tesla)");
  }
}

}  // namespace

// Evaluates N points from A to B, both included, and writes one record a point. The request is
// changed on the way: arc is cleared for fewer than two points, and on an arc B is moved. With N =
// 1 the single point is A, because the step stays zero; with N = 0 no point is evaluated.
void POTFLD(Session& session, Run2DState& state, FieldPointValues& values, LineRequest2d& r) {
  const int N = r.N;
  if (N < 2) r.arc = 0;
  const double two_pi = std::numbers::pi * 2.0;
  double rho = 0.0, theta1 = 0.0, dtheta = 0.0;
  Vec3 step{0.0, 0.0, 0.0};
  if (r.arc == 1) {
    // A alone sets the radius; B gives just the direction of the end and is pulled onto the
    // circle. With C = (0, 0), A = (2, 0) and B = (0, 4), rho is 2, rho2 is 4 and B becomes (0,
    // 2).
    rho = std::hypot(r.A.x - r.C.x, r.A.z - r.C.z);
    const double rho2 = std::hypot(r.B.x - r.C.x, r.B.z - r.C.z);
    // rho2 is a divisor below, and an end that lies on the centre has no direction, so both radii
    // are tested before either is used.
    if (rho < 1e-10 || rho2 < 1e-10) arc_radius_error(session, state);
    r.B.x = r.C.x + (r.B.x - r.C.x) * rho / rho2;
    r.B.z = r.C.z + (r.B.z - r.C.z) * rho / rho2;
    // Angles run from the +z axis towards +x, hence atan2(x, z) here and sin for x, cos for z in
    // the point loop. Both parts must keep the same convention.
    theta1 = std::atan2(r.A.x - r.C.x, r.A.z - r.C.z);
    double theta2 = std::atan2(r.B.x - r.C.x, r.B.z - r.C.z);
    if (theta1 < 0.0) theta1 += two_pi;
    if (theta2 < 0.0) theta2 += two_pi;
    // The arc is followed with rising angle, so exchanging A and B gives the other part of the
    // circle. For A = (2, 0) and B = (0, 2) about the origin, theta1 is pi/2 and theta2 goes from
    // 0 to 2 pi; N = 4 then gives (2, 0), (0, -2), (-2, 0) and (0, 2).
    if (theta2 < theta1) theta2 += two_pi;
    dtheta = (theta2 - theta1) / (N - 1);
    // Ends in the same direction mean a full circle, whose last point repeats the first. The limit
    // applies to the step and not to the whole angle: with N = 1001, an angle below 0.01 radian is
    // taken as a full circle.
    if (std::fabs(dtheta) < 1e-5) dtheta = two_pi / (N - 1);
  } else if (N >= 2) {
    step = {(r.B.x - r.A.x) / (N - 1), 0.0, (r.B.z - r.A.z) / (N - 1)};
  }

  // A negative printing level suppresses the output but not the evaluation, so a value that is not
  // finite still stops the run.
  const bool writes = r.printing_level >= 0;
  // Grid rows and user points are written as bare data: no heading, no copy in the information box
  // and a fixed number of digits.
  const bool bare = r.request == 'u' || r.request == 'g';
  if (writes && r.headings != 0 && !bare) line_headings(session, state, r);

  const bool potential = r.potential == 'y';
  const bool field = r.field == 'y';
  const bool magnetic = r.magnetic == 'y';
  int digits = printed_digits(requested_fraction(state));
  // Magnetic fields do not depend on the requested inaccuracy, so alone they get 5 digits. The
  // next line must come after this one, because grid and user output takes 6 digits whatever the
  // quantity.
  if (!potential && !field) digits = 5;
  if (bare) digits = 6;
  // Counts the two coordinates as well: 2 + 1 + 3 for potential and field, 2 + 1 for potential, 2
  // + 3 for one field. The comma layout writes the coordinates itself and is therefore given
  // columns - 2.
  const int columns = potential && field ? 6 : potential ? 3 : 5;
  const std::string plain = plain_layout(digits);
  const std::string comma = comma_layout(digits, columns - 2);
  const bool commas = state.general.comma_output == 1;

  for (int k = 1; k <= N; ++k) {
    Vec3 P;
    if (r.arc == 1) {
      // Each point is computed from k and not by adding to the previous one, so rounding errors do
      // not build up along the arc.
      const double theta = theta1 + (k - 1) * dtheta;
      P = {r.C.x + rho * std::sin(theta), 0.0, r.C.z + rho * std::cos(theta)};
    } else {
      // grid_values uses this same expression for the points it computes ahead. Changing one
      // without the other would print values beside coordinates they were not computed for.
      P = {r.A.x + (k - 1) * step.x, 0.0, r.A.z + (k - 1) * step.z};
    }
    // Quantities that are not wanted stay zero, so they pass the finite test below.
    double V = 0.0;
    Vec3 E{0.0, 0.0, 0.0}, B{0.0, 0.0, 0.0};
    if (potential) V = values.potential(P);
    if (field) E = values.electric_field(P);
    if (magnetic) B = values.magnetic_field(P);
    // A value that is not a finite number is no result: the run stops,
    // naming the point, rather than writing it as one.
    if (!std::isfinite(V) || !std::isfinite(E.x) || !std::isfinite(E.z) || !std::isfinite(B.x) ||
        !std::isfinite(B.z)) {
      stop_with_message(session, state.message_lines,
                        fio::write("('The potential or a field at the point (',1P,E12.5,',',E12.5,')',/,"
                                   "'is not a finite number, so the run has been stopped.')",
                                   P.x, P.z));
    }
    if (!writes) continue;
    // The length of the row has to equal columns, from which the comma layout was built, and it
    // also selects the write call in point_record.
    std::vector<double> row{P.x, P.z};
    if (potential) row.push_back(V);
    if (field) {
      row.insert(row.end(), {E.x, E.z, std::hypot(E.x, E.z)});
    } else if (!potential) {
      // The magnetic components enter the record when neither potential nor electric field is
      // wanted; the record has no columns for both kinds of field.
      row.insert(row.end(), {B.x, B.z, std::hypot(B.x, B.z)});
    }
    const std::string plain_record = point_record(plain, row);
    // The information box gets the plain record even when the ray output file takes commas.
    if (!bare) write_info(session, plain_record);
    write_ray_output(session, commas ? point_record(comma, row) : plain_record);
  }
}

// ---- EVAL_AXIAL_DERIVS ----

namespace {

// The derivative of f (spacing h) by the differences of the axial table:
// 7-point central differences away from the ends, 3-point central ones next
// to them and one-sided ones at the ends. N >= 4.
std::vector<double> differentiated(const std::vector<double>& f, double h) {
  // Element 0 is unused, so that indices agree with the point numbers 1 to N; the result has the
  // same layout and can be differentiated again.
  const int N = static_cast<int>(f.size()) - 1;
  std::vector<double> d(f.size(), 0.0);
  for (int i = 1; i <= N; ++i) {
    if (i == 1) {
      d[1] = (f[2] - f[1]) / h;
    } else if (i == N) {
      d[i] = (f[N] - f[N - 1]) / h;
    } else if (i <= 3 || i >= N - 2) {
      // The 7-point formula reaches three points to either side and thus needs 4 <= i <= N - 3.
      // With N = 7 only i = 4 can use it; with N from 4 to 6 no point can.
      d[i] = (f[i + 1] - f[i - 1]) / (2.0 * h);
    } else {
      // For f = z the sum is 45 * 2h - 9 * 4h + 6h = 60h, so the divisor gives the slope 1.
      d[i] = (45.0 * (f[i + 1] - f[i - 1]) - 9.0 * (f[i + 2] - f[i - 2]) + (f[i + 3] - f[i - 3])) / (60.0 * h);
    }
  }
  return d;
}

}  // namespace

// Tabulates potential and three derivatives at equal steps from z1 to z2, which are in mm, while
// the table is in metres. Only the second and third derivatives are formed by differences; the
// first comes from the evaluated field. N is changed for the caller when it exceeds the maximum.
void EVAL_AXIAL_DERIVS(Session& session, Run2DState& state, FieldPointValues& values, double z1, double z2, int& N) {
  if (N < 4) {
    stop_with_message(session, state.message_lines,
                      "The option for derivatives of the axial potential needs\n"
                      "at least 4 points along the axis.");
  }
  if (N > most_axial_points) {
    N = most_axial_points;
    write_headed(session, state,
                 fio::write("('The number of axial points has been changed',/,'to the maximum allowed value.',I5)", N));
  }
  const double h = (z2 - z1) / (N - 1);
  const double hm = h * 0.001;
  const std::size_t size = static_cast<std::size_t>(N) + 1;
  std::vector<double> z(size, 0.0), V(size, 0.0), D1(size, 0.0);
  // Starting one step before z1 lets the loop add h first, so that point 1 lies at z1.
  double at = z1 - h;
  for (int i = 1; i <= N; ++i) {
    at += h;
    const Vec3 P{0.0, 0.0, at};
    V[static_cast<std::size_t>(i)] = values.potential(P);
    // The axial field is minus the derivative of the potential. The factor 1000 turns V/mm into
    // V/m: a field of 2 V/mm gives a first derivative of -2000 V/m.
    D1[static_cast<std::size_t>(i)] = -values.electric_field(P).z * 1000.0;
    z[static_cast<std::size_t>(i)] = at * 0.001;
  }
  // The spacing in metres has to be used here, as D1 is per metre. D3 is formed from D2, so the
  // coarser differences at the ends reach further in: D3 at point 4 uses D2 at point 1.
  const std::vector<double> D2 = differentiated(D1, hm);
  const std::vector<double> D3 = differentiated(D2, hm);

  write_headed(session, state,
               fio::write("(/,'Axial potentials and the 1st, 2nd and 3rd ','derivatives',/,'at',I5,' equally spaced "
                          "axial points between',/,' z = ',1P,E12.4,' and ',E12.4,'.',/,'All lengths are in metres.')",
                          N, z1 * 0.001, z2 * 0.001));
  // Printed here as a fraction, whereas line_headings prints percent.
  const double fraction = requested_fraction(state);
  write_headed_number(session, state, fio::write("('Requested inaccuracy = ',1P,E9.2)", fraction),
                      fio::write("(1P,E9.2)", fraction));
  write_headed(session, state,
               "z, potential, 1st, 2nd and 3rd derivatives with respect to z, in m.\n"
               "7-point differentiation is used, except at or near the ends.");
  for (int i = 1; i <= N; ++i) {
    const std::size_t j = static_cast<std::size_t>(i);
    const std::string row = fio::write("(1P,E14.6,4E14.6)", z[j], V[j], D1[j], D2[j], D3[j]);
    write_info(session, row);
    write_ray_output(session, row);
  }
  write_info(session, "\n");
  write_ray_output(session, "\n");
}

// ---- grids ----

namespace {

// The potentials and fields of points computed ahead, handed out in the
// order POTFLD asks for them; the magnetic field is evaluated as asked.
class ReplayValues : public FieldPointValues {
 public:
  // Keeps references to the two vectors, which must outlive the object. One object serves one row:
  // its two positions start at 0 and just move forward.
  ReplayValues(FieldPointValues& live, const std::vector<double>& V, const std::vector<Vec3>& E)
      : live_(live), V_(V), E_(E) {}
  // The point is ignored and the index is not checked. This holds because POTFLD asks once a
  // point, and only for wanted quantities, so the vector of an unwanted one may be empty.
  double potential(const Vec3&) override { return V_[v_++]; }
  Vec3 electric_field(const Vec3&) override { return E_[e_++]; }
  Vec3 magnetic_field(const Vec3& point) override { return live_.magnetic_field(point); }

 private:
  FieldPointValues& live_;
  const std::vector<double>& V_;
  const std::vector<Vec3>& E_;
  std::size_t v_ = 0, e_ = 0;
};

// Row i of the grid as POTFLD steps along it.
LineRequest2d grid_row(const LineRequest2d& letters, const GridRequest2d& g, double r) {
  // The quantity letters and the printing level are taken over from the request. 'g' makes POTFLD
  // write bare records. B is the last grid point, so POTFLD recovers the spacing by division: z0 =
  // 0, dz = 0.5 and nz = 5 give B.z = 2 and a step of 2 / 4.
  LineRequest2d row = letters;
  row.N = g.nz;
  row.A = {r, 0.0, g.z0};
  row.B = {r, 0.0, g.z0 + (g.nz - 1) * g.dz};
  row.arc = 0;
  row.request = 'g';
  row.headings = 0;
  return row;
}

}  // namespace

// Writes the grid with z running fastest, one POTFLD call a row. Where the evaluator allows it,
// the potentials and fields of a block of rows are computed in parallel beforehand; the writing
// stays on this thread, which keeps the records in order.
void grid_values(Session& session, Run2DState& state, FieldPointValues& values, const LineRequest2d& letters,
                 const GridRequest2d& g) {
  const bool potential = letters.potential == 'y';
  const bool field = letters.field == 'y';
  std::vector<double> rows;
  double r = g.r0 - g.dr;
  // The radii are stored so that the parallel pass and the writing pass use identical values.
  for (int i = 1; i <= g.nr; ++i) {
    r += g.dr;
    rows.push_back(r);
  }
  // One evaluator per thread when the evaluation may leave this thread.
  std::vector<std::unique_ptr<FieldPointValues>> workers;
  // The product is formed in long long because two int counts could overflow. Magnetic fields
  // alone start no workers, since ReplayValues passes them to the live evaluator in any case.
  if ((potential || field) && g.nz >= 1 && g.nr * static_cast<long long>(g.nz) > 1) {
    const int threads = omp_get_max_threads();
    for (int t = 0; t < threads; ++t) {
      std::unique_ptr<FieldPointValues> w = values.worker();
      if (!w) {
        workers.clear();
        break;
      }
      workers.push_back(std::move(w));
    }
  }
  // Rows in blocks of at most a million points, each block computed in
  // parallel and then written row by row.
  constexpr long long most_points_held = 1000000;
  const long long nz = std::max(g.nz, 0);
  // With nz = 400 a block has 2500 rows. A row longer than the limit still forms a block of its
  // own, and without workers the rows go one at a time.
  const int block_rows = workers.empty() || nz == 0 ? 1 : static_cast<int>(std::max(1LL, most_points_held / nz));
  std::vector<double> V;
  std::vector<Vec3> E;
  for (int first = 0; first < g.nr; first += block_rows) {
    const int last = std::min(g.nr, first + block_rows);
    bool precomputed = false;
    if (!workers.empty() && nz > 0) {
      const long long total = (last - first) * nz;
      // A quantity that is not wanted gets no storage, which the slices below rely on.
      V.assign(potential ? static_cast<std::size_t>(total) : 0, 0.0);
      E.assign(field ? static_cast<std::size_t>(total) : 0, Vec3{});
      bool failed = false;
#pragma omp parallel num_threads(static_cast<int>(workers.size()))
      {
        // The team is never larger than the worker list, so the thread number is a valid index and
        // no two threads share an evaluator.
        FieldPointValues& w = *workers[static_cast<std::size_t>(omp_get_thread_num())];
#pragma omp for schedule(dynamic, 16)
        for (long long k = 0; k < total; ++k) {
          // k counts points through the block, row by row. With nz = 5 and first = 10, k = 7 is
          // rows[11] and the point with j = 2.
          const LineRequest2d row = grid_row(letters, g, rows[static_cast<std::size_t>(first + k / nz)]);
          const long long j = k % nz;
          const double step = g.nz >= 2 ? (row.B.z - row.A.z) / (g.nz - 1) : 0.0;
          const Vec3 P{row.A.x, 0.0, row.A.z + static_cast<double>(j) * step};
          // An exception must not leave an OpenMP loop body, so it is just noted; the other points
          // of the block are still computed.
          try {
            if (potential) V[static_cast<std::size_t>(k)] = w.potential(P);
            if (field) E[static_cast<std::size_t>(k)] = w.electric_field(P);
          } catch (...) {
#pragma omp atomic write
            failed = true;
          }
        }
      }
      // A failed evaluation is made again on this thread, where its error
      // is reported as without the parallel pass.
      precomputed = !failed;
    }
    for (int i = first; i < last; ++i) {
      LineRequest2d row = grid_row(letters, g, rows[static_cast<std::size_t>(i)]);
      if (precomputed) {
        const std::size_t offset = static_cast<std::size_t>((i - first) * nz);
        // For an unwanted quantity the slice runs from end to end and is empty, since no offset
        // into its empty store would be valid.
        const std::vector<double> rowV(potential ? V.begin() + static_cast<long>(offset) : V.end(),
                                       potential ? V.begin() + static_cast<long>(offset + nz) : V.end());
        const std::vector<Vec3> rowE(field ? E.begin() + static_cast<long>(offset) : E.end(),
                                     field ? E.begin() + static_cast<long>(offset + nz) : E.end());
        ReplayValues replay(values, rowV, rowE);
        POTFLD(session, state, replay, row);
      } else {
        POTFLD(session, state, values, row);
      }
    }
  }
}

// ---- OUTPUT_POTSFLDS ----

namespace {

// The end of the data is an error both in the search after the run and where a request is
// expected, because the section has to be closed by its own terminating line.
[[noreturn]] void section_not_found(Session& session, Run2DState& state) {
  stop_with_message(session, state.message_lines,
                    "Focal properties are not wanted, so program searches for a line\n"
                    "that starts with a y or n in the 1st and 3rd spaces (for\n"
                    "potential and field information), or for a line that starts\n"
                    "with y or n in 1st space but fails to find either type of line.\n"
                    "Search for \"potential along a line...\" in the Help menu.");
}

bool is_yn(char c) { return c == 'y' || c == 'n'; }

// The after-run preamble: the heading, and channel 4 at the section's first
// line.
void find_section_again(Session& session, Run2DState& state) {
  write_ray_output(session, "\nRepeat of field information, after space-charge calculation.");
  write_info(session, "\nRepeat of field information, after space-charge calculation.");
  session.units.rewind(input_channel);
  while (true) {
    std::string record;
    if (session.units.read_record(input_channel, record) != fio::IoStat::ok) section_not_found(session, state);
    // The first record from the top of the data whose first three columns fit is taken as the
    // start of the section, so no earlier data line may begin in that way.
    const std::string head = columns(record, 1, 3);
    if (head == "n n" || head == "y n" || head == "y y" || (column(record, 1) == 'n' && column(record, 3) == 'y')) {
      // The matching record is itself the first request, and request() has to read it again.
      session.units.backspace(input_channel);
      return;
    }
  }
}

// The axial-request checks, in their order.
void check_axial_request(Session& session, Run2DState& state, const LineRequest2d& r, bool other_kind) {
  // The axial table has no columns for fields. These letters are tested before the general
  // conditions below so that the user gets the more specific message.
  if (r.field == 'y' || r.magnetic == 'y') {
    stop_with_message(session, state.message_lines,
                      "The option for axial derivatives is used with potentials only,\n"
                      "so please uncheck the \"fields\" button");
  }
  const char letter = state.voltages.time_dependence_letter;
  if (r.arc == 1 || letter == 's' || letter == 't' || r.potential != 'y' || other_kind) {
    stop_with_message(session, state.message_lines,
                      "The option for derivatives of the axial potential must be used\n"
                      "with the option for time-independent potentials along a straight line.");
  }
  if (std::fabs(r.A.x) > 1e-10 || std::fabs(r.B.x) > 1e-10) {
    stop_with_message(session, state.message_lines,
                      "The option for derivatives of the axial potential must be used\n"
                      "with the radial distance zero.");
  }
  // The range of the derivatives has a length, as the range of the lens
  // properties has: a range of none has no spacing to differentiate with.
  const double span = std::fabs(r.A.z) + std::fabs(r.B.z);
  // The separation is judged relative to the size of the coordinates: z = 100 and 100.001 give
  // 0.001 / 200.001, about 5e-6, and are refused, while 100.01 gives about 5e-5 and passes. The
  // first test keeps two ends at zero from causing a division by zero.
  if (span < 1e-10 || std::fabs(r.B.z - r.A.z) / span < 1e-5) {
    stop_with_last_lines(session, state,
                         fio::write("('End axial points for the derivatives of the axial potential',/,'are too close.',"
                                    "/,'The values of z are: ',1P,2E11.3)",
                                    r.A.z, r.B.z),
                         3, "Last 3 data lines are:");
  }
}

// Holds what lasts from one request to the next, the unscaled fraction and the evaluator; the rest
// of a request lives in a fresh LineRequest2d. The fraction starts from the inaccuracy the run
// already had.
class FieldSection2d {
 public:
  FieldSection2d(Session& session, Run2DState& state, double& charge_inaccuracy, int printing_level)
      : session_(session), state_(state), charge_inaccuracy_(charge_inaccuracy), level_(printing_level),
        fraction_(requested_fraction(state)), values_(session, state) {}

  void run() {
    if (state_.repeat_after_run == 1) find_section_again(session_, state_);
    while (request()) {
    }
  }

 private:
  MessageLines& lines() { return state_.message_lines; }

  // One request; false at the terminator.
  bool request() {
    std::string line;
    if (session_.units.read_record(input_channel, line) != fio::IoStat::ok) section_not_found(session_, state_);
    line = as_line_buffer(line, line_buffer_length);
    LineRequest2d r;
    r.potential = column(line, 1);
    r.field = column(line, 3);
    r.magnetic = column(line, 5);
    // A blank fifth column counts as 'n'. Thus "y n" is a complete request for potentials, and "n
    // n" ends the section.
    if (is_yn(r.potential) && is_yn(r.field) && r.magnetic == ' ') r.magnetic = 'n';
    if (r.potential == 'n' && r.field == 'n' && r.magnetic == 'n') return false;
    const char kind = column(line, 10);
    const bool user = kind == 'u';
    const bool grid = !user && kind == 'g';
    // Column 10 takes precedence: the 'D' in column 7 is looked at only when the request is
    // neither for user points nor for a grid.
    const bool axial = !user && !grid && column(line, 7) == 'D';
    // An inaccuracy of 100 percent or more (the charges of a run that asks
    // for its geometry only) evaluates no potentials or fields: a request
    // left with nothing to evaluate stops the run and says why.
    const bool cleared = std::fabs(fraction_) >= 1.0 && (r.potential == 'y' || r.field == 'y');
    if (cleared) r.potential = r.field = 'n';
    // Two cases arrive here: the coarse inaccuracy has cleared the letters, which gets its own
    // explanation, or the line holds no 'y' in its three places and is a format error.
    if (r.potential != 'y' && r.field != 'y' && r.magnetic != 'y') {
      if (cleared) {
        stop_with_message(session_, lines(),
                          coarse_inaccuracy_request_text(columns(line, 1, 80), std::fabs(fraction_) * 100.0));
      }
      FORMAT_ERROR_STOP(session_, lines(), line);
    }

    const char letter = state_.voltages.time_dependence_letter;
    if (letter == 's' || letter == 't') {
      // A grid or user-point request gives its time after the request
      // letter, where the data builder writes it.
      const std::string time_text = columns(line, user || grid ? 11 : 8, 80);
      double time = 0.0;
      if (fio::read_list(time_text, time) == fio::IoStat::ok) {
        state_.field_records.time = time;
        // The voltages form the ordinary segments' charges (a cathode,
        // whose virtual segments hold the rest, has static voltages).
        charges_at_time(session_, state_, time,
                        present_charges(state_).first(static_cast<std::size_t>(state_.geometry.segment_count)));
      } else {
        state_.field_records.time = 0.0;
      }
    }

    if (grid) {
      GridRequest2d g;
      // The counts come first, then spacings and origin, then the inaccuracy line if potentials or
      // fields are wanted. The heading is written after that, as it prints the inaccuracy just
      // read.
      read_input_values(session_, lines(), g.nr, g.nz);
      limit_grid_counts(session_, {g.nr, g.nz});
      read_input_values(session_, lines(), g.dr, g.dz, g.r0, g.z0);
      limit_data_reals(session_, {g.dr, g.dz, g.r0, g.z0});
      request_inaccuracy(r);
      grid_or_user_heading(r, true, g);
      r.printing_level = level_;
      grid_values(session_, state_, values_, r, g);
      return true;
    }
    if (user) {
      // A missing name is treated like a file that cannot be opened. The file stays open until
      // user_points reaches its end, or until OUTPUT_POTSFLDS closes it when the run is aborted.
      const std::string name = first_word(read_input_line(session_, lines(), name_width));
      if (name.empty() ||
          session_.units.open(channel::user_points, name, {fio::OpenStatus::old}) != fio::IoStat::ok) {
        open_failure_stop(session_, lines(), name, OpenFailureText::tyx2d_user_points);
      }
      request_inaccuracy(r);
      grid_or_user_heading(r, false, {});
      r.printing_level = level_;
      user_points(r, name);
      return true;
    }
    read_input_values(session_, lines(), r.A.x, r.A.z);
    limit_data_reals(session_, {r.A.x, r.A.z});
    read_input_values(session_, lines(), r.B.x, r.B.z);
    limit_data_reals(session_, {r.B.x, r.B.z});
    const std::string count_line = read_input_line(session_, lines(), line_buffer_length);
    // A 'c' in column 5 marks an arc: the count is confined to columns 1 to 4 and the centre
    // follows the letter. The line " 101c 0 25" means 101 points about the centre (0, 25).
    if (column(count_line, 5) == 'c') {
      read_line_values(session_, lines(), columns(count_line, 1, 4), r.N);
      read_line_values(session_, lines(), columns(count_line, 6, 80), r.C.x, r.C.z);
      limit_data_reals(session_, {r.C.x, r.C.z});
      r.arc = 1;
    } else {
      read_line_values(session_, lines(), count_line, r.N);
    }
    limit_line_point_count(session_, r.N);
    if (axial) {
      // This check has to precede request_inaccuracy, because its message about ends too close
      // goes back exactly three records to show the two ends and the count line.
      check_axial_request(session_, state_, r, false);
      // The check accepts radii up to 1e-10; from here on the points lie exactly on the axis.
      r.A.x = 0.0;
      r.B.x = 0.0;
    }
    request_inaccuracy(r);
    // A count of zero asks for no output, but its inaccuracy line had to be read first so that the
    // next request starts at the right record.
    if (r.N == 0) return true;
    r.printing_level = level_;
    if (axial) {
      EVAL_AXIAL_DERIVS(session_, state_, values_, r.A.z, r.B.z, r.N);
    } else {
      POTFLD(session_, state_, values_, r);
    }
    return true;
  }

  void grid_or_user_heading(const LineRequest2d& r, bool grid, const GridRequest2d& g) {
    write_info(session_,
               "The results for potentials and/or fields on a grid\n"
               "or at user-supplied points will be put in the ray output file.");
    // With magnetic fields alone, neither the heading nor the record of spacings is written.
    if (r.potential != 'y' && r.field != 'y') return;
    if (state_.general.output_headers == 1) {
      std::string heading = fio::write("(/,/,'Special case of outputting potentials or fields or both',/,"
                                       "'at user-supplied coordinates,',/,'for possible use later as imported data, ',"
                                       "'in the required format.',/,'Requested inaccuracy =',1P,E9.2,' percent')",
                                       state_.general.potential_inaccuracy_requested);
      if (grid) heading += "\nSpacings:";
      write_ray_output(session_, heading);
    }
    // The spacings belong to the data and are written even when headers are switched off.
    if (grid) write_ray_output(session_, fio::write("(1P,2E12.4)", g.dr, g.dz));
  }

  // The points of the user points file, one a record, to its end or to a
  // record that holds no two numbers.
  void user_points(LineRequest2d& r, const std::string& file_name) {
    int number = 0;
    while (true) {
      std::string record;
      double x = 0.0, z = 0.0;
      if (session_.units.read_record(channel::user_points, record) != fio::IoStat::ok ||
          fio::read_list(record, x, z) != fio::IoStat::ok) {
        break;
      }
      // Counts the records accepted so far, so that the message can name the point in the user's
      // file.
      ++number;
      // The points file is the user's, read as untrusted.
      if (!data_reals_in_range(x, z)) {
        stop_with_message(session_, lines(),
                          "Point number " + std::to_string(number) + " of the file named\n" + fixed_text(file_name, 80) +
                              "\n" + data_real_limit_text);
      }
      // A user point is a POTFLD line with one point. The letter 'u' suppresses the heading, so
      // headings = 1 has no effect here.
      LineRequest2d point = r;
      point.N = 1;
      point.A = point.B = {x, 0.0, z};
      point.arc = 0;
      point.request = 'u';
      point.headings = 1;
      POTFLD(session_, state_, values_, point);
    }
    // Frees the channel, on which a later request may open another file.
    session_.units.close(channel::user_points);
  }

  // The inaccuracy line (only with potentials or fields) and the inaccuracy
  // of the request. The fraction is kept unscaled, so that a request for
  // magnetic fields only leaves it as the previous request set it.
  void request_inaccuracy(const LineRequest2d& r) {
    fields2d::PointFieldRecords2d& records = state_.field_records;
    GeneralOptions& g = state_.general;
    if (r.potential == 'y' || r.field == 'y') {
      read_input_values(session_, lines(), fraction_);
      limit_inaccuracies(session_, {fraction_});
      // The sign of the input is a switch: -0.001 asks for an inaccuracy of 0.001 without the
      // near-electrode correction. The sign has to be read before the magnitude is taken.
      records.near_electrode_correction = fraction_ < 0.0 ? 0 : 1;
      fraction_ = std::fabs(fraction_);
    }
    // Imported potentials switch the correction off whatever the sign was, and this is also
    // applied when no inaccuracy line was read.
    if (records.near_electrode_correction == 1 && records.import_potentials == 1) {
      records.near_electrode_correction = 0;
      fraction_ = std::fabs(fraction_);
    }
    // The raised value replaces fraction_ and so carries over to later requests; the notice
    // depends on the printing level, the reset does not.
    if (fraction_ < g.smallest_inaccuracy) {
      fraction_ = g.smallest_inaccuracy;
      if (level_ >= 1) {
        const double percent = g.smallest_inaccuracy * 100.0;
        write_info(session_, fio::write("('The inaccuracy has been ','reset to the lowest allowed value, ',1P,E8.1,"
                                        "' percent')",
                                        percent));
        if (g.output_headers == 1) {
          write_ray_output(session_, fio::write("('The inaccuracy ','has been reset to the lowest allowed value, ',"
                                                "1P,E8.1,' percent')",
                                                percent));
        }
      }
    }
    // The percentage is stored before the cap of the next line. A request of 0.5 is kept as 50
    // percent for the grid heading, while the evaluation uses 0.1.
    g.potential_inaccuracy_requested = fraction_ * 100.0;
    double used = std::min(fraction_, 0.1);
    // The factor 0.999 keeps rounding from raising the notice when both values are equal. With
    // charges at 0.01, a request of 0.01 is silent and one of 0.001 is reported.
    if (0.999 * std::fabs(charge_inaccuracy_) > std::fabs(used) && level_ >= 1) {
      const double percent = g.potential_inaccuracy_requested;
      const double charge_percent = charge_inaccuracy_ * 100.0;
      if (g.output_headers == 1) {
        write_ray_output(session_, fio::write("('Inaccuracy (',1P,E8.1,') for potentials and fields along a line is "
                                              "less than',/,'that for original charge evaluation (',E8.1,'percent)',/)",
                                              percent, charge_percent));
      }
      write_info(session_, fio::write("('Inaccuracy (',1P,E8.1,') for potentials ','and fields along a line is less "
                                      "than',/,'that for original charge evaluation (',1P,E9.1,'percent)',/)",
                                      percent, charge_percent));
    }
    // The scaled value must be stored before EVAL_THRESHOLDS, which is given these options.
    // requested_fraction divides the factor out again for headings and digits.
    g.potential_inaccuracy = used * g.inaccuracy_factor;
    fields2d::EVAL_THRESHOLDS(g, state_.thresholds);
  }

  Session& session_;
  Run2DState& state_;
  double& charge_inaccuracy_;
  int level_;
  double fraction_;
  FieldValues2d values_;
};

}  // namespace

void OUTPUT_POTSFLDS(Session& session, Run2DState& state, double& charge_inaccuracy, int printing_level) {
  try {
    FieldSection2d(session, state, charge_inaccuracy, printing_level).run();
  } catch (const RunAborted&) {
    // An aborted run can leave these channels open in the middle of a request, so they are closed
    // before the exception goes on to the caller. After a normal end the ray output channel stays
    // open.
    session.units.close(channel::user_points);
    session.units.close(channel::ray_output);
    if (state.field_records.import_potentials == 1) session.units.close(channel::imported_potentials);
    throw;
  }
}

}  // namespace tyx::run2d
