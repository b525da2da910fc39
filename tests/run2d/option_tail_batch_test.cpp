// The option lines after the step-length line in whole runs: MAINPR hands
// the run phase what they set, and tyx2d run from the command line writes
// their reports to the ray output file or ends with exit code 1 and the
// stop box on standard error, the data file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/run2d/run2d_harness.hpp"
#include "tests/support/program_run.hpp"

namespace tyx::run2d_testing {
namespace {

using tyx::testing::run_program;

TEST(OptionTailRun2d, MainprHandsTheSettingsToTheRunPhase) {
  Run2D run;
  // The scattering plug-in's store of an earlier run is cleared.
  run.state.scatter_block.store_value(2) = 1.0;
  ASSERT_TRUE(run.run(fixture_text("cylinders_tail.dat"), "cylinders.dat")) << run.error();
  const Run2DState& s = run.state;
  // The run phase stepped voltage 1 three times from 1000 V by -100 V, less
  // the zero-total-charge offset, which the stored start value keeps.
  ASSERT_TRUE(s.run_loop);
  const double offset = s.electrodes.charge.zero_charge_offset;
  EXPECT_EQ(s.voltages.voltage(1), 800.0 - offset);
  EXPECT_NEAR(s.accuracy.ray_inaccuracy, 3e-4, 1e-15);
  EXPECT_EQ(s.test_planes.count, 2);
  EXPECT_EQ(s.test_planes.planes[0][1], 1.0);  // 2 z = 30 taken as z = 15
  EXPECT_EQ(s.test_planes.planes[0][2], 15.0);
  EXPECT_EQ(s.test_planes.planes[1][0], 1.0);
  EXPECT_EQ(s.focus_run.focus_letter, 'y');
  EXPECT_EQ(s.focus.size_measure, 's');
  EXPECT_EQ(s.focus_run.step_voltage_number, 1);
  EXPECT_EQ(s.focus_run.step_count, 3);
  EXPECT_EQ(s.focus_run.step_initial_value, 1000.0 - offset);
  EXPECT_EQ(s.focus_run.step_increment, -100.0);
  EXPECT_EQ(s.particle.charge_to_mass, -1.758805e11);
  EXPECT_EQ(s.particle.energy_potential, 1.0e10);
  EXPECT_EQ(s.scatter_block.store_value(2), 0.0);
}

class BatchDir {
 public:
  BatchDir() : old_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path); }
  ~BatchDir() {
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
  }
  BatchDir(const BatchDir&) = delete;
  BatchDir& operator=(const BatchDir&) = delete;

 private:
  tyx::testing::ScratchDir dir_;
  std::filesystem::path old_;
};

TEST(OptionTailRun2d, BatchRunWritesTheReportsOfTheOptionLines) {
  BatchDir dir;
  make_file("cylinders.dat", fixture_text("cylinders_tail.dat"));
  ASSERT_EQ(run_program("tyx2d", "cylinders.dat"), 0) << file_text("stderr.txt");
  const std::string out = file_text("cylinders.out");
  for (const char* text : {"Voltages (number and value):\n    1      1000.000000    2         0.000000\n",
                           "Accuracy of ray tracing will be partly controlled by\n",
                           "Inaccuracy for ray tracing =  1.0E-02 percent\n",
                           "Ray data will be given at test planes that have been specified by\n     a*r + b*z = c\n",
                           "Applied voltages are:\n"}) {
    EXPECT_TRUE(contains(out, text)) << text << "\n" << out;
  }
}

TEST(OptionTailRun2d, BatchErrorsEndWithTheBoxAndExitCode1) {
  struct Case {
    const char* from;
    const char* to;
    const char* message;
  };
  // Lines the data builder reads without complaint (it refuses many faulty
  // lines itself before a batch run), which the run refuses.
  const Case cases[] = {
      {"0 2 30      a,b,c", "0 0 30      a,b,c",
       "a and b of test plane are both zero.\nSearch for \"test plane...\" in the Help menu.\nLast 2 data lines are:\n"
       "2         number of test planes, multiple crossings,stop at tstpln\n0 0 30      a,b,c of test plane"},
      {"1 3 1000 -100", "3 3 1000 -100", "Voltage number is out of range for the stepping option"},
      // The segment line leaves the zero total charge on.
      {"ys     iterate to focus\n1 3 1000 -100      nr of voltage to step, nr of steps, initial value, step",
       "y      iterate to focus\n1  variables\n1 10   number, excursion\nf    free centre\n2   rays\n"
       "0.001 10   tolerance, iterations\n1 2   maximum distance, penalty\n0 0   limits\n",
       "The \"zero total charge\" option must be disabled\nwhen the automatic focusing option is used."},
      {"el      'el'", "co      'co'\n1 0   charge and mass numbers", "Mass of particle is zero."},
  };
  for (const Case& c : cases) {
    BatchDir dir;
    const std::string data = replaced(fixture_text("cylinders_tail.dat"), c.from, c.to);
    make_file("cylinders.dat", data);
    EXPECT_EQ(run_program("tyx2d", "cylinders.dat"), 1) << c.message;
    EXPECT_TRUE(contains(file_text("stderr.txt"), c.message)) << c.message << "\n" << file_text("stderr.txt");
    EXPECT_EQ(file_text("cylinders.dat"), data);
  }
}

}  // namespace
}  // namespace tyx::run2d_testing
