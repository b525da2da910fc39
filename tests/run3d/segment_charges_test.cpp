// The segment charges for the applied voltages, the zero-total-charge
// offset, and the listings for capacitance calculations.
#include <cmath>

#include "common/fortran_format.hpp"
#include "run_driver_harness.hpp"

namespace tyx::run3d_testing {
namespace {

class SegmentCharges : public ::testing::Test {
 protected:
  std::string plates_with_letters(const std::string& letters, const std::string& level = "p") {
    std::string text = with_line(plates, line_number(plates, "1e-07"),
                                 "1e-07         " + letters + "  0.001      Q inacc,non-0 total Q,improve matrix");
    return with_line(text, 4, level + "      v  n/p/m/a for print level, cumulative, colour electrodes");
  }
  // The unit charge of segment i for its own voltage number (the test
  // charge solution's values).
  double unit(int i) const {
    return TestServices::unit_charge(i, static_cast<int>(s.state->segments[i](seg::voltage1)));
  }

  WorkingDirectory dir;
  RunDriverSession s;
  std::string plates = fixture_text("plates.dat");
};

TEST_F(SegmentCharges, ChargesAreTheSuperpositionOfTheUnitChargeSets) {
  ASSERT_TRUE(s.run_text("plates.dat", plates_with_letters("n   "))) << s.error_text();
  const int n = s.state->values.number_of_segments;
  ASSERT_EQ(n, 32);
  for (int i = 1; i <= n; ++i) {
    const double v = s.state->segments[i](seg::voltage1) < 1.5 ? 100.0 : 0.0;
    EXPECT_EQ(s.state->values.segment_charges[static_cast<std::size_t>(i - 1)], v * unit(i)) << i;
  }
  EXPECT_EQ(s.state->charge_options.zero_charge_offset, 0.0);
  EXPECT_EQ(s.state->voltages.voltage(1), 100.0);
  EXPECT_EQ(s.state->voltages.entered_voltage(1), 100.0);
}

TEST_F(SegmentCharges, ZeroTotalChargeShiftsEveryVoltageByOneOffset) {
  ASSERT_TRUE(s.run_text("plates.dat", plates_with_letters("    "))) << s.error_text();
  const int n = s.state->values.number_of_segments;
  double total = 0.0;
  double unit_total = 0.0;
  for (int i = 1; i <= n; ++i) {
    const bool lower = s.state->segments[i](seg::voltage1) < 1.5;
    total += (lower ? 100.0 : 0.0) * unit(i);
    unit_total += unit(i);
  }
  const double offset = total / unit_total;
  const ChargeOptions& c = s.state->charge_options;
  EXPECT_NEAR(c.zero_charge_offset, offset, 1e-12 * offset);
  EXPECT_EQ(c.potential_offset, c.zero_charge_offset);
  EXPECT_EQ(s.state->voltages.entered_voltage(1), 100.0);
  EXPECT_EQ(s.state->voltages.entered_voltage(2), 0.0);
  EXPECT_NEAR(s.state->voltages.voltage(1), 100.0 - offset, 1e-12 * offset);
  EXPECT_NEAR(s.state->voltages.voltage(2), -offset, 1e-12 * offset);
  double sum = 0.0;
  double magnitude = 0.0;
  for (int i = 0; i < n; ++i) {
    sum += s.state->values.segment_charges[static_cast<std::size_t>(i)];
    magnitude += std::abs(s.state->values.segment_charges[static_cast<std::size_t>(i)]);
  }
  EXPECT_LT(std::abs(sum), 1e-12 * magnitude);
}

TEST_F(SegmentCharges, ListingForCapacitanceCalculationsAtPrintingLevelAll) {
  ASSERT_TRUE(s.run_text("plates.dat", plates_with_letters("    ", "a"))) << s.error_text();
  const std::vector<std::string> box = lines_of(s.info_box);
  const auto title = std::find(box.begin(), box.end(), "For capacitance calculations");
  ASSERT_NE(title, box.end());
  EXPECT_EQ(*(title - 1), "");
  EXPECT_EQ(*(title - 2), "");
  EXPECT_EQ(*(title + 1), "using the following specified applied voltages:");
  const double offset = s.state->charge_options.zero_charge_offset;
  EXPECT_EQ(*(title + 2), fio::write("('Voltage number',I4,' value',1P,E13.5)", 1, 100.0 - offset));
  EXPECT_EQ(*(title + 3), fio::write("('Voltage number',I4,' value',1P,E13.5)", 2, -offset));
  EXPECT_EQ(*(title + 4), "Note that the zero-total-charge option has been chosen");
  EXPECT_EQ(*(title + 5), fio::write("('and that the offset voltage is',1P,E13.5)", offset));
  EXPECT_EQ(*(title + 6), "Number and middle coordinates of segment, charge, cumulative charge:");
  // Segment 1: the corner square of the lower plate, centre (-7.5, -7.5, 0).
  const double q1 = s.state->values.segment_charges[0] / 1000.0;
  EXPECT_EQ(*(title + 7), fio::write("(I5,3(1P,E11.3),2(E16.7))", 1, -7.5, -7.5, 0.0, q1, q1));
  const std::string last = *(title + 7 + 31);
  EXPECT_EQ(last.substr(0, 5), "   32");
  // The cumulative charge of the last segment is the total, zero here.
  EXPECT_LT(std::abs(std::stod(last.substr(last.size() - 16))), 1e-9);
  EXPECT_EQ(*(title + 7 + 32), "");
  EXPECT_EQ(*(title + 7 + 34), "");

  // The ray output file has the same listing.
  const std::string ray = file_text("plates.ray");
  EXPECT_NE(ray.find("For capacitance calculations\nusing the following specified applied voltages:"),
            std::string::npos);
  EXPECT_NE(ray.find(*(title + 7)), std::string::npos);
}

TEST_F(SegmentCharges, WithoutHeadingsTheRayOutputFileGetsTheNumbersOnly) {
  const std::string text = with_line(plates_with_letters("    ", "a"), 1, "nh plates without headings");
  ASSERT_TRUE(s.run_text("plates.dat", text)) << s.error_text();
  const std::string ray = file_text("plates.ray");
  EXPECT_EQ(ray.find("For capacitance calculations"), std::string::npos);
  EXPECT_EQ(ray.find("Voltage number"), std::string::npos);
  const double offset = s.state->charge_options.zero_charge_offset;
  EXPECT_NE(ray.find(fio::write("(I4,1P,E13.5)", 1, 100.0 - offset) + "\n"), std::string::npos);
  std::string bare_offset_line = fio::write("(1P,E13.5)", offset);
  bare_offset_line.insert(0, 1, '\n');
  bare_offset_line.push_back('\n');
  EXPECT_NE(ray.find(bare_offset_line), std::string::npos);
  EXPECT_NE(s.info_box.find("For capacitance calculations"), std::string::npos);
}

TEST_F(SegmentCharges, NothingIsListedBelowPrintingLevelAll) {
  for (const char* level : {"n", "N", "p", "m"}) {
    ASSERT_TRUE(s.run_text("plates.dat", plates_with_letters("    ", level))) << s.error_text();
    EXPECT_EQ(s.info_box.find("capacitance"), std::string::npos) << level;
  }
}

TEST_F(SegmentCharges, ReloadListsTheUnitChargesForCapacitanceCalculations) {
  const std::string text = with_line(plates_with_letters("n   ", "a"), 1, "nhc plates with commas");
  ASSERT_TRUE(s.run_text("plates.dat", text)) << s.error_text();
  ASSERT_TRUE(s.run("plates.dat")) << s.error_text();
  const std::vector<std::string> box = lines_of(s.info_box);
  const auto title = std::find(box.begin(), box.end(), "For capacitance calculations:");
  ASSERT_NE(title, box.end());
  EXPECT_EQ(*(title + 1), "value of voltage number   1 is 1, while all others are 0)");
  EXPECT_EQ(*(title + 2), "number and middle coordinates of segment, charge, cumulative charge:");
  EXPECT_EQ(*(title + 3), fio::write("(I5,3(1P,E11.3),2(E16.7))", 1, -7.5, -7.5, 0.0, unit(1) / 1000, unit(1) / 1000));
  const auto second = std::find(box.begin(), box.end(), "value of voltage number   2 is 1, while all others are 0)");
  ASSERT_NE(second, box.end());
  EXPECT_EQ(second - title, 1 + 2 + 32);
  // The ray output file gets the comma form and no titles.
  const std::string ray = file_text("plates.ray");
  EXPECT_EQ(ray.find("For capacitance calculations:"), std::string::npos);
  EXPECT_NE(ray.find(fio::write("(I5,3(',',1P,E10.3),2(',',E14.7))", 1, -7.5, -7.5, 0.0, unit(1) / 1000,
                                unit(1) / 1000)),
            std::string::npos);
}

}  // namespace
}  // namespace tyx::run3d_testing
