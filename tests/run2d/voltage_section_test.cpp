// The voltage section of tyx2d's run driver: the forms of the voltage
// lines, related voltages and their errors, the oscillating-voltage checks
// and the data file of the time-dependence plug-in.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/run2d/run2d_harness.hpp"

namespace tyx::run2d_testing {
namespace {

// The tubes file (4 voltages; electrodes on voltages 1 and 2) with the
// voltage section `section` and `voltages` lines in the electrode header.
std::string tubes_with(const std::string& section, int voltages = 4) {
  std::string text = fixture_text("tubes.dat");
  text = replaced(text, "4     number of different voltages", std::to_string(voltages) + "     number of different voltages");
  return text + section + after_voltages;
}

TEST(VoltageSection2d, ConstantAndRelatedVoltages) {
  Run2D run;
  ASSERT_TRUE(run.run(tubes_with("constant applied voltages\n"
                                 "1.0E11              3 4 4 1.0 0.5 0.5\n"
                                 "-2.0E10             3 3 4 0.0 1.0 0.0\n"
                                 "100.0\n"
                                 "200.0               0.8 0.7 window\n")))
      << run.error();
  const AppliedVoltages& a = run.state.voltages;
  EXPECT_EQ(a.voltage_count, 2);
  EXPECT_EQ(a.voltage_line_count, 4);
  EXPECT_DOUBLE_EQ(a.voltage(1), 300.0);
  EXPECT_DOUBLE_EQ(a.voltage(2), 100.0);
  EXPECT_EQ(a.voltage(3), 100.0);
  EXPECT_EQ(run.state.voltage_section.ray_window_fractions[0], 0.8);
  EXPECT_EQ(run.state.voltage_section.ray_window_fractions[1], 0.7);
}

// The errors of related voltages, each with its message.
TEST(VoltageSection2d, RelatedVoltageErrors) {
  struct Case {
    const char* what;
    std::string section;
    std::string message;
  };
  const Case cases[] = {
      {"first related voltage not first", "c\n1.0\n2.0E10             3 4 4 1 1 1\n3.0\n4.0\n",
       "The first voltage that is related to others is not the first voltage,"},
      {"related voltages not together", "c\n2.0E10              3 4 4 1 1 1\n1.0\n2.0E10              3 4 4 1 1 1\n4.0\n",
       "The voltages that are related to others must all be at"},
      {"source is a derived voltage", "c\n2.0E10              2 3 4 1 1 1\n-2.0E10             3 4 4 1 1 1\n3.0\n4.0\n",
       "Voltage number    1 is related to voltage number    2\nwhich is not a source voltage."},
      {"source 0", "c\n2.0E10              0 3 4 1 1 1\n-2.0E10             3 4 4 1 1 1\n3.0\n4.0\n",
       "Voltage number    1 is related to voltage number    0\nwhich is not a source voltage."},
      {"source out of range", "c\n2.0E10              3 5 4 1 1 1\n-2.0E10             3 4 4 1 1 1\n3.0\n4.0\n",
       "Voltage number    1 is related to voltage number    5\n which is out of range."},
      {"electrode on a source voltage", "c\n2.0E10              2 3 4 1 1 1\n3.0\n4.0\n5.0\n",
       "Voltage number    2 is appled to electrode number    2"},
      {"related with time dependence", "t\n2.0E10              3 4 4 1 1 1\n1.0\n2.0\n3.0\n",
       "Time-dependent voltages cannot be combined with related voltages"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run2D run;
    EXPECT_FALSE(run.run(tubes_with(c.section)));
    EXPECT_NE(run.error().find(c.message), std::string::npos) << run.error();
  }
}

// Sine-wave and line-section forms, their defaults and their checks.
TEST(VoltageSection2d, OscillatingVoltageForms) {
  struct Case {
    const char* line;
    bool accepted;
    double form;       // slot 11
    double slot2;      // tau (sine) or V2 (line sections)
    double slot9;      // T5
    const char* message;
  };
  const Case cases[] = {
      {"1000 50 0.002 0.5 focus electrode", true, 1.1, 0.002, 0.0, ""},
      {"1000 0 0 0 ", true, 1.1, 1e10, 0.0, ""},
      {"1000 1 2 3 4 0.1 0.2 0.3 0.4 0.5 0.0 comment", true, 2.1, 2.0, 0.5, ""},
      {"1000 0 0 0 0 0.1 0.2 0.3 0.4 0.0 0.0", true, 2.1, 0.0, 1e10, ""},
      {"1000 1e-10 0 0", false, 0, 0, 0, "Invalid data entered for oscillating voltage, number    1"},
      {"1000 0 0 7 0 0.1 0.2 0.3 0.4 0.0 0.0", false, 0, 0, 0, "Invalid data entered for oscillating voltage"},
      {"2e8 1 1 0", false, 0, 0, 0, " Voltages greater than 1.E8 are not allowed."},
      // A period of 1e-9 ms: light goes 0.3 mm, less than 100 reference lengths.
      {"1000 1 1e-9 0", false, 0, 0, 0, "is too small for the quasi-static approximation."},
      {"1000 1 2", false, 0, 0, 0, "The following line in the input data file has a format error:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Run2D run;
    const std::string line = c.line;
    const bool ok = run.run(tubes_with("sinusoidal or line-section applied voltages\n" + line + "\n" + line + "\n",
                                       2));
    EXPECT_EQ(ok, c.accepted) << run.error();
    if (!c.accepted) {
      EXPECT_NE(run.error().find(c.message), std::string::npos) << run.error();
      continue;
    }
    const AppliedVoltages& a = run.state.voltages;
    EXPECT_EQ(a.voltage(1), 1000.0);
    EXPECT_EQ(a.oscillation(11, 1), c.form);
    EXPECT_EQ(a.oscillation(2, 1), c.slot2);
    EXPECT_EQ(a.oscillation(9, 1), c.slot9);
  }
}

// The quasi-static check takes light's speed in mm per ms: a 1e-6 ms period
// (300 mm) fails against 100 x the reference length, 1e-4 ms passes.
TEST(VoltageSection2d, QuasiStaticWavelength) {
  Run2D fails;
  EXPECT_FALSE(fails.run(tubes_with("s\n1000 1 1e-6 0\n0 0 0 0\n", 2)));
  EXPECT_NE(fails.error().find("The wavelength is  3.00E+02mm"), std::string::npos) << fails.error();
  Run2D passes;
  EXPECT_TRUE(passes.run(tubes_with("s\n1000 1 1e-4 0\n0 0 0 0\n", 2))) << passes.error();
}

// Letter 't': the plug-in's data file name, its change flag from run to run,
// and the one-letter line that opens the next section.
TEST(VoltageSection2d, TimeDependenceDataFile) {
  Run2D run;
  const std::string first = tubes_with("t\n1.0\n2.0\nmydata.dat  the data of clock2d\n", 2);
  ASSERT_TRUE(run.run(first)) << run.error();
  EXPECT_EQ(run.state.user_block.user_file_1, "mydata.dat");
  EXPECT_EQ(run.state.user_block.value(752), 1.1);
  EXPECT_EQ(run.state.user_block.value(2), 2.1);
  ASSERT_TRUE(run.run(first)) << run.error();
  EXPECT_EQ(run.state.user_block.value(752), -2.0);
  ASSERT_TRUE(run.run(tubes_with("t\n1.0\n2.0\n", 2))) << run.error();
  EXPECT_EQ(run.state.user_block.user_file_1, "clock2d.dat");
  EXPECT_EQ(run.state.user_block.value(752), 1.1);
}

// A 't' run whose plug-in cannot be found stops with the glue's box.
TEST(VoltageSection2d, MissingTimeDependencePlugin) {
  Run2D run;
  run.state.plugins.directories = {run.dir.path};
  EXPECT_FALSE(run.run(tubes_with("t\n1.0\n2.0\nmydata.dat\n", 2)));
  EXPECT_NE(run.error().find("Unable to call the dll function"), std::string::npos) << run.error();
}

// The zero-total-charge option is refused with time dependence and with
// related voltages.
TEST(VoltageSection2d, ZeroTotalChargeRefusals) {
  const std::string base = replaced(fixture_text("tubes.dat"), "1.00E-03      n", "1.00E-03      y");
  struct Case {
    const char* section;
    const char* message;
  };
  const Case cases[] = {
      {"s\n1 0 0 0\n2 0 0 0\n3 0 0 0\n4 0 0 0\n", "The \"zero total charge\" option must be disabled"},
      {"c\n2.0E10              3 4 4 1 1 1\n2.0E10              3 4 4 1 1 1\n3.0\n4.0\n",
       "The option to make the total charge zero cannot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    Run2D run;
    EXPECT_FALSE(run.run(base + c.section + after_voltages));
    EXPECT_NE(run.error().find(c.message), std::string::npos) << run.error();
  }
}

}  // namespace
}  // namespace tyx::run2d_testing

namespace tyx::run2d_testing {
namespace {

// A non-zero voltage on an electrode that touches a plane of voltage
// antisymmetry: one warning at printing level m, none at p; the run goes on.
TEST(VoltageSection2d, AntisymmetryWarning) {
  const std::string base = replaced(fixture_text("tubes.dat"), "0   voltage reflection", "-1  voltage reflection");
  const std::string section = "c\n100.0\n0.0\n";
  const std::string two = replaced(base, "4     number of different voltages", "2     number of different voltages");
  Run2D warned;
  ASSERT_TRUE(warned.run(two + section + after_voltages)) << warned.error();
  ASSERT_EQ(warned.ui.pauses.size(), 1u);
  EXPECT_NE(warned.ui.pause_text(0).find(" Voltage number    1 will be applied to a segment that touches"),
            std::string::npos)
      << warned.ui.pause_text(0);
  EXPECT_EQ(warned.state.voltage_section.largest_voltage, 100.0);
  Run2D quiet;
  ASSERT_TRUE(quiet.run(replaced(two, "m         n/p/m/a", "p         n/p/m/a") + section + after_voltages)) << quiet.error();
  EXPECT_TRUE(quiet.ui.pauses.empty());
}

}  // namespace
}  // namespace tyx::run2d_testing
