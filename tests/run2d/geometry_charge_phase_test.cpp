// The geometry and charge phase of tyx2d's run driver against a closed form
// (concentric spheres), and the reuse of the processed data file and the
// binary file from one run to the next.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run2d/binary_reload_2d.hpp"
#include "tests/fields2d/kernel_test_segments.hpp"
#include "tests/run2d/run2d_harness.hpp"

namespace tyx::run2d_testing {
namespace {

constexpr double eps0 = 8.8541878128e-12;  // F/m
constexpr double pi = 3.14159265358979323846;

// The cumulative charge (C) of the last row of the capacitance listing
// whose segment number is `segment`.
double cumulative_at(const std::string& listing, int segment) {
  std::istringstream in(listing);
  std::string line;
  bool in_rows = false;
  double found = NAN;
  while (std::getline(in, line)) {
    if (line.find("Number and middle coordinates of segment") != std::string::npos) {
      in_rows = true;
      continue;
    }
    if (!in_rows) continue;
    std::istringstream row(line);
    int k = 0;
    double r = 0, z = 0, c = 0, C = 0;
    if (!(row >> k >> r >> z >> c >> C)) {
      in_rows = false;
      continue;
    }
    if (k == segment) found = C;
  }
  return found;
}

std::vector<double> unit_charge_column(const Run2DState& state, int v, int n) {
  const auto column = state.charge.unit_charges.column(v);
  return {column.begin(), column.begin() + n};
}

// Inner sphere r1 = 5 mm (80 segments) at 1 V, outer r2 = 10 mm at 0 V: the
// inner charge is 4 pi eps0 r1 r2 / (r2 - r1) (metres).
TEST(GeometryChargePhase2d, ConcentricSpheresAndTheirReuse) {
  Run2D run;
  ASSERT_TRUE(run.run(fixture_text("spheres.dat"))) << run.error();
  ASSERT_EQ(run.state.geometry.segment_count, 240);
  const double r1 = 0.005, r2 = 0.010;
  const double exact = 4.0 * pi * eps0 * r1 * r2 / (r2 - r1);
  const double first = cumulative_at(run.info, 80);
  EXPECT_NEAR(first / exact, 1.0, 1e-3) << first;
  EXPECT_NEAR(cumulative_at(run.text_of("spheres.out"), 80) / exact, 1.0, 1e-3);
  EXPECT_EQ(run.info.find("Segment information read from processed data files"), std::string::npos);
  const std::vector<double> solved = unit_charge_column(run.state, 1, 240);

  // The second run reuses segments and charges bit for bit.
  run.state.charge.unit_charges.q.assign(run.state.charge.unit_charges.q.size(), 0.0);
  ASSERT_TRUE(run.run_file("input.dat")) << run.error();
  EXPECT_NE(run.info.find("Segment information read from processed data files    spheres.pro"), std::string::npos);
  EXPECT_EQ(run.state.geometry.reused, 1);
  EXPECT_EQ(run.state.geometry.segment_count, 240);
  EXPECT_EQ(unit_charge_column(run.state, 1, 240), solved);
  EXPECT_NEAR(cumulative_at(run.info, 80) / exact, 1.0, 1e-3);
  // Level a lists the unit charges read back, voltage by voltage.
  EXPECT_NE(run.info.find("value of voltage number   2 is 1, while all others are 0"), std::string::npos);
  EXPECT_NE(run.text_of("spheres.out").find("Number of segments before reflections is  240"), std::string::npos);
  EXPECT_NE(run.info.find("Total number of segments after reflections is   240"), std::string::npos);
}

// With the zero-total-charge option the charges sum to zero.
TEST(GeometryChargePhase2d, ZeroTotalChargeBalancesTheCharges) {
  Run2D run;
  ASSERT_TRUE(run.run(replaced(fixture_text("spheres.dat"), "1.00E-05      n", "1.00E-05      y"))) << run.error();
  const int n = run.state.geometry.segment_count;
  double sum = 0.0, magnitude = 0.0;
  for (int i = 1; i <= n; ++i) {
    sum += run.state.segment_charges[static_cast<std::size_t>(i)];
    magnitude += std::fabs(run.state.segment_charges[static_cast<std::size_t>(i)]);
  }
  EXPECT_LT(std::fabs(sum), 1e-12 * magnitude);
  EXPECT_NE(run.info.find("and that the offset voltage is"), std::string::npos);
  // The entered voltages keep the values of the lines.
  EXPECT_EQ(run.state.voltages.entered_voltage(1), 1.0);
  EXPECT_EQ(run.state.voltages.entered_voltage(2), 0.0);
  EXPECT_DOUBLE_EQ(run.state.voltages.voltage(1) - run.state.voltages.voltage(2), 1.0);
}

// A binary file cut in half: the binary-file fault deletes the four files of
// the geometry, keeps the data file, and ends a batch run with exit code 1;
// the next run solves anew.
TEST(GeometryChargePhase2d, DamagedBinaryFileTakesTheFaultPath) {
  Run2D run;
  const std::string data = fixture_text("spheres.dat");
  ASSERT_TRUE(run.run(data)) << run.error();
  run.session.units.close_all();
  const auto size = std::filesystem::file_size(run.file("spheres.yxx"));
  std::filesystem::resize_file(run.file("spheres.yxx"), size / 2);
  run.session.flags.batch_mode = 1;
  EXPECT_FALSE(run.run_file("input.dat"));
  EXPECT_EQ(run.exit_code, 1);
  for (const char* name : {"spheres.pro", "spheres.yxx", "spheres.yyy", "spheres.yzz"}) {
    EXPECT_FALSE(run.exists(name)) << name;
  }
  EXPECT_EQ(run.text_of("input.dat"), data);
  EXPECT_NE(run.info.find("Some information is missing or has been corrupted"), std::string::npos);
  run.session.flags.batch_mode = 0;
  ASSERT_TRUE(run.run_file("input.dat")) << run.error();
  EXPECT_EQ(run.state.geometry.reused, 0);
}

// What makes a second run solve again: a "spoil file" first line, a new
// symmetry letter.
TEST(GeometryChargePhase2d, ChangesThatForceANewSolution) {
  const std::string data = fixture_text("spheres.dat");
  struct Case {
    const char* what;
    std::function<void(Run2D&)> change;
  };
  const Case cases[] = {
      {"spoil file",
       [](Run2D& r) {
         std::string text = r.text_of("spheres.pro");
         make_file(r.file("spheres.pro"), "spoil file\n" + text);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run2D run;
    ASSERT_TRUE(run.run(data)) << run.error();
    run.session.units.close_all();
    c.change(run);
    ASSERT_TRUE(run.run_file("input.dat")) << run.error();
    EXPECT_EQ(run.state.geometry.reused, 0);
    EXPECT_EQ(run.info.find("Segment information read from processed data files"), std::string::npos);
  }
  // A new symmetry letter: the planar file is solved, not read back.
  Run2D run;
  ASSERT_TRUE(run.run(data)) << run.error();
  const std::string planar = replaced(data, "cylindrical symmetry", "planar symmetry");
  ASSERT_TRUE(run.run(replaced(planar, "0   voltage reflection", "0 0  voltage reflection"))) << run.error();
  EXPECT_EQ(run.state.geometry.reused, 0);
  EXPECT_EQ(run.state.geometry_kind, 'p');
}

// The segments of a straight electrode from (5, 0) to (5, 3) at voltage 2
// (of 2), in 3 parts, as the subdivision writes them: the electrode record
// is left in the table's first place, as the electrode reader leaves it.
struct BinaryFileOfATube {
  static constexpr int n = 3, V = 2;
  ScratchDir dir;
  RecordingUserInterface ui;
  Session session{ui};
  geometry2d::SegmentTable segments;
  fields2d::UnitChargeSets2d charges;
  geometry2d::SegmentRecord electrode;

  BinaryFileOfATube() {
    namespace el = geometry2d::el;
    const fio::OpenOptions direct{fio::OpenStatus::unknown, fio::Position::asis, fio::Access::direct, 8};
    EXPECT_EQ(session.units.open(channel::binary, dir.file("b.yxx"), direct), fio::IoStat::ok);
    geometry2d::SegmentTable written;
    fields2d::testing::put_segment(written, 1, 5.0, 0.0, 5.0, 3.0, false);
    electrode = written[1];
    electrode(el::first_voltage) = electrode(el::second_voltage) = 2.1;
    electrode(el::position) = 1.1;
    electrode(el::application_direction) = 0.1;
    session.units.write_real(channel::binary, 1, n + 0.1);
    long long record = 2;
    for (int i = 1; i <= n; ++i) {
      fields2d::testing::put_segment(written, i, 5.0, i - 1.0, 5.0, static_cast<double>(i), false);
      for (const int j : {el::first_voltage, el::second_voltage, el::position, el::application_direction})
        written[i](j) = electrode(j);
      for (int j = 1; j <= geometry2d::SegmentRecord::size; ++j) session.units.write_real(channel::binary, record++, written[i](j));
    }
    for (int k = 0; k < n * V; ++k) session.units.write_real(channel::binary, record++, 0.5);
  }

  bool reload() {
    segments[1] = electrode;
    return run2d::reload_binary_file_2d(session, channel::binary, V, segments, charges, {},
                                        {.electrode_count = 1, .rotational = true, .system_size = 50.0})
        .ok;
  }
};

// The reload refuses a count above 1500, a value that is not a number, and
// a segment record that the electrode section does not confirm: codes,
// voltage numbers and the segment's own values out of step with its ends
// (segment 1's first end r is record 3, its voltage numbers records 12 and
// 13, its length record 11).
TEST(GeometryChargePhase2d, ReloadRefusesDamagedValues) {
  struct Case {
    const char* what;
    long long record;
    double value;
  };
  const Case cases[] = {{"count above 1500", 1, 1501.1},
                        {"count 0", 1, 0.1},
                        {"NaN segment value", 5, NAN},
                        {"infinite charge", 2 + 25 * 3 + 2, INFINITY},
                        {"an end moved", 3, -1.0},
                        {"an end beyond the system", 2 + 25 + 2, 1.0e4},
                        {"voltage number 0", 12, 0.0},
                        {"voltage number above the voltages", 13, 3.1},
                        {"voltage number of another voltage", 13, 1.1},
                        {"unknown type code", 2, 7.0},
                        {"electrode position of none", 16, 2.1},
                        {"length of other ends", 11, 2.0},
                        {"kernel constant", 20, 99.0},
                        {"radius beyond the flat radius", 25, 2.0e10},
                        {"a record of zeros", 2 + 25, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BinaryFileOfATube file;
    EXPECT_TRUE(file.reload());
    if (std::string(c.what) == "a record of zeros") {
      for (long long r = 2 + 25; r < 2 + 50; ++r) file.session.units.write_real(channel::binary, r, 0.0);
    } else {
      file.session.units.write_real(channel::binary, c.record, c.value);
    }
    EXPECT_FALSE(file.reload());
  }
}

}  // namespace
}  // namespace tyx::run2d_testing

namespace tyx::run2d_testing {
namespace {

// Unit charges that sum to zero leave no offset that zeroes the total
// charge: the run stops with a message instead of going on with NaN.
TEST(GeometryChargePhase2d, ZeroTotalChargeWithoutAnOffset) {
  Run2D run;
  const std::string data = replaced(fixture_text("spheres.dat"), "1.00E-05      n", "1.00E-05      y");
  ASSERT_TRUE(run.run(data)) << run.error();
  run.session.units.close_all();
  // The reused unit charges: +1 for voltage 1 and -1 for voltage 2 on every segment.
  const int n = 240;
  const fio::OpenOptions direct{fio::OpenStatus::old, fio::Position::asis, fio::Access::direct, 8};
  ASSERT_EQ(run.session.units.open(channel::binary, run.file("spheres.yxx"), direct), fio::IoStat::ok);
  for (int i = 0; i < n; ++i) {
    run.session.units.write_real(channel::binary, 25LL * n + 2 + i, 1.0);
    run.session.units.write_real(channel::binary, 25LL * n + 2 + n + i, -1.0);
  }
  run.session.units.close_all();
  EXPECT_FALSE(run.run_file("input.dat"));
  EXPECT_EQ(run.state.geometry.reused, 1);
  EXPECT_NE(run.error().find("so no offset voltage can make the total charge zero."), std::string::npos)
      << run.error();
}

// A batch run with the dump switch writes one line per segment to channel
// 90; the charge listing of level 'a' without headings has bare rows.
TEST(GeometryChargePhase2d, SegmentDumpAndPlainListing) {
  Run2D run;
  run.state.segment_dump = 1;
  ASSERT_EQ(run.session.units.open(channel::segment_dump_2d, run.file("dump.txt"), {fio::OpenStatus::replace}),
            fio::IoStat::ok);
  ASSERT_TRUE(run.run("nh" + fixture_text("spheres.dat"))) << run.error();
  run.session.units.close(channel::segment_dump_2d);
  const std::vector<std::string> dump = tyx::testing::lines_of(run.text_of("dump.txt"));
  ASSERT_EQ(dump.size(), 240u);
  EXPECT_EQ(dump[0].substr(0, 6), "    1 ");
  EXPECT_EQ(dump[0].size(), 6u + 6u * 12u);  // arcs: six values
  const std::string out = run.text_of("spheres.out");
  EXPECT_EQ(out.find("Number and middle coordinates"), std::string::npos);
  EXPECT_EQ(out.find("Voltage number"), std::string::npos);
  EXPECT_NE(out.find("   1  1.00000E+00"), std::string::npos);
}

}  // namespace
}  // namespace tyx::run2d_testing
