// The unit-charge kernels of tyx2d's ray space charge against closed forms:
// thin rings (elliptic integrals), spheres, rods, line charges, and the
// uniform round and sheet beams of Gauss's law.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>
#include <vector>

#include "run2d/space_charge_2d.hpp"
#include "run2d/space_charge_bands_2d.hpp"
#include "tests/run2d/space_charge_tubes_2d.hpp"

namespace tyx::run2d {
namespace {

constexpr double pi = std::numbers::pi;

SpaceChargeKernels2d kernels(char kind, double e, double spacing = 0.1) {
  SpaceChargeKernels2d k;
  k.geometry_kind = kind;
  k.thresholds = fields2d::accuracy_thresholds(e, 1.0e-7);
  const double a = cell_effective_radius(kind, spacing);
  k.kernel_quarter_sq = a * a * 0.25;
  k.kernel_fourth_power = a * a * a * a * 0.0048828125;
  k.system_size = 1000.0;
  k.planar_constant = 2.0 * std::log(2.0 * k.system_size);
  k.rod_radius_sq = a * a;
  k.log_rod_radius_sq = std::log(a * a);
  return k;
}

// The potential of a thin ring of unit charge, radius R, at (r, z).
double thin_ring(double r, double z, double R) {
  const double rp2 = (r + R) * (r + R) + z * z;
  const double m = 4.0 * r * R / rp2;
  return 2.0 / pi * std::comp_ellint_1(std::sqrt(m)) / std::sqrt(rp2);
}

TEST(SpaceChargeKernels2d, ThinRingCellIsTheEllipticRing) {
  const SpaceChargeKernels2d k = kernels('c', 3.0e-7, 0.001);
  const double h = 0.001;
  const double a = cell_effective_radius('c', h);
  const double R = 5.0;
  struct P {
    double r, z;
  };
  // On the axis, near the axis, beside the ring, across it, far away.
  const P points[] = {{0.0, 3.0}, {0.2, 1.0}, {1.0, 0.5}, {4.0, 1.0}, {5.0, 0.5},
                      {6.0, -0.3}, {8.0, 3.0}, {0.3, 10.0}, {30.0, 40.0}, {-4.0, 1.0}};
  for (const P& p : points) {
    const double V = POT_CYL_SC(k, p.r, p.z, R, 0.0, p.r * p.r, h, a, a * a);
    const double ref = thin_ring(std::abs(p.r), p.z, R);
    EXPECT_NEAR(V / ref, 1.0, 1.0e-6) << p.r << " " << p.z;
  }
}

// The field is minus the gradient of the potential, in every zone.
TEST(SpaceChargeKernels2d, RingCellFieldIsTheGradient) {
  const SpaceChargeKernels2d k = kernels('c', 3.0e-4, 0.2);
  const double h = 0.2;
  const double a = cell_effective_radius('c', h);
  struct Cell {
    double rc, zc;
  };
  const Cell cells[] = {{3.0, 0.0}, {0.3, 0.0}, {0.1, 0.0}, {1.0, 0.5}};
  struct P {
    double r, z;
  };
  const P points[] = {{0.05, 1.0}, {1.5, 0.4}, {2.7, 0.2}, {3.3, -0.25}, {6.0, 2.0},
                      {20.0, 10.0}, {0.5, 3.0}, {0.9, 0.2}, {3.05, 0.02}};
  for (const Cell& c : cells) {
    for (const P& p : points) {
      const double dr = 1.0e-5;
      auto V = [&](double r, double z) { return POT_CYL_SC(k, r, z, c.rc, c.zc, r * r, h, a, a * a); };
      const double Er = -(V(p.r + dr, p.z) - V(p.r - dr, p.z)) / (2 * dr);
      const double Ez = -(V(p.r, p.z + dr) - V(p.r, p.z - dr)) / (2 * dr);
      Point2 E{};
      FIELD_CYL_SC(k, E, p.r, p.z, c.rc, c.zc, p.r * p.r, h, a, a * a);
      const double scale = std::hypot(Er, Ez);
      EXPECT_NEAR(E[0], Er, 2.0e-2 * scale) << c.rc << " " << c.zc << " at " << p.r << " " << p.z;
      EXPECT_NEAR(E[1], Ez, 2.0e-2 * scale) << c.rc << " " << c.zc << " at " << p.r << " " << p.z;
    }
  }
}

TEST(SpaceChargeKernels2d, AxialSphereAndItsSegment) {
  const double d = 0.4;
  const double a = 0.949 * d;
  for (double D : {0.0, 0.1, 0.3, a, 0.5, 2.0}) {
    double V = 0, e2 = 0, e3 = 0;
    AXIAL_CELL("pot", D * 0.6, 1.0 + D * 0.8, d, 1.0, D * D * 0.36, V, e2, e3);
    const double ref = D < a ? (3.0 - D * D / (a * a)) / (2.0 * a) : 1.0 / D;
    EXPECT_NEAR(V, ref, 1e-12 * ref) << D;
  }
  // A long segment on the axis: the potential of a line charge away from
  // it, finite and close to the sphere's inside it.
  double V = 0, E = 0;
  CHARGE_AXIS("pot", 2.0, 0.0, -50.0, 50.0, 0.0, 100.0, 4.0, V, E, 0.1);
  EXPECT_NEAR(V, std::log((50.0 + std::hypot(50.0, 2.0)) / (-50.0 + std::hypot(50.0, 2.0))) / 100.0, 1e-12);
  double Er = 0, Es = 0;
  CHARGE_AXIS("fld", 2.0, 0.0, -50.0, 50.0, 0.0, 100.0, 4.0, Er, Es, 0.1);
  EXPECT_NEAR(Er, 2.0 / (100.0 * 2.0) * 50.0 / std::hypot(50.0, 2.0), 1e-12);
  EXPECT_NEAR(Es, 0.0, 1e-12);
  CHARGE_AXIS("pot", 0.0, 10.0, -50.0, 50.0, 0.0, 100.0, 0.0, V, E, 0.1);
  EXPECT_TRUE(std::isfinite(V));
  // Mirror about the centre: same potential, axial field reversed.
  double V1 = 0, V2 = 0, a1 = 0, a2 = 0, b1 = 0, b2 = 0;
  CHARGE_AXIS("pot", 0.5, 1.0, 0.0, 4.0, 2.0, 4.0, 0.25, V1, a1, 0.2);
  CHARGE_AXIS("pot", 0.5, 3.0, 0.0, 4.0, 2.0, 4.0, 0.25, V2, a2, 0.2);
  EXPECT_DOUBLE_EQ(V1, V2);
  CHARGE_AXIS("fld", 0.5, 1.0, 0.0, 4.0, 2.0, 4.0, 0.25, a1, b1, 0.2);
  CHARGE_AXIS("fld", 0.5, 3.0, 0.0, 4.0, 2.0, 4.0, 0.25, a2, b2, 0.2);
  EXPECT_DOUBLE_EQ(a1, a2);
  EXPECT_DOUBLE_EQ(b1, -b2);
}

TEST(SpaceChargeKernels2d, PlanarRod) {
  const double C0 = 2.0 * std::log(2000.0);
  const double a2 = 0.09;
  const double la2 = std::log(a2);
  for (double d : {0.5, 1.0, 7.0}) {
    EXPECT_NEAR(POT_PLA_SC(C0, 1.0 + d, 2.0, 1.0, 2.0, a2, la2), C0 - std::log(d * d), 1e-12);
    Point2 E{};
    FIELD_PLA_SC(1.0, 2.0 + d, E, 1.0, 2.0, a2);
    EXPECT_NEAR(E[1], 2.0 / d, 1e-12);
  }
  // Continuous at the rod's surface.
  const double a = 0.3;
  EXPECT_NEAR(POT_PLA_SC(C0, a * (1 - 1e-9), 0.0, 0.0, 0.0, a2, la2), POT_PLA_SC(C0, a * (1 + 1e-9), 0.0, 0.0, 0.0, a2, la2),
              1e-7);
  EXPECT_NEAR(POT_PLA_SC(C0, 0.0, 0.0, 0.0, 0.0, a2, la2), C0 - la2 + 1.0, 1e-12);
}

using test_records::planar_tube;

TEST(SpaceChargeKernels2d, PlanarTubeFarIsALineCharge) {
  const SpaceChargeKernels2d k = kernels('p', 3.0e-6, 0.1);
  const TubeRecord2d t = planar_tube(0.0, 0.0, 0.3, 0.4, 0.1);
  for (double d : {50.0, 300.0}) {
    const Point2 P{0.15 + 0.6 * d, 0.2 + 0.8 * d};
    double V = 0.0;
    Point2 E{};
    POTFIELD_PLA_TUBE(k, 'p', P, t, V, E);
    EXPECT_NEAR(V, k.planar_constant - std::log(d * d), 1e-5) << d;
    POTFIELD_PLA_TUBE(k, 'f', P, t, V, E);
    EXPECT_NEAR(std::hypot(E[0], E[1]) * d / 2.0, 1.0, 1e-5) << d;
  }
  // Near and far forms meet where the rods take over: across the strip at
  // its centre, and along its line beyond its end.
  const double delta = std::min(0.3 / k.thresholds.T19, 5.0) * 0.1;
  const double nx = 0.8, nz = -0.6, sx = 0.6, sz = 0.8;
  struct Edge {
    double p, s;
  };
  for (const Edge& e : {Edge{delta, 0.0}, Edge{0.02, 0.25 + delta}, Edge{-delta, 0.1}}) {
    double V[2] = {0, 0};
    Point2 E[2]{};
    for (int side = 0; side < 2; ++side) {
      const double f = side == 0 ? 1.0 - 1e-9 : 1.0 + 1e-9;
      const Point2 P{0.15 + nx * e.p * (e.s == 0.0 || e.p < 0.0 ? f : 1.0) + sx * e.s * (e.s > 0.25 ? f : 1.0),
                     0.2 + nz * e.p * (e.s == 0.0 || e.p < 0.0 ? f : 1.0) + sz * e.s * (e.s > 0.25 ? f : 1.0)};
      double unused = 0.0;
      Point2 none{};
      POTFIELD_PLA_TUBE(k, 'p', P, t, V[side], none);
      POTFIELD_PLA_TUBE(k, 'f', P, t, unused, E[side]);
    }
    EXPECT_NEAR(V[0], V[1], 2e-3) << e.p << " " << e.s;
    EXPECT_NEAR(E[0][0], E[1][0], 2e-2 * std::hypot(E[1][0], E[1][1])) << e.p << " " << e.s;
    EXPECT_NEAR(E[0][1], E[1][1], 2e-2 * std::hypot(E[1][0], E[1][1])) << e.p << " " << e.s;
  }
}

// The tubes of a uniform round beam of radius A along z, from -Z to Z, as
// N rings of rays at the midpoints of equal radial steps, each ring's charge
// proportional to its radius; total charge Q.
struct RoundBeam {
  double A = 1.0, Z = 25.0, Q = 1.0e-6;
  int rings = 40, steps = 100;
};

void fill_round_beam_tubes(const RoundBeam& b, SpaceChargeRun2d& run, SpaceChargeTubes2d& tubes, double eps0) {
  const double dr = b.A / b.rings;
  double weight = 0.0;
  for (int i = 1; i <= b.rings; ++i) weight += (i - 0.5);
  const double ds = 2.0 * b.Z / b.steps;
  run.charge.assign(1, 0.0);
  tubes.records.clear();
  for (int i = 1; i <= b.rings; ++i) {
    const double r = (i - 0.5) * dr;
    for (int j = 0; j < b.steps; ++j) {
      TubeRecord2d t = planar_tube(r, -b.Z + j * ds, r + 1e-6 * ds, -b.Z + (j + 1) * ds, dr);
      const double L = t(tube2d::length);
      t(tube2d::near_distance) = std::max(-std::log10(eps0) * r * 0.5, r);
      t(tube2d::ring_points) = std::max(static_cast<int>(0.01 - std::log10(eps0)) + 1, 2) + 0.1;
      const double ct = t(tube2d::cos_angle);
      t(tube2d::axial_moment) = (12.0 * r * r + (1.0 - 3.0 * ct * ct) * L * L) / 16.0;
      t(tube2d::cross_moment) = L * L * ct * t(tube2d::sin_angle) * r / 8.0;
      tubes.records.push_back(t);
      run.charge.push_back(b.Q * (i - 0.5) / weight / b.steps);
    }
  }
  run.tube_count = static_cast<int>(tubes.records.size());
}

TEST(SpaceChargeSums2d, UniformRoundBeamOfTubes) {
  const RoundBeam b;
  SpaceChargeKernels2d k = kernels('c', 3.0e-3, b.A / b.rings);
  SpaceChargeMesh2d mesh;
  SpaceChargeRun2d run;
  SpaceChargeTubes2d tubes;
  fill_round_beam_tubes(b, run, tubes, 1.0e-3);
  const SpaceChargeSum2d s{k, mesh, run, tubes, true, 1, 1};
  const double lambda = b.Q / (2.0 * b.Z);  // per mm
  for (double f : {0.2, 0.4, 0.6, 0.8, 1.5, 3.0}) {
    const double r = f * b.A;
    const double inside = std::min(f * f, 1.0);
    const double ref = 2.0 * coulomb_factor * lambda * inside / r;
    Point2 E{};
    SPCH_E(s, {r, 0.3}, E);
    EXPECT_NEAR(E[0] / ref, 1.0, 0.02) << f;
    EXPECT_NEAR(E[1] / ref, 0.0, 0.02) << f;
    Point2 M{};
    SPCH_E(s, {-r, 0.3}, M);
    EXPECT_DOUBLE_EQ(M[0], -E[0]);
    EXPECT_DOUBLE_EQ(M[1], E[1]);
    EXPECT_DOUBLE_EQ(SPCH_V(s, {-r, 0.3}), SPCH_V(s, {r, 0.3}));
  }
}

TEST(SpaceChargeSums2d, UniformRoundBeamOfCells) {
  const RoundBeam b;
  const double h = 0.1;
  SpaceChargeKernels2d k = kernels('c', 3.0e-3, h);
  SpaceChargeMesh2d mesh;
  mesh.spacing = h;
  SpaceChargeRun2d run;
  set_kernel_constants('c', mesh, run);
  k.kernel_quarter_sq = run.kernel_quarter_sq;
  k.kernel_fourth_power = run.kernel_fourth_power;
  const int nr = static_cast<int>(b.A / h + 0.5);
  const int nz = static_cast<int>(2.0 * b.Z / h + 0.5);
  double weight = 0.0;
  for (int i = 0; i < nr; ++i) weight += (i + 0.5);
  mesh.cell_centroid.clear();
  run.charge.clear();
  for (int i = 0; i < nr; ++i) {
    for (int j = 0; j < nz; ++j) {
      mesh.cell_centroid.push_back({(i + 0.5) * h, -b.Z + (j + 0.5) * h});
      run.charge.push_back(b.Q * (i + 0.5) / weight / nz);
    }
  }
  mesh.cell_count = static_cast<int>(run.charge.size()) - 1;
  SpaceChargeTubes2d tubes;
  const SpaceChargeSum2d s{k, mesh, run, tubes, false, 1, 1};
  const double lambda = b.Q / (2.0 * b.Z);
  for (double f : {0.2, 0.4, 0.6, 0.8, 1.5, 3.0}) {
    const double r = f * b.A;
    const double ref = 2.0 * coulomb_factor * lambda * std::min(f * f, 1.0) / r;
    Point2 E{};
    SPCH_E(s, {r, 0.0}, E);
    EXPECT_NEAR(E[0] / ref, 1.0, 0.02) << f;
    Point2 M{};
    SPCH_E(s, {-r, 0.0}, M);
    EXPECT_DOUBLE_EQ(M[0], -E[0]);
    EXPECT_DOUBLE_EQ(SPCH_V(s, {-r, 0.0}), SPCH_V(s, {r, 0.0}));
  }
}

// The field along x at (x, 0) of charge Q spread uniformly over |x'| < W,
// |z'| < Z (per unit length in y): the line charges' 2 / d integrated along
// z in closed form, across x by the midpoint rule. Inside and far from the
// ends it is the sheet's linear 2 pi k Q x / (2 Z W).
double sheet_field(double x, double W, double Z, double Q) {
  const int n = 20000;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    const double xp = -W + (i + 0.5) * 2.0 * W / n;
    sum += 4.0 * std::atan(Z / (x - xp)) * 2.0 * W / n;
  }
  return coulomb_factor * Q / (4.0 * W * Z) * sum;
}

// A sheet beam of half width W in x, along z.
TEST(SpaceChargeSums2d, SheetBeamOfTubesAndCells) {
  const double W = 1.0, Z = 50.0, Q = 1.0e-6;
  const int lanes = 20, steps = 100;
  SpaceChargeKernels2d k = kernels('p', 3.0e-3, 2.0 * W / lanes);
  SpaceChargeMesh2d mesh;
  SpaceChargeRun2d run;
  SpaceChargeTubes2d tubes;
  for (int i = 0; i < lanes; ++i) {
    const double x = -W + (i + 0.5) * 2.0 * W / lanes;
    for (int j = 0; j < steps; ++j) {
      const double z0 = -Z + j * 2.0 * Z / steps;
      tubes.records.push_back(planar_tube(x, z0, x + 1e-7, z0 + 2.0 * Z / steps, 2.0 * W / lanes));
      run.charge.push_back(Q / (lanes * steps));
    }
  }
  run.tube_count = lanes * steps;
  const SpaceChargeSum2d s{k, mesh, run, tubes, true, 1, 1};
  for (double f : {0.2, 0.5, 0.8, 2.0}) {
    const double ref = sheet_field(f * W, W, Z, Q);
    EXPECT_NEAR(ref / (2.0 * pi * coulomb_factor * Q / (2.0 * Z) * std::min(f, 1.0)), 1.0, 0.03);
    Point2 E{};
    SPCH_E(s, {f * W, 0.1}, E);
    EXPECT_NEAR(E[0] / ref, 1.0, 0.02) << f;
  }
  // The same sheet as cells of side h.
  const double h = 0.1;
  mesh.spacing = h;
  SpaceChargeRun2d cells;
  set_kernel_constants('p', mesh, cells);
  mesh.cell_centroid.clear();
  cells.charge.clear();
  const int nx = static_cast<int>(2.0 * W / h + 0.5);
  const int nz = static_cast<int>(2.0 * Z / h + 0.5);
  for (int i = 0; i < nx; ++i) {
    for (int j = 0; j < nz; ++j) {
      mesh.cell_centroid.push_back({-W + (i + 0.5) * h, -Z + (j + 0.5) * h});
      cells.charge.push_back(Q / (nx * nz));
    }
  }
  mesh.cell_count = nx * nz - 1;
  const SpaceChargeSum2d c{k, mesh, cells, tubes, false, 1, 1};
  for (double f : {0.2, 0.5, 0.8, 2.0}) {
    const double ref = sheet_field(f * W, W, Z, Q);
    Point2 E{};
    SPCH_E(c, {f * W, 0.0}, E);
    EXPECT_NEAR(E[0] / ref, 1.0, 0.02) << f;
  }
}

using test_records::ring_band;

// A ring band (a cylinder and a cone) against the sum of 2000 thin rings
// along its generator, at points off its wall, in every zone.
TEST(SpaceChargeKernels2d, RingBandAgainstThinRings) {
  const SpaceChargeKernels2d k = kernels('c', 3.0e-3, 0.05);
  struct Band {
    double r1, z1, r2, z2;
  };
  for (const Band& b : {Band{0.5, -0.25, 0.5 + 1e-7, 0.25}, Band{0.025, -0.25, 0.025 + 1e-7, 0.25},
                        Band{0.3, -0.5, 0.9, 0.5}}) {
    const TubeRecord2d t = ring_band(b.r1, b.z1, b.r2, b.z2, 0.05, 1.0e-3);
    auto reference = [&](double x, double z) {
      double s = 0;
      const int N = 2000;
      for (int i = 0; i < N; ++i) {
        const double f = (i + 0.5) / N;
        s += thin_ring(x, z - (b.z1 + f * (b.z2 - b.z1)), b.r1 + f * (b.r2 - b.r1)) / N;
      }
      return s;
    };
    for (double pr : {0.0, 0.1, 0.2, 0.8, 2.0, 6.0}) {
      for (double pz : {0.0, 0.3, 0.7, 2.0, -5.0}) {
        const double wall = b.r1 + (pz - b.z1) * (b.r2 - b.r1) / (b.z2 - b.z1);
        if (pz > b.z1 && pz < b.z2 && std::abs(pr - wall) < 0.1) continue;  // the wall's own model
        const double V = POT_CYL_TUBE(k, {pr, pz}, t);
        const double ref = reference(pr, pz);
        EXPECT_NEAR(V / ref, 1.0, 0.01) << b.r1 << " at " << pr << " " << pz;
        Point2 E{};
        FIELD_CYL_TUBE(k, E, {pr, pz}, t);
        const double h = 1e-4;
        const double Er = pr < h ? 0.0 : -(reference(pr + h, pz) - reference(pr - h, pz)) / (2 * h);
        const double Ez = -(reference(pr, pz + h) - reference(pr, pz - h)) / (2 * h);
        const double scale = std::hypot(Er, Ez) + 1e-3;
        EXPECT_NEAR(E[0], Er, 0.03 * scale) << b.r1 << " at " << pr << " " << pz;
        EXPECT_NEAR(E[1], Ez, 0.03 * scale) << b.r1 << " at " << pr << " " << pz;
        if (pr == 0.0) continue;
        Point2 M{};
        FIELD_CYL_TUBE(k, M, {-pr, pz}, t);
        EXPECT_EQ(M[0], -E[0]);
        EXPECT_EQ(M[1], E[1]);
        EXPECT_EQ(POT_CYL_TUBE(k, {-pr, pz}, t), V);
      }
    }
  }
}

// The pulse window: a tube wholly before it gives 0, a tube half inside it
// half the value of its half.
TEST(SpaceChargeKernels2d, PulseWindowCutsTubes) {
  SpaceChargeKernels2d k = kernels('c', 3.0e-3, 0.05);
  TubeRecord2d whole = ring_band(0.5, 0.0, 0.5 + 1e-7, 2.0, 0.05, 1.0e-3);
  whole(tube2d::start_time) = 0.0;
  whole(tube2d::end_time) = 4.0;
  // The second half of the step, as a tube of its own.
  TubeRecord2d half = ring_band(0.5 + 0.5e-7, 1.0, 0.5 + 1e-7, 2.0, 0.05, 1.0e-3);
  half(tube2d::near_distance) = whole(tube2d::near_distance);
  half(tube2d::ring_points) = whole(tube2d::ring_points);
  const TubeRecord2d copy = whole;
  k.pulsed_beam = true;
  k.pulse_length = 4.0;
  k.window_centre = 4.0;  // the window 2 .. 6 holds the second half
  SpaceChargeKernels2d plain = k;
  plain.pulsed_beam = false;
  for (const Point2& p : {Point2{0.2, 1.5}, Point2{3.0, -1.0}, Point2{0.9, 2.5}}) {
    EXPECT_NEAR(POT_CYL_TUBE(k, p, whole), 0.5 * POT_CYL_TUBE(plain, p, half), 1e-9) << p[0];
    Point2 E{}, F{};
    FIELD_CYL_TUBE(k, E, p, whole);
    FIELD_CYL_TUBE(plain, F, p, half);
    EXPECT_NEAR(E[0], 0.5 * F[0], 1e-9) << p[0];
    EXPECT_NEAR(E[1], 0.5 * F[1], 1e-9) << p[0];
  }
  EXPECT_EQ(whole.v, copy.v);
  // Before the window (which starts at 0 when T - w/2 is negative: here
  // the window is 0 .. 0.5 and the tube runs from 1 to 4).
  k.window_centre = 0.1;
  k.pulse_length = 0.8;
  TubeRecord2d late = whole;
  late(tube2d::start_time) = 1.0;
  EXPECT_EQ(POT_CYL_TUBE(k, {0.2, 1.5}, late), 0.0);
}

// The field of a thin ring of unit charge, radius R, at (r > 0, z).
Point2 thin_ring_field(double r, double z, double R) {
  const double rp2 = (r + R) * (r + R) + z * z;
  const double rm2 = (r - R) * (r - R) + z * z;
  const double k = std::sqrt(4.0 * r * R / rp2);
  const double K = std::comp_ellint_1(k);
  const double E = std::comp_ellint_2(k);
  const double rp = std::sqrt(rp2);
  return {(K - (R * R - r * r + z * z) / rm2 * E) / (pi * r * rp), 2.0 / pi * z * E / (rm2 * rp)};
}

// Beside a cell, where its subdivisions (2 to 8 sub-cells a side, their
// elliptic rings taken side by side) and its elliptic ring hold, the field
// is that of the uniformly charged square cross-section, integrated over
// thin rings.
TEST(SpaceChargeKernels2d, RingCellBesideItIsTheSquareSection) {
  const double h = 0.2;
  const SpaceChargeKernels2d k = kernels('c', 3.0e-4, h);
  const double a = cell_effective_radius('c', h);
  struct Cell {
    double rc, zc;
  };
  for (const Cell& c : {Cell{3.0, 0.0}, Cell{1.0, 0.4}, Cell{0.5, 0.0}}) {
    for (const double d : {0.25, 0.4, 0.9}) {
      for (const double angle : {0.0, 0.7, 1.6, 2.5}) {
        const double r = c.rc + d * std::cos(angle);
        const double z = c.zc + d * std::sin(angle);
        if (r < 0.2) continue;  // across the axis and next to it
        const int N = 100;
        Point2 ref{};
        double W = 0.0;
        for (int i = 0; i < N; ++i) {
          const double R = c.rc - 0.5 * h + (i + 0.5) * h / N;
          for (int j = 0; j < N; ++j) {
            const Point2 f = thin_ring_field(r, z - (c.zc - 0.5 * h + (j + 0.5) * h / N), R);
            ref = {ref[0] + R * f[0], ref[1] + R * f[1]};
            W += R;
          }
        }
        ref = {ref[0] / W, ref[1] / W};
        Point2 E{};
        FIELD_CYL_SC(k, E, r, z, c.rc, c.zc, r * r, h, a, a * a);
        const double scale = std::hypot(ref[0], ref[1]);
        EXPECT_NEAR(E[0], ref[0], 1.0e-3 * scale) << c.rc << " " << c.zc << " at " << r << " " << z;
        EXPECT_NEAR(E[1], ref[1], 1.0e-3 * scale) << c.rc << " " << c.zc << " at " << r << " " << z;
      }
    }
  }
}

// A subdivision's thresholds are kept per thread and inaccuracy: a cell
// evaluated at one inaccuracy, then another, then the first again gives
// the first bytes, and a new thread (nothing kept) the same bytes.
TEST(SpaceChargeKernels2d, SubdivisionThresholdsFollowTheInaccuracy) {
  const double h = 0.2;
  const double a = cell_effective_radius('c', h);
  auto field = [&](double e) {
    const SpaceChargeKernels2d k = kernels('c', e, h);
    Point2 E{};
    FIELD_CYL_SC(k, E, 3.15, 0.12, 3.0, 0.0, 3.15 * 3.15, h, a, a * a);
    return E;
  };
  const Point2 first = field(3.0e-4);
  const Point2 other = field(3.0e-2);
  EXPECT_NE(std::memcmp(&first, &other, sizeof(first)), 0);
  const Point2 again = field(3.0e-4);
  EXPECT_EQ(std::memcmp(&first, &again, sizeof(first)), 0);
  Point2 fresh{};
  std::thread([&] { fresh = field(3.0e-4); }).join();
  EXPECT_EQ(std::memcmp(&first, &fresh, sizeof(first)), 0);
}

// A subdivided ring cell works at its own coarser thresholds; the caller's
// stay as they were.
TEST(SpaceChargeKernels2d, SubdivisionLeavesTheThresholds) {
  const SpaceChargeKernels2d k = kernels('c', 3.0e-4, 0.2);
  const fields2d::AccuracyThresholds before = k.thresholds;
  const double a = cell_effective_radius('c', 0.2);
  // Inside the cross-section of a cell near the axis: a subdivision.
  const double V = POT_CYL_SC(k, 0.45, 0.02, 0.5, 0.0, 0.45 * 0.45, 0.2, a, a * a);
  Point2 E{};
  FIELD_CYL_SC(k, E, 0.45, 0.02, 0.5, 0.0, 0.45 * 0.45, 0.2, a, a * a);
  EXPECT_TRUE(std::isfinite(V) && std::isfinite(E[0]) && std::isfinite(E[1]));
  EXPECT_EQ(std::memcmp(&before, &k.thresholds, sizeof(before)), 0);
}

// The sums only read what they are given: points taken by 8 threads give
// the bytes of the serial sums (planar tubes included, whose far form works
// on a segment record of each thread's own).
TEST(SpaceChargeSums2d, EightThreadsGiveTheSerialBytes) {
  for (const char kind : {'c', 'p'}) {
    const RoundBeam b{.A = 1.0, .Z = 5.0, .Q = 1.0e-6, .rings = 10, .steps = 20};
    SpaceChargeKernels2d k = kernels(kind, 3.0e-3, 0.1);
    SpaceChargeMesh2d mesh;
    SpaceChargeRun2d run;
    SpaceChargeTubes2d tubes;
    fill_round_beam_tubes(b, run, tubes, 1.0e-3);
    const SpaceChargeSum2d s{k, mesh, run, tubes, true, kind == 'p' ? 2 : 1, 2};
    const int n = 400;
    std::vector<double> serial(3 * n), parallel(3 * n);
    auto at = [](int i) { return Point2{-2.0 + 4.0 * ((i * 37) % n) / n, -6.0 + 12.0 * i / n}; };
    for (int i = 0; i < n; ++i) {
      Point2 E{};
      SPCH_E(s, at(i), E);
      serial[static_cast<std::size_t>(3 * i)] = SPCH_V(s, at(i));
      serial[static_cast<std::size_t>(3 * i + 1)] = E[0];
      serial[static_cast<std::size_t>(3 * i + 2)] = E[1];
    }
#pragma omp parallel for num_threads(8) schedule(dynamic, 3)
    for (int i = 0; i < n; ++i) {
      Point2 E{};
      SPCH_E(s, at(i), E);
      parallel[static_cast<std::size_t>(3 * i)] = SPCH_V(s, at(i));
      parallel[static_cast<std::size_t>(3 * i + 1)] = E[0];
      parallel[static_cast<std::size_t>(3 * i + 2)] = E[1];
    }
    EXPECT_EQ(std::memcmp(serial.data(), parallel.data(), serial.size() * sizeof(double)), 0) << kind;
  }
}

// A band kept half its thickness off the axis: its wall reaches the axis,
// and the field there is finite, small inside the band and rising across
// the wall.
TEST(SpaceChargeKernels2d, BandOnTheAxisIsFinite) {
  const SpaceChargeKernels2d k = kernels('c', 3.0e-3, 0.1);
  const TubeRecord2d t = ring_band(0.05, 0.0, 0.05 + 1e-6, 2.0, 0.1, 1.0e-3);
  const double outside = 2.0 / (0.14 * 2.0);  // a long band's field at r = 0.14 (Gauss)
  std::vector<double> Er;
  for (double r : {0.0, 0.01, 0.06, 0.09, 0.14}) {
    Point2 E{};
    FIELD_CYL_TUBE(k, E, {r, 1.0}, t);
    EXPECT_TRUE(std::isfinite(E[0]) && std::isfinite(E[1])) << r;
    EXPECT_TRUE(std::isfinite(POT_CYL_TUBE(k, {r, 1.0}, t))) << r;
    Er.push_back(E[0]);
  }
  EXPECT_LT(std::abs(Er[0]), 1e-3 * outside);
  EXPECT_LT(std::abs(Er[1]), 1e-3 * outside);
  EXPECT_GT(Er[3], Er[2]);
  EXPECT_GT(Er[2], 0.0);
  EXPECT_NEAR(Er[4], outside, 0.05 * outside);
}

// The charge thresholds: 1e-24 adds nothing, 1e-21 adds to the potential
// but not to the field of cells; an empty table gives 0.
TEST(SpaceChargeSums2d, ChargeThresholds) {
  const SpaceChargeKernels2d k = kernels('c', 3.0e-3, 0.1);
  SpaceChargeMesh2d mesh;
  mesh.spacing = 0.1;
  SpaceChargeRun2d run;
  set_kernel_constants('c', mesh, run);
  mesh.cell_centroid = {{1.0, 0.0}};
  SpaceChargeTubes2d tubes;
  const SpaceChargeSum2d s{k, mesh, run, tubes, false, 1, 1};
  Point2 E{1.0, 1.0};
  EXPECT_EQ(SPCH_V(s, {2.0, 1.0}), 0.0);
  SPCH_E(s, {2.0, 1.0}, E);
  EXPECT_EQ(E, (Point2{0.0, 0.0}));
  run.charge = {1.0e-24};
  EXPECT_EQ(SPCH_V(s, {2.0, 1.0}), 0.0);
  run.charge = {1.0e-21};
  EXPECT_GT(SPCH_V(s, {2.0, 1.0}), 0.0);
  SPCH_E(s, {2.0, 1.0}, E);
  EXPECT_EQ(E, (Point2{0.0, 0.0}));
  // Images across z = 0: the cell and its mirror, at the unchanged point.
  run.charge = {1.0e-12};
  const SpaceChargeSum2d mirrored{k, mesh, run, tubes, false, 1, 2};
  mesh.cell_centroid = {{1.0, 0.5}};
  EXPECT_NEAR(SPCH_V(mirrored, {2.0, 0.3}),
              coulomb_factor * 1.0e-12 *
                  (POT_CYL_SC(k, 2.0, 0.3, 1.0, 0.5, 4.0, 0.1, mesh.effective_radius, mesh.effective_radius_sq) +
                   POT_CYL_SC(k, 2.0, 0.3, 1.0, -0.5, 4.0, 0.1, mesh.effective_radius, mesh.effective_radius_sq)),
              1e-15);
}

// The ring cells' sums, taken a block of members at a time with the far
// forms side by side, give the bytes of the member-by-member sum of the
// kernels over members and images (in index order, images inner, the
// charge thresholds 1e-24 and 1e-20): 1000 cells (four blocks) from the
// axis out and three centred next to it, charges among them below either
// threshold, points on the axis, in, beside and far from the cells, at
// four inaccuracies; and the same bytes on 8 threads. The blocks' cells
// take subdivisions of 2 x 2 up to 10 x 10 side by side, with sub-cells in
// every zone (at 1e-11 the solid cylinders next to the axis, beside the
// cells next to it the uniform sphere).
TEST(SpaceChargeSums2d, RingCellBlocksAreTheMemberByMemberSum) {
  const double h = 0.1;
  SpaceChargeMesh2d mesh;
  mesh.spacing = h;
  SpaceChargeRun2d run;
  set_kernel_constants('c', mesh, run);
  for (int i = 0; i < 20; ++i) {
    for (int j = 0; j < 50; ++j) {
      mesh.cell_centroid.push_back({(i + 0.5) * h, -2.5 + (j + 0.5) * h});
      const int c = static_cast<int>(mesh.cell_centroid.size());
      run.charge.push_back(c % 97 == 0 ? 1.0e-25 : c % 89 == 0 ? -1.0e-21 : (c % 7 - 3) * 1.0e-12 + 1.0e-13);
    }
  }
  // Cells whose centre lies next to the axis (their sub-cells next to it
  // take the uniform sphere).
  for (double zc : {0.45, 1.05, 1.15}) {
    mesh.cell_centroid.push_back({0.002, zc});
    run.charge.push_back(2.0e-12);
  }
  mesh.cell_count = static_cast<int>(run.charge.size()) - 1;
  SpaceChargeTubes2d tubes;
  const std::vector<Point2> points = {{0.0, 0.0},   {0.0, 2.6},   {0.05, 0.05}, {0.15, -1.0}, {0.37, 0.21},
                                      {1.0, 0.0},   {-1.2, 0.33}, {1.95, 2.45}, {2.3, 0.0},   {3.0, -4.0},
                                      {12.0, 30.0}, {-0.6, -0.04}, {0.02, 0.45},  {6.2e-5, -0.05}};
  for (double e : {1.0e-2, 3.0e-3, 1.0e-5, 1.0e-11}) {
    SpaceChargeKernels2d k = kernels('c', e, h);
    k.kernel_quarter_sq = run.kernel_quarter_sq;
    k.kernel_fourth_power = run.kernel_fourth_power;
    for (int images = 1; images <= 2; ++images) {
      const SpaceChargeSum2d s{k, mesh, run, tubes, false, 1, images};
      for (const Point2& p : points) {
        const double r = std::abs(p[0]);
        Point2 E{};
        double V = 0.0;
        for (int c = 0; c <= mesh.cell_count; ++c) {
          const double q = run.charge[static_cast<std::size_t>(c)];
          for (int l = 1; l <= images; ++l) {
            const Point2 cc = mesh.cell_centroid[static_cast<std::size_t>(c)];
            const double zc = l == 1 ? cc[1] : -cc[1];
            if (std::abs(q) > 1.0e-24)
              V += q * POT_CYL_SC(k, p[0], p[1], cc[0], zc, p[0] * p[0], h, mesh.effective_radius,
                                  mesh.effective_radius_sq);
            if (std::abs(q) > 1.0e-20) {
              Point2 f{};
              FIELD_CYL_SC(k, f, r, p[1], cc[0], zc, r * r, h, mesh.effective_radius, mesh.effective_radius_sq);
              E[0] += q * f[0];
              E[1] += q * f[1];
            }
          }
        }
        if (p[0] < 0.0) E[0] = -E[0];
        Point2 got{};
        SPCH_E(s, p, got);
        EXPECT_EQ(got[0], E[0] * coulomb_factor) << e << " " << p[0] << " " << p[1];
        EXPECT_EQ(got[1], E[1] * coulomb_factor) << e << " " << p[0] << " " << p[1];
        EXPECT_EQ(SPCH_V(s, p), V * coulomb_factor) << e << " " << p[0] << " " << p[1];
      }
      // 8 threads, each with its own blocks, give the serial bytes.
      const int n = static_cast<int>(points.size());
      std::vector<double> serial(3 * points.size()), parallel(3 * points.size());
      auto values = [&](int i, std::vector<double>& out) {
        const Point2& p = points[static_cast<std::size_t>(i)];
        Point2 E{};
        SPCH_E(s, p, E);
        out[static_cast<std::size_t>(3 * i)] = SPCH_V(s, p);
        out[static_cast<std::size_t>(3 * i + 1)] = E[0];
        out[static_cast<std::size_t>(3 * i + 2)] = E[1];
      };
      for (int i = 0; i < n; ++i) values(i, serial);
#pragma omp parallel for num_threads(8) schedule(dynamic, 1)
      for (int i = 0; i < n; ++i) values(i, parallel);
      EXPECT_EQ(std::memcmp(serial.data(), parallel.data(), serial.size() * sizeof(double)), 0) << e;
    }
  }
}

// The ring tubes' sums, a block at a time (the field's quadrature lines of
// a block in one pass), give to the bit the tube-by-tube sums of the
// kernels over tubes and images (in index order, the image inner, the
// charge threshold 1e-24): 24 rays of 25 steps from next to the axis to
// r = 3, cylinders and cones widening and narrowing, steps of 0.02 to
// 0.74, with a nearly radial band, a steep cone and tubes of no length;
// charges among them below the threshold; points on the axis, inside the
// walls, next to the ends, beside and far from the beam, at negative r;
// three inaccuracies, with and without the image in z = 0, with and
// without a pulse window that leaves some tubes out and cuts others. The
// table reaches every form the blocks take (counted).
TEST(SpaceChargeSums2d, RingTubeBlocksAreTheTubeByTubeSum) {
  // How often the blocks take each form (the table must reach every one):
  // far, paraxial, line charge, quadrature near the lines and of equal
  // intervals, the wall, a tube of no length, one cut by the window and
  // one outside it.
  int forms[9] = {};
  auto tally = [&](const SpaceChargeKernels2d& k, const SpaceChargeSum2d& s, const Point2& p) {
    using namespace bands_2d;
    const BandInaccuracy e = band_inaccuracy(k);
    for (int t = 1; t <= s.run.tube_count; ++t) {
      const WindowedTube w = window_tube(k, s.tubes[t]);
      if (w.fraction == 0.0) {
        ++forms[8];
        continue;
      }
      if (w.rec != &s.tubes[t]) ++forms[7];
      const TubeRecord2d& b = *w.rec;
      if (pointlike(b)) {
        ++forms[6];
        continue;
      }
      for (int l = 1; l <= s.images_z; ++l) {
        const double r = std::abs(p[0]);
        const double z = l == 1 ? p[1] : -p[1];
        double f0 = 0.0;
        double f1 = 0.0;
        if (band_far_field(e, r, z, b(tube2d::first_end), b(tube2d::first_end + 1), b(tube2d::second_end),
                           b(tube2d::second_end + 1), b(tube2d::length), b(tube2d::axial_moment), f0, f1) != 0.0) {
          ++forms[0];
          continue;
        }
        const BandNear n = band_near_zone(e, r, z, b(tube2d::first_end), b(tube2d::first_end + 1),
                                          b(tube2d::second_end), b(tube2d::second_end + 1), b(tube2d::length),
                                          b(tube2d::sin_angle), b(tube2d::cos_angle), b(tube2d::near_distance),
                                          b(tube2d::thickness), b(tube2d::ring_points));
        if (n.zone == zone_axis) ++forms[1];
        if (n.zone == zone_line) ++forms[2];
        if (n.zone != zone_quadrature) continue;
        ++forms[near_azimuths(n.stretch) ? 3 : 4];
        if (n.wall != 0.0) ++forms[5];
      }
    }
  };
  for (double e : {1.0e-2, 3.0e-3, 1.0e-4}) {
    SpaceChargeMesh2d mesh;
    SpaceChargeRun2d run;
    SpaceChargeTubes2d tubes;
    run.charge.assign(1, 0.0);
    auto add = [&](double r1, double z1, double r2, double z2, double t0) {
      TubeRecord2d t = ring_band(r1, z1, r2, z2, 0.05, e / 3.0);
      t(tube2d::start_time) = t0;
      t(tube2d::end_time) = t0 + 0.1;
      tubes.records.push_back(t);
      const int n = static_cast<int>(tubes.records.size());
      run.charge.push_back(n % 53 == 0 ? 1.0e-25 : (n % 9 - 4) * 1.0e-12 + 3.0e-13);
    };
    for (int i = 0; i < 24; ++i) {
      const double slope = 0.4 * std::sin(3.0 * i) + 1.0e-7;
      const double step = 0.02 + 0.02 * ((i * 5) % 37);
      double r = 0.03 + 0.13 * i;
      double z = -1.0 + 0.05 * i;
      for (int j = 0; j < 25; ++j) {
        const double r2 = std::max(r + slope * step, 0.01);
        add(r, z, r2, z + step, 0.1 * j);
        r = r2;
        z += step;
      }
    }
    add(0.4, 0.5, 1.4, 0.505, 0.3);
    add(0.1, 0.5, 0.9, 0.6, 0.3);
    add(0.2, 0.0, 0.2, 0.0, 0.3);
    add(1.5, 2.0, 1.5, 2.0, 1.2);
    run.tube_count = static_cast<int>(tubes.records.size());
    std::vector<Point2> points = {{0.0, 0.0}, {0.0, 0.52}, {0.0, 3.0}, {0.42, 0.5025}, {0.5, 0.55},
                                  {2.0, 0.3}, {5.0, 2.0},  {12.0, 30.0}, {-0.8, 1.1}};
    for (int t = 1; t <= run.tube_count; t += 23) {
      const TubeRecord2d& b = tubes[t];
      const double rm = 0.5 * (b(tube2d::first_end) + b(tube2d::second_end));
      const double zm = 0.5 * (b(tube2d::first_end + 1) + b(tube2d::second_end + 1));
      points.push_back({rm, zm});
      points.push_back({-rm - 0.03, zm});
      points.push_back({b(tube2d::second_end) + 0.01, b(tube2d::second_end + 1) + 0.002});
      points.push_back({0.5 * rm, b(tube2d::first_end + 1) - 0.01});
    }
    for (int pulsed = 0; pulsed <= 1; ++pulsed) {
      SpaceChargeKernels2d k = kernels('c', e, 0.05);
      k.pulsed_beam = pulsed == 1;
      k.window_centre = 1.25;
      k.pulse_length = 1.0;
      for (int images = 1; images <= 2; ++images) {
        const SpaceChargeSum2d s{k, mesh, run, tubes, true, 1, images};
        for (const Point2& p : points) {
          const double r = std::abs(p[0]);
          Point2 E{};
          double V = 0.0;
          for (int t = 1; t <= run.tube_count; ++t) {
            const double q = run.charge[static_cast<std::size_t>(t)];
            if (!(std::abs(q) > 1.0e-24)) continue;
            for (int l = 1; l <= images; ++l) {
              const double z = l == 1 ? p[1] : -p[1];
              V += q * POT_CYL_TUBE(k, {p[0], z}, tubes[t]);
              Point2 f{};
              FIELD_CYL_TUBE(k, f, {r, z}, tubes[t]);
              if (l == 2) f[1] = -f[1];
              E[0] += q * f[0];
              E[1] += q * f[1];
            }
          }
          if (p[0] < 0.0) E[0] = -E[0];
          Point2 got{};
          SPCH_E(s, p, got);
          tally(k, s, p);
          EXPECT_EQ(got[0], E[0] * coulomb_factor) << e << " " << pulsed << " " << p[0] << " " << p[1];
          EXPECT_EQ(got[1], E[1] * coulomb_factor) << e << " " << pulsed << " " << p[0] << " " << p[1];
          EXPECT_EQ(SPCH_V(s, p), V * coulomb_factor) << e << " " << pulsed << " " << p[0] << " " << p[1];
        }
      }
    }
  }
  for (int f = 0; f < 9; ++f) EXPECT_GT(forms[f], 0) << "form " << f;
}

}  // namespace
}  // namespace tyx::run2d
