// The time of flight from a Langmuir cathode to the ray's start point: in
// the first pass uniform acceleration from the normal emission energy E0 to
// E0 + V (d over the mean of the two speeds), in later passes the sum of
// (d / N) / v(x_k) over the Langmuir potential at the midpoints x_k of N
// layers. Where the potential across the start gap is small beside E0 both
// are d / v0, the time at the constant speed v0 of E0.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "emission/emission_formulas.hpp"
#include "emission/xi_eta_table.hpp"
#include "tests/support/recording_ui.hpp"

namespace tyx {
namespace {

constexpr double start_time_charge_to_mass = 1.758805e11;  // |q/m| of the electron, C/kg
constexpr double start_time_electron_kg = 9.109534e-31, start_time_electron_coulomb = 1.602189e-19;

TEST(LangmuirStartTime, LaterPassesTakeTheTimeOfFlightAcrossTheStartGap) {
  testing::RecordingUserInterface ui;
  Session session{ui};
  const LangmuirPackage package{session, xi_eta_arguments, xi_eta_values};
  const double eps = 1.0 / (8.987552e9 * 28.274337);
  ChildGap gap;
  gap.K = std::sqrt(2.0 * start_time_charge_to_mass) * eps * 1000.0;
  gap.eps = eps;
  gap.mass = start_time_electron_kg;
  gap.area = 1.0;
  gap.d = 0.1;
  double maximum_density = 1e10;
  const LangmuirGap g{.package = package,
                      .gap = gap,
                      .kT = 0.1,
                      .J0 = -1e4,  // far above what the gap carries: a potential minimum
                      .CL = 266036.12 * std::pow(start_time_charge_to_mass, -0.25) / 31.622776601683793,
                      .CT = std::sqrt(6.28318 / start_time_charge_to_mass),
                      .inner_layers = 3,
                      .maximum_density = maximum_density};
  const double E0 = 1000.0;  // eV, beside which the 2 V across the gap is small
  const double V = 2.0;
  const double v0 = std::sqrt(2.0 * start_time_electron_coulomb * E0 / start_time_electron_kg);  // m/s, i.e. mm/ms
  const double t_constant = gap.d / v0;
  std::vector<double> W(3, 1.0), inner(3, 0.0), all(3, 0.0);
  int emitting = 0;
  const LangmuirEmission first = langmuir_emission(g, V, -1e5, 1e-4, 'b', E0, 0, true, emitting, W, inner, all);
  const LangmuirEmission later = langmuir_emission(g, V, first.current, 1e-4, 'b', E0, 1, true, emitting, W, inner, all);
  ASSERT_GT(std::abs(later.current), 0.0);
  EXPECT_LT(later.minimum, 0.0);  // a potential minimum below the cathode for electrons
  EXPECT_NEAR(first.time, t_constant, 2e-3 * t_constant);
  EXPECT_NEAR(later.time, t_constant, 2e-3 * t_constant);
  EXPECT_NEAR(later.time, first.time, 2e-3 * t_constant);
}

}  // namespace
}  // namespace tyx
