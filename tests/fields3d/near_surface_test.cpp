// The blend of the potential towards the electrode's own voltage within half
// a segment size of its surface.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fields3d/potential_at_point.hpp"
#include "field_system.hpp"
#include "test_segments.hpp"

namespace tyx {
namespace {

// A square plate of 4 x 4 flat rectangles in the plane z = 1, from x0 to
// x0 + 4 and y from -2 to 2, with charges that do not bring it to its voltage.
std::vector<SegmentRecord> plate(double x0, int v1 = 1, int v2 = 1) {
  std::vector<SegmentRecord> p;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const double x = x0 + i, y = -2.0 + j;
      p.push_back(test::flat_rectangle({x, y, 1}, {x + 1, y, 1}, {x + 1, y + 1, 1}, v1, v2));
    }
  return p;
}

struct PlateSystem : test::FieldSystem {
  explicit PlateSystem(double x0 = 0.0, int v1 = 1, int v2 = 1) {
    set(plate(x0, v1, v2), 3e-12);
    geometry.near_surface_correction = 1;
    records.voltages.voltage(1) = 5.0;
    records.voltages.voltage(2) = 13.0;
  }
  double V(const Vec3& p, const SymmetryIntegers& s = {0, 0, 0, 0}) {
    auto c = ctx();
    return POTENTIAL(c, 'd', p, n, charges, s, 0);
  }
  double direct(const Vec3& p) {
    geometry.near_surface_correction = 0;
    const double v = V(p);
    geometry.near_surface_correction = 1;
    return v;
  }
};

TEST(NearSurface, PointOnTheSurfaceGetsTheElectrodeVoltage) {
  PlateSystem sys;
  sys.records.charge_options.potential_offset = 0.5;
  for (const Vec3& p : {Vec3{1.3, 0.2, 1.0}, Vec3{2.0, 0.0, 1.0} /* shared corner */, Vec3{0.0, -2.0, 1.0} /* plate corner */})
    EXPECT_NEAR(sys.V(p), 5.5, 1e-9);
  EXPECT_GT(std::fabs(sys.direct({1.3, 0.2, 1.0}) - 5.5), 0.1);  // the charges alone do not give it
}

TEST(NearSurface, HalfASegmentAwayTheDirectSumIsReturned) {
  PlateSystem sys;
  const double s = sys.segments[6](seg::radius);
  const Vec3 centre = sys.segments[6].vec(seg::centre);
  const Vec3 p = centre + Vec3{0.1, -0.05, 0.5 * s};
  EXPECT_NEAR(sys.V(p), sys.direct(p), 1e-12 * std::fabs(sys.direct(p)));
  EXPECT_NEAR(sys.V(p + Vec3{0, 0, 1e-9}), sys.direct(p + Vec3{0, 0, 1e-9}), 1e-12 * std::fabs(sys.direct(p)));
}

// Between the surface and half a segment away the potential moves smoothly
// from the surface voltage to the direct sum, also past the edge of the plate.
TEST(NearSurface, BlendIsContinuousFromTheSurfaceOutwards) {
  PlateSystem sys;
  const double s = sys.segments[6](seg::radius);
  for (const Vec3& foot : {Vec3{1.3, 0.2, 1.0}, Vec3{4.0, 0.5, 1.0}, Vec3{4.2, 2.1, 1.0}}) {
    double last = sys.V(foot);
    for (double h = 0.002; h < 0.7; h += 0.002) {
      const double v = sys.V(foot + Vec3{0, 0, h * s});
      ASSERT_TRUE(std::isfinite(v));
      EXPECT_LT(std::fabs(v - last), 0.05 * std::fabs(last)) << "height " << h;
      last = v;
    }
  }
}

TEST(NearSurface, TwoVoltagesVaryLinearlyAlongTheGradientDirection) {
  PlateSystem sys(0.0, 1, 2);
  for (int m = 1; m <= sys.n; ++m) {
    sys.segments[m](seg::application1) = 0.0;  // V(1) at x = 0
    sys.segments[m](seg::application2) = 4.0;  // V(2) at x = 4
    sys.segments[m](seg::gradient_direction) = 1.1;
  }
  sys.cache.invalidate();
  EXPECT_NEAR(sys.V({1.0, 0.3, 1.0}), 5.0 + (13.0 - 5.0) * 0.25, 1e-9);
  EXPECT_NEAR(sys.V({3.0, -1.2, 1.0}), 5.0 + (13.0 - 5.0) * 0.75, 1e-9);
}

TEST(NearSurface, SurfaceOfAMirrorImageCarriesTheImageSign) {
  PlateSystem sys(1.0);  // plate from x = 1 to 5
  sys.geometry.reflection = test::symmetry({-1, 0, 0, 0});
  EXPECT_NEAR(sys.V({-2.5, 0.3, 1.0}, {-1, 0, 0, 0}), -5.0, 1e-9);
  EXPECT_NEAR(sys.V({2.5, 0.3, 1.0}, {-1, 0, 0, 0}), 5.0, 1e-9);
}

TEST(NearSurface, DielectricsSwitchTheBlendOff) {
  PlateSystem sys;
  sys.geometry.dielectric_present = 1;
  const Vec3 p{1.3, 0.2, 1.0};
  EXPECT_NEAR(sys.V(p), sys.direct(p), 1e-12);
  EXPECT_EQ(sys.geometry.near_surface_correction, 0);
  EXPECT_EQ(sys.geometry.near_surface_off, 1);
}

TEST(NearSurface, WaveFormOfTheSurfaceVoltage) {
  PlateSystem sys;
  sys.records.voltages.time_dependence_letter = 's';
  sys.records.voltages.set_oscillation(1, {3.0, 2.0, 0.0, 0, 0, 0, 0, 0, 0, 0, 1.1});
  sys.records.current_time = 0.5;  // a quarter period: sin = 1
  EXPECT_NEAR(sys.V({1.3, 0.2, 1.0}), 8.0, 1e-9);
}

TEST(NearSurface, UserTimeDependentVoltages) {
  PlateSystem sys;
  sys.records.voltages.time_dependence_letter = 't';
  sys.services.user_volts = [](UserRoutineBlock& b) {
    b.value(3) = 42.0;  // voltage 1
    b.value(9) = 0.0;
  };
  EXPECT_NEAR(sys.V({1.3, 0.2, 1.0}), 42.0, 1e-9);
}

}  // namespace
}  // namespace tyx
