/*
 * Checks which solid electrode a point is found in, and what potential and field follow from that.
 * Two helpers fill electrode records by hand, and INSIDE_SOLID is asked for the voltage number at
 * chosen points, with 0 for a point in no solid, under mirror symmetry and with a hollow solid
 * inside a full one. The last test runs POTENTIAL and ELECFIELD on one system whose settings it
 * changes step by step, so its checks depend on their order.
 */
#include "fields3d/inside_solid.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "fields3d/field_at_point.hpp"
#include "fields3d/potential_at_point.hpp"
#include "field_system.hpp"
#include "test_segments.hpp"

namespace tyx {
namespace {

SolidElectrodeRecord sphere(const Vec3& c, double R, int voltage, bool hollow = false) {
  SolidElectrodeRecord e;
  // The sign carries hollowness: -1.1 is a hollow sphere, 1.1 a full one. The 0.1 beyond the whole
  // number keeps truncation and rounding on the same code.
  e(solid::kind) = hollow ? -1.1 : 1.1;
  e.set_vec(solid::midpoint, c);
  e.set_vec(solid::axis, {0, 0, 1});
  e(solid::axis_length) = 2.0 * R;
  e(solid::sphere_radius) = R;
  e.set_vec(solid::sphere_centre, c);
  e(solid::voltage_number) = voltage + 0.1;
  e(solid::enclosing_radius) = R;
  return e;
}

// A cylinder (kind 2) or cone (kind 3) about the axis through A.
SolidElectrodeRecord axial(int kind, const Vec3& A, const Vec3& axis, double L, double r1, double r2, int voltage) {
  SolidElectrodeRecord e;
  e(solid::kind) = kind + 0.1;
  e.set_vec(solid::midpoint, A);
  e.set_vec(solid::axis, axis);
  e(solid::axis_length) = L;
  // The first radius belongs to the end the axis points away from, the second to the end it points
  // to.
  e(solid::end_radius1) = r1;
  e(solid::end_radius2) = r2;
  e(solid::voltage_number) = voltage + 0.1;
  // The farthest point from the midpoint is the rim of the wider end: L = 4 and radii 0.5 and 1.5
  // give sqrt(4 + 2.25) = 2.5.
  e(solid::enclosing_radius) = std::sqrt(0.25 * L * L + std::max(r1, r2) * std::max(r1, r2));
  return e;
}

TEST(SolidElectrodes, InsideTestOfSpheresCylindersAndCones) {
  SolidElectrodes solids;
  solids.count = 3;
  solids[1] = sphere({5, 0, 0}, 2.0, 1);
  solids[2] = axial(2, {0, 6, 0}, {0, 0, 1}, 4.0, 1.0, 1.0, 2);
  solids[3] = axial(3, {0, -6, 0}, {1, 0, 0}, 4.0, 0.5, 1.5, 3);  // radius 0.5 at x = -2, 1.5 at x = +2
  const ReflectionSymmetry none;
  struct Case {
    Vec3 p;
    int expected;
  };
  // The cone's radius is 0.5 + (x + 2) / 4, so at x = -1.9 it is 0.525: z = 0.5 lies inside and
  // 0.6 outside.
  const Case cases[] = {{{5.5, 0.3, 0}, 1},   {{7.0, 0.0, 0.0}, 1} /* on the surface */,
                        {{7.01, 0, 0}, 0},    {{0.5, 6.5, 1.9}, 2},
                        {{0.9, 6.0, 2.1}, 0}, {{0, 6.0, 0}, 2},
                        {{1.9, -6, 1.3}, 3},  {{-1.9, -6, 0.6}, 0},
                        {{-1.9, -6, 0.5}, 3}, {{20, 20, 20}, 0}};
  for (const Case& c : cases) EXPECT_EQ(INSIDE_SOLID(solids, none, c.p), c.expected) << c.p.x << " " << c.p.y << " " << c.p.z;
}

TEST(SolidElectrodes, MirrorImageInAnAntiSymmetricPlaneGivesTheNegativeVoltageNumber) {
  SolidElectrodes solids;
  solids.count = 1;
  solids[1] = sphere({5, 0, 0}, 2.0, 2);
  const ReflectionSymmetry sym = test::symmetry({-1, 0, 0, 0});
  // The mirror image (5.5, 0.3, 0) lies about 0.58 from the centre, within the radius of 2.
  EXPECT_EQ(INSIDE_SOLID(solids, sym, {-5.5, 0.3, 0}), -2);
  EXPECT_EQ(INSIDE_SOLID(solids, test::symmetry({1, 0, 0, 0}), {-5.5, 0.3, 0}), 2);
}

TEST(SolidElectrodes, HollowSolidWinsOverAFullOne) {
  SolidElectrodes solids;
  solids.count = 2;
  solids[1] = sphere({0, 0, 0}, 3.0, 1);
  solids[2] = sphere({0.5, 0, 0}, 1.0, 2, true);
  const ReflectionSymmetry none;
  // This point is inside both spheres, the next one only inside the full one.
  EXPECT_EQ(INSIDE_SOLID(solids, none, {0.6, 0, 0}), 0);
  EXPECT_EQ(INSIDE_SOLID(solids, none, {-2.0, 0, 0}), 1);
}

// Inside a solid electrode the potential is its voltage plus the potential
// offset (and the wave form of that voltage), the field is zero.
TEST(SolidElectrodes, PotentialAndFieldInsideASolidElectrode) {
  test::FieldSystem sys;
  sys.set(test::sphere_segments(2.0, 1), 1e-12);
  sys.solids.count = 1;
  sys.solids.in_use = 1;
  sys.solids[1] = sphere({5, 0, 0}, 1.0, 2);
  sys.records.voltages.voltage(2) = 7.0;
  sys.records.charge_options.potential_offset = 0.25;
  auto ctx = sys.ctx();
  const Vec3 P{5.2, 0.1, -0.3};
  EXPECT_DOUBLE_EQ(POTENTIAL(ctx, 'd', P, sys.n, sys.charges, {0, 0, 0, 0}, 0), 7.25);
  const Vec3 E = ELECFIELD(ctx, 'd', P, sys.n, sys.charges, {0, 0, 0, 0}, 0);
  EXPECT_EQ(E.x, 0.0);
  EXPECT_EQ(E.y, 0.0);
  EXPECT_EQ(E.z, 0.0);
  // Also in a six-fold system, where the point itself is not folded.
  sys.geometry.reflection.six_fold_code = 6;
  EXPECT_EQ(norm(ELECFIELD(ctx, 'd', P, sys.n, sys.charges, {0, 0, 0, 0}, 0)), 0.0);
  EXPECT_DOUBLE_EQ(POTENTIAL(ctx, 'd', P, sys.n, sys.charges, {0, 0, 0, 0}, 0), 7.25);
  sys.geometry.reflection.six_fold_code = 0;
  // With sine voltages the wave form of that voltage is added.
  sys.records.voltages.time_dependence_letter = 's';
  // Amplitude 2 at the sine's peak adds 2 to 7.25.
  sys.records.voltages.set_oscillation(2, {2.0, 4.0, 0.0, 0, 0, 0, 0, 0, 0, 0, 1.1});
  sys.records.current_time = 1.0;  // a quarter period
  EXPECT_NEAR(POTENTIAL(ctx, 'd', P, sys.n, sys.charges, {0, 0, 0, 0}, 0), 9.25, 1e-12);
  // Outside it the charges decide.
  sys.records.voltages.time_dependence_letter = ' ';
  // The point is 3 from the centre of a sphere of radius 1.
  EXPECT_NE(POTENTIAL(ctx, 'd', {8, 0, 0}, sys.n, sys.charges, {0, 0, 0, 0}, 0), 7.25);
}

}  // namespace
}  // namespace tyx
