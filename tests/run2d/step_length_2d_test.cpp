// The step-length line of tyx2d's ray options.
#include <gtest/gtest.h>

#include <string>

#include "tests/run2d/run2d_harness.hpp"

namespace tyx::run2d_testing {
namespace {

// `regions`: the step-region lines the step-length line calls for.
std::string spheres_step(const std::string& line, const std::string& crossing = "n\n",
                         const std::string& regions = "") {
  // The ray input replaces the fixture's "no ray information" line. The region lines must come
  // straight after the step-length line, and crossing may hold several lines.
  std::string rays = "y\nd\np          ray printing level\n" + after_ray_printing;
  rays = replaced(rays, "2.0 5      max step length, interpolation points\n", line + "\n" + regions);
  rays = replaced(rays, "n          electrode crossing, secondaries\n", crossing);
  return replaced(fixture_text("spheres.dat"), "no ray information\n", rays);
}

TEST(StepLength2d, Forms) {
  // A minus sign on either length makes the steps times (is_length 0). A negative number of points
  // asks for a constant step and counts one less: -1 gives 0 and -4 gives 3. 25 is cut to 20.
  // After the letter z, a 0, a blank or a non-digit counts as one region.
  struct Case {
    std::string line;
    double initial, max;
    int is_length, interpolation, constant;
    char letter;
    int count, old_form;
  };
  const Case cases[] = {
      {"2.0 5 =max step length,interp pts", 0.5, 2.0, 1, 5, 0, ' ', 0, 0},
      {"-2.0 5", 0.5, 2.0, 0, 5, 0, ' ', 0, 0},
      {"0.5 2.0 5", 0.5, 2.0, 1, 5, 0, ' ', 0, 0},
      {"-0.5 2.0 5", 0.5, 2.0, 0, 5, 0, ' ', 0, 0},
      {"0.5 -2.0 5", 0.5, 2.0, 0, 5, 0, ' ', 0, 0},
      {"2.0 -1", 0.5, 2.0, 1, 0, 1, ' ', 0, 0},
      {"2.0 -4", 0.5, 2.0, 1, 3, 1, ' ', 0, 0},
      {"2.0 25", 0.5, 2.0, 1, 20, 0, ' ', 0, 0},
      {"0.5 2.0 5                    z3", 0.5, 2.0, 1, 5, 0, 'z', 3, 0},
      {"0.5 2.0 5                    z0", 0.5, 2.0, 1, 5, 0, 'z', 1, 0},
      {"0.5 2.0 5                    z ", 0.5, 2.0, 1, 5, 0, 'z', 1, 0},
      {"0.5 2.0 5                    zx", 0.5, 2.0, 1, 5, 0, 'z', 1, 0},
      {"0.5 2.0 5                    te", 0.5, 2.0, 1, 5, 0, ' ', 0, 0},
      {"0.5 2.0 5                    ng", 0.5, 2.0, 1, 5, 0, ' ', 0, 0},
      {"0.5 2.0 5                    n4", 0.5, 2.0, 1, 5, 0, 'n', 4, 0},
      {"0.5 2.0 5                    e5", 0.5, 2.0, 1, 5, 0, ' ', 0, 0},
      {"2.0 5            z2", 0.5, 2.0, 1, 5, 0, 'z', 2, 0},
      {"2.0 5            te", 0.5, 2.0, 1, 5, 0, 't', 1, 0},
      // The old form's line of two regions makes the letter z.
      {"2.0 5                        zz", 0.5, 2.0, 1, 5, 0, 'z', 2, 1},
  };
  for (const Case& c : cases) {
    Run2D run;
    std::string regions;
    // The number of region lines must match what the step-length line announces, or the reader
    // would take the lines after them for regions or the other way round. The old form puts both
    // regions on one line, so a count of 2 needs a single line there.
    if (c.old_form == 1) {
      regions = "-10 0 0.5 0 10 0.5\n";
    } else {
      for (int i = 0; i < c.count; ++i) regions += "-10 10 0.5\n";
    }
    ASSERT_TRUE(run.run(spheres_step(c.line, "n\n", regions))) << c.line << run.error();
    const RayOptions2d& r = run.state.rays;
    // Exact comparison is sound here, since 0.5 and 2.0 have exact binary values.
    EXPECT_EQ(r.initial_step, c.initial) << c.line;
    EXPECT_EQ(r.max_step, c.max) << c.line;
    EXPECT_EQ(r.step_is_length, c.is_length) << c.line;
    EXPECT_EQ(r.interpolation_steps, c.interpolation) << c.line;
    EXPECT_EQ(r.constant_step, c.constant) << c.line;
    EXPECT_EQ(r.step_region_letter, c.letter) << c.line;
    EXPECT_EQ(r.step_region_count, c.count) << c.line;
    EXPECT_EQ(r.old_z_ranges, c.old_form) << c.line;
  }
}

TEST(StepLength2d, NotesAndWarnings) {
  Run2D many;
  // Two reductions in one run: 25 points are first cut to 20, then the electrode crossing lines
  // bring them to 0. The order of the notes is checked as well as the final value.
  ASSERT_TRUE(many.run(spheres_step("2.0 25", "s\nsf 10 0.5 2\np\n"))) << many.error();
  const std::size_t twenty = many.info.find("Number of interpolation steps has been reduced to 20");
  const std::size_t zero = many.info.find("Number of interpolation steps has been reduced to 0");
  ASSERT_NE(twenty, std::string::npos);
  ASSERT_NE(zero, std::string::npos);
  EXPECT_LT(twenty, zero);
  EXPECT_EQ(many.state.rays.interpolation_steps, 0);

  // The spheres' reference length is 10 mm: 0.009 mm draws the warning,
  // 0.01 mm and step times do not.
  const double reference = [] {
    Run2D probe;
    // EXPECT and not ASSERT, because a fatal assertion returns void and would not compile in a
    // lambda that returns a double.
    EXPECT_TRUE(probe.run(spheres_step("2.0 5")));
    return probe.state.geometry.reference_length;
  }();
  Run2D small;
  // std::to_string writes six decimals, so at a reference length of 10 mm the two runs read
  // 0.009990 and 0.010000, one on each side of the limit of a thousandth of that length.
  ASSERT_TRUE(small.run(spheres_step(std::to_string(0.000999 * reference) + " 5"))) << small.error();
  ASSERT_EQ(small.ui.pauses.size(), 1u);
  EXPECT_NE(small.ui.pause_text(0).find("The maximum step length that has been specified is very small"),
            std::string::npos);
  Run2D enough;
  ASSERT_TRUE(enough.run(spheres_step(std::to_string(0.001 * reference) + " 5"))) << enough.error();
  EXPECT_TRUE(enough.ui.pauses.empty());
  Run2D times;
  // The minus sign makes this a step time, which is not compared with the reference length however
  // small it is.
  ASSERT_TRUE(times.run(spheres_step("-1e-9 5"))) << times.error();
  EXPECT_TRUE(times.ui.pauses.empty());
}

TEST(StepLength2d, Refusals) {
  // Zero as the only, the initial or the maximum step, a negative zero, a missing number of
  // points, and a word in place of a number. Either message will do here; the run after the loop
  // pins the full wording for a zero step.
  for (const char* line : {"0 5", "0.0 2.0 5", "0.5 0 5", "-0.0 5", "2.0", "two 5"}) {
    Run2D run;
    EXPECT_FALSE(run.run(spheres_step(line))) << line;
    const std::string error = run.error();
    EXPECT_TRUE(error.find("must be greater than 0.") != std::string::npos ||
                error.find("has a format error") != std::string::npos)
        << line << "\n" << error;
  }
  Run2D zero;
  EXPECT_FALSE(zero.run(spheres_step("0 5")));
  EXPECT_NE(zero.error().find("The maximum step and the initial step of ray tracing\nmust be greater than 0."),
            std::string::npos);
}

}  // namespace
}  // namespace tyx::run2d_testing
