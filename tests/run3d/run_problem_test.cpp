// One run of the ray sets: the lines after the first set (space charge,
// ray symmetries), the space-charge passes against a space-charge service
// of the test's own, the space-charge group of the Ray coordinates file,
// the time line and the position of the input for the next run.
#include <cmath>

#include "fields3d/side_files.hpp"
#include "run3d/run_loop.hpp"
#include "run3d/run_loop_internal.hpp"
#include "run_driver_harness.hpp"

namespace tyx::run3d_testing {
namespace {

// The ray lines each pass read, and the pass counter it ran in.
class LineRecorder : public UntracedRays {
 public:
  void read_ray_line(Session& session, TracerRecords& r, int ray, const std::string& line,
                     const std::string& rest) override {
    UntracedRays::read_ray_line(session, r, ray, line, rest);
    lines.push_back(line.substr(0, 20));
  }
  void finish_pass(Session&, TracerRecords& r, const PassSettings&, PassTables&) override {
    RayPassState& p = r.pass;
    p.deposit_ray_count = p.set_ray_count;
    for (int i = 1; i <= p.set_ray_count; ++i) p.deposit_ray_ends(i) = 10 * i;
    pass_counts.push_back(p.pass_count);
  }
  std::vector<std::string> lines;
  std::vector<int> pass_counts;
};

// Counts the openings and closings of the Ray tracing window.
class CountingFrame : public WindowlessTracerFrame {
 public:
  void open_ray_tracing_window() override { ++opened; }
  void close_ray_tracing_window() override { ++closed; }
  int opened = 0;
  int closed = 0;
};

// A space charge of known contents that ends its iterations after
// `passes` deposits, and a clock that advances by `seconds` a call.
class FakeSpaceCharge : public TestServices {
 public:
  // As the space-charge library does with open-ended iterations: the
  // passes end when the next line of the input begins with f.
  void ADD_SPACECHARGE(Session& session, Run3DState& state, int& iteration_end) override {
    ++deposits;
    const int unit = state.pass.input_unit;
    std::string line;
    if (session.units.read_record(unit, line) != fio::IoStat::ok) {
      iteration_end = 1;
      return;
    }
    if (!line.empty() && line[0] == 'f') iteration_end = 1;
    session.units.backspace(unit);
  }
  void CALC_CHARGESC(Session&, Run3DState& state) override {
    ++recalculations;
    state.values.segment_charges[0] = 1000.0 + recalculations;
  }
  void SPCH_DENSITY(Session&, Run3DState&, int, int report_switch) override { density_reports.push_back(report_switch); }
  SpaceChargeSnapshot space_charge_snapshot(const Run3DState&) override { return snapshot; }
  double clock_seconds() override {
    now += seconds;
    return now;
  }

  int deposits = 0;
  int recalculations = 0;
  std::vector<int> density_reports;
  SpaceChargeSnapshot snapshot;
  double now = 0.0;
  double seconds = 0.0;
};

class RunProblem : public ::testing::Test {
 protected:
  RunProblem() {
    auto recorder = std::make_unique<LineRecorder>();
    tracer = recorder.get();
    s.state->ray_tracer = std::move(recorder);
    auto services = std::make_unique<FakeSpaceCharge>();
    space_charge = services.get();
    s.test_services = services.get();
    s.state->services = std::move(services);
    auto counting = std::make_unique<CountingFrame>();
    frame = counting.get();
    s.state->tracer_frame = std::move(counting);
  }
  // The plates fixture with rays, its lines after the energy line replaced by `tail`.
  std::string plates_with(const std::vector<std::string>& tail) {
    const std::string plates = fixture_text("plates_rays.dat");
    std::vector<std::string> lines = lines_of(plates);
    lines.resize(static_cast<std::size_t>(line_number(plates, "k ")));
    lines.insert(lines.end(), tail.begin(), tail.end());
    return joined(lines);
  }

  WorkingDirectory dir;
  RunDriverSession s;
  LineRecorder* tracer = nullptr;
  FakeSpaceCharge* space_charge = nullptr;
  CountingFrame* frame = nullptr;
};

const std::vector<std::string> two_rays{"set", "0 0 5 0 0 1 100 -1", "0 0 6 0 0 1 100 -1", "l"};

// The space-charge line, then two further passes over the rays of the set
// and the line that ends the iterations.
std::vector<std::string> space_charge_passes(const std::string& line) {
  return {line, "rep", "1.0", "rep", "1.0", "finish of space-charge iterations"};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ElapsedTimeLine, SecondsMinutesAndHours) {
  struct Case {
    double seconds;
    std::string worded;
    std::string numbers;
  };
  const std::string head = "Total time for ray tracing, including windows time, is ";
  const std::vector<Case> cases{
      {12.34, head + "   12.3 secs\n\n\n", "   12.3"},
      {599.96, head + "  600.0 secs\n\n\n", "  600.0"},
      {600.0, head + "10 mins  0 secs\n\n\n", " 10  0"},
      {3599.9, head + "59 mins 59 secs\n\n\n", " 59 59"},
      {3600.0, head + " 1 hours  0 minutes\n\n\n", "  1  0"},
      {7380.0, head + " 2 hours  3 minutes\n\n\n", "  2  3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(elapsed_time_line(c.seconds, false), c.worded) << c.seconds;
    EXPECT_EQ(elapsed_time_line(c.seconds, true), c.numbers) << c.seconds;
  }
}

TEST_F(RunProblem, TimeLineAndBackgroundFilesAfterTheRun) {
  space_charge->seconds = 600.0;
  ASSERT_TRUE(s.run_text("plates.dat", plates_with(two_rays + no_space_charge_lines))) << s.error_text();
  EXPECT_NE(s.info_box.find("Total time for ray tracing, including windows time, is 10 mins  0 secs\n"),
            std::string::npos);
  EXPECT_NE(s.info_box.find("The following 'background' files have been re-used or created:"), std::string::npos);
  EXPECT_NE(file_text("plates.ray").find("is 10 mins  0 secs"), std::string::npos);
  // At the zero printing level neither is written.
  const std::string quiet = edited(plates_with(two_rays + no_space_charge_lines),
                                   {{"p    'n/p/m/a'", {"z    'n/p/m/a' for printing level"}}});
  ASSERT_TRUE(s.run_text("plates.dat", quiet)) << s.error_text();
  EXPECT_EQ(s.info_box.find("Total time for ray tracing"), std::string::npos);
  EXPECT_EQ(s.info_box.find("'background' files"), std::string::npos);
}

TEST_F(RunProblem, EveryStepTracesTheSameRaysAgain) {
  const std::string text = edited(plates_with(two_rays + no_space_charge_lines),
                                  {{"1             nr test planes", {"1    s        nr test planes"}},
                                   {"el ", {"2 2 10 5   stepping", "el       'el' for electron"}}});
  ASSERT_TRUE(s.run_text("plates.dat", text)) << s.error_text();
  EXPECT_EQ(tracer->lines, (std::vector<std::string>{"0 0 5 0 0 1 100 -1  ", "0 0 6 0 0 1 100 -1  ",
                                                     "0 0 5 0 0 1 100 -1  ", "0 0 6 0 0 1 100 -1  "}));
}

// Per-ray stages that press Stop at the first ray of pass `stop_pass`.
class StoppingRays : public LineRecorder {
 public:
  void trace_ray(Session& session, TracerRecords&, const PassSettings&, PassTables&, TracedRay& traced,
                 RunControlPoll& poll) override {
    if (traced.ray != 1 || ++passes != stop_pass) return;
    session.flags.run_control = 4;
    poll.after_drawn_step();
  }
  int passes = 0;
  int stop_pass = 2;
};

TEST_F(RunProblem, StopEndsOneStepAndTheNextStepsTraceTheRaysAgain) {
  auto stopping = std::make_unique<StoppingRays>();
  StoppingRays& t = *stopping;
  s.state->ray_tracer = std::move(stopping);
  const std::string text = edited(plates_with(two_rays + no_space_charge_lines),
                                  {{"1             nr test planes", {"1    s        nr test planes"}},
                                   {"el ", {"2 3 10 5   stepping", "el       'el' for electron"}}});
  ASSERT_TRUE(s.run_text("plates.dat", text)) << s.error_text();
  EXPECT_EQ(t.passes, 3);
  // Step 2 read its first ray line only; step 3 both again.
  EXPECT_EQ(t.lines, (std::vector<std::string>{"0 0 5 0 0 1 100 -1  ", "0 0 6 0 0 1 100 -1  ",
                                               "0 0 5 0 0 1 100 -1  ", "0 0 5 0 0 1 100 -1  ",
                                               "0 0 6 0 0 1 100 -1  "}));
  EXPECT_DOUBLE_EQ(s.state->voltages.voltage(2), 20.0 - s.state->charge_options.zero_charge_offset);
  // Steps 1 and 3 report their time; the stopped step does not.
  int lines = 0;
  const std::string head = "Total time for ray tracing";
  for (std::size_t at = s.info_box.find(head); at != std::string::npos; at = s.info_box.find(head, at + 1)) ++lines;
  EXPECT_EQ(lines, 2);
}

TEST_F(RunProblem, RaySymmetriesAreCheckedAgainstTheVoltages) {
  struct Case {
    std::string line;
    std::string message;
  };
  const std::string last = "\nLast data line is:\n";
  const std::vector<Case> cases{
      {"1 0 0 0    symmetries of rays",
       "Rays reflections for plotting cannot be more\nsymmetric than voltages.\n"
       "Search for \"reflection...\" in the Help menu." + last + "1 0 0 0    symmetries of rays"},
      {"0 2 0 0    symmetries of rays",
       "Ray symmetries must be 0 or 1.\nSearch for \"reflection...\" in the Help menu." + last +
           "0 2 0 0    symmetries of rays"},
      {"", "The following line in the input data file has a format error:\n"
               "\nHave you said that there is no space-charge, but have then\n"
               "forgotten to enter a line giving the reflection symmetries?\n"
               "-compare with the analogous lines in a test or example file."},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(s.run_text("plates.dat", plates_with(two_rays + std::vector<std::string>{"n", c.line})));
    EXPECT_EQ(s.error_text(), c.message) << c.line;
    EXPECT_EQ(frame->opened, frame->closed) << c.line;
  }
  // The file may also end where the line should be.
  EXPECT_FALSE(s.run_text("plates.dat", plates_with(two_rays + std::vector<std::string>{"n"})));
  EXPECT_NE(s.error_text().find("forgotten to enter a line giving the reflection symmetries?"), std::string::npos);
}

TEST_F(RunProblem, SpaceChargeWithoutItsLibraryIsAClearStop) {
  // The test services with the space charge of a build without it.
  struct WithoutSpaceCharge : TestServices {
    void ADD_SPACECHARGE(Session& session, Run3DState& state, int& end) override {
      RunDriverServices::ADD_SPACECHARGE(session, state, end);
    }
  };
  s.state->services = std::make_unique<WithoutSpaceCharge>();
  s.test_services = nullptr;
  EXPECT_FALSE(s.run_text("plates.dat", plates_with(two_rays + std::vector<std::string>{"y  calculate space-charges?",
                                                                                         "0.5  cell size"})));
  EXPECT_EQ(s.error_text(),
            "Space charge is not available in this build.\n"
            "Run this input data file without space charge: put n in column 1\n"
            "of the space-charge line after the first ray set.");
  EXPECT_NE(file_text("plates.ray").find("Space charge is not available in this build."), std::string::npos);
}

TEST_F(RunProblem, SpaceChargePassesUntilTheDepositEndsThem) {
  ASSERT_TRUE(s.run_text("plates.dat", plates_with(two_rays + space_charge_passes("y  calculate space-charges?"))))
      << s.error_text();
  EXPECT_EQ(tracer->pass_counts, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(space_charge->recalculations, 3);
  EXPECT_EQ(s.state->values.segment_charges[0], 1003.0);
  EXPECT_EQ(s.state->switches.space_charge_active, 1);
  EXPECT_EQ(s.state->switches.tube_method, 0);
  // The segment options did not keep the charge matrix (no x in column
  // 18): the line keeps it, for the program's recomputation to form first
  // (which these services leave to be done).
  EXPECT_EQ(s.state->charge_options.space_charge_matrix, 1);
  EXPECT_EQ(s.state->space_charge_line.form_charge_matrix, 1);

  // d: the surface charges stay between the passes; D: tubes as well.
  space_charge->deposits = 0;
  space_charge->recalculations = 0;
  tracer->pass_counts.clear();
  ASSERT_TRUE(s.run_text("plates.dat", plates_with(two_rays + space_charge_passes("D  calculate space-charges?"))))
      << s.error_text();
  EXPECT_EQ(tracer->pass_counts.size(), 3u);
  EXPECT_EQ(space_charge->recalculations, 0);
  EXPECT_EQ(s.state->switches.tube_method, 1);
  EXPECT_EQ(s.state->space_charge_line.no_charge_recalculation, 1);
  // Kept, but never formed: nothing recomputes the surface charges.
  EXPECT_EQ(s.state->charge_options.space_charge_matrix, 1);
  EXPECT_EQ(s.state->space_charge_line.form_charge_matrix, 0);
}

TEST_F(RunProblem, FineRayInaccuracyWithSpaceChargeIsWarnedAbout) {
  struct Case {
    std::string inaccuracy;
    std::string level;
    bool in_box;
    bool warning_box;
  };
  const std::vector<Case> cases{
      {"5e-6", "n", true, true},
      {"5e-5", "n", true, false},
      {"5e-5", "p", true, true},
      {"5e-6", "z", true, false},
      {"2e-4", "p", false, false},
  };
  for (const Case& c : cases) {
    const std::string text =
        edited(plates_with(two_rays + space_charge_passes("y  calculate space-charges?")),
               {{"0.001 0.0001", {c.inaccuracy + " 0.0001  fractional inaccuracies"}},
                {"p    'n/p/m/a'", {c.level + "    'n/p/m/a' for printing level"}}});
    ASSERT_TRUE(s.run_text("plates.dat", text)) << s.error_text();
    const std::string head = "You are using space-charge but not a cathode\n"
                             "and you have requested an approximate ray tracing inaccuracy of ";
    EXPECT_EQ(s.info_box.find(head) != std::string::npos, c.in_box) << c.inaccuracy << " " << c.level;
    EXPECT_EQ(s.ui.pauses.size(), c.warning_box ? 1u : 0u) << c.inaccuracy << " " << c.level;
  }
}

TEST_F(RunProblem, DensityReportIsFullInTheLastPass) {
  space_charge->snapshot.density_region = 'x';
  ASSERT_TRUE(s.run_text("plates.dat", plates_with(two_rays + space_charge_passes("y  calculate space-charges?"))))
      << s.error_text();
  EXPECT_EQ(space_charge->density_reports, (std::vector<int>{1, 1, 0}));
}

// Reads the space-charge group back from the Ray coordinates file in the
// order the reader of previously calculated rays takes it.
struct ReadBack {
  ReadBack(Session& session, long long first) : session(session), record(first) {}
  double next() {
    double v = 0.0;
    int status = 0;
    READWRITE_BINARY(session, channel::ray_coordinates, "read ", record++, status, v);
    EXPECT_EQ(status, 0) << "record " << record - 1;
    return v;
  }
  int whole() { return static_cast<int>(next()); }
  Session& session;
  long long record;
};

TEST(SpaceChargeGroup, TubesAndCellsReadBackInTheReadersOrder) {
  WorkingDirectory dir;
  Session session;
  ASSERT_EQ(session.units.open(channel::ray_coordinates, "rays.yzz",
                               {fio::OpenStatus::replace, fio::Position::asis, fio::Access::direct, 8}),
            fio::IoStat::ok);
  RayPassState pass;
  // Two rays traced and one image of a reflection: the images have no
  // start points of their own and are not saved.
  pass.set_ray_count = 2;
  pass.deposit_ray_count = 3;
  pass.deposit_ray_ends(1) = 7;
  pass.deposit_ray_ends(2) = 19;
  pass.deposit_ray_ends(3) = 31;
  for (int c = 1; c <= 3; ++c) {
    pass.ray_source_table(c, 1) = c;
    pass.ray_source_table(c, 2) = 10.0 + c;
  }
  const std::vector<double> charges{1.5e-12, -2.5e-12, 3.5e-12};

  SpaceChargeSnapshot tubes;
  tubes.tube_method = 1;
  tubes.count = 2;
  tubes.spacing = 0.25;
  tubes.element_charges = {0.0, 4.0e-15, 5.0e-15};
  tubes.averaging_radius = 0.75;
  tubes.averaging_diameter = 1.5;
  tubes.tubes.resize(2);
  for (std::size_t k = 0; k < 23; ++k) {
    tubes.tubes[0][k] = 100.0 + static_cast<double>(k);
    tubes.tubes[1][k] = 200.0 + static_cast<double>(k);
  }
  int record = 4;  // the set's records end at record 4
  write_space_charge_group(session, record, charges, 3, tubes, pass, RayStartData{});
  ReadBack in(session, 5);
  EXPECT_EQ(in.next(), -1.0);
  for (double q : charges) EXPECT_EQ(in.next(), q);
  EXPECT_EQ(in.next() > 0.5, true);
  EXPECT_EQ(in.whole(), 2);
  EXPECT_EQ(in.next(), 0.25);
  EXPECT_EQ(in.next(), 4.0e-15);
  EXPECT_EQ(in.next(), 5.0e-15);
  EXPECT_EQ(in.next(), 0.75);  // averaging_radius
  EXPECT_EQ(in.next(), 1.5);   // averaging_diameter
  for (int k = 0; k < 23; ++k) {
    EXPECT_EQ(in.next(), 100.0 + k);
    EXPECT_EQ(in.next(), 200.0 + k);
  }
  EXPECT_EQ(in.whole(), 7);
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(in.next(), c);
  EXPECT_EQ(in.whole(), 19);
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(in.next(), 10.0 + c);
  EXPECT_EQ(record, in.record - 1);

  SpaceChargeSnapshot cells;
  cells.count = 1;
  cells.spacing = 0.5;
  cells.element_charges = {6.0e-15, 7.0e-15};
  cells.cell_points = {{1, 2, 3}, {4, 5, 6}};
  cells.mesh_origin = {-1, -2, -3};
  cells.mesh_counts = {3, 4, 5};
  cells.mesh_offsets = {-1, 0, 2};
  record = 4;
  write_space_charge_group(session, record, charges, 3, cells, pass, RayStartData{});
  ReadBack back(session, 5);
  EXPECT_EQ(back.next(), -1.0);
  for (double q : charges) EXPECT_EQ(back.next(), q);
  EXPECT_EQ(back.next(), 0.0);
  EXPECT_EQ(back.whole(), 1);
  EXPECT_EQ(back.next(), 0.5);
  EXPECT_EQ(back.next(), 6.0e-15);  // cell 0 first
  EXPECT_EQ(back.next(), 7.0e-15);
  for (double v : {1.0, 4.0, 2.0, 5.0, 3.0, 6.0}) EXPECT_EQ(back.next(), v);
  for (double v : {-1.0, -2.0, -3.0}) EXPECT_EQ(back.next(), v);
  EXPECT_EQ(back.whole(), 3);
  EXPECT_EQ(back.whole(), -1);  // a negative whole number still truncates to itself
  EXPECT_EQ(back.whole(), 4);
  EXPECT_EQ(back.whole(), 0);
  EXPECT_EQ(back.whole(), 5);
  EXPECT_EQ(back.whole(), 2);
  session.units.close_all();
}

}  // namespace
}  // namespace tyx::run3d_testing
