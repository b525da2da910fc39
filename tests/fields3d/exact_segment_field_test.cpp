// The exact field of a uniformly charged flat segment in closed form, which
// the field takes for segments near the point and wherever nothing cheaper
// is accurate enough, checked against a quadrature of the field integrals
// (reference_field.hpp), against the exact potential, and on and next to
// the segment's plane, edges and corners.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "fields3d/field_at_point.hpp"
#include "fields3d/segment_integrals.hpp"
#include "field_system.hpp"
#include "reference_field.hpp"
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

// Triangles of every kind (a needle of aspect 30 among them, and one whose
// normal is reversed, a left-handed frame) and rectangles of both
// quadrature rules.
std::vector<Shape> shapes() {
  return {{"equilateral", test::flat_triangle(oblique(0, 0), oblique(2, 0), oblique(1, std::sqrt(3.0)))},
          {"3-4-5, side 1 a leg", test::flat_triangle(oblique(0, 0), oblique(3, 0), oblique(3, 4))},
          {"3-4-5, side 1 the hypotenuse", test::flat_triangle(oblique(3, 4), oblique(0, 0), oblique(3, 0))},
          {"3-4-5, reversed", test::flat_triangle(oblique(3, 4), oblique(3, 0), oblique(0, 0))},
          {"thin", test::flat_triangle({1, 1, 2}, {4, 1, 2}, {3.5, 1.6, 2.3})},
          {"needle", test::flat_triangle(oblique(0, 0), oblique(6, 0), oblique(3, 0.2))},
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

// The point at local coordinates (p, q) and height w, in segment radii.
Vec3 local_point(const SegmentRecord& r, double p, double q, double w) {
  const double s = r(seg::radius);
  return r.vec(seg::centre) + s * (p * r.vec(seg::axis1) + q * r.vec(seg::axis2) + w * r.vec(seg::normal));
}

double relative(const Vec3& a, const Vec3& b) { return norm(a - b) / norm(b); }

// How the field of the segment at P is taken at working inaccuracy e.
enum class Method { exact, sheet_possible, other };
Method field_method(const SegmentRecord& r, const Vec3& P, double e) {
  const Vec3 d = P - r.vec(seg::centre);
  const double r2 = norm2(d), dist = std::sqrt(r2), s = r(seg::radius);
  const double rho = dist / s;
  if (rho < 1e-6) return Method::other;
  if (rho < 1.1) {
    // Just above the inside the segment may act as a charged sheet.
    const bool triangle = !is_rectangle_code(whole(r(seg::type_code)));
    const double Lc = triangle ? s : std::min(s, 0.5 * r(seg::area) / s);
    const double dn = dot(d, r.vec(seg::normal));
    return dist <= s && std::fabs(dn) / Lc < 0.5 * std::sqrt(e) ? Method::sheet_possible : Method::exact;
  }
  if (e > 0.0999 * 3.0) return Method::other;
  const double H = r(seg::half_polar_moment) / r2;
  if (e > 3.0 * r(seg::monopole_error) * H) return Method::other;
  const double m2 = 5.0 * r(seg::quadrupole_error) * H * H;
  const int n = whole(r(seg::quadrature_rule));
  if (m2 < e || m2 / ((n - 1) * (n - 1)) < e) return Method::other;
  return Method::exact;
}

// The distance (mm) beyond which the field of the segment is never taken
// exactly: where the quadrature's estimate falls below e.
double exact_band_end(const SegmentRecord& r, double e) {
  const int n = whole(r(seg::quadrature_rule));
  const double H = std::sqrt(e * (n - 1) * (n - 1) / (5.0 * r(seg::quadrupole_error)));
  return std::max(1.1 * r(seg::radius), std::sqrt(r(seg::half_polar_moment) / H));
}

// Field per unit charge of the one segment of `sys`, from the single-segment
// evaluation (selector 1, which reads the segment record) and from the sum
// over all segments (which reads the segment cache).
struct BothFields {
  Vec3 single, sum;
};
BothFields unit_field(test::FieldSystem& sys, const Vec3& P) {
  auto ctx = sys.ctx();
  const double k = coulomb_factor * sys.charges[0];
  return {CALC_E(ctx, P, 1, sys.charges, 0, 1, 0, 0) / k, CALC_E(ctx, P, 1, sys.charges, 0, 0, 0, 0) / k};
}

const std::vector<double> inaccuracies{3e-7, 3e-5, 3e-3};

// The field's own accuracy where it is taken exactly, relative to the field:
// rounding, and the error of the reference quadrature, which reaches 2e-10
// for the needle (its wedges about the foot of the point nearly cancel).
constexpr double exact_tolerance = 1e-9;

// Wherever the method choice takes the exact field (within 1.1 segment
// radii, and beyond where neither point charge, second moments nor
// quadrature is accurate enough: out to 14 to 23 radii at e = 3e-7), it
// matches the field integrals to 1e-9, far below every working inaccuracy.
// A derivative of the exact potential over a tetrahedron of 5e-8 of the
// distance missed by up to 860 e for the needle at 16 radii, 74 e for the
// thin triangle, 34 e for the 10 x 2 rectangle and 6 e for the square.
TEST(ExactSegmentField, MatchesTheFieldIntegralsWhereverItIsChosen) {
  const std::vector<Vec3> dirs = directions(14);
  for (const Shape& sh : shapes()) {
    const SegmentRecord& r = sh.rec;
    const std::vector<Vec3> corners = corners_of(r);
    const Vec3 G = r.vec(seg::centre);
    const double s = r(seg::radius);
    test::FieldSystem sys;
    sys.set({r});
    for (double e : inaccuracies) {
      sys.set_inaccuracy(e);
      const double end = exact_band_end(r, e) / s;
      int near = 0, far = 0;
      for (const Vec3& dir : dirs) {
        for (double rho = 0.05; rho < 1.05 * end; rho *= 1.12) {
          const Vec3 P = G + rho * s * dir;
          if (field_method(r, P, e) != Method::exact) continue;
          ++(rho < 1.1 ? near : far);
          const Vec3 ref = test::fan_reference_field(corners, P);
          const BothFields E = unit_field(sys, P);
          ASSERT_LT(relative(E.single, ref), exact_tolerance) << sh.name << " e " << e << " rho " << rho;
          ASSERT_LT(relative(E.sum, ref), exact_tolerance) << sh.name << " e " << e << " rho " << rho;
        }
      }
      EXPECT_GT(near, 0) << sh.name << " e " << e;
      EXPECT_GT(far, 0) << sh.name << " e " << e;
    }
  }
}

// Next to the segment, where a numerical derivative of the exact potential
// is accurate, the field is minus its gradient (a four-point difference of
// step 1e-3 of the height, accurate to a few 1e-9), above and below the
// inside, beyond the edges and corners.
TEST(ExactSegmentField, IsMinusTheGradientOfTheExactPotential) {
  for (const Shape& sh : shapes()) {
    const SegmentRecord& r = sh.rec;
    for (double p : {-1.3, -0.4, 0.0, 0.3, 0.9, 1.6}) {
      for (double q : {-0.9, 0.1, 0.5}) {
        for (double w : {-0.5, 0.01, 0.05, 0.3, 1.2, 3.0}) {
          const Vec3 P = local_point(r, p, q, w);
          const double h = 1e-3 * std::fabs(w) * r(seg::radius);
          Vec3 grad;
          for (int a = 0; a < 3; ++a) {
            Vec3 step{};
            step[a] = h;
            const auto V = [&](double f) {
              const Vec3 T = P + f * step;
              return PTLEXA(r, T.x, T.y, T.z, 3e-7);
            };
            grad[a] = (8.0 * (V(1) - V(-1)) - (V(2) - V(-2))) / (12.0 * h);
          }
          const Vec3 E = exact_segment_field(r, P);
          EXPECT_LT(norm(E + grad), 1e-8 * norm(E)) << sh.name << " at " << p << ", " << q << ", " << w;
        }
      }
    }
  }
}

// Points in the plane of the segment (inside, outside, on the line of a side
// beyond the segment), next to an edge and next to a corner, in the plane
// and above it: the field is finite and matches the field integrals; in the
// plane its component across the plane is 0 (outside the segment the field
// lies in the plane; inside, 0 is the mean of the two sides).
TEST(ExactSegmentField, InThePlaneOnSideLinesAndNextToEdgesAndCorners) {
  for (const Shape& sh : shapes()) {
    const SegmentRecord& r = sh.rec;
    const std::vector<Vec3> c = corners_of(r);
    const Vec3 n = r.vec(seg::normal);
    const double s = r(seg::radius);
    const Vec3 G = r.vec(seg::centre);
    struct Case {
      std::string where;
      Vec3 P;
      double tol;
    };
    std::vector<Case> in_plane{{"inside", 0.7 * G + 0.3 * c[0], exact_tolerance},
                               {"outside", G + 1.8 * (c[1] - G), exact_tolerance}};
    std::vector<Case> off_plane;
    for (std::size_t i = 0; i < c.size(); ++i) {
      const Vec3 A = c[i], B = c[(i + 1) % c.size()];
      const Vec3 mid = 0.5 * (A + B);
      const Vec3 out = unit(mid - G - dot(mid - G, unit(B - A)) * unit(B - A));  // away from the side, in the plane
      in_plane.push_back({"side line beyond corner " + std::to_string(i + 2), A + 1.3 * (B - A), exact_tolerance});
      in_plane.push_back({"side line before corner " + std::to_string(i + 1), A - 0.4 * (B - A), exact_tolerance});
      // At 1e-9 radii from an edge the field changes by 1e-7 of itself when
      // the point or the corners move by the rounding of their coordinates
      // (1e-16 of the segment's size), at 1e-6 radii by 1e-10.
      for (const auto& [delta, tol] : {std::pair{1e-3, exact_tolerance}, {1e-6, 1e-8}, {1e-9, 1e-6}}) {
        const std::string at = " at " + std::to_string(delta);
        in_plane.push_back({"next to edge " + std::to_string(i + 1) + at, mid + delta * s * out, tol});
        in_plane.push_back({"next to corner " + std::to_string(i + 1) + at, A + delta * s * unit(A - G), tol});
        off_plane.push_back({"above edge " + std::to_string(i + 1) + at, mid + delta * s * n, tol});
        off_plane.push_back({"below corner " + std::to_string(i + 1) + at, A - delta * s * n, tol});
        off_plane.push_back({"inside edge " + std::to_string(i + 1) + at, mid - delta * s * out + 0.01 * s * n, tol});
      }
    }
    for (const Case& k : in_plane) {
      const Vec3 E = exact_segment_field(r, k.P);
      ASSERT_TRUE(std::isfinite(norm(E))) << sh.name << " " << k.where;
      EXPECT_LT(std::fabs(dot(E, n)), 1e-14 * norm(E)) << sh.name << " " << k.where;  // 0 to rounding of the frame
      const Vec3 ref = test::fan_reference_field(c, k.P);
      const Vec3 ref_along = ref - dot(ref, n) * n;
      EXPECT_LT(norm(E - dot(E, n) * n - ref_along), k.tol * norm(ref_along)) << sh.name << " " << k.where;
    }
    for (const Case& k : off_plane) {
      const Vec3 E = exact_segment_field(r, k.P);
      ASSERT_TRUE(std::isfinite(norm(E))) << sh.name << " " << k.where;
      EXPECT_LT(relative(E, test::fan_reference_field(c, k.P)), k.tol) << sh.name << " " << k.where;
    }
    // On the edges and at the corners the field of a charged sheet is
    // infinite; here it is finite, and larger than 1e-9 radii away.
    for (std::size_t i = 0; i < c.size(); ++i) {
      const Vec3 A = c[i], B = c[(i + 1) % c.size()];
      for (const Vec3& P : {A, 0.5 * (A + B)}) {
        const Vec3 E = exact_segment_field(r, P);
        ASSERT_TRUE(std::isfinite(norm(E))) << sh.name << " corner or edge " << i + 1;
        EXPECT_GT(norm(E), norm(exact_segment_field(r, P + 1e-9 * s * n))) << sh.name << " corner or edge " << i + 1;
      }
    }
  }
}

// The field is continuous wherever the segment's charge is not: across the
// plane outside the segment, and, inside it, the component across the
// plane jumps by 4 pi / area (twice the field of a charged sheet) while the
// components along it do not. At the height where the exact potential
// changes from its in-plane to its out-of-plane formula, max(1e-6, 0.1 e)
// segment radii, the field of a point above the inside next to an edge
// does not change (a derivative of the in-plane formula there gave no
// component across the plane: 63 percent of the field was missing).
TEST(ExactSegmentField, ContinuousAcrossThePlaneOutsideAndAcrossTheInPlaneHeight) {
  for (const Shape& sh : shapes()) {
    const SegmentRecord& r = sh.rec;
    const std::vector<Vec3> c = corners_of(r);
    const Vec3 n = r.vec(seg::normal);
    const double s = r(seg::radius);
    const double delta = 1e-11 * s;
    const Vec3 outside = r.vec(seg::centre) + 1.6 * (c[0] - r.vec(seg::centre));
    const Vec3 Eo_up = exact_segment_field(r, outside + delta * n), Eo_down = exact_segment_field(r, outside - delta * n);
    EXPECT_LT(norm(Eo_up - Eo_down), 1e-9 * norm(Eo_up)) << sh.name;
    const Vec3 middle = 0.7 * r.vec(seg::centre) + 0.3 * c[0];
    const Vec3 up = exact_segment_field(r, middle + delta * n), down = exact_segment_field(r, middle - delta * n);
    const double jump = 4.0 * pi / r(seg::area);
    EXPECT_NEAR(dot(up - down, n), jump, 1e-8 * jump) << sh.name;
    EXPECT_LT(norm((up - down) - dot(up - down, n) * n), 1e-9 * norm(up)) << sh.name;
    // Inside, 1 percent of the way from side 1 towards the centre.
    const Vec3 inside = 0.99 * (0.5 * (c[0] + c[1])) + 0.01 * r.vec(seg::centre);
    test::FieldSystem sys;
    sys.set({r});
    for (double e : inaccuracies) {
      sys.set_inaccuracy(e);
      const double h = std::max(1e-6, 0.1 * e) * s;
      const Vec3 below = inside + h * (1.0 - 1e-9) * n, above = inside + h * (1.0 + 1e-9) * n;
      ASSERT_NE(ptlexa_in_plane(r, dot(below - r.vec(seg::centre), n), e),
                ptlexa_in_plane(r, dot(above - r.vec(seg::centre), n), e));
      const BothFields Eb = unit_field(sys, below), Ea = unit_field(sys, above);
      EXPECT_LT(relative(Eb.single, Ea.single), 1e-9) << sh.name << " e " << e;
      EXPECT_LT(relative(Eb.sum, Ea.sum), 1e-9) << sh.name << " e " << e;
      EXPECT_LT(relative(Eb.single, test::fan_reference_field(c, below)), exact_tolerance) << sh.name << " e " << e;
    }
  }
}

// Where the method choice changes between the exact field and a cheaper
// method (at 1.1 segment radii, and at the far end of the exact band, where
// quadrature takes over), the exact side matches the field integrals, so
// the field jumps by the cheaper method's own error: within three times the
// working inaccuracy (the 3 x 3 rule of a square misses by up to twice the
// inaccuracy at 3e-3), plus the third moments of a triangle taken with
// second moments.
TEST(ExactSegmentField, ContinuousWhereTheMethodChanges) {
  const std::vector<Vec3> dirs = directions(20);
  for (const Shape& sh : shapes()) {
    const SegmentRecord& r = sh.rec;
    const std::vector<Vec3> corners = corners_of(r);
    const Vec3 G = r.vec(seg::centre);
    test::FieldSystem sys;
    sys.set({r});
    for (double e : inaccuracies) {
      sys.set_inaccuracy(e);
      int switches = 0;
      for (double edge : {1.1 * r(seg::radius), exact_band_end(r, e)}) {
        for (const Vec3& d : dirs) {
          const Vec3 in = G + edge * (1.0 - 1e-9) * d, out = G + edge * (1.0 + 1e-9) * d;
          if (field_method(r, in, e) != Method::exact || field_method(r, out, e) == Method::exact) continue;
          ++switches;
          const BothFields a = unit_field(sys, in), b = unit_field(sys, out);
          const Vec3 ref = test::fan_reference_field(corners, in);
          EXPECT_LT(relative(a.single, ref), exact_tolerance) << sh.name << " e " << e << " edge " << edge;
          const double tol = 3.0 * e * norm(ref) + norm(test::octupole_field(corners, in));
          EXPECT_LT(norm(a.single - b.single), tol) << sh.name << " e " << e << " edge " << edge;
          EXPECT_LT(norm(a.sum - b.sum), tol) << sh.name << " e " << e << " edge " << edge;
        }
      }
      EXPECT_GT(switches, 0) << sh.name << " e " << e;
    }
  }
}

}  // namespace
}  // namespace tyx

namespace tyx {
namespace {

// The sums take the exact fields of up to eight segments together, their
// sides side by side, three slots for a triangle and four for a rectangle.
// However the segments are grouped (alone, all ten in one call over two
// batches, reversed, or with the same segment repeated) and wherever the
// point lies (on the plane, on a side's line, at a corner, near and far),
// each field is the one of the segment taken alone, to the bit.
TEST(ExactSegmentField, BatchesGiveEachSegmentsFieldToTheBit) {
  const std::vector<Shape> all = shapes();
  std::vector<ExactSegmentFrame> frames;
  for (const Shape& sh : all) frames.push_back(exact_segment_frame(sh.rec));
  const SegmentRecord& r0 = all[0].rec;
  std::vector<Vec3> points{local_point(r0, 0.1, 0.2, 0.0), local_point(r0, 0.3, -0.1, 1e-13),
                           local_point(r0, 0.2, 0.1, 0.05), local_point(r0, -3.0, 2.0, 4.0),
                           local_point(r0, 40.0, -25.0, 60.0), r0.vec(seg::corner1),
                           0.5 * (r0.vec(seg::corner1) + r0.vec(seg::corner2)), r0.vec(seg::centre)};
  for (const Vec3& d : directions(6)) points.push_back(all[5].rec.vec(seg::centre) + 0.7 * d);
  const auto bits_equal = [](const Vec3& a, const Vec3& b) {
    for (int i = 0; i < 3; ++i)
      if (std::bit_cast<std::uint64_t>(a[i]) != std::bit_cast<std::uint64_t>(b[i])) return false;
    return true;
  };
  struct Grouping {
    std::string name;
    std::vector<int> order;
  };
  std::vector<Grouping> groupings{{"in order", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
                                        {"reversed", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
                                        {"repeated", {7, 7, 0, 7, 9, 9, 1, 0, 7, 5, 5, 5, 2, 3, 8, 4, 6}},
                                        {"over three batches", {}}};
  for (int i = 0; i < 3 * exact_batch_segments - 5; ++i) groupings.back().order.push_back((7 * i + 3) % 10);
  for (const Vec3& P : points) {
    std::vector<Vec3> alone;
    for (const Shape& sh : all) {
      alone.push_back(exact_segment_field(sh.rec, P));
      for (int i = 0; i < 3; ++i) ASSERT_TRUE(std::isfinite(alone.back()[i])) << sh.name;
    }
    for (const Grouping& g : groupings) {
      std::vector<const ExactSegmentFrame*> batch;
      for (const int i : g.order) batch.push_back(&frames[static_cast<std::size_t>(i)]);
      std::vector<Vec3> out(batch.size());
      exact_segment_fields(batch.data(), static_cast<int>(batch.size()), P, out.data());
      for (std::size_t j = 0; j < batch.size(); ++j) {
        const std::size_t i = static_cast<std::size_t>(g.order[j]);
        EXPECT_TRUE(bits_equal(out[j], alone[i])) << g.name << ", " << all[i].name;
      }
    }
  }
}

// The exact potential off the plane is taken side by side in the potential
// sums, with lane_log and lane_atan2: a segment's value must be the same to
// the bit in batches of every size and order, and PTLOPL's (the charge
// matrix's, with the library's functions) within rounding, near the plane
// and far from it.
TEST(ExactSegmentField, PotentialBatchesGiveEachSegmentsPotentialToTheBit) {
  const std::vector<Shape> all = shapes();
  std::vector<ExactPotentialSegment> from_frames;
  for (const Shape& sh : all) from_frames.push_back(exact_potential_segment(exact_segment_frame(sh.rec)));
  const SegmentRecord& r0 = all[0].rec;
  std::vector<Vec3> points{local_point(r0, 0.3, -0.1, 1e-5), local_point(r0, 0.2, 0.1, 0.05),
                           local_point(r0, -3.0, 2.0, 4.0), local_point(r0, 40.0, -25.0, 60.0),
                           local_point(r0, 1e4, 3e3, -2e4)};
  for (const Vec3& d : directions(6)) points.push_back(all[5].rec.vec(seg::centre) + 0.7 * d);
  std::vector<std::vector<int>> orders{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
                                       {9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
                                       {7, 7, 0, 7, 9, 9, 1, 0, 7, 5, 5, 5, 2, 3, 8, 4, 6},
                                       {}};
  for (int i = 0; i < 3 * exact_batch_segments - 5; ++i) orders.back().push_back((7 * i + 3) % 10);
  int compared = 0;
  for (const Vec3& P : points) {
    std::vector<double> alone;
    std::vector<bool> off_plane;
    for (const Shape& sh : all) {
      const double dn = dot(P - sh.rec.vec(seg::centre), sh.rec.vec(seg::normal));
      off_plane.push_back(!ptlexa_in_plane(sh.rec, dn, 3e-7));
      double lone = 0.0;
      exact_segment_potentials(&from_frames[alone.size()], 1, P, &lone);
      alone.push_back(lone);
      if (!off_plane.back()) continue;
      const double library = PTLOPL(sh.rec, P.x, P.y, P.z);
      // The four corner terms cancel to the value, by about (r / s)^2 far
      // from the segment; lane_log and lane_atan2 are within an ulp of the
      // library's functions, so the two values agree within a few ulp of
      // the terms.
      const double rs = norm(P - sh.rec.vec(seg::centre)) / sh.rec(seg::radius);
      EXPECT_LE(std::fabs(lone - library), 4.0e-15 * std::max(1.0, rs * rs) * std::fabs(library))
          << sh.name << " at " << rs << " segment radii";
    }
    for (const std::vector<int>& order : orders) {
      std::vector<ExactPotentialSegment> batch;
      std::vector<std::size_t> which;
      for (const int i : order) {
        if (!off_plane[static_cast<std::size_t>(i)]) continue;
        batch.push_back(from_frames[static_cast<std::size_t>(i)]);
        which.push_back(static_cast<std::size_t>(i));
      }
      std::vector<double> out(batch.size());
      exact_segment_potentials(batch.data(), static_cast<int>(batch.size()), P, out.data());
      for (std::size_t j = 0; j < batch.size(); ++j) {
        ASSERT_TRUE(std::isfinite(out[j])) << all[which[j]].name;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(out[j]), std::bit_cast<std::uint64_t>(alone[which[j]]))
            << all[which[j]].name;
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 300);
}

}  // namespace
}  // namespace tyx
