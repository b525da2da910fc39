// The charge of the outer virtual cathode segments: a ray along the z axis
// through flat shells at fixed z, with the cathode region 10.1 < |r| < 11 mm
// about the reference point at the origin.
#include <gtest/gtest.h>

#include <vector>

#include "geometry3d/step_segment_hit.hpp"
#include "spacecharge3d/virtual_cathode_charge.hpp"

namespace tyx {
namespace {

struct VirtualChargeFixture : ::testing::Test {
  CathodeData cathode;
  SegmentTable segments;
  RayStartData store;
  VirtualCathodeRecords records{cathode, segments, store, HIT_SEGMENT};
  std::vector<double> charges = std::vector<double>(3000, 0.0);
  static constexpr int nseg = 5;

  VirtualChargeFixture() {
    cathode.reference_distance = 10.0;
    cathode.inner_distance = 0.1;
    cathode.outer_distance = 1.0;
    lay_out(1, 2, {10.3, 10.7});
  }

  // n cathode segments with one inner and `outer` outer virtual segments
  // each: flat squares of side 2 about the z axis at the given heights.
  void lay_out(int n, int outer, const std::vector<double>& heights) {
    cathode.cathode_segment_count = n;
    cathode.inner_point_count = 1;
    cathode.outer_point_count = outer;
    cathode.interpolation_points = 1 + outer;
    std::size_t h = 0;
    for (int j = 1; j <= n; ++j) {
      for (int m = 1; m <= outer; ++m) {
        SegmentRecord& s = segments[nseg + (j - 1) * (1 + outer) + 1 + m];
        const double z = heights[h++];
        s(seg::type_code) = 4;
        s.set_vec(seg::corner1, Vec3{1.0, -1.0, z});
        s.set_vec(seg::corner2, Vec3{-1.0, -1.0, z});
        s.set_vec(seg::corner3, Vec3{-1.0, 1.0, z});
        s.set_vec(seg::corner4, Vec3{1.0, 1.0, z});
        s.set_vec(seg::normal, Vec3{0.0, 0.0, 1.0});
        s(seg::radius) = 1.4142;
        s(seg::projection_axis1) = 1.1;
        s(seg::projection_axis2) = 2.1;
      }
    }
  }

  // A ray of points at the given z (at x, y = 0 unless given) and times 0, 1, 2, ...
  void add_ray(const std::vector<double>& z, double x = 0.0) {
    for (std::size_t k = 0; k < z.size(); ++k) store.add_point({x, 0.0, z[k], 1.0 * k, 0.0, 0.0, 1000.0});
    store.end_ray();
  }
};

TEST_F(VirtualChargeFixture, CrossedSegmentsShareTheRaysChargeAndDepositionStartsAtTheLastCrossing) {
  add_ray({10.0, 10.2, 10.5, 10.8, 11.2, 12.0});
  int end = 0;
  double sum = 0.0;
  std::array<double, 7> saved{};
  const double I = 2.0;
  ADD_VIRTUAL_SPCH(records, nseg, 1, 6, end, charges, I, sum, saved);
  // Crossings at t = 4/3 (z = 10.3, segment 7) and t = 8/3 (z = 10.7, segment 8).
  const double T1 = 4.0 / 3.0;
  const double T2 = 8.0 / 3.0;
  EXPECT_NEAR(charges[6], 0.001 * T1 * I + 0.0005 * (T2 - T1) * I, 1e-12);
  EXPECT_NEAR(charges[7], 0.0005 * (T2 - T1) * I, 1e-12);
  EXPECT_NEAR(sum, 0.001 * T2 * I, 1e-12);
  EXPECT_EQ(end, 5);
  EXPECT_EQ(saved[2], 11.2);
  EXPECT_NEAR(store.value(5, 3), 10.7, 1e-12);
  EXPECT_NEAR(store.value(5, 4), T2, 1e-12);
  EXPECT_EQ(store.value(5, 7), 1000.0);
}

TEST_F(VirtualChargeFixture, OneCrossingGivesItsSegmentTheChargeSinceTheInnerBoundary) {
  lay_out(1, 2, {10.3, 20.0});  // the second shell lies beyond the region
  add_ray({10.0, 10.2, 10.5, 11.5});
  int end = 0;
  double sum = 0.0;
  std::array<double, 7> saved{};
  ADD_VIRTUAL_SPCH(records, nseg, 1, 4, end, charges, -1.5, sum, saved);
  // Point F is the last inside 10.1 (point 1 at t = 0); the crossing at t = 4/3.
  EXPECT_NEAR(charges[6], 0.001 * (4.0 / 3.0) * -1.5, 1e-12);
  EXPECT_EQ(charges[7], 0.0);
  EXPECT_EQ(end, 4);
  EXPECT_NEAR(store.value(4, 3), 10.3, 1e-12);
}

TEST_F(VirtualChargeFixture, RaysOutsideOrInsideOrPassingBetweenShells) {
  struct Case {
    const char* name;
    std::vector<double> z;
    double x;
    int expected_end;  // within the ray
  };
  const std::vector<Case> cases{
      {"starts outside the region", {11.5, 12.0, 13.0}, 0.0, 1},
      {"never leaves the inner region", {9.0, 9.5, 10.0}, 0.0, 3},
      {"ends before the first shell", {10.0, 10.05, 10.2, 10.25}, 0.0, 2},
      {"leaves beside the shells", {9.9, 10.0, 10.6, 11.5}, 1.5, 1},  // the shells end at x = 1
  };
  int first = 1;
  for (const Case& c : cases) {
    add_ray(c.z, c.x);
    const int last = first + static_cast<int>(c.z.size()) - 1;
    int end = -1;
    double sum = 0.0;
    std::array<double, 7> saved{};
    const std::vector<double> before = store.points;
    ADD_VIRTUAL_SPCH(records, nseg, first, last, end, charges, 1.0, sum, saved);
    EXPECT_EQ(end, first + c.expected_end - 1) << c.name;
    EXPECT_EQ(sum, 0.0) << c.name;
    EXPECT_EQ(store.points, before) << c.name;
    EXPECT_EQ(saved[2], store.value(end, 3)) << c.name;
    first = last + 1;
  }
  for (double q : charges) EXPECT_EQ(q, 0.0);
}

TEST_F(VirtualChargeFixture, EveryCrossingCountsPastAHundred) {
  // 10 cathode segments with 12 outer shells each: 120 shells between 10.15 and 10.95.
  std::vector<double> heights;
  for (int k = 0; k < 120; ++k) heights.push_back(10.15 + 0.8 * k / 119.0);
  lay_out(10, 12, heights);
  add_ray({10.0, 10.5, 11.0 - 1e-9, 11.5});
  int end = 0;
  double sum = 0.0;
  std::array<double, 7> saved{};
  ADD_VIRTUAL_SPCH(records, nseg, 1, 4, end, charges, 1.0, sum, saved);
  double total = 0.0;
  int charged = 0;
  for (double q : charges) {
    total += q;
    if (q > 0.0) ++charged;
  }
  EXPECT_EQ(charged, 120);
  EXPECT_NEAR(total, sum, 1e-12);
  // The last shell at z = 10.95 is crossed at t = 1 + 0.45 / (0.5 - 1e-9).
  EXPECT_NEAR(sum, 0.001 * (1.0 + 0.45 / (0.5 - 1e-9)), 1e-9);
  EXPECT_EQ(end, 4);
}

}  // namespace
}  // namespace tyx
