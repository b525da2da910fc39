// The tracing passes of a run as the run loop hands them to the ray
// tracer: every pass prepared as the run loop prepares it, the passes a set
// traced once may be followed by, and the producers of rays that are still
// to come stopping the run with a message that names the set's keyword.
#include <filesystem>

#include "rays3d/tracer_standins.hpp"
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

TEST_F(TracingPasses, SetsWhoseRaysAreNotProducedYetStopNamingTheirKeyword) {
  struct Case {
    std::vector<std::string> set;
    std::string message;
  };
  const std::vector<Case> cases{
      {{"us1", "law.dat"}, "The ray set with the keyword us1 cannot be traced:\n"
                           "this version of the program does not produce user cathode laws yet."},
  };
  s.state->ray_tracer = nullptr;  // the program's tracer
  for (const Case& c : cases) {
    EXPECT_FALSE(s.run_text("plates.dat", plates_with_sets(c.set))) << c.set[0];
    EXPECT_EQ(s.error_text(), c.message);
    EXPECT_NE(s.info_box.find(c.message), std::string::npos) << c.set[0];
    EXPECT_NE(file_text("plates.ray").find(c.message), std::string::npos) << c.set[0];
  }
  // A cathode set is made by the cathode set-up, which reads its lines.
  EXPECT_FALSE(s.run_text("plates.dat", plates_with_sets({"zer"})));
  EXPECT_EQ(s.error_text(),
            "The input data file ends too early. Its last line is:\nzer\n"
            "More lines were expected after it: are some lines missing,\n"
            "or is the line that ends the section missing?");
}

TEST_F(TracingPasses, PreviouslyCalculatedRaysAreNotReadBackYet) {
  s.state->ray_tracer = nullptr;  // the program's tracer
  std::string text = plates_with_sets({"non"});
  text.replace(text.find("start of ray information "), 25, "previously calculated rays");
  EXPECT_FALSE(s.run_text("plates.dat", text));
  EXPECT_EQ(s.error_text(),
            "The previously calculated rays cannot be used:\n"
            "this version of the program does not read the Ray coordinates file yet.");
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
