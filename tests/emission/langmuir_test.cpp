// The Langmuir solution package against Langmuir's theory of the planar
// diode with Maxwellian emission velocities: the first integral of Poisson's
// equation, (d eta / d xi)^2 = e^eta - 1 -+ (e^eta erf sqrt(eta) - 2 sqrt(eta/pi))
// (upper sign on the anode side), and Poisson's equation itself,
// d^2 eta / d xi^2 = (1/2) e^eta (1 -+ erf sqrt(eta)).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "emission/langmuir.hpp"
#include "tests/emission/langmuir_rows.hpp"
#include "tests/support/recording_ui.hpp"

namespace tyx {
namespace {

struct LangmuirFixture : ::testing::Test {
  testing::RecordingUserInterface ui;
  Session session{ui};
  LangmuirPackage package{session, test::langmuir_eta, test::langmuir_xi};
};

// xi of Langmuir's first integral at signed eta, by Simpson's rule in u =
// sqrt(t), which removes the 1/sqrt(t) singularity at the minimum.
double langmuir_xi_by_quadrature(double eta) {
  const bool anode = eta > 0.0;
  const double a = std::abs(eta);
  auto integrand = [&](double u) {
    if (u == 0.0) return 2.0;
    const double t = u * u;
    // The anode side written with erfc, which keeps e^t (1 - erf) exact for large t.
    const double g = anode ? std::exp(t) * std::erfc(u) - 1.0 + 2.0 * std::sqrt(t / M_PI)
                           : std::expm1(t) + std::exp(t) * std::erf(u) - 2.0 * std::sqrt(t / M_PI);
    return 2.0 * u / std::sqrt(g);
  };
  const int n = 4000;
  const double upper = std::sqrt(a);
  const double h = upper / n;
  double sum = integrand(0.0) + integrand(upper);
  for (int i = 1; i < n; ++i) sum += (i % 2 == 1 ? 4.0 : 2.0) * integrand(i * h);
  const double xi = sum * h / 3.0;
  return anode ? xi : -xi;
}

// Poisson's equation in Langmuir's variables: d^2|eta|/d xi^2 at signed eta.
double langmuir_curvature(double signed_eta) {
  const double a = std::abs(signed_eta);
  if (signed_eta > 0.0) return 0.5 * std::exp(a) * std::erfc(std::sqrt(a));
  return 0.5 * std::exp(a) * (1.0 + std::erf(std::sqrt(a)));
}

// The etas where the interpolation changes its centre row, or joins an
// asymptotic form: halfway between rows, and the ends of the join windows.
std::vector<double> curve_switches() {
  std::vector<double> s;
  for (double e = -2.9; e < -1.6; e += 0.2) s.push_back(e);
  for (double e : {-0.95, -0.85, -0.75}) s.push_back(e);
  for (int j = 3; j <= 18; ++j) s.push_back(-0.5 + (j - 0.5) / 20.0);
  for (double e : {0.75, 0.85, 0.95}) s.push_back(e);
  for (double e = 1.7; e < 3.6; e += 0.2) s.push_back(e);
  for (double e : {5.25, 5.75, 6.25, 6.75}) s.push_back(e);
  for (double e : {-3.09, -2.99, -1.2, -0.5, 0.5, 1.2, 4.0, 7.875, 8.0}) s.push_back(e);
  return s;
}

TEST_F(LangmuirFixture, TableRowsSolveLangmuirsFirstIntegral) {
  for (std::size_t r = 0; r < test::langmuir_eta.size(); ++r) {
    const double eta = test::langmuir_eta[r];
    if (eta == 0.0) {
      EXPECT_EQ(test::langmuir_xi[r], 0.0);
      continue;
    }
    EXPECT_NEAR(test::langmuir_xi[r], langmuir_xi_by_quadrature(eta), 5e-4) << "row " << r + 1 << " eta " << eta;
  }
}

TEST_F(LangmuirFixture, XiEtaPassesThroughTheRowsAndJoinsTheAsymptoticForms) {
  EXPECT_EQ(XI_ETA(package, 0.0), 0.0);
  EXPECT_NEAR(XI_ETA(package, 1.0), 2.3522, 1e-12);
  for (std::size_t r = 0; r < test::langmuir_eta.size(); ++r) {
    EXPECT_NEAR(XI_ETA(package, test::langmuir_eta[r]), test::langmuir_xi[r], 2e-4) << "row " << r + 1;
  }
  struct Boundary {
    double eta, xi;
  };
  for (const Boundary& b : {Boundary{-1.2, -1.7081}, {-0.5, -1.2173}, {0.5, 1.5936}, {1.2, 2.611}, {4.0, 5.3274}}) {
    EXPECT_EQ(XI_ETA(package, b.eta), b.xi);
  }
  EXPECT_NEAR(XI_ETA(package, -3.0), XI_APPROX1(package, -3.0), 1e-4);
  EXPECT_NEAR(XI_ETA(package, -3.0), -2.2338, 1e-4);
  EXPECT_EQ(XI_ETA(package, -4.0), XI_APPROX1(package, -4.0));
  EXPECT_EQ(XI_ETA(package, 9.0), XI_APPROX2(package, 9.0));
  // Between the rows the curve follows Langmuir's solution to the table's
  // accuracy away from the minimum (where xi grows like sqrt(eta)).
  for (double eta : {-3.3, -2.5, -1.9, -1.05, -0.42, 0.43, 0.65, 1.3, 2.7, 4.25, 7.25, 12.0, 40.0}) {
    EXPECT_NEAR(XI_ETA(package, eta), langmuir_xi_by_quadrature(eta), 1.5e-3) << "eta " << eta;
  }
}

TEST_F(LangmuirFixture, XiEtaIsContinuousAndIncreasingAcrossEverySwitch) {
  for (double s : curve_switches()) {
    const double below = XI_ETA(package, s - 1e-9);
    const double above = XI_ETA(package, s + 1e-9);
    EXPECT_NEAR(below, above, 1e-6) << "switch at eta " << s;
    double previous = XI_ETA(package, s - 0.03);
    for (double eta = s - 0.03 + 1e-4; eta < s + 0.03; eta += 1e-4) {
      const double xi = XI_ETA(package, eta);
      EXPECT_GT(xi, previous) << "eta " << eta;
      previous = xi;
    }
  }
  // Increasing over the whole range.
  double previous = XI_ETA(package, -6.0);
  for (double eta = -6.0 + 1e-3; eta < 60.0; eta += 1e-3) {
    const double xi = XI_ETA(package, eta);
    ASSERT_GT(xi, previous) << "eta " << eta;
    previous = xi;
  }
}

TEST_F(LangmuirFixture, EtaXiInvertsXiEtaEverywhere) {
  auto expect_inverse = [&](double xi) {
    const double eta = ETA_XI(package, xi);
    EXPECT_LE(std::abs(XI_ETA(package, eta) - xi), 1e-7 * (std::abs(xi) + 0.1)) << "xi " << xi << " eta " << eta;
  };
  for (double xi = -2.553; xi < 60.0; xi += 0.0025) expect_inverse(xi);
  // Across each switch of the curve, and across xi = -2.0 and 50 where the
  // closed forms used to take over.
  std::vector<double> at = {-2.0, 50.0};
  for (double s : curve_switches()) at.push_back(XI_ETA(package, s));
  for (double centre : at) {
    for (double xi = centre - 0.01; xi <= centre + 0.01; xi += 2e-4) expect_inverse(xi);
  }
  EXPECT_EQ(ETA_XI(package, 0.0), 0.0);
  EXPECT_EQ(ETA_XI(package, 5e-8), 0.0);
  // No continuity jump at -2.0 (the one-term form alone jumped by 0.09).
  EXPECT_NEAR(ETA_XI(package, -2.0 - 1e-9), ETA_XI(package, -2.0), 1e-5);
  // Below the cathode-side limit the inverse is taken at -2.5538.
  EXPECT_EQ(ETA_XI(package, -2.6), ETA_XI(package, -2.5538));
  EXPECT_LT(ETA_XI(package, -2.5538), -19.0);
}

TEST_F(LangmuirFixture, DelEtaXiFollowsPoissonsEquation) {
  EXPECT_EQ(DEL_ETA_XI(package, 0.0), 0.51);
  struct Band {
    double from, to, tolerance;
  };
  // Far cathode side and anode side as the asymptotic forms and the
  // differences give them; the band from -2.25 to -1.0 is where the jump of
  // the inverse at -2.0 used to put the curvature out by up to a factor 2.2.
  for (const Band& band : {Band{-2.5538, -2.25, 0.005}, Band{-2.25, -1.0, 0.015}, Band{1.5, 50.0, 0.02}}) {
    double worst = 0.0;
    for (double xi = band.from; xi <= band.to; xi += 0.005) {
      const double expected = langmuir_curvature(ETA_XI(package, xi));
      const double relative = std::abs(DEL_ETA_XI(package, xi) / expected - 1.0);
      worst = std::max(worst, relative);
    }
    EXPECT_LT(worst, band.tolerance) << "band " << band.from << " .. " << band.to;
  }
  // Continuous where the analytic form gives way to the differences.
  EXPECT_NEAR(DEL_ETA_XI(package, -2.2 - 1e-9) / DEL_ETA_XI(package, -2.2), 1.0, 0.01);
  EXPECT_NEAR(DEL_ETA_XI(package, 8.1 + 1e-9) / DEL_ETA_XI(package, 8.1), 1.0, 0.01);
}

TEST_F(LangmuirFixture, PolintReproducesACubicAndEstimatesItsError) {
  const std::vector<double> x{0.0, 1.0, 2.0, 3.0, 4.0};
  std::vector<double> y;
  for (double v : x) y.push_back(v * v * v - 2.0 * v + 1.0);
  double value = 0.0;
  double error = 1.0;
  POLINT2(x, y, 5, 2.5, value, error);
  EXPECT_NEAR(value, 2.5 * 2.5 * 2.5 - 5.0 + 1.0, 1e-12);
  EXPECT_NEAR(error, 0.0, 1e-12);  // the quartic term is zero
  POLINT2(x, y, 3, 1.2, value, error);  // the quadratic through the first three
  EXPECT_NEAR(value, 3.0 * 1.2 * 1.2 - 4.0 * 1.2 + 1.0, 1e-12);
}

TEST_F(LangmuirFixture, StopsEndTheRunThroughTheErrorPath) {
  EXPECT_THROW(XI_APPROX1(package, -2.0), RunAborted);
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_EQ(ui.error_text(0), "eta.gt.-2.5");
  EXPECT_EQ(session.flags.abort_run, 1);
  EXPECT_THROW(XI_APPROX2(package, 7.0), RunAborted);
  EXPECT_EQ(ui.error_text(1), "eta.lt.7.5");
  EXPECT_THROW(ETA_XI(package, std::numeric_limits<double>::quiet_NaN()), RunAborted);
  ASSERT_EQ(ui.errors.size(), 3u);
  EXPECT_EQ(ui.error_text(2).rfind("eta_xi function fails, xi = ", 0), 0u) << ui.error_text(2);
}

}  // namespace
}  // namespace tyx
