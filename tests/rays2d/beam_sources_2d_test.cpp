// The generated ray sets of tyx2d: beams from a window through a pupil
// (DEFINE_BEAM), the two rays of a lens coefficient (LENS_TRAJ) and, through
// TRAJINT in a field-free drift, the coefficient row and the re-use lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rays2d/beam_sources_2d.hpp"
#include "rays2d/ray_redraw_2d.hpp"
#include "rays2d/trajint2d.hpp"
#include "tests/rays2d/tracer_files_2d.hpp"

namespace tyx::rays2d_testing {
namespace {

using namespace tyx::rays2d;

constexpr double pi = 3.141592653589793;

class FieldFree : public RayFieldSource2D {
 public:
  double potential(double, double, double) override { return 0.0; }
  std::array<double, 2> electric_field(double, double, double) override { return {0.0, 0.0}; }
};

// A source routine called with its lines on channel 4 and the ray output
// file on 7.
struct SourceHarness : TracerFiles2D {
  RaySetCall call;

  SourceHarness() {
    call.charge_number = 1.0;
    call.mass_number = 1.0;
  }
  template <class F>
  std::string run(F&& f) {
    return stops(f);
  }
  std::string beam(const std::string& lines) {
    input(lines);
    return stops([&] { DEFINE_BEAM(session, records, call); });
  }
  std::string trace(const std::string& lines, RayFieldSource2D& fields) {
    input(lines);
    return stops([&] {
      TRAJINT(session, windowless, records, call, fields);
      end_ray_coordinates_set(session, records);
    });
  }
  double S(int v, int k) const { return records.ray_start(v, k); }
};

// The edge cases of the beam sources: the number of rays and where they
// start and point.
TEST(DefineBeam, RayCountsOfTheDegenerateForms) {
  const struct {
    const char* name;
    int symmetry;
    std::string lines;
    int rays;
  } rows[] = {
      {"edges 1 x 1 made 2 x 2", 0, "e\n1 0 2 0\n1 10 2 10\n1 1 100 1\n", 4},
      {"point window, 5 pupil points", 0, "e\n1 0 1 0\n0 10 2 10\n3 5 100 1\n", 5},
      {"edges, both points", 0, "e\n1 0 1 0\n1 10 1 10\n3 3 100 1\n", 1},
      {"uniform, both points", 0, "u\n1 0 1 0\n1 10 1 10\n3 3 100 1\n", 1},
      {"uniform, symmetry doubles", 1, "u\n0 0 1 0\n0 10 2 10\n2 4 100 1\n", 16},
      {"random 5000 cut", 0, "r        s\n0 0 1 0\n0 10 2 10\n5000 100 1\n", 3000},
  };
  for (const auto& row : rows) {
    SourceHarness h;
    h.call.reflect_r = row.symmetry;
    h.call.print_level = 1;
    ASSERT_EQ(h.beam(row.lines), "") << row.name;
    EXPECT_EQ(h.records.ray_count, row.rays) << row.name;
    double total = 0.0;
    for (int k = 1; k <= h.records.ray_count; ++k) {
      total += h.S(6, k);
      EXPECT_NEAR(std::hypot(h.S(3, k), h.S(4, k)), 1.0, 1e-12) << row.name << " direction cosines";
    }
    // Merged duplicates keep the beam's current.
    EXPECT_NEAR(total, 1.0, 1e-12) << row.name;
  }
  {
    SourceHarness h;
    ASSERT_EQ(h.beam("e\n1 0 2 0\n1 10 2 10\n1 1 100 1\n"), "");
    // Window index outermost: (1,0) to both pupil ends, then (2,0).
    const double c = 1.0 / std::sqrt(101.0);
    EXPECT_DOUBLE_EQ(h.S(1, 1), 1.0);
    EXPECT_NEAR(h.S(3, 1), 0.0, 1e-15);
    EXPECT_NEAR(h.S(3, 2), c, 1e-15);
    EXPECT_DOUBLE_EQ(h.S(1, 3), 2.0);
    EXPECT_NEAR(h.S(3, 3), -c, 1e-15);
    EXPECT_NEAR(h.S(6, 1), 0.25, 1e-15);
  }
  {
    SourceHarness h;
    h.call.reflect_r = 1;
    ASSERT_EQ(h.beam("u\n0 0 1 0\n0 10 2 10\n2 4 100 1\n"), "");
    for (int k = 1; k <= 16; k += 2) {
      EXPECT_DOUBLE_EQ(h.S(1, k), h.S(1, k + 1));
      // The mirror ray is aimed at -r of the same pupil point.
      const double rp = h.S(1, k) + 10.0 * h.S(3, k) / h.S(4, k);
      EXPECT_NEAR(h.S(1, k + 1) + 10.0 * h.S(3, k + 1) / h.S(4, k + 1), -rp, 1e-12);
    }
  }
  {
    SourceHarness h;
    h.call.print_level = 1;
    ASSERT_EQ(h.beam("r        s\n0 0 1 0\n0 10 2 10\n5000 100 1\n"), "");
    EXPECT_NE(h.output().find("Number of randomly distributed rays has been reset to: 3000\n-the maximum allowed value"),
              std::string::npos)
        << h.output();
  }
}

// A pupil 1e12 mm away makes a parallel beam; 'u' radii in an r-z system
// lie in rings of equal area.
TEST(DefineBeam, FarPupilIsParallelAndUniformRingsHaveEqualAreas) {
  {
    SourceHarness h;
    ASSERT_EQ(h.beam("e\n0 0 1 0\n0 1e12 1 1e12\n3 3 100 1\n"), "");
    // The three rays from each window point are one parallel ray.
    ASSERT_EQ(h.records.ray_count, 3);
    for (int k = 1; k <= 3; ++k) {
      EXPECT_DOUBLE_EQ(h.S(1, k), 0.5 * (k - 1)) << k;
      EXPECT_EQ(h.S(3, k), 0.0) << k;
      EXPECT_EQ(h.S(4, k), 1.0) << k;
      EXPECT_NEAR(h.S(6, k), 1.0 / 3.0, 1e-15) << k;
    }
  }
  SourceHarness h;
  h.call.geometry_kind = 'c';
  const int n = 6;
  ASSERT_EQ(h.beam("u\n1 0 3 0\n0 10 0 10\n6 1 100 1\n"), "");
  ASSERT_EQ(h.records.ray_count, n);
  // Ray i stands at the area mid-point of ring i: its boundaries at
  // fractions (i - 1)/n and i/n of r^2 between 1 and 9.
  for (int i = 1; i <= n; ++i) {
    const double inner = 1.0 + 8.0 * (i - 1.0) / n, outer = 1.0 + 8.0 * i / n;
    EXPECT_NEAR(pi * (outer - inner), pi * (9.0 - 1.0) / n, 1e-12);
    EXPECT_NEAR(h.S(1, i) * h.S(1, i), 0.5 * (inner + outer), 1e-12) << i;
  }
}

// Later passes keep the letters of the first and read from the window
// line; the random numbers go on without a new seed.
TEST(DefineBeam, LaterPassReadsFromTheWindowLineAndContinuesTheNumbers) {
  SourceHarness h;
  ASSERT_EQ(h.beam("r        s\n0 0 1 0\n0 10 2 10\n2 100 1\n"), "");
  const double first = h.S(1, 1);
  h.call.space_charge_iteration = 1;
  ASSERT_EQ(h.beam("0 0 1 0\n0 10 2 10\n2 100 1\n"), "");
  EXPECT_EQ(h.records.ray_count, 2);
  EXPECT_NE(h.S(1, 1), first);
  SourceHarness again;
  ASSERT_EQ(again.beam("r        s\n0 0 1 0\n0 10 2 10\n4 100 1\n"), "");
  // The third ray of one pass of 4 is the first of the second pass of 2.
  EXPECT_DOUBLE_EQ(again.S(1, 3), h.S(1, 1));
}

// With the r = 0 symmetry and a pupil off the axis, the pupil count made
// even could double a product at the limit: the window count gives way.
TEST(DefineBeam, EvenPupilCountStaysWithinTheRayTables) {
  SourceHarness h;
  h.call.reflect_r = 1;
  h.call.print_level = 1;
  ASSERT_EQ(h.beam("u\n0 0 1 0\n0 10 2 10\n1500 1 100 1\n"), "");
  EXPECT_EQ(h.records.ray_count, 3000);
  EXPECT_NE(h.output().find("have been reset to:  750    2"), std::string::npos) << h.output();
}

TEST(DefineBeam, BadBeamsStopWithTheirMessages) {
  const struct {
    const char* name;
    std::string lines;
    const char* message;
  } rows[] = {
      {"letter", "x\n0 0 1 0\n", "Beam distribution letter is not e(dge), u(niform) or r(andom)"},
      {"centres", "e\n0 0 1 0\n0 0 1 0\n2 2 100 1\n", "Distance between centres of window and pupil is zero."},
      {"pupil on window line", "e\n0 0 1 0\n2 0 3 5\n2 2 100 1\n", "an end of the pupil lies"},
      {"non-meridional off axis", "e      n\n1 0 2 0\n0 10 1 10\n2 2 100 1\n",
       "When the rays are non-meridional both the window"},
      {"bad count line", "e\n0 0 1 0\n0 10 1 10\n2 x 100 1\n",
       "The following line in the input data file has a format error:"},
  };
  for (const auto& row : rows) {
    SourceHarness h;
    const std::string error = h.beam(row.lines);
    EXPECT_NE(error.find(row.message), std::string::npos) << row.name << ": " << error;
    if (std::string(row.name) == "letter") {
      EXPECT_NE(error.find("Last 2 data lines are:"), std::string::npos) << error;
      EXPECT_NE(error.find("0 0 1 0"), std::string::npos) << error;
    }
  }
  SourceHarness h;
  h.call.geometry_kind = 'c';
  ASSERT_EQ(h.beam("e\n-1 0 1 0\n0 10 1 10\n2 2 100 1\n"), "");
  EXPECT_NE(h.ui.pause_text().find("a beam that has one end at negative r."), std::string::npos);
}

TEST(LensTraj, OrdersIncrementsAndNames) {
  const struct {
    std::string lines;
    double increment;
    int angle_case;
    const char* name_c;
    std::array<double, 5> ray2;
    std::array<int, 4> counts;
  } rows[] = {
      {"1 0 0 1 100\n0.1 0 0 0 0\n1 0 0 0 0\n", 0.1, 4, " a_z", {1.1, 0.0, 0.0, 1.0, 100.0}, {1, 0, 0, 0}},
      {"1 0 0 1 100\n0 0 0.01 0 0\n0 0 2 0 0\n", 1e-4, 3, " a_r",
       {1.0, 0.0, std::cos(0.5 * pi + 0.01), std::cos(-0.01), 100.0}, {0, 0, 2, 0}},
      {"1 0 0 1 100\n0 0 0 0 5\n0 0 0 0 1\n", 5.0, 4, " a_z", {1.0, 0.0, 0.0, 1.0, 105.0}, {0, 0, 0, 1}},
  };
  for (const auto& row : rows) {
    SourceHarness h;
    h.input(row.lines);
    ASSERT_EQ(h.run([&] { LENS_TRAJ(h.session, h.records); }), "") << row.lines;
    const LensCoefficients2D& lens = h.records.lens;
    EXPECT_EQ(lens.coefficient_mode, 1);
    EXPECT_NEAR(lens.coefficient_increment, row.increment, 1e-15 * row.increment) << row.lines;
    EXPECT_EQ(lens.angle_parameter_case, row.angle_case) << row.lines;
    EXPECT_EQ(lens.angle_parameter_name[0], row.name_c) << row.lines;
    EXPECT_EQ(lens.angle_parameter_name[1], row.angle_case == 3 ? " a_x" : " a_z") << row.lines;
    for (int p = 0; p < 4; ++p) EXPECT_EQ(lens.parameter_counts[static_cast<std::size_t>(p)], row.counts[static_cast<std::size_t>(p)]) << row.lines;
    // Ray 1 along the axis: theta = 0, cosines (0, 1).
    EXPECT_NEAR(h.S(3, 1), 0.0, 1e-15);
    EXPECT_DOUBLE_EQ(h.S(4, 1), 1.0);
    for (int v = 1; v <= 5; ++v) EXPECT_NEAR(h.S(v, 2), row.ray2[static_cast<std::size_t>(v - 1)], 1e-14) << v << row.lines;
    EXPECT_EQ(h.S(6, 2), 0.0);
  }
  const struct {
    std::string lines;
    const char* message;
  } errors[] = {
      {"1 0 0 0 100\n0.1 0 0 0 0\n1 0 0 0 0\n", "Both velocity components of the ray are zero"},
      {"1 0 0 1 100\n0 0 0 0 1\n0 0 0 0 2\n", "Energy cannot be 2nd or 3rd order"},
      {"1 0 0 1 100\n0.1 0 0 0 0\n1 -1 0 0 0\n", "Order cannot be < 0"},
      {"1 0 0 1 100\n0.1 0 0 0 0\n0 0 0 0 0\n", "No coefficients requested"},
      {"1 0 0 1 100\n0 0 0 0 0\n1 0 0 0 0\n", "A step length of a varied parameter is zero"},
      {"1 0 0 1 100\n0.1 0.1 0 0 0\n3 1 0 0 0\n", "The combined order cannot be < 1 nor > 3"},
      {"1 0 0 1 100\n0 0 0.1 0.1 0\n0 0 1 1 0\n", "2 directions cannot be changed simultaneously."},
      {"1 0 0 1 100\n0.1 0 0 0 0\n1 0 a 0 0\n", "The following line in the input data file has a format error:"},
  };
  for (const auto& row : errors) {
    SourceHarness h;
    h.input(row.lines);
    const std::string error = h.run([&] { LENS_TRAJ(h.session, h.records); });
    EXPECT_NE(error.find(row.message), std::string::npos) << row.lines << ": " << error;
  }
}

// In a field-free drift to test line 1 at z = L, a ray shifted by dr
// arrives shifted by dr (coefficient 1), and a ray turned by dtheta from
// the angle theta to z arrives L (tan(theta + dtheta) - tan theta) further
// out: L / cos^2 theta to first order, exactly L on the axis.
TEST(LensTraj, FieldFreeDriftGivesTheClosedFormCoefficients) {
  const double L = 50.0, theta = std::atan2(0.3, 1.0);
  const struct {
    const char* lines;
    int index;  // the coefficient of r
    double expected;
    std::string row;  // 3A4, 4X, 1P, 4E13.3
  } rows[] = {
      {"coe\n1.0 0.0 0.3 1.0 100.0\n1e-4 0 0 0 0\n1 0 0 0 0\n", 0, 1.0,
       "   r" + std::string(16, ' ') + "1.000E+00    0.000E+00    0.000E+00    0.000E+00\n"},
      {"coe\n1.0 0.0 0.3 1.0 100.0\n0 0 0 1e-4 0\n0 0 0 1 0\n", 0, L * (std::tan(theta + 1e-4) - std::tan(theta)) / 1e-4,
       " a_z" + std::string(16, ' ') + "5.450E+01    0.000E+00   -1.000E+00    1.000E+00\n"},
      {"coe\n1.0 0.0 0.0 1.0 100.0\n0 0 0 1e-4 0\n0 0 0 1 0\n", 0, L,
       " a_z" + std::string(16, ' ') + "5.000E+01    0.000E+00   -1.000E+00    1.000E+00\n"},
  };
  for (const auto& row : rows) {
    for (int level : {-1, 0}) {
      SourceHarness h;
      FieldFree none;
      h.call.print_level = level;
      h.call.step_length = 1.0e-6;
      h.call.default_max_step = 1.0e-4;
      h.call.final_time = 1.0;
      h.call.test_planes = {{0.0, 1.0, L, 0, 0, 0, 0, 0, 0, 0, -0.1}};
      h.call.ray_limits[5] = 2.0 * L;
      ASSERT_EQ(h.trace(row.lines, none), "") << row.lines;
      const FocusDifferences2D f = focus_differences(h.records);
      ASSERT_EQ(f.rays_reached, 2);
      const double c = f.differences[static_cast<std::size_t>(row.index)] / h.records.lens.coefficient_increment;
      EXPECT_NEAR(c, row.expected, 1e-6 * row.expected) << row.lines;
      const std::string out = h.output();
      EXPECT_NE(out.find(row.row), std::string::npos) << out;
      EXPECT_EQ(out.find(" Initial              Coefficients for:") != std::string::npos, level >= 0) << out;
    }
  }
  // A ray that does not reach the test line gives no coefficient row.
  SourceHarness h;
  FieldFree none;
  h.call.step_length = 1.0e-6;
  h.call.default_max_step = 1.0e-4;
  h.call.test_planes = {{0.0, 1.0, L, 0, 0, 0, 0, 0, 0, 0, -0.1}};
  h.call.ray_limits[5] = 0.5 * L;
  ASSERT_EQ(h.trace("coe\n1.0 0.0 0.3 1.0 100.0\n1e-4 0 0 0 0\n1 0 0 0 0\n", none), "");
  EXPECT_EQ(h.output().find("Coefficients for:"), std::string::npos);
}

// A beam traced at print level 1 ends with its re-use lines: the six start
// values of every ray, in the comma form when asked.
TEST(ReuseReport, BeamStartValuesFollowTheSet) {
  for (int comma : {0, 1}) {
    SourceHarness h;
    FieldFree none;
    h.call.print_level = 1;
    h.call.comma_output = comma;
    h.call.output_headers = 0;
    h.call.step_length = 1.0e-6;
    h.call.default_max_step = 1.0e-4;
    h.call.ray_limits[5] = 5.0;
    ASSERT_EQ(h.trace("bea\ne\n0 0 1 0\n0 10 1 10\n2 2 100 4\n", none), "");
    const std::string out = h.output();
    // Titles go to the ray output file only with output headers.
    EXPECT_EQ(out.find("Initial ray information in a form suitable for"), std::string::npos);
    const std::string first = comma == 1 ? " 0.00000E+00, 0.00000E+00, 0.00000E+00, 1.00000E+00, 1.00000E+02, 1.00000E+00\n"
                                         : "  0.00000E+00  0.00000E+00  0.00000E+00  1.00000E+00  1.00000E+02  1.00000E+00\n";
    EXPECT_NE(out.find(first), std::string::npos) << out;
    bool titled = false;
    for (const std::string& line : h.box) titled = titled || line.find("for beam option") != std::string::npos;
    EXPECT_TRUE(titled);
  }
}


// A beam traced through a field-free drift to test line 1 at z = 5: after
// the set end, the Ray coordinates file ends with the beam section of the
// four crossings (r = 0, 0.5, 0.5, 1) and its line along the test line.
TEST(BeamSet, TracedBeamEndsTheCoordinatesFileWithItsSection) {
  SourceHarness h;
  FieldFree none;
  h.call.print_level = 1;
  h.call.step_length = 1.0e-6;
  h.call.default_max_step = 1.0e-4;
  h.call.test_planes = {{0.0, 1.0, 5.0, 0, 0, 0, 0, 0, 0, 0, -0.1}};
  h.call.ray_limits[5] = 8.0;
  ASSERT_EQ(h.trace("bea\ne\n0 0 1 0\n0 10 1 10\n2 2 100 4\n", none), "");
  EXPECT_NE(h.output().find("re-use in an input data file, for beam option"), std::string::npos);
  const BeamSection2D section = BEAM_SECTION_LINE(h.session, h.records, h.records.ray_count, {0.0, 1.0}, 1.0, 0);
  ASSERT_EQ(section.point_count, 4);
  const std::vector<double> v = h.yzz();
  const std::vector<double> tail{4.1, 0.0, 5.0, 0.5, 5.0, 0.5, 5.0, 1.0, 5.0, 1.5, 5.0, -0.5, 5.0};
  ASSERT_GT(v.size(), tail.size() + 2);
  const std::size_t at = v.size() - tail.size();
  EXPECT_EQ(v[at - 2], 1.0e10);
  EXPECT_EQ(v[at - 1], 4.1);
  for (std::size_t i = 0; i < tail.size(); ++i) EXPECT_NEAR(v[at + i], tail[i], 1e-9) << i;
}


// The row of a planar system names r "  x " and its angle " a_x"; a
// coefficient below 1e-6 prints as 0; with a ray short of the line there is
// no report.
TEST(CoefficientReport, PlanarNamesSmallValuesAndMissingRays) {
  for (bool reached : {true, false}) {
    SourceHarness h;
    h.call.geometry_kind = 'p';
    RaySetRecords& r = h.records;
    r.ray_count = 2;
    r.lens.coefficient_mode = 1;
    r.lens.coefficient_increment = 0.01;
    r.lens.parameter_counts = {1, 0, 1, 0, 0};
    r.lens.angle_parameter_name = {" a_r", " a_x"};
    r.focus_plane_record.fill(1.0e10);
    r.focus_plane_record(1, 1) = 1.0;
    r.focus_plane_record(2, 1) = 5.0;
    r.focus_plane_record(5, 1) = 0.1;
    if (reached) {
      r.focus_plane_record(1, 2) = 1.02;
      r.focus_plane_record(2, 2) = 5.0 + 1e-9;
      r.focus_plane_record(5, 2) = 0.1;
    }
    write_coefficient_report(h.session, r, h.call);
    const std::string out = h.output();
    if (!reached) {
      EXPECT_EQ(out, "");
      continue;
    }
    EXPECT_NE(out.find("parameters:           x            z           angle_x      angle_z\n"), std::string::npos) << out;
    const std::string row = "  x  a_x" + std::string(12, ' ') + "2.000E+00    0.000E+00    0.000E+00    0.000E+00\n";
    EXPECT_NE(out.find(row), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace tyx::rays2d_testing
