// The point charge with second moments: the potential and field of a
// uniformly charged segment taken as a point charge at its centroid plus
// its quadrupole, which the method choice takes at intermediate distances.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "fields3d/field_at_point.hpp"
#include "fields3d/potential_at_point.hpp"
#include "fields3d/segment_cache.hpp"
#include "fields3d/segment_integrals.hpp"
#include "field_system.hpp"
#include "reference_potential.hpp"
#include "test_segments.hpp"

namespace tyx {
namespace {

// A point of the plane spanned by two oblique unit vectors, so that no
// segment below lies along the coordinate axes.
Vec3 oblique(double x, double y) {
  const Vec3 e1 = unit(Vec3{0.8, 0.3, -0.2});
  const Vec3 e2 = unit(cross(Vec3{0.1, 0.5, 1.0}, e1));
  return Vec3{3, -2, 5} + x * e1 + y * e2;
}

struct Shape {
  std::string name;
  SegmentRecord rec;
};

// Triangles with and without a cross moment in their frame (whose first
// axis runs along side 1), the same 3-4-5 triangle with side 1 along a leg
// and along the hypotenuse, and rectangles of both quadrature rules.
std::vector<Shape> shapes() {
  return {{"equilateral", test::flat_triangle(oblique(0, 0), oblique(2, 0), oblique(1, std::sqrt(3.0)))},
          {"3-4-5, side 1 a leg", test::flat_triangle(oblique(0, 0), oblique(3, 0), oblique(3, 4))},
          {"3-4-5, side 1 the hypotenuse", test::flat_triangle(oblique(3, 4), oblique(0, 0), oblique(3, 0))},
          {"thin", test::flat_triangle({1, 1, 2}, {4, 1, 2}, {3.5, 1.6, 2.3})},
          {"obtuse", test::flat_triangle(oblique(0, 0), oblique(3, 0), oblique(4, 1))},
          {"square", test::flat_rectangle(oblique(0, 0), oblique(1.5, 0), oblique(1.5, 1.5))},
          {"2 x 1", test::flat_rectangle(oblique(0, 0), oblique(2, 0), oblique(2, 1))},
          {"10 x 2", test::flat_rectangle(oblique(0, 0), oblique(2, 0), oblique(2, 10))}};
}

std::vector<Vec3> corners_of(const SegmentRecord& r) {
  std::vector<Vec3> c{r.vec(seg::corner1), r.vec(seg::corner2), r.vec(seg::corner3)};
  if (is_rectangle_code(whole(r(seg::type_code)))) c.push_back(r.vec(seg::corner4));
  return c;
}

// n directions spread evenly over the sphere.
std::vector<Vec3> directions(int n) {
  std::vector<Vec3> d;
  const double turn = pi * (3.0 - std::sqrt(5.0));
  for (int i = 0; i < n; ++i) {
    const double z = 1.0 - 2.0 * (i + 0.5) / n;
    const double rho = std::sqrt(1.0 - z * z);
    d.push_back({rho * std::cos(turn * i), rho * std::sin(turn * i), z});
  }
  return d;
}

// The distances from the centre (mm) between which the method choice takes
// the second moments for the potential (field = false) or the field: beyond
// one segment radius (1.1 for the field), where the point charge's estimate
// m1 H is not below e and the second moments' estimate m2 H^2 is,
// H = Hp / r^2; the field's estimates are 3 and 5 times those of the
// potential. Empty (lo >= hi) where no distance qualifies.
struct Band {
  double lo = 0.0, hi = 0.0;
};
Band second_moment_band(const SegmentRecord& r, double e, bool field) {
  const double Hp = r(seg::half_polar_moment);
  const double m1 = (field ? 3.0 : 1.0) * r(seg::monopole_error);
  const double m2 = (field ? 5.0 : 1.0) * r(seg::quadrupole_error);
  const double H_low = e / m1, H_high = std::sqrt(e / m2);
  Band b;
  b.lo = std::max(std::sqrt(Hp / H_high), (field ? 1.1 : 1.0) * r(seg::radius));
  b.hi = std::sqrt(Hp / H_low);
  return b;
}

// Field per unit charge: minus the gradient of the reference potential by
// central differences of step d.
Vec3 reference_field(const std::vector<Vec3>& corners, const Vec3& P, double d) {
  Vec3 E;
  for (int a = 0; a < 3; ++a) {
    Vec3 h{};
    h[a] = d;
    E[a] = -(test::fan_reference_potential(corners, P + h) - test::fan_reference_potential(corners, P - h)) / (2.0 * d);
  }
  return E;
}

// Potential and field per unit charge of the one segment of `sys`, from the
// single-segment evaluation (selector 1, which reads the segment record)
// and from the sum over all segments (which reads the segment cache).
struct Both {
  double single, sum;
};
Both unit_potential(test::FieldSystem& sys, const Vec3& P) {
  auto ctx = sys.ctx();
  const double q = sys.charges[0];
  return {CALC_V(ctx, P, 1, sys.charges, 1, 0) / coulomb_factor,
          CALC_V(ctx, P, 1, sys.charges, 0, 0) / (coulomb_factor * q)};
}
struct BothFields {
  Vec3 single, sum;
};
BothFields unit_field(test::FieldSystem& sys, const Vec3& P) {
  auto ctx = sys.ctx();
  const double k = coulomb_factor * sys.charges[0];
  return {CALC_E(ctx, P, 1, sys.charges, 0, 1, 0, 0) / k, CALC_E(ctx, P, 1, sys.charges, 0, 0, 0, 0) / k};
}

const std::vector<double> inaccuracies{3e-7, 3e-5, 3e-3};

TEST(SecondMoments, HalfCrossMomentOfKnownTriangles) {
  // Right angle at corner 2, legs 3 along the first axis and 4 along the
  // second: about the centroid (2, 4/3) the mean of x y is 1/3.
  EXPECT_NEAR(half_cross_moment(test::flat_triangle({0, 0, 1}, {3, 0, 1}, {3, 4, 1})), 1.0 / 6.0, 1e-15);
  // Right angle at corner 1: the mirror image, -1/3.
  EXPECT_NEAR(half_cross_moment(test::flat_triangle({0, 0, 1}, {3, 0, 1}, {0, 4, 1})), -1.0 / 6.0, 1e-15);
  // Symmetric about the perpendicular bisector of side 1: none.
  EXPECT_NEAR(half_cross_moment(test::flat_triangle({0, 0, 1}, {2, 0, 1}, {1, std::sqrt(3.0), 1})), 0.0, 1e-15);
  EXPECT_NEAR(half_cross_moment(test::flat_triangle({0, 0, 1}, {4, 0, 1}, {2, 0.5, 1})), 0.0, 1e-15);
  // Rectangles have their sides along the axes.
  for (const Shape& sh : shapes()) {
    if (is_rectangle_code(whole(sh.rec(seg::type_code)))) {
      EXPECT_EQ(half_cross_moment(sh.rec), 0.0) << sh.name;
    }
  }
}

// For every triangle, also with a reversed normal (a left-handed frame), the
// half cross moment is half the mean of x y over the triangle, x and y along
// its first and second axis about the centre, taken here over the
// centroids of a fine grid of sub-triangles.
TEST(SecondMoments, HalfCrossMomentIsHalfTheMeanOfXYInTheSegmentFrame) {
  std::vector<Shape> all = shapes();
  // Clockwise seen from the origin side: the normal is reversed.
  all.push_back({"reversed", test::flat_triangle(oblique(3, 4), oblique(3, 0), oblique(0, 0))});
  for (const Shape& sh : all) {
    const SegmentRecord& r = sh.rec;
    if (is_rectangle_code(whole(r(seg::type_code)))) continue;
    const Vec3 A = r.vec(seg::corner1), B = r.vec(seg::corner2), C = r.vec(seg::corner3);
    const Vec3 G = r.vec(seg::centre), u = r.vec(seg::axis1), v = r.vec(seg::axis2);
    const int n = 300;
    const Vec3 e1 = (B - A) / n, e2 = (C - A) / n;
    double sum = 0.0;
    long count = 0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; i + j < n; ++j) {
        const Vec3 base = A + static_cast<double>(i) * e1 + static_cast<double>(j) * e2;
        const Vec3 up = base + (e1 + e2) / 3.0 - G;
        sum += dot(up, u) * dot(up, v);
        ++count;
        if (i + j + 1 < n) {
          const Vec3 down = base + 2.0 * (e1 + e2) / 3.0 - G;
          sum += dot(down, u) * dot(down, v);
          ++count;
        }
      }
    const double Hp = r(seg::half_polar_moment);
    EXPECT_NEAR(half_cross_moment(r), 0.5 * sum / count, 1e-5 * Hp) << sh.name;
  }
}

// The principal axes of the cache lie in the segment's plane, are
// orthonormal, and carry the same quadrupole as the segment frame with its
// cross moment; rectangles keep their axes and moments as stored.
TEST(SecondMoments, PrincipalAxesCarryTheSameQuadrupole) {
  const std::vector<Vec3> dirs = directions(40);
  for (const Shape& sh : shapes()) {
    const SegmentRecord& r = sh.rec;
    const PrincipalMoments p = principal_moments(r);
    const Vec3 n = r.vec(seg::normal), u0 = r.vec(seg::axis1), v0 = r.vec(seg::axis2);
    const double Hp = r(seg::half_polar_moment), Hx = r(seg::half_x_moment), Hy = r(seg::half_y_moment);
    const double Hxy = half_cross_moment(r);
    EXPECT_NEAR(norm(p.u), 1.0, 1e-15) << sh.name;
    EXPECT_NEAR(norm(p.v), 1.0, 1e-15) << sh.name;
    EXPECT_NEAR(dot(p.u, p.v), 0.0, 1e-15) << sh.name;
    EXPECT_NEAR(dot(p.u, n), 0.0, 1e-15) << sh.name;
    EXPECT_NEAR(dot(p.v, n), 0.0, 1e-15) << sh.name;
    EXPECT_NEAR(p.hx + p.hy, Hp, 1e-15 * Hp) << sh.name;
    for (const Vec3& d : dirs) {
      const double a0 = dot(d, u0), b0 = dot(d, v0), a = dot(d, p.u), b = dot(d, p.v);
      EXPECT_NEAR(a * a * p.hx + b * b * p.hy, a0 * a0 * Hx + b0 * b0 * Hy + 2.0 * a0 * b0 * Hxy, 1e-15 * Hp)
          << sh.name;
    }
    if (is_rectangle_code(whole(r(seg::type_code)))) {
      EXPECT_EQ(p.hx, Hx);
      EXPECT_EQ(p.hy, Hy);
      EXPECT_EQ(norm(p.u - u0), 0.0);
      EXPECT_EQ(norm(p.v - v0), 0.0);
    }
    SegmentTable table;
    table[1] = r;
    SegmentCache cache;
    cache.build(table, 1);
    EXPECT_EQ(cache.hx[0], p.hx);
    EXPECT_EQ(cache.hy[0], p.hy);
    EXPECT_EQ(cache.ux[0], p.u.x);
    EXPECT_EQ(cache.uz[0], p.u.z);
    EXPECT_EQ(cache.vy[0], p.v.y);
  }
}

// Where the method choice takes the second moments, the potential and the
// field keep within the working inaccuracy of those of the uniformly
// charged segment once the third moments of a triangle, which the method
// leaves out, are added back (rectangles have none): the quadrupole term is
// the full one, with the triangle's cross moment <x y>. Without the cross
// moment a 3-4-5 triangle missed by 200 (potential) and 280 (field) times
// the inaccuracy at 3e-7, a thin one by 70 and 96. The third moments left
// out leave triangles off by up to 4.5 e (potential) and 5.4 e (field) at
// 3e-7, 1.5 e and 1.7 e at 3e-5, and within e at 3e-3.
TEST(SecondMoments, KeepWithinTheWorkingInaccuracyWhereTheyAreChosen) {
  const std::vector<Vec3> dirs = directions(26);
  for (const Shape& sh : shapes()) {
    const SegmentRecord& r = sh.rec;
    const std::vector<Vec3> corners = corners_of(r);
    const Vec3 G = r.vec(seg::centre);
    test::FieldSystem sys;
    sys.set({r});
    for (double e : inaccuracies) {
      sys.set_inaccuracy(e);
      for (bool field : {false, true}) {
        const Band band = second_moment_band(r, e, field);
        ASSERT_LT(band.lo, band.hi) << sh.name << " e " << e;
        const int steps = 6;
        for (int k = 0; k <= steps; ++k) {
          const double rr = band.lo * std::pow(band.hi / band.lo, k / static_cast<double>(steps)) *
                            (k == 0 ? 1.0 + 1e-9 : (k == steps ? 1.0 - 1e-9 : 1.0));
          for (const Vec3& d : dirs) {
            const Vec3 P = G + rr * d;
            if (!field) {
              const double ref = test::fan_reference_potential(corners, P);
              const double third = test::octupole_potential(corners, P);
              const Both V = unit_potential(sys, P);
              ASSERT_LT(std::fabs(V.single + third - ref), e * ref) << sh.name << " e " << e << " r " << rr;
              ASSERT_LT(std::fabs(V.sum + third - ref), e * ref) << sh.name << " e " << e << " r " << rr;
            } else {
              const Vec3 ref = reference_field(corners, P, 1e-4 * rr);
              const Vec3 third = test::octupole_field(corners, P);
              const BothFields E = unit_field(sys, P);
              ASSERT_LT(norm(E.single + third - ref), e * norm(ref)) << sh.name << " e " << e << " r " << rr;
              ASSERT_LT(norm(E.sum + third - ref), e * norm(ref)) << sh.name << " e " << e << " r " << rr;
            }
          }
        }
      }
    }
  }
}

// Where both the potential and the field are taken with second moments, the
// field is minus the gradient of the potential, including the cross term,
// in the single-segment evaluation and in the sum over the segments.
TEST(SecondMoments, FieldIsMinusTheGradientOfThePotential) {
  const std::vector<Vec3> dirs = directions(12);
  for (const Shape& sh : shapes()) {
    const SegmentRecord& r = sh.rec;
    const Vec3 G = r.vec(seg::centre);
    test::FieldSystem sys;
    sys.set({r});
    for (double e : {3e-5, 3e-3}) {
      sys.set_inaccuracy(e);
      const Band bv = second_moment_band(r, e, false), be = second_moment_band(r, e, true);
      const double lo = std::max(bv.lo, be.lo), hi = std::min(bv.hi, be.hi);
      if (!(lo < 0.99 * hi)) continue;  // the equilateral triangle at 3e-3: no common band
      const double rr = std::sqrt(lo * hi);
      for (const Vec3& d : dirs) {
        const Vec3 P = G + rr * d;
        const double h = 1e-4 * rr;
        Vec3 grad_single, grad_sum;
        for (int a = 0; a < 3; ++a) {
          Vec3 step{};
          step[a] = h;
          const Both plus = unit_potential(sys, P + step), minus = unit_potential(sys, P - step);
          grad_single[a] = (plus.single - minus.single) / (2.0 * h);
          grad_sum[a] = (plus.sum - minus.sum) / (2.0 * h);
        }
        const BothFields E = unit_field(sys, P);
        EXPECT_LT(norm(E.single + grad_single), 1e-8 * norm(E.single)) << sh.name << " e " << e;
        EXPECT_LT(norm(E.sum + grad_sum), 1e-8 * norm(E.sum)) << sh.name << " e " << e;
      }
    }
  }
}

// At both ends of the second-moment band the potential and the field change
// method (to the point charge beyond, to quadrature or the exact integral
// within) without a jump larger than the accuracy of the two methods: three
// times the working inaccuracy, plus the third moments of a triangle.
TEST(SecondMoments, ContinuousWhereTheMethodChanges) {
  const std::vector<Vec3> dirs = directions(20);
  for (const Shape& sh : shapes()) {
    const SegmentRecord& r = sh.rec;
    const std::vector<Vec3> corners = corners_of(r);
    const Vec3 G = r.vec(seg::centre);
    test::FieldSystem sys;
    sys.set({r});
    for (double e : inaccuracies) {
      sys.set_inaccuracy(e);
      for (bool field : {false, true}) {
        const Band band = second_moment_band(r, e, field);
        for (double edge : {band.lo, band.hi}) {
          for (const Vec3& d : dirs) {
            const Vec3 in = G + edge * (edge == band.lo ? 1.0 + 1e-9 : 1.0 - 1e-9) * d;
            const Vec3 out = G + edge * (edge == band.lo ? 1.0 - 1e-9 : 1.0 + 1e-9) * d;
            if (!field) {
              const Both a = unit_potential(sys, in), b = unit_potential(sys, out);
              const double tol = 3.0 * e * a.sum + std::fabs(test::octupole_potential(corners, in));
              EXPECT_LT(std::fabs(a.single - b.single), tol) << sh.name << " e " << e << " edge " << edge;
              EXPECT_LT(std::fabs(a.sum - b.sum), tol) << sh.name << " e " << e << " edge " << edge;
            } else {
              const BothFields a = unit_field(sys, in), b = unit_field(sys, out);
              const double tol = 3.0 * e * norm(a.sum) + norm(test::octupole_field(corners, in));
              EXPECT_LT(norm(a.single - b.single), tol) << sh.name << " e " << e << " edge " << edge;
              EXPECT_LT(norm(a.sum - b.sum), tol) << sh.name << " e " << e << " edge " << edge;
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tyx
