// A batch run of the built tyx3d over two parallel plates whose lower plate
// is a thermionic cathode: every segment of the cathode starts one ray with
// the Child current of the gap to its start point, and the run ends
// normally.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/frame3d/frame_test_support.hpp"
#include "tests/support/program_run.hpp"

namespace tyx::frame3d {
namespace {

using tyx::testing::file_text;
using testing::WorkingDirectory;

using tyx::testing::run_tyx3d;

TEST(CathodeBatchRun, PlatesWithAThermionicCathodeTraceTheirRaysAndEndNormally) {
  WorkingDirectory dir;
  std::filesystem::copy_file(std::filesystem::path(TYX_TEST_DATA_DIR) / "run3d" / "plates_cathode.dat", "plates.dat");
  ASSERT_EQ(run_tyx3d("plates.dat"), 0) << file_text("stderr.txt");
  EXPECT_EQ(file_text("stderr.txt").find("Error message"), std::string::npos) << file_text("stderr.txt");
  EXPECT_NE(file_text("stdout.txt").find("The cathode covers the whole of electrode number    1"), std::string::npos);

  // With the anode below the cathode the cathode does not emit: the run
  // ends with the brightness stop.
  std::string text = file_text("plates.dat");
  const std::string voltages = "0.0000000E+00       lower plate\n1.0000000E+03       upper plate";
  ASSERT_NE(text.find(voltages), std::string::npos);
  text.replace(text.find(voltages), voltages.size(), "0.0000000E+00       lower plate\n-1.0000000E+03      upper plate");
  tyx::testing::make_file("plates.dat", text);
  EXPECT_EQ(run_tyx3d("plates.dat"), 1);
  EXPECT_NE(file_text("stderr.txt").find("Average cathode brightness (see Help) ="), std::string::npos)
      << file_text("stderr.txt");
  EXPECT_NE(file_text("plates.ray").find("Rays and currents:\n    1"), std::string::npos);
}

}  // namespace
}  // namespace tyx::frame3d
