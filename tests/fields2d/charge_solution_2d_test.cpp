// The 2D charge solution against closed forms: the capacitance of a sphere,
// the potential between concentric spheres, coaxial cylinders, concentric
// circles and parallel strips; the field as minus the gradient of the
// potential; a half system with its mirror plane against the whole.
#include "fields2d/charge_solution_2d.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "charge_run_2d.hpp"

namespace tyx::fields2d {
namespace {

using testing::arc;
using testing::ChargeRun2d;
using testing::line;
namespace el = geometry2d::el;

// The charge (program units, 1000 C) of a sphere of radius R (mm) at 1 V is
// 4 pi eps0 R = R / 8.987552e9. The half-sphere z >= 0 with the plane z = 0
// stands for the whole; inside it the potential is 1 V, outside R / d.
TEST(ChargeSolution2d, IsolatedSphereCarriesAnalyticCharge) {
  const double R = 10.0;
  struct Case {
    double e;  // requested inaccuracy
    int N;     // arc segments of the half-sphere
  };
  for (const Case c : {Case{1e-4, 100}, Case{1e-7, 500}}) {
    SCOPED_TRACE(c.N);
    ChargeRun2d run('c', 1, 1, c.e);
    run.add(arc(0.0, R, R, 0.0, 0.0, 0.0, c.N));
    const int n = run.solve();
    ASSERT_EQ(n, c.N);
    const double exact = R / coulomb_factor_2d;
    EXPECT_NEAR(2.0 * run.total_charge(1, 1, n) / exact, 1.0, c.e);
    EXPECT_NEAR(run.potential(3.0, 2.0), 1.0, 10 * c.e);
    EXPECT_NEAR(run.potential(0.0, -4.0), 1.0, 10 * c.e);
    EXPECT_NEAR(run.potential(12.0, 16.0), R / 20.0, 10 * c.e * R / 20.0);
  }
}

// Spheres of radii r1 = 4 and r2 = 10 at voltage numbers 1 and 2: between
// them V(r) = V1 + (V2 - V1)(1/r1 - 1/r)/(1/r1 - 1/r2), for each unit
// charge set and for their superposition.
TEST(ChargeSolution2d, ConcentricSpheresGiveTheInverseDistanceLaw) {
  const double r1 = 4.0, r2 = 10.0;
  ChargeRun2d run('c', 1, 1, 1e-5);
  run.add(arc(0.0, r1, r1, 0.0, 0.0, 0.0, 60, 1));
  run.add(arc(0.0, r2, r2, 0.0, 0.0, 0.0, 120, 2));
  const int n = run.solve(2);
  ASSERT_EQ(n, 180);
  const auto law = [&](double V1, double V2, double r) {
    return V1 + (V2 - V1) * (1.0 / r1 - 1.0 / r) / (1.0 / r1 - 1.0 / r2);
  };
  std::vector<double> q(static_cast<std::size_t>(n));
  const std::vector<double> volts{300.0, -100.0};
  superpose_unit_charges_2d(run.charge.unit_charges, n, volts, q);
  for (const double r : {5.0, 7.0, 9.0}) {
    for (const double angle : {0.1, 0.8, 1.5}) {
      const double rho = r * std::sin(angle), z = r * std::cos(angle);
      EXPECT_NEAR(run.potential(rho, z, 1), law(1.0, 0.0, r), 1e-4);
      EXPECT_NEAR(run.potential(rho, z, 2), law(0.0, 1.0, r), 1e-4);
      EXPECT_NEAR(CALC_V(run.field, {rho, z}, n, q, 0), law(300.0, -100.0, r), 400.0 * 1e-4);
    }
  }
  // The charges: the inner sphere carries 4 pi eps0 / (1/r1 - 1/r2) at 1 V.
  const double inner = 1.0 / (1.0 / r1 - 1.0 / r2) / coulomb_factor_2d;
  EXPECT_NEAR(2.0 * run.total_charge(1, 1, 60) / inner, 1.0, 1e-4);
}

// Coaxial tubes of radii r1 = 2 (V0 = 1) and r2 = 5 (0 V), 20 r2 long, open
// at the ends: at mid-length V = V0 ln(r2/r) / ln(r2/r1).
TEST(ChargeSolution2d, CoaxialCylindersGiveTheLogarithmicLaw) {
  const double r1 = 2.0, r2 = 5.0, half = 10.0 * r2;
  ChargeRun2d run('c', 1, 1, 1e-4);
  run.add(line(r1, 0.0, r1, half, 100, 1));
  run.add(line(r2, 0.0, r2, half, 100, 2));
  const int n = run.solve(2);
  ASSERT_EQ(n, 200);
  for (const double r : {2.5, 3.0, 3.5, 4.0, 4.5})
    EXPECT_NEAR(run.potential(r, 0.0), std::log(r2 / r) / std::log(r2 / r1), 1e-3);
}

// Planar: circles of radii a = 2 (1 V) and b = 5 (0 V) about the origin,
// a quarter of each with both planes of symmetry: V = ln(b/r) / ln(b/a)
// between them, whatever the reference length of the strip potentials.
TEST(ChargeSolution2d, ConcentricCirclesGiveTheLogarithmicLaw) {
  const double a = 2.0, b = 5.0;
  ChargeRun2d run('p', 1, 1, 1e-5, b);
  run.add(arc(0.0, a, a, 0.0, 0.0, 0.0, 40, 1));
  run.add(arc(0.0, b, b, 0.0, 0.0, 0.0, 80, 2));
  const int n = run.solve(2);
  ASSERT_EQ(n, 120);
  for (const double r : {2.5, 3.5, 4.5})
    for (const double angle : {0.2, 0.7, 1.3})
      EXPECT_NEAR(run.potential(r * std::sin(angle), r * std::cos(angle)), std::log(b / r) / std::log(b / a), 1e-4);
}

// Planar: a wide strip at z = d/2 at 1 V and its anti-symmetric image at
// -d/2 (-1 V): between them the field is uniform, 2 V / d, and the potential
// linear in z.
TEST(ChargeSolution2d, ParallelStripsGiveAUniformField) {
  const double d = 2.0, W = 40.0;
  ChargeRun2d run('p', 1, -1, 1e-5, W);
  run.add(line(0.0, 0.5 * d, W, 0.5 * d, 200, 1));
  const int n = run.solve(1);
  ASSERT_EQ(n, 200);
  Point2d E{};
  ELECFIELD(run.field, 'd', {0.0, 0.0}, E, n, run.charges(1), {0, 0}, 0);
  EXPECT_EQ(E[0], 0.0);  // below 1e-10 of Ez by symmetry
  EXPECT_NEAR(E[1] / (-2.0 / d), 1.0, 1e-3);
  for (const double z : {-0.5, 0.25, 0.75})
    EXPECT_NEAR(run.potential(1.0, z), 2.0 * z / d, 1e-3);
}

// The field is minus the gradient of the potential, in both geometries, at
// points a few segment lengths away from the electrodes; at r < 0 (a
// rotational system) the radial field is reversed.
TEST(ChargeSolution2d, FieldIsMinusGradientOfPotential) {
  for (const char kind : {'c', 'p'}) {
    SCOPED_TRACE(kind);
    ChargeRun2d run(kind, 1, 1, 1e-6, 10.0);
    run.add(arc(0.0, 4.0, 4.0, 0.0, 0.0, 0.0, 40, 1));
    run.add(line(6.0, 1.0, 6.0, 8.0, 40, 2));
    const int n = run.solve(2);
    std::vector<double> q(static_cast<std::size_t>(n));
    const std::vector<double> volts{100.0, -50.0};
    superpose_unit_charges_2d(run.charge.unit_charges, n, volts, q);
    const double h = 1e-3;
    for (const Point2d p : {Point2d{1.0, 5.5}, Point2d{5.0, 2.0}, Point2d{3.5, 9.0}, Point2d{8.0, 4.0}}) {
      Point2d E{};
      CALC_E(run.field, p, E, n, q, 0);
      const double Er = -(CALC_V(run.field, {p[0] + h, p[1]}, n, q, 0) - CALC_V(run.field, {p[0] - h, p[1]}, n, q, 0)) /
                        (2 * h);
      const double Ez = -(CALC_V(run.field, {p[0], p[1] + h}, n, q, 0) - CALC_V(run.field, {p[0], p[1] - h}, n, q, 0)) /
                        (2 * h);
      const double scale = std::hypot(Er, Ez);
      EXPECT_NEAR(E[0], Er, 2e-4 * scale);
      EXPECT_NEAR(E[1], Ez, 2e-4 * scale);
      if (kind == 'c') {
        Point2d M{};
        CALC_E(run.field, {-p[0], p[1]}, M, n, q, 0);
        EXPECT_EQ(M[0], -E[0]);
        EXPECT_EQ(M[1], E[1]);
        EXPECT_EQ(CALC_V(run.field, {-p[0], p[1]}, n, q, 0), CALC_V(run.field, p, n, q, 0));
      }
    }
  }
}

// A half system with its planes of reflection gives the charges and the
// potentials of the whole system without them: in rotational symmetry the
// plane z = 0, in planar symmetry both planes (a quarter of the system).
TEST(ChargeSolution2d, HalfSystemWithMirrorPlaneEqualsTheWhole) {
  for (const char kind : {'c', 'p'}) {
    SCOPED_TRACE(kind);
    ChargeRun2d part(kind, 1, 1, 1e-6, 6.0);
    part.add(arc(0.0, 3.0, 3.0, 0.0, 0.0, 0.0, 30));
    part.add(line(1.0, 4.0, 5.0, 6.0, 20));
    part.solve();
    ChargeRun2d whole(kind, 0, 0, 1e-6, 6.0);
    const std::vector<double> x_signs = kind == 'c' ? std::vector<double>{1.0} : std::vector<double>{1.0, -1.0};
    for (const double sx : x_signs)
      for (const double sz : {1.0, -1.0}) {
        whole.add(arc(0.0, 3.0 * sz, 3.0 * sx, 0.0, 0.0, 0.0, 30));
        whole.add(line(1.0 * sx, 4.0 * sz, 5.0 * sx, 6.0 * sz, 20));
      }
    const int nw = whole.solve();
    const double copies = kind == 'c' ? 2.0 : 4.0;
    EXPECT_NEAR(whole.total_charge(1, 1, nw) / (copies * part.total_charge(1, 1, part.segment_count)), 1.0, 1e-5);
    for (const Point2d p : {Point2d{0.5, 1.0}, Point2d{2.0, 8.0}, Point2d{7.0, 3.0}, Point2d{1.0, -2.0}})
      EXPECT_NEAR(whole.potential(p[0], p[1]), part.potential(p[0], p[1]), 1e-5);
  }
}

// Every element of the charge matrix is CALC_V of its segment alone at the
// middle of its row's segment, bit for bit: ring segments with the plane
// z = 0 and without it (two images and one), strips with both planes (four
// images), at inaccuracies that take the far forms, the three-point rule and
// the composite quadrature.
TEST(ChargeSolution2d, MatrixElementsAreCalcVOfEachSegment) {
  struct Case {
    char kind;
    int s1, s2;
    double e;
  };
  for (const Case c : {Case{'c', 1, 1, 1e-4}, Case{'c', 1, 0, 1e-7}, Case{'c', 1, -1, 1e-3}, Case{'p', 1, 1, 1e-5}}) {
    SCOPED_TRACE(std::string(1, c.kind) + " " + std::to_string(c.s2) + " " + std::to_string(c.e));
    ChargeRun2d run(c.kind, c.s1, c.s2, c.e);
    run.add(arc(0.0, 4.0, 4.0, 0.0, 0.0, 0.0, 40, 1));
    run.add(line(6.0, 0.5, 6.0, 9.0, 50, 2));
    run.add(line(0.0, 11.0, 3.0, 11.0, 30, 1));
    run.add(line(1.0, 2.0, 2.5, 6.0, 20, 2));
    const int n = run.subdivide();
    std::vector<double> A(static_cast<std::size_t>(n) * n);
    ASSERT_TRUE(build_charge_matrix_2d(run.field, A, n, {}));
    int differing = 0;
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) {
        const geometry2d::SegmentRecord& s = run.electrodes.segments[i];
        const double V = CALC_V(run.field, {s(el::mid_point), s(el::mid_point + 1)}, n, {}, j);
        const double a = A[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * n];
        if (std::memcmp(&V, &a, sizeof V) != 0 && ++differing < 10)
          ADD_FAILURE() << "A(" << i << ", " << j << ") = " << a << " against " << V;
      }
    EXPECT_EQ(differing, 0);
  }
}

// The columns of the matrix are built in parallel, and the whole solution
// (columns, blocked LU, solves) gives the same charges on 1 and 8 threads.
TEST(ChargeSolution2d, ChargesDoNotDependOnTheThreadCount) {
  std::vector<std::vector<double>> q;
  const int saved = omp_get_max_threads();
  for (const int threads : {1, 8}) {
    omp_set_num_threads(threads);
    ChargeRun2d run('c', 1, 1, 1e-5);
    run.add(arc(0.0, 4.0, 4.0, 0.0, 0.0, 0.0, 200, 1));
    run.add(line(6.0, 0.0, 6.0, 9.0, 250, 2));
    const int n = run.solve(2);
    q.emplace_back(run.charge.unit_charges.q.begin(), run.charge.unit_charges.q.begin() + 2 * 1500);
    ASSERT_EQ(n, 450);
  }
  omp_set_num_threads(saved);
  EXPECT_EQ(q[0], q[1]);
}

}  // namespace
}  // namespace tyx::fields2d
