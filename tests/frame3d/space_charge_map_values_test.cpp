// The field maps' space-charge hooks on a run's deposit: a uniform beam of
// parallel tubes (one per ray, on a square grid filling a cylinder of radius
// 1 mm) gives the uniform charge density inside it and none outside, and the
// current density of that charge moving at the rays' speed; the beam radius
// of a ring and of a uniformly filled disc of rays crossing a plane.
#include "frame3d/space_charge_map_values.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "run3d/run_state.hpp"
#include "spacecharge3d/space_charge.hpp"
#include "tests/support/recording_ui.hpp"

namespace tyx::frame3d {
namespace {

constexpr double beam_radius = 1.0;    // mm
constexpr double grid_step = 0.04;     // mm between neighbouring rays
constexpr double tube_length = 20.0;   // mm, z from -10 to 10
constexpr double tube_charge = 1.0e-12;  // coulomb x 1000 per tube
constexpr double speed = 2.0e6;        // m/s
// Charge per volume: one tube per grid cell of the cross-section (mm^3 to
// m^3, coulomb x 1000 to coulomb).
constexpr double uniform_density = tube_charge / (tube_length * grid_step * grid_step) * 1.0e6;

void add_tube(SpaceChargeState& sc, double x, double y, int ray) {
  const int k = sc.tubes.count() + 1;
  sc.tubes.records.resize(static_cast<std::size_t>(k) * tube::values, 0.0);
  const auto put = [&](int e, double a, double b, double c) {
    sc.tubes.value(k, e) = a;
    sc.tubes.value(k, e + 1) = b;
    sc.tubes.value(k, e + 2) = c;
  };
  put(tube::start, x, y, -10.0);
  put(tube::end, x, y, 10.0);
  put(tube::mid, x, y, 0.0);
  put(tube::direction, 0.0, 0.0, 1.0);
  sc.tubes.value(k, tube::length) = tube_length;
  sc.tubes.value(k, tube::radius) = 0.5 * grid_step;
  put(tube::v_start, 0.0, 0.0, speed);
  put(tube::v_end, 0.0, 0.0, speed);
  sc.tubes.value(k, tube::t_end) = tube_length * 1.0e-3 / speed * 1.0e3;
  sc.tubes.value(k, tube::ray) = ray + 1.0e-6;
  sc.mesh.space_charges.push_back(tube_charge);
  sc.mesh.highest_cell = k;
  sc.run.tube_count = k;
}

struct UniformBeam {
  UniformBeam() {
    SpaceChargeState& sc = state.space_charge;
    sc.run.space_charge_on = 1;
    sc.run.tube_method = 1;
    sc.run.averaging_radius = 0.4;
    sc.mesh.cell_size = grid_step;
    const int n = static_cast<int>(beam_radius / grid_step);
    int ray = 0;
    for (int i = -n; i <= n; ++i) {
      for (int j = -n; j <= n; ++j) {
        const double x = (i + 0.5) * grid_step;
        const double y = (j + 0.5) * grid_step;
        if (x * x + y * y <= beam_radius * beam_radius) add_tube(sc, x, y, ++ray);
      }
    }
    sc.rebuild_index();
    values = space_charge_map_values(session, state);
  }
  tyx::testing::RecordingUserInterface ui;
  Session session{ui};
  Run3DState state;
  maps3d::SpaceChargeValues values;
};

TEST(SpaceChargeMapValues, UniformBeamGivesItsDensityInsideAndNoneOutside) {
  UniformBeam f;
  ASSERT_TRUE(f.values.densities_held());
  struct Case {
    Vec3 point;
    double radius;
    double expected;
  };
  const std::vector<Case> cases{
      {{0.0, 0.0, 0.0}, 0.4, uniform_density},
      {{0.3, -0.2, 4.0}, 0.4, uniform_density},
      {{0.0, 0.0, 0.0}, 0.25, uniform_density},
      {{1.6, 0.0, 0.0}, 0.4, 0.0},   // outside the beam
      {{0.0, 0.0, 11.0}, 0.4, 0.0},  // beyond the ends of the rays
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(f.values.density(c.point, c.radius), c.expected, 0.01 * uniform_density)
        << c.point.x << " " << c.point.y << " " << c.point.z << " r " << c.radius;
  }
}

TEST(SpaceChargeMapValues, CurrentDensityIsTheChargeDensityTimesTheSpeedAlongTheBeam) {
  UniformBeam f;
  const Vec3 J = f.values.current_density({0.1, 0.2, -3.0}, 0.4);
  EXPECT_NEAR(J.z, uniform_density * speed, 0.01 * uniform_density * speed);
  EXPECT_NEAR(J.x, 0.0, 1.0e-9 * uniform_density * speed);
  EXPECT_NEAR(J.y, 0.0, 1.0e-9 * uniform_density * speed);
  // The next charge density is a charge density again.
  EXPECT_NEAR(f.values.density({0.1, 0.2, -3.0}, 0.4), uniform_density, 0.01 * uniform_density);
}

TEST(SpaceChargeMapValues, SummaryDescribesTheTubesAndTheRadiusHooksSetTheRun) {
  UniformBeam f;
  const maps3d::SpaceChargeSummary s = f.values.summary();
  EXPECT_TRUE(s.has_space_charge);
  EXPECT_TRUE(s.tubes_in_use);
  EXPECT_FALSE(s.diameters_vary);
  EXPECT_DOUBLE_EQ(s.tube_diameter, grid_step);
  EXPECT_DOUBLE_EQ(s.smallest_positive_diameter, grid_step);
  EXPECT_DOUBLE_EQ(s.averaging_radius, 0.4);
  f.values.set_averaging_radius(0.7);
  EXPECT_EQ(f.state.space_charge.run.averaging_radius, 0.7);
  f.values.set_pulsed_time(3.5e-4);
  EXPECT_EQ(f.state.space_charge.field.plot_time, 3.5e-4);
}

// Straight rays parallel to z from z = -1 to z = 1 at the given (x, y).
RayStartData parallel_rays(const std::vector<std::pair<double, double>>& at) {
  RayStartData d;
  for (const auto& [x, y] : at) {
    d.add_point({x, y, -1.0, 0.0, 0.0, 1.0e6, 0.0});
    d.add_point({x, y, 1.0, 0.0, 0.0, 1.0e6, 0.0});
    d.end_ray();
  }
  return d;
}

TEST(SpaceChargeMapValues, BeamRadiusOfARingAndOfAUniformDisc) {
  UniformBeam f;
  ASSERT_TRUE(f.values.beam_radius_held());
  const double pi = 3.14159265358979;
  std::vector<std::pair<double, double>> ring;
  for (int k = 0; k < 8; ++k) ring.emplace_back(2.0 * std::cos(k * pi / 4.0), 2.0 * std::sin(k * pi / 4.0));
  // Equal areas per ring of a disc of radius 3: the mean square radius is
  // half the square of the edge.
  std::vector<std::pair<double, double>> disc;
  const int rings = 10;
  for (int i = 1; i <= rings; ++i) {
    const double r = 3.0 * std::sqrt((i - 0.5) / rings);
    for (int k = 0; k < 12; ++k) disc.emplace_back(r * std::cos(k * pi / 6.0 + i), r * std::sin(k * pi / 6.0 + i));
  }
  struct Case {
    const char* name;
    const std::vector<std::pair<double, double>>& rays;
    int mean_square;
    double expected;
  };
  const std::vector<Case> cases{
      {"ring, uniform beam of its mean square radius", ring, 1, 2.0 * std::sqrt(2.0)},
      {"ring, outer ray", ring, 0, 2.0},
      {"disc, uniform beam of its mean square radius", disc, 1, 3.0},
      {"disc, outer ray", disc, 0, 3.0 * std::sqrt((rings - 0.5) / rings)},
  };
  for (const Case& c : cases) {
    const RayStartData d = parallel_rays(c.rays);
    EXPECT_NEAR(f.values.beam_radius(0.25, d, 1.0, d.ray_count, d.last_point, c.mean_square), c.expected, 1.0e-9)
        << c.name;
  }
  // A plane that no ray crosses.
  const RayStartData d = parallel_rays(ring);
  EXPECT_EQ(f.values.beam_radius(5.0, d, 1.0, d.ray_count, d.last_point, 1), 0.0);
}

}  // namespace
}  // namespace tyx::frame3d

namespace tyx::frame3d {
namespace {

TEST(SpaceChargeMapValues, AfterARunOnlyWhatItHoldsIsOffered) {
  tyx::testing::RecordingUserInterface ui;
  Session session{ui};
  Run3DState state;
  // Nothing deposited, no ray stored: every request is refused.
  maps3d::SpaceChargeValues v = held_space_charge_values(session, state);
  EXPECT_FALSE(v.densities_held());
  EXPECT_FALSE(v.beam_radius_held());
  // Rays stored: the beam radius.
  state.ray_start_data.add_point({0.0, 1.0, 0.0, 0.0, 0.0, 1.0e6, 0.0});
  state.ray_start_data.end_ray();
  v = held_space_charge_values(session, state);
  EXPECT_FALSE(v.densities_held());
  EXPECT_TRUE(v.beam_radius_held());
  // A deposit: the densities too.
  state.space_charge.run.space_charge_on = 1;
  state.space_charge.mesh.highest_cell = 1;
  state.space_charge.mesh.space_charges.push_back(1.0e-12);
  v = held_space_charge_values(session, state);
  EXPECT_TRUE(v.densities_held());
}

}  // namespace
}  // namespace tyx::frame3d
