// Reflection images, folding by the symmetry integers and six-fold sectors:
// a charge distribution evaluated through its symmetry must give the
// potential and field of the same distribution written out explicitly.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/constants.hpp"
#include "fields3d/field_at_point.hpp"
#include "fields3d/potential_at_point.hpp"
#include "field_system.hpp"
#include "test_segments.hpp"

namespace tyx {
namespace {

constexpr double tight = 3.0e-7;
// The folded and the explicit sums evaluate the same segments at mirrored
// points, the near ones by their exact field in closed form: they agree to
// rounding, here as a fraction of the field of the charges.
constexpr double field_tolerance = 1e-10;

// Segments with their charges in the minimum sector x > y > 0, z > 0.
struct Distribution {
  std::vector<SegmentRecord> segs;
  std::vector<double> q;
};

Distribution minimum_sector_distribution() {
  Distribution d;
  const auto add = [&](SegmentRecord r, double q) {
    d.segs.push_back(r);
    d.q.push_back(q);
  };
  add(test::flat_triangle({1.0, 0.2, 0.5}, {2.0, 0.3, 0.6}, {1.5, 0.9, 1.4}), 2.0e-12);
  add(test::flat_triangle({3.0, 1.0, 2.0}, {3.5, 2.0, 2.2}, {4.0, 1.2, 3.0}), -1.0e-12);
  add(test::flat_triangle({0.6, 0.1, 3.0}, {1.4, 0.2, 3.1}, {0.9, 0.5, 3.9}), 0.7e-12);
  add(test::flat_rectangle({2.0, 0.5, 0.3}, {3.0, 0.5, 0.3}, {3.0, 0.5, 1.3}), 1.5e-12);
  add(test::flat_rectangle({5.0, 1.0, 1.0}, {5.0, 3.0, 1.0}, {5.5, 3.0, 1.5}), -0.4e-12);
  return d;
}

// The distribution with all its reflection images written out.
Distribution mirrored(const Distribution& d, const ReflectionSymmetry& sym) {
  Distribution out;
  const ReflectionImages images(sym);
  for (int k = 0; k < images.count; ++k) {
    const ReflectionImage& im = images.image[static_cast<std::size_t>(k)];
    for (std::size_t i = 0; i < d.segs.size(); ++i) {
      const SegmentRecord& r = d.segs[i];
      const int code = whole(r(seg::type_code));
      std::array<Vec3, 4> c{};
      for (int j = 0; j < 4; ++j) c[static_cast<std::size_t>(j)] = im.point(r.vec(seg::corner1 + 3 * j));
      out.segs.push_back(test::flat_segment(code, c, 1, 1));
      out.q.push_back(d.q[i] * im.voltage_sign);
    }
  }
  return out;
}

const std::vector<std::array<int, 4>> plane_code_table{
    {1, 0, 0, 0},  {-1, 0, 0, 0}, {0, 1, 0, 0},  {0, 0, -1, 0}, {1, 1, 1, 0},  {1, -1, -1, 0},
    {0, 0, 0, 1},  {0, 0, 0, -1}, {1, 1, 0, 1},  {-1, -1, 1, -1}, {1, 1, 1, 1}, {-1, -1, -1, 1}};

const std::vector<Vec3> points_everywhere{{2.3, -1.1, 0.7}, {-1.9, 0.4, -2.2}, {0.5, 1.7, 1.1},  {-0.6, -2.4, 3.0},
                                          {3.5, 2.0, -0.3}, {1.6, 0.45, 1.0}, {-2.1, -0.2, 0.6}, {-1.5, 1.45, -1.0},
                                          {12.0, -7.0, 9.0}};

double scale_of(const Distribution& d) {
  double t = 0.0;
  for (double q : d.q) t += std::fabs(q);
  return coulomb_factor * t;
}

TEST(Symmetry, ImageSumsEqualTheExplicitlyMirroredDistribution) {
  const Distribution d = minimum_sector_distribution();
  for (const auto& codes : plane_code_table) {
    const ReflectionSymmetry sym = test::symmetry(codes);
    const Distribution full = mirrored(d, sym);
    test::FieldSystem folded, plain;
    folded.set(d.segs, d.q);
    folded.geometry.reflection = sym;
    plain.set(full.segs, full.q);
    const double scale = scale_of(full);
    for (double e : {tight, 0.003}) {
      folded.set_inaccuracy(e);
      plain.set_inaccuracy(e);
      auto fc = folded.ctx();
      auto pc = plain.ctx();
      for (const Vec3& P : points_everywhere) {
        const double Vf = CALC_V(fc, P, folded.n, folded.charges, 0, 0);
        const double Vp = CALC_V(pc, P, plain.n, plain.charges, 0, 0);
        EXPECT_NEAR(Vf, Vp, 1e-11 * scale) << codes[0] << codes[1] << codes[2] << codes[3];
        const Vec3 Ef = CALC_E(fc, P, folded.n, folded.charges, 0, 0, 0, 0);
        const Vec3 Ep = CALC_E(pc, P, plain.n, plain.charges, 0, 0, 0, 0);
        EXPECT_LT(norm(Ef - Ep), field_tolerance * scale) << codes[0] << codes[1] << codes[2] << codes[3];
      }
    }
  }
}

// A point anywhere is folded into the minimum sector by the symmetry
// integers, and the potential and each field component unfolded with their
// signs; the result is that of the explicit distribution at the point.
TEST(Symmetry, FoldingBySymmetryIntegersGivesTheExplicitPotentialAndField) {
  const Distribution d = minimum_sector_distribution();
  for (const auto& codes : plane_code_table) {
    const ReflectionSymmetry sym = test::symmetry(codes);
    const Distribution full = mirrored(d, sym);
    test::FieldSystem folded, plain;
    folded.set(d.segs, d.q);
    folded.geometry.reflection = sym;
    plain.set(full.segs, full.q);
    const double scale = scale_of(full);
    auto fc = folded.ctx();
    auto pc = plain.ctx();
    for (const Vec3& P : points_everywhere) {
      const double Vf = POTENTIAL(fc, 'd', P, folded.n, folded.charges, codes, 0);
      const double Vp = POTENTIAL(pc, 'd', P, plain.n, plain.charges, {0, 0, 0, 0}, 0);
      EXPECT_NEAR(Vf, Vp, 1e-11 * scale) << codes[0] << codes[1] << codes[2] << codes[3];
      const Vec3 Ef = ELECFIELD(fc, 'd', P, folded.n, folded.charges, codes, 0);
      const Vec3 Ep = ELECFIELD(pc, 'd', P, plain.n, plain.charges, {0, 0, 0, 0}, 0);
      EXPECT_LT(norm(Ef - Ep), field_tolerance * scale)
          << codes[0] << codes[1] << codes[2] << codes[3] << " at " << P.x << " " << P.y << " " << P.z;
    }
  }
}

TEST(Symmetry, MirroredPointFieldSigns) {
  // With s(1) = 1 and x < 0, Ex is the negative of Ex at the mirrored point
  // and Ey, Ez are equal; with s(1) = -1, Ex is equal and Ey, Ez change sign.
  const Distribution d = minimum_sector_distribution();
  for (int s1 : {1, -1}) {
    test::FieldSystem sys;
    sys.set(d.segs, d.q);
    sys.geometry.reflection = test::symmetry({s1, 0, 0, 0});
    auto ctx = sys.ctx();
    const Vec3 P{-2.3, 0.8, 1.1};
    const Vec3 E = ELECFIELD(ctx, 'd', P, sys.n, sys.charges, {s1, 0, 0, 0}, 0);
    const Vec3 M = ELECFIELD(ctx, 'd', {2.3, 0.8, 1.1}, sys.n, sys.charges, {s1, 0, 0, 0}, 0);
    EXPECT_DOUBLE_EQ(E.x, -s1 * M.x);
    EXPECT_DOUBLE_EQ(E.y, s1 * M.y);
    EXPECT_DOUBLE_EQ(E.z, s1 * M.z);
  }
}

// A system with the twelve symmetries of a hexagon (six rotations by 60
// degrees, each with the mirror x -> -x), built from segments in the wedge
// 0 < phi < 30 degrees (phi from +y towards +x). With code -6 the charges of
// odd rotations change sign.
Distribution hexagonal(int code) {
  Distribution wedge;
  const auto add = [&](SegmentRecord r, double q) {
    wedge.segs.push_back(r);
    wedge.q.push_back(q);
  };
  add(test::flat_triangle({0.3, 4.0, -1.0}, {1.5, 4.5, -1.0}, {0.8, 4.2, 0.5}), 1.0e-12);
  add(test::flat_rectangle({0.5, 6.0, 1.0}, {2.0, 6.2, 1.0}, {2.0, 6.2, 2.0}), 0.6e-12);
  Distribution out;
  for (int k = 0; k < 6; ++k) {
    const double a = k * two_pi / 6.0;
    for (int mirror = 0; mirror < 2; ++mirror) {
      const auto map = [&](Vec3 p) {
        if (mirror) p.x = -p.x;
        return Vec3{p.x * std::cos(a) + p.y * std::sin(a), -p.x * std::sin(a) + p.y * std::cos(a), p.z};
      };
      const double sign = (code == -6 && k % 2 == 1) ? -1.0 : 1.0;
      for (std::size_t i = 0; i < wedge.segs.size(); ++i) {
        const SegmentRecord& r = wedge.segs[i];
        std::array<Vec3, 4> c{};
        for (int j = 0; j < 4; ++j) c[static_cast<std::size_t>(j)] = map(r.vec(seg::corner1 + 3 * j));
        out.segs.push_back(test::flat_segment(whole(r(seg::type_code)), c, 1, 1));
        out.q.push_back(sign * wedge.q[i]);
      }
    }
  }
  return out;
}

std::vector<Vec3> points_in_every_sector() {
  std::vector<Vec3> p;
  for (int k = 0; k < 12; ++k) {
    const double phi = (k * 30.0 + 11.0) * pi / 180.0;  // from +y towards +x
    const double r = 3.0 + 0.4 * k;
    p.push_back({r * std::sin(phi), r * std::cos(phi), -0.5 + 0.2 * k});
  }
  p.push_back({0.0, 0.0, 1.0});  // on the axis
  return p;
}

TEST(Symmetry, SixFoldFoldingGivesThePotentialOfTheWholeHexagonalSystem) {
  for (int code : {6, -6}) {
    const Distribution full = hexagonal(code);
    test::FieldSystem sys;
    sys.set(full.segs, full.q);
    const double scale = scale_of(full);
    auto ctx = sys.ctx();
    for (const Vec3& P : points_in_every_sector()) {
      sys.geometry.reflection.six_fold_code = 0;
      const double direct = POTENTIAL(ctx, 'd', P, sys.n, sys.charges, {0, 0, 0, 0}, 0);
      sys.geometry.reflection.six_fold_code = code;
      const double folded = POTENTIAL(ctx, 'd', P, sys.n, sys.charges, {0, 0, 0, 0}, 0);
      EXPECT_NEAR(folded, direct, 1e-11 * scale) << code << " at " << P.x << " " << P.y;
    }
  }
}

// The field is folded into the central sector and rotated back; it is the
// field of the whole hexagonal system in every sector, for code -6 too,
// whose anti-symmetric sectors negate Ex and Ey of the folded point and take
// Ez as 2 Ez(0, 0, z) - Ez of the folded point (the axis field of a purely
// anti-symmetric system is zero).
TEST(Symmetry, SixFoldFoldingGivesTheFieldRotatedBack) {
  for (int code : {6, -6}) {
    const Distribution full = hexagonal(code);
    test::FieldSystem sys;
    sys.set(full.segs, full.q);
    const double scale = scale_of(full);
    auto ctx = sys.ctx();
    for (const Vec3& P : points_in_every_sector()) {
      sys.geometry.reflection.six_fold_code = 0;
      const Vec3 direct = ELECFIELD(ctx, 'd', P, sys.n, sys.charges, {0, 0, 0, 0}, 0);
      sys.geometry.reflection.six_fold_code = code;
      const Vec3 folded = ELECFIELD(ctx, 'd', P, sys.n, sys.charges, {0, 0, 0, 0}, 0);
      EXPECT_NEAR(folded.x, direct.x, field_tolerance * scale) << code << " at " << P.x << " " << P.y;
      EXPECT_NEAR(folded.y, direct.y, field_tolerance * scale) << code << " at " << P.x << " " << P.y;
      EXPECT_NEAR(folded.z, direct.z, field_tolerance * scale) << code << " at " << P.x << " " << P.y;
    }
  }
}

// In every one of the six sectors the field is minus the gradient of the
// potential that the same six-fold code gives, by central differences. With
// code -6 the potential of an anti-symmetric sector is 2 V(0, 0, z) - V at
// the folded point, so its Ez is 2 Ez(0, 0, z) - Ez at the folded point. The
// charges of the whole system are taken both with the code's symmetry and
// with the other one: the latter leaves a potential on the axis that varies
// with z, so that the axis term is checked as well.
TEST(Symmetry, SixFoldFieldIsMinusTheGradientOfTheSixFoldPotentialInEverySector) {
  struct Case {
    int code;
    int charges_of;  // the six-fold code whose symmetry the charges have
  };
  for (const Case c : {Case{6, 6}, Case{-6, -6}, Case{-6, 6}}) {
    const Distribution full = hexagonal(c.charges_of);
    test::FieldSystem sys;
    sys.set(full.segs, full.q);
    sys.geometry.reflection.six_fold_code = c.code;
    const double scale = scale_of(full) / (3.0 * 3.0);  // field of the charges at 3 mm
    auto ctx = sys.ctx();
    for (int sector = 0; sector < 6; ++sector) {
      for (double offset : {-17.0, 9.0}) {  // degrees from the sector's middle
        const double phi = (60.0 * sector + offset) * pi / 180.0;  // from +y towards +x
        const double r = 2.5 + 0.3 * sector;
        const Vec3 P{r * std::sin(phi), r * std::cos(phi), 0.4 - 0.3 * sector};
        const Vec3 E = ELECFIELD(ctx, 'd', P, sys.n, sys.charges, {0, 0, 0, 0}, 0);
        Vec3 grad;
        const double d = 1e-4;
        for (int a = 0; a < 3; ++a) {
          Vec3 h{};
          h[a] = d;
          grad[a] = (POTENTIAL(ctx, 'd', P + h, sys.n, sys.charges, {0, 0, 0, 0}, 0) -
                     POTENTIAL(ctx, 'd', P - h, sys.n, sys.charges, {0, 0, 0, 0}, 0)) /
                    (2.0 * d);
        }
        for (int a = 0; a < 3; ++a)
          EXPECT_NEAR(E[a], -grad[a], 1e-6 * scale)
              << "code " << c.code << " charges " << c.charges_of << " sector " << sector << " offset " << offset
              << " component " << a;
      }
    }
  }
}

}  // namespace
}  // namespace tyx
