// A planar diode (cathode z = 0 at 0 V, anode z = D at V) carrying the
// Child current: rays of the Child law's motion, deposited as tubes and as
// cells, give the Child potential V (z / D)^(4/3) on the axis within 1 %.
// The plates are grounded planes, taken by their images; the beam is a
// quarter in x > 0, y > 0 with the planes x = 0 and y = 0 as ray symmetry
// planes, wide enough (4 D) that the axis sees a one-dimensional diode.
#include <gtest/gtest.h>

#include <cmath>

#include "spacecharge3d/space_charge.hpp"
#include "tests/spacecharge3d/space_charge_test_support.hpp"
#include "tests/support/recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::space_charge_testing {
namespace {

constexpr double D = 1.0;      // mm
constexpr double V = 1000.0;   // V
constexpr double q_over_m = 175880500000.0;  // C/kg
constexpr double eps0 = 1.0 / (4.0 * M_PI * k_coulomb);  // F/m, as the Coulomb factor has it

// The potential of the diode on its axis: the applied field and the space
// charge between the grounded plates z = 0 and z = D (images of opposite
// sign mirrored in z = 0, and all of them repeated every 2 D).
double diode_potential(const SpaceChargeState& sc, double z) {
  const SymmetryIntegers S{1, 1, 0, 0};
  double phi = 0.0;
  for (int k = -40; k <= 40; ++k) {
    const double zk = z - 2.0 * k * D;
    phi += SPCH_V(sc, {0.0, 0.0, zk}, S) - SPCH_V(sc, {0.0, 0.0, -zk}, S);
  }
  return V * z / D + phi;
}

SpaceChargeState child_beam(int tubes, double size) {
  tyx::testing::ScratchDir dir;
  tyx::testing::RecordingUserInterface ui;
  Session session(ui);
  const std::string input = (dir.path / "input.dat").string();
  tyx::testing::make_file(input, std::to_string(size) + "\nnext\n");
  session.units.open(channel::input_data, input, {.status = fio::OpenStatus::old});
  SpaceChargeState sc;
  sc.run.space_charge_on = 1;
  sc.run.tube_method = tubes;
  sc.field.field_inaccuracy = 3.0e-5;
  auto pass = std::make_unique<RayPassState>();
  pass->input_unit = channel::input_data;
  RayStartData points;
  // Child: J = (4 eps0 / 9) sqrt(2 e / m) V^1.5 / D^2 (A/m^2, D in m), here
  // in mA/mm^2 (x 1e3 x 1e-6); the motion z = D (t / T)^3, T = 3 D / v0.
  const double J = 4.0 * eps0 / 9.0 * std::sqrt(2.0 * q_over_m) * std::pow(V, 1.5) / (D * D * 1.0e-6) * 1.0e-3;
  const double v0 = std::sqrt(2.0 * q_over_m * V);  // m/s = mm/ms
  const double w = 0.1;  // ray spacing, mm
  const int across = 20;  // 2 mm of the half-width
  const int steps = 20;
  for (int i = 0; i < across; ++i) {
    for (int j = 0; j < across; ++j) {
      const double x = (i + 0.5) * w;
      const double y = (j + 0.5) * w;
      for (int s = 0; s <= steps; ++s) {
        const double f = static_cast<double>(s) / steps;
        const double z = D * f * f * f;
        const double t = 3.0 * D * f / v0;
        points.add_point({x, y, z, t, 0.0, 0.0, v0 * f * f});
      }
      points.end_ray();
      const int n = points.ray_count;
      pass->ray_currents(1, n) = -J * w * w;
      pass->ray_currents(2, n) = -J * w * w;
    }
  }
  pass->set_ray_count = points.ray_count;
  auto pieces = std::make_unique<DepositPieces>();
  int pass_count = 0;
  const std::array<int, 4> S{1, 1, 0, 0};
  std::array<int, 4> planes{0, 0, 0, 0};
  double A = 0.0;
  double B = 0.0;
  int finish = 0;
  std::vector<double> charges(10, 0.0);
  SpaceChargeDepositCall call{.pass_count = pass_count,
                              .ray_symmetries = S,
                              .pass = *pass,
                              .points = points,
                              .segment_count = 0,
                              .segment_charges = charges,
                              .pieces = *pieces,
                              .cathode_total = A,
                              .previous_cathode_total = B,
                              .finish = finish,
                              .reflection_planes = planes};
  ADD_SPACECHARGE(session, sc, call);
  session.units.close_all();
  return sc;
}

TEST(ChildDiode, TubesOfTheChildCurrentGiveTheChildPotential) {
  const SpaceChargeState sc = child_beam(1, 0.1);
  ASSERT_EQ(sc.run.tube_count, 400 * 20);
  for (double z : {0.2, 0.4, 0.6, 0.8}) {
    EXPECT_NEAR(diode_potential(sc, z) / (V * std::pow(z / D, 4.0 / 3.0)), 1.0, 0.01) << z;
  }
  // Without the space charge the potential would be the applied V z / D.
  EXPECT_GT(V * 0.2 / D / (V * std::pow(0.2, 4.0 / 3.0)), 1.5);
}

TEST(ChildDiode, CellsOfTheChildCurrentGiveTheChildPotential) {
  const SpaceChargeState sc = child_beam(0, 0.1);
  for (double z : {0.2, 0.4, 0.6, 0.8}) {
    EXPECT_NEAR(diode_potential(sc, z) / (V * std::pow(z / D, 4.0 / 3.0)), 1.0, 0.01) << z;
  }
}

}  // namespace
}  // namespace tyx::space_charge_testing
