#include "fields2d/strip_segment_kernels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "fields2d/planar_reference_length.hpp"
#include "kernel_test_segments.hpp"

namespace tyx::fields2d {
namespace {

// A tilted strip of width 1 from (1, 2) to (1.6, 2.8) in a system of extent 2.8.
constexpr double x1 = 1.0, z1 = 2.0, x2 = 1.6, z2 = 2.8;
const PlanarReferenceLength reference = planar_reference_length(2.8, true);

struct StripFixture {
  explicit StripFixture(double e) : thresholds(accuracy_thresholds(e, 1e-7)) {
    testing::put_segment(table, 1, x1, z1, x2, z2, true, reference.G);
  }
  SegmentKernelInputs inputs() const { return {table, thresholds, gauss, reference.H}; }
  geometry2d::SegmentTable table;
  AccuracyThresholds thresholds;
  GaussThreePointTable gauss;
};

// The point in the strip's own coordinates: tau along it from its centre,
// nu across it (positive on the side of (sz, -sx)).
struct StripPoint {
  double tau, nu;
};

void point_of(const StripPoint& p, double& x, double& z) {
  const double sx = 0.6, sz = 0.8;
  x = 0.5 * (x1 + x2) + p.tau * sx + p.nu * sz;
  z = 0.5 * (z1 + z2) + p.tau * sz - p.nu * sx;
}

// The uniform strip of width L = 1 and unit charge: H minus the mean of
// ln(squared distance) over the width, by its antiderivative.
double strip_potential(const StripPoint& p) {
  const double n = p.nu;
  auto F = [n](double a) {
    const double a2 = a * a + n * n;
    const double log_term = a2 > 0.0 ? a * std::log(a2) : 0.0;
    const double angle_term = n != 0.0 ? 2.0 * n * std::atan(a / n) : 0.0;
    return log_term - 2.0 * a + angle_term;
  };
  return reference.H - (F(p.tau + 0.5) - F(p.tau - 0.5));
}

// Its field along and across the strip.
void strip_field(const StripPoint& p, double& Et, double& En) {
  const double q1 = (p.tau + 0.5) * (p.tau + 0.5) + p.nu * p.nu;
  const double q2 = (p.tau - 0.5) * (p.tau - 0.5) + p.nu * p.nu;
  Et = std::log(q1 / q2);
  En = p.nu == 0.0 ? 0.0 : 2.0 * (std::atan((p.tau + 0.5) / p.nu) - std::atan((p.tau - 0.5) / p.nu));
}

const StripPoint strip_points[] = {
    {0.0, 0.0},      {0.2, 0.0},    {-0.45, 0.0},   {0.5, 0.0},      {0.51, 0.0},    {0.7, 0.0},
    {-1.3, 0.0},     {0.0, 0.05},   {0.3, -0.02},   {0.49, 0.001},   {0.52, 0.01},   {0.0, 1.0},
    {0.8, 0.6},      {-2.0, 1.5},   {3.0, -0.4},    {5.0, 5.0},      {-10.0, 2.0},   {0.0, -25.0},
    {40.0, 30.0},    {1e-3, 3e-3},  {0.25, 0.25},   {-0.6, -0.3},
};

TEST(StripKernels, PotentialAgreesWithTheUniformStrip) {
  for (double e : {1e-3, 1e-7}) {
    const StripFixture f(e);
    for (const StripPoint& p : strip_points) {
      double x = 0.0, z = 0.0;
      point_of(p, x, z);
      const double exact = strip_potential(p);
      EXPECT_NEAR(POT_PLA(f.inputs(), x, z, 1), exact, e * std::abs(exact) + 1e-12)
          << "e " << e << " tau " << p.tau << " nu " << p.nu;
    }
  }
}

TEST(StripKernels, FieldAgreesWithTheUniformStrip) {
  for (double e : {1e-3, 1e-7}) {
    const StripFixture f(e);
    for (const StripPoint& p : strip_points) {
      if (std::abs(std::abs(p.tau) - 0.5) < 0.02 && std::abs(p.nu) < 0.02) continue;  // the capped end fields
      if (p.tau == 0.0 && p.nu == 0.0) continue;
      double x = 0.0, z = 0.0;
      point_of(p, x, z);
      double Et = 0.0, En = 0.0;
      strip_field(p, Et, En);
      const double Ex = Et * 0.6 + En * 0.8;
      const double Ez = Et * 0.8 - En * 0.6;
      std::array<double, 2> E{};
      FIELD_PLA(f.inputs(), x, z, E, 1);
      const double size = std::hypot(Ex, Ez);
      EXPECT_NEAR(E[0], Ex, e * size + 1e-12) << "e " << e << " tau " << p.tau << " nu " << p.nu;
      EXPECT_NEAR(E[1], Ez, e * size + 1e-12) << "e " << e << " tau " << p.tau << " nu " << p.nu;
    }
  }
}

TEST(StripKernels, CentreAndFarValues) {
  const StripFixture f(1e-4);
  double x = 0.0, z = 0.0;
  point_of({0.0, 0.0}, x, z);
  EXPECT_DOUBLE_EQ(POT_PLA(f.inputs(), x, z, 1), 2.0 * (std::log(4.0 * reference.G) + 1.0));
  std::array<double, 2> E{1.0, 1.0};
  FIELD_PLA(f.inputs(), x, z, E, 1);
  EXPECT_EQ(E[0], 0.0);
  EXPECT_EQ(E[1], 0.0);
  // Far away: a line charge, 2 ln(2G/R), field (2 dx, 2 dz)/R^2.
  point_of({300.0, 400.0}, x, z);
  EXPECT_NEAR(POT_PLA(f.inputs(), x, z, 1), 2.0 * std::log(2.0 * reference.G / 500.0), 1e-4 * 1e-3);
  FIELD_PLA(f.inputs(), x, z, E, 1);
  const double dx = x - 1.3, dz = z - 2.4;
  EXPECT_NEAR(E[0], 2.0 * dx / (dx * dx + dz * dz), 1e-12);
  EXPECT_NEAR(E[1], 2.0 * dz / (dx * dx + dz * dz), 1e-12);
}

TEST(StripKernels, EndValuesStayFinite) {
  for (double e : {1e-3, 1e-7}) {
    const StripFixture f(e);
    for (double tau : {0.5, -0.5, 0.5 + 1e-9, 0.5 - 1e-9, 0.5 + 1e-4}) {
      double x = 0.0, z = 0.0;
      point_of({tau, 0.0}, x, z);
      const double V = POT_PLA(f.inputs(), x, z, 1);
      EXPECT_NEAR(V, strip_potential({tau, 0.0}), e * std::abs(V) + 1e-6) << tau;
      std::array<double, 2> E{};
      FIELD_PLA(f.inputs(), x, z, E, 1);
      // Along the line the tangential field never exceeds C / L.
      EXPECT_LE(std::hypot(E[0], E[1]), f.gauss.field_cap * (1.0 + 1e-12)) << tau;
    }
    double x = 0.0, z = 0.0;
    point_of({0.5 + 1e-9, 0.0}, x, z);
    std::array<double, 2> E{};
    FIELD_PLA(f.inputs(), x, z, E, 1);
    EXPECT_NEAR(E[0] * 0.6 + E[1] * 0.8, f.gauss.field_cap, 1e-12);
  }
}

// The strips side by side in lanes are strip_field's to the bit: strips of
// many lengths and directions, every strip's own test points (in its widths:
// centre, on it, at and beyond its ends, beside, far) with all the strips in
// the lanes at once, so that every lane meets every form.
TEST(StripKernels, FieldLanesAreTheStripField) {
  std::vector<SegmentHot2d> strips;
  for (double L : {1e-6, 0.013, 0.4, 1.0, 7.5}) {
    for (double angle : {0.0, 0.3, 1.5707963267948966, 2.2, -1.0, 3.14159}) {
      SegmentHot2d g{};
      g.rc = 1.3 - 0.7 * angle;
      g.zc = -0.4 + 0.2 * L + angle;
      g.L = L;
      g.sr = std::sin(angle);
      g.sz = std::cos(angle);
      strips.push_back(g);
    }
  }
  const int n = static_cast<int>(strips.size());
  std::vector<double> xc, zc, L, sr, sz;
  for (const SegmentHot2d& g : strips) {
    xc.push_back(g.rc);
    zc.push_back(g.zc);
    L.push_back(g.L);
    sr.push_back(g.sr);
    sz.push_back(g.sz);
  }
  for (double e : {1e-2, 1e-4, 1e-7}) {
    const AccuracyThresholds t = accuracy_thresholds(e, 1e-7);
    for (const SegmentHot2d& own : strips) {
      for (const StripPoint& p : strip_points) {
        const double x = own.rc + own.L * (p.tau * own.sr + p.nu * own.sz);
        const double z = own.zc + own.L * (p.tau * own.sz - p.nu * own.sr);
        std::vector<double> Ex(static_cast<std::size_t>(n)), Ez(static_cast<std::size_t>(n));
        strip_field_lanes(n, xc.data(), zc.data(), L.data(), sr.data(), sz.data(), t, 10.0, x, z, Ex.data(),
                          Ez.data());
        for (int j = 0; j < n; ++j) {
          std::array<double, 2> E{};
          strip_field(strips[static_cast<std::size_t>(j)], t, 10.0, x, z, E);
          EXPECT_EQ(std::memcmp(&E[0], &Ex[static_cast<std::size_t>(j)], sizeof(double)), 0)
              << "e " << e << " strip " << j << " tau " << p.tau << " nu " << p.nu << ": " << E[0] << " "
              << Ex[static_cast<std::size_t>(j)];
          EXPECT_EQ(std::memcmp(&E[1], &Ez[static_cast<std::size_t>(j)], sizeof(double)), 0)
              << "e " << e << " strip " << j << " tau " << p.tau << " nu " << p.nu << ": " << E[1] << " "
              << Ez[static_cast<std::size_t>(j)];
        }
      }
    }
  }
}

}  // namespace
}  // namespace tyx::fields2d
