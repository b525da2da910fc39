// Primary segments of cylinders, cones, discs and evenly divided discs, and
// the steps every axial electrode shares (see the header).
#include "geometry3d/axial_division.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/constants.hpp"
#include "common/fortran_format.hpp"
#include "geometry3d/axial_division_steps.hpp"
#include "geometry3d/disc_patterns.hpp"
#include "geometry3d/reader_messages.hpp"
#include "geometry3d/stretching_and_clipping.hpp"

namespace tyx {

namespace division {

// Fills in what every piece of one electrode has in common. Corners, the circle index and the cut
// count m are left for the caller to set, so each piece starts from a fresh record or a copy.
PrimarySegmentRecordArgs segment_of(const AxialElectrode& el) {
  PrimarySegmentRecordArgs s;
  s.kind = el.kind;
  s.curvature_row = el.curvature_row;
  s.sphere_centre = el.sphere_centre;
  s.circle_rows = el.centres;
  s.cylinder_radius = el.radii[0];
  set_electrode_data(s, el.data);
  return s;
}

// Last step for each piece, whatever the kind. Stretching comes before the clipping test, so a
// piece is judged by where it finally lies. Clipping drops a piece whole; it is not trimmed to the
// plane. The corners are worked on inside s itself, so a caller must not reuse s for its next
// piece.
void hand_on(Session& session, const AxialElectrode& el, const DivisionSettings& settings,
             const PrimarySegmentSink& write, PrimarySegmentRecordArgs& s) {
  // Cylinder pieces are rectangles with four corners. All other kinds give triangles, whose fourth
  // corner plays no part.
  const int corner_count = s.kind == "cyl" ? 4 : 3;
  if (settings.stretch.electrode_stretched == 1) STRETCH_SEGMENT(session, settings.stretch, corner_count, s.corners);
  if (el.clipping_count != 0) {
    int keep = 1;
    LOOK_FOR_CLIPPING(keep, corner_count, s.corners, el.plane_codes, el.clip_table);
    if (keep == 0) return;
  }
  write(s);
}

}  // namespace division

namespace {

using division::frame_point;
using division::hand_on;
using division::segment_of;

std::string electrode_line(int n) { return "Electrode number" + fio::write("(I3)", n); }

// ---- cylinders ----------------------------------------------------------------

// p rings along the axis of q cylindrical rectangles each.
void divide_cylinder(Session& session, const AxialElectrode& el, const DivisionSettings& settings,
                     const PrimarySegmentSink& write) {
  const int k = el.sector_count;
  int n_around = el.q;
  if (k == 1 && n_around < 3) n_around = 3;
  if (k == 2 && n_around < 2) n_around = 2;
  // A quarter or an eighth given no number around still gets one piece.
  n_around = std::max(1, n_around);
  // Angle of the sector left by the symmetries: a full turn for k = 1, a quarter turn for k = 4.
  // The pieces around share this angle, not the full circle.
  const double Phi = two_pi / k;
  const int p = el.p;
  // With no rings asked for, nothing is written and no error is raised; it also keeps p from
  // dividing by zero below.
  if (p < 1) return;
  const double a1 = el.radii[0];
  const double L = el.length;
  for (int i = 1; i <= p; ++i) {
    // Both ends are computed from the ring number rather than by adding up steps, so the end of
    // ring i and the start of ring i + 1 are the same value and no gap opens between them.
    const double z0 = (i - 1) * L / p;
    const double z1 = i * L / p;
    for (int j = 1; j <= n_around; ++j) {
      const double phi0 = (j - 1) * Phi / n_around;
      const double phi1 = j * Phi / n_around;
      PrimarySegmentRecordArgs s = segment_of(el);
      // The corners run round the rectangle, two on the lower circle and two back along the upper
      // one, so that neighbours in the list share an edge.
      s.corners = {frame_point(el, z0, a1, phi0), frame_point(el, z0, a1, phi1), frame_point(el, z1, a1, phi1),
                   frame_point(el, z1, a1, phi0)};
      s.n_a = 1;
      s.n_b = 1;
      s.m = 1;
      s.end_circle_index = 0;
      hand_on(session, el, settings, write, s);
    }
  }
}

// ---- cones and discs ----------------------------------------------------------

// The ring fractions t0 < t1 of ring i of n, from circle 1 (t = 0) to circle
// 2 (t = 1).
struct RingFractions {
  double t0 = 0.0;
  double t1 = 1.0;
};

// Works in radii for uneven rings and turns them into fractions at the end. With a1 = 8, a2 = 1
// and n = 3 the ratio beta is 2, the rings run 8-4, 4-2 and 2-1, and the first ring gets the
// fractions 0 and 4/7.
RingFractions ring_fractions(int i, int n, bool uneven, bool tip, double a1, double a2) {
  if (n == 1) return {0.0, 1.0};
  if (!uneven) return {static_cast<double>(i - 1) / n, static_cast<double>(i) / n};
  double r0 = 0.0;
  double r1 = 0.0;
  if (tip) {
    // The last ring runs from rs to the tip; the others are geometric from
    // a1 down to rs.
    const double rs = std::pow(0.5, n) * a1 + a2;
    // A geometric series never reaches radius zero, so the last ring closes the tip by itself.
    // With a1 = 8, a2 = 0 and n = 3, rs is 1 and the rings run 8-2.83, 2.83-1 and 1-0.
    if (i == n) {
      r0 = rs;
      r1 = a2;
    } else {
      // n is at least 2 here, because a single ring returned at the top, so the exponent is
      // finite.
      const double beta = std::pow(a1 / rs, 1.0 / (n - 1));
      r0 = rs * std::pow(beta, n - i);
      r1 = r0 / beta;
    }
  } else {
    // Radii in a geometric progression from a1 to a2.
    const double rho = a2 / a1;
    const double beta = std::pow(rho, -1.0 / n);
    r0 = a2 * std::pow(beta, n - i + 1);
    r1 = r0 / beta;
  }
  // Needs a1 and a2 to differ. The caller ensures it for uneven rings: a tip has a2 far below a1,
  // and other cases are checked before the loop.
  return {(r0 - a1) / (a2 - a1), (r1 - a1) / (a2 - a1)};
}

void divide_cone_or_disc(Session& session, const AxialElectrode& el, const DivisionSettings& settings,
                         const PrimarySegmentSink& write) {
  const bool cone = el.kind == "con";
  const int k = el.sector_count;
  int n_around = el.q;
  // Rounds down to a multiple of four, but not below four: 3 gives 4, 7 gives 4, 11 gives 8. A
  // half is likewise rounded down to an even number, at least 2.
  if (k == 1) n_around = std::max(4, 4 * (n_around / 4));
  if (k == 2) n_around = std::max(2, 2 * (n_around / 2));
  n_around = std::max(1, n_around);
  const double Phi = two_pi / k;
  const int n_rings = el.p;
  if (n_rings < 1) return;

  const double a1 = el.radii[0];
  const double a2 = el.radii[1];
  const Vec3& C1 = el.centres[0];
  const Vec3& C2 = el.centres[1];
  const double L = el.length;

  PrimarySegmentRecordArgs base = segment_of(el);
  if (cone) {
    // The apex and the half angle below come from the difference of the radii, and the apex
    // divides by it.
    if (!(a1 != a2)) {
      reader::report_error(session, electrode_line(el.data.electrode_number) +
                                        "\nThe two radii of this cone are equal, so it has no apex."
                                        "\nPlease enter it as a cylinder.");
    }
    // The apex follows from similar triangles, beyond the smaller circle. With a1 = 1, a2 = 3 and
    // L = 4 it lies 2 mm before C1, and the half angle is atan(2/4), about 26.6 degrees. Both
    // branches store the apex first and the centre of the wider circle second, and keep the angle
    // positive.
    if (a1 <= a2) {
      base.cone_points = {C1 - (C2 - C1) * (a1 / (a2 - a1)), C2};
      base.cone_half_angle = std::atan2((a2 - a1) / L, 1.0);
    } else {
      base.cone_points = {C2 + (C2 - C1) * (a2 / (a1 - a2)), C1};
      base.cone_half_angle = std::atan2((a1 - a2) / L, 1.0);
    }
  }

  const bool uneven = settings.uneven == 1 && n_rings > 1;
  // Only circle 2 can count as the tip. A cone pointed at circle 1 fails the next test when uneven
  // rings are asked for.
  const bool tip = cone && a2 < 0.001 * a1;
  if (uneven && !tip && !(a1 > 0.0 && a2 > 0.0 && a1 != a2)) {
    reader::report_error(session, electrode_line(el.data.electrode_number) +
                                      "\nAn uneven distribution of subdivisions needs two different radii"
                                      "\nabove zero (or a pointed cone), but the radii are" +
                                      fio::write("(1P,2E10.2)", a1, a2));
  }

  for (int i = 1; i <= n_rings; ++i) {
    const RingFractions t = ring_fractions(i, n_rings, uneven, tip, a1, a2);
    // Radius and height use the same fractions, so ring edges on a cone stay on its straight side
    // lines. On a disc the height stays zero and only the radius changes.
    const double rho0 = a1 + (a2 - a1) * t.t0;
    const double rho1 = a1 + (a2 - a1) * t.t1;
    const double h0 = cone ? L * t.t0 : 0.0;
    const double h1 = cone ? L * t.t1 : 0.0;
    // At a tip Q2 and Q3 coincide, so the triangle on that side would have no area. It is skipped
    // below, and the patch gives three triangles instead of four.
    const bool ends_in_point = std::fabs(rho1) < el.first_radius * el.consistency_error;

    for (int j = 1; j <= n_around; ++j) {
      const double phi0 = (j - 1) * Phi / n_around;
      const double phi1 = j * Phi / n_around;
      const Vec3 Q1 = frame_point(el, h0, rho0, phi0);
      const Vec3 Q2 = frame_point(el, h1, rho1, phi0);
      const Vec3 Q3 = frame_point(el, h1, rho1, phi1);
      const Vec3 Q4 = frame_point(el, h0, rho0, phi1);
      const Vec3 M = (Q1 + Q2 + Q3 + Q4) / 4.0;
      // Each four-cornered patch is cut into triangles from its sides to the common point M. Sides
      // 0 and 2 run along the rings' width; sides 1 and 3 are chords of the circles with radii
      // rho1 and rho0.
      const std::array<std::array<Vec3, 2>, 4> sides{{{Q1, Q2}, {Q2, Q3}, {Q3, Q4}, {Q4, Q1}}};
      for (int n = 0; n < 4; ++n) {
        if (n == 1 && ends_in_point) continue;
        int index = 0;
        if (!cone) {
          // The outer side of the second and fourth triangles is an arc
          // about the disc centre.
          if (n == 1 || n == 3) index = 1;
        } else if (n == 1 && i == n_rings) {
          // On a cone only the outermost arcs lie on a bounding circle: the far side of the last
          // ring on circle 2, the near side of the first ring on circle 1. Arcs between rings keep
          // index 0.
          index = 2;
        } else if (n == 3 && i == 1) {
          index = 1;
        }
        PrimarySegmentRecordArgs s = base;
        s.corners = {sides[n][0], sides[n][1], M, Vec3{}};
        s.end_circle_index = index;
        s.m = 1;
        hand_on(session, el, settings, write, s);
      }
    }
  }
}

// ---- evenly divided discs -------------------------------------------------------

struct EvenDiscPattern {
  const char* mode = "whole";
  int base_count = 3;
  int levels = 0;  // each triangle is cut into 2^levels final segments
  // 2 when a half disc is put together from two quarter patterns.
  int repetitions = 1;
};

// The small addition keeps an exact power of two from being truncated one level too low if the
// logarithm comes out just under a whole number.
int log2_levels(double x) { return static_cast<int>(std::log2(x) + 1e-5); }

// Halves b (starting with one halving at level 1) until it is below 10;
// base counts with no quarter pattern of their own move to the next one.
void halve_below_ten(int& b, int& levels) {
  // Remainders are dropped: 22 goes to 11, then 5, which becomes 6 with two levels, so 6 x 4 = 24
  // segments stand for the 22 requested.
  b /= 2;
  levels = 1;
  while (b >= 10) {
    b /= 2;
    levels += 1;
  }
  if (b == 5) b = 6;
  if (b == 7) b = 8;
}

// Picks a base pattern and a number of halvings whose product comes near the requested count n,
// not always equal to it. For a whole disc, n = 50 gives base 25 with one level, exactly 50, while
// n = 90 gives base 22 with two levels, 88 in all.
EvenDiscPattern even_disc_pattern(int n, int k) {
  EvenDiscPattern pat;
  switch (k) {
    case 8:
      pat.mode = "octan";
      if (n < 8) {
        pat.base_count = n;
      } else {
        pat.levels = log2_levels(n / 4.0);
        pat.base_count = static_cast<int>(n / std::pow(2.0, pat.levels) + 1e-5);
      }
      break;
    case 4:
      pat.mode = "quadr";
      if (n == 5) n = 6;
      if (n == 7) n = 8;
      if (n == 10 || n == 11) n = 12;
      pat.base_count = n;
      if (n >= 10) halve_below_ten(pat.base_count, pat.levels);
      break;
    case 2:
      if (n == 1) n = 2;
      if (n == 3 || n == 5) n = 4;
      if (n == 7) n = 8;
      if (n == 10 || n == 11) n = 12;
      if (n == 6) {
        pat.mode = "semic";
        pat.base_count = 6;
      } else {
        // Each quarter takes half the count, so n = 12 gives 6 per quarter, halved to base 3 with
        // one level: 2 x 3 x 2 = 12.
        pat.mode = "quadr";
        pat.repetitions = 2;
        pat.base_count = n / 2;
        if (n >= 12) halve_below_ten(pat.base_count, pat.levels);
      }
      break;
    default:
      pat.mode = "whole";
      if (n < 3) n = 3;
      if (n < 40) {
        pat.base_count = n;
      } else {
        // Dividing by 20 keeps the base count between 20 and 39 however large n is.
        pat.levels = log2_levels(n / 20.0);
        pat.base_count = static_cast<int>(n / std::pow(2.0, pat.levels) + 1e-5);
      }
      break;
  }
  return pat;
}

void divide_even_disc(Session& session, const AxialElectrode& el, const DivisionSettings& settings,
                      const PrimarySegmentSink& write) {
  EvenDiscPattern pat = even_disc_pattern(el.p, el.sector_count);
  DiscPatternTriangles pattern;
  DISC_SUB(pat.mode, pat.base_count, pat.repetitions, 90.0, pattern);
  const int m = 1 << pat.levels;
  const double a1 = el.radii[0];
  for (const PatternTriangle& t : pattern.triangle) {
    PrimarySegmentRecordArgs s = segment_of(el);
    for (int c = 0; c < 3; ++c) {
      const DiscPoint& q = t.corner[c];
      // Pattern coordinates are in units of the disc radius, along the frame vectors u and v from
      // the centre C1.
      s.corners[c] = el.centres[0] + a1 * (q.x * el.frame[0] + q.y * el.frame[1]);
    }
    s.end_circle_index = t.rim;
    s.m = m;
    hand_on(session, el, settings, write, s);
  }
}

[[noreturn]] void no_sector_error(Session& session, const AxialElectrode& el) {
  const char* const names[] = {" x=0", " y=0", " z=0", " x=y"};
  std::string planes;
  for (int i = 0; i < 4; ++i)
    if (el.in_plane[i] == 1) planes += names[i];
  reader::report_error(session, electrode_line(el.data.electrode_number) +
                                    "\nThe axis of this electrode lies in the planes of reflection symmetry" + planes +
                                    "\nThe program cannot reduce an electrode to a sector of the whole"
                                    "\nfor this combination of planes.  Move or tilt the electrode,"
                                    "\nor describe it by triangles and rectangles.");
}

}  // namespace

// The sector count is checked before any kind is handled, since the division code divides the full
// turn by it. A kind that matches no branch produces no segments and no message.
void DIVIDE(Session& session, AxialElectrode& el, const DivisionSettings& settings, const PrimarySegmentSink& write) {
  const int k = el.sector_count;
  if (!(k == 1 || k == 2 || k == 4 || k == 8)) no_sector_error(session, el);
  if (el.kind == "cyl") {
    divide_cylinder(session, el, settings, write);
  } else if (el.kind == "con" || el.kind == "dis") {
    divide_cone_or_disc(session, el, settings, write);
  } else if (el.kind == "edi") {
    divide_even_disc(session, el, settings, write);
  } else if (el.kind == "sph") {
    division::divide_sphere(session, el, settings, write);
  }
}

}  // namespace tyx
