// The view lines and the limit lines of tyx2d's ray options: the field of
// view, the picture file, the completed limits and the smallest extent.
#include <gtest/gtest.h>

#include <string>

#include "tests/run2d/run2d_harness.hpp"

namespace tyx::run2d_testing {
namespace {

// Puts a ray option block in place of the "no ray information" line of spheres.dat. `lines` stands
// for two view lines followed by four limit lines, and must end in a newline because the
// crossing-test line is appended straight to it.
std::string spheres_views(const std::string& lines) {
  return replaced(fixture_text("spheres.dat"), "no ray information\n",
                  "y\nd\np          ray printing level\n" + lines + "n          no crossing test\n+\n1.0\n2.0 5\n" +
                                                                     after_step_length);
}

TEST(RayLimits2d, LimitsAndSmallestExtent) {
  struct Case {
    const char* what;
    std::string lines;
    std::array<std::array<double, 2>, 4> limits;
    double smallest;
  };
  // The smallest extent comes from the first two limit pairs: the first case expects 20 (0 to 20),
  // though its third pair spans only 10. In the third case the zero first pair overrides the given
  // -10 10, so both pairs fall back to the view, 0 to 50 and -100 to 100, and the extent is 50. A
  // limit pair may continue on the next line.
  const Case cases[] = {
      {"given limits", "0 50\n-100 100\n0 20\n-100 100\n-5 5\n-6 6\n",
       {{{0, 20}, {-100, 100}, {-5, 5}, {-6, 6}}}, 20.0},
      {"zero limits take the field of view", "0 50\n-100 100\n0 0\n0 0\n0 0\n0 0\n",
       {{{0, 50}, {-100, 100}, {-1e10, 1e10}, {-1e10, 1e10}}}, 50.0},
      {"zero r limits discard the z limits", "0 50\n-100 100\n0 0\n-10 10\n-5 5\n0 0\n",
       {{{0, 50}, {-100, 100}, {-1e10, 1e10}, {-1e10, 1e10}}}, 50.0},
      {"a value on the next line", "0 50\n-100 100\n0\n20\n-100 100\n0 0\n0 0\n",
       {{{0, 20}, {-100, 100}, {-1e10, 1e10}, {-1e10, 1e10}}}, 20.0},
  };
  for (const Case& c : cases) {
    Run2D run;
    ASSERT_TRUE(run.run(spheres_views(c.lines))) << c.what << run.error();
    EXPECT_EQ(run.state.ray_limits.boundary_limits, c.limits) << c.what;
    EXPECT_EQ(run.state.ray_limits.smallest_extent, c.smallest) << c.what;
    // Stored as both lower bounds, then both upper bounds, and the same for every case since the
    // limits leave the view alone.
    EXPECT_EQ(run.state.output.screen_view, (std::array<double, 4>{0, -100, 50, 100})) << c.what;
  }
}

// The picture file: only the second view line's "file=" counts, and the name
// is its first word.
TEST(RayLimits2d, PictureFile) {
  Run2D run;
  ASSERT_TRUE(run.run(spheres_views("0 50\n-100 100  the z range file=  pic.bmp  a comment\n" + std::string(4, ' ') +
                                    "0 0\n0 0\n0 0\n0 0\n")))
      << run.error();
  EXPECT_EQ(run.state.output.picture_requested, 1);
  EXPECT_EQ(run.state.output.picture_file_name, "pic.bmp");
  // Runs again on the same object, so the request must drop from 1 back to 0.
  ASSERT_TRUE(run.run(spheres_views("0 50 file=first.bmp\n-100 100\n0 0\n0 0\n0 0\n0 0\n"))) << run.error();
  EXPECT_EQ(run.state.output.picture_requested, 0);
}

TEST(RayLimits2d, Refusals) {
  struct Case {
    const char* what;
    std::string lines;
    std::string message;
  };
  // A view range must exceed some small threshold, as 1e-11 already counts as zero. Unlike a limit
  // pair, a view pair split over two lines is refused. The last case has one limit line, so the
  // reader meets the helper's "n" line where a number is due.
  const Case cases[] = {
      {"zero field of view", "0 0\n-100 100\n0 0\n0 0\n0 0\n0 0\n", "Field of view is zero or negative"},
      {"reversed z view", "0 50\n100 -100\n0 0\n0 0\n0 0\n0 0\n", "Field of view is zero or negative"},
      {"tiny range", "0 1e-11\n-100 100\n0 0\n0 0\n0 0\n0 0\n", "Field of view is zero or negative"},
      {"one number on a view line", "0\n50\n-100 100\n0 0\n0 0\n0 0\n0 0\n", "has a format error"},
      {"a word in a limit", "0 50\n-100 100\n0 x\n0 0\n0 0\n0 0\n", "has a format error"},
      {"file ends", "0 50\n-100 100\n0 0\n", "has a format error"},
  };
  for (const Case& c : cases) {
    // A fresh run per case keeps an earlier error out of the message check.
    Run2D run;
    EXPECT_FALSE(run.run(spheres_views(c.lines))) << c.what;
    EXPECT_NE(run.error().find(c.message), std::string::npos) << c.what << "\n" << run.error();
  }
}

}  // namespace
}  // namespace tyx::run2d_testing
