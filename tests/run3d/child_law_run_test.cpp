// A planar diode run as a user runs it: the plates fixture (two 20 mm
// square plates, the cathode at z = 0 and 0 V) with the anode moved to
// z = 2 mm at 1000 V, a thermionic cathode asked for far more than the space
// charge lets through (1e6 mA/mm^2), space charge in trajectory tubes and 15
// damped iterations of the cathode rays. The rays from the four segments at
// the middle of the cathode must carry the Child current density
// J = (4 eps0 / 9) sqrt(2 e / m) V^1.5 / D^2 (18.45 mA/mm^2 here); the
// iterations reach it to 3 % (the plates are only ten gaps wide and each
// ray stands for a 5 mm square).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "run_driver_harness.hpp"

namespace tyx::run3d_testing {
namespace {

constexpr double gap = 2.0;         // mm
constexpr double voltage = 1000.0;  // V
constexpr double eps0 = 8.854188e-12;
constexpr double q_over_m = 1.758805e11;

// mA/mm^2.
double child_density() {
  const double D = gap * 1.0e-3;
  return 4.0 * eps0 / 9.0 * std::sqrt(2.0 * q_over_m) * std::pow(voltage, 1.5) / (D * D) * 1.0e-3;
}

void replace_line_start(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

std::string diode_text() {
  std::string text = fixture_text("plates_cathode.dat");
  replace_line_start(text, "5  z value of plane", "2  z value of plane");
  replace_line_start(text, "0 0 1 3 ", "0 0 1 1.2 ");
  replace_line_start(text, "0 0 1 4.5", "0 0 1 1.8");
  // The rays start 0.5 mm from the cathode, inside the gap.
  replace_line_start(text, "2.5 10    distance", "0.5 10    distance");
  // The charge matrix is kept for the space-charge iterations (x in column
  // 18 of the segment line).
  const std::size_t seg = text.find("1e-07               0.001");
  text[seg + 17] = 'x';
  replace_line_start(text,
                     "n     calculate space-charges?\n0 0 0 0    symmetries of rays in yz,zx,xy and x=y planes\n",
                     "Y     calculate space-charges\n0.5          diameter of space-charge tubes\n"
                     "iterate previous cathode rays\n"
                     "1000 0.9 15    final max current density, damping factor, nmbr of iterations\n");
  return text;
}

// The starting currents (mA) and source areas (mm^2) of the rays whose
// start lies within `radius` of the axis, from the last summary of the
// cathode rays in the ray output file.
std::vector<std::pair<double, double>> central_rays(const std::string& ray_output, double radius) {
  const std::string head = "Summary information on rays at 2nd test plane (for cathodes):";
  const std::size_t at = ray_output.rfind(head);
  std::vector<std::pair<double, double>> rays;
  if (at == std::string::npos) return rays;
  std::istringstream in(ray_output.substr(at));
  std::string line;
  std::getline(in, line);
  std::getline(in, line);  // the column titles
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::vector<double> v;
    for (double x = 0.0; row >> x;) v.push_back(x);
    if (v.size() != 16) break;
    if (std::hypot(v[0], v[1]) < radius) rays.emplace_back(v[7], v[15]);
  }
  return rays;
}

TEST(ChildLawRun, CentralRaysOfTubeIterationsCarryTheChildCurrentWithinThreeAndAHalfPercent) {
  WorkingDirectory dir;
  RunDriverSession run(true);
  run.state->ray_tracer = nullptr;
  ASSERT_TRUE(run.run_text("plates.dat", diode_text())) << run.error_text();
  run.session.units.close_all();
  const std::string out = file_text("plates.ray");
  EXPECT_NE(out.find("Information on cathode iteration  15"), std::string::npos);
  const std::vector<std::pair<double, double>> rays = central_rays(out, 4.0);
  ASSERT_EQ(rays.size(), 4u);
  const double J = child_density();
  for (const auto& [current, area] : rays) {
    ASSERT_GT(area, 0.0);
    // Electrons: the currents are negative.
    EXPECT_LT(current, 0.0);
    EXPECT_NEAR(-current / area / J, 1.0, 0.035) << current << " mA over " << area << " mm^2";
  }
}

}  // namespace
}  // namespace tyx::run3d_testing
