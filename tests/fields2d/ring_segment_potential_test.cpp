#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>
#include <numbers>
#include <utility>

#include "fields2d/ring_segment_kernels.hpp"
#include "kernel_test_segments.hpp"
#include "ring_quadrature_reference.hpp"

namespace tyx::fields2d {
namespace {

struct Segment {
  double r1, z1, r2, z2;
};

// A band, a tilted cone, a disc from the axis, a short piece far out and a
// long piece near the axis.
const Segment segments[] = {
    {10.0, 0.0, 10.0, 1.0}, {2.0, 0.0, 2.6, 0.8}, {0.0, 0.0, 1.0, 0.0}, {10.0, 0.0, 10.3, 0.4}, {0.2, 0.0, 0.5, 1.2},
};

struct RingFixture {
  RingFixture(const Segment& s, double e) : thresholds(accuracy_thresholds(e, 1e-7)) {
    testing::put_segment(table, 1, s.r1, s.z1, s.r2, s.z2, false);
  }
  SegmentKernelInputs inputs() const { return {table, thresholds, gauss, 0.0}; }
  geometry2d::SegmentTable table;
  AccuracyThresholds thresholds;
  GaussThreePointTable gauss;
};

// Points in the segment's frame: the fraction f along it from end 1 (0 and
// 1 the ends) and the offset n across it in lengths; or, with `absolute`,
// (r, z) themselves.
struct Where {
  double f, n;
  bool absolute = false;
};

void point_of(const Segment& s, const Where& w, double& r, double& z) {
  if (w.absolute) {
    r = w.f;
    z = w.n;
    return;
  }
  const double L = std::hypot(s.r2 - s.r1, s.z2 - s.z1);
  const double sr = (s.r2 - s.r1) / L, sz = (s.z2 - s.z1) / L;
  r = s.r1 + w.f * (s.r2 - s.r1) + w.n * L * sz;
  z = s.z1 + w.f * (s.z2 - s.z1) - w.n * L * sr;
}

const Where places[] = {
    {0.5, 0.0},  {0.3, 0.0},    {0.112702, 0.0}, {0.02, 0.0},   {0.0, 0.0},      {1.0, 0.0},  {1.02, 0.0},
    {-0.3, 0.0}, {0.5, 0.02},   {0.5, -0.1},     {0.7, 0.1},    {0.999, 0.003},  {1.05, 0.05}, {0.5, 0.6},
    {0.2, -1.4}, {0.5, 3.0},    {2.5, 1.0},      {0.0, 40.0, true}, {0.0, -7.0, true}, {0.3, 25.0, true},
    {1.0, 3.0, true}, {30.0, 30.0, true}, {0.0, 1.3, true}, {0.05, 60.0, true}, {0.5, 0.35},
};

// At e = 1e-3 the forms meet the inaccuracy to within a small factor: the
// end forms reach up to their limit T9 from the end, where the three-point
// rule takes over (3.6 e at such a point), and the multipole and three-point
// limits measure the distance against the centre radius alone (1.25 e).
constexpr double table_tolerance = 4.0;

TEST(RingPotential, AgreesWithTheQuadratureOfRingCharges) {
  for (double e : {1e-3, 1e-2}) {
    for (const Segment& s : segments) {
      const RingFixture fx(s, e);
      for (const Where& w : places) {
        double r = 0.0, z = 0.0;
        point_of(s, w, r, z);
        if (r < 0.0) continue;  // the other side of the axis: the same as -r
        const double ref = testing::strip_by_quadrature(s.r1, s.z1, s.r2, s.z2, r, z).V;
        const double V = POT_CYL(fx.inputs(), r, z, r * r, 1);
        EXPECT_NEAR(V, ref, table_tolerance * e * std::abs(ref))
            << "e " << e << " segment (" << s.r1 << ", " << s.z1 << ") - (" << s.r2 << ", " << s.z2 << ") point (" << r
            << ", " << z << ")";
      }
    }
  }
}

// The octupole term M3 of a strip from the moments of its charge about
// (0, zc): (c s L^2 / (2 rc)) ((5 s^2 - 3) L^2 / 160 - 3 rc^2 / 8), c and s
// the direction's components, as the subdivision writes it; the fixture's
// table is filled by hand, so the test puts it in. (With 8 s^2 in place of
// 5 s^2 the far potential of a long tilted strip moves by up to 2e-6, 20 e
// at 1e-7, where the multipole expansion takes M3.)
void put_octupole_moment(geometry2d::SegmentTable& table, const Segment& s) {
  const double L = std::hypot(s.r2 - s.r1, s.z2 - s.z1);
  const double c = (s.r2 - s.r1) / L, sz = (s.z2 - s.z1) / L, rc = 0.5 * (s.r1 + s.r2);
  table[1](geometry2d::el::kernel_constants + 2) =
      (0.5 * c * sz * L * L / rc) * ((5.0 * sz * sz - 3.0) * L * L / 160.0 - 0.375 * rc * rc);
}

// At e = 1e-3 and 1e-7 every point of the table is within e. Near the
// strip, off its line, the sub-pieces of the composite quadrature that no
// close form covered took the three-point rule (off by up to 2e-3 at
// 1e-7), and the end forms left out their first-order terms within T8 of
// an end (3 e at 1e-3, growing as sqrt(e)). The moment M3 is the strip's
// own (see above).
TEST(RingPotential, WithinTheInaccuracy) {
  for (double e : {1e-3, 1e-7})
    for (const Segment& s : segments) {
      RingFixture fx(s, e);
      put_octupole_moment(fx.table, s);
      for (const Where& w : places) {
        double r = 0.0, z = 0.0;
        point_of(s, w, r, z);
        if (r < 0.0) continue;
        const double ref = testing::strip_by_quadrature(s.r1, s.z1, s.r2, s.z2, r, z).V;
        EXPECT_NEAR(POT_CYL(fx.inputs(), r, z, r * r, 1), ref, e * ref)
            << "e " << e << " segment (" << s.r1 << ", " << s.z1 << ") - (" << s.r2 << ", " << s.z2 << ") point (" << r
            << ", " << z << ")";
      }
      // 0.001 L and 0.01 L off the strip, where the three-point rule of a
      // sub-piece was taken, along the strip and at its ends.
      for (const Where& w : {Where{0.0, 0.001}, Where{0.1, 0.001}, Where{0.5, 0.001}, Where{0.9, 0.001},
                             Where{1.0, 0.001}, Where{0.0, 0.01}, Where{1.0, -0.01}, Where{0.3, 0.01}}) {
        double r = 0.0, z = 0.0;
        point_of(s, w, r, z);
        if (r < 0.0) continue;
        const double ref = testing::strip_by_quadrature(s.r1, s.z1, s.r2, s.z2, r, z).V;
        EXPECT_NEAR(POT_CYL(fx.inputs(), r, z, r * r, 1), ref, e * ref) << "e " << e << " (" << r << ", " << z << ")";
      }
    }
}

TEST(RingPotential, FiniteEverywhereAtEveryInaccuracy) {
  for (double e : {1e-1, 1e-2, 1e-3, 1e-5, 1e-7}) {
    for (const Segment& s : segments) {
      const RingFixture fx(s, e);
      for (const Where& w : places) {
        double r = 0.0, z = 0.0;
        point_of(s, w, r, z);
        const double V = POT_CYL(fx.inputs(), r, z, r * r, 1);
        EXPECT_TRUE(std::isfinite(V) && V > 0.0) << e << " (" << r << ", " << z << ")";
      }
      // The ends, the centre and the three Gauss nodes exactly.
      for (double f : {0.0, 1.0, 0.5, 0.112702, 0.887298}) {
        const double r = s.r1 + f * (s.r2 - s.r1), z = s.z1 + f * (s.z2 - s.z1);
        const double V = POT_CYL(fx.inputs(), r, z, r * r, 1);
        EXPECT_TRUE(std::isfinite(V) && V > 0.0) << e << " (" << r << ", " << z << ")";
      }
    }
  }
}

// Within a few units in the last place of an end the foot of the point lies
// on the segment a rounding error short of the end: the potential and the
// field stay finite and take the end's values (the near electrode
// correction evaluates the segment sums at the ends of segments).
TEST(RingPotential, FiniteAndContinuousAtRoundingDistanceFromTheEnds) {
  const Segment ends[] = {{2.00196630424, 0.980166943328, 1.90188013336, 0.982101567278}, {2.0, 0.0, 2.6, 0.8}};
  for (double e : {1e-3, 1e-5, 1e-7}) {
    for (const Segment& s : ends) {
      const RingFixture fx(s, e);
      for (const auto& [R, Z] : {std::pair{s.r1, s.z1}, std::pair{s.r2, s.z2}}) {
        const double V0 = POT_CYL(fx.inputs(), R, Z, R * R, 1);
        std::array<double, 2> E0{};
        FIELD_CYL(fx.inputs(), R, Z, R * R, E0, 1);
        double r = R;
        for (int i = 0; i < 6; ++i, r = std::nextafter(r, 0.0)) {
          double z = Z;
          for (int j = 0; j < 6; ++j, z = std::nextafter(z, 2.0)) {
            const double V = POT_CYL(fx.inputs(), r, z, r * r, 1);
            EXPECT_TRUE(std::isfinite(V)) << e << " (" << r << ", " << z << ")";
            EXPECT_NEAR(V, V0, 1e-9 * std::abs(V0)) << e << " (" << r << ", " << z << ")";
            std::array<double, 2> E{};
            FIELD_CYL(fx.inputs(), r, z, r * r, E, 1);
            EXPECT_TRUE(std::isfinite(E[0]) && std::isfinite(E[1])) << e << " (" << r << ", " << z << ")";
          }
        }
      }
    }
  }
}

// Far off the axis but within 0.25 T15 R of it, with rc / R below T2: the
// multipole form keeps its quadrupole term, which joins the quadrupole form
// above T2 and stays within e of the monopole 1 / R.
TEST(RingPotential, FarNearAxisBelowTheQuadrupoleLimit) {
  const double e = 1e-3;
  const RingFixture band({10.0, 0.0, 10.0, 1.0}, e);
  for (const Where& w : {Where{20.0, 400.5, true}, Where{8.0, -350.0, true}, Where{30.0, 600.0, true}}) {
    const double r = w.f, z = w.n;
    const double dz = z - 0.5, R = std::hypot(r, dz);
    ASSERT_LT(10.0 / R, band.thresholds.T2);
    ASSERT_LT(r, 0.25 * band.thresholds.T15 * R);
    const double V = POT_CYL(band.inputs(), r, z, r * r, 1);
    const double ref = testing::strip_by_quadrature(10.0, 0.0, 10.0, 1.0, r, z).V;
    EXPECT_NEAR(V, ref, 1e-6 * ref) << r << ", " << z;  // the quadrupole form is far better than e here
    EXPECT_NEAR(V, 1.0 / R, e / R);
  }
}

TEST(RingPotential, ClosedFormsOnTheAxis) {
  // A thin ring far along the axis: 1 / sqrt(rc^2 + dz^2).
  for (double e : {1e-3, 1e-7}) {
    const RingFixture ring({3.0, 0.0, 3.0, 1e-3}, e);
    for (double z : {7.0, -20.0, 150.0}) {
      const double dz = z - 5e-4;
      EXPECT_NEAR(POT_CYL(ring.inputs(), 0.0, z, 0.0, 1), 1.0 / std::hypot(3.0, dz), e / std::hypot(3.0, dz)) << z;
    }
    // A disc from the axis, on the axis at t lengths from it:
    // 2 (sqrt(1 + t^2) - t) / L.
    const RingFixture disc({0.0, 0.0, 2.0, 0.0}, e);
    for (double t : {1e-6, 5e-5, 0.01, 0.25, 0.5, -0.3}) {
      const double a = std::abs(t);
      const double exact = 2.0 * (std::sqrt(1.0 + a * a) - a) / 2.0;
      EXPECT_NEAR(POT_CYL(disc.inputs(), 0.0, 2.0 * t, 0.0, 1), exact, 2e-5 * exact) << t;
    }
  }
}

// The block form of the potential sums (ring_potentials_at_point) gives
// POT_CYL's value of every segment bit for bit: single segments of every
// shape, a tube of 300 short segments, a cone from the axis and a slanted
// band (first segment 1 and an offset start, blocks of 256 and less), at
// points on and near the axis, on and next to the strips, a few lengths
// off, far off and at negative r, at e = 1e-3, 1e-4 and 1e-7; and all 526
// in one call.
TEST(RingPotential, TheBlockFormIsPotCylBitForBit) {
  geometry2d::SegmentTable table;
  const int n = testing::put_block_test_segments(table);
  long long compared = 0, differing = 0;
  testing::for_each_block_test_point(table, [&](const SegmentKernelInputs& in, double r, double z) {
    std::vector<double> all(static_cast<std::size_t>(n));
    ring_potentials_at_point(in, r, z, r * r, 1, n, all.data());
    for (int first : {1, 3}) {
      std::array<double, ring_field_block> V{};
      for (int i0 = first; i0 <= n; i0 += ring_field_block) {
        const int count = std::min(ring_field_block, n - i0 + 1);
        ring_potentials_at_point(in, r, z, r * r, i0, count, V.data());
        for (int k = 0; k < count; ++k) {
          const double P = POT_CYL(in, r, z, r * r, i0 + k);
          ++compared;
          if (std::memcmp(&P, &V[static_cast<std::size_t>(k)], sizeof(double)) != 0 ||
              std::memcmp(&P, &all[static_cast<std::size_t>(i0 + k - 1)], sizeof(double)) != 0) {
            if (++differing < 10)
              ADD_FAILURE() << "segment " << i0 + k << " at (" << r << ", " << z << "), e = " << in.thresholds.e << ": " << P
                            << " against " << V[static_cast<std::size_t>(k)];
          }
        }
      }
    }
  });
  EXPECT_EQ(differing, 0) << "of " << compared;
}

// A point on a sloping strip's line within a rounding or a few of one of its
// ends (an end that the subdivision computed, a field point given in the
// data): the graded nodes on the short side of the foot fall on the point
// itself. Once the potential there was NaN (and the field). The reference is
// the quadrature at the end, a billionth of a length off the strip.
TEST(RingPotential, OnTheLineWithinRoundingOfAnEnd) {
  const Segment sloping[] = {{4.95, -1.0, 5.0, 0.0},  {49.5, -10.0, 50.0, 0.0}, {99.5, -100.0, 100.0, -99.0},
                             {9.955, 9.955, 10.95, 10.95}, {2.0, 0.0, 2.6, 0.8}};
  for (double e : {1e-3, 1e-4, 1e-5}) {
    for (const Segment& s : sloping) {
      const RingFixture fx(s, e);
      const double L = std::hypot(s.r2 - s.r1, s.z2 - s.z1);
      const double sr = (s.r2 - s.r1) / L, sz = (s.z2 - s.z1) / L;
      for (double f : {0.0, 1.0}) {
        const double re = s.r1 + f * (s.r2 - s.r1), ze = s.z1 + f * (s.z2 - s.z1);
        const double ref = testing::strip_by_quadrature(s.r1, s.z1, s.r2, s.z2, re + 1e-9 * L * sz, ze - 1e-9 * L * sr).V;
        for (double d : {1e-16, -1e-16, 3e-16, -3e-16, 1e-15, -1e-15, 1e-14, -1e-14, 1e-13, -1e-13, 1e-11, -1e-11}) {
          const double r = re + d * L * sr, z = ze + d * L * sz;
          EXPECT_NEAR(POT_CYL(fx.inputs(), r, z, r * r, 1), ref, e * ref)
              << "e " << e << " segment (" << s.r1 << ", " << s.z1 << ") - (" << s.r2 << ", " << s.z2 << ") end " << f
              << " offset " << d;
          std::array<double, 2> E{};
          FIELD_CYL(fx.inputs(), r, z, r * r, E, 1);
          EXPECT_TRUE(std::isfinite(E[0]) && std::isfinite(E[1])) << "e " << e << " (" << r << ", " << z << ")";
        }
      }
    }
  }
}

// The column form (ring_potentials_of_segment: one segment, the points in
// lanes) gives POT_CYL's value at every point bit for bit: each segment of
// the block-form table at all the block-form points at once, and in blocks
// of 256 and less from an offset start, at e = 1e-3, 1e-4 and 1e-7.
TEST(RingPotential, TheColumnFormIsPotCylBitForBit) {
  geometry2d::SegmentTable table;
  const int n = testing::put_block_test_segments(table);
  const testing::BlockTestPoints p = testing::block_test_points();
  std::vector<double> rs, zs, ss;
  for (double r : p.rs)
    for (double z : p.zs) {
      rs.push_back(r);
      zs.push_back(z);
      ss.push_back(r * r);
    }
  const int points = static_cast<int>(rs.size());
  const GaussThreePointTable gauss;
  long long compared = 0, differing = 0;
  for (double e : {1e-3, 1e-4, 1e-7}) {
    const AccuracyThresholds thresholds = accuracy_thresholds(e, 1e-7);
    const SegmentKernelInputs in{table, thresholds, gauss, 0.0};
    std::vector<double> all(static_cast<std::size_t>(points)), part(static_cast<std::size_t>(points));
    for (int i = 1; i <= n; ++i) {
      ring_potentials_of_segment(in, i, rs.data(), zs.data(), ss.data(), points, all.data());
      for (int k0 = 5; k0 < points; k0 += 200) {
        const int count = std::min(200, points - k0);
        ring_potentials_of_segment(in, i, rs.data() + k0, zs.data() + k0, ss.data() + k0, count, part.data() + k0);
      }
      for (int k = 0; k < points; ++k) {
        const double P = POT_CYL(in, rs[static_cast<std::size_t>(k)], zs[static_cast<std::size_t>(k)],
                                 ss[static_cast<std::size_t>(k)], i);
        ++compared;
        const bool in_part = k >= 5;
        if (std::memcmp(&P, &all[static_cast<std::size_t>(k)], sizeof(double)) != 0 ||
            (in_part && std::memcmp(&P, &part[static_cast<std::size_t>(k)], sizeof(double)) != 0)) {
          if (++differing < 10)
            ADD_FAILURE() << "segment " << i << " at (" << rs[static_cast<std::size_t>(k)] << ", "
                          << zs[static_cast<std::size_t>(k)] << "), e = " << e << ": " << P << " against "
                          << all[static_cast<std::size_t>(k)];
        }
      }
    }
  }
  EXPECT_EQ(differing, 0) << "of " << compared;
}

}  // namespace

}  // namespace tyx::fields2d
