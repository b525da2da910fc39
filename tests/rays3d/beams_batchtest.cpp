// Batch runs of tyx3d on small beam fixtures between two plates at 0 V (a
// field-free region, first test plane z = 9): a disc beam whose 10 disc
// points become 9, a 3 x 3 to 3 x 3 rectangular beam, two lens
// coefficients of the straight drift, and a random rectangular beam of
// 9000 rays that must stop with the ray-count message. The three kinds also
// run in one batch run, from an own ray data file (a lens-coefficient set,
// a rectangular and a disc beam, each traced once), and the thickness
// points reach the tracer that way: the data builder, which reads the input
// data file before the run and writes the file the run reads, writes the
// axis and window lines of its beams without thickness, but never touches
// the own ray data file.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/rays3d/batch_run.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::rays3d_testing {
namespace {

using tyx::testing::file_text;

std::string fixture_text(const std::string& file) {
  return file_text(std::string(TYX_TEST_DATA_DIR) + "/rays3d/beams/" + file);
}

// The text with every (from, to) replacement made; each `from` must be in it.
std::string edited(std::string text, const std::vector<std::pair<std::string, std::string>>& changes) {
  for (const auto& [from, to] : changes) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

// A batch run of the data file `data`, with `own_sets` (when not empty) as
// the own ray data file sets.rays beside it.
BatchRun run_text(const std::string& data, const std::string& own_sets = "") {
  BatchInput in{.data = data};
  if (!own_sets.empty()) in.beside.emplace_back("sets.rays", own_sets);
  return batch_run(in);
}

BatchRun run_fixture(const std::string& name) { return run_text(fixture_text(name + ".dat")); }

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

TEST(BeamBatchRun, DiscBeamOfTenByOneBecomesNineRays) {
  const BatchRun run = run_fixture("disc_middle");
  EXPECT_EQ(run.code, 0) << run.errors;
  EXPECT_NE(run.rays.find("Subdivision numbers for disc and/or pupil have been reset to:    9    1"),
            std::string::npos)
      << run.rays;
}

TEST(BeamBatchRun, RectangularBeamOfThreeByThreeToThreeByThree) {
  const BatchRun run = run_fixture("rect_grid");
  EXPECT_EQ(run.code, 0) << run.errors;
}

TEST(BeamBatchRun, LensCoefficientsOfTheDrift) {
  // (x|x) = 1 and (x|cosx) = L, the 8.5 mm from the start to the test plane.
  const BatchRun x = run_fixture("lens_x");
  EXPECT_EQ(x.code, 0) << x.errors;
  EXPECT_NE(x.rays.find(" 1 0 0 0 0 0 0 (ie   x           )\n   1.000E+00   0.000E+00   0.000E+00   0.000E+00"),
            std::string::npos)
      << x.rays;
  const BatchRun cosx = run_fixture("lens_cosx");
  EXPECT_EQ(cosx.code, 0) << cosx.errors;
  EXPECT_NE(cosx.rays.find(" 0 0 0 1 0 0 0 (ie cosx          )\n   8.500E+00   0.000E+00   0.000E+00   1.000E+00"),
            std::string::npos)
      << cosx.rays;
}

TEST(BeamBatchRun, NineThousandRandomRaysStopWithTheRayCount) {
  const BatchRun run = run_fixture("rect_random_9000");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.errors.find("Total number of rays is  9000\nwhich is greater than the maximum allowed number  8000"),
            std::string::npos)
      << run.errors;
}

TEST(BeamBatchRun, LensDiscAndRectangularSetsOfAnOwnRayDataFileInOneRun) {
  const std::string data = fixture_text("own_sets.dat");
  const std::string sets = fixture_text("sets.rays");
  const BatchRun run = run_text(data, sets);
  ASSERT_EQ(run.code, 0) << run.errors;
  // (x|x) = 1 in the drift.
  EXPECT_NE(run.rays.find(" 1 0 0 0 0 0 0 (ie   x           )\n   1.000E+00   0.000E+00   0.000E+00   0.000E+00"),
            std::string::npos)
      << run.rays;
  // The 3 x 3 to 3 x 3 beam: 81 rays of a 81st of the 0.81 mA each (electrons).
  EXPECT_EQ(count_of(run.rays, "(current=-1.000E-02mA"), 81u);
  EXPECT_NE(run.rays.find("Ray number  81  (current=-1.000E-02mA"), std::string::npos);
  EXPECT_EQ(run.rays.find("Ray number  82 "), std::string::npos);
  EXPECT_NE(run.rays.find("Total current (at 1st test plane, before sym refls) = -8.10E-01mA"), std::string::npos);
  // The disc of 10 by 1 points: 9 rays of a ninth of 1 mA.
  EXPECT_NE(run.rays.find("Subdivision numbers for disc and/or pupil have been reset to:    9    1"),
            std::string::npos);
  EXPECT_EQ(count_of(run.rays, "(current=-1.111E-01mA"), 9u);

  // (x|cosx) = L, the 8.5 mm from the start to the test plane.
  const BatchRun cosx = run_text(data, edited(sets, {{"0.1 0 0 0 0 0 0   steps", "0 0 0 0.01 0 0 0   steps"},
                                                     {"1 0 0 0 0 0 0   orders", "0 0 0 1 0 0 0   orders"}}));
  ASSERT_EQ(cosx.code, 0) << cosx.errors;
  EXPECT_NE(cosx.rays.find(" 0 0 0 1 0 0 0 (ie cosx          )\n   8.500E+00   0.000E+00   0.000E+00   1.000E+00"),
            std::string::npos)
      << cosx.rays;
}

TEST(BeamBatchRun, NineThousandThicknessPointsStopWithTheRayCount) {
  // The disc (uniform rings) and the window of the rectangular beam each
  // with 9000 points through a 3 mm thickness: far more than 8000 rays,
  // which no reduction of the disc and pupil counts could bring under the
  // limit.
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> changes;
    std::string total;
  };
  const std::vector<Case> cases{
      {"disc", {{"m        middle rings", "u        uniform rings"}, {"0 0 0  axis point", "0 0 0 3 9000  axis point"}},
       "Total number of rays is 90000\n"},
      {"rectangle", {{"0.5   z of window", "0.5 3 9000  z of window"}}, "Total number of rays is 729000\n"},
  };
  const std::string data = fixture_text("own_sets.dat");
  for (const Case& c : cases) {
    const BatchRun run = run_text(data, edited(fixture_text("sets.rays"), c.changes));
    EXPECT_EQ(run.code, 1) << c.name;
    EXPECT_NE(run.errors.find(c.total + "which is greater than the maximum allowed number  8000"), std::string::npos)
        << c.name << "\n"
        << run.errors;
  }
}

}  // namespace
}  // namespace tyx::rays3d_testing
