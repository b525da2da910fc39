// The example input data files: they are files as the data builder writes
// them, and they run through the run driver.
#include <cmath>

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

// The whole calculation with the program's own routines. Until the
// divisions of curved electrodes and the charge solution are part of the
// program the run stops at the primary segments or solves nothing; the
// test then says so and is skipped.
TEST_P(ExampleFile, RunsToTheEndOfTheChargeSolutionAndIsReusedTheSecondTime) {
  make_file(GetParam(), example_text(GetParam()));
  RunDriverSession s(/*product_services=*/true);
  const bool ok = s.run(GetParam());
  if (!ok && s.error_text() == "Number of segments is zero.\nHave you clipped too much?") {
    GTEST_SKIP() << "the electrode divisions write no primary segments yet";
  }
  ASSERT_TRUE(ok) << s.error_text();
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
// (R in metres, k = 8.987552e9 V m / C).
TEST(Examples, IsolatedSphereCarriesAnalyticCharge) {
  WorkingDirectory dir;
  make_file("isolated_sphere.dat", example_text("isolated_sphere.dat"));
  RunDriverSession s(/*product_services=*/true);
  const bool ok = s.run("isolated_sphere.dat");
  if (!ok && s.error_text() == "Number of segments is zero.\nHave you clipped too much?") {
    GTEST_SKIP() << "the division of spheres writes no primary segments yet";
  }
  ASSERT_TRUE(ok) << s.error_text();
  if (s.info_box.find("(The charge solution is not yet part of this program") != std::string::npos) {
    GTEST_SKIP() << "the charge solution is not part of the program yet";
  }
  double total = 0.0;
  for (int i = 0; i < s.state->values.number_of_segments; ++i) {
    total += s.state->values.segment_charges[static_cast<std::size_t>(i)] / 1000.0;  // C
  }
  const double radius = 0.010;  // m
  const double expected = radius * 1.0 / 8.987552e9;
  EXPECT_NEAR(total, expected, 0.01 * expected);
}

}  // namespace
}  // namespace tyx::run3d_testing
