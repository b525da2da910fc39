// Counts of the input data file that no run can take, and reals beyond
// what a run computes with, read by the run driver itself (as from a file
// that did not pass through the data builder): each is refused with the
// line that holds it and the limit, and the run leaves no processed data
// file that a later run would blame.
#include <string>
#include <vector>

#include "run_driver_harness.hpp"

namespace tyx::run3d_testing {
namespace {

constexpr const char* out_of_range_title = "The following line in the input data file holds a number out of range:";

struct CountCase {
  const char* name;
  std::string text;
  std::string line_shown;
  std::string limit;  // a phrase of the limit lines
};

class CountLimits : public ::testing::TestWithParam<CountCase> {
 protected:
  WorkingDirectory dir;
  RunDriverSession s;
};

TEST_P(CountLimits, CountIsRefusedWithItsLineAndItsLimit) {
  const CountCase& c = GetParam();
  for (int run = 1; run <= 2; ++run) {
    EXPECT_FALSE(s.run_text("case.dat", c.text)) << c.name;
    ASSERT_FALSE(s.ui.errors.empty()) << c.name;
    EXPECT_EQ(trimmed(s.ui.errors.front()(1)), out_of_range_title) << c.name << " run " << run;
    EXPECT_EQ(trimmed(s.ui.errors.front()(2)), c.line_shown) << c.name << " run " << run;
    EXPECT_NE(s.error_text().find(c.limit), std::string::npos) << c.name << ": " << s.error_text();
    const std::string ray = file_text(c.text.find("sphere.ray") != std::string::npos ? "sphere.ray" : "plates.ray");
    EXPECT_NE(ray.find("A line in the input data file holds a number out of range:"), std::string::npos) << c.name;
  }
}

std::string plates() { return fixture_text("plates.dat"); }
std::string plates_rays() { return fixture_text("plates_rays.dat"); }
std::string plates_focus() { return fixture_text("plates_focus.dat"); }

// `text` with its first line that begins with `start` replaced by `line`.
std::string with(const std::string& text, const std::string& start, const std::string& line) {
  return with_line(text, line_number(text, start), line);
}

constexpr const char* real_limit = "at most 1E+30 in magnitude";
constexpr const char* inaccuracy_limit = "An inaccuracy is a fraction (0.001 is 0.1 percent): it can be at most 1";
std::string sphere() { return example_text("isolated_sphere.dat"); }

std::string with_first_subdivision(const std::string& text, const std::string& line) {
  const std::vector<std::string> lines = lines_of(text);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].find("subdiv") != std::string::npos) return with_line(text, static_cast<int>(k + 1), line);
  }
  ADD_FAILURE() << "no subdivision line";
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CountLimits,
    ::testing::Values(
        CountCase{"RectangleSideOfTheLargestInt",
                  with_first_subdivision(plates(), " 2147483647 8      total nr of subdivs and 0, or subdivs"),
                  " 2147483647 8      total nr of subdivs and 0, or subdivs", "at most 999 parts"},
        CountCase{"RectangleTotal", with_first_subdivision(plates(), " 5000 0      total nr of subdivs"),
                  " 5000 0      total nr of subdivs", "can be at most 3000"},
        // The smallest int asks for clipping with a magnitude that has no
        // int; the line shown is its own, not the line after it.
        CountCase{"SphereSmallestInt",
                  with_first_subdivision(sphere(), "-2147483648          number of subdivisions into triangles"),
                  "-2147483648          number of subdivisions into triangles", "at most 3000 (-3000 when it asks"},
        CountCase{"SphereMillion", with_first_subdivision(sphere(), "1000000          number of subdivisions into triangles"),
                  "1000000          number of subdivisions into triangles", "at most 3000"},
        CountCase{"GridAxis",
                  with_field_section(plates(), "y n n    gd\n1 2147483647 1    counts\n20 0 0 1 1 1\n1e-5\n"
                                               "n n n        no more potentials and fields along a line\n"),
                  "1 2147483647 1    counts", "from 0 to 9999 points along each axis"},
        CountCase{"GridBelowZero",
                  with_field_section(plates(), "y n n    xd\n-2147483648 3    counts\n0 1 1\n1e-5\n"
                                               "n n n        no more potentials and fields along a line\n"),
                  "-2147483648 3    counts", "from 0 to 9999 points along each axis"},
        CountCase{"GridInAll",
                  with_field_section(plates(), "y n n    gd\n9999 9999 2    counts\n20 0 0 1 1 1\n1e-5\n"
                                               "n n n        no more potentials and fields along a line\n"),
                  "9999 9999 2    counts", "at most 10000000 points in all"},
        CountCase{"LinePoints",
                  with_field_section(plates(), "y n n   line\n-5 0 0\n5 1 0\n2147483647   number of points\n1e-6\n"
                                               "n n n        no more potentials and fields along a line\n"),
                  "2147483647   number of points", "from 0 to 99999 points"},
        CountCase{"ArcPointsBelowZero",
                  with_field_section(plates(), "y n n   arc\n20 0 0\n0 40 0\n-5  c 0 0 0   number of points\n1e-5\n"
                                               "n n n        no more potentials and fields along a line\n"),
                  "-5  c 0 0 0   number of points", "from 0 to 99999 points"},
        // Reals without a range of their own, held to 1e30, and inaccuracies
        // to 1: beyond them the results held Infinity or NaN.
        CountCase{"ArcCentre",
                  with_field_section(plates(), "y n n   arc\n20 0 0\n0 40 0\n5   c 0 0 1e300   number of points\n"
                                               "1e-5\nn n n        no more potentials and fields along a line\n"),
                  "5   c 0 0 1e300   number of points", real_limit},
        CountCase{"GridSpacing",
                  with_field_section(plates(), "y n n    gd\n2 2 2    counts\n0 0 0 1 1 1e31\n1e-5\n"
                                               "n n n        no more potentials and fields along a line\n"),
                  "0 0 0 1 1 1e31", real_limit},
        CountCase{"LineInaccuracy",
                  with_field_section(plates(), "y n n   line\n-5 0 0\n5 1 0\n3   number of points\n-2   inaccuracy\n"
                                               "n n n        no more potentials and fields along a line\n"),
                  "-2   inaccuracy", inaccuracy_limit},
        CountCase{"FieldOfView", with(plates_rays(), "-10 10    minimum and maximum x", "-1e31 10    view x"),
                  "-1e31 10    view x", real_limit},
        CountCase{"RayLimits", with(plates_rays(), "0 0     minimum and maximum z", "-1e308 1e308     ray z"),
                  "-1e308 1e308     ray z", real_limit},
        CountCase{"RadialRayLimits",
                  with(plates_rays(), "+ y   direction of time", "0 1e300   radial limits\n+ y   direction of time"),
                  "0 1e300   radial limits", real_limit},
        CountCase{"MaximumStepLength", with(plates_rays(), "2           3", "1e31  3   max step"),
                  "1e31  3   max step", real_limit},
        CountCase{"ShortestStepLength", with(plates_rays(), "2           3", "1e-6  3   max step"),
                  "1e-6  3   max step", "no shorter than a millionth of the"},
        CountCase{"RayInaccuracy", with(plates_rays(), "0.001 0.0001", "-1.5 0.0001  inaccuracies"),
                  "-1.5 0.0001  inaccuracies", inaccuracy_limit},
        CountCase{"ChargeInaccuracy", with(plates(), "1e-07", "2             Q inacc"), "2             Q inacc",
                  inaccuracy_limit},
        CountCase{"FocusPenaltyFactor", with(plates_focus(), "1 2      focus data", "1 1e31      focus data"),
                  "1 1e31      focus data", real_limit}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

// Counts within their limits, but more segments than the tables hold: the
// writer of the processed data file refuses the record past them, so the
// file stays small, and the run after it says the same.
TEST(CountLimits, SegmentsPastTheTablesAreRefusedBeforeTheyAreWritten) {
  WorkingDirectory dir;
  RunDriverSession s;
  const std::string text =
      with_first_subdivision(plates(), " 999 999      total nr of subdivs and 0, or subdivs in  x and y directions");
  for (int run = 1; run <= 2; ++run) {
    EXPECT_FALSE(s.run_text("plates.dat", text));
    EXPECT_EQ(s.error_text(),
              "Number of segments (998001) is greater than maximum allowed,  3000\n"
              "Search for \"maximum...\" in the Help menu.\n"
              "This is electrode number     1");
    s.session.units.close(channel::processed_data);
    EXPECT_EQ(file_text("plates.pro"), "spoil file\n");
  }
}

// A number of stages of the smallest int: its magnitude, held to the most
// stages there are, as for any other negative number (which asks for no
// top-up); with a final number of 0 there is one stage.
TEST(CountLimits, StagesOfTheSmallestIntAreHeldToTheMostStages) {
  WorkingDirectory dir;
  RunDriverSession s;
  const std::string text = with_line(plates(), line_number(plates(), "0     -1 0.5"),
                                     "0     -2147483648 0.5    final nmbr segs, nmbr steps, weight");
  EXPECT_TRUE(s.run_text("plates.dat", text)) << s.error_text();
  EXPECT_EQ(s.state->values.number_of_segments, 32);
}

}  // namespace
}  // namespace tyx::run3d_testing
