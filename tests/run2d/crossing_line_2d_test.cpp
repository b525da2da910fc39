// The crossing line and the secondaries lines of tyx2d's ray options.
#include <gtest/gtest.h>

#include <string>

#include "tests/run2d/run2d_harness.hpp"

namespace tyx::run2d_testing {
namespace {

// The spheres file (240 final segments) with the crossing lines `lines`.
std::string spheres_crossing(const std::string& lines, const std::string& printing = "p") {
  // The replacement made next finds its target inside after_ray_printing, so that text must keep
  // the electrode crossing line exactly as spelled there, spacing included.
  std::string rays = "y\nd\n" + printing + "          ray printing level\n" + after_ray_printing;
  // The text replaced includes its newline, so `lines` must end with one too, or the next input
  // line would run on to the last crossing line.
  rays = replaced(rays, "n          electrode crossing, secondaries\n", lines);
  return replaced(fixture_text("spheres.dat"), "no ray information\n", rays);
}

TEST(CrossingLine2d, Letters) {
  struct Case {
    const char* lines;
    int crossing, secondaries, count, restricted, first, last;
  };
  // A plain y, or a count of 0 or -4, is expected to give one crossing. The numbers are read by
  // position: "Ys 3 5 20" is count 3 and segments 5 to 20, while "ys 5 20" is the range alone with
  // count 1. With secondaries the count is one more than the number after h, so "s h 3" gives 4,
  // and without h it is 2.
  const Case cases[] = {
      {"n\n", 0, 0, 0, 0, 0, 0},
      {"y\n", 1, 0, 1, 0, 0, 0},
      {"Y 0\n", 1, 0, 1, 0, 0, 0},
      {"Y -4\n", 1, 0, 1, 0, 0, 0},
      {"Y 3\n", 1, 0, 3, 0, 0, 0},
      {"Ys 3 5 20\n", 1, 0, 3, 1, 5, 20},
      {"ys 5 20\n", 1, 0, 1, 1, 5, 20},
      {"s\nsf 10 0.5 2\np\n", 1, 1, 2, 0, 0, 0},
      {"s h 3\nsf 10 0.5 2\nx\n", 1, 1, 4, 0, 0, 0},
      {"ssh 5 20 3\nsf 10 0.5 2\nh 7\n", 1, 1, 4, 1, 5, 20},
  };
  for (const Case& c : cases) {
    // A new run for each case keeps options set by one row from reaching the next.
    Run2D run;
    ASSERT_TRUE(run.run(spheres_crossing(c.lines))) << c.lines << run.error();
    const SecondaryOptions& o = run.state.secondaries;
    EXPECT_EQ(o.stop_on_crossing, c.crossing) << c.lines;
    EXPECT_EQ(o.secondaries_on, c.secondaries) << c.lines;
    EXPECT_EQ(o.crossing_count, c.count) << c.lines;
    EXPECT_EQ(o.crossing_count_initial, c.count) << c.lines;
    EXPECT_EQ(o.restrict_active_segments, c.restricted) << c.lines;
    // The zeros for first and last in the unrestricted rows are only fillers and are not compared.
    if (c.restricted == 1) {
      EXPECT_EQ(o.first_active_segment, c.first) << c.lines;
      EXPECT_EQ(o.last_active_segment, c.last) << c.lines;
    }
  }
}

TEST(CrossingLine2d, SecondariesParameters) {
  Run2D run;
  // The numbers after nm land in order: seed 7, minimum primary energy 10, energies 0 and 3,
  // factor 1.5. The capital S calls for the extra line with charge number and mass, which the
  // lower-case s cases do without.
  ASSERT_TRUE(run.run(spheres_crossing("S\nnm 7 10 0 3 1.5\nh 5\n-1 0.5  charge number, atomic mass\n"))) << run.error();
  const SecondaryOptions& o = run.state.secondaries;
  const RayLimits& l = run.state.secondary_limits;
  EXPECT_EQ(o.emission_direction, 'n');
  EXPECT_EQ(o.emission_energy, 'm');
  EXPECT_EQ(o.random_seed, 7.0);
  EXPECT_EQ(o.min_primary_energy, 10.0);
  EXPECT_EQ(o.energy_value, 0.0);
  EXPECT_EQ(o.energy_upper, 3.0);
  EXPECT_EQ(l.multiplication_factor, 1.5);
  EXPECT_EQ(l.hybrid_multiplication, 1);
  EXPECT_EQ(l.hybrid_poisson_hits, 5);
  EXPECT_EQ(l.secondary_species_differs, 1);
  EXPECT_EQ(l.secondary_charge_number, -1.0);
  EXPECT_EQ(l.secondary_atomic_mass, 0.5);
  EXPECT_NE(run.info.find("Secondaries will be produced if an electrode is hit"), std::string::npos);

  Run2D empirical;
  // The constant entered as -0.8 is expected back as 0.8. This line carries no seed, so 1001 must
  // come out, not the leading 10.
  ASSERT_TRUE(empirical.run(spheres_crossing("s\nsc 10 5 -0.8 400 2.5\np\n"))) << empirical.error();
  EXPECT_EQ(empirical.state.secondary_limits.empirical_multiplication, 1);
  EXPECT_EQ(empirical.state.secondary_limits.empirical_constants, (std::array<double, 3>{0.8, 400.0, 2.5}));
  EXPECT_EQ(empirical.state.secondaries.random_seed, 1001.0);
}

// The active segments in the reports: the ray output file without words
// gets the two numbers alone.
TEST(CrossingLine2d, ActiveSegmentReport) {
  Run2D run;
  // The nh put before the data's first line selects the output file without words; run.info still
  // gets the full sentences.
  ASSERT_TRUE(run.run("nh" + spheres_crossing("ys 5 20\n"))) << run.error();
  EXPECT_NE(run.info.find("Rays will be stopped if an electrode is crossed"), std::string::npos);
  EXPECT_NE(run.info.find("The active segments are     5 to    20"), std::string::npos);
  const std::string out = run.text_of("spheres.out");
  EXPECT_EQ(out.find("The active segments"), std::string::npos);
  // Each number is right-aligned in six columns, so the spaces in this string matter.
  EXPECT_NE(out.find("     5    20"), std::string::npos);
  Run2D quiet;
  ASSERT_TRUE(quiet.run(spheres_crossing("ys 5 20\n", "n"))) << quiet.error();
  EXPECT_EQ(quiet.info.find("Rays will be stopped"), std::string::npos);
}

TEST(CrossingLine2d, Refusals) {
  struct Case {
    const char* lines;
    std::string message;
  };
  // The range rows try reversed ends, a start below 1, and 241, one past the last of the 240
  // segments. The short sc row lacks its last two constants, and the final two rows show that the
  // mass must be above zero.
  const Case cases[] = {
      {"ys 20 5\n", "are out of range."},
      {"ys 0 5\n", "are out of range."},
      {"ys 5 241\n", "are out of range."},
      {"s\nbs 0 1\np\n", "The primary minimum energy, a parameter of the\nsecondaries option, is 0"},
      {"s\nbc 10 0 1\np\n", "Either the fraction of the primary energy or the constant"},
      {"s\nrr 5 10 -1 20 1\np\n", "Either the secondary minimum or maximum energy or kT,"},
      {"s\nnu 5 10 -0.1 0 1\np\n", "Either the secondary minimum or maximum energy or kT,"},
      {"s\nsc 10 5 -0.8\np\n", "has a format error"},
      {"S\nsf 10 0.5 2\np\n-1 0\n", "The atomic mass of the secondaries, a parameter of the"},
      {"S\nsf 10 0.5 2\np\n-1 -2\n", "The atomic mass of the secondaries, a parameter of the"},
  };
  for (const Case& c : cases) {
    Run2D run;
    // EXPECT, unlike ASSERT, lets the remaining rows run after a failure.
    EXPECT_FALSE(run.run(spheres_crossing(c.lines, "n"))) << c.lines;
    EXPECT_NE(run.error().find(c.message), std::string::npos) << c.lines << "\n" << run.error();
  }
}

}  // namespace
}  // namespace tyx::run2d_testing
