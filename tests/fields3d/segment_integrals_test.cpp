#include "fields3d/segment_integrals.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "common/whole_numbers.hpp"
#include "fields3d/field_at_point.hpp"
#include "fields3d/quadrature_lanes.hpp"
#include "fields3d/segment_cache.hpp"
#include "reference_potential.hpp"
#include "test_segments.hpp"

namespace tyx {
namespace {

struct Shape {
  std::string name;
  SegmentRecord rec;
  std::vector<Vec3> corners;
};

std::vector<Shape> shapes() {
  std::vector<Shape> v;
  {
    const Vec3 a{0, 0, 1}, b{2, 0, 1}, c{1, std::sqrt(3.0), 1};
    v.push_back({"equilateral", test::flat_triangle(a, b, c), {a, b, c}});
  }
  {
    // Tilted scalene triangle (sides 1, 2 and about 2.5).
    const Vec3 a{1.0, 0.2, 3.0}, b{1.6, 1.0, 3.0}, c{3.1, -0.3, 4.2};
    v.push_back({"scalene", test::flat_triangle(a, b, c), {a, b, c}});
  }
  {
    const Vec3 a{0.5, 0.5, 2.0}, b{2.5, 0.5, 2.0}, c{2.5, 1.1, 2.8};
    const SegmentRecord r = test::flat_rectangle(a, b, c);
    v.push_back({"rectangle", r, {a, b, c, r.vec(seg::corner4)}});
  }
  {
    const Vec3 a{-5, 3, 1}, b{5, 3, 1}, c{5, 3, 3};
    const SegmentRecord r = test::flat_rectangle(a, b, c);
    v.push_back({"long rectangle", r, {a, b, c, r.vec(seg::corner4)}});
  }
  return v;
}

// The point at local coordinates (p, q) and height w above the plane, all
// in units of the segment radius.
Vec3 local_point(const SegmentRecord& r, double p, double q, double w) {
  const double s = r(seg::radius);
  return r.vec(seg::centre) + s * (p * r.vec(seg::axis1) + q * r.vec(seg::axis2) + w * r.vec(seg::normal));
}

double relative(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

constexpr double tight = 3.0e-7;  // the working inaccuracy of a run at the lowest allowed inaccuracy

TEST(SegmentIntegrals, ExactPotentialMatchesQuadratureNearAndOnTheSegment) {
  const std::vector<std::array<double, 3>> points{
      {0.0, 0.0, 0.3},  {0.2, -0.1, 0.01}, {0.9, 0.0, 0.05}, {1.5, 0.7, 0.2}, {0.3, 0.2, 1e-3},
      {0.0, 0.0, 2.0},  {3.0, 1.0, -0.5},  {0.1, 0.1, -0.01}, {0.1, 0.2, 0.0}, {2.0, 1.0, 0.0},
      {-0.4, 0.3, 0.0}, {0.05, -1.2, 0.02}};
  for (const Shape& sh : shapes()) {
    for (const auto& [p, q, w] : points) {
      const Vec3 P = local_point(sh.rec, p, q, w);
      const double expected = test::fan_reference_potential(sh.corners, P);
      const double got = PTLEXA(sh.rec, P.x, P.y, P.z, tight);
      EXPECT_LT(relative(got, expected), 1e-9) << sh.name << " at " << p << ", " << q << ", " << w;
    }
  }
}

TEST(SegmentIntegrals, ExactPotentialMatchesFineGridFarAway) {
  const std::vector<std::array<double, 3>> points{{5, 3, 4}, {0, 0, 10}, {-6, 2, -1}, {3, -3, 0.0}};
  for (const Shape& sh : shapes()) {
    for (const auto& [p, q, w] : points) {
      const Vec3 P = local_point(sh.rec, p, q, w);
      const double expected = test::grid_reference_potential(sh.corners, P);
      EXPECT_LT(relative(PTLEXA(sh.rec, P.x, P.y, P.z, tight), expected), 1e-6) << sh.name;
    }
  }
}

TEST(SegmentIntegrals, CentreValueEqualsQuadratureAtTheCentre) {
  for (const Shape& sh : shapes()) {
    const Vec3 G = sh.rec.vec(seg::centre);
    EXPECT_LT(relative(PTLMID(sh.rec), test::fan_reference_potential(sh.corners, G)), 1e-10) << sh.name;
  }
}

TEST(SegmentIntegrals, InPlaneFormulaEqualsCentreValueAtEquilateralCentroid) {
  const Shape sh = shapes()[0];
  const Vec3 G = sh.rec.vec(seg::centre);
  EXPECT_LT(relative(PTLIPL(sh.rec, G.x, G.y, G.z), PTLMID(sh.rec)), 1e-12);
}

TEST(SegmentIntegrals, PointsOnCornersEdgesAndSideLinesGiveFiniteValues) {
  for (const Shape& sh : shapes()) {
    std::vector<Vec3> pts = sh.corners;
    for (std::size_t c = 0; c < sh.corners.size(); ++c) {
      const Vec3 A = sh.corners[c], B = sh.corners[(c + 1) % sh.corners.size()];
      pts.push_back(0.5 * (A + B));        // on an edge
      pts.push_back(A + 1.7 * (B - A));    // on the side's line, outside
      pts.push_back(A + 1e-12 * (B - A));  // next to a corner
    }
    for (const Vec3& P : pts) {
      for (double e : {tight, 0.003}) {
        const double v = PTLEXA(sh.rec, P.x, P.y, P.z, e);
        EXPECT_TRUE(std::isfinite(v)) << sh.name;
        EXPECT_GT(v, 0.0) << sh.name;
      }
      const double expected = test::fan_reference_potential(sh.corners, P);
      EXPECT_LT(relative(PTLEXA(sh.rec, P.x, P.y, P.z, tight), expected), 1e-7) << sh.name;
    }
  }
}

TEST(SegmentIntegrals, OutOfPlaneFormulaIsSymmetric) {
  for (const Shape& sh : shapes()) {
    const Vec3 P = local_point(sh.rec, 0.3, -0.2, 0.4);
    const Vec3 M = local_point(sh.rec, 0.3, -0.2, -0.4);
    EXPECT_DOUBLE_EQ(PTLOPL(sh.rec, P.x, P.y, P.z), PTLOPL(sh.rec, M.x, M.y, M.z)) << sh.name;
  }
  // The equilateral triangle is symmetric about its local y axis.
  const Shape sh = shapes()[0];
  const Vec3 P = local_point(sh.rec, 0.45, 0.1, 0.2);
  const Vec3 M = local_point(sh.rec, -0.45, 0.1, 0.2);
  EXPECT_NEAR(PTLOPL(sh.rec, P.x, P.y, P.z), PTLOPL(sh.rec, M.x, M.y, M.z), 1e-13);
}

// Across the height at which the exact potential changes from the in-plane
// to the out-of-plane formula, the potential moves by no more than the
// kink of a charged sheet, 2 pi sigma w with sigma = 1 / area.
TEST(SegmentIntegrals, ExactPotentialIsContinuousAcrossTheInPlaneSwitch) {
  for (const Shape& sh : shapes()) {
    for (double e : {tight, 0.003}) {
      const double h = std::max(1e-6, 0.1 * e);
      for (double p : {0.1, 0.9, 1.6}) {
        const Vec3 below = local_point(sh.rec, p, 0.05, h * (1.0 - 1e-6));
        const Vec3 above = local_point(sh.rec, p, 0.05, h * (1.0 + 1e-6));
        const double vb = PTLEXA(sh.rec, below.x, below.y, below.z, e);
        const double va = PTLEXA(sh.rec, above.x, above.y, above.z, e);
        const double kink = 2.0 * pi * h * sh.rec(seg::radius) / sh.rec(seg::area);
        EXPECT_LE(std::fabs(va - vb), 1.01 * kink + 1e-12 * vb) << sh.name << " e " << e << " p " << p;
      }
    }
  }
}

// Segments of every quadrature rule, and the largest working inaccuracy up
// to which the rule keeps within it wherever the method choice takes it.
// The 3 x 3 rule's error estimate is that of a square: on rectangles of
// aspect 2 and more, at a working inaccuracy of 1e-4 and above, the rule
// itself misses by up to a few times the inaccuracy near one segment radius.
struct QuadratureCase {
  std::string name;
  SegmentRecord rec;
  double e_max;
};

std::vector<QuadratureCase> quadrature_cases() {
  return {{"equilateral, rule 6", test::flat_triangle({0, 0, 1}, {2, 0, 1}, {1, std::sqrt(3.0), 1}), 3e-3},
          {"thin triangle, rule 7", test::flat_triangle({1, 1, 2}, {4, 1, 2}, {3.5, 1.6, 2.3}), 3e-3},
          {"tilted scalene, rule 7", test::flat_triangle({1.0, 0.2, 3.0}, {1.6, 1.0, 3.0}, {3.1, -0.3, 4.2}), 3e-3},
          {"square, rule 9", test::flat_rectangle({0, 0, 3}, {1.5, 0, 3}, {1.5, 1.5, 3}), 3e-4},
          {"2 x 1, rule 9", test::flat_rectangle({0, 0, 3}, {2, 0, 3}, {2, 1, 3}), 3e-5},
          {"3.2 x 1, rule 5", test::flat_rectangle({0, 0, 0}, {3.2, 0, 0}, {3.2, 1, 0}), 3e-3},
          {"long 8 x 0.7, rule 5", test::flat_rectangle({2, -4, 0}, {2, 4, 0}, {2.5, 4, 0.5}), 3e-3}};
}

std::vector<Vec3> corners_of(const SegmentRecord& r) {
  std::vector<Vec3> c{r.vec(seg::corner1), r.vec(seg::corner2), r.vec(seg::corner3)};
  if (is_rectangle_code(whole(r(seg::type_code)))) c.push_back(r.vec(seg::corner4));
  return c;
}

const std::vector<Vec3> quadrature_directions{unit(Vec3{1, 0.2, 0.1}), unit(Vec3{-0.3, 1, 0.5}),
                                              unit(Vec3{0.1, -0.4, -1}), unit(Vec3{0.7, -0.2, 0.6}),
                                              unit(Vec3{0, 0, 1})};

// Whether the potential (field = false) or the field (true) of the segment
// is taken by quadrature at the point: beyond the near zone, not a point
// charge, not second moments, and within the rule's estimate.
bool quadrature_chosen(const SegmentRecord& r, const Vec3& P, double e, bool field) {
  const double rho = distance(P, r.vec(seg::centre)) / r(seg::radius);
  const double H = r(seg::half_polar_moment) / norm2(P - r.vec(seg::centre));
  const double mono = (field ? 3.0 : 1.0) * r(seg::monopole_error);
  const double m2 = (field ? 5.0 : 1.0) * r(seg::quadrupole_error) * H * H;
  const int n = whole(r(seg::quadrature_rule));
  return rho >= (field ? 1.1 : 1.0) && !(e > mono * H) && !(m2 < e) && m2 / ((n - 1) * (n - 1)) < e;
}

// Field per unit charge of a segment, minus the gradient of the reference
// potential by central differences of step d.
Vec3 reference_field(const std::vector<Vec3>& corners, const Vec3& P, double d) {
  Vec3 E;
  for (int a = 0; a < 3; ++a) {
    Vec3 h{};
    h[a] = d;
    E[a] = -(test::fan_reference_potential(corners, P + h) - test::fan_reference_potential(corners, P - h)) / (2.0 * d);
  }
  return E;
}

// Wherever the method choice takes the quadrature, its potential and field
// keep within the working inaccuracy of those of the uniformly charged
// segment (the rules of 7 and 5 points down to the last stored digit of
// their weights, 2e-7). The points of the triangle and 3 x 3 rules carry
// no second moments of their own: with W times the segment's moments at
// each point they would miss by about 0.15 Hp / r^2, some 100 times the
// inaccuracy at its lowest; the 5 points on the centre line of a long
// rectangle carry its transverse moment, without which they would miss by
// up to 40 times the inaccuracy.
TEST(SegmentIntegrals, QuadratureKeepsWithinTheWorkingInaccuracyWhereItIsChosen) {
  for (const QuadratureCase& qc : quadrature_cases()) {
    const std::vector<Vec3> corners = corners_of(qc.rec);
    const Vec3 G = qc.rec.vec(seg::centre);
    const double s = qc.rec(seg::radius);
    for (double e : {3e-7, 3e-6, 3e-5, 3e-4, 3e-3}) {
      if (e > qc.e_max) continue;
      int potentials = 0, fields = 0;
      for (const Vec3& dir : quadrature_directions) {
        for (double rho = 1.0; rho < 1000.0; rho *= 1.04) {
          const Vec3 P = G + rho * s * dir;
          if (quadrature_chosen(qc.rec, P, e, false)) {
            ++potentials;
            const double ref = test::fan_reference_potential(corners, P);
            ASSERT_LT(relative(PTLQUD(qc.rec, P), ref), e) << qc.name << " e " << e << " rho " << rho;
          }
          if (quadrature_chosen(qc.rec, P, e, true)) {
            ++fields;
            const Vec3 ref = reference_field(corners, P, 1e-4 * rho * s);
            ASSERT_LT(norm(FLDQUD(qc.rec, P) - ref), e * norm(ref)) << qc.name << " e " << e << " rho " << rho;
          }
        }
      }
      EXPECT_GT(potentials, 0) << qc.name << " e " << e;
      EXPECT_GT(fields, 0) << qc.name << " e " << e;
    }
  }
}

// The quadrature field is minus the gradient of the quadrature potential,
// for every rule, so that the field and the potential of one segment agree.
TEST(SegmentIntegrals, QuadratureFieldIsMinusTheGradientOfTheQuadraturePotential) {
  for (const QuadratureCase& qc : quadrature_cases()) {
    const Vec3 G = qc.rec.vec(seg::centre);
    const double s = qc.rec(seg::radius);
    for (const Vec3& dir : quadrature_directions) {
      for (double rho : {1.2, 2.5, 7.0, 30.0}) {
        const Vec3 P = G + rho * s * dir;
        const double d = 1e-4 * rho * s;
        Vec3 grad;
        for (int a = 0; a < 3; ++a) {
          Vec3 h{};
          h[a] = d;
          grad[a] = (PTLQUD(qc.rec, P + h) - PTLQUD(qc.rec, P - h)) / (2.0 * d);
        }
        const Vec3 E = FLDQUD(qc.rec, P);
        EXPECT_LT(norm(E + grad), 1e-7 * norm(E)) << qc.name << " rho " << rho;
      }
    }
  }
}

// The field and potential sums take the quadrature form of many segments
// side by side; each lane must give FLDQUD's (PTLQUD's) value to the bit
// (sign of zero included), so that the sums and the ray output stay what they were. The segments of
// every rule (7, 9 and 5 points, the 5-point rule's width along either
// axis) are taken together in one call, in an order that mixes the rules
// among the lanes, and the rules without moments of their points on their
// own (the loop then computes the plain form alone), at points near and
// far on every side.
TEST(SegmentIntegrals, QuadratureLanesGiveTheScalarRuleToTheBit) {
  const std::vector<QuadratureCase> cases = quadrature_cases();
  const auto table = std::make_unique<SegmentTable>();
  const int n = static_cast<int>(cases.size());
  for (int m = 1; m <= n; ++m) (*table)[m] = cases[static_cast<std::size_t>(m - 1)].rec;
  SegmentCache cache;
  cache.build(*table, n);
  std::vector<int> mixed, plain;
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < n; ++k) {
      const int i = (3 * k + round) % n;
      mixed.push_back(i);
      if (whole(cases[static_cast<std::size_t>(i)].rec(seg::quadrature_rule)) != 5) plain.push_back(i);
    }
  }
  const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
  int compared = 0;
  for (const std::vector<int>& ids : {mixed, plain}) {
    std::vector<double> fx(ids.size()), fy(ids.size()), fz(ids.size());
    for (const Vec3& dir : quadrature_directions) {
      for (double distance : {0.5, 1.7, 4.0, 25.0, 300.0}) {
        const Vec3 P = Vec3{1.0, 0.5, 1.5} + distance * dir;
        quadrature_fields(cache, ids.data(), static_cast<int>(ids.size()), P.x, P.y, P.z, fx.data(), fy.data(),
                          fz.data());
        std::vector<double> v(ids.size());
        quadrature_potentials(cache, ids.data(), static_cast<int>(ids.size()), P.x, P.y, P.z, v.data());
        for (std::size_t l = 0; l < ids.size(); ++l) {
          const QuadratureCase& qc = cases[static_cast<std::size_t>(ids[l])];
          ASSERT_EQ(bits(v[l]), bits(PTLQUD(qc.rec, P))) << qc.name << " at distance " << distance;
          const Vec3 E = FLDQUD(qc.rec, P);
          ASSERT_EQ(bits(fx[l]), bits(E.x)) << qc.name << " at distance " << distance;
          ASSERT_EQ(bits(fy[l]), bits(E.y)) << qc.name << " at distance " << distance;
          ASSERT_EQ(bits(fz[l]), bits(E.z)) << qc.name << " at distance " << distance;
          ++compared;
        }
      }
    }
  }
  EXPECT_EQ(plain.size(), 3u * 5u);
  EXPECT_EQ(compared, 5 * 5 * static_cast<int>(mixed.size() + plain.size()));
  // Stretches of consecutive segments (every start and length, the rules
  // mixed) read with contiguous loads give the same bits.
  std::vector<double> fx(cases.size()), fy(cases.size()), fz(cases.size());
  int stretches = 0;
  for (const Vec3& dir : quadrature_directions) {
    const Vec3 P = Vec3{1.0, 0.5, 1.5} + 1.7 * dir;
    for (int first = 0; first < n; ++first) {
      for (int len = 1; first + len <= n; ++len) {
        quadrature_fields_range(cache, first, len, P.x, P.y, P.z, fx.data(), fy.data(), fz.data());
        std::vector<double> v(static_cast<std::size_t>(len));
        quadrature_potentials_range(cache, first, len, P.x, P.y, P.z, v.data());
        for (int l = 0; l < len; ++l) {
          const QuadratureCase& qc = cases[static_cast<std::size_t>(first + l)];
          const Vec3 E = FLDQUD(qc.rec, P);
          const std::size_t L = static_cast<std::size_t>(l);
          ASSERT_EQ(bits(v[L]), bits(PTLQUD(qc.rec, P))) << qc.name << " in a stretch from " << first;
          ASSERT_EQ(bits(fx[L]), bits(E.x)) << qc.name << " in a stretch from " << first;
          ASSERT_EQ(bits(fy[L]), bits(E.y)) << qc.name << " in a stretch from " << first;
          ASSERT_EQ(bits(fz[L]), bits(E.z)) << qc.name << " in a stretch from " << first;
        }
        ++stretches;
      }
    }
  }
  EXPECT_EQ(stretches, static_cast<int>(quadrature_directions.size()) * n * (n + 1) / 2);
}

TEST(SegmentIntegrals, QuadratureWeightsSumToOneInTheLastStoredDigit) {
  const auto sum = [](std::span<const double> w) { return std::accumulate(w.begin(), w.end(), 0.0); };
  EXPECT_NEAR(sum(quadrature_rule_weights(5)), 0.9999998, 1e-12);
  EXPECT_NEAR(sum(quadrature_rule_weights(7)), 1.0000002, 1e-12);
  EXPECT_NEAR(sum(quadrature_rule_weights(9)), 1.0, 1e-6);
  EXPECT_EQ(quadrature_rule_weights(6).size(), 7u);
  EXPECT_EQ(quadrature_rule_weights(9)[0], 0.4444444 * 0.4444444);
  EXPECT_EQ(quadrature_rule_weights(5)[0], 0.2844444);
}

// The primitives are checked through their defining derivatives, also at
// arguments of 1e5 normal distances where plain sums would cancel.
TEST(SegmentIntegrals, PrimitivesHaveTheirDefiningDerivatives) {
  const std::vector<std::array<double, 3>> args{
      {0.3, 0.5, 0.7}, {-2.0, 1.5, -0.4}, {4.0, -3.0, 2.5}, {-1.0e5, 0.2, 3.0}, {2.0e4, -1.0, -2.0e4}, {-3.0e3, 2.0, 1.0e3}};
  for (const auto& [A, B, C] : args) {
    const double h = 1e-4 * std::max(1.0, std::fabs(C));
    const double dC = (BASINT(A, B, C + h) - BASINT(A, B, C - h)) / (2.0 * h);
    const double expected = std::asinh((A + B * C) / std::sqrt(1.0 + C * C));
    EXPECT_NEAR(dC, expected, 1e-6 * std::max(1.0, std::fabs(expected))) << A << " " << B << " " << C;

    const double k = 1e-3 * std::max({1.0, std::fabs(A), std::fabs(C)});
    const double mixed = (BASINR(A + k, C + k) - BASINR(A + k, C - k) - BASINR(A - k, C + k) + BASINR(A - k, C - k)) /
                         (4.0 * k * k);
    const double R = std::sqrt(A * A + C * C + 1.0);
    EXPECT_NEAR(mixed * R, 1.0, 1e-4) << A << " " << C;
  }
}

}  // namespace
}  // namespace tyx
