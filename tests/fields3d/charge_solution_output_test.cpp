/*
 * Checks what is reported and written once surface charges are known: the test for segments
 * touching planes of voltage anti-symmetry, the time report, and the combined output to the
 * processed data file, binary file and information box. The tests build their own ChargeRun, fill
 * a ChargeOutputSettings by hand in place of the driver, and call one output function. Results are
 * then read from the recorded boxes, the voltage flags, or the files on disk. In the last test a
 * real solution has to run before the output, since the listing and the binary file draw on its
 * charges.
 */
#include "fields3d/charge_solution_output.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "charge_test_support.hpp"
#include "fields3d/charge_matrix.hpp"
#include "fields3d/side_files.hpp"
#include "geometry3d/processed_data_file.hpp"
#include "test_segments.hpp"

namespace tyx {
namespace {

// The binary file is addressed by record number, which lets the last test read single values near
// its end.
fio::OpenOptions direct_access() {
  fio::OpenOptions o;
  o.access = fio::Access::direct;
  return o;
}

// A segment with a corner on x = 0, which is a plane of voltage
// anti-symmetry, forces voltages to zero: with a voltage gradient along x
// only the voltage applied at x = 0, otherwise both of its voltages; a
// dielectric segment (negative numbers) marks nothing.
TEST(ChargeSolutionOutput, SegmentTouchingAntiSymmetryPlaneMarksVoltages) {
  // v1 and v2 are voltage numbers, at1 and at2 the coordinates along the gradient where they are
  // applied, and marked the voltages whose zero flag must be set.
  struct Case {
    const char* name;
    int v1, v2, gradient;
    double at1, at2;
    std::vector<int> marked;
  };
  const Case cases[] = {
      {"gradient along x, first voltage applied at x = 0", 3, 4, 1, 0.0, 2.0, {3}},
      {"gradient along x, second voltage applied at x = 0", 3, 4, 1, 2.0, 0.0, {4}},
      {"gradient along x, neither applied at x = 0", 3, 4, 1, 1.0, 2.0, {3, 4}},
      {"gradient along y", 3, 4, 2, 0.0, 2.0, {3, 4}},
      {"one voltage", 2, 2, 1, 0.0, 0.0, {2}},
      {"dielectric interface", -1, -2, 1, 1.0, 4.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ChargeRun r;
    // Only the first corner has x = 0; one touching corner is enough to mark voltages.
    SegmentRecord s = test::flat_triangle({0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.5, 1.0, 0.0});
    s(seg::voltage1) = stored(c.v1);
    s(seg::voltage2) = stored(c.v2);
    s(seg::gradient_direction) = stored(c.gradient);
    s(seg::application1) = c.at1;
    s(seg::application2) = c.at2;
    r.segments[1] = s;
    // The number of stages keeps its default here, and the contact is merely reported; the next
    // test sets three stages and the run stops.
    ChargeOutputSettings out;
    out.printing_level = 1;
    out.segments = 1;
    out.voltages = 4;
    out.plane_codes = {-1, 0, 0, 0};
    test_antisymmetry_planes(r.ctx, out, 1);
    // All four flags are checked, so a voltage marked by mistake fails the case as surely as one
    // left out.
    for (int v = 1; v <= 4; ++v) {
      const bool expected = std::find(c.marked.begin(), c.marked.end(), v) != c.marked.end();
      EXPECT_EQ(r.charge.zero_voltage_flag(v), expected ? 1 : 0) << v;
    }
    // Two corners lie on the plane: each reports.
    if (c.marked.size() == 1 && c.gradient == 1 && c.v1 != c.v2) {
      // The whole text is compared, so a second report would fail. The triangle's area is 0.5, and
      // 0.001 times its square root gives the 7.0711E-04 in the message.
      EXPECT_EQ(r.info_text(),
                "Segment number    1 touches the x = 0 plane, which is a plane of voltage\n"
                "antisymmetry (more precisely it is within  7.0711E-04 of the plane)\n"
                "There is a voltage gradient in this direction and the following numbered\n"
                "voltage is applied at x = 0 and so must be entered as zero:     " +
                    std::to_string(c.marked[0]) + "\n");
    }
    if (c.marked.size() == 2) {
      EXPECT_NE(r.info_text().find("The following numbered voltages will therefore have to be entered as zero: \n"
                                   "    3    4\n"),
                std::string::npos);
    }
  }
}

TEST(ChargeSolutionOutput, SegmentTouchingAntiSymmetryPlaneStopsAnAdaptiveRun) {
  test::ChargeRun r;
  // Two corners lie on z = 0 and the third at z = 1, so the centre in the message is ((2 + 3 +
  // 2.5)/3, 1/3, 1/3) = (2.5, 0.333, 0.333).
  r.segments[1] = test::flat_triangle({2.0, 0.0, 0.0}, {3.0, 0.0, 1.0}, {2.5, 1.0, 0.0});
  ChargeOutputSettings out;
  out.segments = 1;
  out.voltages = 1;
  out.plane_codes = {0, 0, -1, 0};
  out.stages = 3;
  EXPECT_THROW(test_antisymmetry_planes(r.ctx, out, 1), RunAborted);
  ASSERT_EQ(r.ui.error_texts.size(), 1u);
  EXPECT_EQ(r.ui.error_texts[0],
            "Segment number    1 touches the z=0 plane, which is a plane of voltage\n"
            "antisymmetry (more precisely it is closer to the plane than 0.001 times the\n"
            "square root of the area of the segment. For technical reasons iterations to\n"
            "increase the number of segments are therefore not allowed\n"
            "Try again, with only one step\n"
            "The centre of the segment is at x,y,z =    2.50E+00    3.33E-01    3.33E-01");
}

TEST(ChargeSolutionOutput, ChargeTimeInSecondsMinutesOrHours) {
  struct Case {
    double t;
    const char* info;
    const char* bare;
  };
  // 700 s is 11 x 60 + 40. For 4000 s, one hour leaves 400 s, which is 6 whole minutes; the
  // remaining 40 s are dropped, not rounded up.
  const Case cases[] = {
      {90.0, "Total time for calculating charges, including windows time, is    90.0 secs\n\n", "   90.0\n"},
      {700.0, "Total time for calculating charges, including windows time, is 11 mins 40 secs\n", " 11 40\n"},
      {4000.0, "Total time for calculating charges, including windows time, is  1 hours  6 minutes\n", "  1  6\n"},
  };
  test::TemporaryDirectory dir;
  for (const Case& c : cases) {
    test::ChargeRun r;
    ASSERT_EQ(r.session.units.open(channel::ray_output, dir.file("ray.out")), fio::IoStat::ok);
    write_charge_time(r.ctx, c.t);
    EXPECT_EQ(r.info_text(), c.info);
    // Closing comes before reading, so that the record has reached the disk. The cases share one
    // file name, so the comparison also requires that nothing from the previous case remains.
    r.session.units.close(channel::ray_output);
    EXPECT_EQ(test::read_file(dir.file("ray.out")), c.bare);
  }
}

// The output after a solution: section F of the processed data file, the
// binary file of the layout the run driver reads back, and at printing
// level a the capacitance listing.
TEST(ChargeSolutionOutput, SummaryBinaryFileAndCapacitanceListing) {
  test::TemporaryDirectory dir;
  test::ChargeRun r;
  r.set_planes({1, 1, 1, 0});
  const int n = r.sphere(2.0, 4, true);
  ASSERT_EQ(n, 4);
  r.records.charge_options.zero_total_charge = 'y';
  // The record holds three times the requested inaccuracy, while the processed data file below
  // shows the requested 1.0000E-07.
  r.records.general.potential_inaccuracy = 1e-7 * 3.0;
  r.records.voltages.time_dependence_letter = ' ';
  CALC_CHARGE(r.ctx, n, {1, 1, 1, 0}, 2, 2, 1);
  // Messages from the solution are discarded, because the check below expects the capacitance
  // heading at the very start of the text.
  r.info_box.clear();
  ASSERT_EQ(r.session.units.open(channel::processed_data, dir.file("run.dat")), fio::IoStat::ok);
  ASSERT_EQ(r.session.units.open(channel::binary, dir.file("run.yxx"), direct_access()), fio::IoStat::ok);
  ChargeOutputSettings out;
  out.printing_level = 2;
  out.segments = n;
  out.voltages = 2;
  out.plane_codes = {1, 1, 1, 0};
  out.general_reference_length = 2.0;
  // The test clock stands at 1.5 s, which is the total time the report must give.
  r.now = 1.5;
  write_charge_solution_output(r.ctx, out);
  // Only this channel is closed: its file is read from disk, while the binary file is read back
  // through the still open unit.
  r.session.units.close(channel::processed_data);
  EXPECT_EQ(test::read_file(dir.file("run.dat")),
            "  1  1  1  0   =reflection symmetries\n"
            "  1.0000E-07  y      1.00E-03 =inacc of charges, zero total Q                       \n"
            "    4 =number of segments; information on them in ....yyy file:\n"
            "  2.0000E+00 =general reference length\n"
            "no, no electrodes have been stretched\n"
            "no inscribing corrections\n"
            "   2   =number of voltages, time dependence\n"
            "         0\n"
            "         0\n");
  const std::string info = r.info_text();
  EXPECT_EQ(info.substr(0, 31), "\nFor capacitance calculations:\n");
  EXPECT_NE(info.find("value of voltage number   2 is 1, while all others are 0)\n"
                      "number and middle coordinates of segment, charge, cumulative charge:\n"
                      "    1"),
            std::string::npos);
  EXPECT_NE(info.find("Total time for calculating charges, including windows time, is     1.5 secs"),
            std::string::npos);

  double last = 0.0;
  // The record number is 336 + 1 + 8 + 4 = 349. The count of 4 segments is held there as 4.1, and
  // record 350 must already be past the end, so extra records would be noticed.
  EXPECT_EQ(r.session.units.read_real(channel::binary, 84 * 4 + 1 + 2 * 4 + 4, last), fio::IoStat::ok);
  EXPECT_EQ(last, 4.1);  // the ordinary segments, the last record
  EXPECT_EQ(r.session.units.read_real(channel::binary, 84 * 4 + 1 + 2 * 4 + 5, last), fio::IoStat::end_of_file);
  EXPECT_EQ(r.ui.windows.back().caption, "Writing to binary file");
  EXPECT_TRUE(r.ui.windows.back().closed);
}

}  // namespace
}  // namespace tyx
