// The space-charge-limited planar diode of the examples (cathode at z = 0,
// 0 V; anode at z = 2 mm, 1000 V; mirrored in x = 0), with test planes at
// z = 0.5, 1.0 and 1.5 mm besides its own, and the checks of a potential
// shown after its run against the run's own potential along its rays.
//
// The rays leave the cathode (0 V) with no energy (kT = 0), so a ray's
// energy E in eV at a test plane gives the potential there,
// V(z) = (E(z) - E0) / e with E0 = 0. The rays of the inner part of the
// diode (up to x = 4.25 mm) stay within a micrometre of their start x.
//
// A planar run carries each ray's space charge as a sheet along the ray
// (near the point a row of rods), so between two rays a distance a apart
// the potential stands above the rays' own, by less than the
// rho a^2 / (8 eps0) of bare sheets (rho = J / v of the rays). A point on a
// ray is held to the ray's potential within 1 %, a point between two rays
// to that bound; every point inside the gap to Child's law of the
// space-charge-limited diode, V_a (z / d)^(4/3), within 3 %.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frame2d/plots/plot_state2d.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::frame2d::testing {

inline constexpr double diode_gap = 2.0;          // mm
inline constexpr double diode_anode_volts = 1000.0;
inline constexpr double diode_start_energy = 0.0;  // eV, E0 at the cathode

// The example with two more test planes, z = 1.0 and 1.5 mm, after the
// file's own (0.5, and 1.9 where the current is summed): the run is the
// example's. `ray_printing` is the letter of the rays' printing level
// (the example's p; m prints every step of every ray).
inline std::string diode_with_test_planes(char ray_printing = 'p') {
  std::string text = tyx::testing::file_text(
      (std::filesystem::path(TYX_SOURCE_DIR) / "examples" / "planar_diode_xz.dat").string());
  const std::string count = "2         number of test planes";
  const std::string last = "0 1 1.9      a,b,c of test plane\n";
  const std::string printing = "\np    'n/p/m/a'";
  const std::size_t at = text.find(count);
  const std::size_t after = text.find(last);
  const std::size_t level = text.find(printing);
  if (at == std::string::npos || after == std::string::npos || level == std::string::npos) return {};
  text[level + 1] = ray_printing;
  text.replace(after, last.size(), last + "0 1 1.0      a,b,c of test plane\n0 1 1.5      a,b,c of test plane\n");
  text.replace(at, 1, "4");
  return text;
}

// A ray of the run's last tracing: its current (mA per mm of y) and source
// width (mm) and its crossings of the test planes.
struct DiodeRay {
  double current = 0.0;
  double area = 0.0;
  struct Crossing {
    double x = 0.0, z = 0.0, vz = 0.0, energy = 0.0;
  };
  std::vector<Crossing> crossings;
  const Crossing* at(double z) const {
    for (const Crossing& c : crossings)
      if (std::fabs(c.z - z) < 1e-9) return &c;
    return nullptr;
  }
};

// The rays of the last tracing in the ray output file (those after its last
// "Next cathode iteration:"), by ray number.
inline std::map<int, DiodeRay> last_tracing_rays(const std::string& text) {
  std::map<int, DiodeRay> rays;
  const std::size_t from = text.rfind("Next cathode iteration:");
  if (from == std::string::npos) return rays;
  std::istringstream in(text.substr(from));
  std::string line;
  DiodeRay* ray = nullptr;
  while (std::getline(in, line)) {
    int k = 0;
    double current = 0.0, area = 0.0;
    if (std::sscanf(line.c_str(), "Ray number %d (current=%lfmA, source area=%lf", &k, &current, &area) == 3) {
      ray = &rays[k];
      ray->current = current;
      ray->area = area;
    } else if (ray != nullptr && line.rfind("At test plane", 0) == 0 && std::getline(in, line)) {
      if (!line.empty() && line[0] == '*') line[0] = ' ';
      std::istringstream row(line);
      double x = 0.0, z = 0.0, vx = 0.0, vz = 0.0, energy = 0.0;
      if (row >> x >> z >> vx >> vz >> energy) ray->crossings.push_back({x, z, vz, energy});
    }
  }
  return rays;
}

// A ray of the run's last tracing as the ray output file prints it at
// printing level m: its current (mA, per mm of y in planar symmetry) and
// source area, and every step (coordinate 1, z, their speeds in m/s, the
// energy in eV, the potential in V, the time in ms).
struct PrintedRay {
  double current = 0.0;
  double area = 0.0;
  struct Point {
    double c1 = 0.0, z = 0.0, v1 = 0.0, vz = 0.0, energy = 0.0, potential = 0.0, time = 0.0;
  };
  std::vector<Point> points;
};

inline PrintedRay printed_ray(const std::string& text, int number) {
  PrintedRay ray;
  const std::size_t last = text.rfind("Next cathode iteration:");
  std::istringstream in(text.substr(last == std::string::npos ? 0 : last));
  std::string line;
  while (std::getline(in, line)) {
    int k = 0;
    if (std::sscanf(line.c_str(), "Ray number %d (current=%lfmA, source area=%lf", &k, &ray.current, &ray.area) == 3 &&
        k == number)
      break;
  }
  std::getline(in, line);  // the column heads
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '*') line[0] = ' ';
    std::istringstream row(line);
    PrintedRay::Point p;
    if (!(row >> p.c1 >> p.z >> p.v1 >> p.vz >> p.energy >> p.potential >> p.time)) break;
    ray.points.push_back(p);
  }
  return ray;
}

// The rows (r or x, z, potential) below the last "r, z, potential:" of a
// grid listing.
inline std::vector<std::array<double, 3>> listed_potentials(const std::string& text) {
  std::vector<std::array<double, 3>> rows;
  const std::size_t at = text.rfind("r, z, potential:");
  if (at == std::string::npos) return rows;
  std::istringstream in(text.substr(at));
  std::string line;
  std::getline(in, line);
  std::array<double, 3> row{};
  while (std::getline(in, line)) {
    std::istringstream values(line);
    if (!(values >> row[0] >> row[1] >> row[2])) break;
    rows.push_back(row);
  }
  return rows;
}

inline double child_law_potential(double z) { return diode_anode_volts * std::pow(z / diode_gap, 4.0 / 3.0); }

// The run's potential V (V) at (x, z), 0 < z < d, inside the rays' part of
// the diode: on a ray (within a micrometre of its crossing) the ray's own
// within 1 %; between two neighbouring rays above theirs by less than the
// bound of bare sheets; Child's law within 3 %.
inline void expect_run_potential(const std::map<int, DiodeRay>& rays, double x, double z, double V) {
  SCOPED_TRACE(::testing::Message() << "x " << x << " z " << z << " V " << V);
  const double child = child_law_potential(z);
  EXPECT_NEAR(V, child, 0.03 * child) << "Child's law";
  const DiodeRay::Crossing* below = nullptr;
  const DiodeRay::Crossing* above = nullptr;
  const DiodeRay* below_ray = nullptr;
  for (const auto& [k, ray] : rays) {
    const DiodeRay::Crossing* c = ray.at(z);
    if (c == nullptr) continue;
    if (std::fabs(c->x - x) < 1e-3) {
      const double on_ray = c->energy - diode_start_energy;
      EXPECT_NEAR(V, on_ray, 0.01 * on_ray) << "against ray " << k << " at x " << c->x;
      return;
    }
    if (c->x < x && (below == nullptr || c->x > below->x)) {
      below = c;
      below_ray = &ray;
    }
    if (c->x > x && (above == nullptr || c->x < above->x)) above = c;
  }
  ASSERT_TRUE(below != nullptr && above != nullptr) << "no rays on both sides";
  const double on_rays = 0.5 * (below->energy + above->energy) - diode_start_energy;
  const double eps0 = 8.8541878128e-12;
  const double J = 1.0e3 * std::fabs(below_ray->current) / below_ray->area;  // A/m^2
  const double rho = J / below->vz;                                          // C/m^3
  const double a = (above->x - below->x) * 1.0e-3;                           // m
  EXPECT_GT(V, on_rays) << "between the rays at x " << below->x << " and " << above->x;
  EXPECT_LT(V - on_rays, rho * a * a / (8.0 * eps0)) << "between the rays at x " << below->x << " and " << above->x;
}

// The grid listing typed into the Output grid of values dialog (r minimum,
// r maximum, r points, z minimum, z maximum, z points): x 1.75 to 2.25 in
// 3 points, on rays 4 and 5 and half-way between them, and z 0.5 to 1.5 in
// 3 points, at the test planes.
inline const std::array<std::string, 6> diode_listing_grid{"1.75", "2.25", "3", "0.5", "1.5", "3"};

inline void expect_diode_listing(const std::vector<std::array<double, 3>>& rows,
                                 const std::map<int, DiodeRay>& rays) {
  ASSERT_EQ(rows.size(), 9u);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    // z varies fastest.
    EXPECT_NEAR(rows[k][0], 1.75 + 0.25 * static_cast<double>(k / 3), 1e-9);
    EXPECT_NEAR(rows[k][1], 0.5 + 0.5 * static_cast<double>(k % 3), 1e-9);
    expect_run_potential(rays, rows[k][0], rows[k][1], rows[k][2]);
  }
}

// A potential map over the rays' part of the gap: z from the cathode to the
// anode, x from ray 1 to ray 9 (0.25 to 4.25 mm), 9 x 9 points, so that its
// rows lie on the rays and its columns at the test planes among others
// (typed as the Contouring parameters dialog's limits: z from, z to, r from,
// r to).
inline constexpr int diode_map_points = 9;
inline constexpr std::array<double, 4> diode_map_limits{0.0, 2.0, 0.25, 4.25};

// A range of potentials within the plates' 0 to 1000 V (their own points
// within 0.5 V of them).
inline void expect_within_the_plates(double lowest, double highest) {
  EXPECT_GE(lowest, -0.5);
  EXPECT_LE(highest, diode_anode_volts + 0.5);
  EXPECT_LT(lowest, highest);
}

// The map over `diode_map_limits`: the applied voltages on the plates
// (within 0.5 V), the run's potential at the test planes, and a potential
// that rises from the cathode to the anode along every row.
inline void expect_diode_map(const plots2d::FieldMap& m, const std::map<int, DiodeRay>& rays) {
  ASSERT_EQ(m.grid_points, diode_map_points);
  const std::array<double, 4> at = m.rectangle();
  for (std::size_t k = 0; k < 4; ++k) ASSERT_NEAR(at[k], diode_map_limits[k], 1e-9) << "the map's rectangle";
  expect_within_the_plates(m.grid_min, m.grid_max);
  const int n = m.grid_points;
  int on_planes = 0;
  for (int j = 1; j <= n; ++j) {
    const double x = m.grid_origin[1] + (j - 1) * m.grid_step_r;
    double below = -std::numeric_limits<double>::infinity();
    for (int i = 1; i <= n; ++i) {
      const double z = m.grid_origin[0] + (i - 1) * m.grid_step_z;
      const double V = m.grid_values[static_cast<std::size_t>((j - 1) * n + i - 1)];
      SCOPED_TRACE(::testing::Message() << "map point x " << x << " z " << z);
      if (i == 1) {
        EXPECT_NEAR(V, 0.0, 0.5) << "on the cathode";
      }
      if (i == n) {
        EXPECT_NEAR(V, diode_anode_volts, 0.5) << "on the anode";
      }
      for (double plane : {0.5, 1.0, 1.5}) {
        if (std::fabs(z - plane) > 1e-9) continue;
        expect_run_potential(rays, x, plane, V);
        ++on_planes;
      }
      EXPECT_GT(V, below) << "not rising from the cathode to the anode";
      below = V;
    }
  }
  EXPECT_EQ(on_planes, 3 * n);
}

}  // namespace tyx::frame2d::testing
