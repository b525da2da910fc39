#include "fields2d/focal_properties.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "lens_test_tables.hpp"

namespace tyx::fields2d {
namespace {

LensResults run_cyl(LensAxialTables& t, int n, double z1, double dz, int P, LensSession* out = nullptr) {
  LensResults r;
  LensSession local;
  LensSession& s = out != nullptr ? *out : local;
  FOCAL_CYL(s.session, LensOutputForm{}, t, n, z1, dz, r.f, r.cs, r.g, r.cc, r.ptz, P);
  return r;
}

LensResults run_pla(LensAxialTables& t, int n, double z1, double dz, int P) {
  LensResults r;
  FOCAL_PLA(t, n, z1, dz, r.f, r.cs, r.g, P);
  return r;
}

TEST(FocalProperties, FieldFreeRangeDoesNotFocus) {
  auto t = std::make_unique<LensAxialTables>();
  const int n = 101;
  fill_lens_set(*t, 3, n, -10.0, 0.2, [](double) { return 500.0; }, [](double) { return 0.0; });
  const LensResults c = run_cyl(*t, n, -10.0, 0.2, 1);
  EXPECT_EQ(c.f[1], -1e10);
  for (double v : c.cs) EXPECT_EQ(v, 1e10);
  for (double v : c.cc) EXPECT_EQ(v, 1e10);
  for (double v : c.g) EXPECT_EQ(v, 1e10);
  EXPECT_EQ(c.ptz, 1e10);
  const LensResults p = run_pla(*t, n, -10.0, 0.2, 1);
  EXPECT_EQ(p.f[1], -1e10);
  for (double v : p.cs) EXPECT_EQ(v, 1e10);
  for (double v : p.g) EXPECT_EQ(v, 1e10);
}

// The thin-lens limit of the paraxial ray equation: for a weak lens with
// equal potentials at both ends, 1/f = (3/16) of the integral of
// (Phi'/Phi)^2 dz (rotational symmetry).
TEST(FocalProperties, WeakLensApproachesTheThinLensLimit) {
  struct Case {
    double eps;
    double tolerance;
  };
  auto t = std::make_unique<LensAxialTables>();
  const int n = 2401;
  const double z1 = -60.0, dz = 0.05;
  for (const Case c : {Case{0.05, 0.01}, Case{0.025, 0.001}}) {
    GaussianLens lens;
    lens.eps = c.eps;
    lens.fill(*t, 3, n, z1, dz);
    const double I = lens.integral_of_u_squared();
    const LensResults rc = run_cyl(*t, n, z1, dz, 0);
    const double f_cyl = 1.0 / (3.0 / 16.0 * I);
    EXPECT_NEAR(rc.f[1], f_cyl, c.tolerance * f_cyl) << c.eps;
    EXPECT_NEAR(rc.f[0], rc.f[1], c.tolerance * f_cyl) << c.eps;
    // The focal points lie about f from the lens centre on either side.
    EXPECT_NEAR(rc.f[3], f_cyl, 2.0 * lens.a + c.tolerance * f_cyl) << c.eps;
    EXPECT_NEAR(rc.f[2], f_cyl, 2.0 * lens.a + c.tolerance * f_cyl) << c.eps;
  }
}

// The paraxial ray equation in its own form, x'' + (Phi'/2Phi) x' +
// (Phi''/(k Phi)) x = 0 (k = 2 planar, 4 rotational, non-relativistic),
// integrated by classical Runge-Kutta with a fine step from x = 1, x' = 0:
// f2 = -1 / x' at the end.
double runge_kutta_image_focal_length(const GaussianLens& lens, double k, double z1, double z2) {
  auto d2phi = [&](double z) {
    const double u = (z - lens.c) / lens.a;
    return lens.V0 * lens.eps * std::exp(-u * u) * (4.0 * u * u - 2.0) / (lens.a * lens.a);
  };
  auto accel = [&](double z, double x, double xp) {
    const double phi = lens.phi(z);
    return -(lens.dphi(z) / (2.0 * phi)) * xp - d2phi(z) / (k * phi) * x;
  };
  const int m = 40000;
  const double h = (z2 - z1) / m;
  double x = 1.0, xp = 0.0, z = z1;
  for (int i = 0; i < m; ++i) {
    const double k1x = xp, k1v = accel(z, x, xp);
    const double k2x = xp + 0.5 * h * k1v, k2v = accel(z + 0.5 * h, x + 0.5 * h * k1x, xp + 0.5 * h * k1v);
    const double k3x = xp + 0.5 * h * k2v, k3v = accel(z + 0.5 * h, x + 0.5 * h * k2x, xp + 0.5 * h * k2v);
    const double k4x = xp + h * k3v, k4v = accel(z + h, x + h * k3x, xp + h * k3v);
    x += h / 6.0 * (k1x + 2.0 * k2x + 2.0 * k3x + k4x);
    xp += h / 6.0 * (k1v + 2.0 * k2v + 2.0 * k3v + k4v);
    z += h;
  }
  return -1.0 / xp;
}

TEST(FocalProperties, StrongLensAgreesWithTheUntransformedRayEquation) {
  auto t = std::make_unique<LensAxialTables>();
  const int n = 2401;
  const double z1 = -60.0, dz = 0.05;
  GaussianLens lens;
  lens.eps = 0.5;
  lens.fill(*t, 3, n, z1, dz);
  const double z2 = z1 + (n - 1) * dz;
  const double f_pla = runge_kutta_image_focal_length(lens, 2.0, z1, z2);
  EXPECT_NEAR(run_pla(*t, n, z1, dz, 0).f[1], f_pla, 1e-4 * std::fabs(f_pla));
  // The rotational integrator corrects the potential relativistically
  // (about 1e-4 at 100 V).
  const double f_cyl = runge_kutta_image_focal_length(lens, 4.0, z1, z2);
  EXPECT_NEAR(run_cyl(*t, n, z1, dz, 0).f[1], f_cyl, 1e-3 * std::fabs(f_cyl));
}

// A lens centred at z = +10 traversed toward -z is the mirror image of one
// centred at -10 traversed toward +z: the same values in Z = -z.
TEST(FocalProperties, ReversedTravelUsesTheCoordinateAlongTheTravel) {
  auto a = std::make_unique<LensAxialTables>();
  auto b = std::make_unique<LensAxialTables>();
  const int n = 1201;
  GaussianLens forward;
  forward.eps = 0.2;
  forward.c = -10.0;
  GaussianLens backward = forward;
  backward.c = 10.0;
  forward.fill(*a, 3, n, -70.0, 0.1);
  backward.fill(*b, 3, n, 70.0, -0.1);
  const LensResults ra = run_cyl(*a, n, -70.0, 0.1, 1);
  const LensResults rb = run_cyl(*b, n, 70.0, -0.1, 1);
  for (int j = 0; j < 4; ++j) EXPECT_NEAR(ra.f[j], rb.f[j], 1e-9 * std::fabs(ra.f[j]) + 1e-9) << j;
  for (int j = 0; j < 5; ++j) EXPECT_NEAR(ra.cs[j], rb.cs[j], 1e-7 * std::fabs(ra.cs[j]) + 1e-9) << j;
  EXPECT_LT(ra.f[3], 1e9);
  // The image-side focal point of the lens at -10 lies beyond it.
  EXPECT_GT(ra.f[3], -10.0);
}

TEST(FocalProperties, AberrationValuesAreFiniteAndOnlyAskedForAboveLevelZero) {
  auto t = std::make_unique<LensAxialTables>();
  const int n = 1202;  // n - 1 not a multiple of 4: the weights stay as defined
  GaussianLens lens;
  lens.eps = 0.3;
  lens.fill(*t, 3, n, -60.0, 0.1);
  LensResults r0;
  r0.cs = {7.0, 7.0, 7.0, 7.0, 7.0};
  LensSession out;
  FOCAL_CYL(out.session, LensOutputForm{}, *t, n, -60.0, 0.1, r0.f, r0.cs, r0.g, r0.cc, r0.ptz, 0);
  for (double v : r0.cs) EXPECT_EQ(v, 7.0);
  const LensResults r1 = run_cyl(*t, n, -60.0, 0.1, 1);
  for (double v : r1.cs) EXPECT_TRUE(std::isfinite(v));
  for (double v : r1.cc) EXPECT_TRUE(std::isfinite(v));
  for (double v : r1.g) EXPECT_TRUE(std::isfinite(v));
  EXPECT_TRUE(std::isfinite(r1.ptz));
  // Spherical aberration of an electrostatic lens is positive (Scherzer).
  EXPECT_GT(r1.cs[4], 0.0);
  EXPECT_GT(r1.cc[2], 0.0);
  const LensResults rp = run_pla(*t, n, -60.0, 0.1, 1);
  for (double v : rp.cs) EXPECT_TRUE(std::isfinite(v));
}

TEST(FocalProperties, DerivativeTableOnlyAboveLevelTwo) {
  auto t = std::make_unique<LensAxialTables>();
  const int n = 201;
  GaussianLens lens;
  lens.eps = 0.3;
  lens.fill(*t, 3, n, -20.0, 0.2);
  LensSession s2;
  run_cyl(*t, n, -20.0, 0.2, 2, &s2);
  EXPECT_TRUE(s2.info.empty());
  LensSession s3;
  run_cyl(*t, n, -20.0, 0.2, 3, &s3);
  // Heading, n rows and the empty lines of "(//)".
  ASSERT_EQ(s3.info.size(), static_cast<std::size_t>(n + 4));
  EXPECT_EQ(s3.info[0], "z, potential, 1st, 2nd and 3rd derivatives, with respect to z, in m");
  EXPECT_EQ(s3.info[1].size(), 70u);
  EXPECT_NE(s3.ray_text().find("All lengths are in metres."), std::string::npos);
}

}  // namespace
}  // namespace tyx::fields2d
