// The space charge that the stochastic option reads during a run: two
// deposited rays, each one straight tube along z (ray 1 on the axis, ray 2
// at x = 3 mm), and the density and nearest points that the run's hooks
// give at points near them, against the charge of a uniform line within
// the averaging sphere; then the record the scattering plug-in receives.
#include <gtest/gtest.h>

#include <cmath>

#include "rays3d/scattering.hpp"
#include "run3d/run_state.hpp"
#include "run3d/run_tracer.hpp"
#include "tests/rays3d/closed_form_fields.hpp"
#include "tests/support/recording_ui.hpp"

namespace tyx::run3d_testing {
namespace {

constexpr double tube_length = 20.0;  // mm, z from -10 to 10
constexpr double tube_charge = 2.0e-9;  // coulomb x 1000
constexpr double averaging_radius = 1.0;  // mm
constexpr double sphere_volume = 4.0 / 3.0 * 3.14159265358979 * averaging_radius * averaging_radius * averaging_radius;

// Adds a tube of `tube_charge` from (x, 0, -10) to (x, 0, 10) for `ray`,
// with 1e6 m/s at its start and 3e6 m/s at its end.
void add_tube(SpaceChargeState& sc, double x, int ray) {
  const int k = sc.tubes.count() + 1;
  sc.tubes.records.resize(static_cast<std::size_t>(k) * tube::values, 0.0);
  const auto put = [&](int e, const Vec3& v) {
    sc.tubes.value(k, e) = v.x;
    sc.tubes.value(k, e + 1) = v.y;
    sc.tubes.value(k, e + 2) = v.z;
  };
  put(tube::start, {x, 0.0, -10.0});
  put(tube::end, {x, 0.0, 10.0});
  put(tube::mid, {x, 0.0, 0.0});
  put(tube::direction, {0.0, 0.0, 1.0});
  sc.tubes.value(k, tube::length) = tube_length;
  sc.tubes.value(k, tube::t_start) = 0.0;
  sc.tubes.value(k, tube::radius) = 0.1;
  put(tube::v_start, {0.0, 0.0, 1.0e6});
  put(tube::v_end, {0.0, 0.0, 3.0e6});
  sc.tubes.value(k, tube::t_end) = 1.0e-5;
  sc.tubes.value(k, tube::ray) = ray + 1.0e-6;
  sc.mesh.space_charges.resize(static_cast<std::size_t>(k) + 1, 0.0);
  sc.mesh.space_charges[static_cast<std::size_t>(k)] = tube_charge;
  sc.mesh.highest_cell = k;
  sc.run.tube_count = k;
  sc.rays.ray_start_points.push_back({x, 0.0, -10.0});
}

struct DepositedRays {
  DepositedRays() {
    SpaceChargeState& sc = state.space_charge;
    sc.run.space_charge_on = 1;
    sc.run.tube_method = 1;
    sc.run.averaging_radius = averaging_radius;
    add_tube(sc, 0.0, 1);
    add_tube(sc, 3.0, 2);
    sc.rebuild_index();
  }
  testing::RecordingUserInterface ui;
  Session session{ui};
  Run3DState state;
};

// The density (C/m^3) of a uniform line of charge Q over L that crosses the
// averaging sphere at distance d from its centre: Q / L times the chord,
// over the sphere's volume (mm^3 to m^3, coulomb x 1000 to coulomb).
double line_density(double d) {
  const double chord = 2.0 * std::sqrt(averaging_radius * averaging_radius - d * d);
  return tube_charge / tube_length * chord / sphere_volume * 1.0e6;
}

TEST(StochasticSpaceCharge, DensityIsTheChargeOfTheDepositedLineInTheAveragingSphere) {
  DepositedRays f;
  const SpaceChargeHooks hooks = stochastic_space_charge(f.session, f.state);
  ASSERT_TRUE(hooks.density);
  const Vec3 far_start{0.0, 20.0, -50.0};  // a ray that started far away
  struct Case {
    Vec3 middle;
    double expected;
  };
  const std::vector<Case> cases{
      {{0.0, 0.0, 0.0}, line_density(0.0)},
      {{0.5, 0.0, 2.0}, line_density(0.5)},
      {{3.0, 0.6, -4.0}, line_density(0.6)},  // ray 2
      {{1.5, 0.0, 0.0}, 0.0},                 // between the rays
      {{0.0, 0.0, 12.0}, 0.0},                // beyond the ends
  };
  for (const Case& c : cases) {
    const double density = hooks.density(c.middle, far_start);
    EXPECT_NEAR(density, c.expected, 1.0e-4 * line_density(0.0)) << c.middle.x << " " << c.middle.z;
  }
  EXPECT_GT(hooks.density({0.0, 0.0, 0.0}, far_start), 0.0);
}

// The stochastic option leaves no ray out, also while the rays are traced:
// a ray passing its own earlier trajectory far from its start feels that
// charge; at its start the density's sphere is halved.
TEST(StochasticSpaceCharge, WhileTracingEveryDepositedRayCounts) {
  DepositedRays f;
  const SpaceChargeHooks hooks = stochastic_space_charge(f.session, f.state);
  const Vec3 middle{0.0, 0.0, 0.0};
  const Vec3 start_of_ray1{0.0, 0.0, -10.0};
  const Vec3 start_of_ray2{3.0, 0.0, -10.0};
  f.state.space_charge.field.tracing_active = 1;
  EXPECT_NEAR(hooks.density(middle, start_of_ray1), line_density(0.0), 1.0e-4 * line_density(0.0));
  EXPECT_NEAR(hooks.density(middle, start_of_ray2), line_density(0.0), 1.0e-4 * line_density(0.0));
  // At the start of ray 1 the sphere reaches back beyond the tube's first
  // end: half the chord lies on the tube, and half the volume counts.
  EXPECT_NEAR(hooks.density(start_of_ray1, start_of_ray1), line_density(0.0), 1.0e-4 * line_density(0.0));
}

TEST(StochasticSpaceCharge, NearestPointsAreOnTheDepositedTrajectories) {
  DepositedRays f;
  const SpaceChargeHooks hooks = stochastic_space_charge(f.session, f.state);
  ASSERT_TRUE(hooks.nearest);
  const NearestRays near = hooks.nearest({0.5, 0.0, 2.0});
  EXPECT_NEAR(near.distance[0], 0.5, 1.0e-12);
  EXPECT_EQ(near.ray[0], 1);
  EXPECT_NEAR(near.position[0].x, 0.0, 1.0e-12);
  EXPECT_NEAR(near.position[0].z, 2.0, 1.0e-12);
  // 12 mm of the 20 from its start: 1e6 + 0.6 x 2e6 m/s.
  EXPECT_NEAR(near.velocity[0].z, 2.2e6, 1.0e-3);
  EXPECT_NEAR(near.distance[1], 2.5, 1.0e-12);
  EXPECT_EQ(near.ray[1], 2);
  EXPECT_NEAR(near.position[1].x, 3.0, 1.0e-12);
  for (int k = 2; k < NearestRays::slots; ++k) {
    EXPECT_EQ(near.distance[static_cast<std::size_t>(k)], NearestRays::none) << k;
    EXPECT_EQ(near.ray[static_cast<std::size_t>(k)], 0) << k;
  }
}

TEST(StochasticSpaceCharge, ThePluginRecordHoldsTheDensityAndTheNearestPoints) {
  DepositedRays f;
  const SpaceChargeHooks hooks = stochastic_space_charge(f.session, f.state);
  rays_testing::UniformFields fields(Vec3{0.0, 0.0, -2.0});
  RayPassState pass;
  pass.set_ray_count = 2;
  pass.pass_count = 2;
  pass.ray_currents(1, 1) = -0.5;
  pass.ray_currents(2, 1) = -0.5;
  ScatterBlock block;
  int stochastic_start = 1;
  ScatterBlock seen;
  ScatterContext ctx{.session = f.session,
                     .block = block,
                     .call = [&seen](Session&, ScatterBlock& b) { seen = b; },
                     .hooks = hooks,
                     .fields = fields,
                     .pass = pass,
                     .stochastic_start = stochastic_start};
  ctx.stochastic_option = 1;
  ctx.space_charge_tubes = 1;
  ScatterRay ray;
  ray.ray = 1;
  ray.charge_number = -1.0;
  ray.particle_mass = 9.109534e-31;
  ray.start_position = {0.0, 20.0, -50.0};
  // A step from (0.5, 0, 1) to (0.5, 0, 3): its middle (0.5, 0, 2).
  RayPoint start{0.5, 0.0, 1.0, 0.0, 0.0, 2.0e6, 11.0, 5.0, 1.0, 1.0e-6};
  RayPoint end{0.5, 0.0, 3.0, 0.0, 0.0, 2.0e6, 11.0, 5.0, 1.0, 2.0e-6};
  scatter_step(ctx, ray, start, end);
  EXPECT_GT(seen.ray(13), 0.0);
  EXPECT_NEAR(seen.ray(13), line_density(0.5), 1.0e-4 * line_density(0.0));
  EXPECT_NEAR(seen.ray(44), 0.5, 1.0e-12);        // nearest distance
  EXPECT_NEAR(seen.ray(45), 2.5, 1.0e-12);
  EXPECT_NEAR(seen.ray(114), 1.0 + 1.0e-6, 1.0e-9);  // its ray number
  EXPECT_NEAR(seen.ray(115), 2.0 + 1.0e-6, 1.0e-9);
}

}  // namespace
}  // namespace tyx::run3d_testing
