#include "geometry2d/segment_subdivision.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "common/whole_numbers.hpp"

namespace tyx::geometry2d {

namespace {

constexpr double two_pi = 2.0 * std::numbers::pi;

// Subdivision types at or beyond this magnitude crowd segments towards both
// ends (100 + e).
constexpr double both_ends_threshold = 95.9;

// A segment whose chord mid-point is closer to the axis than this fraction
// of its length has no ring kernel (the constants divide by rm).
constexpr double axis_tolerance = 1.0e-6;

struct SubdivisionPoint {
  double r = 0.0;
  double z = 0.0;
};

// The power-law end s of N along a line-like record from p1 to p2 with type t.
SubdivisionPoint line_end(const SubdivisionPoint& p1, const SubdivisionPoint& p2, int N, int s, double t) {
  const double dr = p2.r - p1.r;
  const double dz = p2.z - p1.z;
  if (std::fabs(t) < both_ends_threshold) {
    const double a = 1.0 / std::pow(static_cast<double>(N), std::fabs(t));
    if (t >= 0.0) {
      const double f = std::pow(static_cast<double>(s), t) * a;
      return {p1.r + f * dr, p1.z + f * dz};
    }
    const double f = std::pow(static_cast<double>(N - s), std::fabs(t)) * a;
    return {p2.r - f * dr, p2.z - f * dz};
  }
  const double e = t - 100.0;
  const int h = N / 2;
  const double a = 0.5 / std::pow(static_cast<double>(h), std::fabs(e));
  if (s <= h) {
    const double f = std::pow(static_cast<double>(s), e) * a;
    return {p1.r + f * dr, p1.z + f * dz};
  }
  const int m = N - s;
  if (m == 0) return p2;
  const double f = std::pow(static_cast<double>(m), e) * a;
  return {p2.r - f * dr, p2.z - f * dz};
}

// A stop of the subdivision: `text` to the information box, the ray output
// file and the error box.
[[noreturn]] void stop_subdivision(Session& session, const std::string& text) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, text);
  STOP_MESSAGE2(session, lines);
}

[[noreturn]] void refuse_segment(Session& session, int electrode, const std::string& what, const SubdivisionPoint& q,
                                 const SubdivisionPoint& e) {
  std::string text = fio::write("('A segment from electrode number ',I4,A)", electrode, what);
  text += '\n';
  text += fio::write("('Its ends are at (r,z) = (',1P,E10.3,',',E10.3,'),  (',E10.3,',',E10.3,')')", q.r, q.z, e.r,
                     e.z);
  text += "\nUse more subdivisions for this electrode.";
  stop_subdivision(session, text);
}

// An arc of a rotationally symmetric system that passes below the axis.
[[noreturn]] void refuse_arc_below_axis(Session& session, int electrode, const SubdivisionPoint& q,
                                        const SubdivisionPoint& e) {
  std::string text = fio::write("('Electrode number ',I4,' is an arc that passes below the axis (r < 0):')", electrode);
  text += fio::write("(/,'its segment from (r,z) = (',1P,E10.3,',',E10.3,') to (',E10.3,',',E10.3,')')", q.r, q.z,
                     e.r, e.z);
  text += "\nhas its mid-point at r < 0. In rotational symmetry an arc must lie\n"
          "at r >= 0: give its ends and centre the other sign of r.";
  stop_subdivision(session, text);
}

}  // namespace

KernelConstants ring_kernel_constants(double rm, double L, double cr, double cz) {
  const double L2 = L * L;
  const double rm2 = rm * rm;
  const double cz2 = cz * cz;
  KernelConstants k;
  k.m1 = cr * cz * L2 / (12.0 * rm);
  k.m2 = 0.25 * (rm2 + L2 * (0.25 - 0.416667 * cz2));
  // The octupole moment of the strip's charge about its centre on the axis:
  // the mean of z'^3 - 1.5 z' rho^2 over the strip (weight rho) is
  // (cz cr L^2 / rm) ((5 cz^2 - 3) L^2 / 160 - 3 rm^2 / 8). The form first
  // written had 8 cz^2 in place of 5 cz^2, which moved the far potential of a
  // long tilted strip by up to 2e-6 of itself.
  k.m3 = (0.5 * cz * cr * L2 / rm) * ((5.0 * cz2 - 3.0) * L2 / 160.0 - 0.375 * rm2);
  const double c4 = 0.0625 - 0.425 * cz2 + 0.395833 * cz2 * cz2;
  k.m4 = 0.046875 * (rm2 * rm2 + (0.833333 - 1.5 * cz2) * L2 * rm2 + c4 * L2 * L2);
  return k;
}

KernelConstants strip_kernel_constants(double L, double far_distance) {
  const double S = far_distance;
  KernelConstants k;
  k.m1 = 2.0 * (std::log(4.0 * S / L) + 1.0);
  k.m2 = 2.0 * std::log(2.0 * S);
  k.m3 = std::log(4.0 * S * S / (L * L)) + 2.0;
  k.m4 = 0.0;
  return k;
}

void STRETCH_SEGMENT(const ElectrodeStretch& stretch, int record, double& type_code, double& r1, double& z1,
                     double& r2, double& z2) {
  const StretchEntry& s = stretch[record];
  type_code = std::min(type_code, electrode_type::stretched_arc_segment);
  for (auto [r, z] : {std::pair<double*, double*>{&r1, &z1}, std::pair<double*, double*>{&r2, &z2}}) {
    const double dr = *r - s.axis_middle[0];
    const double dz = *z - s.axis_middle[1];
    const double along = dr * s.axis_unit[0] + dz * s.axis_unit[1];
    const double along_r = along * s.axis_unit[0];
    const double along_z = along * s.axis_unit[1];
    const double across_r = dr - along_r;
    const double across_z = dz - along_z;
    *r = s.axis_middle[0] + across_r + s.factor * along_r;
    *z = s.axis_middle[1] + across_z + s.factor * along_z;
  }
}

void SUBDIV_SEG(Session& session, ElectrodeInputRecords& records, int record_count, int& segment_count,
                double far_distance) {
  const int n = record_count;
  if (n < 0 || n > SegmentTable::max_segments) throw std::invalid_argument("SUBDIV_SEG: record count out of range");
  SegmentTable& table = records.segments;
  const bool rotational = records.geometry_kind != 'p';

  // The number of segments is known before any record moves, so that no
  // record beyond the table's end is ever written.
  long long total = 0;
  for (int i = 1; i <= n; ++i) {
    const int N = whole(table[i](el::subdivisions));
    if (N < 1) throw std::invalid_argument("SUBDIV_SEG: a record without subdivisions");
    total += N;
  }
  if (total > SegmentTable::max_segments) {
    MessageLines lines;
    CLEAR_S(lines);
    lines.set_records(1, fio::write("('Routine that subdivides electrodes has produced',/,'too many segments, ',I4,"
                                    "'.  The maximum is ',I5,/,'Search for \"maximum...\" in the Help menu.',/,"
                                    "'Start again with smaller requested total number')",
                                    static_cast<int>(total), SegmentTable::max_segments));
    STOP_MESSAGE2(session, lines);
  }

  const auto window = session.ui->open_progress("Subdividing", "Dividing electrodes into segments", [] { return 0; });
  const int redraw_every = std::max(1, n / 25);

  // Expanding in place moves the records after each one up by its number of
  // segments less one; writing from a copy of the records to subdivide gives
  // the same table.
  const std::vector<SegmentRecord> source(table.records.begin(), table.records.begin() + n);
  const std::vector<StretchEntry> source_stretch(records.stretch.entries.begin() + 1,
                                                 records.stretch.entries.begin() + 1 + n);
  int k = 1;
  for (int i = 1; i <= n; ++i) {
    const SegmentRecord& in = source[static_cast<std::size_t>(i - 1)];
    const StretchEntry& stretch = source_stretch[static_cast<std::size_t>(i - 1)];
    const double T0 = in(el::type_code);
    SubdivisionPoint p1{in(el::first_end), in(el::first_end + 1)};
    SubdivisionPoint p2{in(el::second_end), in(el::second_end + 1)};
    const SubdivisionPoint c{in(el::centre), in(el::centre + 1)};
    const int N = whole(in(el::subdivisions));
    const double t = in(el::subdivision_type);
    const double R = in(el::radius);
    const int electrode = whole(in(el::position));
    const bool users_equation = T0 > 10.0;
    const bool line_like = T0 < 1.5 || users_equation;
    // The inscribing correction follows the arc's own type, also when its
    // segments are stretched.
    const bool inscribed = !line_like && T0 < 3.0;
    if (users_equation) {
      records.user_equations.current = whole(T0 - 10.0);
      const UserEquationCurve& curve = records.user_equations[records.user_equations.current];
      p1 = {curve.range[0], 0.0};
      p2 = {curve.range[1], 0.0};
    }

    double phi0 = 0.0;
    double phi_end = 0.0;
    double d = 0.0;
    if (!line_like) {
      double theta1 = std::atan2(p1.r - c.r, p1.z - c.z);
      double theta2 = std::atan2(p2.r - c.r, p2.z - c.z);
      if (theta1 < 0.0) theta1 += two_pi;
      if (theta2 < 0.0) theta2 += two_pi;
      double D = theta2 - theta1;
      if (D > std::numbers::pi) D -= two_pi;
      if (D <= 0.0 && std::fabs(D) > std::numbers::pi) D += two_pi;
      phi0 = theta1 + two_pi;
      phi_end = phi0 + D;
      d = D / std::pow(static_cast<double>(N), std::fabs(t));
    }

    SubdivisionPoint q = p1;
    double phi_previous = phi0;
    for (int s = 1; s <= N; ++s) {
      SegmentRecord& out = table[k + s - 1];
      SubdivisionPoint e;
      if (line_like) {
        e = line_end(p1, p2, N, s, t);
      } else {
        const double phi = t >= 0.0 ? phi0 + std::pow(static_cast<double>(s), t) * d
                                    : phi_end - std::pow(static_cast<double>(N - s), std::fabs(t)) * d;
        double radius = R;
        if (inscribed) {
          const double m = two_pi / std::fabs(phi_previous - phi);
          radius = R * (1.0 + 3.91 / (m * m));
          if (s == 1) q = {c.r + radius * std::sin(phi0), c.z + radius * std::cos(phi0)};
        }
        e = {c.r + radius * std::sin(phi), c.z + radius * std::cos(phi)};
        phi_previous = phi;
      }
      const SubdivisionPoint q_next = e;  // the next segment starts here (in the parameter for a curve)

      double T = T0;
      SubdivisionPoint a = q;
      SubdivisionPoint b = e;
      SubdivisionPoint centre = c;
      double radius_out = R;
      if (users_equation) {
        USER_RANDZ(session, records.user_equations, q.r, a.r, a.z);
        USER_RANDZ(session, records.user_equations, e.r, b.r, b.z);
        T = electrode_type::straight;
        centre = {0.0, 0.0};
        radius_out = 0.0;
      } else if (line_like) {
        centre = {0.0, 0.0};
      }
      records.stretch[k + s - 1] = stretch;
      // A curve is stretched after it is mapped, so that all its segments
      // are points of its equations.
      if (stretch.stretched == 'y') STRETCH_SEGMENT(records.stretch, k + s - 1, T, a.r, a.z, b.r, b.z);

      const double dr = b.r - a.r;
      const double dz = b.z - a.z;
      const double L = std::hypot(dr, dz);
      const double rm = 0.5 * (a.r + b.r);
      const double scale = std::fabs(a.r) + std::fabs(a.z) + std::fabs(b.r) + std::fabs(b.z);
      if (!(L > 1.0e-12 * scale)) refuse_segment(session, electrode, " has zero length.", a, b);
      if (rotational && std::fabs(rm) <= axis_tolerance * L) {
        refuse_segment(session, electrode, " has the mid-point of its chord on the axis.", a, b);
      }
      // The ring kernels take a segment of an arc at its own signed radius,
      // and one below the axis gave charges that are not numbers; a
      // straight section there is the same as its image across the axis.
      if (rotational && !line_like && rm < 0.0) refuse_arc_below_axis(session, electrode, a, b);
      const double cr = dr / L;
      const double cz = dz / L;
      const KernelConstants kc =
          rotational ? ring_kernel_constants(rm, L, cr, cz) : strip_kernel_constants(L, far_distance);

      out(el::type_code) = T;
      out(el::first_end) = a.r;
      out(el::first_end + 1) = a.z;
      out(el::second_end) = b.r;
      out(el::second_end + 1) = b.z;
      out(el::centre) = centre.r;
      out(el::centre + 1) = centre.z;
      out(el::mid_point) = rm;
      out(el::mid_point + 1) = 0.5 * (a.z + b.z);
      out(el::length) = L;
      for (int j = el::first_voltage; j <= el::position; ++j) out(j) = in(j);
      out(el::subdivisions) = 1.1;
      out(el::subdivision_type) = 1.0;
      out(el::kernel_constants) = kc.m1;
      out(el::kernel_constants + 1) = kc.m2;
      out(el::kernel_constants + 2) = kc.m3;
      out(el::kernel_constants + 3) = kc.m4;
      out(el::unit_vector) = cr;
      out(el::unit_vector + 1) = cz;
      out(el::radius) = radius_out;
      out(el::application_direction) = in(el::application_direction);

      q = q_next;
    }
    k += N;
    if (window && i % redraw_every == 0) window->set_fraction(static_cast<double>(i) / static_cast<double>(n));
  }
  segment_count = static_cast<int>(total);
}

}  // namespace tyx::geometry2d
