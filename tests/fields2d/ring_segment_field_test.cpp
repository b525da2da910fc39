#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "fields2d/ring_segment_kernels.hpp"
#include "kernel_test_segments.hpp"
#include "ring_quadrature_reference.hpp"

namespace tyx::fields2d {
namespace {

struct FieldSegment {
  double r1, z1, r2, z2;
};

const FieldSegment field_segments[] = {
    {10.0, 0.0, 10.0, 1.0}, {2.0, 0.0, 2.6, 0.8}, {0.0, 0.0, 1.0, 0.0}, {10.0, 0.0, 10.3, 0.4}, {0.2, 0.0, 0.5, 1.2},
};

struct FieldFixture {
  FieldFixture(const FieldSegment& s, double e) : thresholds(accuracy_thresholds(e, 1e-7)) {
    testing::put_segment(table, 1, s.r1, s.z1, s.r2, s.z2, false);
  }
  SegmentKernelInputs inputs() const { return {table, thresholds, gauss, 0.0}; }
  geometry2d::SegmentTable table;
  AccuracyThresholds thresholds;
  GaussThreePointTable gauss;
};

// Fractions along the segment and offsets across it in lengths, off the
// strip itself (where the normal field jumps).
struct Off {
  double f, n;
};
const Off field_places[] = {
    {0.5, 0.02},  {0.5, -0.1}, {0.7, 0.1},  {0.3, 0.2},   {1.05, 0.05}, {-0.1, 0.1}, {0.5, 0.6},
    {0.2, -1.4},  {0.5, 3.0},  {2.5, 1.0},  {0.5, 0.35},  {1.3, 0.0},   {-0.4, 0.0}, {0.5, 12.0},
    {0.5, -40.0}, {4.0, 4.0},  {0.9, 0.01},
};

void field_point(const FieldSegment& s, const Off& w, double& r, double& z) {
  const double L = std::hypot(s.r2 - s.r1, s.z2 - s.z1);
  const double sr = (s.r2 - s.r1) / L, sz = (s.z2 - s.z1) / L;
  r = s.r1 + w.f * (s.r2 - s.r1) + w.n * L * sz;
  z = s.z1 + w.f * (s.z2 - s.z1) - w.n * L * sr;
}

// Away from the strip the field meets the inaccuracy to within the same
// factor as the potential. Close to it (the line forms and the gradient of
// the potential, within about T11 lengths of the centre) it does not yet:
// those points are left out here.
constexpr double field_tolerance = 4.0;

bool close_to_strip(const FieldSegment& s, const AccuracyThresholds& t, double r, double z) {
  const double L = std::hypot(s.r2 - s.r1, s.z2 - s.z1);
  const double rho = std::hypot(r - 0.5 * (s.r1 + s.r2), z - 0.5 * (s.z1 + s.z2)) / L;
  return rho * rho < t.T2 + 0.25 || rho < t.T11;
}

TEST(RingField, AgreesWithTheQuadratureOfRingCharges) {
  for (double e : {1e-3}) {
    for (const FieldSegment& s : field_segments) {
      const FieldFixture fx(s, e);
      for (const Off& w : field_places) {
        double r = 0.0, z = 0.0;
        field_point(s, w, r, z);
        if (r < 0.0 || close_to_strip(s, fx.thresholds, r, z)) continue;
        const testing::RingValues ref = testing::strip_by_quadrature(s.r1, s.z1, s.r2, s.z2, r, z);
        std::array<double, 2> E{};
        FIELD_CYL(fx.inputs(), r, z, r * r, E, 1);
        const double size = std::hypot(ref.Er, ref.Ez);
        EXPECT_NEAR(E[0], ref.Er, field_tolerance * e * size) << "e " << e << " segment (" << s.r1 << ", " << s.z1
                                                             << ") point (" << r << ", " << z << ")";
        EXPECT_NEAR(E[1], ref.Ez, field_tolerance * e * size) << "e " << e << " segment (" << s.r1 << ", " << s.z1
                                                             << ") point (" << r << ", " << z << ")";
      }
    }
  }
}

// Every regime, close to the strip included, within e of the quadrature of
// ring charges at e = 1e-3 and 1e-7, at every point off the strip (more
// than 3 e lengths from it, where the normal field is that of one side).
// Among them: the middle of a band 0.05 L inside (the angle the strip
// subtends is seen from both ends), near an end 0.02 L off the line (the
// line forms take a point on the line), the centre of a disc from the axis
// 0.003 L off (L / rc = 2, outside the line forms' expansion), a long strip
// far off (the multipole expansion measures its half length).
TEST(RingField, EveryRegimeWithinTheInaccuracy) {
  const Off close_places[] = {
      {0.5, 0.003}, {0.5, -0.05}, {0.3, 0.01}, {0.05, -0.02}, {0.02, 0.1},  {0.1, -0.05}, {0.02, 0.02}, {0.0, 0.02},
      {1.0, -0.01}, {1.02, 0.0},  {1.05, 0.01}, {-0.05, 0.1}, {0.9, 0.2},   {0.5, 0.35},
      {0.3, 0.6},   {0.5, 1.4},   {1.3, 0.0},   {0.5, 3.0},   {2.5, -0.35}, {0.5, 12.0},
  };
  for (double e : {1e-3, 1e-7}) {
    for (const FieldSegment& s : field_segments) {
      const FieldFixture fx(s, e);
      for (const Off& w : close_places) {
        double r = 0.0, z = 0.0;
        field_point(s, w, r, z);
        if (r < 0.0) continue;
        const testing::RingValues ref = testing::strip_by_quadrature(s.r1, s.z1, s.r2, s.z2, r, z);
        std::array<double, 2> E{};
        FIELD_CYL(fx.inputs(), r, z, r * r, E, 1);
        const double size = std::hypot(ref.Er, ref.Ez);
        EXPECT_NEAR(E[0], ref.Er, e * size)
            << "e " << e << " segment (" << s.r1 << ", " << s.z1 << ") point (" << r << ", " << z << ")";
        EXPECT_NEAR(E[1], ref.Ez, e * size)
            << "e " << e << " segment (" << s.r1 << ", " << s.z1 << ") point (" << r << ", " << z << ")";
      }
    }
  }
}

// On the strip, at its ends, its centre and its Gauss nodes, and on the
// axis, at every inaccuracy: finite values.
TEST(RingField, FiniteOnTheStripAndItsEnds) {
  for (double e : {1e-1, 1e-2, 1e-3, 1e-5, 1e-7}) {
    for (const FieldSegment& s : field_segments) {
      const FieldFixture fx(s, e);
      for (double f : {0.0, 1.0, 0.5, 0.112702, 0.887298, 0.3, -0.2, 1.2}) {
        for (double n : {0.0, 1e-9, -1e-6}) {
          double r = 0.0, z = 0.0;
          field_point(s, {f, n}, r, z);
          r = std::abs(r);
          std::array<double, 2> E{};
          FIELD_CYL(fx.inputs(), r, z, r * r, E, 1);
          EXPECT_TRUE(std::isfinite(E[0]) && std::isfinite(E[1])) << e << " (" << r << ", " << z << ")";
        }
      }
    }
  }
}

TEST(RingField, IsMinusTheGradientOfTheQuadraturePotential) {
  const FieldSegment s{2.0, 0.0, 2.6, 0.8};
  const FieldFixture fx(s, 1e-3);
  for (const Off& w : {Off{0.5, 0.6}, Off{2.5, 1.0}, Off{0.3, 0.2}}) {
    double r = 0.0, z = 0.0;
    field_point(s, w, r, z);
    const double h = 1e-4;
    auto V = [&](double rr, double zz) { return testing::strip_by_quadrature(s.r1, s.z1, s.r2, s.z2, rr, zz).V; };
    const double Er = -(V(r + h, z) - V(r - h, z)) / (2.0 * h);
    const double Ez = -(V(r, z + h) - V(r, z - h)) / (2.0 * h);
    std::array<double, 2> E{};
    FIELD_CYL(fx.inputs(), r, z, r * r, E, 1);
    EXPECT_NEAR(E[0], Er, 4e-3 * std::hypot(Er, Ez));
    EXPECT_NEAR(E[1], Ez, 4e-3 * std::hypot(Er, Ez));
  }
}

TEST(RingField, OnTheAxisTheRadialFieldIsZero) {
  for (double e : {1e-3, 1e-7}) {
    for (const FieldSegment& s : field_segments) {
      const FieldFixture fx(s, e);
      for (double z : {-50.0, -3.0, 0.0, 0.3, 0.9, 2.0, 40.0}) {
        std::array<double, 2> E{1.0, 1.0};
        FIELD_CYL(fx.inputs(), 0.0, z, 0.0, E, 1);
        EXPECT_EQ(E[0], 0.0) << z;
        EXPECT_TRUE(std::isfinite(E[1])) << z;
      }
    }
  }
  // A disc from the axis, on the axis at t lengths from it: Ez = 2 (1 - t /
  // sqrt(t^2 + 1)) / L^2.
  const FieldFixture disc({0.0, 0.0, 2.0, 0.0}, 1e-4);
  for (double t : {0.01, 0.25, 0.5}) {
    std::array<double, 2> E{};
    FIELD_CYL(disc.inputs(), 0.0, 2.0 * t, 0.0, E, 1);
    EXPECT_NEAR(E[1], 2.0 * (1.0 - t / std::sqrt(t * t + 1.0)) / 4.0, 1e-12) << t;
  }
}

TEST(RingField, FarAwayAPointCharge) {
  const FieldFixture fx({2.0, 0.0, 2.6, 0.8}, 1e-3);
  const double r = 300.0, z = 400.4;
  std::array<double, 2> E{};
  FIELD_CYL(fx.inputs(), r, z, r * r, E, 1);
  const double R = std::hypot(r, 400.0);
  EXPECT_NEAR(E[0], r / (R * R * R), 1e-3 / (R * R));
  EXPECT_NEAR(E[1], 400.0 / (R * R * R), 1e-3 / (R * R));
}

TEST(RingField, TheGradientRegimeLeavesTheThresholdsAsTheyWere) {
  const FieldFixture fx({2.0, 0.0, 2.6, 0.8}, 1e-3);
  const AccuracyThresholds before = fx.thresholds;
  double r = 0.0, z = 0.0;
  field_point({2.0, 0.0, 2.6, 0.8}, {0.5, 0.1}, r, z);  // 0.1 L off the middle: d = 0.1 > 0.28 T3
  ASSERT_GT(0.1, 0.28 * fx.thresholds.T3);
  std::array<double, 2> E{};
  FIELD_CYL(fx.inputs(), r, z, r * r, E, 1);
  EXPECT_EQ(std::memcmp(&before, &fx.thresholds, sizeof before), 0);
  const testing::RingValues ref = testing::strip_by_quadrature(2.0, 0.0, 2.6, 0.8, r, z);
  EXPECT_NEAR(E[0], ref.Er, 1e-3 * std::hypot(ref.Er, ref.Ez));
  EXPECT_NEAR(E[1], ref.Ez, 1e-3 * std::hypot(ref.Er, ref.Ez));
}

// On the axis 0.02 L from a segment whose end lies 0.05 L from the axis
// (not on it, so the axis form does not apply), where the numerical
// gradient of the potential was off by 4 % at e = 1e-3 and 0.4 % at 1e-5.
TEST(RingField, NextToAnEndNearTheAxis) {
  const FieldSegment s{0.05, 0.0, 1.0, 0.3};
  for (double e : {1e-3, 1e-5, 1e-7}) {
    const FieldFixture fx(s, e);
    const AccuracyThresholds before = fx.thresholds;
    std::array<double, 2> E{1.0, 1.0};
    FIELD_CYL(fx.inputs(), 0.0, -0.02, 0.0, E, 1);
    EXPECT_EQ(std::memcmp(&before, &fx.thresholds, sizeof before), 0);
    const testing::RingValues ref = testing::strip_by_quadrature(s.r1, s.z1, s.r2, s.z2, 0.0, -0.02);
    EXPECT_EQ(E[0], 0.0);
    EXPECT_NEAR(E[1], ref.Ez, e * std::abs(ref.Ez)) << e;
  }
}

TEST(RingField, EightThreadsGiveTheSerialValues) {
  const FieldFixture fx({2.0, 0.0, 2.6, 0.8}, 1e-3);
  std::vector<std::array<double, 3>> serial(400), threaded(400);
  auto value = [&](int k) {
    const double r = 1.5 + 0.004 * k, z = -0.3 + 0.0035 * k;
    std::array<double, 2> E{};
    FIELD_CYL(fx.inputs(), r, z, r * r, E, 1);
    return std::array<double, 3>{POT_CYL(fx.inputs(), r, z, r * r, 1), E[0], E[1]};
  };
  for (int k = 0; k < 400; ++k) serial[k] = value(k);
  std::vector<std::thread> threads;
  for (int w = 0; w < 8; ++w)
    threads.emplace_back([&, w] {
      for (int k = w; k < 400; k += 8) threaded[k] = value(k);
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(std::memcmp(serial.data(), threaded.data(), serial.size() * sizeof serial[0]), 0);
}

// 8 threads over the regimes of every segment at e = 1e-3 and 1e-7, the
// near-strip quadrature and the axis form included: the serial values bit
// for bit.
TEST(RingField, EightThreadsInEveryRegimeGiveTheSerialValues) {
  struct Case {
    int segment;
    double e;
  };
  std::vector<Case> cases;
  for (int k = 0; k < 5; ++k)
    for (double e : {1e-3, 1e-7}) cases.push_back({k, e});
  std::vector<FieldFixture> fixtures;
  fixtures.reserve(cases.size());
  for (const Case& c : cases) fixtures.emplace_back(field_segments[c.segment], c.e);
  const int per_case = 48;
  const std::size_t n = cases.size() * per_case;
  auto value = [&](std::size_t k) {
    const FieldFixture& fx = fixtures[k / per_case];
    const FieldSegment& s = field_segments[cases[k / per_case].segment];
    const int j = static_cast<int>(k % per_case);
    double r = 0.0, z = 0.0;
    field_point(s, {-0.1 + 0.025 * j, (j % 2 ? 1.0 : -1.0) * (0.004 + 0.01 * (j % 7))}, r, z);
    r = std::abs(r);
    std::array<double, 2> E{};
    FIELD_CYL(fx.inputs(), r, z, r * r, E, 1);
    return std::array<double, 3>{POT_CYL(fx.inputs(), r, z, r * r, 1), E[0], E[1]};
  };
  std::vector<std::array<double, 3>> serial(n), threaded(n);
  for (std::size_t k = 0; k < n; ++k) serial[k] = value(k);
  std::vector<std::thread> threads;
  for (std::size_t w = 0; w < 8; ++w)
    threads.emplace_back([&, w] {
      for (std::size_t k = w; k < n; k += 8) threaded[k] = value(k);
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(std::memcmp(serial.data(), threaded.data(), n * sizeof serial[0]), 0);
}

// The block form of the sums gives FIELD_CYL's value of every segment bit
// for bit: 6 segments of every shape, a tube of 300 short segments, a cone
// from the axis and a slanted band (first segment 1 and an offset start,
// blocks of 256 and less), at points on and near the axis, next to and on
// the strips, a few lengths off, far off and at negative r, at e = 1e-3,
// 1e-4 and 1e-7; and all 526 in one call.
TEST(RingField, TheBlockFormIsFieldCylBitForBit) {
  geometry2d::SegmentTable table;
  const int n = testing::put_block_test_segments(table);
  long long compared = 0, differing = 0;
  testing::for_each_block_test_point(table, [&](const SegmentKernelInputs& in, double r, double z) {
    // All segments in one call: the same values.
    std::vector<double> all_r(static_cast<std::size_t>(n)), all_z(static_cast<std::size_t>(n));
    ring_fields_at_point(in, r, z, r * r, 1, n, all_r.data(), all_z.data());
    for (int first : {1, 3}) {
      std::array<double, ring_field_block> Er{}, Ez{};
      for (int i0 = first; i0 <= n; i0 += ring_field_block) {
        const int count = std::min(ring_field_block, n - i0 + 1);
        ring_fields_at_point(in, r, z, r * r, i0, count, Er.data(), Ez.data());
        for (int k = 0; k < count; ++k) {
          std::array<double, 2> E{};
          FIELD_CYL(in, r, z, r * r, E, i0 + k);
          ++compared;
          const std::size_t at = static_cast<std::size_t>(i0 + k - 1);
          if (std::memcmp(&E[0], &Er[static_cast<std::size_t>(k)], sizeof(double)) != 0 ||
              std::memcmp(&E[1], &Ez[static_cast<std::size_t>(k)], sizeof(double)) != 0 ||
              std::memcmp(&E[0], &all_r[at], sizeof(double)) != 0 ||
              std::memcmp(&E[1], &all_z[at], sizeof(double)) != 0) {
            if (++differing < 10)
              ADD_FAILURE() << "segment " << i0 + k << " at (" << r << ", " << z << "), e = " << in.thresholds.e << ": ("
                            << E[0] << ", " << E[1] << ") against (" << Er[static_cast<std::size_t>(k)] << ", "
                            << Ez[static_cast<std::size_t>(k)] << ")";
          }
        }
      }
    }
  });
  EXPECT_EQ(differing, 0) << "of " << compared;
}

}  // namespace
}  // namespace tyx::fields2d
