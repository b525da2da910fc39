// The example input data files: they are files as the data builder writes
// them, and they run through the run driver.
#include <cmath>
#include <string>
#include <vector>

#include "builder3d/data_builder.hpp"
#include "run_driver_harness.hpp"

namespace tyx::run3d_testing {
namespace {

const char* const example_files[] = {"parallel_plates.dat", "coaxial_cylinders.dat", "sphere_in_sphere.dat",
                                     "isolated_sphere.dat"};

class ExampleFile : public ::testing::TestWithParam<const char*> {
 protected:
  WorkingDirectory dir;
};

TEST_P(ExampleFile, IsWrittenBackByTheDataBuilderExactlyAsItStands) {
  const std::string original = example_text(GetParam());
  ASSERT_FALSE(original.empty());
  make_file("example.dat", original);
  builder3d::RecordingBuilderUi ui;
  builder3d::DataBuilder builder(ui);
  builder3d::BuilderSettings settings;
  int n = 3000;
  ASSERT_TRUE(builder3d::HOST_INIT(builder, n));
  ASSERT_EQ(builder3d::HOST_FO(builder, settings, builder3d::CurrentDataFile{"example.dat", 11}), 1);
  ASSERT_EQ(builder3d::HOST_TEMP_FILE(builder, settings), 1);
  EXPECT_TRUE(ui.warnings.empty()) << ui.warnings.front();
  EXPECT_EQ(file_text("scratch.tmp"), original);
}

// The whole calculation with the program's own routines; the second run
// of the unchanged file reads the segments and charges back.
TEST_P(ExampleFile, RunsToTheEndOfTheChargeSolutionAndIsReusedTheSecondTime) {
  make_file(GetParam(), example_text(GetParam()));
  RunDriverSession s(/*product_services=*/true);
  ASSERT_TRUE(s.run(GetParam())) << s.error_text();
  EXPECT_GT(s.state->values.number_of_segments, 0);
  ASSERT_TRUE(s.run(GetParam())) << s.error_text();
  EXPECT_NE(s.info_box.find("Segment information read from processed data files:"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleFile, ::testing::ValuesIn(example_files));

TEST(Examples, FlatPlatesRunWithTheirSegmentsAndAreReused) {
  WorkingDirectory dir;
  make_file("parallel_plates.dat", example_text("parallel_plates.dat"));
  RunDriverSession s;
  ASSERT_TRUE(s.run("parallel_plates.dat")) << s.error_text();
  EXPECT_EQ(s.state->values.number_of_segments, 128);
  ASSERT_TRUE(s.run("parallel_plates.dat")) << s.error_text();
  EXPECT_EQ(s.test_services->segchrg_calls, 1);
  EXPECT_NE(file_text("plates.ray").find("Number of segments is  128"), std::string::npos);
}

// The charge of an isolated sphere at 1 V is 4 pi eps0 R = R / k coulombs
// (R in metres, k = 8.987552e9 V m / C); the example's 48 segments give it
// to half a percent.
TEST(Examples, IsolatedSphereCarriesAnalyticCharge) {
  WorkingDirectory dir;
  make_file("isolated_sphere.dat", example_text("isolated_sphere.dat"));
  RunDriverSession s(/*product_services=*/true);
  ASSERT_TRUE(s.run("isolated_sphere.dat")) << s.error_text();
  double total = 0.0;
  for (int i = 0; i < s.state->values.number_of_segments; ++i) {
    total += s.state->values.segment_charges[static_cast<std::size_t>(i)] / 1000.0;  // C
  }
  const double radius = 0.010;  // m
  const double expected = radius * 1.0 / 8.987552e9;
  EXPECT_NEAR(total, expected, 0.005 * expected);
}

// The charges of a second run come back from the binary file bit for bit;
// a new voltage scales them without a new solution; a changed subdivision
// number solves again.
TEST(Examples, ReloadedChargesAreTheSolvedOnes) {
  WorkingDirectory dir;
  const std::string text = example_text("isolated_sphere.dat");
  RunDriverSession s(/*product_services=*/true);
  const auto charges = [&s] {
    const auto& q = s.state->values.segment_charges;
    return std::vector<double>(q.begin(), q.begin() + s.state->values.number_of_segments);
  };
  const auto reloaded = [&s] {
    return s.info_box.find("Segment information read from processed data files:") != std::string::npos;
  };
  ASSERT_TRUE(s.run_text("isolated_sphere.dat", text)) << s.error_text();
  ASSERT_FALSE(reloaded());
  const std::vector<double> solved = charges();
  ASSERT_EQ(solved.size(), 48u);
  const auto unit_charges = [&s] {
    std::vector<double> q;
    for (int i = 1; i <= s.state->values.number_of_segments; ++i) q.push_back(s.state->unit_charges(i, 1));
    return q;
  };
  const std::vector<double> unit = unit_charges();

  // Forget the solution in memory: the reload must bring it back.
  for (int i = 1; i <= 48; ++i) s.state->unit_charges(i, 1) = 0.0;
  ASSERT_TRUE(s.run("isolated_sphere.dat")) << s.error_text();
  EXPECT_TRUE(reloaded());
  EXPECT_EQ(unit_charges(), unit);
  EXPECT_EQ(charges(), solved);

  const std::size_t v = text.find("1.0000000E+00       the sphere");
  ASSERT_NE(v, std::string::npos);
  std::string doubled = text;
  doubled.replace(v, 13, "2.0000000E+00");
  ASSERT_TRUE(s.run_text("isolated_sphere.dat", doubled)) << s.error_text();
  EXPECT_TRUE(reloaded());
  const std::vector<double> twice = charges();
  ASSERT_EQ(twice.size(), solved.size());
  for (std::size_t i = 0; i < solved.size(); ++i) EXPECT_DOUBLE_EQ(twice[i], 2.0 * solved[i]) << i;

  // The Run command forgets the subdivision numbers in force as it starts.
  s.state->electrode_records.subdivision_memory.changes.clear_current();
  ASSERT_TRUE(s.run_text("isolated_sphere.dat", with_finer_triangles(text, 2))) << s.error_text();
  EXPECT_FALSE(reloaded());
  EXPECT_EQ(s.state->values.number_of_segments, 96);
}

}  // namespace
}  // namespace tyx::run3d_testing
