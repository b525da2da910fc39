#include "fields3d/field_at_point.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "fields3d/potential_at_point.hpp"
#include "field_system.hpp"
#include "reference_potential.hpp"
#include "test_segments.hpp"

namespace tyx {
namespace {

constexpr double tight = 3.0e-7;

std::vector<Vec3> corners_of(const SegmentRecord& r) {
  std::vector<Vec3> c{r.vec(seg::corner1), r.vec(seg::corner2), r.vec(seg::corner3)};
  if (segment_type::is_rectangle(whole(r(seg::type_code)))) c.push_back(r.vec(seg::corner4));
  return c;
}

// Field per unit charge of a segment: minus the gradient of its potential by
// quadrature, by central differences of step d.
Vec3 reference_field(const SegmentRecord& r, const Vec3& P, double d) {
  const auto c = corners_of(r);
  Vec3 E;
  for (int a = 0; a < 3; ++a) {
    Vec3 h{};
    h[a] = d;
    E[a] = -(test::fan_reference_potential(c, P + h) - test::fan_reference_potential(c, P - h)) / (2.0 * d);
  }
  return E;
}

struct OneSegment {
  std::string name;
  SegmentRecord rec;
};

std::vector<OneSegment> single_segments() {
  return {{"equilateral", test::flat_triangle({0, 0, 1}, {2, 0, 1}, {1, std::sqrt(3.0), 1})},
          {"thin triangle", test::flat_triangle({1, 1, 2}, {4, 1, 2}, {3.5, 1.6, 2.3})},
          {"square", test::flat_rectangle({0, 0, 3}, {1.5, 0, 3}, {1.5, 1.5, 3})},
          {"long rectangle", test::flat_rectangle({2, -4, 0}, {2, 4, 0}, {2.5, 4, 0.5})}};
}

// The point at local coordinates (p, q) and height w, in segment radii.
Vec3 local_point(const SegmentRecord& r, double p, double q, double w) {
  const double s = r(seg::radius);
  return r.vec(seg::centre) + s * (p * r.vec(seg::axis1) + q * r.vec(seg::axis2) + w * r.vec(seg::normal));
}

Vec3 unit_field(test::FieldSystem& sys, const Vec3& P) {
  auto ctx = sys.ctx();
  return CALC_E(ctx, P, 1, sys.charges, 0, 1, 0, 0) / (coulomb_factor * sys.charges[0]);
}

// Near a segment the field is its exact field; it matches the gradient of
// the quadrature potential above the middle, above edges and corners,
// beyond the outline and below the plane.
TEST(FieldAtPoint, NearSegmentFieldMatchesTheGradientOfTheExactPotential) {
  const std::vector<std::array<double, 3>> points{{0.0, 0.0, 0.3},   {0.3, -0.2, 0.05}, {0.95, 0.0, 0.02},
                                                  {1.3, 0.4, 0.1},   {0.2, 0.1, -0.2},  {0.5, 0.5, 0.8},
                                                  {-0.6, 0.2, 0.01}, {0.0, -0.9, 0.005}};
  for (const OneSegment& one : single_segments()) {
    test::FieldSystem sys;
    sys.set({one.rec});
    sys.set_inaccuracy(tight);
    for (const auto& [p, q, w] : points) {
      const Vec3 P = local_point(one.rec, p, q, w);
      const Vec3 ref = reference_field(one.rec, P, 1e-4 * std::fabs(w) * one.rec(seg::radius));
      const Vec3 E = unit_field(sys, P);
      EXPECT_LT(norm(E - ref), 1e-6 * norm(ref)) << one.name << " at " << p << ", " << q << ", " << w;
    }
  }
}

// Along rays from the centre the field follows the exact field through
// every switch of method; each method keeps within its accuracy: five times
// the working inaccuracy, or below 3 Hp / r^2 where the second moments of a
// triangle leave out its third moments. (The second moments alone keep
// within e plus the third moments: second_moments_test.cpp; the exact field
// keeps to 1e-9: exact_segment_field_test.cpp.)
TEST(FieldAtPoint, SingleSegmentFollowsTheExactFieldThroughEveryMethodSwitch) {
  const std::vector<Vec3> dirs{unit(Vec3{1, 0.2, 0.3}), unit(Vec3{-0.3, 1, 0.5}), unit(Vec3{0.1, -0.4, -1})};
  for (const OneSegment& one : single_segments()) {
    test::FieldSystem sys;
    sys.set({one.rec});
    const Vec3 G = one.rec.vec(seg::centre);
    const double s = one.rec(seg::radius);
    for (double e : {tight, 0.003}) {
      sys.set_inaccuracy(e);
      for (const Vec3& dir : dirs) {
        for (double rho = 0.2; rho < 2000.0; rho *= 1.05) {
          const Vec3 P = G + rho * s * dir;
          const Vec3 E = unit_field(sys, P);
          const Vec3 ref = reference_field(one.rec, P, 1e-4 * rho * s);
          const double H = one.rec(seg::half_polar_moment) / norm2(P - G);
          const double tol = std::max({5.0 * e, 3.0 * H, 1e-6});
          ASSERT_LT(norm(E - ref), tol * norm(ref)) << one.name << " e " << e << " rho " << rho;
        }
      }
    }
  }
}

// Just above the inside of a segment (within 0.5 sqrt(e) of its size) the
// segment acts as a charged sheet: the field is normal to it, close to
// 2 pi q / area, and agrees with the normal component of the exact field.
TEST(FieldAtPoint, SheetJustAboveTheMiddleOfASegment) {
  for (const OneSegment& one : single_segments()) {
    test::FieldSystem sys;
    sys.set({one.rec});
    const double e = 3e-5;
    sys.set_inaccuracy(e);
    const double s = one.rec(seg::radius);
    const bool tri = !segment_type::is_rectangle(whole(one.rec(seg::type_code)));
    const double Lc = tri ? s : std::min(s, 0.5 * one.rec(seg::area) / s);
    const double w = 0.4 * 0.5 * std::sqrt(e) * Lc / s;
    const Vec3 P = local_point(one.rec, 0.02, 0.01, w);
    const Vec3 E = unit_field(sys, P);
    const Vec3 n = one.rec.vec(seg::normal);
    const double sheet = 2.0 * pi / one.rec(seg::area);
    EXPECT_NEAR(dot(E, n), sheet, 0.01 * sheet) << one.name;  // less the edge correction
    EXPECT_LT(norm(E - dot(E, n) * n), 1e-14 * sheet) << one.name;
    const Vec3 ref = reference_field(one.rec, P, 1e-3 * w * s);
    EXPECT_NEAR(dot(E, n), dot(ref, n), 1e-3 * sheet) << one.name;
    // Below the plane the sheet pushes the other way.
    const Vec3 Pb = local_point(one.rec, 0.02, 0.01, -w);
    EXPECT_NEAR(dot(unit_field(sys, Pb), n), -dot(E, n), 1e-9 * sheet) << one.name;
  }
}

// Where the sheet gives way to the derivative of the exact potential (at the
// height 0.5 sqrt(e) segment sizes), the normal component is continuous to
// the accuracy of the sheet's edge correction; the field along the segment,
// which the sheet leaves out, appears.
TEST(FieldAtPoint, FieldIsContinuousWhereTheSheetEnds) {
  for (const OneSegment& one : single_segments()) {
    test::FieldSystem sys;
    sys.set({one.rec});
    for (double e : {3e-5, 0.003}) {
      sys.set_inaccuracy(e);
      const double s = one.rec(seg::radius);
      const bool tri = !segment_type::is_rectangle(whole(one.rec(seg::type_code)));
      const double Lc = tri ? s : std::min(s, 0.5 * one.rec(seg::area) / s);
      const double h = 0.5 * std::sqrt(e) * Lc / s;
      const Vec3 Pb = local_point(one.rec, 0.05, 0.02, h * (1 - 1e-9));
      const Vec3 Pa = local_point(one.rec, 0.05, 0.02, h * (1 + 1e-9));
      const Vec3 below = unit_field(sys, Pb);
      const Vec3 above = unit_field(sys, Pa);
      const Vec3 n = one.rec.vec(seg::normal);
      EXPECT_NEAR(dot(above, n), dot(below, n), 0.03 * dot(above, n)) << one.name << " e " << e;
      const Vec3 ref = reference_field(one.rec, Pa, 1e-3 * h * s);
      const double tangential = norm(ref - dot(ref, n) * n);
      EXPECT_LT(norm(above - below), 1.01 * tangential + 0.03 * dot(above, n)) << one.name << " e " << e;
    }
  }
}

// Next to an edge the field is the segment's exact field; at the height
// where the exact potential changes from the in-plane to the out-of-plane
// formula it stays bounded (and continuous: exact_segment_field_test.cpp).
TEST(FieldAtPoint, EdgeBandFieldStaysBoundedWhereTheExactPotentialChangesFormula) {
  for (const OneSegment& one : single_segments()) {
    test::FieldSystem sys;
    sys.set({one.rec});
    for (double e : {tight, 0.003}) {
      sys.set_inaccuracy(e);
      const double h = std::max(1e-6, 0.1 * e);
      // Local (p, q) inside the segment, within 2.5 percent of side 1.
      const Vec3 F = 0.98 * one.rec.vec(seg::corner2) + 0.01 * one.rec.vec(seg::corner1) + 0.01 * one.rec.vec(seg::corner3);
      const Vec3 n = one.rec.vec(seg::normal);
      const double s = one.rec(seg::radius);
      const Vec3 ref = reference_field(one.rec, F + 2.0 * h * s * n, 0.1 * h * s);
      for (double f : {0.999, 0.9999999, 1.0000001, 1.001}) {
        const Vec3 E = unit_field(sys, F + f * h * s * n);
        ASSERT_TRUE(std::isfinite(norm(E)));
        EXPECT_LT(norm(E), 1.5 * norm(ref)) << one.name << " e " << e << " f " << f;
      }
    }
  }
}

TEST(FieldAtPoint, NoContributionFromTheSegmentAtWhoseCentreThePointLies) {
  const OneSegment one = single_segments()[0];
  test::FieldSystem sys;
  sys.set({one.rec});
  const Vec3 E = unit_field(sys, one.rec.vec(seg::centre));
  EXPECT_EQ(E.x, 0.0);
  EXPECT_EQ(E.y, 0.0);
  EXPECT_EQ(E.z, 0.0);
}

TEST(FieldAtPoint, FiniteOnCornersEdgesAndNextToThePlane) {
  for (const OneSegment& one : single_segments()) {
    test::FieldSystem sys;
    sys.set({one.rec});
    const auto c = corners_of(one.rec);
    std::vector<Vec3> pts = c;
    for (std::size_t i = 0; i < c.size(); ++i) pts.push_back(0.5 * (c[i] + c[(i + 1) % c.size()]));
    pts.push_back(local_point(one.rec, 0.2, 0.1, 0.0));
    const Vec3 n = one.rec.vec(seg::normal);
    for (double e : {tight, 0.003, 0.3}) {
      sys.set_inaccuracy(e);
      auto ctx = sys.ctx();
      for (const Vec3& P : pts)
        for (double h : {0.0, 1e-13, 1e-9, 1e-6})
          ASSERT_TRUE(std::isfinite(norm(ELECFIELD(ctx, 'd', P + h * n, 1, sys.charges, {0, 0, 0, 0}, 0))))
              << one.name << " e " << e << " h " << h;
    }
  }
}

// A sphere of segments: E equals minus the gradient of the potential the
// same routines give, by central differences, inside and outside.
TEST(FieldAtPoint, FieldIsMinusTheGradientOfThePotential) {
  test::FieldSystem sys;
  auto segs = test::sphere_segments(10.0, 2);
  const auto tube = test::tube_segments(4.0, 12.0, 30.0, 12, 6, 2);
  segs.insert(segs.end(), tube.begin(), tube.end());
  std::vector<double> q;
  for (std::size_t i = 0; i < segs.size(); ++i) q.push_back((i < 320 ? 1.0 : -0.7) * 1e-12 * (1.0 + 0.3 * std::sin(1.7 * i)));
  sys.set(segs, q);
  const std::vector<Vec3> points{{0, 0, 0},  {2, -3, 4},     {-6, 1, 5},   {13, 2, -1},
                                 {0, 0, 20}, {1.5, 0.5, 25}, {30, -20, 40}, {-3, 8, -9}};
  double total = 0.0;
  for (double qi : q) total += std::fabs(qi);
  const double scale = coulomb_factor * total / (10.0 * 10.0);  // field of the charges at 10 mm
  for (double e : {tight, 0.003}) {
    sys.set_inaccuracy(e);
    auto ctx = sys.ctx();
    for (const Vec3& P : points) {
      const Vec3 E = ELECFIELD(ctx, 'd', P, sys.n, sys.charges, {0, 0, 0, 0}, 0);
      Vec3 grad;
      const double d = 1e-3;
      for (int a = 0; a < 3; ++a) {
        Vec3 h{};
        h[a] = d;
        grad[a] = (POTENTIAL(ctx, 'd', P + h, sys.n, sys.charges, {0, 0, 0, 0}, 0) -
                   POTENTIAL(ctx, 'd', P - h, sys.n, sys.charges, {0, 0, 0, 0}, 0)) /
                  (2.0 * d);
      }
      EXPECT_LT(norm(E + grad), std::max(1e-4, 10.0 * e) * (norm(E) + scale)) << "e " << e << " at " << P.x << " " << P.y << " " << P.z;
    }
  }
}

// Inside a closed shell of segments with known charges the field is minus
// the gradient of the sum of the segments' exact potentials (by central
// differences of an independent quadrature). Each segment keeps within the
// working inaccuracy of its own field, so the sum keeps within e times the
// sum of the segments' field magnitudes, also where the segments are taken
// by quadrature.
TEST(FieldAtPoint, SphereInteriorFieldMatchesTheExactSegmentSum) {
  const double R = 10.0;
  const std::vector<Vec3> points{{0, 0, 0}, {1, -0.5, 0.7}, {3, -2, 4}, {-5, 1, 2}};
  for (int level : {2, 3}) {
    test::FieldSystem sys;
    const auto segs = test::sphere_segments(R, level);
    const auto q = test::uniform_shell_charges(segs, R);
    sys.set(segs, q);
    for (const Vec3& P : points) {
      Vec3 reference{};
      double magnitudes = 0.0;
      for (std::size_t i = 0; i < segs.size(); ++i) {
        reference += q[i] * reference_field(segs[i], P, 1e-3);
        magnitudes += q[i] / norm2(P - segs[i].vec(seg::centre));
      }
      reference = coulomb_factor * reference;
      magnitudes *= coulomb_factor;
      for (double e : {tight, 3e-6, 3e-5, 3e-4}) {
        sys.set_inaccuracy(e);
        auto ctx = sys.ctx();
        const Vec3 E = ELECFIELD(ctx, 'd', P, sys.n, sys.charges, {0, 0, 0, 0}, 0);
        EXPECT_LT(norm(E - reference), e * magnitudes)
            << "level " << level << " e " << e << " at " << P.x << " " << P.y << " " << P.z;
      }
    }
  }
}

TEST(FieldAtPoint, MeshMethodInterpolatesDirectFieldsBetweenNodes) {
  test::FieldSystem sys;
  sys.set(test::sphere_segments(5.0, 2), 1e-12);
  sys.records.mesh.h = {0.5, 0.5, 0.5};
  auto ctx = sys.ctx();
  const Vec3 node{1.0, -1.5, 2.0};
  const Vec3 direct = ELECFIELD(ctx, 'd', node, sys.n, sys.charges, {0, 0, 0, 0}, 0);
  EXPECT_LT(norm(ELECFIELD(ctx, 'm', node, sys.n, sys.charges, {0, 0, 0, 0}, 0) - direct), 1e-9 * norm(direct));
  Vec3 mean{};
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b)
      for (int c = 0; c < 2; ++c)
        mean += ELECFIELD(ctx, 'd', Vec3{1.0 + 0.5 * a, -1.5 + 0.5 * b, 2.0 + 0.5 * c}, sys.n, sys.charges, {0, 0, 0, 0}, 0);
  EXPECT_LT(norm(ELECFIELD(ctx, 'm', {1.25, -1.25, 2.25}, sys.n, sys.charges, {0, 0, 0, 0}, 0) - mean / 8.0),
            1e-9 * norm(direct));
}

TEST(FieldAtPoint, NegligibleComponentsComeBackAsZero) {
  test::FieldSystem sys;
  sys.set(test::tube_segments(4.0, -10.0, 10.0, 16, 8), 1e-12);
  sys.set_inaccuracy(0.003);
  auto ctx = sys.ctx();
  const Vec3 E = ELECFIELD(ctx, 'd', {0, 0, 25}, sys.n, sys.charges, {0, 0, 0, 0}, 0);
  EXPECT_EQ(E.x, 0.0);
  EXPECT_EQ(E.y, 0.0);
  EXPECT_GT(E.z, 0.0);
}

TEST(FieldAtPoint, UserFieldReplacesTheComputedFieldWhereItAnswers) {
  test::FieldSystem sys;
  sys.set(test::sphere_segments(5.0, 1), 1e-12);
  sys.records.user_field = 1;
  sys.records.voltages.voltage_count = 2;
  sys.records.voltages.voltage(1) = 10.0;
  sys.records.voltages.voltage(2) = -4.0;
  std::vector<double> seen;
  sys.services.user_elec = [&](UserRoutineBlock& b) {
    seen = {b.value(1), b.value(2), b.value(3), static_cast<double>(b.mode)};
    b.out = b.position.x > 0 ? std::array<double, 3>{1.0, 2.0, 3.0} : std::array<double, 3>{2.0e9, 0.0, 0.0};
  };
  auto ctx = sys.ctx();
  const Vec3 E1 = ELECFIELD(ctx, 'd', {10, 1, 1}, sys.n, sys.charges, {0, 0, 0, 0}, 0);
  EXPECT_EQ(E1.x, 1.0);
  EXPECT_EQ(E1.z, 3.0);
  EXPECT_EQ(seen, (std::vector<double>{2.1, 10.0, -4.0, 2.0}));
  sys.records.user_field = 0;
  const Vec3 computed = ELECFIELD(ctx, 'd', {-10, 1, 1}, sys.n, sys.charges, {0, 0, 0, 0}, 0);
  sys.records.user_field = 1;
  const Vec3 E2 = ELECFIELD(ctx, 'd', {-10, 1, 1}, sys.n, sys.charges, {0, 0, 0, 0}, 0);
  EXPECT_EQ(E2.x, computed.x);
  EXPECT_EQ(E2.y, computed.y);
}

// A failure mark of the user routine (block(9) above 1e9) stops the run,
// whatever field it returned.
TEST(FieldAtPoint, UserFieldFailureStopsTheRunWithItsMessage) {
  test::FieldSystem sys;
  sys.set(test::sphere_segments(5.0, 1), 1e-12);
  sys.records.user_field = 1;
  sys.records.voltages.voltage_count = 1;
  sys.services.user_elec = [](UserRoutineBlock& b) {
    b.out = {1.0, 2.0, 3.0};
    b.value(9) = 5.0e9;
  };
  auto ctx = sys.ctx();
  EXPECT_THROW(ELECFIELD(ctx, 'd', {10, 1, 1}, sys.n, sys.charges, {0, 0, 0, 0}, 0), RunAborted);
  ASSERT_EQ(sys.info_box.size(), 2u);
  EXPECT_EQ(sys.info_box[0], "Stopped because of an error");
  EXPECT_EQ(sys.info_box[1], "in User-supplied electric field routine");
  EXPECT_EQ(sys.session.flags.abort_run, 1);
}

TEST(FieldAtPoint, SegmentsTooNearToEachOtherStopTheRun) {
  const OneSegment one = single_segments()[2];
  test::FieldSystem sys;
  sys.set({one.rec});
  sys.set_inaccuracy(1e-16);
  auto ctx = sys.ctx();
  const Vec3 P = local_point(one.rec, 0.1, 0.05, 5e-8);
  EXPECT_THROW(CALC_E(ctx, P, 1, sys.charges, 0, 1, 0, 0), RunAborted);
  ASSERT_GE(sys.info_box.size(), 5u);
  EXPECT_EQ(sys.info_box[0], "2 segments are too near to each other");
  EXPECT_EQ(sys.info_box[1], "-almost certainly a dielectric segment and a conducting segment.");
  EXPECT_EQ(sys.info_box[4], "approximately 2E-5*(sqrt of segment area).");
  // The same point in the sum over all segments is evaluated.
  EXPECT_TRUE(std::isfinite(norm(CALC_E(ctx, P, 1, sys.charges, 0, 0, 0, 0))));
}

// The nearest-segment record: the segment whose centre is nearest, the
// normal distance to its plane and the unit direction towards the plane.
TEST(FieldAtPoint, NearestSegmentRecordPointsTowardsTheNearestSurface) {
  test::FieldSystem sys;
  const SegmentRecord a = test::flat_rectangle({-1, -1, 2}, {1, -1, 2}, {1, 1, 2});  // plane z = 2
  const SegmentRecord b = test::flat_rectangle({3, -1, 0}, {3, 1, 0}, {3, 1, 2});    // plane x = 3
  sys.set({a, b});
  sys.records.eval.nearest_segment_tracking = 1;
  auto ctx = sys.ctx();
  ELECFIELD(ctx, 'd', {0.2, 0.1, 1.5}, sys.n, sys.charges, {0, 0, 0, 0}, 0);
  EXPECT_NEAR(sys.records.eval.nearest.image_distance, 0.5, 1e-12);
  EXPECT_NEAR(sys.records.eval.nearest.image_direction.z, 1.0, 1e-12);
  EXPECT_EQ(sys.records.eval.nearest.image_strength, 1.0);
  ELECFIELD(ctx, 'd', {2.4, 0.0, 1.0}, sys.n, sys.charges, {0, 0, 0, 0}, 0);
  EXPECT_NEAR(sys.records.eval.nearest.image_distance, 0.6, 1e-12);
  EXPECT_NEAR(sys.records.eval.nearest.image_direction.x, 1.0, 1e-12);
  // At a segment centre the distance is -1.
  ELECFIELD(ctx, 'd', a.vec(seg::centre), sys.n, sys.charges, {0, 0, 0, 0}, 0);
  EXPECT_EQ(sys.records.eval.nearest.image_distance, -1.0);
}

// In a system mirrored in the anti-symmetric plane x = 0 the nearest
// surface of a point at x < 0 is the mirror image of a segment; the
// direction still points from the point towards that surface.
TEST(FieldAtPoint, NearestSegmentDirectionIsReflectedGeometricallyInAntiSymmetricPlanes) {
  test::FieldSystem sys;
  sys.set({test::flat_rectangle({2, -1, -1}, {2, 1, -1}, {2, 1, 1})});  // plane x = 2
  sys.geometry.reflection = test::symmetry({-1, 0, 0, 0});
  sys.records.eval.nearest_segment_tracking = 1;
  auto ctx = sys.ctx();
  const Vec3 P{-1.5, 0.1, 0.2};  // nearest: the image plane x = -2
  CALC_E(ctx, P, sys.n, sys.charges, 0, 0, 0, 0);
  EXPECT_NEAR(sys.records.eval.nearest.image_distance, 0.5, 1e-12);
  EXPECT_NEAR(sys.records.eval.nearest.image_direction.x, -1.0, 1e-12);
}

// The dielectric contrast belongs to the nearest segment: a conductor that
// is nearer than an interface seen earlier gives 1.
TEST(FieldAtPoint, DielectricContrastIsThatOfTheNearestSegment) {
  test::FieldSystem sys;
  SegmentRecord interface = test::flat_rectangle({-1, -1, 3}, {1, -1, 3}, {1, 1, 3});
  interface(seg::voltage1) = -1.1;
  interface(seg::voltage2) = 2.1;
  interface(seg::application1) = 1.0;
  interface(seg::application2) = 3.0;
  const SegmentRecord conductor = test::flat_rectangle({-1, -1, 0}, {1, -1, 0}, {1, 1, 0});
  sys.set({interface, conductor});
  sys.records.eval.nearest_segment_tracking = 1;
  auto ctx = sys.ctx();
  CALC_E(ctx, {0.1, 0.1, 2.5}, sys.n, sys.charges, 0, 0, 0, 0);
  EXPECT_NEAR(sys.records.eval.nearest.image_strength, 0.5, 1e-12);
  CALC_E(ctx, {0.1, 0.1, 0.5}, sys.n, sys.charges, 0, 0, 0, 0);
  EXPECT_EQ(sys.records.eval.nearest.image_strength, 1.0);
}

}  // namespace
}  // namespace tyx
