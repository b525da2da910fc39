#include "fields3d/potential_at_point.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "fields3d/segment_integrals.hpp"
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

std::vector<double> shell_charges(const std::vector<SegmentRecord>& segs, double R) {
  return test::uniform_shell_charges(segs, R);
}

const std::vector<Vec3> directions{unit(Vec3{1, 0.2, 0.1}), unit(Vec3{-0.3, 1, 0.5}), unit(Vec3{0.1, -0.4, -1}),
                                   unit(Vec3{-1, -1, 1}), unit(Vec3{0.7, -0.2, 0.6})};

TEST(PotentialAtPoint, UniformlyChargedSphereActsAsAPointChargeOutside) {
  test::FieldSystem sys;
  const double R = 10.0;
  const auto segs = test::sphere_segments(R, 3);
  sys.set(segs, shell_charges(segs, R));
  for (double e : {tight, 0.003}) {
    sys.set_inaccuracy(e);
    auto ctx = sys.ctx();
    for (double r : {15.0, 30.0, 100.0, 1000.0}) {
      for (const Vec3& d : directions) {
        const double V = POTENTIAL(ctx, 'd', r * d, sys.n, sys.charges, {0, 0, 0, 0}, 0);
        EXPECT_NEAR(V, R / r, 1e-4 * R / r) << "e " << e << " r " << r;
      }
    }
  }
}

// Inside a closed shell of segments with known charges the potential is the
// sum of the segments' exact potentials (here by an independent quadrature
// of each segment); it keeps within the working inaccuracy of that sum at
// every inaccuracy, also where the segments are taken by quadrature (at
// 3e-5 for 320 segments, 3e-6 for 1280), where points carrying the
// segments' second moments on top of the rule's own missed by 20 to 50
// times the inaccuracy.
TEST(PotentialAtPoint, SphereInteriorMatchesSegmentQuadrature) {
  const double R = 10.0;
  const std::vector<Vec3> points{{0, 0, 0}, {1, -0.5, 0.7}, {3, -2, 4}, {-7, 1, 2}};
  for (int level : {2, 3}) {
    test::FieldSystem sys;
    const auto segs = test::sphere_segments(R, level);
    const auto q = shell_charges(segs, R);
    sys.set(segs, q);
    for (const Vec3& P : points) {
      double reference = 0.0;
      for (std::size_t i = 0; i < segs.size(); ++i)
        reference += q[i] * test::fan_reference_potential(corners_of(segs[i]), P);
      reference *= coulomb_factor;
      for (double e : {tight, 3e-6, 3e-5, 3e-4}) {
        sys.set_inaccuracy(e);
        auto ctx = sys.ctx();
        EXPECT_NEAR(POTENTIAL(ctx, 'd', P, sys.n, sys.charges, {0, 0, 0, 0}, 0), reference, e * reference)
            << "level " << level << " e " << e << " at " << P.x << " " << P.y << " " << P.z;
      }
    }
  }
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

Vec3 local_point(const SegmentRecord& r, const Vec3& dir, double rho) {
  return r.vec(seg::centre) + rho * r(seg::radius) * dir;
}

// The potential per unit charge of one segment (selector k) follows the
// exact potential along rays from its centre through every method switch:
// exact inside one radius, then quadrature, second moments and point charge
// as the distance grows. Each method keeps within three times the working
// inaccuracy; only the second moments of a triangle, which leave out its
// third moments, may deviate by those as well (the allowance was 0.6 Hp / r^2
// while the cross moment was left out too).
TEST(PotentialAtPoint, SingleSegmentFollowsTheExactPotentialThroughEveryMethodSwitch) {
  for (const OneSegment& one : single_segments()) {
    test::FieldSystem sys;
    sys.set({one.rec});
    const bool triangle = !segment_type::is_rectangle(whole(one.rec(seg::type_code)));
    for (double e : {tight, 3e-5, 0.003}) {
      sys.set_inaccuracy(e);
      auto ctx = sys.ctx();
      for (const Vec3& dir : directions) {
        for (double rho = 0.05; rho < 3000.0; rho *= 1.013) {
          const Vec3 P = local_point(one.rec, dir, rho);
          const double V = CALC_V(ctx, P, 1, sys.charges, 1, 0) / coulomb_factor;
          const double ref = test::fan_reference_potential(corners_of(one.rec), P);
          const double H = one.rec(seg::half_polar_moment) / norm2(P - one.rec.vec(seg::centre));
          const double third = std::fabs(test::octupole_potential(corners_of(one.rec), P));
          const double tol = std::min(std::max(3.0 * e, triangle ? 0.6 * H : 0.0) * ref, 3.0 * e * ref + third) +
                             1e-10 * ref;
          ASSERT_NEAR(V, ref, tol) << one.name << " e " << e << " rho " << rho;
        }
      }
    }
  }
}

TEST(PotentialAtPoint, CoarseInaccuracyUsesCentreValueInsideOneRadiusAndPointChargeBeyond) {
  const OneSegment one = single_segments()[2];
  test::FieldSystem sys;
  sys.set({one.rec});
  sys.set_inaccuracy(0.3);
  auto ctx = sys.ctx();
  const Vec3 dir = directions[1];
  const double s = one.rec(seg::radius);
  EXPECT_NEAR(CALC_V(ctx, local_point(one.rec, dir, 0.5), 1, sys.charges, 1, 0) / coulomb_factor, PTLMID(one.rec), 1e-12);
  EXPECT_NEAR(CALC_V(ctx, local_point(one.rec, dir, 1.5), 1, sys.charges, 1, 0) / coulomb_factor, 1.0 / (1.5 * s), 1e-12);
}

TEST(PotentialAtPoint, SelfFlagGivesTheCentreValueAndIgnoresTheCharge) {
  const OneSegment one = single_segments()[0];
  test::FieldSystem sys;
  sys.set({one.rec, test::flat_triangle({5, 5, 5}, {6, 5, 5}, {5, 6, 5})});
  auto ctx = sys.ctx();
  const Vec3 far{40, 30, 20};
  EXPECT_NEAR(CALC_V(ctx, far, 2, sys.charges, 1, 1), coulomb_factor * PTLMID(one.rec), 1e-6);
  const Vec3 near = local_point(one.rec, directions[0], 0.3);
  const double with_charge = CALC_V(ctx, near, 2, sys.charges, 1, 0);
  sys.charges[0] = 0.0;
  EXPECT_DOUBLE_EQ(CALC_V(ctx, near, 2, sys.charges, 1, 0), with_charge);
  EXPECT_TRUE(std::isfinite(with_charge));
}

TEST(PotentialAtPoint, NegativeSelectorSumsOnlyTheVirtualCathodeSegments) {
  test::FieldSystem sys;
  const auto segs = test::sphere_segments(5.0, 1);  // 80 segments
  sys.set(segs, 1e-12);
  sys.records.cathode.cathode_tracing = 1;
  sys.records.cathode.virtual_cathodes_in_use = 1;
  sys.records.cathode.cathode_segment_count = 2;
  sys.records.cathode.interpolation_points = 3;  // 6 virtual segments after the ordinary ones
  auto ctx = sys.ctx();
  const int ordinary = sys.n - 6;
  const Vec3 P{1, 2, 3};
  double last6 = 0.0;
  for (int k = ordinary + 1; k <= sys.n; ++k) last6 += sys.charges[k - 1] * CALC_V(ctx, P, sys.n, sys.charges, k, 0);
  EXPECT_NEAR(CALC_V(ctx, P, ordinary, sys.charges, -1, 0), last6, 1e-12 * std::fabs(last6));
  sys.records.cathode.cathode_segment_count = 0;
  sys.records.cathode.interpolation_points = 0;
  EXPECT_EQ(CALC_V(ctx, P, ordinary, sys.charges, -1, 0), 0.0);
}

// On and next to a segment the potential is finite and continuous: at its
// corners, on its edges, at its centre and at tiny distances from its plane.
TEST(PotentialAtPoint, FiniteAndContinuousOnAndNextToSegments) {
  for (const OneSegment& one : single_segments()) {
    test::FieldSystem sys;
    sys.set({one.rec});
    for (double e : {tight, 0.003, 0.3}) {
      sys.set_inaccuracy(e);
      auto ctx = sys.ctx();
      std::vector<Vec3> pts = corners_of(one.rec);
      const auto c = corners_of(one.rec);
      for (std::size_t i = 0; i < c.size(); ++i) pts.push_back(0.5 * (c[i] + c[(i + 1) % c.size()]));
      pts.push_back(one.rec.vec(seg::centre));
      const Vec3 n = one.rec.vec(seg::normal);
      const double s = one.rec(seg::radius);
      for (const Vec3& P : pts) {
        // With a coarse inaccuracy the value changes from the centre value
        // to a point charge at one segment radius: the farthest corner.
        const double rho = distance(P, one.rec.vec(seg::centre)) / s;
        if (e > 0.1 && std::fabs(rho - 1.0) < 1e-6) continue;
        const double V0 = POTENTIAL(ctx, 'd', P, 1, sys.charges, {0, 0, 0, 0}, 0);
        ASSERT_TRUE(std::isfinite(V0)) << one.name;
        for (double h : {1e-14, 1e-11, 1e-9}) {
          const double V1 = POTENTIAL(ctx, 'd', P + h * s * n, 1, sys.charges, {0, 0, 0, 0}, 0);
          ASSERT_TRUE(std::isfinite(V1));
          EXPECT_NEAR(V1, V0, 1e-6 * std::fabs(V0)) << one.name << " e " << e << " h " << h;
        }
      }
    }
  }
}

// With the mesh method the potential is interpolated between lattice nodes;
// at a node it is the direct value.
TEST(PotentialAtPoint, MeshMethodInterpolatesDirectValuesBetweenNodes) {
  test::FieldSystem sys;
  sys.set(test::sphere_segments(5.0, 2), 1e-12);
  sys.records.mesh.h = {0.5, 0.5, 0.5};
  auto ctx = sys.ctx();
  const Vec3 node{1.0, -1.5, 2.0};
  EXPECT_NEAR(POTENTIAL(ctx, 'm', node, sys.n, sys.charges, {0, 0, 0, 0}, 0),
              POTENTIAL(ctx, 'd', node, sys.n, sys.charges, {0, 0, 0, 0}, 0), 1e-9);
  const Vec3 mid{1.25, -1.25, 2.25};
  double mean = 0.0;
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b)
      for (int c = 0; c < 2; ++c)
        mean += POTENTIAL(ctx, 'd', Vec3{1.0 + 0.5 * a, -1.5 + 0.5 * b, 2.0 + 0.5 * c}, sys.n, sys.charges, {0, 0, 0, 0}, 0);
  EXPECT_NEAR(POTENTIAL(ctx, 'm', mid, sys.n, sys.charges, {0, 0, 0, 0}, 0), mean / 8.0, 1e-9);
}

TEST(PotentialAtPoint, PotentialOffsetAndSpaceChargeAreAdded) {
  test::FieldSystem sys;
  sys.set(test::sphere_segments(5.0, 1), 1e-12);
  auto ctx = sys.ctx();
  const Vec3 P{20, 1, 2};
  const double V = POTENTIAL(ctx, 'd', P, sys.n, sys.charges, {0, 0, 0, 0}, 0);
  sys.records.charge_options.potential_offset = 2.5;
  sys.services.spch_v = [](const Vec3&, const SymmetryIntegers&) { return 0.75; };
  EXPECT_NEAR(POTENTIAL(ctx, 'd', P, sys.n, sys.charges, {0, 0, 0, 0}, 0), V + 2.5, 1e-12);
  EXPECT_NEAR(POTENTIAL(ctx, 'd', P, sys.n, sys.charges, {0, 0, 0, 0}, 1), V + 3.25, 1e-12);
}

TEST(PotentialAtPoint, UserVoltageErrorStopsTheRunWithItsMessage) {
  test::FieldSystem sys;
  sys.set(test::sphere_segments(5.0, 1), 1e-12);
  sys.geometry.near_surface_correction = 1;
  sys.records.voltages.time_dependence_letter = 't';
  sys.services.user_volts = [](UserRoutineBlock& b) { b.value(9) = 2.0e9; };
  auto ctx = sys.ctx();
  EXPECT_THROW(POTENTIAL(ctx, 'd', {1, 1, 1}, sys.n, sys.charges, {0, 0, 0, 0}, 0), RunAborted);
  ASSERT_EQ(sys.info_box.size(), 2u);
  EXPECT_EQ(sys.info_box[0], "Stopped because of an error in User-supplied");
  EXPECT_EQ(sys.info_box[1], "routine for time-dependent voltages");
  EXPECT_EQ(sys.session.flags.abort_run, 1);
}

}  // namespace
}  // namespace tyx
