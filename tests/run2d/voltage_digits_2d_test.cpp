// The voltages of tyx2d's input data file as the data builder writes them
// and the run reads them back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "builder2d/data_builder2d.hpp"
#include "tests/run2d/run2d_harness.hpp"
#include "tests/support/voltage_texts.hpp"

namespace tyx::run2d_testing {
namespace {

// Voltages of 1 to 17 significant digits, both signs, with exponents, as a
// user enters them in the tubes file (electrodes on voltages 1 and 2): the
// data builder reads the file and writes its working copy, keeping every
// digit, and the run of that copy takes each voltage as written there,
// which is the voltage entered. (Cut at column 20, 1.666666666666667e-07
// was 1.666666666666667, and the 17-digit ones with an exponent no number.)
TEST(VoltageSection2d, TheRunTakesEveryVoltageAsTheBuilderWritesIt) {
  const std::vector<std::string> entered = tyx::testing::voltage_texts_of_every_length();
  const int count = static_cast<int>(entered.size()) + 2;
  std::string text = replaced(fixture_text("tubes.dat"), "4     number of different voltages",
                              std::to_string(count) + "     number of different voltages");
  text += "constant applied voltages\n100                 first tube\n0                   second tube\n";
  for (const std::string& value : entered) text += value + " table\n";
  text += after_voltages;
  Run2D run;
  make_file(run.file("entered.dat"), text);
  builder3d::RecordingBuilderUi ui;
  builder2d::DataBuilder2d builder{ui};
  ASSERT_EQ(builder2d::HOST_FO(builder, builder3d::CurrentDataFile{"entered.dat", 11}), 1);
  ASSERT_EQ(builder2d::HOST_TEMP_FILE(builder), 1);
  ASSERT_TRUE(run.run_file("scratch.tmp")) << run.error();

  const std::vector<std::string> written = tyx::testing::lines_of(run.text_of("scratch.tmp"));
  std::size_t first = 0;
  while (first < written.size() && written[first].find("table") == std::string::npos) ++first;
  ASSERT_EQ(run.state.voltages.voltage_count, count);
  ASSERT_LE(first + entered.size(), written.size());
  for (std::size_t k = 0; k < entered.size(); ++k) {
    const std::string& line = written[first + k];
    const double value = std::strtod(entered[k].c_str(), nullptr);
    EXPECT_EQ(std::strtod(line.c_str(), nullptr), value) << line;
    EXPECT_EQ(run.state.voltages.voltage(static_cast<int>(k) + 3), value) << line;
  }
}

}  // namespace
}  // namespace tyx::run2d_testing
