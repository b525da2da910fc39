// A batch run of the built tyx3d over two parallel plates whose lower plate
// is a thermionic cathode: every segment of the cathode starts one ray with
// the Child current of the gap to its start point, and the run ends
// normally.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/frame3d/frame_test_support.hpp"
#include "tests/support/cathode_summary.hpp"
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

// A space-charge-limited planar diode run as a user runs it
// (tests/data/run3d/child_diode_quarter.dat): 20 mm square plates D = 4 mm
// apart, the cathode at z = 0 and 0 V, the anode at V = 1000 V, traced in
// the quarter x, y >= 0 of its two symmetry planes with 8 x 8 segments per
// quarter plate, so one ray starts from every 1.25 mm x 1.25 mm of cathode,
// d = 1.8 mm in front of it, and asks for far more than the space charge
// lets through (1e6 mA/mm^2). Eight cathode iterations damped by 0.5 bring
// the three rays within 2 mm of the middle of the diode to the Child density
// J = (4 eps0 / 9) sqrt(2 e / m) V^1.5 / D^2 (4.613 mA/mm^2), and their
// starting energy to the Child potential at the start, V (d / D)^(4/3)
// (344.6 eV; the plates alone give V d / D = 450 V). The charge is laid down
// in tubes as wide as the rays are apart, or in cells of that size, along
// steps of at most 0.2 mm: the charge of a step is spread evenly over it,
// so steps much longer than the start distance misplace the charge near the
// start, where the current is decided; cells much smaller than the ray
// pitch leave the charge lumpy, cells much larger smear it along the gap.
struct ChildDiodeCase {
  const char* name;
  const char* space_charge_lines;  // the space-charge line and the size line
};

class ChildDiodeBatchRun : public ::testing::TestWithParam<ChildDiodeCase> {};

TEST_P(ChildDiodeBatchRun, CentralRaysCarryTheChildDensity) {
  const ChildDiodeCase& c = GetParam();
  WorkingDirectory dir;
  std::string text = file_text(std::string(TYX_TEST_DATA_DIR) + "/run3d/child_diode_quarter.dat");
  const std::string tubes = "Y     calculate space-charges\n1.25         diameter of space-charge tubes\n";
  ASSERT_NE(text.find(tubes), std::string::npos);
  text.replace(text.find(tubes), tubes.size(), c.space_charge_lines);
  tyx::testing::make_file("diode.dat", text);
  ASSERT_EQ(run_tyx3d("diode.dat"), 0) << file_text("stderr.txt");
  const std::string out = file_text("child.ray");
  EXPECT_NE(out.find("Information on cathode iteration   8"), std::string::npos);

  const double eps0 = 8.854188e-12, q_over_m = 1.758805e11;
  const double V = 1000.0, D = 4.0, d = 1.8;
  const double J = 4.0 * eps0 / 9.0 * std::sqrt(2.0 * q_over_m) * std::pow(V, 1.5) / (D * D * 1.0e-6) * 1.0e-3;
  EXPECT_NEAR(J, 4.613, 0.001);
  int central = 0;
  for (const std::vector<double>& ray : tyx::testing::cathode_summary_rows(out, true)) {
    if (std::hypot(ray[0], ray[1]) > 2.0) continue;
    ++central;
    ASSERT_GT(ray[15], 0.0);
    EXPECT_LT(ray[7], 0.0);  // electrons
    EXPECT_NEAR(-ray[7] / ray[15] / J, 1.0, 0.005) << ray[0] << " " << ray[1];
    EXPECT_NEAR(ray[6] / (V * std::pow(d / D, 4.0 / 3.0)), 1.0, 0.003) << ray[6] << " eV";
  }
  EXPECT_EQ(central, 3);
}

INSTANTIATE_TEST_SUITE_P(
    TubesAndCells, ChildDiodeBatchRun,
    ::testing::Values(
        ChildDiodeCase{"Tubes", "Y     calculate space-charges\n1.25         diameter of space-charge tubes\n"},
        ChildDiodeCase{"Cells", "y     calculate space-charges\n1.25         size of space-charge cells\n"}),
    [](const ::testing::TestParamInfo<ChildDiodeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tyx::frame3d
