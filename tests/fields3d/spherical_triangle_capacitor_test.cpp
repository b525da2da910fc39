// The spherical capacitor written as spherical triangles, from the electrode
// section to the potential between the spheres: radii 7.5 and 12.5 mm at
// 5/3 V and 3/5 V, whose potential between them is 20 / r - 1 V. Each
// sphere's octant (the planes x = 0, y = 0 and z = 0 reflect it) is three
// "str" triangles meeting at the octant's centre, as a user writes a sphere
// of triangles. The electrode reader, the record writer and reader, the
// final subdivision and the charge solution are the program's own.
//
// Flat segments whose corners lie on a sphere have their centres, where
// the charges are solved, inside it by about 0.4 a / R for segments of
// area a (their shapes after the halvings are near right-angled); so the
// potential between the spheres falls short by about the sum of the two
// spheres' relative depths, 1 percent at 32 and 64 segments a triangle.
// The inscribing correction moves each triangle out by 0.375 a / R, with a
// its area on the sphere over its segment count, and takes back all but
// what the shapes leave.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "charge_test_support.hpp"
#include "fields3d/charge_matrix.hpp"
#include "fields3d/potential_at_point.hpp"
#include "tests/geometry3d/geometry_reader_harness.hpp"

namespace tyx {
namespace {

constexpr double inner_radius = 7.5;
constexpr double outer_radius = 12.5;
constexpr double inner_voltage = 5.0 / 3.0;
constexpr double outer_voltage = 0.6;

double closed_form_potential(double r) { return 20.0 / r - 1.0; }

// Three spherical triangles covering the octant x, y, z >= 0 of the sphere
// of radius R about the origin, each cut into n segments.
std::string sphere_octant(double R, int n, int voltage) {
  const double g = R / std::sqrt(3.0);
  const Vec3 X{R, 0, 0}, Y{0, R, 0}, Z{0, 0, R}, G{g, g, g};
  const Vec3 triangles[3][3] = {{X, Y, G}, {Y, Z, G}, {Z, X, G}};
  auto corner_line = [](const Vec3& p) {
    char line[100];
    std::snprintf(line, sizeof line, "%.15g %.15g %.15g    corner\n", p.x, p.y, p.z);
    return std::string(line);
  };
  char radius_line[100];
  std::snprintf(radius_line, sizeof radius_line, "%.15g    radius of sphere that triangle lies on\n", R);
  const std::string v = std::to_string(voltage);
  std::string out;
  for (const auto& t : triangles) {
    out += "str -triangle on sphere\n";
    for (const Vec3& p : t) out += corner_line(p);
    out += std::string(radius_line) + "0 0 0    centre of sphere\n";
    out += "  " + v + "  " + v + "  numbers of 2 applied voltages\n";
    out += std::to_string(n) + "           number of subdivisions (=2**n)\n";
    out += "colour    " + v + "\n";
  }
  return out;
}

std::string capacitor_section(char inscribing_letter, int inner_count, int outer_count) {
  return std::string("spherical capacitor of spherical triangles\ncap.pro\ncap.ray\np  printing level\n") +
         "1 1 1 0   voltage reflection symmetries in x,y,z,x=y planes\n"
         "2     number of different voltages\n"
         "0.001  10    0   allowed consistency error, side/length ratio check, allow outside zs\n" +
         inscribing_letter + "  apply inscribing correction\n" + sphere_octant(inner_radius, inner_count, 1) +
         sphere_octant(outer_radius, outer_count, 2) + "end of electrode information\n";
}

struct CapacitorError {
  double at_middle = 0.0;  // mean relative error of the potential at r = 10 mm
  double worst = 0.0;      // the largest in size from r = 8.5 to 11.5 mm
};

// The capacitor read, divided and solved; the relative error of its
// potential against the closed form at points between the spheres.
CapacitorError capacitor_error(char inscribing_letter, int inner_count, int outer_count) {
  test::GeometryReaderRun reader;
  EXPECT_TRUE(reader.run_text(capacitor_section(inscribing_letter, inner_count, outer_count))) << reader.error();
  test::ChargeRun run;
  run.nprim = reader.read_back(run.primaries, run.curvature).n;
  EXPECT_EQ(run.nprim, 6);
  const int n = run.subdivide();
  EXPECT_EQ(n, 3 * (inner_count + outer_count));
  run.set_planes({1, 1, 1, 0});
  run.records.voltages.voltage_count = 2;
  CALC_CHARGE(run.ctx, n, {1, 1, 1, 0}, 2, 0, 1);
  std::vector<double> charges(UnitChargeSets::max_segments, 0.0);
  for (int i = 1; i <= n; ++i)
    charges[static_cast<std::size_t>(i - 1)] =
        inner_voltage * run.charge.unit_charges(i, 1) + outer_voltage * run.charge.unit_charges(i, 2);

  FieldContext field = run.ctx.field();
  CapacitorError e;
  const int directions = 12;
  for (const double r : {8.5, 10.0, 11.5}) {
    for (int i = 0; i < directions; ++i) {
      // Directions spread over the octant and beyond it, into the images.
      const double theta = 0.1 + 2.9 * std::fmod(0.618034 * i, 1.0);
      const double phi = 6.2 * std::fmod(0.414214 * i, 1.0);
      const Vec3 P{r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi), r * std::cos(theta)};
      const double error = CALC_V(field, P, n, std::span<const double>(charges), 0, 0) / closed_form_potential(r) - 1.0;
      if (r == 10.0) e.at_middle += error / directions;
      if (std::fabs(error) > std::fabs(e.worst)) e.worst = error;
    }
  }
  return e;
}

// The correction takes back the shortfall of the flat segments, to a
// small part of it, falling with the segments' area. (Taking the flat
// triangles' area instead of the area on the sphere, or a factor 4 pi
// smaller, leaves the potential at 10 mm 0.26 and 0.93 percent short at 32
// and 64 segments; near the spheres the coarse segments' own unevenness
// adds to the worst errors.)
TEST(SphericalTriangleCapacitor, InscribingCorrectionTakesBackTheFlatSegmentsShortfall) {
  struct Case {
    int inner, outer;
    double middle_bound, worst_bound;  // of the corrected potential's relative error
  };
  for (const Case c : {Case{8, 16, 3.5e-3, 8e-3}, Case{32, 64, 1e-3, 1.5e-3}}) {
    SCOPED_TRACE(std::to_string(c.inner) + " and " + std::to_string(c.outer) + " segments a triangle");
    const CapacitorError bare = capacitor_error('n', c.inner, c.outer);
    EXPECT_LT(bare.at_middle, -5.0 * c.middle_bound);
    const CapacitorError corrected = capacitor_error('a', c.inner, c.outer);
    EXPECT_LT(std::fabs(corrected.at_middle), c.middle_bound);
    EXPECT_LT(std::fabs(corrected.worst), c.worst_bound);
  }
}

}  // namespace
}  // namespace tyx
