// The tracing passes of a run as the run loop hands them to the ray
// tracer: every pass prepared as the run loop prepares it, the passes a set
// traced once may be followed by, the cathode sets made by the cathode
// set-up, and previously calculated rays read back from the Ray coordinates
// file.
#include <filesystem>

#include "rays3d/beam_section.hpp"
#include "run_driver_harness.hpp"

namespace tyx::run3d_testing {
namespace {

// The per-ray stages of these tests: each pass and each traced ray is
// recorded with the state the run loop prepared for it.
class PassRecorder : public UntracedRays {
 public:
  void trace_ray(Session&, TracerRecords& r, const PassSettings&, PassTables&, TracedRay& traced,
                 RunControlPoll&) override {
    rays.push_back(traced.ray);
    tracing_active.push_back(r.pass.tracing_active);
    final_x.push_back(r.pass.final_ray_values(1, 1));
  }
  void finish_pass(Session&, TracerRecords& r, const PassSettings&, PassTables&) override {
    r.pass.deposit_ray_count = r.pass.set_ray_count;
    keywords.push_back(r.pass.set_keyword);
    inaccuracy.push_back(r.general.potential_inaccuracy);
    stochastic_start.push_back(r.stochastic_start);
    focus_trial_flag.push_back(r.focus.focus_trial_flag);
  }
  std::vector<int> rays;
  std::vector<int> tracing_active;
  std::vector<double> final_x;
  std::vector<std::string> keywords;
  std::vector<double> inaccuracy;
  std::vector<int> stochastic_start;
  std::vector<int> focus_trial_flag;
};

// Producers of rays that make none (a cathode set then has no rays).
class NoRaySources : public RaySetSources {
 public:
  void ROUND_BEAM(Session&, TracerRecords&) override {}
  void RECTANGULAR_BEAM(Session&, TracerRecords&) override {}
  void LENS_TRAJ(Session&, TracerRecords&) override {}
  void CATHODE_TRAJ(Session&, TracerRecords& r) override { r.pass.set_ray_count = 0; }
  void LOADCATHODE(Session&, TracerRecords&) override {}
};

const std::string sc_line = no_space_charge_lines[0];
const std::string symmetries_line = no_space_charge_lines[1];

class TracingPasses : public ::testing::Test {
 protected:
  TracingPasses() {
    auto recorder = std::make_unique<PassRecorder>();
    passes = recorder.get();
    s.state->ray_tracer = std::move(recorder);
  }
  // The plates file with rays: the ray-information header and the
  // ray-option lines of the fixture with rays, the particle and energy
  // lines, then `sets` (each set of a run without space charge followed by
  // the space-charge and ray-symmetries lines).
  std::string plates_with_sets(const std::vector<std::string>& sets) {
    const int particle = line_number(plates, "el ");
    std::vector<std::string> lines = lines_of(plates);
    lines.resize(static_cast<std::size_t>(particle - 1));
    lines.insert(lines.end(), {"el   electrons", "k   kinetic energies"});
    lines.insert(lines.end(), sets.begin(), sets.end());
    return joined(lines);
  }

  WorkingDirectory dir;
  RunDriverSession s;
  PassRecorder* passes = nullptr;
  std::string plates = fixture_text("plates_rays.dat");
};

TEST_F(TracingPasses, EveryPassIsPreparedAsTheRunLoopDoes) {
  // What an earlier run left behind.
  s.state->pass.final_ray_values(1, 1) = 4.0;
  s.state->pass.ray_plane_flags(1, 3) = 1;
  ASSERT_TRUE(s.run_text("plates.dat", plates_with_sets({"set", "0 0 5 0 0 1 100 -1", "l", sc_line, symmetries_line}))) << s.error_text();
  EXPECT_EQ(passes->keywords, (std::vector<std::string>{"set"}));
  EXPECT_EQ(passes->rays, (std::vector<int>{1}));
  EXPECT_EQ(passes->tracing_active, (std::vector<int>{1}));
  EXPECT_EQ(passes->final_x, (std::vector<double>{1.0e10}));
  // The requested inaccuracy of the fields during ray tracing is in force.
  ASSERT_EQ(passes->inaccuracy.size(), 1u);
  EXPECT_EQ(passes->inaccuracy[0], s.state->general.field_inaccuracy);
  const RayPassState& p = s.state->pass;
  EXPECT_EQ(p.tracing_active, 0);
  EXPECT_EQ(p.exclude_own_tubes, 0);
  EXPECT_EQ(p.ray_plane_flags(1, 3), 0);
  EXPECT_EQ(p.pass_count, 0);
  EXPECT_EQ(p.last_pass, 10000);
  EXPECT_EQ(s.state->switches.first_trace_pending, 0);
}

TEST_F(TracingPasses, SetTracedOnceMayBeFollowedByAnotherSet) {
  const std::vector<std::string> first{"set n   traced once", "0 0 5 0 0 1 100 -1", "l", sc_line, symmetries_line};
  std::vector<std::string> sets = first;
  sets.insert(sets.end(), {"set", "0 0 6 0 0 1 100 -1", "0 0 7 0 0 1 100 -1", "l", sc_line, symmetries_line});
  ASSERT_TRUE(s.run_text("plates.dat", plates_with_sets(sets))) << s.error_text();
  EXPECT_EQ(passes->keywords, (std::vector<std::string>{"set", "set"}));
  EXPECT_EQ(passes->rays, (std::vector<int>{1, 1, 2}));
  EXPECT_EQ(s.state->pass.last_pass, 10000);

  // A disc beam after the set is not one of the sets that follow.
  sets = first;
  sets.insert(sets.end(), {"dis", "e"});
  ASSERT_TRUE(s.run_text("plates.dat", plates_with_sets(sets))) << s.error_text();
  EXPECT_EQ(passes->keywords.size(), 3u);
  // Without the mark, a further set is not traced.
  sets = {"set", "0 0 5 0 0 1 100 -1", "l", sc_line, symmetries_line, "set", "0 0 6 0 0 1 100 -1", "l"};
  ASSERT_TRUE(s.run_text("plates.dat", plates_with_sets(sets))) << s.error_text();
  EXPECT_EQ(passes->keywords.size(), 4u);
}

// The tracer reads the records the run driver's lines set: the stochastic
// start of the run option line and the focus trial flag of the focus
// lines, which a cathode set raises to 1.
TEST_F(TracingPasses, TracerReadsWhatTheRunOptionAndFocusLinesSet) {
  // Scattering with stochastic interactions from iteration 7 (columns 20-23),
  // and the scattering file name line before the particle line.
  std::string text = edited(plates_with_sets({"set", "0 0 5 0 0 1 100 -1", "l", sc_line, symmetries_line}),
                            {{"1             nr test planes",
                              {"1       S s        7   nr test planes,mult cross,iter foc,phase spc,scatt,stoch"}},
                             {"el ", {"scat.dat name of file that holds control data", "el   electrons"}}});
  ASSERT_TRUE(s.run_text("plates.dat", text)) << s.error_text();
  EXPECT_EQ(s.state->field.eval.stochastic_on, 1);
  EXPECT_EQ(passes->stochastic_start, (std::vector<int>{7}));

  // Automatic focusing with at most 5 trials: -5 until a cathode set. Two
  // rays are considered (the recorder's rays end nowhere, so every trial
  // has the size of lost rays).
  const std::string focus = edited(fixture_text("plates_focus.dat"),
                                   {{"10      focus data, total number of rays",
                                     {"2       focus data, total number of rays to be considered"}}});
  const int particle = line_number(focus, "el ");
  std::vector<std::string> lines = lines_of(focus);
  lines.resize(static_cast<std::size_t>(particle - 1));
  lines.insert(lines.end(), {"el   electrons", "k   kinetic energies"});
  std::vector<std::string> with_set = lines;
  with_set.insert(with_set.end(), {"set", "0 0 5 0 0 1 100 -1", "0 0 6 0 0 1 100 -1", "l", sc_line, symmetries_line});
  ASSERT_TRUE(s.run_text("plates.dat", joined(with_set))) << s.error_text();
  EXPECT_EQ(passes->focus_trial_flag.back(), -5);
  s.state->ray_set_sources = std::make_unique<NoRaySources>();
  std::vector<std::string> with_cathode = lines;
  with_cathode.insert(with_cathode.end(), {"the", sc_line});
  // The cathode makes no ray here, so its first trial cannot be measured.
  EXPECT_FALSE(s.run_text("plates.dat", joined(with_cathode)));
  EXPECT_EQ(s.error_text(),
            "Requested number of rays to be included in\n"
            "the optimisation of the focus is     2\n"
            "which is larger than the total available number     0");
  EXPECT_EQ(passes->keywords.back(), "the");
  EXPECT_EQ(passes->focus_trial_flag.back(), 1);
  EXPECT_EQ(s.state->focus.focus_trial_flag, 1);
}

TEST_F(TracingPasses, CathodeSetsAreMadeByTheCathodeSetUp) {
  s.state->ray_tracer = nullptr;  // the program's tracer
  // A user law: the name line is read, emitter3 is loaded (silently: there
  // is none here), the set-up reads the cathode lines, and the first ray's
  // current is asked of the law, which cannot be called.
  std::string text = fixture_text("plates_cathode.dat");
  const std::string the = "the   thermionic cathode, one ray from each segment\n";
  ASSERT_NE(text.find(the), std::string::npos);
  text.replace(text.find(the), the.size(), "us1   user law, one ray from each segment\nlaw.dat  its data file\n");
  EXPECT_FALSE(s.run_text("plates.dat", text));
  EXPECT_EQ(s.error_text().substr(0, 74),
            "Unable to call the dll function\ncmuser_cathode of emitter3: no emitter3.so");
  EXPECT_EQ(s.state->cathode_user_block.name, "law.dat");
  // A cathode set is made by the cathode set-up, which reads its lines.
  EXPECT_FALSE(s.run_text("plates.dat", plates_with_sets({"zer"})));
  EXPECT_EQ(s.error_text(),
            "The input data file ends too early. Its last line is:\nzer\n"
            "More lines were expected after it: are some lines missing,\n"
            "or is the line that ends the section missing?");
}

// A run of previously calculated rays whose Ray coordinates file holds no
// rays (a fresh one) stops with the message of lost saved rays, naming the
// file, and keeps it.
TEST_F(TracingPasses, PreviouslyCalculatedRaysOfAnEmptyFileStopTheRunAndKeepTheFile) {
  s.state->ray_tracer = nullptr;  // the program's tracer
  std::string text = plates_with_sets({"non"});
  text.replace(text.find("start of ray information "), 25, "previously calculated rays");
  EXPECT_FALSE(s.run_text("plates.dat", text));
  const std::string name = s.state->file_names.ray_coordinates_name;
  EXPECT_EQ(s.error_text(),
            "Information on the previous saved ray data is missing\n"
            "or has been corrupted in the binary output file:\n" +
                name.substr(0, name.find_last_not_of(' ') + 1) +
                "\nwhich has been kept as it is.  Please run the program again\n"
                "without \"previously calculated rays\" to trace the rays anew.\n"
                "Have you edited the electrode data but forgotten to change\n"
                "the name of the processed data file?");
  EXPECT_TRUE(std::filesystem::exists(name.substr(0, name.find_last_not_of(' ') + 1)));
}

// A run of individual rays at printing level a with two test planes, which
// appends the beam-section block to its Ray coordinates file after the set;
// a second run of the same data with previously calculated rays reads the
// rays back from that file without tracing: the same stored points and ray
// ends, the same end points of the section.
TEST_F(TracingPasses, PreviouslyCalculatedRaysGiveBackTheTracedRays) {
  // The program's charge solution and tracer.
  RunDriverSession run(true);
  run.state->ray_tracer = nullptr;
  std::string traced = plates;
  traced.replace(traced.find("p    'n/p/m/a'"), 1, "a");
  traced.replace(traced.find("1             nr test planes"), 1, "2");
  traced.replace(traced.find("0 0 1 40      a,b,c,d"), 8, "0 0 1 3\n0 0 1 4 ");
  traced.replace(traced.find("0.5 0.5 1 0 0 1 100 0.001"), 25,
                 "0.5 0.5 1 0 0 1 100 0.001\n-0.5 0 2 0 0.1 1 200 0.002\n1 -1 1 0.1 0 1 50 0.003");
  ASSERT_TRUE(run.run_text("plates.dat", traced)) << run.error_text();
  const RayStartData first = run.state->ray_start_data;
  ASSERT_EQ(first.ray_count, 3);
  const std::string out = file_text("plates.ray");
  EXPECT_NE(out.find("Summary information on rays at 1st test plane:"), std::string::npos) << out;
  EXPECT_NE(out.find("Summary information for test plane number  2"), std::string::npos);
  EXPECT_NE(out.find("Total current (at 1st test plane, before sym refls) = -6.00E-03mA"), std::string::npos);
  EXPECT_NE(out.find("At test plane  0.0000E+00*x+ 0.0000E+00*y+ 1.0000E+00*z= 3.0000E+00, crossing number  1:"),
            std::string::npos);

  // The run appends the beam-section block after the set: the final values
  // at the plane of the section.
  std::vector<double> section_x;
  for (int i = 1; i <= 3; ++i) section_x.push_back(run.state->pass.final_ray_values(1, i));

  std::string reuse = traced;
  reuse.replace(reuse.find("start of ray information "), 25, "previously calculated rays");
  ASSERT_TRUE(run.run_text("plates.dat", reuse)) << run.error_text();
  EXPECT_EQ(run.state->ray_start_data.points, first.points);
  EXPECT_EQ(run.state->ray_start_data.last_point, first.last_point);
  ASSERT_EQ(run.state->previous_test_plane.crossing_count(), 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(run.state->previous_test_plane.value(i, 1), section_x[static_cast<std::size_t>(i - 1)]);
  // No ray was traced: the ray output file has no point lines.
  EXPECT_EQ(file_text("plates.ray").find("Ray number"), std::string::npos);
}

TEST_F(TracingPasses, MissingOwnRayDataFileEndsTheBatchRunWithExitCode1) {
  s.session.flags.batch_mode = 1;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(s.run_text("plates.dat", plates_with_sets({"own", "missing.rays"})));
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(s.exit_code, 1);
  EXPECT_EQ(errors,
            "Error message and advice for restarting:\n"
            "The program calls the file named\n"
            "missing.rays\n"
            "which should contain the users own ray data\n"
            "but this does not exist or is in use by\n"
            "another program, or has been corrupted.\n");
  EXPECT_FALSE(std::filesystem::exists("missing.rays"));
}

}  // namespace
}  // namespace tyx::run3d_testing
