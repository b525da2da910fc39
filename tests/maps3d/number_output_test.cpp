// The grid, user-point, segment and beam-radius outputs against a uniform
// field and small fixtures: record layouts, headers, the comma forms and
// the digits, the stops.
#include "maps3d/number_output.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.hpp"

namespace tyx::maps3d {
namespace {

// A uniform field (1, 2, 0) V/mm with potential -(x + 2 y), a uniform
// magnetic field (0, 0, 0.5) T and a density 3 y (C/m^3) with current
// density (0, 0, 4).
class CountingUniformValues : public MapPointValues {
 public:
  // Counts potential calls only; the stop test reads the number of evaluated points from it.
  int calls = 0;
  double potential(const Vec3& p) override {
    ++calls;
    // Subtracting from 0.0 gives +0 at the origin, where a plain minus sign would give -0 and
    // could print as a negative zero in the expected records.
    return 0.0 - (p.x + 2.0 * p.y);
  }
  Vec3 electric_field(const Vec3&) override { return {1.0, 2.0, 0.0}; }
  Vec3 magnetic_field(const Vec3&) override { return {0.0, 0.0, 0.5}; }
  double space_charge_density(const Vec3& p) override { return 3.0 * p.y; }
  Vec3 current_density(const Vec3&) override { return {0.0, 0.0, 4.0}; }
};

// Collects the two output streams in separate lists. The sinks capture this object's address, so
// it has to stay in place for as long as they are used.
struct Captured {
  std::vector<std::string> ray;
  std::vector<std::string> info;
  OutputSinks sinks(bool headers = true, bool comma = false) {
    OutputSinks s;
    s.ray = [this](const std::string& r) { ray.push_back(r); };
    s.info = [this](const std::string& r) { info.push_back(r); };
    s.headers = headers;
    s.comma = comma;
    return s;
  }
};

TEST(GridOutput, RecordLayoutsByQuantityDigitsAndCommaOption) {
  CountingUniformValues values;
  const Vec3 p{1.0, 0.0, 0.0};
  struct Case {
    char q;
    double r;
    bool comma;
    std::string expected;
  };
  const Case cases[] = {
      {'P', 1e-4, false, "  1.0000E+00  0.0000E+00  0.0000E+00 -1.0000E+00"},
      {'P', 1e-6, false, "  1.00000E+00  0.00000E+00  0.00000E+00 -1.00000E+00"},
      {'P', 1e-4, true, " 1.0000E+00, 0.0000E+00, 0.0000E+00,-1.0000E+00"},
      {'E', 1e-6, true, " 1.00000E+00, 0.00000E+00, 0.00000E+00, 1.00000E+00, 2.00000E+00, 0.00000E+00"},
      // The magnetic lines carry all six values on one line, like the electric ones.
      {'B', 1e-6, true, " 1.0000E+00, 0.0000E+00, 0.0000E+00, 0.0000E+00, 0.0000E+00, 5.0000E-01"},
      {'V', 1e-4, false, "  1.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00  5.0000E-01"},
      // Densities keep four digits whatever the inaccuracy.
      {'S', 1e-6, false, "  1.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00"},
      {'C', 1e-6, true, " 1.0000E+00, 0.0000E+00, 0.0000E+00, 0.0000E+00, 0.0000E+00, 4.0000E+00"},
  };
  for (const Case& c : cases) {
    // Evaluation and formatting are separate steps, so the record can be checked without a grid
    // loop. At (1, 0, 0) the potential is -1 and the density 3 y is 0.
    const PointValue v = evaluate_map_point(c.q, values, p);
    EXPECT_EQ(grid_record(c.q, p, v, c.r, c.comma), c.expected) << c.q << " " << c.r << " " << c.comma;
  }
  // The user points always have five digits.
  const PointValue v = evaluate_map_point('P', values, p);
  EXPECT_EQ(user_point_record('P', p, v, true), " 1.00000E+00, 0.00000E+00, 0.00000E+00,-1.00000E+00");
  // The fixture does not override the permittivity, and the displacement comes out equal to the
  // field (1, 2, 0).
  EXPECT_EQ(user_point_record('D', p, evaluate_map_point('D', values, p), false),
            "  1.00000E+00  0.00000E+00  0.00000E+00  1.00000E+00  2.00000E+00  0.00000E+00");
}

TEST(GridOutput, CountsOfOneWriteTheOriginAndALineWalksX) {
  CountingUniformValues values;
  {
    Captured c;
    // Default parameters describe a single point at the origin, and the empty progress callback is
    // accepted.
    EXPECT_EQ(write_grid('P', GridOutputParameters{}, 1e-4, values, c.sinks(), {}), OutputEnd::complete);
    // One data record is followed by three closing records, the first and last of them empty. The
    // column titles are not among them, although the headers option is on; grid_header builds
    // those.
    ASSERT_EQ(c.ray.size(), 4u);
    EXPECT_EQ(c.ray[0], "  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00");
    EXPECT_EQ(c.ray[1], "");
    EXPECT_EQ(c.ray[3], "");
    EXPECT_EQ(c.info, c.ray);
  }
  {
    Captured c;
    GridOutputParameters g;
    // Eleven points from 0 to 10 give a step of 10/10 = 1 along x, so the potential in record i is
    // -i.
    g.count = {11, 1, 1};
    g.maximum = {10.0, 5.0, 5.0};  // a count of one gives step 0: y and z stay at their minimum
    write_grid('P', g, 1e-4, values, c.sinks(true, true), {});
    ASSERT_EQ(c.ray.size(), 14u);
    for (int i = 0; i <= 10; ++i) {
      // The coordinates start at -1, a value not expected in any record, so an item left unread
      // fails the checks below.
      double x = -1.0, y = -1.0, z = -1.0, v = 0.0;
      ASSERT_EQ(fio::read_list(c.ray[static_cast<std::size_t>(i)], x, y, z, v), fio::IoStat::ok);
      EXPECT_DOUBLE_EQ(x, i);
      EXPECT_EQ(y, 0.0);
      EXPECT_EQ(z, 0.0);
      EXPECT_DOUBLE_EQ(v, -i);
    }
    // The information box keeps the blank-separated form.
    EXPECT_EQ(c.info[10], "  1.0000E+01  0.0000E+00  0.0000E+00 -1.0000E+01");
  }
}

TEST(GridOutput, ClosingTheProgressWindowStopsTheGrid) {
  CountingUniformValues values;
  Captured c;
  GridOutputParameters g;
  g.count = {10, 10, 10};
  g.maximum = {1.0, 1.0, 1.0};
  std::vector<double> fractions;
  // Returning true asks for the stop. The callback runs after each 100 of the 1000 points, so the
  // third call comes at 300 evaluations and the first fraction is 0.1.
  const OutputEnd end = write_grid('P', g, 1e-4, values, c.sinks(), [&](double f) {
    fractions.push_back(f);
    return fractions.size() == 3;
  });
  EXPECT_EQ(end, OutputEnd::stopped);
  EXPECT_EQ(values.calls, 300);
  ASSERT_EQ(fractions.size(), 3u);
  EXPECT_DOUBLE_EQ(fractions[0], 0.1);
  // The 300 finished records are kept and the message takes the place of the usual closing
  // records.
  ASSERT_EQ(c.ray.size(), 301u);
  EXPECT_EQ(c.ray.back(), "The grid was stopped before its end by closing its progress window.");
  EXPECT_EQ(c.info.back(), c.ray.back());
}

TEST(GridOutput, HeadersByQuantity) {
  // The same facts serve the first three headers, which shows that the potential and displacement
  // headers leave out the averaging radius even when it is set.
  HeaderFacts f;
  f.averaging_radius = 0.5;
  EXPECT_EQ(grid_header('P', f), (std::vector<std::string>{"", "   x, y, z and potential:"}));
  EXPECT_EQ(grid_header('D', f), (std::vector<std::string>{"", "   x, y, z, Dx, Dy, Dz (V/mm):"}));
  EXPECT_EQ(grid_header('S', f), (std::vector<std::string>{"", "   x, y, z, space charge density (Coul/m^3)",
                                                            "   (averaged over radius 5.00E-01)"}));
  // Set only now, so the earlier headers are checked without these lines. The cathode note comes
  // before the time, and both follow the averaging line.
  f.cathode = true;
  f.pulsed = true;
  f.pulsed_time = 2e-6;
  EXPECT_EQ(grid_header('C', f),
            (std::vector<std::string>{"", "   x, y, z, current density (Amp/m^2)", "   (averaged over radius 5.00E-01)",
                                      "The calculation does not include the space charge in the cathode region.",
                                      "    at time  2.000E-06"}));
  EXPECT_EQ(user_point_header('S', 0.5),
            (std::vector<std::string>{"Outputting space-charge density (Coul/m^3)", "averaged over radius 5.00E-01",
                                      "at user-supplied coordinates."}));
}

TEST(UserPoints, ReadingStopsAtTheFirstItemThatIsNotANumber) {
  struct Case {
    std::string file;
    std::vector<std::string> records;
    // Zero means that reading ended without a point to report; otherwise this is the number of the
    // offending point, counted from 1.
    int point_out_of_range = 0;
  };
  const std::string first = " 1.00000E+00, 0.00000E+00, 0.00000E+00,-1.00000E+00";
  // The potential at (0.5, 1, 0) is -(0.5 + 2) = -2.5.
  const std::string second = " 5.00000E-01, 1.00000E+00, 0.00000E+00,-2.50000E+00";
  const Case cases[] = {
      // Text on line 3: the first two points, no message.
      {"1 0 0 first point\n0.5, 1.0, 0.0\ntext 1 2 3\n4 4 4\n", {first, second}},
      // A line of two numbers takes the third from the next line.
      {"1 0 0\n0.5 1.0\n0.0 and a comment\n", {first, second}},
      {"", {}},
      // The file is read as untrusted: a point too far off to compute with
      // ends the loop, and its number comes back for the message.
      {"1 0 0\n0.5 1.0 0.0\n0 -1e31 0\n4 4 4\n", {first, second}, 3},
  };
  for (const Case& c : cases) {
    tyx::testing::ScratchDir dir;
    const std::string path = dir.file("coords.dat");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the unit opens it.
    std::ofstream(path) << c.file;
    fio::Units units;
    ASSERT_EQ(units.open(30, path, {.status = fio::OpenStatus::old}), fio::IoStat::ok);
    CountingUniformValues values;
    Captured out;
    // Both options are on, yet the records hold only data lines: the loop writes no header itself,
    // and nothing goes to the information box.
    EXPECT_EQ(write_user_points('P', units, 30, values, out.sinks(true, true)), c.point_out_of_range) << c.file;
    EXPECT_EQ(out.ray, c.records) << c.file;
    EXPECT_TRUE(out.info.empty());
  }
}

TEST(SegmentOutput, DigitsFollowThePercentageAndCornersFollowTheType) {
  // A smaller percentage brings more digits: three after the point at 0.01, four at 0.005 and
  // 0.001, and five at 0.0005.
  EXPECT_EQ(segment_exponent(0.01), "E10.3");
  EXPECT_EQ(segment_exponent(0.005), "E11.4");
  EXPECT_EQ(segment_exponent(0.001), "E11.4");
  EXPECT_EQ(segment_exponent(0.0005), "E12.5");
  SegmentOutputItem item;
  item.centre = {1.0, 2.0, 3.0};
  item.charge = -2.5e-12;
  // The array has room for four corners, but only the first three count here, so the fourth must
  // not appear in the records.
  item.corner_count = 3;
  item.corners = {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{}};
  // The flags ask for charges, corners and commas in that order. Only the potential and the charge
  // follow the percentage; the coordinates keep five digits, as the next call with 0.01 confirms.
  EXPECT_EQ(segment_records(7, item, 12.5, 0.001, true, true, false),
            (std::vector<std::string>{"    7  1.00000E+00 2.00000E+00 3.00000E+00 1.2500E+01", "-2.5000E-12", "3",
                                      " 0.00000E+00 0.00000E+00 0.00000E+00", " 1.00000E+00 0.00000E+00 0.00000E+00",
                                      " 0.00000E+00 1.00000E+00 0.00000E+00"}));
  EXPECT_EQ(segment_records(7, item, 12.5, 0.01, false, false, true),
            (std::vector<std::string>{"    7, 1.00000E+00, 2.00000E+00, 3.00000E+00, 1.250E+01"}));
  EXPECT_EQ(segment_header(true, false),
            (std::vector<std::string>{"", "segment number, coordinates of centre, calculated potential at centre",
                                      "followed by the charges on the segments"}));
}

TEST(BeamRadius, PlanesRunFromMinimumToMaximumWithTheirTolerance) {
  struct Case {
    double z_min, z_max;
    int points;
    std::vector<double> planes;
    double tolerance;
  };
  // The tolerance is the distance between planes, taken as positive when z runs downwards: |0 -
  // 10| / 2 = 5. A single plane has no spacing and gets 1e-8 instead, even when the two limits
  // differ.
  const Case cases[] = {
      {0.0, 1.0, 1, {0.0}, 1e-8},
      {2.0, 2.0, 1, {2.0}, 1e-8},
      {0.0, 10.0, 3, {0.0, 5.0, 10.0}, 5.0},
      {10.0, 0.0, 3, {10.0, 5.0, 0.0}, 5.0},  // downwards in z
  };
  for (const Case& c : cases) {
    BeamRadiusSettings s;
    s.z_minimum = c.z_min;
    s.z_maximum = c.z_max;
    s.points = c.points;
    std::vector<double> planes;
    Captured out;
    // The callback stands in for the radius calculation. It records the planes in the order they
    // are requested and returns a fixed radius.
    write_beam_radius(s, [&](double z, double tolerance) {
      planes.push_back(z);
      EXPECT_DOUBLE_EQ(tolerance, c.tolerance);
      return 2.0;
    }, out.sinks(false, true), {});
    EXPECT_EQ(planes, c.planes);
    // Without the headers option only the data lines and the empty lines.
    ASSERT_EQ(out.ray.size(), c.planes.size() + 3);
    EXPECT_EQ(out.info.size(), out.ray.size());
  }
  BeamRadiusSettings s;
  Captured out;
  write_beam_radius(s, [](double, double) { return 1.4142; }, out.sinks(true, true), {});
  // Three closing records follow the data, so the last data line is the fourth from the end,
  // however long the header is. The comma option changes this stream only, as the next check
  // shows.
  EXPECT_EQ(out.ray[out.ray.size() - 4], " 0.0000E+00, 1.4142E+00");
  EXPECT_EQ(out.info[out.info.size() - 4], "  0.0000E+00  1.4142E+00");
}

TEST(BeamRadius, HeaderNamesTheDefinitionChosen) {
  // The flag selects the mean-square definition. It changes the wording of the fifth line, while
  // the column title at the end is the same for both.
  const std::vector<std::string> mean = beam_radius_header(true);
  const std::vector<std::string> outer = beam_radius_header(false);
  EXPECT_EQ(mean[4], "You have chosen to use the mean-square method and so the outer radius");
  EXPECT_EQ(outer[4], "You have chosen to use the maximum radius and so the outer radius");
  EXPECT_EQ(mean.back(), "  z and radius:");
  EXPECT_EQ(outer.back(), "  z and radius:");
}

}  // namespace
}  // namespace tyx::maps3d
