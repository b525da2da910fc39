// tyx2d's run loop against a fake tracer that "traces" the rays given in
// its set lines (r, z, time per point; the first test line's record from
// the last point), and fake space-charge calls: the mirror images of the
// rays, the size of focus, the space-charge iterations with their save
// group and damping, the time lines, and the run phase's voltage steps.
#include "run2d/run_loop_2d.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "fields3d/side_files.hpp"
#include "tests/support/recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/text_lines.hpp"

namespace tyx::run2d_testing {
namespace {

using namespace tyx::run2d;
using tyx::testing::file_text;
using tyx::testing::make_file;
using tyx::testing::RecordingUserInterface;
using tyx::testing::ScratchDir;

// ---- REFLECT_IN_SYM

struct Traced {
  std::vector<std::array<double, 4>> points;
  std::vector<int> ends = std::vector<int>(rays2d::max_rays, 0);
  OneBasedTable<double> final_values{7, rays2d::max_rays, 1.0e10};
};

// Two rays: ray 1 of two points, ray 2 of one point; both reached the line.
Traced two_rays() {
  Traced t;
  t.points = {{1.0, 2.0, 0.1, 9.0}, {1.5, 3.0, 0.2, 9.0}, {4.0, 5.0, 0.3, 9.0}};
  t.ends[0] = 2;
  t.ends[1] = 3;
  t.final_values(1, 1) = 0.5;
  t.final_values(2, 1) = 7.0;
  t.final_values(1, 2) = 0.25;
  t.final_values(2, 2) = 8.0;
  return t;
}

struct ReflectionCase {
  std::array<int, 2> symmetries;
  int rays;
  // The first point (r, z) of each mirrored ray, in order.
  std::vector<std::array<double, 2>> starts;
};

TEST(ReflectInSym, CountsAndOrderOfTheImages) {
  const ReflectionCase cases[] = {
      {{0, 0}, 2, {{1.0, 2.0}, {4.0, 5.0}}},
      {{1, 0}, 4, {{1.0, 2.0}, {4.0, 5.0}, {-1.0, 2.0}, {-4.0, 5.0}}},
      {{0, 1}, 4, {{1.0, 2.0}, {4.0, 5.0}, {1.0, -2.0}, {4.0, -5.0}}},
      {{1, 1},
       8,
       {{1.0, 2.0}, {4.0, 5.0}, {1.0, -2.0}, {4.0, -5.0}, {-1.0, 2.0}, {-4.0, 5.0}, {-1.0, -2.0}, {-4.0, -5.0}}},
  };
  for (const ReflectionCase& c : cases) {
    RecordingUserInterface ui;
    Session session(ui);
    MessageLines lines;
    Traced t = two_rays();
    MirroredRays2D out;
    REFLECT_IN_SYM(session, out, 2, t.ends, t.points, t.final_values, 1.0, 1.0, c.symmetries, 0, 1, lines);
    ASSERT_EQ(out.ray_count, c.rays) << c.symmetries[0] << c.symmetries[1];
    EXPECT_EQ(out.points_complete, 1);
    EXPECT_EQ(out.ends[static_cast<std::size_t>(c.rays)], 3 * c.rays / 2);
    for (int j = 1; j <= c.rays; ++j) {
      // Odd mirrored rays are images of ray 1 (two points), even ones of ray 2.
      const int first = j == 1 ? 0 : out.ends[static_cast<std::size_t>(j - 1)];
      EXPECT_EQ(out.ends[static_cast<std::size_t>(j)] - first, j % 2 == 1 ? 2 : 1) << j;
      const auto& p = t.points[static_cast<std::size_t>(first)];
      EXPECT_EQ(p[0], c.starts[static_cast<std::size_t>(j - 1)][0]) << j;
      EXPECT_EQ(p[1], c.starts[static_cast<std::size_t>(j - 1)][1]) << j;
      EXPECT_EQ(p[2], j % 2 == 1 ? 0.1 : 0.3) << j;
    }
  }
}

// A test-line coefficient below 1e-5 means the line is its own mirror
// image in that plane: the mirrored ray's value changes sign. A ray that
// missed the line keeps its marker.
TEST(ReflectInSym, SignRuleOfTheFinalValues) {
  struct Case {
    double a, b;
    double v1, v2;  // values 1 and 2 of the image of ray 1 mirrored in both planes
  };
  const Case cases[] = {{1.0, 1.0, 0.5, 7.0}, {0.0, 1.0, -0.5, 7.0}, {1.0, 5e-6, 0.5, -7.0}, {-5e-6, 0.0, -0.5, -7.0}};
  for (const Case& c : cases) {
    RecordingUserInterface ui;
    Session session(ui);
    MessageLines lines;
    Traced t = two_rays();
    t.final_values(1, 2) = 1.0e10;
    MirroredRays2D out;
    REFLECT_IN_SYM(session, out, 2, t.ends, t.points, t.final_values, c.a, c.b, {1, 1}, 0, 1, lines);
    EXPECT_EQ(t.final_values(1, 7), c.v1) << c.a << " " << c.b;
    EXPECT_EQ(t.final_values(2, 7), c.v2) << c.a << " " << c.b;
    EXPECT_EQ(t.final_values(1, 8), 1.0e10);
  }
}

TEST(ReflectInSym, MoreThan3000RaysAfterMirroringStopTheRun) {
  RecordingUserInterface ui;
  Session session(ui);
  MessageLines lines;
  Traced t;
  for (int i = 1; i <= 1501; ++i) {
    t.points.push_back({1.0, double(i), 0.0, 0.0});
    t.ends[static_cast<std::size_t>(i - 1)] = i;
  }
  MirroredRays2D out;
  EXPECT_THROW(REFLECT_IN_SYM(session, out, 1501, t.ends, t.points, t.final_values, 1.0, 1.0, {0, 1}, 0, 1, lines),
               RunAborted);
  EXPECT_EQ(ui.error_text(),
            "Number of rays after reflections is greater\nthan maximum allowed    3000\n"
            "Search for \"maximum...\" in the Help menu.");
}

// A full point table is not an error: the images stop being stored and
// counted, with a note that the plots will stop there.
TEST(ReflectInSym, FullPointTableStopsStoringWithANote) {
  RecordingUserInterface ui;
  Session session(ui);
  std::string info;
  session.units.attach_sink(channel::info_box, [&](std::string_view r) { info += std::string(r) + "\n"; });
  MessageLines lines;
  Traced t;
  t.points.assign(300000, {1.0, 2.0, 0.5, 0.0});
  t.ends[0] = 300000;
  MirroredRays2D out;
  REFLECT_IN_SYM(session, out, 1, t.ends, t.points, t.final_values, 1.0, 1.0, {0, 1}, 0, 1, lines);
  EXPECT_EQ(out.points_complete, 0);
  EXPECT_EQ(out.ray_count, 1);
  EXPECT_EQ(t.points.size(), static_cast<std::size_t>(stored_point_capacity));
  EXPECT_EQ(t.points.back()[1], -2.0);
  EXPECT_NE(info.find("Plotting at the interactive stage will stop at a total of\n 500000 ray steps"),
            std::string::npos)
      << info;
  EXPECT_TRUE(ui.errors.empty());
}

// ---- SIZE_FOCUS

struct FocusCase {
  const char* name;
  std::vector<double> r;  // r at the first test line of each ray (1e10: missed), z = 0
  int considered;
  char measure;
  char centre;
  double R, f;
  double expected;
  std::vector<double> currents = {};  // with space charge on and current weights
  int upper_limit = 0;                // V(1) = 10 above an upper limit of 8, weight 2
};

TEST(SizeFocus2D, DistancesStretchesMeasuresWeightsAndConstraints) {
  const FocusCase cases[] = {
      {"AllInMean", {1, 2, 3}, 3, 'm', 's', 10, 1, 2.0},
      {"OneMissingCountsFiveR", {1, 2, 1e10}, 3, 'm', 's', 10, 1, (1 + 2 + 50) / 3.0},
      {"StretchBeyondRAndCapAt5R", {3, 7}, 2, 'm', 's', 1, 2, (5.0 + 9.0) / 2},
      {"MissingWithStretch", {1e10}, 1, 'i', 's', 1, 2, 9.0},
      {"NearestNOfMore", {5, 1, 3}, 2, 'm', 's', 10, 1, 2.0},
      {"Rms", {1, 2, 3}, 3, 'r', 's', 10, 1, std::sqrt(14.0 / 3)},
      {"Maximum", {1, 3, 2}, 3, 'i', 's', 10, 1, 3.0},
      {"CentroidOfAll", {1, 3}, 2, 'm', 'f', 10, 1, 1.0},
      {"CurrentWeightsUnsorted", {1, 2, 0.5}, 2, 'm', 's', 10, 1, 7.0 / 4, {1, 3, 5}},
      {"UpperVoltageLimit", {1, 2, 3}, 3, 'm', 's', 10, 1, 2.0 + 4.0, {}, 1},
  };
  for (const FocusCase& c : cases) {
    RecordingUserInterface ui;
    Session session(ui);
    Run2DState state;
    RunLoop2D loop;
    FocusSettings& f = state.focus;
    f.rays_considered = c.considered;
    f.size_measure = c.measure;
    f.centre_kind = c.centre;
    f.maximum_distance = c.R;
    f.penalty_factor = c.f;
    f.variable_count = 1;
    loop.rays.ray_count = static_cast<int>(c.r.size());
    for (int i = 1; i <= loop.rays.ray_count; ++i) {
      loop.rays.focus_plane_record(1, i) = c.r[static_cast<std::size_t>(i - 1)];
      loop.rays.focus_plane_record(2, i) = 0.0;
    }
    if (!c.currents.empty()) {
      f.current_weighting = 1;
      loop.flags.space_charge_on = 1;
      for (int i = 1; i <= loop.rays.ray_count; ++i)
        loop.rays.plane_currents(1, i) = c.currents[static_cast<std::size_t>(i - 1)];
    }
    if (c.upper_limit != 0) {
      f.voltage_limit_count = 1;
      f.voltage_limits(1) = VoltageLimit{"upper", 1.01, 8.0, 2.0};
      state.voltages.voltage(1) = 10.0;
    }
    int calls = 0;
    EXPECT_NEAR(SIZE_FOCUS(session, state, loop, calls), c.expected, 1e-12) << c.name;
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(loop.constraints_exceeded, c.upper_limit) << c.name;
    if (c.centre == 'f') {
      EXPECT_EQ(f.focus_centres(1, 2), 2.0);
    }
  }
}

TEST(SizeFocus2D, MoreRaysAskedForThanTracedStopTheRun) {
  RecordingUserInterface ui;
  Session session(ui);
  Run2DState state;
  RunLoop2D loop;
  state.focus.rays_considered = 3;
  loop.rays.ray_count = 2;
  int calls = 0;
  EXPECT_THROW(SIZE_FOCUS(session, state, loop, calls), RunAborted);
  EXPECT_EQ(ui.error_text(),
            "Requested number of rays to be included in optimisation of\n"
            "the focus is larger than the total available number.\n"
            "Search for \"focus...\" in the Help file.");
}

// ---- the run loop on a fake tracer

// Reads a set: a keyword line, then lines "r z t" per point with "next" between
// rays, up to "l". The first test line's record is the ray's last point.
class FakeTracer : public RaySetTracer2D {
 public:
  void trace(Session& session, Run2DState& state, RunLoop2D& loop) override {
    rays2d::RaySetRecords& r = loop.rays;
    voltages.push_back(state.voltages.voltage(2));
    charges.push_back(state.segment_charges[1]);
    std::string line;
    session.units.read_record(r.pass.input_unit, line);  // keyword
    // Column 5 'n': no space-charge iterations.
    r.space_charge_iterations_off = line.size() > 4 && line[4] == 'n' ? 1 : 0;
    r.plot_points.clear();
    r.ray_count = 0;
    r.pass.ray_record_count = 0;
    int ray = 1;
    while (session.units.read_record(r.pass.input_unit, line) == fio::IoStat::ok && line.substr(0, 1) != "l") {
      if (line.substr(0, 4) == "next") {
        ++ray;
        continue;
      }
      std::istringstream in(line);
      double x = 0, z = 0, t = 0;
      in >> x >> z >> t;
      r.plot_points.push_back({x, z, t, 0.0});
      r.ray_count = ray;
      r.ray_plot_end[static_cast<std::size_t>(ray - 1)] = static_cast<int>(r.plot_points.size());
      r.focus_plane_record(1, ray) = x;
      r.focus_plane_record(2, ray) = z;
    }
    ++traces;
    switches_seen = loop.flags.tracing_switches;
    if (stop_at == traces) r.pass.run_stopped = 1;
    if (error_at == traces) {
      MessageLines lines;
      lines.set(1, "An error of the tracing");
      STOP_MESSAGE2(session, lines);
    }
  }
  int traces = 0;
  int stop_at = 0;
  int error_at = 0;
  std::array<int, 2> switches_seen{0, 0};
  std::vector<double> voltages;
  std::vector<double> charges;
};

// Space charge in tubes: two tubes per deposit, the iterations finished at
// the third; the damping seen at every deposit.
class FakeSpaceCharge : public RunLoopServices2D {
 public:
  void ADD_SPACECHARGE(Session&, Run2DState&, RunLoop2D& loop, int& finished) override {
    damping_seen.push_back(loop.cathode_damping);
    loop.mesh.spacing = 0.5;
    loop.space_charge.tube_count = 2;
    loop.space_charge.charge[1] = 1e-9 * (deposits + 1);
    loop.space_charge.charge[2] = 2e-9;
    loop.tubes.averaging_radius = 1.5;
    loop.tubes.density_averaging_radius = 1.25;
    loop.tubes.records.assign(2, {});
    for (int k = 0; k < 2; ++k)
      for (int j = 0; j < tube_values; ++j)
        loop.tubes.records[static_cast<std::size_t>(k)].v[static_cast<std::size_t>(j)] = 100.0 * (k + 1) + j + 1;
    ++deposits;
    if (deposits == 3) finished = 1;
  }
  void CALC_CHARGESC(Session&, Run2DState&, RunLoop2D&) override { ++recalculations; }
  double clock_seconds() override {
    const double t = clock_calls == 0 ? 0.0 : elapsed;
    ++clock_calls;
    return t;
  }
  int deposits = 0;
  int recalculations = 0;
  int clock_calls = 0;
  double elapsed = 1.0;
  std::vector<double> damping_seen;
};

const std::string one_ray_set =
    "title line\n"
    "set of single rays\n"
    "1.0 -5.0 0.0\n"
    "1.2 5.0 1.0e-6\n"
    "l\n";

class RunLoopTest : public ::testing::Test {
 protected:
  RunLoopTest() : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir.path);
    session.units.attach_sink(channel::info_box, [this](std::string_view r) {
      info += r;
      info += '\n';
    });
    auto t = std::make_unique<FakeTracer>();
    tracer = t.get();
    loop.tracer = std::move(t);
    auto s = std::make_unique<FakeSpaceCharge>();
    services = s.get();
    loop.services = std::move(s);
    state.geometry.segment_count = 2;
    state.geometry.symmetry = {0, 0};
    state.voltages.voltage_count = 2;
    state.file_names.ray_output_name = "rays.out";
  }
  ~RunLoopTest() override {
    session.units.close_all();
    std::filesystem::current_path(old_);
  }

  void open_input(const std::string& text) {
    make_file(dir.file("input.dat"), text);
    session.units.open(channel::input_data, "input.dat", {fio::OpenStatus::old});
    session.units.open(channel::ray_output, "rays.out", {fio::OpenStatus::replace});
    session.units.open(channel::ray_coordinates, "rays.yzz",
                       {fio::OpenStatus::replace, fio::Position::asis, fio::Access::direct, 8});
    // The input stands at the first ray set, as the run driver leaves it.
    std::string line;
    session.units.read_record(channel::input_data, line);
  }

  double coordinates_record(int k) {
    int status = 0;
    double value = 0.0;
    READWRITE_BINARY(session, channel::ray_coordinates, "read", k, status, value);
    EXPECT_EQ(status, 0) << k;
    return value;
  }

  ScratchDir dir;
  RecordingUserInterface ui;
  Session session{ui};
  Run2DState state;
  RunLoop2D loop;
  FakeTracer* tracer = nullptr;
  FakeSpaceCharge* services = nullptr;
  std::string info;

 private:
  std::filesystem::path old_;
};

TEST_F(RunLoopTest, ThreeTubeIterationsWriteTheSaveGroupAfterEachPass) {
  open_input(one_ray_set + "Ys         space charge in tubes, saved\n");
  state.segment_charges[1] = 0.125;
  state.segment_charges[2] = -0.25;
  loop.cathode_damping_read = 0.8;
  loop.cathode_damping = 0.8;
  RUN_PROBLEM(session, state, loop);
  EXPECT_EQ(tracer->traces, 3);
  EXPECT_EQ(services->deposits, 3);
  EXPECT_EQ(services->recalculations, 3);
  EXPECT_EQ(state.iteration_counter, 3);
  EXPECT_EQ(loop.flags.space_charge_on, 1);
  EXPECT_EQ(loop.flags.space_charge_tubes, 1);
  EXPECT_EQ(loop.flags.tracing_switches, (std::array<int, 2>{0, 0}));
  // The damping becomes 0.6 at the third iteration, after the third deposit.
  EXPECT_EQ(services->damping_seen, (std::vector<double>{0.8, 0.8, 0.8}));
  EXPECT_DOUBLE_EQ(loop.cathode_damping, 0.6);

  // The group of the last pass from record 1 (the fake tracer writes no rays).
  std::vector<double> expected{-1.0, 0.125, -0.25, 1.0, 2.1, 0.5, 3e-9, 2e-9, 1.5, 1.25};
  for (int j = 1; j <= tube_values; ++j) {
    expected.push_back(100.0 + j);
    expected.push_back(200.0 + j);
  }
  for (std::size_t k = 0; k < expected.size(); ++k)
    EXPECT_DOUBLE_EQ(coordinates_record(static_cast<int>(k) + 1), expected[k]) << k + 1;
  EXPECT_EQ(loop.rays.pass.ray_record_count, static_cast<int>(expected.size()));

  // The input back on the first ray set.
  std::string line;
  session.units.read_record(channel::input_data, line);
  EXPECT_EQ(line, "set of single rays");
}

// A Ray coordinates file that cannot be written is reported once per
// group, and the iterations go on.
TEST_F(RunLoopTest, FailedSaveGroupWriteIsReportedOnce) {
  open_input(one_ray_set + "Ys         space charge in tubes, saved\n");
  session.units.close(channel::ray_coordinates);
  RUN_PROBLEM(session, state, loop);
  EXPECT_EQ(services->deposits, 3);
  std::size_t reports = 0;
  for (std::size_t at = info.find("could not be written"); at != std::string::npos;
       at = info.find("could not be written", at + 1))
    ++reports;
  EXPECT_EQ(reports, 3u) << info;  // one per iteration's group
  EXPECT_TRUE(ui.errors.empty());
}

// A set whose keyword line has 'n' in column 5 is traced once: its charge
// is deposited, and no iteration follows.
TEST_F(RunLoopTest, SetWithoutIterationsIsTracedOnce) {
  open_input("title line\nset n of single rays\n1.0 -5.0 0.0\n1.2 5.0 1.0e-6\nl\n"
             "Y          space charge in tubes\nend of the data\n");
  RUN_PROBLEM(session, state, loop);
  EXPECT_EQ(tracer->traces, 1);
  EXPECT_EQ(services->deposits, 1);
  EXPECT_EQ(loop.last_iteration, 0);
}

TEST_F(RunLoopTest, DampingBelowTwoThirdsIsHalved) {
  open_input(one_ray_set + "Y          space charge in tubes\n");
  loop.cathode_damping_read = 0.5;
  RUN_PROBLEM(session, state, loop);
  EXPECT_DOUBLE_EQ(loop.cathode_damping, 0.25);
  loop.cathode_damping_read = 0.667;
  services->deposits = 0;
  RUN_PROBLEM(session, state, loop);
  EXPECT_NEAR(loop.cathode_damping, 0.334, 1e-12);
}

// Without space charge further sets follow a "set", "rep" or "bea" line,
// each with its ray-symmetries line; the rays are mirrored.
TEST_F(RunLoopTest, SetsWithoutSpaceChargeAreTracedInTurnAndMirrored) {
  state.geometry.symmetry = {0, 1};
  open_input(one_ray_set +
             "n          no space charge\n"
             "0 1        symmetries of rays\n"
             "set of single rays\n"
             "2.0 -5.0 0.0\n"
             "l\n"
             "n          no space charge\n"
             "0 0        symmetries of rays\n"
             "end of the data\n");
  RUN_PROBLEM(session, state, loop);
  EXPECT_EQ(tracer->traces, 2);
  EXPECT_EQ(loop.mirrored.ray_count, 1);
  EXPECT_EQ(loop.ray_symmetries, (std::array<int, 2>{0, 0}));
}

TEST_F(RunLoopTest, RaySymmetriesAreCheckedAgainstTheVoltages) {
  struct Case {
    std::array<int, 2> voltages;
    const char* line;
    std::string error;
  };
  const Case cases[] = {
      {{1, -1},
       "1 1        symmetries of rays\n",
       "Rays cannot be more symmetric than voltages.\nSearch for \"reflection, rays...\" in the Help file."},
      {{1, 1},
       "0 2        symmetries of rays\n",
       "Ray symmetries must be 0 or 1\nSearch for \"reflection, rays...\" in the Help file."},
      {{1, 1},
       "\n",
       "The following line in the input data file has a format error:\n"
       "\nHave you said that there is no space-charge, but have then\n"
       "forgotten to enter a line giving the reflection symmetries?\n"
       "-compare with the analogous lines in a test or example file."},
  };
  for (const Case& c : cases) {
    session.units.close_all();
    ui.errors.clear();
    state.geometry.symmetry = c.voltages;
    open_input(one_ray_set + "n          no space charge\n" + c.line);
    session.flags.abort_run = 0;
    EXPECT_THROW(RUN_PROBLEM(session, state, loop), RunAborted) << c.line;
    EXPECT_EQ(ui.error_text(), c.error);
    EXPECT_EQ(loop.flags.tracing_switches, (std::array<int, 2>{0, 0}));
  }
}

// An error box during the tracing unwinds the run; the window closes and
// the tracing switches, set while the set was traced, are clear again.
TEST_F(RunLoopTest, ErrorDuringTheTracingClearsTheTracingSwitches) {
  open_input(one_ray_set + "n          no space charge\n0 0\n");
  tracer->error_at = 1;
  EXPECT_THROW(RUN_PROBLEM(session, state, loop), RunAborted);
  EXPECT_EQ(tracer->switches_seen, (std::array<int, 2>{1, 1}));
  EXPECT_EQ(loop.flags.tracing_switches, (std::array<int, 2>{0, 0}));
}

TEST_F(RunLoopTest, SpaceChargeWithoutItsLibraryIsAClearStop) {
  loop.services = std::make_unique<RunLoopServices2D>();
  open_input(one_ray_set + "y          space charge in cells\n");
  EXPECT_THROW(RUN_PROBLEM(session, state, loop), RunAborted);
  EXPECT_EQ(ui.error_text().substr(0, 44), "Space charge is not available in this build.");
}

// A stop by the user ends the call at once, without the time line, but the
// next call traces the same rays again.
TEST_F(RunLoopTest, StopEndsTheCallAndTheInputGoesBackOnTheFirstSet) {
  open_input(one_ray_set + "n          no space charge\n0 0\n");
  tracer->stop_at = 1;
  RUN_PROBLEM(session, state, loop);
  EXPECT_EQ(loop.stop_flag, 1);
  EXPECT_EQ(info.find("Total time"), std::string::npos);
  RUN_PROBLEM(session, state, loop);
  EXPECT_EQ(loop.stop_flag, 0);
  EXPECT_EQ(tracer->traces, 2);
  EXPECT_NE(info.find("Total time"), std::string::npos);
}

TEST_F(RunLoopTest, TimeLinesInSecondsMinutesAndHours) {
  struct Case {
    double seconds;
    const char* worded;
    const char* bare;
  };
  const Case cases[] = {
      {599.9, "Total time for ray tracing, including windows time, is   599.9 secs\n\n\n", "  599.9\n\n\n"},
      {600.0, "Total time for ray tracing, including windows time, is 10 mins  0 secs\n\n\n", " 10  0\n"},
      {3600.0, "Total time for ray tracing, including windows time, is  1 hours  0 minutes\n\n\n", "  1  0\n\n\n"},
  };
  for (const Case& c : cases) {
    for (int headers = 0; headers <= 1; ++headers) {
      session.units.close_all();
      info.clear();
      services->clock_calls = 0;
      services->elapsed = c.seconds;
      state.general.output_headers = headers;
      open_input(one_ray_set + "n          no space charge\n0 0\n");
      RUN_PROBLEM(session, state, loop);
      EXPECT_NE(info.find(c.worded), std::string::npos) << c.seconds << "\n" << info;
      session.units.close(channel::ray_output);
      const std::string out = file_text(dir.file("rays.out"));
      EXPECT_NE(out.find(headers == 1 ? c.worded : c.bare), std::string::npos) << c.seconds << "\n" << out;
    }
  }
}

// ---- the run phase: voltage steps

TEST_F(RunLoopTest, SteppingRunsEveryStepWithItsChargesAndLeavesTheLastVoltage) {
  state.charge.unit_charges(1, 1) = 1.0;
  state.charge.unit_charges(1, 2) = 0.01;
  state.voltages.voltage(1) = 10.0;
  state.focus_run.focus_letter = 'y';
  state.focus.size_measure = 's';
  state.focus_run.step_voltage_number = 2;
  state.focus_run.step_count = 4;
  state.focus_run.step_initial_value = 100.0;
  state.focus_run.step_increment = 50.0;
  open_input(one_ray_set + "n          no space charge\n0 0\n");
  run_phase(session, state, loop);
  EXPECT_EQ(tracer->voltages, (std::vector<double>{100.0, 150.0, 200.0, 250.0}));
  EXPECT_EQ(tracer->charges, (std::vector<double>{11.0, 11.5, 12.0, 12.5}));
  EXPECT_EQ(state.voltages.voltage(2), 250.0);

  // No steps: no run, the beam section all the same.
  state.focus_run.step_count = 0;
  int sections = 0;
  loop.seams.beam_section_line = [&](Session&, Run2DState&, RunLoop2D&, int, double, double) { ++sections; };
  run_phase(session, state, loop);
  EXPECT_EQ(tracer->traces, 4);
  EXPECT_EQ(sections, 1);
}

}  // namespace
}  // namespace tyx::run2d_testing
