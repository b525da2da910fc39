// Whole runs of the example data files with the program's own charge
// solution, against the known answers of electrostatics: the capacitance of
// an isolated sphere and its potential outside, concentric spheres, coaxial
// tubes and parallel plates. Charges are in the program's unit, 1000 C: a
// charge q (1000 C) at r mm has the potential k q / r volts,
// k = 8.987552e9, so the charge 4 pi eps0 R V of a sphere is R V / k with R
// in mm.
#include <cmath>
#include <cstdio>
#include <sstream>

#include "common/constants.hpp"
#include "run_driver_harness.hpp"

namespace tyx::run3d_testing {
namespace {

constexpr double k = 8.987552e9;  // V mm / (1000 C)

// A line request of potentials, as the data builder writes it, and the end
// of the requests.
std::string potential_line_request(const Vec3& from, const Vec3& to, int points) {
  char buffer[480];
  std::snprintf(buffer, sizeof buffer,
                "y n n      potentials and fields along a line\n"
                "%.8g %.8g %.8g    coordinates of initial end\n"
                "%.8g %.8g %.8g    coordinates of final end end\n"
                "%-3d    Number of points\n"
                "1e-05    inaccuracy of evaluation\n"
                "n n n        no more potentials and fields along a line\n",
                from.x, from.y, from.z, to.x, to.y, to.z, points);
  return buffer;
}

struct ExampleRun {
  ExampleRun(const std::string& name, const std::string& text) { ok = s.run_text(name, text); }
  // The total charge (1000 C) of the segments whose first voltage number is v.
  double charge_of_voltage(int v) const {
    double q = 0.0;
    for (int i = 1; i <= s.state->values.number_of_segments; ++i)
      if (static_cast<int>(s.state->segments[i](seg::voltage1)) == v)
        q += s.state->values.segment_charges[static_cast<std::size_t>(i - 1)];
    return q;
  }
  // The rows (x, y, z, potential) of the first potentials line request in
  // the ray output file `ray_file`.
  std::vector<std::vector<double>> potential_rows(const std::string& ray_file, int points) const {
    const std::vector<std::string> ray = lines_of(file_text(ray_file));
    std::vector<std::vector<double>> rows;
    for (std::size_t h = 0; h < ray.size(); ++h) {
      if (ray[h].rfind("Potentials (volts) and coordinates at", 0) != 0) continue;
      for (std::size_t i = h + 5; i < h + 5 + static_cast<std::size_t>(points) && i < ray.size(); ++i) {
        std::istringstream in(ray[i]);
        std::vector<double> row;
        double x = 0.0;
        while (in >> x) row.push_back(x);
        if (row.size() == 4) rows.push_back(row);
      }
      break;
    }
    return rows;
  }

  WorkingDirectory dir;
  RunDriverSession s{/*product_services=*/true};
  bool ok = false;
};

// At 1 V an isolated sphere of radius R carries R / k, and outside it the
// potential is R / r volts. 192 segments give both to 0.1 percent.
TEST(AnalyticSolutions, IsolatedSphereChargeAndPotentialOutside) {
  const double R = 10.0;
  const Vec3 u{0.6, 0.48, 0.64};
  ExampleRun run("isolated_sphere.dat",
                 with_field_section(with_finer_triangles(example_text("isolated_sphere.dat"), 4),
                                    potential_line_request(12.0 * u, 40.0 * u, 8)));
  ASSERT_TRUE(run.ok) << run.s.error_text();
  EXPECT_EQ(run.s.state->values.number_of_segments, 192);
  EXPECT_NEAR(run.charge_of_voltage(1), R / k, 1e-3 * R / k);
  const auto rows = run.potential_rows("sphere.ray", 8);
  ASSERT_EQ(rows.size(), 8u);
  for (const auto& row : rows) {
    const double r = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
    EXPECT_NEAR(row[3], R / r, 1e-3 * R / r) << "r = " << r;
  }
}

// Inner sphere R1 at V inside an earthed sphere R2: the inner charge is
// V R1 R2 / ((R2 - R1) k), the outer sphere carries the opposite charge, and
// between them V(r) = V R1 R2 / (R2 - R1) (1/r - 1/R2). The example's
// subdivision numbers four times over (576 segments).
TEST(AnalyticSolutions, ConcentricSpheresChargeAndPotentialBetween) {
  const double R1 = 10.0, R2 = 20.0, V = 100.0;
  const Vec3 u{0.6, 0.48, 0.64};
  ExampleRun run("sphere_in_sphere.dat",
                 with_field_section(with_finer_triangles(example_text("sphere_in_sphere.dat"), 4),
                                    potential_line_request(12.0 * u, 18.0 * u, 7)));
  ASSERT_TRUE(run.ok) << run.s.error_text();
  const double q1 = run.charge_of_voltage(1);
  const double exact = V * R1 * R2 / (R2 - R1) / k;
  EXPECT_NEAR(q1, exact, 1e-3 * exact);
  EXPECT_NEAR(run.charge_of_voltage(2), -q1, 1e-3 * exact);
  const auto rows = run.potential_rows("spheres.ray", 7);
  ASSERT_EQ(rows.size(), 7u);
  for (const auto& row : rows) {
    const double r = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
    EXPECT_NEAR(row[3], V * R1 * R2 / (R2 - R1) * (1 / r - 1 / R2), 1e-3 * V) << "r = " << r;
  }
}

// Halfway along coaxial tubes (radii 5 and 15 mm, 100 mm long) at 1000 V
// and 0 V the potential is that of infinite tubes, V ln(R2/r) / ln(R2/R1),
// away from the two surfaces.
TEST(AnalyticSolutions, CoaxialTubesPotentialHalfwayAlong) {
  const double R1 = 5.0, R2 = 15.0, V = 1000.0;
  ExampleRun run("coaxial_cylinders.dat",
                 with_field_section(example_text("coaxial_cylinders.dat"),
                                    potential_line_request({7.0 * 0.8, 7.0 * 0.6, 50.0},
                                                           {13.0 * 0.8, 13.0 * 0.6, 50.0}, 7)));
  ASSERT_TRUE(run.ok) << run.s.error_text();
  const auto rows = run.potential_rows("coax.ray", 7);
  ASSERT_EQ(rows.size(), 7u);
  for (const auto& row : rows) {
    const double r = std::hypot(row[0], row[1]);
    EXPECT_NEAR(row[3], V * std::log(R2 / r) / std::log(R2 / R1), 1e-3 * V) << "r = " << r;
  }
}

// Square plates 40 mm wide, 10 mm apart, at 100 V and 0 V: the plates carry
// opposite charges, and their capacitance is eps0 A / d times the fringe
// factor of Kirchhoff's formula for a disc of the same ratio of area to
// perimeter (radius 20 mm): 1 + d / (pi a) (ln(16 pi a / d) - 1) = 1.574.
TEST(AnalyticSolutions, ParallelPlatesCapacitanceWithFringeField) {
  ExampleRun run("parallel_plates.dat", example_text("parallel_plates.dat"));
  ASSERT_TRUE(run.ok) << run.s.error_text();
  const double q1 = run.charge_of_voltage(1);
  EXPECT_NEAR(run.charge_of_voltage(2), -q1, 1e-6 * q1);
  const double a = 20.0, d = 10.0;
  const double C0 = 40.0 * 40.0 / (4.0 * pi * k * d);  // 1000 F
  const double fringe = 1.0 + d / (pi * a) * (std::log(16.0 * pi * a / d) - 1.0);
  EXPECT_NEAR(q1 / 100.0 / C0, fringe, 0.03 * fringe);
}

// Near a flat electrode the field is uniform, so the potential rises
// linearly from the electrode's voltage: within half a segment of the lower
// plate the potential is blended towards 100 V by that linear rise and keeps
// to V(z) = 100 (1 - z/10) V within 0.008 V up to 0.5 mm, above the edge
// between two segments (x = 5 mm), where the sum of the uniformly charged
// segments alone is 0.02 to 0.03 V off.
TEST(AnalyticSolutions, ParallelPlatesPotentialNextToAPlate) {
  ExampleRun run("parallel_plates.dat",
                 with_field_section(example_text("parallel_plates.dat"),
                                    potential_line_request({5.0, 0.0, 0.1}, {5.0, 0.0, 0.5}, 5)));
  ASSERT_TRUE(run.ok) << run.s.error_text();
  const auto rows = run.potential_rows("plates.ray", 5);
  ASSERT_EQ(rows.size(), 5u);
  for (const auto& row : rows) EXPECT_NEAR(row[3], 100.0 * (1.0 - row[2] / 10.0), 0.008) << "z = " << row[2];
}

}  // namespace
}  // namespace tyx::run3d_testing
