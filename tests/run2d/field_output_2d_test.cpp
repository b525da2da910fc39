// The potentials-and-fields output of tyx2d's run driver against closed
// forms: coaxial cylinders along a line across the gap, concentric spheres
// along an arc and on the axis (the axial derivatives), and the derivative
// rules of the axial table on analytic potentials.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "run2d/field_output_2d.hpp"
#include "tests/run2d/run2d_harness.hpp"

namespace tyx::run2d_testing {
namespace {

// The rows of numbers that follow the first line containing `heading`.
std::vector<std::vector<double>> rows_after(const std::string& text, const std::string& heading) {
  std::istringstream in(text.substr(text.find(heading) == std::string::npos ? text.size() : text.find(heading)));
  std::string line;
  std::getline(in, line);
  std::vector<std::vector<double>> rows;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::vector<double> values;
    double v = 0.0;
    while (row >> v) values.push_back(v);
    if (values.empty()) break;
    rows.push_back(values);
  }
  return rows;
}

// Inner radius 2 mm at 100 V, outer 10 mm at 0 V, 200 mm long: across the
// gap at mid-length V = V0 ln(r2/r)/ln(r2/r1) and |E| = V0/(r ln(r2/r1)).
TEST(FieldOutput2d, CoaxialCylindersFollowTheLogarithmicLaw) {
  Run2D run;
  const std::string request =
      "y y n      potentials and fields along a line\n"
      "3.0 0.0    first point\n"
      "9.0 0.0    second point\n"
      "7          number of points\n"
      "0.0001     inaccuracy\n"
      "n n n\n"
      "no ray information\n";
  ASSERT_TRUE(run.run(fixture_text("coax.dat") + request)) << run.error();
  const auto rows = rows_after(run.info, "etotal (V/mm)");
  ASSERT_EQ(rows.size(), 7u) << run.info;
  const double V0 = 100.0, r1 = 2.0, r2 = 10.0;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 6u);
    const double r = row[0];
    EXPECT_NEAR(row[2], V0 * std::log(r2 / r) / std::log(r2 / r1), 1e-3 * V0) << r;
    EXPECT_NEAR(row[5], V0 / (r * std::log(r2 / r1)), 1e-3 * V0 / (r * std::log(r2 / r1))) << r;
    EXPECT_NEAR(row[4], 0.0, 1e-3 * row[5]);
  }
  // The ray output file holds the same rows.
  EXPECT_EQ(rows_after(run.text_of("coax.out"), "etotal (V/mm)").size(), 7u);
}

// Voltages from the time-dependence plug-in: the request at t = 0.5 ms
// takes the segment charges of clock2d's voltages at that time (100 V and
// 0 V, though the file's own values are 0 and 0), so the gap follows the
// logarithmic law of 100 V.
TEST(FieldOutput2d, UserTimeDependentVoltagesAtTheRequestedTime) {
  Run2D run;
  make_file(run.file("volts.dat"), "1\n1 0 0\n100.0 0.0 1.0 0.0\n0.0 0.0 1.0 0.0\n");
  const std::string text = replaced(fixture_text("coax.dat"), "constant applied voltages\n100.0\n0.0\n",
                                    "t          voltages from the plug-in\n0.0\n0.0\nvolts.dat\n");
  const std::string request =
      "y y n  0.5  potentials and fields along a line at 0.5 ms\n"
      "3.0 0.0    first point\n"
      "9.0 0.0    second point\n"
      "4          number of points\n"
      "0.0001     inaccuracy\n"
      "n n n\n"
      "no ray information\n";
  ASSERT_TRUE(run.run(text + request)) << run.error();
  const auto rows = rows_after(run.info, "etotal (V/mm)");
  ASSERT_EQ(rows.size(), 4u) << run.info;
  for (const auto& row : rows) {
    const double r = row[0];
    EXPECT_NEAR(row[2], 100.0 * std::log(10.0 / r) / std::log(5.0), 0.1) << r;
  }
}

// Inner sphere 5 mm at 1 V, outer 10 mm at 0 V.
double sphere_potential(double r) { return (1.0 / r - 0.1) / (0.2 - 0.1); }

TEST(FieldOutput2d, ConcentricSpheresAlongAnArc) {
  Run2D run;
  const std::string text = replaced(fixture_text("spheres.dat"), "n n n      no more potentials and fields\n",
                                    "y y n      potentials and fields along an arc\n"
                                    "0.0 7.0    first point\n"
                                    "7.0 0.0    second point\n"
                                    "   5c 0.0 0.0   points, centre of the arc\n"
                                    "0.0001     inaccuracy\n"
                                    "n n n\n");
  ASSERT_TRUE(run.run(text)) << run.error();
  EXPECT_NE(run.info.find("on circular arc with centre at  r, z ="), std::string::npos) << run.info;
  const auto rows = rows_after(run.info, "etotal (V/mm)");
  ASSERT_EQ(rows.size(), 5u) << run.info;
  const double field = 1.0 * 5.0 * 10.0 / (5.0 * 49.0);
  for (const auto& row : rows) {
    EXPECT_NEAR(std::hypot(row[0], row[1]), 7.0, 1e-4);
    EXPECT_NEAR(row[2], sphere_potential(7.0), 1e-4);
    EXPECT_NEAR(row[5], field, 1e-3 * field);
  }
}

// The axial 'D' request on the spheres: V, dV/dz, d2V/dz2 and d3V/dz3 of
// the closed form in metres.
TEST(FieldOutput2d, AxialDerivativesOfConcentricSpheres) {
  Run2D run;
  const std::string text = replaced(fixture_text("spheres.dat"), "n n n      no more potentials and fields\n",
                                    "y n n D    axial potential and derivatives\n"
                                    "0.0 6.0    first point\n"
                                    "0.0 9.0    second point\n"
                                    "61         number of points\n"
                                    "0.00001    inaccuracy\n"
                                    "n n n\n");
  ASSERT_TRUE(run.run(text)) << run.error();
  const auto rows = rows_after(run.info, "7-point differentiation is used");
  ASSERT_EQ(rows.size(), 61u) << run.info;
  const double c = 1.0 / (1.0 / 0.005 - 1.0 / 0.010);  // V1 / (1/r1 - 1/r2), metres
  // The charges are solved to 1e-5 (3e-5 working); D3 is checked where both
  // differentiations use the 7-point rule.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double z = rows[i][0];
    EXPECT_NEAR(rows[i][1], c * (1.0 / z - 100.0), 3e-5) << z;
    EXPECT_NEAR(rows[i][2] / (-c / (z * z)), 1.0, 1e-4) << z;
    if (i >= 3 && i + 3 < rows.size()) {
      EXPECT_NEAR(rows[i][3] / (2.0 * c / (z * z * z)), 1.0, 1e-4) << z;
    }
    if (i >= 6 && i + 6 < rows.size()) {
      EXPECT_NEAR(rows[i][4] / (-6.0 * c / (z * z * z * z)), 1.0, 1e-3) << z;
    }
  }
}

// An analytic potential V = a + b z + c z^2 (z in mm) on the axis.
class PolynomialAxis : public FieldPointValues {
 public:
  PolynomialAxis(double a, double b, double c) : a_(a), b_(b), c_(c) {}
  double potential(const Vec3& p) override { return a_ + b_ * p.z + c_ * p.z * p.z; }
  Vec3 electric_field(const Vec3& p) override { return {0.0, 0.0, -(b_ + 2.0 * c_ * p.z)}; }
  Vec3 magnetic_field(const Vec3&) override { return {}; }

 private:
  double a_, b_, c_;
};

TEST(FieldOutput2d, AxialDerivativeRules) {
  struct Case {
    double b, c;
    int N;
  };
  for (const Case k : {Case{2.0, 0.0, 7}, Case{-3.0, 0.0, 4}, Case{1.0, 0.5, 12}, Case{1.0, 0.5, 5}}) {
    Run2D run;
    run.state.general.potential_inaccuracy = 3e-5;
    PolynomialAxis axis(10.0, k.b, k.c);
    int N = k.N;
    run2d::EVAL_AXIAL_DERIVS(run.session, run.state, axis, -2.0, 4.0, N);
    const auto rows = rows_after(run.info, "7-point differentiation is used");
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(k.N)) << run.info;
    for (const auto& row : rows) {
      const double zmm = row[0] * 1000.0;
      // The rows hold seven significant digits.
      const double D1 = 1000.0 * (k.b + 2.0 * k.c * zmm);
      EXPECT_NEAR(row[2], D1, 1e-6 * (std::fabs(D1) + 1000.0)) << k.N;
      // D1 is linear, so D2 is constant everywhere and D3 is zero.
      EXPECT_NEAR(row[3], 2.0e6 * k.c, 1e-6 * 2.0e6) << k.N;
      EXPECT_NEAR(row[4], 0.0, 1e-3) << k.N;
    }
  }
}

// A potential or field that is not a finite number is never written as a
// result: the run stops, naming the point.
class NotANumberAt : public FieldPointValues {
 public:
  explicit NotANumberAt(double z) : z_(z) {}
  double potential(const Vec3& p) override { return p.z == z_ ? std::nan("") : 1.0; }
  Vec3 electric_field(const Vec3& p) override { return {0.0, 0.0, p.z == z_ ? INFINITY : 1.0}; }
  Vec3 magnetic_field(const Vec3&) override { return {}; }

 private:
  double z_;
};

TEST(FieldOutput2d, AValueThatIsNotANumberStopsTheRunAtItsPoint) {
  for (const char field : {'n', 'y'}) {
    Run2D run;
    NotANumberAt values(2.0);
    run2d::LineRequest2d r;
    r.N = 5;
    r.A = {1.0, 0.0, 0.0};
    r.B = {1.0, 0.0, 4.0};
    r.potential = field == 'y' ? 'n' : 'y';
    r.field = field;
    EXPECT_THROW(run2d::POTFLD(run.session, run.state, values, r), RunAborted);
    EXPECT_NE(run.error().find("The potential or a field at the point ( 1.00000E+00, 2.00000E+00)\nis not a finite number"),
              std::string::npos)
        << run.error();
    EXPECT_EQ(run.info.find("NaN"), std::string::npos) << run.info;
  }
}

TEST(FieldOutput2d, AxialDerivativesNeedFourPoints) {
  for (const int n : {1, 2, 3}) {
    Run2D run;
    PolynomialAxis axis(0.0, 1.0, 0.0);
    int N = n;
    EXPECT_THROW(run2d::EVAL_AXIAL_DERIVS(run.session, run.state, axis, 0.0, 1.0, N), RunAborted);
    EXPECT_NE(run.error().find("at least 4 points"), std::string::npos) << run.error();
  }
}

// The request errors of the section, each with its box; the run ends.
TEST(FieldOutput2d, RequestErrors) {
  struct Case {
    const char* what;
    std::string section;
    std::string message;
  };
  const Case cases[] = {
      {"no y among the letters", "n n x\nn n n\n", "has a format error"},
      {"section not ended", "y n n\n0 6\n0 9\n5\n0.001\n", "but fails to find either type of line."},
      {"axial with fields", "y y n D\n0 6\n0 9\n5\n0.001\nn n n\n", "so please uncheck the \"fields\" button"},
      {"axial off the axis", "y n n D\n1 6\n0 9\n5\n0.001\nn n n\n", "with the radial distance zero."},
      {"axial on an arc", "y n n D\n0 6\n0 9\n   5c 0 0\n0.001\nn n n\n", "time-independent potentials along"},
      {"arc end at the centre", "y n n\n0 6\n0 9\n   5c 0 6\n0.001\nn n n\n", "the radius of one of the ends is too small."},
  };
  for (const Case& c : cases) {
    Run2D run;
    std::string text = replaced(fixture_text("spheres.dat"), "n n n      no more potentials and fields\n", c.section);
    // The file ends inside the section.
    if (c.section.find("n n n") == std::string::npos) text = replaced(text, "no ray information\n", "");
    EXPECT_FALSE(run.run(text)) << c.what;
    EXPECT_NE(run.error().find(c.message), std::string::npos) << c.what << "\n" << run.error();
    run.session.flags.batch_mode = 1;
    EXPECT_FALSE(run.run(text)) << c.what;
    EXPECT_EQ(run.exit_code, 1) << c.what;
  }
}

// A request for magnetic fields only reads no inaccuracy line and keeps the
// inaccuracy of the request before it, scaled once; the caller gets the
// last request's inaccuracy back (the run driver then restores its own).
TEST(FieldOutput2d, MagneticOnlyRequestKeepsTheInaccuracy) {
  Run2D run;
  ASSERT_TRUE(run.run(fixture_text("spheres.dat"))) << run.error();
  make_file(run.file("section.dat"),
            "y n n\n0 6\n0 9\n2\n0.02\n"
            "n n y\n0 6\n0 9\n2\n"
            "n n y\n0 6\n0 9\n2\n"
            "n n n\n");
  run.session.units.close(channel::input_data);
  ASSERT_EQ(run.session.units.open(channel::input_data, run.file("section.dat")), fio::IoStat::ok);
  double charge_inaccuracy = 1e-5;
  run2d::OUTPUT_POTSFLDS(run.session, run.state, charge_inaccuracy, 0);
  EXPECT_DOUBLE_EQ(run.state.general.potential_inaccuracy, 0.02 * 3.0);
  EXPECT_NE(run.info.find("Magnetic fields (tesla)"), std::string::npos) << run.info;
}

}  // namespace
}  // namespace tyx::run2d_testing

#include <omp.h>

namespace tyx::run2d_testing {
namespace {

// The records after the spacing line, found as the imported-grid reader
// finds them: the line whose characters 2 to 7 are "pacing", the spacings
// on the line after it, then one record per point.
struct ImportedGrid {
  double dr = 0.0, dz = 0.0;
  std::vector<std::vector<double>> records;
};
ImportedGrid read_as_imported(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  ImportedGrid g;
  while (std::getline(in, line)) {
    if (line.size() >= 7 && line.compare(1, 6, "pacing") == 0) break;
  }
  if (!std::getline(in, line)) return g;
  std::istringstream spacings(line);
  spacings >> g.dr >> g.dz;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::vector<double> values;
    double v = 0.0;
    while (row >> v) values.push_back(v);
    if (values.empty()) break;
    g.records.push_back(values);
  }
  return g;
}

const std::string grid_request =
    "y y n    g   potentials and fields on a grid\n"
    "4 3        nr, nz\n"
    "1.5 2.0 3.0 -2.0   dr, dz, r0, z0\n"
    "0.0001     inaccuracy\n"
    "n n n\n"
    "no ray information\n";

// A grid across the coaxial gap: the records, in grid order (r outer),
// follow the logarithmic law, and the same records come on 1 and 8 threads.
TEST(FieldOutput2d, GridOfCoaxialCylinders) {
  std::string outputs[2];
  for (int t = 0; t < 2; ++t) {
    omp_set_num_threads(t == 0 ? 1 : 8);
    Run2D run;
    ASSERT_TRUE(run.run(fixture_text("coax.dat") + grid_request)) << run.error();
    // The grid's lines, from its heading on (the lines before it hold the
    // time the charge solution took).
    const std::string out = run.text_of("coax.out");
    outputs[t] = out.substr(std::min(out.find("Special case of outputting"), out.size()));
    EXPECT_NE(run.info.find("The results for potentials and/or fields on a grid"), std::string::npos);
  }
  omp_set_num_threads(omp_get_num_procs());
  EXPECT_EQ(outputs[0], outputs[1]);
  const ImportedGrid g = read_as_imported(outputs[0]);
  EXPECT_EQ(g.dr, 1.5);
  EXPECT_EQ(g.dz, 2.0);
  ASSERT_EQ(g.records.size(), 12u) << outputs[0];
  const double V0 = 100.0, r1 = 2.0, r2 = 10.0;
  for (std::size_t k = 0; k < g.records.size(); ++k) {
    const auto& rec = g.records[k];
    ASSERT_EQ(rec.size(), 6u);
    EXPECT_DOUBLE_EQ(rec[0], 3.0 + 1.5 * static_cast<double>(k / 3)) << k;
    EXPECT_DOUBLE_EQ(rec[1], -2.0 + 2.0 * static_cast<double>(k % 3)) << k;
    EXPECT_NEAR(rec[2], V0 * std::log(r2 / rec[0]) / std::log(r2 / r1), 1e-3 * V0) << k;
    EXPECT_NEAR(rec[5], V0 / (rec[0] * std::log(r2 / r1)), 1e-3 * V0 / (rec[0] * std::log(r2 / r1))) << k;
  }
}

TEST(FieldOutput2d, UserPoints) {
  Run2D run;
  make_file(run.file("points.txt"), "3.0 0.0\n5.0,1.0\nword\n7.0 0.0\n");
  const std::string request =
      "y n n    u   potentials at user points\n"
      "points.txt  the points file\n"
      "0.0001\n"
      "n n n\n"
      "no ray information\n";
  ASSERT_TRUE(run.run(fixture_text("coax.dat") + request)) << run.error();
  const std::string out = run.text_of("coax.out");
  EXPECT_NE(out.find("at user-supplied coordinates,"), std::string::npos);
  EXPECT_EQ(out.find("Spacings:"), std::string::npos);
  const auto rows = rows_after(out, "Requested inaccuracy =");
  ASSERT_EQ(rows.size(), 2u) << out;
  EXPECT_EQ(rows[1][0], 5.0);
  EXPECT_NEAR(rows[1][2], 100.0 * std::log(10.0 / 5.0) / std::log(5.0), 0.1);
  EXPECT_FALSE(run.session.units.is_open(channel::user_points));

  // A missing file, or no name: the box, exit code 1, and no file made.
  for (const char* name : {"missing.txt", "  missing.txt"}) {
    Run2D missing;
    missing.session.flags.batch_mode = 1;
    EXPECT_FALSE(missing.run(fixture_text("coax.dat") + replaced(request, "points.txt  the points file", name)));
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_FALSE(missing.exists("missing.txt"));
    EXPECT_FALSE(missing.session.units.is_open(channel::user_points));
  }
}

// The after-run call finds the section again from the top of the data file
// and writes the same values, with the printing level of the run.
TEST(FieldOutput2d, AfterRunRepeat) {
  Run2D run;
  const std::string request =
      "y n n      potentials along a line\n3.0 0.0\n9.0 0.0\n4\n0.0001\nn n n\nno ray information\n";
  ASSERT_TRUE(run.run(fixture_text("coax.dat") + request)) << run.error();
  const auto first = rows_after(run.info, "      potential");
  ASSERT_EQ(first.size(), 4u) << run.info;
  run.info.clear();
  run.session.units.close(channel::input_data);
  ASSERT_EQ(run.session.units.open(channel::input_data, run.file("input.dat"), {fio::OpenStatus::old}),
            fio::IoStat::ok);
  run.state.repeat_after_run = 1;
  run2d::OUTPUT_POTSFLDS(run.session, run.state, run.state.general.potential_inaccuracy, run.state.printing_level);
  EXPECT_NE(run.info.find("Repeat of field information, after space-charge calculation."), std::string::npos);
  EXPECT_EQ(rows_after(run.info, "      potential"), first);
}

}  // namespace
}  // namespace tyx::run2d_testing
