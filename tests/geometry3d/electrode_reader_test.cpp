// The electrode reader on whole electrode sections: echo and trailer of the
// processed data file, the record loop, and what each record hands on.
#include <gtest/gtest.h>

#include <cmath>

#include "electrode_reader_harness.hpp"

namespace tyx::testing {
namespace {

TEST(ElectrodeReader, MinimalSectionWritesEchoAndTrailer) {
  ReaderRun run;
  ASSERT_TRUE(run.run_fixture("minimal.dat")) << run.error_text();
  const std::vector<std::string> lines = run.processed_lines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "  0  0  0  0   =reflection symmetries");
  EXPECT_EQ(lines[1], "   2    =number of voltages, time dependence");
  EXPECT_EQ(lines[2], "  1.00E-03  5.00E+00  0 =max fract inacc for reading lengths, max ratio of sides, allow outside zs");
  EXPECT_EQ(lines[3], "end of segments");
  EXPECT_EQ(lines[4], "  5.0000E+00 =general reference length");
  EXPECT_EQ(lines[5], "no, no segments have been stretched");
  EXPECT_EQ(lines[6], "yes, at least 1 inscribing correction");
  ASSERT_EQ(run.division.divide_calls.size(), 1u);
  EXPECT_EQ(run.division.divide_calls[0].colour, 3);
  ASSERT_EQ(run.division.polygon_calls.size(), 1u);
  EXPECT_EQ(run.division.polygon_calls[0].type_word, "tri");
  EXPECT_EQ(run.division.polygon_calls[0].electrode_number, 2);
  EXPECT_EQ(run.voltage_count, 2);
  // Unit 4 is left on the "end" line.
  std::string line;
  run.session.units.read_record(channel::input_data, line);
  EXPECT_EQ(line, "end of electrode information");
}

}  // namespace
}  // namespace tyx::testing
