// The potential and field of cells and tubes against closed forms: a cell
// as a uniform sphere, a tube far away as a point charge, beside it as a
// line segment, inside it as a uniform cylinder; a long uniform round beam
// by Gauss's law; the grouped sums against the term-by-term sums.
#include <gtest/gtest.h>

#include <cmath>

#include "spacecharge3d/space_charge.hpp"
#include "tests/spacecharge3d/space_charge_test_support.hpp"

namespace tyx::space_charge_testing {
namespace {

SpaceChargeState one_cell(double h, const Vec3& at, double Q) {
  SpaceChargeState sc;
  sc.run.space_charge_on = 1;
  sc.mesh.cell_size = h;
  sc.mesh.cell_points = {at};
  sc.mesh.space_charges = {Q};
  sc.mesh.highest_cell = 0;
  return sc;
}

TEST(SpaceChargeField, CellIsAUniformSphereWithItsMirrorImage) {
  const double h = 0.5;
  const double Q = 2.0e-12;
  const Vec3 C{1.0, 0.5, 0.25};
  SpaceChargeState sc = one_cell(h, C, Q);
  const double a = 0.6343 * h;
  const SymmetryIntegers none{0, 0, 0, 0};
  for (double r : {0.4, 1.0, 5.0}) {
    const Vec3 P = C + Vec3{0.0, r, 0.0};
    EXPECT_NEAR(SPCH_V(sc, P, none) / (k_coulomb * Q / r), 1.0, 1e-12) << r;
    const Vec3 E = SPCH_E(sc, P, none, 1);
    EXPECT_NEAR(E.y / (k_coulomb * Q / (r * r)), 1.0, 1e-12) << r;
    EXPECT_NEAR(E.x, 0.0, 1e-20);
  }
  EXPECT_NEAR(SPCH_V(sc, C, none) / (k_coulomb * Q * 3.0 / (2.0 * a)), 1.0, 1e-12);
  // Inside the sphere the field grows linearly from the centre.
  const Vec3 Ein = SPCH_E(sc, C + Vec3{0.1, 0.0, 0.0}, none, 1);
  EXPECT_NEAR(Ein.x / (k_coulomb * Q * 0.1 / (a * a * a)), 1.0, 1e-12);
  // With the x = 0 plane in use the mirror image at (-1, 0.5, 0.25) adds.
  const SymmetryIntegers x_plane{1, 0, 0, 0};
  const Vec3 P{0.0, 0.5, 0.25};
  EXPECT_NEAR(SPCH_V(sc, P, x_plane) / (2.0 * k_coulomb * Q / 1.0), 1.0, 1e-12);
  const Vec3 E = SPCH_E(sc, P, x_plane, 1);
  EXPECT_NEAR(E.x, 0.0, 1e-9);  // the two pull equally
  // The x = y plane: the image of (1, 0.5) is (0.5, 1).
  const SymmetryIntegers xy_plane{0, 0, 0, 1};
  const Vec3 Q2{0.5, 1.0, 0.25};
  EXPECT_NEAR(SPCH_V(sc, Q2, xy_plane), SPCH_V(sc, C, xy_plane), 1e-9 * SPCH_V(sc, C, xy_plane));
  // The full stochastic option leaves the field out from its start pass on.
  sc.run.full_stochastic = 1;
  sc.run.stochastic_start_pass = 2;
  EXPECT_NE(SPCH_E(sc, P, none, 1).x, 0.0);
  EXPECT_EQ(SPCH_E(sc, P, none, 2).x, 0.0);
  EXPECT_GT(SPCH_V(sc, P, none), 0.0);
}

TEST(SpaceChargeField, TubeIsAPointFarAwayALineSegmentBesideItAndAUniformCylinderInside) {
  Session session;
  const double L = 2.0;
  const double R = 0.5;
  const double Q = 1.0e-12;
  SpaceChargeState sc = tube_state(2.0 * R, 1.0e-3);
  add_tube(session, sc, {0.0, 0.0, -0.5 * L}, {0.0, 0.0, 0.5 * L}, Q);
  const SymmetryIntegers none{0, 0, 0, 0};
  // 100 lengths out on the axis: the point charge.
  const double far = 100.0 * L;
  EXPECT_DOUBLE_EQ(SPCH_V(sc, {0.0, 0.0, far}, none), k_coulomb * Q / far);
  EXPECT_NEAR(SPCH_E(sc, {0.0, 0.0, far}, none, 1).z / (k_coulomb * Q / (far * far)), 1.0, 1e-12);

  // Beside a long thin tube: the line segment's potential.
  sc = tube_state(0.02, 1.0e-4);
  const double Ll = 10.0;
  add_tube(session, sc, {0.0, 0.0, 0.0}, {0.0, 0.0, Ll}, Q);
  struct Case {
    double rho, z;
  };
  for (const Case c : {Case{1.0, 5.0}, Case{0.5, 2.0}, Case{2.0, -1.0}, Case{0.3, 12.0}}) {
    const double a = -c.z;
    const double b = Ll - c.z;
    const double A = std::hypot(a, c.rho);
    const double B = std::hypot(b, c.rho);
    const double expected = k_coulomb * (Q / Ll) * std::log((b + B) / (a + A));
    EXPECT_NEAR(SPCH_V(sc, {c.rho, 0.0, c.z}, none) / expected, 1.0, 2e-4) << c.rho << " " << c.z;
    // The field of the segment: radial and axial parts in closed form.
    const double Er = k_coulomb * (Q / Ll) / c.rho * (b / B - a / A);
    const double Ez = k_coulomb * (Q / Ll) * (1.0 / B - 1.0 / A);
    const Vec3 E = SPCH_E(sc, {c.rho, 0.0, c.z}, none, 1);
    EXPECT_NEAR(E.x / Er, 1.0, 2e-4) << c.rho << " " << c.z;
    EXPECT_NEAR(E.z, Ez, 2e-4 * std::hypot(Er, Ez)) << c.rho << " " << c.z;
  }

  // Inside a long tube at mid-length: E_r = 2 k Q r / (R^2 L).
  sc = tube_state(2.0, 1.0e-4);
  const double Lt = 40.0;
  add_tube(session, sc, {0.0, 0.0, 0.0}, {0.0, 0.0, Lt}, Q);
  for (double r : {0.2, 0.5, 0.8}) {
    const Vec3 E = SPCH_E(sc, {r, 0.0, 0.5 * Lt}, none, 1);
    EXPECT_NEAR(E.x / (2.0 * k_coulomb * Q * r / (1.0 * Lt)), 1.0, 0.01) << r;
    EXPECT_NEAR(E.z, 0.0, 1e-6 * std::abs(E.x));
  }
  // The potential inside falls off as r^2 / R^2 from the axis.
  const double V0 = SPCH_V(sc, {0.0, 0.0, 0.5 * Lt}, none);
  const double V1 = SPCH_V(sc, {0.5, 0.0, 0.5 * Lt}, none);
  EXPECT_NEAR((V0 - V1) / (k_coulomb * Q / Lt * 0.25), 1.0, 0.02);
}

TEST(SpaceChargeField, ShortWideTubeIsSummedAsRingsOfSubTubes) {
  // A tube of length 0.2 and radius 1 at eps 1e-3 (2R/L = 10 above
  // eps^0.25): the rings give the potential of the solid cylinder.
  Session session;
  const double Q = 1.0e-12;
  SpaceChargeState sc = tube_state(2.0, 1.0e-3);
  add_tube(session, sc, {0.0, 0.0, -0.1}, {0.0, 0.0, 0.1}, Q);
  const SymmetryIntegers none{0, 0, 0, 0};
  // At the centre of a uniform cylinder of radius R and length L:
  // V = (2 k Q / (R^2 L)) [ (L/2) s + R^2 ln((L/2 + s) / R) - L^2/4 ],
  // s = sqrt(R^2 + L^2/4).
  const double R = 1.0;
  const double L = 0.2;
  const double s = std::sqrt(R * R + 0.25 * L * L);
  const double exact = 2.0 * k_coulomb * Q / (R * R * L) * (0.5 * L * s + R * R * std::log((0.5 * L + s) / R) - 0.25 * L * L);
  const double V = SPCH_V(sc, {0.0, 0.0, 0.0}, none);
  EXPECT_NEAR(V / exact, 1.0, 0.01);
  // Its field on the axis at the centre vanishes by symmetry.
  EXPECT_NEAR(norm(SPCH_E(sc, {0.0, 0.0, 0.0}, none, 1)), 0.0, 1e-3 * k_coulomb * Q);
  // Just beyond the face the field points away along the axis.
  EXPECT_GT(SPCH_E(sc, {0.0, 0.0, 0.3}, none, 1).z, 0.0);
}

TEST(SpaceChargeField, TubeOfNoLengthIsAPointChargeAtItsMidpoint) {
  Session session;
  const double Q = 3.0e-12;
  SpaceChargeState sc = tube_state(0.2, 1.0e-4);
  add_tube(session, sc, {1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}, Q);
  EXPECT_EQ(sc.tubes.value(1, tube::length), 0.0);
  EXPECT_EQ(sc.tubes.vec(1, tube::direction), (Vec3{0.0, 0.0, 0.0}));
  const SymmetryIntegers none{0, 0, 0, 0};
  for (const Vec3& P : {Vec3{1.0, 1.0, 3.0}, Vec3{1.5, 1.0, 1.0}, Vec3{0.0, 0.0, 0.0}}) {
    const double r = distance(P, Vec3{1.0, 1.0, 1.0});
    EXPECT_NEAR(SPCH_V(sc, P, none) / (k_coulomb * Q / r), 1.0, 1e-12);
    const Vec3 E = SPCH_E(sc, P, none, 1);
    EXPECT_NEAR(norm(E) / (k_coulomb * Q / (r * r)), 1.0, 1e-12);
  }
  // On its own point the value is finite.
  EXPECT_TRUE(std::isfinite(SPCH_V(sc, {1.0, 1.0, 1.0}, none)));
  EXPECT_TRUE(std::isfinite(SPCH_E(sc, {1.0, 1.0, 1.0}, none, 1).x));
}

TEST(SpaceChargeField, QuadrupoleFormOfATubeFollowsTheLineSegmentOffItsAxis) {
  // At r = 6 L beside the middle of a tube (m = 1/432: between eps and
  // sqrt(eps) for eps = 1e-3) the radial field of the segment is
  // k Q / (r sqrt(r^2 + L^2/4)).
  Session session;
  const double Q = 1.0e-12;
  const double L = 1.0;
  SpaceChargeState sc = tube_state(0.01, 1.0e-3);
  add_tube(session, sc, {0.0, 0.0, -0.5}, {0.0, 0.0, 0.5}, Q);
  const double r = 6.0 * L;
  const Vec3 E = SPCH_E(sc, {r, 0.0, 0.0}, {0, 0, 0, 0}, 1);
  const double exact = k_coulomb * Q / (r * std::sqrt(r * r + 0.25 * L * L));
  EXPECT_NEAR(E.x / exact, 1.0, 5.0e-5);
  EXPECT_NEAR(E.z, 0.0, 1e-12 * exact);
}

// A uniform round beam of radius b along z from 0 to `length`, of charge
// lambda per mm, as parallel rays of tubes or cells.
struct RoundBeam {
  static constexpr double b = 2.0;
  static constexpr int rays = 400;
  static constexpr int steps = 100;
  static constexpr double lambda = 1.0e-12;  // charge units per mm
  double length = 200.0;
  double radius = b;  // of the charge as laid down
};

SpaceChargeState tube_beam(Session& session, double eps, const RoundBeam& beam) {
  SpaceChargeState sc = tube_state(0.5, eps);
  const auto disc = disc_points(RoundBeam::rays, RoundBeam::b);
  const double dz = beam.length / RoundBeam::steps;
  const double q = RoundBeam::lambda * dz / RoundBeam::rays;
  int ray = 0;
  for (const auto& p : disc) {
    ++ray;
    for (int s = 0; s < RoundBeam::steps; ++s) {
      add_tube(session, sc, {p[0], p[1], s * dz}, {p[0], p[1], (s + 1) * dz}, q, ray);
    }
  }
  sc.rebuild_index();
  return sc;
}

// Inside: E_r = 2 k lambda r / b^2; outside, at the middle of a beam of
// length l: E_r = 2 k lambda / r x (l/2) / sqrt(r^2 + l^2/4).
// phis: the directions of the points inside.
void expect_gauss_field(const SpaceChargeState& sc, const RoundBeam& beam, const std::string& what,
                        std::initializer_list<double> phis) {
  const double zm = 0.5 * beam.length;
  for (double f : {0.2, 0.4, 0.6, 0.8}) {
    const double r = f * RoundBeam::b;
    for (double phi : phis) {
      const Vec3 P{r * std::cos(phi), r * std::sin(phi), zm};
      const Vec3 E = SPCH_E(sc, P, {0, 0, 0, 0}, 1);
      const double Er = (E.x * P.x + E.y * P.y) / r;
      const double expected = 2.0 * k_coulomb * RoundBeam::lambda * r / (beam.radius * beam.radius);
      EXPECT_NEAR(Er / expected, 1.0, 0.02) << what << " r = " << r;
    }
  }
  for (double r : {3.0, 5.0, 8.0}) {
    const Vec3 E = SPCH_E(sc, {0.0, r, zm}, {0, 0, 0, 0}, 1);
    const double l = beam.length;
    const double expected = 2.0 * k_coulomb * RoundBeam::lambda / r * 0.5 * l / std::sqrt(r * r + 0.25 * l * l);
    EXPECT_NEAR(E.y / expected, 1.0, 0.01) << what << " r = " << r;
  }
}

TEST(SpaceChargeField, UniformRoundBeamOfTubesHasTheFieldOfGaussLaw) {
  Session session;
  const double eps = 1.0e-4;
  const RoundBeam beam;
  SpaceChargeState sc = tube_beam(session, eps, beam);
  ASSERT_EQ(sc.run.tube_count, RoundBeam::rays * RoundBeam::steps);
  expect_gauss_field(sc, beam, "tubes", {0.3, 2.0});
  // The grouped sums stay within eps of the term-by-term sums. (A tube's
  // own far forms are chosen by the size of the potential's first omitted
  // term; that term's field is up to three times as large, so the fields
  // of the two sums may differ by a few eps where the term-by-term sum takes
  // its point charges.)
  SpaceChargeState plain = sc;
  plain.field.plain_sum = 1;
  for (const Vec3& P : {Vec3{0.3, 0.2, 100.0}, Vec3{1.9, 0.0, 3.0}, Vec3{5.0, -4.0, 150.0}, Vec3{0.0, 0.0, -30.0},
                        Vec3{1.0, 1.0, 260.0}}) {
    const double Vg = SPCH_V(sc, P, {0, 0, 0, 0});
    const double Vp = SPCH_V(plain, P, {0, 0, 0, 0});
    EXPECT_NEAR(Vg / Vp, 1.0, eps) << P.x << " " << P.z;
    const Vec3 Eg = SPCH_E(sc, P, {0, 0, 0, 0}, 1);
    const Vec3 Ep = SPCH_E(plain, P, {0, 0, 0, 0}, 1);
    EXPECT_LT(norm(Eg - Ep), 4.0 * eps * norm(Ep)) << P.x << " " << P.z;
  }
}

TEST(SpaceChargeField, UniformRoundBeamOfCellsHasTheFieldOfGaussLaw) {
  // Cells of h = 0.2 filled uniformly: one cell per lattice point.
  SpaceChargeState sc;
  sc.run.space_charge_on = 1;
  const double h = 0.2;
  RoundBeam beam;
  beam.length = 60.0;
  sc.mesh.cell_size = h;
  sc.field.field_inaccuracy = 3.0e-4;
  sc.mesh.cell_points.clear();
  sc.mesh.space_charges.clear();
  const int nz = static_cast<int>(beam.length / h + 0.5);
  int count_xy = 0;
  std::vector<Vec3> xy;
  for (int i = -10; i < 10; ++i) {
    for (int j = -10; j < 10; ++j) {
      const double x = (i + 0.5) * h;
      const double y = (j + 0.5) * h;
      if (x * x + y * y < RoundBeam::b * RoundBeam::b) xy.push_back({x, y, 0.0});
    }
  }
  count_xy = static_cast<int>(xy.size());
  const double q = RoundBeam::lambda * h / count_xy;
  for (int k = 0; k < nz; ++k) {
    for (const Vec3& p : xy) {
      sc.mesh.cell_points.push_back({p.x, p.y, (k + 0.5) * h});
      sc.mesh.space_charges.push_back(q);
    }
  }
  sc.mesh.highest_cell = static_cast<int>(sc.mesh.space_charges.size()) - 1;
  ASSERT_LE(sc.mesh.highest_cell, 125000);
  sc.rebuild_index();
  // The lattice holds the area count_xy h^2 rather than pi b^2.
  beam.radius = std::sqrt(count_xy * h * h / M_PI);
  ASSERT_NEAR(beam.radius / RoundBeam::b, 1.0, 0.02);
  // The cells form a lattice of spheres; at its points of symmetry (the
  // cell corners) the lattice adds nothing to the field of the uniform
  // charge.
  expect_gauss_field(sc, beam, "cells", {0.0, 0.5 * M_PI});
  SpaceChargeState plain = sc;
  plain.field.plain_sum = 1;
  const double eps = 1.0e-4;
  for (const Vec3& P : {Vec3{0.3, 0.2, 100.0}, Vec3{5.0, -4.0, 150.0}, Vec3{0.0, 0.0, -30.0}}) {
    EXPECT_NEAR(SPCH_V(sc, P, {0, 0, 0, 0}) / SPCH_V(plain, P, {0, 0, 0, 0}), 1.0, eps);
    const Vec3 Ep = SPCH_E(plain, P, {0, 0, 0, 0}, 1);
    EXPECT_LT(norm(SPCH_E(sc, P, {0, 0, 0, 0}, 1) - Ep), eps * norm(Ep));
  }
}

TEST(SpaceChargeField, ImagesMirrorTheFieldPointAndNeverTheRecords) {
  // A tube off the planes with all four planes in use: the field at a point
  // and at each of its images is the same field, mirrored.
  Session session;
  SpaceChargeState sc = tube_state(0.2, 1.0e-4);
  add_tube(session, sc, {2.0, 1.0, 1.0}, {2.5, 1.2, 3.0}, 1.0e-12);
  const std::vector<double> before = sc.tubes.records;
  const SymmetryIntegers all{1, 1, 1, 1};
  const Vec3 P{0.7, 0.3, 0.9};
  const Vec3 E = SPCH_E(sc, P, all, 1);
  const double V = SPCH_V(sc, P, all);
  const Vec3 Em = SPCH_E(sc, {-P.x, P.y, P.z}, all, 1);
  EXPECT_NEAR(Em.x, -E.x, 1e-9 * norm(E));
  EXPECT_NEAR(Em.y, E.y, 1e-9 * norm(E));
  const Vec3 Es = SPCH_E(sc, {P.y, P.x, P.z}, all, 1);
  EXPECT_NEAR(Es.x, E.y, 1e-9 * norm(E));
  EXPECT_NEAR(Es.y, E.x, 1e-9 * norm(E));
  EXPECT_NEAR(SPCH_V(sc, {P.x, -P.y, -P.z}, all), V, 1e-9 * V);
  // 16 images of one tube far away add up to 16 point charges.
  const Vec3 F{0.0, 0.0, 1000.0};
  double sum = 0.0;
  for (double sx : {1.0, -1.0}) {
    for (double sy : {1.0, -1.0}) {
      for (double sz : {1.0, -1.0}) {
        for (bool swap : {false, true}) {
          const Vec3 M{2.25, 1.1, 2.0};
          const Vec3 C = swap ? Vec3{sx * M.y, sy * M.x, sz * M.z} : Vec3{sx * M.x, sy * M.y, sz * M.z};
          sum += k_coulomb * 1.0e-12 / distance(F, C);
        }
      }
    }
  }
  EXPECT_NEAR(SPCH_V(sc, F, all) / sum, 1.0, 1e-6);
  EXPECT_EQ(sc.tubes.records, before);
}

TEST(SpaceChargeField, PulsedBeamCountsTheTubesInsideItsTimeWindow) {
  Session session;
  SpaceChargeState sc = tube_state(0.02, 1.0e-4);
  const double Q = 1.0e-12;
  add_tube(session, sc, {0.0, 0.0, 0.0}, {0.0, 0.0, 10.0}, Q, 1, 1.0, 2.0);
  sc.field.pulsed_beam = 1;
  sc.field.pulse_length = 1.0;
  const Vec3 far{0.0, 1000.0, 5.0};
  const double whole = k_coulomb * Q / 1000.0;
  struct Case {
    double t_now, share;
  };
  // Half inside: half the charge, at the middle of the inside half (2.5
  // mm from the middle of the tube).
  const double half = 0.5 * k_coulomb * Q / std::hypot(1000.0, 2.5);
  for (const Case c : {Case{1.5, 1.0}, Case{1.0, 0.5}, Case{2.5, 0.0}, Case{0.2, 0.0}, Case{2.0, 0.5}}) {
    sc.field.plot_time = c.t_now;
    const double expected = c.share == 1.0 ? whole : c.share * 2.0 * half;
    EXPECT_NEAR(SPCH_V(sc, far, {0, 0, 0, 0}), expected, 1e-6 * whole) << c.t_now;
  }
  // On the axis 20 mm before the tube, the first half (z 0 .. 5) as a
  // line segment: k (Q/2) / 5 ln(25 / 20).
  sc.field.plot_time = 1.0;  // window 0.5 .. 1.5
  const Vec3 P{0.0, 0.0, -20.0};
  EXPECT_NEAR(SPCH_V(sc, P, {0, 0, 0, 0}) / (k_coulomb * 0.5 * Q / 5.0 * std::log(25.0 / 20.0)), 1.0, 1e-4);
  // While its ray is traced its own tubes are left out.
  sc.field.tracing_active = 1;
  sc.field.exclude_own_tubes = 1;
  sc.field.pulse_start_time = 1.5;
  sc.field.traced_ray = 1;
  EXPECT_EQ(SPCH_V(sc, far, {0, 0, 0, 0}), 0.0);
  sc.field.traced_ray = 2;
  EXPECT_NEAR(SPCH_V(sc, far, {0, 0, 0, 0}), whole, 1e-6 * whole);
}

// The field library's hooks with the ray being traced handed in at each
// evaluation: the traced ray's own tubes are left out (not their mirror
// images), the other rays' count, and the window follows the ray's time.
TEST(SpaceChargeField, HooksTakeTheTracedRayAndItsTimeFromEachEvaluation) {
  Session session;
  SpaceChargeState sc = tube_state(0.02, 1.0e-4);
  const double Q = 1.0e-12;
  add_tube(session, sc, {0.0, 0.0, 0.0}, {0.0, 0.0, 10.0}, Q, 1, 1.0, 2.0);
  add_tube(session, sc, {5.0, 0.0, 0.0}, {5.0, 0.0, 10.0}, 2.0 * Q, 2, 1.0, 2.0);
  sc.field.pulsed_beam = 1;
  sc.field.pulse_length = 1.0;
  sc.field.tracing_active = 1;
  sc.field.exclude_own_tubes = 1;
  // Shared settings that must not be what the hooks use.
  sc.field.traced_ray = 2;
  sc.field.pulse_start_time = 100.0;
  SpaceChargeRay traced{1, 1.5};
  NeighbourServices services;
  bind_space_charge_field(services, sc, [&traced] { return traced; });
  const Vec3 far{0.0, 1000.0, 5.0};
  const double one = k_coulomb * Q / 1000.0;
  // Ray 1 feels ray 2's tube alone (at x = 5, so 1000.0125 mm away).
  EXPECT_NEAR(services.spch_v(far, {0, 0, 0, 0}) / (2.0 * one), 1.0, 1e-4);
  const Vec3 E = services.spch_e(far, {0, 0, 0, 0}, 1);
  EXPECT_NEAR(E.y / (2.0 * one / 1000.0), 1.0, 1e-4);
  traced.ray = 2;
  EXPECT_NEAR(services.spch_v(far, {0, 0, 0, 0}) / one, 1.0, 1e-4);
  // Outside the window of the ray's present time nothing counts.
  traced.time = 3.0;
  EXPECT_EQ(services.spch_v(far, {0, 0, 0, 0}), 0.0);
  // With the y = 0 plane in use the mirror image of the ray's own tube
  // counts: ray 2's tube and its image, and the image of ray 1's own, all
  // about 1000 mm off.
  traced = {1, 1.5};
  EXPECT_NEAR(services.spch_v(far, {0, 1, 0, 0}) / (5.0 * one), 1.0, 1e-4);
  // Without the hook the shared settings stand for the ray.
  NeighbourServices shared;
  bind_space_charge_field(shared, sc);
  sc.field.pulse_start_time = 1.5;
  EXPECT_NEAR(shared.spch_v(far, {0, 0, 0, 0}) / one, 1.0, 1e-4);
}

TEST(SpaceChargeField, AxisFormOfASolidCylinderMatchesTheDiscIntegral) {
  // The on-axis potential of a uniform cylinder (unit charge, radius R,
  // length L) at its centre, s = sqrt(R^2 + L^2/4):
  // V0 = (L s + R^2 ln((L/2 + s) / (s - L/2)) - L^2/2) / (R^2 L).
  const double R = 1.0;
  const double L = 4.0;
  double out1 = 0.0;
  double out2 = 0.0;
  AXIS_TUBE('p', 0.0, 0.0, R, L, 1.0e-6, out1, out2);
  const double s = std::sqrt(R * R + 0.25 * L * L);
  const double exact = (L * s + R * R * std::log((0.5 * L + s) / (s - 0.5 * L)) - 0.5 * L * L) / (R * R * L);
  EXPECT_NEAR(out1 / exact, 1.0, 2e-3);
  // The axial field vanishes at the centre and the radial field grows from the axis.
  AXIS_TUBE('f', 0.1, 0.0, R, L, 1.0e-6, out1, out2);
  EXPECT_NEAR(out2, 0.0, 1e-9);
  EXPECT_GT(out1, 0.0);
}

}  // namespace
}  // namespace tyx::space_charge_testing

namespace tyx::space_charge_testing {
namespace {

// A compact beam as a pass lays it down: `rays` parallel rays over a disc of
// radius 3 mm, steps of 2 mm from z = 0 to 60 mm, 1 charge unit per mm in
// all; as tubes of diameter 0.2 mm or as cells of 0.5 mm.
SpaceChargeState compact_beam(Session& session, bool tubes, double eps) {
  constexpr int rays = 300;
  constexpr int steps = 30;
  constexpr double lambda = 1.0e-12;
  const auto disc = disc_points(rays, 3.0);
  if (tubes) {
    SpaceChargeState sc = tube_state(0.2, eps);
    int ray = 0;
    for (const auto& p : disc) {
      ++ray;
      for (int s = 0; s < steps; ++s) {
        add_tube(session, sc, {p[0], p[1], 2.0 * s}, {p[0], p[1], 2.0 * (s + 1)}, lambda * 2.0 / rays, ray);
      }
    }
    // Steps of no length among them: point charges.
    for (int k = 0; k < 7; ++k) {
      const Vec3 P{disc[static_cast<std::size_t>(40 * k)][0], disc[static_cast<std::size_t>(40 * k)][1], 9.0 * k + 0.5};
      add_tube(session, sc, P, P, lambda * 0.1, rays + 1 + k);
    }
    sc.rebuild_index();
    return sc;
  }
  SpaceChargeState sc;
  sc.run.space_charge_on = 1;
  const double h = 0.5;
  sc.mesh.cell_size = h;
  sc.field.field_inaccuracy = 3.0 * eps;
  sc.field.inaccuracy_reference = 3.0;
  sc.mesh.cell_points.clear();
  sc.mesh.space_charges.clear();
  for (int i = -6; i < 6; ++i) {
    for (int j = -6; j < 6; ++j) {
      for (int k = 0; k < 120; ++k) {
        const Vec3 c{(i + 0.5) * h, (j + 0.5) * h, (k + 0.5) * h};
        if (c.x * c.x + c.y * c.y > 9.0) continue;
        // The charge-weighted points lie off the cell centres.
        sc.mesh.cell_points.push_back(c + Vec3{0.1 * std::sin(7.0 * k + i), 0.1 * std::cos(3.0 * j + k), 0.05});
        sc.mesh.space_charges.push_back(lambda * h / 113.0 * (1.0 + 0.3 * std::sin(0.7 * i + 0.3 * j + 0.1 * k)));
      }
    }
  }
  sc.mesh.highest_cell = static_cast<int>(sc.mesh.space_charges.size()) - 1;
  sc.rebuild_index();
  return sc;
}

TEST(SpaceChargeField, GroupedSumsFollowTheTermByTermSumsThroughACompactBeam) {
  // Points on the axis, inside, at the edge and beside the beam, at its
  // middle, near and beyond its ends, with and without symmetry planes.
  // The potential within eps of the term-by-term sum; the field within
  // 4 eps of the field at the beam's edge (inside a uniform beam the field
  // falls to nothing on the axis).
  Session session;
  for (const bool tubes : {true, false}) {
    for (const double eps : {1.0e-3, 1.0e-4}) {
      SpaceChargeState sc = compact_beam(session, tubes, eps);
      SpaceChargeState plain = sc;
      plain.field.plain_sum = 1;
      const SymmetryIntegers none{0, 0, 0, 0};
      const double edge = norm(SPCH_E(plain, {3.0, 0.0, 30.0}, none, 1));
      double worst_v = 0.0;
      double worst_e = 0.0;
      std::vector<Vec3> points;
      // On a ray's line inside its tubes, at a tube's end and at a point
      // charge.
      const auto ray = disc_points(300, 3.0)[17];
      for (double z : {31.0, 32.0, 0.05, 59.99}) points.push_back({ray[0], ray[1], z});
      points.push_back({ray[0] + 0.06, ray[1], 20.0});
      const auto point_charge = disc_points(300, 3.0)[80];
      points.push_back({point_charge[0] + 0.01, point_charge[1], 18.5});
      for (const Vec3& P : points) {
        const double Vp = SPCH_V(plain, P, none);
        worst_v = std::max(worst_v, std::abs(SPCH_V(sc, P, none) - Vp) / std::abs(Vp));
        const Vec3 Ep = SPCH_E(plain, P, none, 1);
        worst_e = std::max(worst_e, norm(SPCH_E(sc, P, none, 1) - Ep) / std::max(norm(Ep), edge));
      }
      for (double z : {-5.0, 0.3, 1.0, 7.7, 30.0, 45.1, 59.0, 64.0}) {
        for (double r : {0.0, 0.45, 1.3, 2.2, 2.95, 4.0, 7.0}) {
          for (const SymmetryIntegers& S : {none, SymmetryIntegers{1, 1, 0, 0}}) {
            const Vec3 P{r * std::cos(1.1 * z + r), r * std::sin(1.1 * z + r), z};
            const double Vp = SPCH_V(plain, P, S);
            worst_v = std::max(worst_v, std::abs(SPCH_V(sc, P, S) - Vp) / std::abs(Vp));
            const Vec3 Ep = SPCH_E(plain, P, S, 1);
            worst_e = std::max(worst_e, norm(SPCH_E(sc, P, S, 1) - Ep) / std::max(norm(Ep), edge));
          }
        }
      }
      EXPECT_LT(worst_v, eps) << (tubes ? "tubes " : "cells ") << eps;
      EXPECT_LT(worst_e, 4.0 * eps) << (tubes ? "tubes " : "cells ") << eps;
    }
  }
}

}  // namespace
}  // namespace tyx::space_charge_testing

#include "spacecharge3d/space_charge_index.hpp"

namespace tyx::space_charge_testing {
namespace {

// The own forms of the members of a leaf, taken eight at a time from the
// index's arrays, against the scalar forms of each tube (or the uniform
// sphere of each cell), member by member: every form about one field
// point, stretches that end inside a block of eight or run past the
// members taken at one time, and the same value for a member wherever its
// stretch starts.
TEST(SpaceChargeField, NearMembersTakenInVectorBlocksHaveEachMembersOwnForms) {
  Session session;
  const double eps = 1.0e-3;
  const Vec3 X{0.3, -0.2, 1.0};
  // A tube's place about X: its midpoint `side` off X at right angles to
  // the tube and `along` it, its length and radius; the form X sees.
  struct Place {
    double side, along, L, R;
    const char* form;
  };
  const Place places[] = {
      {20.0, 0.0, 1.0, 0.1, "point charge (m = 2e-4)"},
      {5.0, 1.0, 1.0, 0.1, "point charge and quadrupole (m = 3e-3)"},
      {1.0, 0.0, 1.0, 0.1, "line charge outside the bounding sphere"},
      {0.3, 0.2, 1.0, 0.1, "line charge inside the bounding sphere"},
      {0.0, 1.5, 2.0, 0.1, "line charge beyond one end on the axis"},
      {0.0, -1.5, 2.0, 0.1, "line charge beyond the other end"},
      {0.05, 0.3, 2.0, 0.1, "solid cylinder (axis form)"},
      {0.05, 0.0, 0.02, 0.1, "rings of a short wide tube"},
      {0.0, 0.0, 2.0, 0.1, "on the midpoint"},
      {0.5, 0.0, 0.0, 0.1, "no length, outside its sphere"},
      {0.02, 0.0, 0.0, 0.3, "no length, inside its sphere"},
      {0.36, 0.0, 0.0, 0.3, "no length, just outside its sphere"},
  };
  SpaceChargeState sc = tube_state(0.2, eps);
  const int tubes = 301;
  for (int k = 0; k < tubes; ++k) {
    const Place& p = places[k % std::size(places)];
    const double a = 2.399963229728653 * k;
    const double c = std::cos(0.7 * k);
    const Vec3 u{std::sqrt(1.0 - c * c) * std::cos(a), std::sqrt(1.0 - c * c) * std::sin(a), c};
    Vec3 w = cross(u, std::abs(u.z) < 0.9 ? Vec3{0.0, 0.0, 1.0} : Vec3{1.0, 0.0, 0.0});
    w = w / norm(w);
    const Vec3 M = X + p.side * w + p.along * u;
    sc.mesh.cell_size = 2.0 * p.R;
    add_tube(session, sc, M - (0.5 * p.L) * u, M + (0.5 * p.L) * u, 1.0e-12 * (1.0 + 0.01 * k), k + 1);
  }
  sc.rebuild_index();
  const SpaceChargeIndex& index = *sc.index;
  const int n = static_cast<int>(index.order.size());
  ASSERT_EQ(n, tubes);
  for (const char mode : {'p', 'f'}) {
    std::vector<double> v(n), ex(n), ey(n), ez(n);
    near_member_forms(sc, mode, X, 0, n, v.data(), ex.data(), ey.data(), ez.data());
    for (int m = 0; m < n; ++m) {
      const int k = index.order[static_cast<std::size_t>(m)];
      const double q = sc.mesh.space_charges[static_cast<std::size_t>(k)];
      double V = 0.0;
      Vec3 E;
      POTFIELD_TUBE(sc, mode, X, k, V, E);
      const char* form = places[static_cast<std::size_t>(k - 1) % std::size(places)].form;
      if (mode == 'p') {
        EXPECT_NEAR(v[m], q * V, 1e-13 * std::abs(q * V)) << form;
      } else {
        EXPECT_LE(norm(Vec3{ex[m], ey[m], ez[m]} - q * E), 1e-12 * norm(q * E)) << form;
      }
    }
    // Stretches that start and end inside blocks, and the last members.
    struct Stretch {
      int first, count;
    };
    for (const Stretch s : {Stretch{3, 13}, Stretch{17, 1}, Stretch{n - 5, 5}, Stretch{1, n - 1}}) {
      std::vector<double> sv(s.count), sx(s.count), sy(s.count), sz(s.count);
      near_member_forms(sc, mode, X, s.first, s.count, sv.data(), sx.data(), sy.data(), sz.data());
      for (int i = 0; i < s.count; ++i) {
        const std::size_t m = static_cast<std::size_t>(s.first + i);
        if (mode == 'p') {
          EXPECT_EQ(sv[i], v[m]) << s.first << " " << i;
        } else {
          EXPECT_EQ((Vec3{sx[i], sy[i], sz[i]}), (Vec3{ex[m], ey[m], ez[m]})) << s.first << " " << i;
        }
      }
    }
  }

  // Cells: uniform spheres of radius a = 0.6343 h, inside and outside.
  SpaceChargeState cells;
  cells.run.space_charge_on = 1;
  cells.mesh.cell_size = 0.5;
  cells.field.field_inaccuracy = 3.0 * eps;
  cells.field.inaccuracy_reference = 3.0;
  cells.mesh.cell_points.clear();
  cells.mesh.space_charges.clear();
  const double a = 0.6343 * 0.5;
  for (int k = 0; k < 21; ++k) {
    const double r = 0.05 * (k % 7) * (k % 7) + 0.01;
    cells.mesh.cell_points.push_back(X + Vec3{r * std::cos(k), r * std::sin(k), 0.1 * (k % 3)});
    cells.mesh.space_charges.push_back(1.0e-13 * (k + 1));
  }
  cells.mesh.highest_cell = 20;
  cells.rebuild_index();
  const SpaceChargeIndex& cell_index = *cells.index;
  ASSERT_EQ(cell_index.order.size(), 21u);
  std::vector<double> v(21), ex(21), ey(21), ez(21);
  near_member_forms(cells, 'p', X, 0, 21, v.data(), nullptr, nullptr, nullptr);
  near_member_forms(cells, 'f', X, 0, 21, nullptr, ex.data(), ey.data(), ez.data());
  for (int m = 0; m < 21; ++m) {
    const std::size_t k = static_cast<std::size_t>(cell_index.order[static_cast<std::size_t>(m)]);
    const Vec3 d = X - cells.mesh.cell_points[k];
    const double r = norm(d);
    const double q = cells.mesh.space_charges[k];
    const double V = r < a ? q * (3.0 * a * a - r * r) / (2.0 * a * a * a) : q / r;
    const Vec3 E = r < a ? d * (q / (a * a * a)) : d * (q / (r * r * r));
    EXPECT_NEAR(v[static_cast<std::size_t>(m)], V, 1e-13 * V) << r;
    EXPECT_LE(norm(Vec3{ex[static_cast<std::size_t>(m)], ey[static_cast<std::size_t>(m)], ez[static_cast<std::size_t>(m)]} - E),
              1e-13 * norm(E))
        << r;
  }
}

}  // namespace
}  // namespace tyx::space_charge_testing
