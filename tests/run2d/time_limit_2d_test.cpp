// The time-direction and final-time lines of tyx2d's ray options, the time
// markers and the report of the boundary limits.
#include <gtest/gtest.h>

#include <string>

#include "tests/run2d/run2d_harness.hpp"

namespace tyx::run2d_testing {
namespace {

// Builds the spheres input with a ray section in place of its "no ray information" line. The text
// in lines replaces both the direction line and the final-time line, so it must hold two complete
// lines, each with its own newline. The swap is made in rays first, and the result then goes into
// the fixture.
std::string spheres_time(const std::string& lines, const std::string& printing = "p") {
  std::string rays = "y\nd\n" + printing + "          ray printing level\n" + after_ray_printing;
  rays = replaced(rays, "+          direction of time\n1.0        final time (ms)\n", lines);
  return replaced(fixture_text("spheres.dat"), "no ray information\n", rays);
}

TEST(TimeLimit2d, AcceptedLines) {
  struct Case {
    const char* lines;
    double final_time;
    int markers;
    double interval;
    bool backwards_note;
  };
  // A marker is taken only from a small m in column 12, that is, after "5" and ten blanks. With
  // nine blanks, or with a capital M, the run is still accepted but has no markers. An interval of
  // -0.2 is stored as 0.2.
  const Case cases[] = {
      {"+\n5 the final time\n", 5.0, 0, 0.0, false},
      {"    +  indented\n5\n", 5.0, 0, 0.0, false},
      {"-\n-5\n", -5.0, 0, 0.0, true},
      {"+\n1e-12\n", 1e-12, 0, 0.0, false},
      {"+\n5          m 0.2\n", 5.0, 1, 0.2, false},
      {"+\n5          m -0.2\n", 5.0, 1, 0.2, false},
      {"+\n5          M 0.2\n", 5.0, 0, 0.0, false},
      {"+\n5         m 0.2\n", 5.0, 0, 0.0, false},
  };
  for (const Case& c : cases) {
    Run2D run;
    ASSERT_TRUE(run.run(spheres_time(c.lines))) << c.lines << run.error();
    EXPECT_EQ(run.state.ray_limits.final_time, c.final_time) << c.lines;
    EXPECT_EQ(run.state.ray_limits.time_markers, c.markers) << c.lines;
    // The interval is compared only where a marker is expected; the 0.0 of the other rows is a
    // filler.
    if (c.markers == 1) {
      EXPECT_EQ(run.state.ray_limits.time_marker_interval, c.interval) << c.lines;
    }
    EXPECT_EQ(run.info.find("Rays will be integrated backwards") != std::string::npos, c.backwards_note) << c.lines;
  }
  // The same backward run at printing level n succeeds without the note, so the note depends on
  // the level as well as on the direction.
  Run2D quiet;
  ASSERT_TRUE(quiet.run(spheres_time("-\n-5\n", "n"))) << quiet.error();
  EXPECT_EQ(quiet.info.find("Rays will be integrated backwards"), std::string::npos);
}

TEST(TimeLimit2d, BoundaryReport) {
  Run2D run;
  ASSERT_TRUE(run.run(spheres_time("+\n5\n"))) << run.error();
  EXPECT_NE(run.info.find("Ray tracing:\ndistances are in mm, time in ms, all else in SI units    \n"
                          "  boundary limits are:  rhomin= 0.0000E+00,  rhomax= 1.0000E+01\n"
                          "                          zmin=-1.0000E+01,    zmax= 1.0000E+01\n"
                          "                       vrhomin=-1.0000E+10, vrhomax= 1.0000E+10\n"
                          "                         vzmin=-1.0000E+10,   vzmax= 1.0000E+10"),
            std::string::npos)
      << run.info;
  Run2D planar;
  // The planar input has two numbers on its voltage reflection line where the cylindrical one has
  // one, so both replacements go together.
  const std::string text = replaced(replaced(spheres_time("+\n5\n"), "cylindrical symmetry", "planar symmetry"),
                                    "0   voltage reflection", "0 0  voltage reflection");
  ASSERT_TRUE(planar.run(text)) << planar.error();
  EXPECT_NE(planar.info.find("  boundary limits are:    xmin= 0.0000E+00,   xmax= 1.0000E+01"), std::string::npos);
  EXPECT_NE(planar.info.find("vxmin=-1.0000E+10,  vxmax= 1.0000E+10"), std::string::npos);
}

TEST(TimeLimit2d, Refusals) {
  struct Case {
    const char* lines;
    std::string message;
  };
  // 5e-13 with "-" also has the wrong sign, yet it gets the non-zero message, so the size of the
  // limit is judged before its direction. The direction message repeats both lines as entered,
  // leading blanks included.
  const Case cases[] = {
      {"+\n0\n", "Time limit must be non-zero"},
      {"-\n5e-13\n", "Time limit must be non-zero"},
      {"-\n5\n", " Direction and/or limit of time are wrong\nLast 2 data lines are:\n-\n5"},
      {"  +\n-5\n", " Direction and/or limit of time are wrong\nLast 2 data lines are:\n  +\n-5"},
      {"x\n5\n", " Direction and/or limit of time are wrong"},
      {"+\n5          m 0\n", "Please use a non-zero value for the time marker."},
      {"+\n5          m                     0.2\n", "has a format error"},
      {"+\nnever\n", "has a format error"},
  };
  for (const Case& c : cases) {
    Run2D run;
    EXPECT_FALSE(run.run(spheres_time(c.lines))) << c.lines;
    EXPECT_NE(run.error().find(c.message), std::string::npos) << c.lines << "\n" << run.error();
  }
}

}  // namespace
}  // namespace tyx::run2d_testing
