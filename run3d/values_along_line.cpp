/*
 * Prints potentials and electric or magnetic fields at equally spaced points on a straight line or
 * a circular arc. POTFLD picks a mode from its letters and settings, builds one path and makes up
 * to three passes over it, for the potential, the electric field and the magnetic field. Each pass
 * starts a new walker, so it visits the same points in the same order, and writes one line per
 * point. Mode and accuracy band select the number layout. Data lines go to the ray output file,
 * and in some modes to the information box as well.
 */
#include "run3d/values_along_line.hpp"

#include <cmath>
#include <string>

#include "common/fortran_format.hpp"

namespace tyx {

namespace {

constexpr int unit2 = channel::info_box;
constexpr int unit7 = channel::ray_output;

// Squared radius (mm^2) below which an arc end counts as the centre.
constexpr double smallest_radius2 = 1.0e-10;

// Accuracy bands of the printed digits, by the requested fraction r.
enum class Band { coarse, medium, fine };

// The band also serves as index into the three-entry format tables below, so the enumerators must
// keep the order of the formats: 4 digits take entry 0, 5 digits entry 1 and any other count entry
// 2.
Band band_of(double r) {
  const int digits = printed_digits(r);
  return digits == 4 ? Band::coarse : digits == 5 ? Band::medium : Band::fine;
}

// How the points of one call are spread: the mode of the call and the
// generation of the points of a straight line or an arc.
enum class Mode { line_request, grid3d, grid2d, user_point };

// The points of one call. A straight line steps from P1 by s, adding the
// step before each point; an arc turns a = P1 - C towards the in-plane
// direction u through the angle theta.
struct PointPath {
  // N and P1 are set for both kinds of path; s belongs to a straight line, and C, a, u, R and
  // theta to an arc.
  bool arc = false;
  int N = 0;
  Vec3 P1, C, s, a, u;
  double R = 0.0;
  double theta = 0.0;

  // Point i (0 to N-1) of a pass, in the order the passes visit them.
  struct Walker {
    // The walker refers to its path, which must stay alive while points are drawn from it.
    const PointPath& path;
    Vec3 present;
    int i = 0;
    Vec3 next() {
      Vec3 p;
      if (path.arc) {
        // The angles split theta into N - 1 equal parts: five points over 90 degrees lie at 0,
        // 22.5, 45, 67.5 and 90. N must be at least 2 here, which POTFLD ensures by dropping the
        // arc for fewer points.
        const double phi = i * path.theta / (path.N - 1);
        p = path.C + path.a * std::cos(phi) + path.u * std::sin(phi);
      } else {
        // From x = 0 to x = 10 with five points the step is 2.5 and the start is -2.5, so the sums
        // give 0, 2.5, 5, 7.5 and 10. Because the step is added up, the last point can differ from
        // P2 by rounding.
        present += path.s;
        p = present;
      }
      ++i;
      return p;
    }
  };
  // Starting one step before P1 makes the first call of next() land on P1.
  Walker walk() const { return Walker{*this, P1 - s, 0}; }
};

// Arc coordinates smaller than 1e-7 R are set to exactly 0 in the potential
// and electric-field passes, so that a point on an axis prints as 0.
Vec3 zeroed_for_fields(const PointPath& path, Vec3 p) {
  // The limit grows with the arc: at R = 10 mm it is 1e-6 mm, far above the rounding left at the
  // end of a quarter circle. POTFLD evaluates at the changed point too, so printed values belong
  // to the printed coordinates.
  if (!path.arc) return p;
  for (int k = 0; k < 3; ++k)
    if (std::fabs(p[k]) < 1.0e-7 * path.R) p[k] = 0.0;
  return p;
}

// In the magnetic pass every coordinate below 1e-12 mm is set to 0.
Vec3 zeroed_for_magnetic(Vec3 p) {
  // This applies to straight lines as well as arcs, and the limit does not depend on the size of
  // the path.
  for (int k = 0; k < 3; ++k)
    if (std::fabs(p[k]) < 1.0e-12) p[k] = 0.0;
  return p;
}

// The message of the three data lines before the arc's count line.
[[noreturn]] void zero_radius_stop(Session& session, MessageLines& lines) {
  CLEAR_S(lines);
  const std::string text = "One of the radii is zero.";
  session.units.write(unit2, text);
  session.units.write(unit7, text);
  lines.set(1, text);
  lines.set(2, "Last 3 data lines are:");
  // Three steps back and three reads leave the input data file where it was.
  for (int k = 0; k < 3; ++k) session.units.backspace(channel::input_data);
  for (int k = 3; k <= 5; ++k) {
    std::string record;
    // A record that cannot be read is shown as an empty line, so the message still comes out; a
    // long one is cut to 80 characters.
    if (session.units.read_record(channel::input_data, record) != fio::IoStat::ok) record.clear();
    lines.set(k, record.substr(0, std::min<std::size_t>(80, record.size())));
  }
  STOP_MESSAGE2(session, lines);
}

// When P1, C and P2 lie on one line, every plane through that line contains them, so the three
// points do not define an arc.
[[noreturn]] void diameter_stop(Session& session, MessageLines& lines, const Vec3& C) {
  static const fio::Format centre("(1P,3E11.3)");
  CLEAR_S(lines);
  const std::string text = "In option for finding potentials and/or fields along\n"
                           "an arc of a circle, the initial and final points seem\n"
                           "to be at the opposite (or same) ends of a diameter,\n"
                           "and so plane is indefinite.\n"
                           "The coordinates of the centre of the circle are:\n" +
                           fio::write(centre, C.x, C.y, C.z);
  write_message_everywhere(session, lines, text);
  STOP_MESSAGE2(session, lines);
}

// The arc through P1 about C towards P2, the shorter way: P2 is moved
// radially onto the circle of radius |P1 - C|.
PointPath arc_path(Session& session, MessageLines& lines, int N, const Vec3& P1, Vec3& P2, const Vec3& C) {
  PointPath path;
  path.arc = true;
  path.N = N;
  path.P1 = P1;
  path.C = C;
  const Vec3 a = P1 - C;
  Vec3 b = P2 - C;
  // Both radii are tested before R and the length of b are used as divisors. The limit is on the
  // square, so it stands for a radius of 1e-5 mm.
  if (norm2(a) < smallest_radius2 || norm2(b) < smallest_radius2) zero_radius_stop(session, lines);
  const double R = norm(a);
  // P2 is the caller's variable, so the headings and the caller get the moved point. With C at the
  // origin, P1 = (2, 0, 0) and P2 = (0, 5, 0), R is 2 and P2 becomes (0, 2, 0).
  P2 = C + b * R / norm(b);
  b = P2 - C;
  const Vec3 n = cross(a, b);
  // The sine of the angle between a and b below 0.001: no plane.
  if (norm(n) / R < 0.001 * R) diameter_stop(session, lines, C);
  // The double product lies in the plane of the arc, at right angles to a and on the side of P2.
  // In the example n = (0, 0, 4) and u = (0, 8, 0), which is scaled to (0, 2, 0) so that both axes
  // have length R; theta is then 90 degrees.
  Vec3 u = cross(n, a);
  u = u * R / norm(u);
  path.a = a;
  path.u = u;
  path.R = R;
  path.theta = std::acos(dot(a, b) / (R * R));
  return path;
}

PointPath straight_path(int N, const Vec3& P1, const Vec3& P2) {
  PointPath path;
  path.N = N;
  path.P1 = P1;
  // With fewer than two points the step is zero, which avoids dividing by zero for N = 1; that
  // single point is P1.
  path.s = N < 2 ? Vec3{} : (P2 - P1) / static_cast<double>(N - 1);
  return path;
}

// ---- output ----------------------------------------------------------------

struct Channels {
  // POTFLD sets `file` only together with `info`, so the ray output file gets no heading that the
  // information box lacks.
  Session& session;
  bool info;  // headings to the information box
  bool file;  // headings to the ray output file

  void heading(const fio::Format& f, const fio::OutList& v) const {
    if (info) session.units.write(unit2, f, v);
    if (file) session.units.write(unit7, f, v);
  }
};

// The end-point block shared by the potential and field headings.
void write_first_heading(const Channels& ch, const std::string& title, const fio::OutList& values) {
  // The title is pasted into a quoted text of the format, so it must not contain an apostrophe.
  // The values have to be the count followed by the six coordinates of the two ends.
  const fio::Format f("(/,'" + title + "',I5,' equally spaced points between',/,'x,y,z= ',1P,E13.5,',',E13.5,"
                      "',',E13.5,/,'  and  ',E13.5,',',E13.5,',',E13.5,'  (all in mm)')");
  ch.heading(f, values);
}

// The time of the evaluation: "Time = " to the information box (also for
// grid lines), and to the ray output file the same line with headings there,
// else the bare value.
void write_time_lines(Session& session, const FieldOutputSettings& settings, bool file) {
  static const fio::Format worded("('Time = ',1P,E12.5,'ms')");
  static const fio::Format bare("(1P,E12.5)");
  // With any other letter no line is written at all, so the number of lines in the ray output file
  // depends on this setting.
  if (settings.time_dependence_letter != 's' && settings.time_dependence_letter != 't') return;
  session.units.write(unit2, worded, settings.field_time);
  session.units.write(unit7, file ? worded : bare, settings.field_time);
}

// Headings H1 (potentials) and H2 (electric fields).
void write_electric_heading(Session& session, const FieldOutputSettings& settings, const Channels& ch,
                            bool potentials, int N, const Vec3& P1, const Vec3& P2, const PointPath& path,
                            double percent) {
  static const fio::Format arc_line("('on circular arc with centre at x,y,z= ',1P,E13.5,',',E13.5,',',E13.5)");
  static const fio::Format inaccuracy("('Requested inaccuracy = ',1P,E8.1,'percent')");
  static const fio::Format potential_titles("(7X,'x',10X,'y',10X,'z',8X,'potl')");
  static const fio::Format field_titles("(5X,'x',10X,'y',10X,'z',9X,'ex',10X,'ey',10X,'ez',8X,'etotal (V/mm)')");
  if (ch.info) {
    // For an arc P2 is already the end moved onto the circle, not the point first asked for.
    const fio::OutList ends(N, P1.x, P1.y, P1.z, P2.x, P2.y, P2.z);
    write_first_heading(ch, potentials ? "Potentials (volts) and coordinates at" : "Electric field (volts/mm) at",
                        ends);
    if (path.arc) ch.heading(arc_line, fio::OutList(path.C.x, path.C.y, path.C.z));
    ch.heading(inaccuracy, fio::OutList(percent));
  }
  write_time_lines(session, settings, ch.file);
  if (ch.info) ch.heading(potentials ? potential_titles : field_titles, fio::OutList());
}

// Heading H3 (magnetic fields), of line requests only.
void write_magnetic_heading(Session& session, const FieldOutputSettings& settings, const Channels& ch, int N,
                            const Vec3& P1, const Vec3& P2, const PointPath& path) {
  static const fio::Format field_title("(/,'Magnetic field (teslas) at',I5,' equally spaced points between')");
  static const fio::Format vector_title(
      "(/,'Magnetic vector potential in units of Tesla*m',/,'at',I5,' equally spaced points between')");
  static const fio::Format bare_count("(I5)");
  static const fio::Format ends("('x,y,z= ',1P,E13.5,',',E13.5,',',E13.5,/,'  and  ',E13.5,',',E13.5,',',E13.5,"
                                "'  (all in mm)')");
  static const fio::Format arc_line("('on circular arc with centre at',/,'x,y,z= ',1P,E12.4,',',E12.4,',',E12.4)");
  static const fio::Format b_titles("(7X,'x',10X,'y',10X,'z',9X,'bx',10X,'by',10X,'bz')");
  static const fio::Format a_titles("(7X,'x',10X,'y',10X,'z',9X,'ax',10X,'ay',10X,'az')");
  const fio::Format& title = settings.vector_potential_mode == 1 ? vector_title : field_title;
  session.units.write(unit2, title, N);
  // The count reaches the ray output file even with headings off, then as a bare number ahead of
  // the data lines. The electric passes write no such count.
  session.units.write(unit7, ch.file ? title : bare_count, N);
  ch.heading(ends, fio::OutList(P1.x, P1.y, P1.z, P2.x, P2.y, P2.z));
  if (path.arc) ch.heading(arc_line, fio::OutList(path.C.x, path.C.y, path.C.z));
  ch.heading(settings.vector_potential_mode == 1 ? a_titles : b_titles, fio::OutList());
}

// One data layout: its plain form, its comma form (channel 7 only) and
// whether the information box gets the line too.
struct Layout {
  // The formats are held by reference, so they must outlive the layout; the tables below are
  // static for this reason.
  const fio::Format& plain;
  const fio::Format& comma;
  bool to_info;
};

void write_data_line(Session& session, const FieldOutputSettings& settings, const Layout& layout,
                     const fio::OutList& values) {
  if (layout.to_info) session.units.write(unit2, layout.plain, values);
  // The comma form is confined to this channel; the information box gets the plain form whatever
  // the setting says.
  session.units.write(unit7, settings.comma_output == 1 ? layout.comma : layout.plain, values);
}

Layout potential_layout(Mode mode, Band band, bool combined) {
  // PL1: line requests.
  static const fio::Format pl1_plain[3] = {fio::Format("(1P,4E11.3)"), fio::Format("(1P,3E11.3,E12.4)"),
                                           fio::Format("(1P,3E11.3,E13.5)")};
  static const fio::Format pl1_comma[3] = {fio::Format("(1P,E10.3,3(',',E10.3))"),
                                           fio::Format("(1P,E10.3,',',E10.3,',',E10.3,',',E11.4)"),
                                           fio::Format("(1P,E10.3,',',E10.3,',',E10.3,',',E12.5)")};
  // PL2: grid lines.
  static const fio::Format pl2_plain[3] = {fio::Format("(1P,4E11.3)"), fio::Format("(1P,4E12.4)"),
                                           fio::Format("(1P,4E13.5)")};
  static const fio::Format pl2_comma[3] = {fio::Format("(1P,E10.3,3(',',E10.3))"),
                                           fio::Format("(1P,E11.4,3(',',E11.4))"),
                                           fio::Format("(1P,E12.5,3(',',E12.5))")};
  // PL3: user points; PL4, PL5: potentials with fields on 3D and 2D grids.
  static const fio::Format pl3_plain("(1P,3E13.5,E13.5)");
  static const fio::Format pl3_comma("(1P,E12.5,',',E12.5,',',E12.5,',',E12.5)");
  static const fio::Format pl4_plain("(1P,7E13.5)");
  static const fio::Format pl4_comma("(1P,E12.5,6(',',E12.5))");
  static const fio::Format pl5_plain("(1P,6E13.5)");
  static const fio::Format pl5_comma("(1P,E12.5,5(',',E12.5))");
  // The band matters only for line requests and for grids without fields on the same line; the
  // user-point and combined layouts have a fixed width.
  const int b = static_cast<int>(band);
  switch (mode) {
    case Mode::line_request: return {pl1_plain[b], pl1_comma[b], true};
    case Mode::user_point: return {pl3_plain, pl3_comma, true};
    case Mode::grid3d: return combined ? Layout{pl4_plain, pl4_comma, false} : Layout{pl2_plain[b], pl2_comma[b], false};
    case Mode::grid2d: return combined ? Layout{pl5_plain, pl5_comma, false} : Layout{pl2_plain[b], pl2_comma[b], false};
  }
  // Reached only for a value outside the enumeration, which is then treated as a line request.
  return {pl1_plain[b], pl1_comma[b], true};
}

Layout field_layout(Mode mode, Band band) {
  static const fio::Format el1_plain[3] = {fio::Format("(1P,7E11.3)"), fio::Format("(1P,E10.3,2E11.3,4E12.4)"),
                                           fio::Format("(1P,E10.3,2E11.3,4E13.5)")};
  static const fio::Format el1_comma[3] = {fio::Format("(1P,E10.3,6(',',E10.3))"),
                                           fio::Format("(1P,E10.3,2(',',E10.3),4(',',E11.4))"),
                                           fio::Format("(1P,E10.3,2(',',E10.3),4(',',E12.5))")};
  static const fio::Format el2_plain[3] = {fio::Format("(1P,6E11.3)"), fio::Format("(1P,6E12.4)"),
                                           fio::Format("(1P,6E13.5)")};
  static const fio::Format el2_comma[3] = {fio::Format("(1P,E10.3,5(',',E10.3))"),
                                           fio::Format("(1P,E11.4,5(',',E11.4))"),
                                           fio::Format("(1P,E12.5,5(',',E12.5))")};
  static const fio::Format el3_plain[3] = {fio::Format("(1P,5E11.3)"), fio::Format("(1P,5E12.4)"),
                                           fio::Format("(1P,5E13.5)")};
  static const fio::Format el3_comma[3] = {fio::Format("(1P,E10.3,4(',',E10.3))"),
                                           fio::Format("(1P,E11.4,4(',',E11.4))"),
                                           fio::Format("(1P,E12.5,4(',',E12.5))")};
  static const fio::Format el4_plain("(1P,E12.5,2E13.5,4E13.5)");
  static const fio::Format el4_comma("(1P,E12.5,2(',',E12.5),4(',',E12.5))");
  // The mode fixes the number of values: seven for a line request or user point (the point, three
  // components and the magnitude), six on a 3D grid and five on a 2D grid. A change here has to go
  // with the list built in the electric pass of POTFLD.
  const int b = static_cast<int>(band);
  switch (mode) {
    case Mode::line_request: return {el1_plain[b], el1_comma[b], true};
    case Mode::grid3d: return {el2_plain[b], el2_comma[b], false};
    case Mode::grid2d: return {el3_plain[b], el3_comma[b], false};
    case Mode::user_point: return {el4_plain, el4_comma, false};
  }
  return {el1_plain[b], el1_comma[b], true};
}

Layout magnetic_layout(Mode mode) {
  static const fio::Format bl1_plain("(1P,3E12.5,3E12.4)");
  static const fio::Format bl1_comma("(1P,E12.5,2(',',E12.5),3(',',E11.4))");
  static const fio::Format bl2_plain("(1P,6E12.4)");
  static const fio::Format bl2_comma("(1P,E11.4,5(',',E11.4))");
  static const fio::Format bl3_plain("(1P,5E12.4)");
  static const fio::Format bl3_comma("(1P,E11.4,4(',',E11.4))");
  static const fio::Format bl4_plain("(1P,3E13.5,3E13.5)");
  static const fio::Format bl4_comma("(1P,E12.5,2(',',E12.5),3(',',E12.5))");
  // The accuracy band plays no part here. The grid formats use one width for all their values, so
  // they also fit the different order in which the magnetic pass lists them there.
  switch (mode) {
    case Mode::line_request: return {bl1_plain, bl1_comma, true};
    case Mode::grid3d: return {bl2_plain, bl2_comma, false};
    case Mode::grid2d: return {bl3_plain, bl3_comma, false};
    case Mode::user_point: return {bl4_plain, bl4_comma, false};
  }
  return {bl1_plain, bl1_comma, true};
}

}  // namespace

std::vector<Vec3> straight_line_points(int N, const Vec3& P1, const Vec3& P2) {
  // Using the same walker as POTFLD gives the points the order and rounding of a straight pass
  // there, so values worked out for these points match that pass index by index.
  const PointPath path = straight_path(N, P1, P2);
  std::vector<Vec3> points;
  // A negative N would turn into a huge size in the cast; it gives an empty list instead.
  points.reserve(static_cast<std::size_t>(std::max(N, 0)));
  PointPath::Walker w = path.walk();
  for (int i = 0; i < N; ++i) points.push_back(w.next());
  return points;
}

void POTFLD(Session& session, const FieldOutputSettings& settings, FieldPointValues& values, MessageLines& lines,
            int N, const Vec3& P1, Vec3& P2, const Vec3& C, char& path_letter, char potential_letter,
            char field_letter, char magnetic_letter, char mode_letter, const PrecomputedLine* precomputed) {
  // Accuracy and switches.
  const double r = settings.evaluation_inaccuracy / settings.inaccuracy_factor;
  const double percent = 100.0 * r;
  const Band band = band_of(r);
  Mode mode = Mode::line_request;
  // A grid letter takes precedence over the user-point setting, which is looked at only when the
  // letter is neither g nor x.
  if (mode_letter == 'g') {
    mode = Mode::grid3d;
  } else if (mode_letter == 'x') {
    mode = Mode::grid2d;
  } else if (settings.user_points_request == 1) {
    mode = Mode::user_point;
  }
  const bool grid = mode == Mode::grid3d || mode == Mode::grid2d;
  const Channels headings{session, !grid, !grid && settings.output_headers == 1};
  // On a grid with both letters set, the field values share the line of the potential, and the
  // separate electric pass is skipped so that the points are not printed twice.
  const bool combined = grid && potential_letter == 'y' && field_letter == 'y';

  // An arc needs two points for its angle step. The letter is the caller's variable, so the change
  // to a straight line is seen there too.
  if (N < 2) path_letter = ' ';
  const PointPath path =
      path_letter == 'c' ? arc_path(session, lines, N, P1, P2, C) : straight_path(N, P1, P2);
  // The values of point i: computed ahead for a grid line, else evaluated now.
  const auto potential_at = [&](int i, const Vec3& p) {
    // The size is tested for each index, so a list shorter than N is used as far as it goes and
    // the remaining points are evaluated at p. Stored values must follow the order of the walker,
    // since p is not compared with anything.
    if (precomputed != nullptr && static_cast<std::size_t>(i) < precomputed->potential.size())
      return precomputed->potential[static_cast<std::size_t>(i)];
    return values.potential(p);
  };
  const auto field_at = [&](int i, const Vec3& p) {
    if (precomputed != nullptr && static_cast<std::size_t>(i) < precomputed->field.size())
      return precomputed->field[static_cast<std::size_t>(i)];
    return values.electric_field(p);
  };

  // Potential pass.
  if (potential_letter == 'y') {
    // User points get neither the headings nor the time line, which is written by the same
    // function.
    if (mode != Mode::user_point) write_electric_heading(session, settings, headings, true, N, P1, P2, path, percent);
    const Layout layout = potential_layout(mode, band, combined);
    PointPath::Walker w = path.walk();
    for (int i = 0; i < N; ++i) {
      const Vec3 p = zeroed_for_fields(path, w.next());
      const double V = potential_at(i, p);
      if (!combined) {
        write_data_line(session, settings, layout, fio::OutList(p.x, p.y, p.z, V));
        continue;
      }
      const Vec3 E = field_at(i, p);
      if (mode == Mode::grid3d) {
        write_data_line(session, settings, layout, fio::OutList(p.x, p.y, p.z, V, E.x, E.y, E.z));
      } else {
        // The 2D grid line leaves out the y component of the field but keeps all three
        // coordinates.
        write_data_line(session, settings, layout, fio::OutList(p.x, p.y, p.z, V, E.x, E.z));
      }
    }
  }

  // Electric-field pass.
  if (field_letter == 'y' && !combined) {
    if (mode != Mode::user_point) write_electric_heading(session, settings, headings, false, N, P1, P2, path, percent);
    const Layout layout = field_layout(mode, band);
    PointPath::Walker w = path.walk();
    for (int i = 0; i < N; ++i) {
      const Vec3 p = zeroed_for_fields(path, w.next());
      const Vec3 E = field_at(i, p);
      switch (mode) {
        case Mode::line_request:
        case Mode::user_point: {
          const double magnitude = std::sqrt(E.x * E.x + E.y * E.y + E.z * E.z);
          write_data_line(session, settings, layout, fio::OutList(p.x, p.y, p.z, E.x, E.y, E.z, magnitude));
          break;
        }
        case Mode::grid3d:
          write_data_line(session, settings, layout, fio::OutList(p.x, p.y, p.z, E.x, E.y, E.z));
          break;
        case Mode::grid2d:
          write_data_line(session, settings, layout, fio::OutList(p.x, p.y, p.z, E.x, E.z));
          break;
      }
    }
  }

  // Magnetic pass.
  if (magnetic_letter == 'y') {
    // Unlike the electric heading, this one is skipped for grids altogether, so a grid call with
    // only the magnetic letter writes no time line.
    if (mode == Mode::line_request) write_magnetic_heading(session, settings, headings, N, P1, P2, path);
    const Layout layout = magnetic_layout(mode);
    PointPath::Walker w = path.walk();
    for (int i = 0; i < N; ++i) {
      const Vec3 p = zeroed_for_magnetic(w.next());
      // There are no precomputed values for this pass; each point is evaluated here, also on a
      // grid.
      const Vec3 B = values.magnetic_field(p);
      switch (mode) {
        case Mode::line_request:
        case Mode::user_point:
          write_data_line(session, settings, layout, fio::OutList(p.x, p.y, p.z, B.x, B.y, B.z));
          break;
        case Mode::grid3d:
          // On grids the field comes before the point, the reverse of the electric lines, so code
          // that reads the ray output file has to tell the two kinds apart.
          write_data_line(session, settings, layout, fio::OutList(B.x, B.y, B.z, p.x, p.y, p.z));
          break;
        case Mode::grid2d:
          write_data_line(session, settings, layout, fio::OutList(B.x, B.z, p.x, p.y, p.z));
          break;
      }
    }
  }
}

}  // namespace tyx
