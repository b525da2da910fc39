// Triangulations of the unit disc (see the header).
#include "geometry3d/disc_patterns.hpp"

#include <algorithm>
#include <cmath>

namespace tyx {

namespace {

// Degrees per radian as the sector and rotation builders use it, and as the
// mirror builder uses it (the two have always differed in the last digits).
constexpr double degrees_per_radian = 57.2958;
constexpr double degrees_per_radian_mirror = 57.29577;

// A coordinate this close to 0 marks a corner at the centre of the disc.
constexpr double at_centre = 1e-10;

constexpr DiscPoint O{0.0, 0.0};
constexpr DiscPoint P0{1.0, 0.0};

// The point of the unit circle at angle alpha (radians).
DiscPoint on_circle(double alpha) { return {std::cos(alpha), std::sin(alpha)}; }

DiscPoint scaled(double s, DiscPoint p) { return {s * p.x, s * p.y}; }

// The rim flag refers to the side from a to b, so for a triangle on the circle the two arc points
// must be passed first and the inner point last.
void add(DiscPatternTriangles& t, DiscPoint a, DiscPoint b, DiscPoint c, int rim) {
  t.triangle.push_back(PatternTriangle{{a, b, c}, rim});
}

// The index of the first of the last k triangles (never below 0).
std::size_t first_of_last(const DiscPatternTriangles& t, int k) {
  // A k larger than the list selects all triangles, and a negative k selects none.
  const int n = t.count();
  return static_cast<std::size_t>(std::max(0, n - std::max(0, k)));
}

}  // namespace

// Every cut starts at P0 on the circle and ends at Pa. A k outside 1 to 4 adds nothing.
void ARC_SUB(double alpha_degrees, int k, DiscPatternTriangles& t) {
  const double alpha = alpha_degrees / degrees_per_radian;
  const DiscPoint Pa = on_circle(alpha);
  switch (k) {
    case 1:
      add(t, P0, Pa, O, 1);
      break;
    case 2:
      // A narrow sector gets one arc triangle and one inner triangle, a wide one gets two arc
      // triangles. The limit lies just under 60 so that a 60-degree sector, as used for 6
      // triangles on a half disc, is halved at 30 degrees.
      if (alpha_degrees <= 59.9) {
        const DiscPoint M = scaled(0.5, Pa);
        add(t, P0, Pa, M, 1);
        add(t, P0, M, O, 0);
      } else {
        const DiscPoint B = on_circle(alpha / 2.0);
        add(t, P0, B, O, 1);
        add(t, B, Pa, O, 1);
      }
      break;
    case 3: {
      const DiscPoint M = scaled(2.0 / 3.0, Pa);
      const DiscPoint Q{0.5, 0.0};
      add(t, P0, Pa, M, 1);
      add(t, P0, M, Q, 0);
      add(t, O, M, Q, 0);
      break;
    }
    case 4: {
      // Made for the 45-degree sector of an eighth.
      const DiscPoint B = on_circle(alpha / 2.0);
      const DiscPoint M1{0.54083, 0.0};
      const DiscPoint M2 = scaled(0.5, Pa);
      add(t, P0, B, M1, 1);
      add(t, B, Pa, M1, 1);
      add(t, Pa, M1, M2, 0);
      add(t, M1, M2, O, 0);
      break;
    }
    default:
      break;
  }
}

// The originals stay and k copies are appended, so a following call with the same k mirrors the
// copies just made. With alpha = 45, j = 1 takes the sector 0-45 to 45-90, and j = 2 takes that
// one to 90-135: a point at 60 degrees goes to 2 x 90 - 60 = 120.
void REP_TRI(double alpha_degrees, int k, DiscPatternTriangles& t, int j) {
  // Mirroring in the line at angle beta takes the polar angle psi of a
  // point to 2 beta - psi and keeps its distance from the centre.
  const double beta = j * alpha_degrees / degrees_per_radian_mirror;
  const double c = std::cos(2.0 * beta);
  const double s = std::sin(2.0 * beta);
  const std::size_t first = first_of_last(t, k);
  // The end is fixed before the loop because the loop itself appends; testing against the growing
  // size would mirror the copies too and never finish.
  const std::size_t end = t.triangle.size();
  for (std::size_t i = first; i < end; ++i) {
    PatternTriangle copy = t.triangle[i];
    // Corners keep their places, so the arc stays between corners 1 and 2, but the sense in which
    // the corners run round the triangle is reversed.
    for (DiscPoint& p : copy.corner) {
      if (std::fabs(p.x) < at_centre && std::fabs(p.y) < at_centre) {
        p = O;
      } else {
        p = DiscPoint{c * p.x + s * p.y, s * p.x - c * p.y};
      }
    }
    t.triangle.push_back(copy);
  }
}

// Moves triangles in place and adds none. Builders therefore append a sector starting at angle 0
// last and then turn it into position.
void ROT_TRI(double alpha_degrees, int k, DiscPatternTriangles& t) {
  const double alpha = alpha_degrees / degrees_per_radian;
  const double c = std::cos(alpha);
  const double s = std::sin(alpha);
  for (std::size_t i = first_of_last(t, k); i < t.triangle.size(); ++i) {
    for (DiscPoint& p : t.triangle[i].corner) p = DiscPoint{c * p.x - s * p.y, s * p.x + c * p.y};
  }
}

namespace {

void octant_pattern(int b, DiscPatternTriangles& t) {
  switch (b) {
    case 1:
    case 2:
    case 3:
    case 4:
      ARC_SUB(45.0, b, t);
      break;
    case 5: {
      const DiscPoint P225 = on_circle(22.5 / degrees_per_radian);
      const DiscPoint P45 = on_circle(45.0 / degrees_per_radian);
      const DiscPoint Q{0.6484, 0.0};
      add(t, P0, P225, Q, 1);
      add(t, P225, P45, Q, 1);
      add(t, P45, Q, scaled(2.0 / 3.0, P45), 0);
      add(t, Q, scaled(2.0 / 3.0, P45), scaled(1.0 / 3.0, P45), 0);
      add(t, Q, scaled(1.0 / 3.0, P45), O, 0);
      break;
    }
    // Three triangles in 0-22.5 degrees and their mirror images in 22.5-45 make six.
    case 6:
      ARC_SUB(22.5, 3, t);
      REP_TRI(22.5, 3, t, 1);
      break;
    case 7: {
      const DiscPoint C1 = on_circle(15.0 / degrees_per_radian);
      const DiscPoint C2 = on_circle(30.0 / degrees_per_radian);
      const DiscPoint C3 = on_circle(45.0 / degrees_per_radian);
      const DiscPoint Q{0.62712, 0.0};
      const DiscPoint H = scaled(0.5, C3);
      const DiscPoint K{(C3.x + Q.x) / 2.0, (C3.y + Q.y) / 2.0};
      const DiscPoint Q2 = scaled(0.5, Q);
      add(t, P0, C1, Q, 1);
      add(t, C1, C2, Q, 1);
      add(t, C2, C3, Q, 1);
      add(t, Q, H, K, 0);
      add(t, C3, H, K, 0);
      add(t, H, Q2, Q, 0);
      add(t, H, Q2, O, 0);
      break;
    }
    default:
      break;
  }
}

void quadrant_pattern(int b, DiscPatternTriangles& t) {
  switch (b) {
    case 1:
    case 2:
      ARC_SUB(90.0, b, t);
      break;
    // One triangle fills 0-30 degrees; two more are cut for 0-60 and turned by 30 to fill 30-90.
    // The last argument of ROT_TRI must equal the number just added, or the first sector would
    // move as well.
    case 3:
      ARC_SUB(30.0, 1, t);
      ARC_SUB(60.0, 2, t);
      ROT_TRI(30.0, 2, t);
      break;
    case 5:
      ARC_SUB(60.0, 3, t);
      ARC_SUB(30.0, 2, t);
      ROT_TRI(60.0, 2, t);
      break;
    // Three triangles fill 0-45 degrees. Two in a 22.5-degree sector are mirrored to four, and
    // these four are turned by 45 to fill the rest.
    case 7:
      ARC_SUB(45.0, 3, t);
      ARC_SUB(22.5, 2, t);
      REP_TRI(22.5, 2, t, 1);
      ROT_TRI(45.0, 4, t);
      break;
    case 4:
    case 8:
      ARC_SUB(45.0, b / 2, t);
      REP_TRI(45.0, b / 2, t, 1);
      break;
    case 6:
    case 9: {
      // Each sector holds three triangles, so two sectors of 45 degrees give 6 and three of 30
      // give 9.
      const double a = 270.0 / b;  // 45 or 30 degrees
      ARC_SUB(a, 3, t);
      REP_TRI(a, 3, t, 1);
      if (b == 9) REP_TRI(a, 3, t, 2);
      break;
    }
    default:
      break;
  }
}

void half_pattern(int b, DiscPatternTriangles& t) {
  switch (b) {
    case 3:
    case 6:
      ARC_SUB(60.0, b / 3, t);
      REP_TRI(60.0, b / 3, t, 1);
      REP_TRI(60.0, b / 3, t, 2);
      break;
    case 5:
    case 7: {
      // One narrow sector of angle a is followed by sectors of 2a with two triangles each. For b =
      // 5, a is 36 degrees: 36 + 2 x 72 = 180, with 1 + 4 triangles. For b = 7 there are three
      // wide sectors, hence 1 + 6.
      const double a = 180.0 / b;
      ARC_SUB(a, 1, t);
      ARC_SUB(2.0 * a, 2, t);
      REP_TRI(2.0 * a, 2, t, 1);
      if (b == 7) REP_TRI(2.0 * a, 2, t, 2);
      ROT_TRI(a, b - 1, t);
      break;
    }
    default:
      break;
  }
}

// Triangles per 45-degree sector of a whole disc for the base count b.
int triangles_per_sector(int b) {
  if (b <= 8) return 1;
  if (b <= 19) return 2;
  if (b <= 23) return 4;
  if (b <= 27) return 3;
  if (b <= 35) return 4;
  return 3;
}

// The disc is made of eight equal sectors, so the total is 8k and not b itself: b = 12 gives k = 2
// and 16 triangles. A b above 39 gives none.
void whole_pattern(int b, DiscPatternTriangles& t) {
  if (b > 39) return;
  const int k = triangles_per_sector(b);
  ARC_SUB(45.0, k, t);
  // Each pass mirrors the sector made by the pass before, so seven passes close the circle.
  for (int j = 1; j <= 7; ++j) REP_TRI(45.0, k, t, j);
}

}  // namespace

// `b` is a reference, so the caller sees it raised for a whole disc. `t` should come in empty,
// because the repetitions mirror whatever it already holds.
void DISC_SUB(std::string_view mode, int& b, int repetitions, double repetition_angle, DiscPatternTriangles& t) {
  if (mode == "octan") {
    octant_pattern(b, t);
  } else if (mode == "quadr") {
    quadrant_pattern(b, t);
  } else if (mode == "semic") {
    half_pattern(b, t);
  } else if (mode == "whole") {
    if (b < 3) b = 3;
    whole_pattern(b, t);
  }
  // `t.count()` is taken afresh for every j, so each pass doubles the list: 3 triangles with 3
  // repetitions end as 12.
  for (int j = 1; j <= repetitions - 1; ++j) REP_TRI(repetition_angle, t.count(), t, j);
}

}  // namespace tyx
