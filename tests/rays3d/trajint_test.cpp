// The tracing pass: its entry state, the accuracy it traces with, the ray
// loop over a set of individual rays and over a generated set, the checks
// before every ray, and the run control (Pause, Step, Resume, Stop) against
// button presses that arrive at the N-th yield.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/rays3d/pass_harness.hpp"

namespace tyx::rays3d_testing {
namespace {

const std::string ray_line = "0 0 5 0 0 1 100 -2.5\n";
const std::string last_line = "l   last of this set of rays\n";

std::string ray_set(int rays) {
  std::string text = "set\n";
  for (int i = 0; i < rays; ++i) text += ray_line;
  return text + last_line;
}

// ---- entry state and accuracy --------------------------------------------------

TEST(TracingPass, EntryStateOfEveryPass) {
  PassHarness h;
  h.pass.stop_run = 1;
  h.pass.rays_aborted = 1;
  h.pass.ray_record_count = 40;
  h.pass.store_points = 0;
  // The point store of an earlier pass.
  h.ray_start_data.add_point({1, 2, 3, 0, 0, 0, 1});
  h.ray_start_data.end_ray();
  h.pass.final_ray_values(3, 7) = 2.0;
  h.test_planes.focus_plane_currents(2, 9) = 4.0;
  h.session.flags.run_control = 2;
  h.input(ray_set(1));
  ASSERT_TRUE(h.trace()) << h.error_text();
  EXPECT_EQ(h.pass.stop_run, 0);
  EXPECT_EQ(h.pass.rays_aborted, 0);
  EXPECT_EQ(h.pass.ray_record_count, 0);
  EXPECT_EQ(h.pass.store_points, 1);
  EXPECT_EQ(h.ray_start_data.point_count(), 0);
  EXPECT_EQ(h.ray_start_data.ray_count, 0);
  EXPECT_EQ(h.pass.final_ray_values(3, 7), 1.0e10);
  EXPECT_EQ(h.test_planes.focus_plane_currents(2, 9), 0.0);
  EXPECT_EQ(h.session.flags.run_control, 0);  // no step was made
  const PassSettings& s = h.tracer.settings_seen;
  EXPECT_DOUBLE_EQ(s.rest_charge_to_mass, -1.602189e-19 / 9.109534e-31);
  EXPECT_EQ(s.speed_of_light, 299790000.0);
  EXPECT_EQ(s.largest_voltage, 1000.0);
  EXPECT_EQ(h.ray_options.max_abs_voltage, 1000.0);
  // (field inaccuracy / 3) x largest voltage x |charge number|.
  EXPECT_DOUBLE_EQ(s.expected_energy_error, 1e-4 * 1000.0);
  EXPECT_EQ(s.accurate_step_marker, ' ');
  EXPECT_EQ(h.particle_constants.pi_value, 3.1415926535);
}

TEST(TracingPass, PrintingLevelAMarksAccurateStepsAndHelicalStepsUseFullPi) {
  PassHarness h;
  h.ray_options.print_level = 2;
  h.switches.helical_option = 1;
  h.input(ray_set(1));
  ASSERT_TRUE(h.trace()) << h.error_text();
  EXPECT_EQ(h.tracer.settings_seen.accurate_step_marker, '*');
  EXPECT_EQ(h.particle_constants.pi_value, 3.141592653589793);
  // The next pass without the option has the stored value again.
  h.switches.helical_option = 0;
  h.input(ray_set(1));
  ASSERT_TRUE(h.trace()) << h.error_text();
  EXPECT_EQ(h.particle_constants.pi_value, 3.1415926535);
}

// A run of 10000 V or more traces in fields a tenth as inaccurate as the
// rays, but no finer than the smallest inaccuracy; the test takes the
// largest voltage as the pass finds it.
TEST(TracingPass, HighVoltagesTightenTheFieldInaccuracy) {
  struct Case {
    double voltage_at_entry;
    double ray_inaccuracy;
    double expected;
  };
  for (const Case& c : {Case{10000.0, 3e-4, 3e-5}, Case{9999.0, 3e-4, 3e-4}, Case{20000.0, 3e-7, 1e-7},
                        Case{20000.0, 3e-2, 3e-4}}) {
    PassHarness h;
    h.ray_options.max_abs_voltage = c.voltage_at_entry;
    h.general.ray_inaccuracy = c.ray_inaccuracy;
    h.input(ray_set(1));
    ASSERT_TRUE(h.trace()) << h.error_text();
    EXPECT_DOUBLE_EQ(h.general.potential_inaccuracy, c.expected) << c.voltage_at_entry << " " << c.ray_inaccuracy;
    EXPECT_DOUBLE_EQ(h.general.pass_potential_inaccuracy, c.expected);
    // The largest voltage of the pass is that of its applied voltages.
    EXPECT_EQ(h.ray_options.max_abs_voltage, 1000.0);
  }
}

// The ray inaccuracy reaches the step loop as it stands: no range is put
// on it, so accuracies down to 1e-6 and the per-derivative evaluation of
// time-dependent voltages (below 0.000999 of the inaccuracy factor) are
// reachable; coarse accuracies are not tightened either.
TEST(TracingPass, RayInaccuracyReachesTheStepsUnlimited) {
  struct Case {
    double ray_inaccuracy;  // requested x 3
    char letter;
    char per_derivative_time;
  };
  for (const Case& c : {Case{3e-6, 's', 's'}, Case{3e-6, 't', 't'}, Case{3e-6, ' ', 'n'}, Case{2.998e-3, 's', 'n'},
                        Case{2.996e-3, 's', 's'}, Case{1.5, 's', 'n'}}) {
    PassHarness h;
    h.general.ray_inaccuracy = c.ray_inaccuracy;
    h.voltages.time_dependence_letter = c.letter;
    h.input(ray_set(1));
    ASSERT_TRUE(h.trace()) << h.error_text();
    EXPECT_EQ(h.tracer.ray_inaccuracy_seen, c.ray_inaccuracy);
    EXPECT_EQ(h.general.ray_inaccuracy, c.ray_inaccuracy);
    EXPECT_EQ(h.tracer.settings_seen.per_derivative_time, c.per_derivative_time) << c.ray_inaccuracy;
  }
}

// ---- the ray loop ------------------------------------------------------------------

TEST(TracingPass, SetOfIndividualRaysEndsAtItsLastLine) {
  PassHarness h;
  h.input(ray_set(3) + "next line\n");
  ASSERT_TRUE(h.trace()) << h.error_text();
  EXPECT_EQ(h.pass.set_ray_count, 3);
  EXPECT_EQ(h.tracer.traced_rays, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(h.pass.zero_current_set, 0);
  EXPECT_EQ(h.next_input_line(), "next line");
  EXPECT_EQ(h.tracer.finished, 1);
}

TEST(TracingPass, RaysWhoseCurrentsAddUpToNothingMarkAZeroCurrentSet) {
  PassHarness h;
  h.input("set\n0 0 5 0 0 1 100 1e-3\n0 0 5 0 0 1 100 -1e-3\n   l indented last line\n");
  ASSERT_TRUE(h.trace()) << h.error_text();
  EXPECT_EQ(h.pass.set_ray_count, 2);
  EXPECT_EQ(h.pass.zero_current_set, 1);
}

TEST(TracingPass, MoreThan8000RayLinesAreRefused) {
  PassHarness h;
  std::string text = "set\n";
  for (int i = 0; i < 8001; ++i) text += ray_line;
  h.input(text + last_line);
  ASSERT_FALSE(h.trace());
  EXPECT_EQ(h.error_text(),
            "The number of rays being read-in exceeds the maximum   8000\n"
            "Search for \"maximum...\" in the Help menu.");
  EXPECT_EQ(h.tracer.traced_rays.size(), 8000u);
}

TEST(TracingPass, GeneratedSetTracesEveryRayOfItsTable) {
  PassHarness h;
  h.sources.rays_made = 4;
  h.input("cyl\n");
  ASSERT_TRUE(h.trace()) << h.error_text();
  EXPECT_EQ(h.tracer.traced_rays, (std::vector<int>{1, 2, 3, 4}));
}

// A ray that starts on a plane of reflection of the rays with a current is
// reflected onto itself: the pass whose pass count is 1 warns once, at
// printing levels m and a.
TEST(TracingPass, RayOnAReflectionPlaneIsWarnedOnceOnTheSecondPass) {
  struct Case {
    int pass_count;
    int print_level;
    std::array<int, 4> symmetries;
    double current;
    std::size_t warnings;
  };
  for (const Case& c : {Case{1, 1, {1, 0, 0, 0}, 1.0, 1}, Case{1, 2, {0, 0, 0, 1}, 1.0, 1},
                        Case{0, 2, {1, 0, 0, 0}, 1.0, 0}, Case{2, 2, {1, 0, 0, 0}, 1.0, 0},
                        Case{1, 0, {1, 0, 0, 0}, 1.0, 0}, Case{1, 1, {0, 1, 0, 0}, 1.0, 0},
                        Case{1, 1, {1, 0, 0, 0}, 1e-21, 0}}) {
    PassHarness h;
    h.pass.pass_count = c.pass_count;
    h.ray_options.print_level = c.print_level;
    h.pass.ray_symmetries = c.symmetries;
    // Three rays at (0, 2, 5) with the plane x = 0, else at (2, 2, 5).
    h.sources.rays_made = 3;
    h.sources.start_point = {c.symmetries[0] != 0 ? 0.0 : 2.0, 2.0, 5.0};
    h.sources.ray_current = c.current;
    h.input("cyl\n");
    ASSERT_TRUE(h.trace()) << h.error_text();
    ASSERT_EQ(h.ui.pauses.size(), c.warnings) << c.pass_count << " " << c.print_level;
    if (c.warnings == 1) {
      EXPECT_EQ(h.ui.pause_text(),
                "Warning\n"
                "A ray that carries a non-zero current starts\n"
                "on a plane of reflection symmetry.\n"
                "It will therefore be reflected to itself,\n"
                "which effectively doubles the current.\n"
                "Is this intended?\n"
                "\n"
                "This message does not appear at low printing levels.");
      EXPECT_NE(h.ray_output().find("Is this intended?"), std::string::npos);
    }
  }
}

// ---- run control --------------------------------------------------------------------

// Presses `buttons` in turn, one at each of the yields numbered in `at`.
void press_at(PassHarness& h, std::vector<std::pair<int, int>> presses) {
  h.frame.on_yield = [&h, presses](int yield) {
    for (const auto& [at, control] : presses) {
      if (yield == at) h.session.flags.run_control = control;
    }
  };
}

constexpr int pause_button = 1;
constexpr int resume_button = 2;
constexpr int step_button = 3;
constexpr int stop_button = 4;

TEST(RunControl, PauseHoldsThePassUntilResume) {
  PassHarness h;
  h.tracer.steps_per_ray = 5;
  press_at(h, {{2, pause_button}, {6, resume_button}});
  h.input(ray_set(1));
  ASSERT_TRUE(h.trace()) << h.error_text();
  EXPECT_EQ(h.tracer.steps, 5);
  // Yield 2 paused the pass after step 2; yields 3 to 6 are the pause loop.
  EXPECT_EQ(h.frame.waits, 4);
  EXPECT_EQ(h.frame.yields, 5 + 4);
  EXPECT_EQ(h.session.flags.run_control, -1);
  EXPECT_EQ(h.pass.stop_run, 0);
}

TEST(RunControl, StepLetsExactlyOneStepRun) {
  PassHarness h;
  h.tracer.steps_per_ray = 6;
  // Pause after step 1; Step (one step, then paused again); Resume.
  int steps_at_resume = -1;
  h.frame.on_yield = [&h, &steps_at_resume](int yield) {
    int& rc = h.session.flags.run_control;
    if (yield == 1) rc = pause_button;
    if (yield == 3) rc = step_button;
    if (yield == 6) {
      rc = resume_button;
      steps_at_resume = h.tracer.steps;
    }
  };
  h.input(ray_set(1));
  ASSERT_TRUE(h.trace()) << h.error_text();
  // Step 1 paused (yields 2, 3); Step let step 2 run (its yield 4), then
  // the pause loop held it (yield 5) until Resume at yield 6.
  EXPECT_EQ(steps_at_resume, 2);
  EXPECT_EQ(h.tracer.steps, 6);
  EXPECT_EQ(h.frame.waits, 4);
}

TEST(RunControl, StopEndsAGeneratedSetAtOnceWithoutAnErrorBox) {
  PassHarness h;
  h.sources.rays_made = 3;
  h.tracer.steps_per_ray = 4;
  h.pass.pass_count = 0;
  press_at(h, {{6, stop_button}});
  h.input("dis\n");
  ASSERT_TRUE(h.trace()) << h.error_text();
  EXPECT_TRUE(h.ui.errors.empty());
  EXPECT_EQ(h.tracer.traced_rays, (std::vector<int>{1, 2}));
  EXPECT_EQ(h.tracer.steps, 6);
  EXPECT_EQ(h.pass.stop_run, 1);
  EXPECT_EQ(h.pass.run_stopped, 1);
  EXPECT_EQ(h.pass.rays_aborted, 1);
  EXPECT_EQ(h.pass.pass_count, 0);
  EXPECT_EQ(h.pass.last_pass, 0);
  EXPECT_EQ(h.tracer.finished, 1);
}

TEST(RunControl, StopDuringAPauseEndsThePass) {
  PassHarness h;
  h.pass.pass_count = 3;
  h.tracer.steps_per_ray = 10;
  press_at(h, {{1, pause_button}, {4, stop_button}});
  h.input(ray_set(2));
  ASSERT_TRUE(h.trace()) << h.error_text();
  EXPECT_EQ(h.tracer.steps, 1);
  EXPECT_EQ(h.pass.stop_run, 1);
  EXPECT_EQ(h.pass.pass_count, 0);
}

// Stop in a set of individual rays passes over the rest of the set, so
// that the run loop finds the line after it; when the file ends first the
// run ends with abort_run and no message.
TEST(RunControl, StopInASetOfIndividualRaysSkipsToItsLastLine) {
  PassHarness h;
  h.tracer.steps_per_ray = 3;
  press_at(h, {{4, stop_button}});
  h.input("set\n" + ray_line + ray_line + "\n" + ray_line + "  l last of this set\nline after the set\n");
  ASSERT_TRUE(h.trace()) << h.error_text();
  EXPECT_EQ(h.tracer.traced_rays, (std::vector<int>{1, 2}));
  EXPECT_EQ(h.next_input_line(), "line after the set");
  EXPECT_EQ(h.pass.stop_run, 1);
}

TEST(RunControl, StopInASetWithoutItsLastLineEndsTheRunQuietly) {
  PassHarness h;
  h.tracer.steps_per_ray = 3;
  press_at(h, {{2, stop_button}});
  h.input("set\n" + ray_line + ray_line + ray_line);
  EXPECT_FALSE(h.trace());
  EXPECT_EQ(h.session.flags.abort_run, 1);
  EXPECT_TRUE(h.ui.errors.empty());
  EXPECT_EQ(h.ray_output(), "");
  EXPECT_EQ(h.tracer.traced_rays, (std::vector<int>{1}));
}

}  // namespace
}  // namespace tyx::rays3d_testing
