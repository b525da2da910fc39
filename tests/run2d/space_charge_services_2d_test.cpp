// The run loop's space charge on the program's services: a beam of straight
// rays deposited through ADD_SPACECHARGE, its field bound to the run's
// point fields, against closed forms that need no electrodes: the potential
// of a uniform round beam between its axis and a wall at radius b, and the
// field at the edge of a uniform sheet beam. Also the iterations of a run
// whose later passes feel the deposit of the earlier ones.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "fields2d/point_field_2d.hpp"
#include "run2d/run_loop_2d.hpp"
#include "tests/run2d/run2d_harness.hpp"
#include "tests/support/recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/text_lines.hpp"

namespace tyx::run2d_testing {
namespace {

using namespace tyx::run2d;
using tyx::testing::make_file;
using tyx::testing::RecordingUserInterface;
using tyx::testing::ScratchDir;

constexpr double eps0 = 8.8541878128e-12;
constexpr double speed = 1.0e7;  // m/s, which is mm/ms
constexpr double beam_length = 400.0;
// The beam current: 1 mA (ray currents are in mA), 1e-3 A in the closed forms.
constexpr double current_mA = 1.0;
constexpr double current = 1.0e-3;

// A beam of `rays` straight rays along z from 0 to beam_length in steps of
// 5 mm, at the given positions of coordinate 1, each carrying current/rays.
void put_beam(RunLoop2D& loop, const std::vector<double>& positions) {
  rays2d::RaySetRecords& r = loop.rays;
  r.plot_points.clear();
  r.ray_count = static_cast<int>(positions.size());
  for (int i = 1; i <= r.ray_count; ++i) {
    for (int j = 0; j <= 80; ++j) {
      const double z = beam_length * j / 80.0;
      r.plot_points.push_back({positions[static_cast<std::size_t>(i - 1)], z, z / speed, 0.0});
    }
    r.ray_plot_end[static_cast<std::size_t>(i - 1)] = static_cast<int>(r.plot_points.size());
    r.ray_current(2, i) = current_mA / r.ray_count;
  }
}

// Equal areas of a round beam of radius a (rotational) or equal widths of a
// sheet of half-width a (planar).
std::vector<double> uniform_beam(char kind, double a, int rays) {
  std::vector<double> p;
  for (int i = 0; i < rays; ++i) {
    const double f = (i + 0.5) / rays;
    p.push_back(kind == 'c' ? a * std::sqrt(f) : a * (2.0 * f - 1.0));
  }
  return p;
}

class SpaceChargeServicesTest : public ::testing::Test {
 protected:
  SpaceChargeServicesTest() : old_(std::filesystem::current_path()) { std::filesystem::current_path(dir.path); }
  ~SpaceChargeServicesTest() override {
    session.units.close_all();
    std::filesystem::current_path(old_);
  }

  void set_up(char kind, const std::string& input) {
    state.bind_session(session);
    state.geometry_kind = kind;
    state.geometry.symmetry = {0, 0};
    state.geometry.segment_count = 0;
    state.geometry.reference_length = 10.0;
    state.geometry.system_size = 1000.0;
    state.geometry.planar_constant = 2.0 * std::log(2.0 * state.geometry.system_size);
    state.general.inaccuracy_factor = 3.0;
    state.general.smallest_inaccuracy = 1.0e-7;
    state.general.field_inaccuracy = 3.0e-4 * 3.0;
    state.general.potential_inaccuracy = state.general.field_inaccuracy;
    fields2d::EVAL_THRESHOLDS(state.general, state.thresholds);
    state.particle_constants.particle_mass = electron_mass;
    state.particle_constants.charge_number = -1.0;
    make_file(dir.file("input.dat"), input);
    session.units.open(channel::input_data, "input.dat", {fio::OpenStatus::old});
    session.units.open(channel::ray_output, "rays.out", {fio::OpenStatus::replace});
  }

  // The first deposit of a tracing: cells ('y') or tubes ('Y').
  void deposit(bool tubes) {
    loop.flags.space_charge_on = 1;
    loop.flags.space_charge_tubes = tubes ? 1 : 0;
    state.iteration_counter = 0;
    int finished = 0;
    loop.services->ADD_SPACECHARGE(session, state, loop, finished);
    state.iteration_counter = 1;
  }

  double potential(double c1, double z) { return fields2d::SPCH_V(*state.field, {c1, z}); }
  fields2d::Point2d field(double c1, double z) {
    fields2d::Point2d E{};
    fields2d::SPCH_E(*state.field, {c1, z}, E);
    return E;
  }

  ScratchDir dir;
  RecordingUserInterface ui;
  Session session{ui};
  Run2DState state;
  RunLoop2D loop;

 private:
  std::filesystem::path old_;
};

// A uniform round beam of radius a inside a grounded tube of radius b: the
// axis lies I / (4 pi eps0 v) (1 + 2 ln(b/a)) above the wall. Without the
// tube the same difference lies between the axis and r = b of the free
// beam, far from its ends.
TEST_F(SpaceChargeServicesTest, RoundBeamAxisAboveTheWall) {
  const double a = 2.0, b = 5.0;
  const double expected = current / (4.0 * std::numbers::pi * eps0 * speed) * (1.0 + 2.0 * std::log(b / a));
  for (const bool tubes : {false, true}) {
    SCOPED_TRACE(tubes ? "tubes" : "cells");
    set_up('c', "0.2\n");
    put_beam(loop, uniform_beam('c', a, 80));
    deposit(tubes);
    const double z = 0.5 * beam_length;
    EXPECT_NEAR(potential(0.0, z) - potential(b, z), expected, 0.02 * expected);
    // Gauss outside: E_r = lambda / (2 pi eps0 r), V/mm.
    const double lambda = current / speed;
    EXPECT_NEAR(field(b, z)[0], lambda / (2.0 * std::numbers::pi * eps0 * b * 1e-3) * 1e-3,
                0.02 * lambda / (2.0 * std::numbers::pi * eps0 * b * 1e-3) * 1e-3);
  }
}

// A uniform sheet beam of half-width w (x-z): beside it the field is the
// charge per area over 2 eps0 (the rays' strips reach a cell or tube
// thickness beyond w, so "beside" is at w + 0.2); inside it is linear, and
// the centre lies rho w^2 / (2 eps0) above the edge.
TEST_F(SpaceChargeServicesTest, SheetBeamFieldBesideAndInside) {
  const double w = 1.0;
  for (const bool tubes : {false, true}) {
    SCOPED_TRACE(tubes ? "tubes" : "cells");
    set_up('p', "0.2\n");
    put_beam(loop, uniform_beam('p', w, 80));
    deposit(tubes);
    // A planar ray's current is per mm of y: 1 mA per mm is 1 A/m, and the
    // charge per area (C/m^2) is that over v.
    const double sigma = current_mA / speed;
    const double edge = sigma / (2.0 * eps0) * 1e-3;  // V/mm
    const double z = 0.5 * beam_length;
    EXPECT_NEAR(field(w + 0.2, z)[0], edge, 0.01 * edge);
    EXPECT_NEAR(field(-w - 0.2, z)[0], -edge, 0.01 * edge);
    EXPECT_NEAR(field(0.5 * w, z)[0], 0.5 * edge, 0.01 * edge);
    const double rise = edge * w / 2.0;  // rho w^2 / (2 eps0) = sigma w / (4 eps0)
    EXPECT_NEAR(potential(0.0, z) - potential(w, z), rise, 0.01 * rise);
  }
}

// The tracer's point fields: the deposit's field is part of them from the
// second pass on (space-charge switch 1), not in the first (switch 0); the
// values do not depend on the number of threads.
TEST_F(SpaceChargeServicesTest, PointFieldsOfLaterPassesCarryTheDeposit) {
  set_up('c', "0.2\n");
  put_beam(loop, uniform_beam('c', 2.0, 80));
  deposit(true);
  std::span<double> q(state.segment_charges.data() + 1, 0);
  const fields2d::Point2d p{3.0, 200.0};
  fields2d::Point2d E0{}, E1{};
  fields2d::ELECFIELD(*state.field, 'd', p, E0, 0, q, state.geometry.symmetry, 0);
  fields2d::ELECFIELD(*state.field, 'd', p, E1, 0, q, state.geometry.symmetry, 1);
  EXPECT_EQ(E0[0], 0.0);
  EXPECT_EQ(E1[0], field(p[0], p[1])[0]);
  EXPECT_GT(E1[0], 0.0);
  EXPECT_EQ(fields2d::POTENTIAL(*state.field, 'd', p, 0, q, state.geometry.symmetry, 1), potential(p[0], p[1]));

  std::vector<fields2d::Point2d> serial(200), parallel(200);
  auto sweep = [&](std::vector<fields2d::Point2d>& out, int threads) {
    omp_set_num_threads(threads);
#pragma omp parallel for schedule(dynamic, 4)
    for (int k = 0; k < 200; ++k) out[static_cast<std::size_t>(k)] = field(0.05 * (k % 60), 2.0 * k);
  };
  sweep(serial, 1);
  sweep(parallel, 8);
  omp_set_num_threads(omp_get_num_procs());
  for (int k = 0; k < 200; ++k) {
    EXPECT_EQ(serial[static_cast<std::size_t>(k)], parallel[static_cast<std::size_t>(k)]) << k;
  }
}

// A tracer that gives the beam in every pass and records the field that the
// program's tracer would see beside it (its point fields take the pass
// number as the space-charge switch); the set asks for 3 iterations after
// its first tracing.
class BeamTracer : public RaySetTracer2D {
 public:
  void trace(Session& session, Run2DState& state, RunLoop2D& loop) override {
    if (state.iteration_counter == 0) {
      std::string line;
      while (session.units.read_record(loop.rays.pass.input_unit, line) == fio::IoStat::ok && line[0] != 'l') {
      }
      // As the tracer hands back the iterations its set asked for.
      loop.rays.cathode.space_charge_iterations = 3;
    }
    put_beam(loop, uniform_beam(state.geometry_kind, 2.0, 80));
    fields2d::Point2d E{};
    std::span<double> q(state.segment_charges.data() + 1, 0);
    fields2d::ELECFIELD(*state.field, 'd', {3.0, 200.0}, E, 0, q, state.geometry.symmetry,
                        state.iteration_counter);
    seen.push_back(E[0]);
  }
  std::vector<double> seen;
};

TEST_F(SpaceChargeServicesTest, IterationsOfARunFeelTheEarlierDeposits) {
  for (const char* line : {"y          space charge in cells\n", "Y          space charge in tubes\n"}) {
    SCOPED_TRACE(line);
    set_up('c', std::string("set of single rays\nl\n") + line + "0.2\n");
    std::string keyword;
    session.units.read_record(channel::input_data, keyword);
    auto t = std::make_unique<BeamTracer>();
    BeamTracer* tracer = t.get();
    loop.tracer = std::move(t);
    RUN_PROBLEM(session, state, loop);
    // Gauss outside the beam, at r = 3 mm.
    const double beside = current / speed / (2.0 * std::numbers::pi * eps0 * 3.0e-3) * 1e-3;
    ASSERT_EQ(tracer->seen.size(), 4u);
    EXPECT_EQ(tracer->seen[0], 0.0);
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(tracer->seen[static_cast<std::size_t>(k)], beside, 0.02 * beside) << k;
    EXPECT_EQ(state.iteration_counter, 4);
    session.units.close_all();
  }
}

// Batch runs of the program's tracer: 20 single rays of a uniform 1000 eV
// beam, traced twice, the second time in the space charge (tubes) of the
// first. Inside a uniform beam the field is linear, E = G c (coordinate 1
// c): rotational (space_charge_beam_tube.dat, 0.1 mA, radius 2 mm, in a
// grounded tube) G = lambda / (2 pi eps0 a^2); planar
// (space_charge_sheet_plates.dat, 0.01 mA per mm of y, half-width 1 mm,
// between grounded plates) G = rho / eps0. A ray that stays inside follows
// c'' = K c, K = G / (2 U), and reaches c0 cosh(sqrt(K) L) at the test line
// L = 190 mm on, within 3 % of its displacement (the beam begins where the
// rays start, where its field is lower). The ray output does not depend on
// the number of threads the rays are traced with, and beside one another the
// rays are traced by the workers, which see the space charge too.

struct BeamRunCase {
  const char* fixture;
  char kind;
  double current_A;  // rotational: A; planar: A per m of y
  int first_inside, last_inside;
  // The surface charges recalculated with the space charge (the matrix
  // kept for it, 'x'): the grounded wall then carries the beam's image
  // charge, of the other sign, and the field inside the beam stays.
  bool recalculated = false;
};

TEST(SpaceChargeBatchRun, SecondPassOfABeamFeelsTheFirst) {
  const BeamRunCase cases[] = {{"space_charge_beam_tube.dat", 'c', 1.0e-4, 1, 10},
                               {"space_charge_beam_tube.dat", 'c', 1.0e-4, 1, 10, true},
                               {"space_charge_sheet_plates.dat", 'p', 1.0e-2, 6, 15}};
  const double U = 1000.0, L = 190.0;
  const double v = std::sqrt(2.0 * elementary_charge * U / electron_mass);
  for (const BeamRunCase& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + (c.recalculated ? " recalculated" : ""));
    std::string text = fixture_text(c.fixture);
    if (c.recalculated) {
      text = replaced(text, "1.00E-05      n  ", "1.00E-05      n x");
      text = replaced(text, "D          space charge in tubes, surface charges not recalculated",
                      "Y          space charge in tubes");
    }
    const double a = c.kind == 'c' ? 2.0 : 1.0;  // radius or half-width, mm
    const double G = c.kind == 'c' ? c.current_A / v / (2.0 * std::numbers::pi * eps0 * a * a * 1e-6) * 1e-6
                                   : c.current_A / v / (2.0 * a * 1e-3) / eps0 * 1e-6;  // V/mm^2
    const double k = std::sqrt(G / (2.0 * U));
    std::string outputs[2];
    for (const int threads : {1, 8}) {
      SCOPED_TRACE(threads);
      omp_set_num_threads(threads);
      Run2D run;
      run.session.flags.batch_mode = 1;
      run.trace_rays();
      ASSERT_TRUE(run.run(text)) << run.error();
      const RunLoop2D& loop = *run.state.run_loop;
      double wall = 0.0, beam = 0.0;
      for (int i = 1; i <= run.state.geometry.segment_count; ++i) wall += run.state.segment_charges[static_cast<std::size_t>(i)];
      for (int t = 1; t <= loop.space_charge.tube_count; ++t) beam += loop.space_charge.charge[static_cast<std::size_t>(t)];
      if (c.recalculated) {
        EXPECT_LT(wall * beam, 0.0);
      } else {
        EXPECT_EQ(wall, 0.0);
      }
      EXPECT_EQ(run.state.iteration_counter, 2);
      ASSERT_EQ(loop.rays.ray_count, 20);
      // The second pass's rays were traced side by side with the first
      // pass's space charge, none of them again in order.
      EXPECT_EQ(loop.rays.rays_traced_again, 0);
      for (int i = c.first_inside; i <= c.last_inside; ++i) {
        const double f = (i - 0.5) / 20.0;
        const double c0 = c.kind == 'c' ? a * std::sqrt(f) : a * (2.0 * f - 1.0);
        EXPECT_NEAR(loop.rays.focus_plane_record(1, i), c0 * std::cosh(k * L),
                    0.03 * std::abs(c0) * (std::cosh(k * L) - 1.0))
            << i;
      }
      outputs[threads == 1 ? 0 : 1] = without_time_lines(run.text_of("beam.out"));
    }
    omp_set_num_threads(omp_get_num_procs());
    EXPECT_EQ(outputs[0], outputs[1]);
  }
}

}  // namespace
}  // namespace tyx::run2d_testing
