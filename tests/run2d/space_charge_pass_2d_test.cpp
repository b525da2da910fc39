// ADD_SPACECHARGE of tyx2d: nothing without space charge, the option lines
// on the first tracing only, the end of the iterations, the outer virtual
// charges cleared, and the damping of a cathode's total charge.
#include <gtest/gtest.h>

#include <fstream>

#include "run2d/space_charge_pass_2d.hpp"
#include "tests/support/recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::run2d {
namespace {

struct Pass {
  tyx::testing::ScratchDir dir;
  tyx::testing::RecordingUserInterface ui;
  Session session{ui};
  SpaceChargeState2d sc;
  DepositPieces2d pieces;
  std::vector<StoredRayPoint> points{{1.0, 0.0, 0.0, 0.0}, {1.0, 2.0, 1e-6, 0.0}, {1.2, 4.0, 2e-6, 0.0}};
  std::vector<int> ends{3};
  int last_iteration = 10000;
  int finished = 0;
  SpaceChargeOptionsOut2d out;
  SpaceChargePass2d a;

  explicit Pass(const std::string& text) {
    const std::string path = dir.file("in.dat");
    std::ofstream(path) << text;
    session.units.open(channel::input_data, path, {fio::OpenStatus::old});
    a.space_charge_on = 1;
    a.last_iteration = &last_iteration;
    a.iterations_finished = &finished;
    a.options_out = &out;
    a.deposit.points = points;
    a.deposit.ends = ends;
    a.deposit.ray_count = 1;
    a.deposit.current = [](int) { return 2.0; };
  }
  void run(int iteration) {
    a.iteration_counter = iteration;
    ADD_SPACECHARGE(session, sc, a, pieces);
  }
  std::string next() {
    std::string line;
    session.units.read_record(channel::input_data, line);
    return line;
  }
};

TEST(SpaceChargePass2d, NothingWithoutSpaceCharge) {
  Pass p("0.5\nnext\n");
  p.a.space_charge_on = 0;
  p.run(0);
  EXPECT_EQ(p.next(), "0.5");
  EXPECT_EQ(p.sc.mesh.spacing, 0.0);
}

TEST(SpaceChargePass2d, OptionsOnTheFirstTracingAndTheEndOfTheIterations) {
  Pass p("0.5\nnot f\nf\nnext\n");
  p.run(0);
  EXPECT_EQ(p.sc.mesh.spacing, 0.5);
  EXPECT_EQ(p.finished, 0);
  EXPECT_EQ(p.next(), "not f");  // left for the next reader
  EXPECT_NEAR(p.sc.run.charge[0] + [&] {
    double s = 0.0;
    for (int i = 1; i <= p.sc.mesh.cell_count; ++i) s += p.sc.run.charge[static_cast<std::size_t>(i)];
    return s;
  }(), 0.001 * 2e-6 * 2.0, 1e-20);
  p.run(1);  // the line "f" ends the iterations and is used up
  EXPECT_EQ(p.finished, 1);
  EXPECT_EQ(p.next(), "next");
  p.last_iteration = 1;
  p.run(1);
  EXPECT_EQ(p.last_iteration, 0);
}

TEST(SpaceChargePass2d, OuterVirtualChargesClearedAndTheTotalDamped) {
  Pass p("0.5\n");
  p.last_iteration = 5;
  std::vector<double> charges(20, 1.0);
  p.a.segment_charges = charges;
  p.a.segment_count = 4;
  p.a.cathode_segments = 2;
  p.a.interpolation_points = 5;
  p.a.inner_points = 2;
  p.a.outer_points = 3;
  p.a.space_charge_limited = true;
  int law_calls = 0;
  p.a.emission_law = [&](int) { return ++law_calls, 0; };
  double total = 0.0;
  double previous = 0.0;
  p.a.cathode_total = &total;
  p.a.previous_cathode_total = &previous;
  p.a.cathode_damping = 0.5;
  p.run(0);
  // Segments 4 + 2 + (k - 1) 5 + b for k = 1, 2 and b = 1..3.
  for (int s = 1; s <= 20; ++s) {
    const bool outer = (s >= 7 && s <= 9) || (s >= 12 && s <= 14);
    EXPECT_EQ(charges[static_cast<std::size_t>(s - 1)], outer ? 0.0 : 1.0) << s;
  }
  EXPECT_EQ(law_calls, 1);
  const double Q = 0.001 * 2e-6 * 2.0;
  EXPECT_DOUBLE_EQ(total, Q);
  // Later: from R towards Q by 1 - D, at most (2 - D) R.
  total = 0.2 * Q;
  p.run(1);
  EXPECT_DOUBLE_EQ(total, 1.5 * 0.2 * Q);  // capped: 0.6 Q would pass (2 - D) R
  EXPECT_DOUBLE_EQ(previous, 0.2 * Q);
  p.a.deposit.current = [](int) { return -2.0; };  // negative charges: the same rule
  total = -0.8 * Q;
  previous = -1.2 * Q;
  p.run(2);
  EXPECT_DOUBLE_EQ(total, 0.5 * -Q + 0.5 * -Q);
}

// The charge the next tracing feels is the damped total: a pass that emitted
// four times the previous charge leaves (2 - D) times it in the cells, a
// first pass its own charge.
TEST(SpaceChargePass2d, CellsHoldTheDampedCathodeCharge) {
  Pass p("0.5\n");
  p.last_iteration = 5;
  p.a.space_charge_limited = true;
  double total = 0.0;
  double previous = 0.0;
  p.a.cathode_total = &total;
  p.a.previous_cathode_total = &previous;
  p.a.cathode_damping = 0.5;
  const auto cells = [&p] {
    double s = 0.0;
    for (int i = 0; i <= p.sc.mesh.cell_count; ++i) s += p.sc.run.charge[static_cast<std::size_t>(i)];
    return s;
  };
  const double Q = 0.001 * 2e-6 * 2.0;
  p.run(0);
  EXPECT_NEAR(cells(), Q, 1e-12 * Q);
  total = 0.25 * Q;
  p.run(1);
  EXPECT_NEAR(cells(), 1.5 * 0.25 * Q, 1e-12 * Q);
  total = 0.8 * Q;
  previous = 1.6 * Q;  // R = 1.2 Q: the total moves half way from it to Q
  p.run(2);
  EXPECT_NEAR(cells(), 1.1 * Q, 1e-12 * Q);
  EXPECT_NEAR(total, 1.1 * Q, 1e-12 * Q);
}

}  // namespace
}  // namespace tyx::run2d
