// The scattering call of one step with a recording plug-in: the record as
// the tracer fills it (with and without the stochastic option, whose slots
// come from a space-charge hook that returns the nearest-point cases of a
// tube from (0, 0, 0) to (0, 0, 10) mm with 1e6 and 2e6 m/s at its ends),
// and what the tracer makes of the plug-in's answer: a move, new
// velocities and speeds, a revived or ended ray, a new particle.
#include "rays3d/scattering.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/rays3d/closed_form_fields.hpp"
#include "tests/support/recording_ui.hpp"

namespace tyx::rays3d_testing {
namespace {

using rays_testing::UniformFields;

constexpr double c_light = 299790000.0;
constexpr double e_charge = 1.602189e-19;
constexpr double electron_mass = 9.109534e-31;

struct ScatterFixture {
  ScatterFixture() : fields(Vec3{0.0, 0.0, -2.0}) {
    pass.set_ray_count = 3;
    pass.pass_count = 1;
    pass.last_pass = ray_pass::no_iteration;
    pass.ray_currents(1, 2) = -0.5;
    pass.ray_currents(2, 2) = -0.25;
    hooks.nearest = [this](const Vec3& m) {
      asked_middle = m;
      NearestRays near;
      // (1, 0, 5): distance 1 to the tube's middle; (1, 0, 12): sqrt(5) to
      // beyond its end.
      near.distance[0] = 1.0;
      near.position[0] = {0.0, 0.0, 5.0};
      near.velocity[0] = {0.0, 0.0, 1.5e6};
      near.ray[0] = 1;
      near.distance[1] = std::sqrt(5.0);
      near.position[1] = {0.0, 0.0, 12.0};
      near.velocity[1] = {0.0, 0.0, 2.2e6};
      near.ray[1] = 3;
      return near;
    };
    hooks.density = [this](const Vec3&, const Vec3& start) {
      asked_start = start;
      return 2.5e-6;
    };
    ray.ray = 2;
    ray.step_number = 7;
    ray.charge_number = -1.0;
    ray.particle_mass = electron_mass;
    ray.start_position = {0.5, 0.0, -1.0};
    const double v = 5.0e6;
    start = {1.0, 0.0, 4.0, 0.0, 0.0, v, 71.0, 8.0, 1.0, 2.0e-6};
    end = {1.0, 0.0, 6.0, 0.0, 0.0, v, 71.0, 12.0, 1.0, 2.4e-6};
    block.out.fill(99.0);  // what an earlier call left
  }

  ScatterOutcome call() {
    ScatterContext ctx{.session = session,
                       .block = block,
                       .call =
                           [this](Session&, ScatterBlock& b) {
                             ++calls;
                             seen = b;
                             if (answer) answer(b);
                           },
                       .hooks = hooks,
                       .fields = fields,
                       .pass = pass,
                       .stochastic_start = stochastic_start};
    ctx.stochastic_option = stochastic;
    ctx.special_stochastic = special;
    ctx.space_charge_tubes = tubes;
    ctx.focus_run = 2;
    ctx.focus_run_limit = 9;
    ctx.reference_length = 10.0;
    ctx.variable_particles = variable;
    return scatter_step(ctx, ray, start, end);
  }

  // The plug-in's event: out = the step end with the changes `change` makes.
  void event(const std::function<void(std::array<double, 10>&)>& change) {
    answer = [this, change](ScatterBlock& b) {
      b.event = 1;
      std::array<double, 10> out{end[0], end[1], end[2], end[3], end[4], end[5], end[9], b.ray(10), -1.0, 1.0 / 1822.858};
      if (stochastic != 0) out[3] = out[4] = out[5] = 0.0;
      change(out);
      for (int k = 0; k < 10; ++k) b.out[static_cast<std::size_t>(k)] = out[static_cast<std::size_t>(k)];
    };
  }

  testing::RecordingUserInterface ui;
  Session session{ui};
  ScatterBlock block;
  SpaceChargeHooks hooks;
  UniformFields fields;
  RayPassState pass;
  int stochastic_start = 1;
  int stochastic = 0;
  int special = 0;
  int tubes = 1;
  int variable = 0;
  ScatterRay ray;
  RayPoint start{};
  RayPoint end{};
  int calls = 0;
  ScatterBlock seen;
  std::function<void(ScatterBlock&)> answer;
  Vec3 asked_middle{};
  Vec3 asked_start{};
};

TEST(ScatterCall, RecordAsFilledWithoutTheStochasticOption) {
  ScatterFixture f;
  f.ray.electrode_hit = 1;
  f.ray.hit_normal = {0.0, 0.0, -1.0};
  f.call();
  ASSERT_EQ(f.calls, 1);
  const ScatterBlock& b = f.seen;
  const std::vector<std::pair<int, double>> expected{
      {1, 1.0},   {2, 0.0},   {3, 4.0},    {4, 0.0},     {5, 0.0},    {6, 5.0e6}, {7, 71.0},   {8, 8.0},
      {9, 2.0e-6}, {10, -0.25}, {11, -1.0}, {12, electron_mass}, {13, 0.0}, {125, 0.0}, {126, 7.0}, {127, 2.0},
      {128, 3.0}, {129, 1.0}, {130, 0.0}, {131, 3.0},   {132, 9.0},  {133, 1.0}, {134, 1.0},  {135, 0.0},
      {136, 0.0}, {137, 0.0}, {138, -1.0}};
  for (const auto& [k, value] : expected) EXPECT_EQ(b.ray(k), value) << "entry " << k;
  for (int k = 14; k <= 124; ++k) EXPECT_EQ(b.ray(k), 0.0) << "entry " << k;
  const std::array<double, 9> step_end{1.0, 0.0, 6.0, 0.0, 0.0, 5.0e6, 71.0, 12.0, 2.4e-6};
  EXPECT_EQ(b.step_end, step_end);
  for (double v : b.out) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(b.ends, 0);
  EXPECT_EQ(b.event, 0);
}

TEST(ScatterCall, StochasticSlotsAreTheNearestPointsAtTheMiddleOfTheStep) {
  ScatterFixture f;
  f.stochastic = 1;
  f.call();
  ASSERT_EQ(f.calls, 1);
  const ScatterBlock& b = f.seen;
  EXPECT_EQ(f.asked_middle, (Vec3{1.0, 0.0, 5.0}));
  EXPECT_EQ(f.asked_start, (Vec3{0.5, 0.0, -1.0}));
  EXPECT_EQ(b.ray(13), 2.5e-6);
  // Velocities, distances, positions (6 per slot, 3 written), ray numbers.
  const std::vector<std::pair<int, double>> expected{
      {14, 0.0},  {15, 0.0},  {16, 1.5e6}, {17, 0.0}, {18, 0.0}, {19, 2.2e6}, {20, 1.0e10}, {43, 1.0e10},
      {44, 1.0},  {45, std::sqrt(5.0)}, {46, 1.0e10}, {53, 1.0e10},
      {54, 0.0},  {55, 0.0},  {56, 5.0},   {57, 0.0}, {58, 0.0}, {59, 0.0},   {60, 0.0},    {61, 0.0},
      {62, 12.0}, {63, 0.0},  {66, 1.0e10}, {67, 1.0e10}, {68, 1.0e10}, {69, 0.0}, {110, 1.0e10}, {113, 0.0},
      {114, 1.0 + 1.0e-6}, {115, 3.0 + 1.0e-6}, {116, 0.0}, {123, 0.0}, {124, 2.0 + 1.0e-6},
      {125, 3.0 + 1.0e-6}};
  for (const auto& [k, value] : expected) EXPECT_EQ(b.ray(k), value) << "entry " << k;
}

TEST(ScatterCall, StochasticOptionBeforeItsStartPassAndItsConditions) {
  {
    // Before the start pass: no data and no call, unless special.
    ScatterFixture f;
    f.stochastic = 1;
    f.stochastic_start = 3;
    f.call();
    EXPECT_EQ(f.calls, 0);
    EXPECT_EQ(f.block.ray(14), 0.0);
    EXPECT_EQ(f.block.ray(125), 3.0 + 1.0e-6);
    f.special = 1;
    f.pass.pass_count = 0;
    f.call();
    ASSERT_EQ(f.calls, 1);
    EXPECT_EQ(f.seen.ray(125), -(3.0 + 1.0e-6));
    EXPECT_EQ(f.seen.ray(44), 0.0);
  }
  {
    // A set without current: from the first pass on, without a density.
    ScatterFixture f;
    f.stochastic = 1;
    f.stochastic_start = 1000;
    f.tubes = 0;
    f.pass.zero_current_set = 1;
    f.call();
    EXPECT_EQ(f.stochastic_start, 1);
    ASSERT_EQ(f.calls, 1);
    EXPECT_EQ(f.seen.ray(44), 1.0);
    EXPECT_EQ(f.seen.ray(13), 0.0);
  }
  {
    // No space charge in tubes.
    ScatterFixture f;
    f.stochastic = 1;
    f.tubes = 0;
    EXPECT_THROW(f.call(), RunAborted);
    EXPECT_EQ(f.ui.error_text(), "Stochastic version needs space-charge tube option.");
  }
  {
    // Without space charge behind the hooks every slot is empty.
    ScatterFixture f;
    f.stochastic = 1;
    f.hooks = SpaceChargeHooks{};
    f.call();
    EXPECT_EQ(f.seen.ray(13), 0.0);
    EXPECT_EQ(f.seen.ray(44), 1.0e10);
    EXPECT_EQ(f.seen.ray(14), 1.0e10);
    EXPECT_EQ(f.seen.ray(54), 1.0e10);
    EXPECT_EQ(f.seen.ray(114), 0.0);
  }
}

TEST(ScatterCall, EventsChangeTheEndOfTheStep) {
  {
    // A move: the potential at the new place.
    ScatterFixture f;
    f.event([](std::array<double, 10>& out) { out[2] = 6.5; });
    const ScatterOutcome o = f.call();
    EXPECT_EQ(o.event, 1);
    EXPECT_EQ(f.end[2], 6.5);
    EXPECT_DOUBLE_EQ(f.end[7], 13.0);  // -E . p with E = (0, 0, -2) V/mm
    EXPECT_EQ(f.ray.scatter_event_step, 7);
  }
  {
    // Under the stochastic option a move ends the run; the velocities are
    // increments.
    ScatterFixture f;
    f.stochastic = 1;
    f.event([](std::array<double, 10>& out) { out[0] += 0.01; });
    EXPECT_THROW(f.call(), RunAborted);
    EXPECT_EQ(f.ui.error_text(), "The position coordinates are not allowed to be\nchanged in the stochastic option.");
    ScatterFixture g;
    g.stochastic = 1;
    g.event([](std::array<double, 10>& out) { out[3] = 1.0e5; });
    g.call();
    EXPECT_EQ(g.end[3], 1.0e5);
    EXPECT_EQ(g.end[5], 5.0e6);
  }
  {
    // A doubled speed: the relativistic kinetic energy, and its gain.
    ScatterFixture f;
    f.event([](std::array<double, 10>& out) { out[5] *= 2.0; });
    f.call();
    const double beta = 1.0e7 / c_light;
    const double E = (1.0 / std::sqrt(1.0 - beta * beta) - 1.0) * electron_mass * c_light * c_light / e_charge;
    EXPECT_DOUBLE_EQ(f.end[6], E);
    EXPECT_DOUBLE_EQ(f.ray.energy_gain, E - 71.0);
    // A speed above c ends the run.
    ScatterFixture g;
    g.event([](std::array<double, 10>& out) { out[5] = 0.99995 * c_light; });
    EXPECT_THROW(g.call(), RunAborted);
    EXPECT_EQ(g.ui.error_text(),
              "The User-supplied scattering function has given a velocity\n"
              "that is greater than the velocity of light.");
  }
  {
    // Time and current come back; a new particle when each ray has its own.
    ScatterFixture f;
    f.variable = 1;
    f.pass.ray_particles(1, 2) = -1.0;
    f.pass.ray_particles(2, 2) = 1.0 / 1822.858;
    f.event([](std::array<double, 10>& out) {
      out[6] = 3.0e-6;
      out[7] = -0.75;
      out[8] = 1.0;
      out[9] = 4.0;
    });
    f.call();
    EXPECT_EQ(f.end[9], 3.0e-6);
    EXPECT_EQ(f.pass.ray_currents(2, 2), -0.75);
    EXPECT_EQ(f.ray.mass_changed, 1);
    EXPECT_EQ(f.pass.ray_particles(1, 2), 1.0);
    EXPECT_EQ(f.pass.ray_particles(2, 2), 4.0);
    EXPECT_DOUBLE_EQ(f.ray.particle_mass, 4.0 * 1822.858 * electron_mass);
    EXPECT_DOUBLE_EQ(f.ray.rest_charge_to_mass, 1.758805e11 / (4.0 * 1822.858));
    // A library that hands back the mass in kg, as ray data entry 12 holds
    // it, leaves the particle as it was.
    ScatterFixture g;
    g.variable = 1;
    g.pass.ray_particles(1, 2) = -1.0;
    g.pass.ray_particles(2, 2) = 1.0 / 1822.858;
    g.event([](std::array<double, 10>& out) { out[9] = electron_mass; });
    g.call();
    EXPECT_EQ(g.ray.mass_changed, 0);
    EXPECT_EQ(g.ray.particle_mass, electron_mass);
    // A mass of zero or below ends the run, before the particle changes.
    for (const double mass : {0.0, -4.0}) {
      ScatterFixture h;
      h.variable = 1;
      h.ray.ray = 2;
      h.event([mass](std::array<double, 10>& out) { out[9] = mass; });
      EXPECT_THROW(h.call(), RunAborted) << mass;
      EXPECT_NE(h.ui.error_text().find("has given ray    2 a mass of"), std::string::npos) << h.ui.error_text();
      EXPECT_EQ(h.ray.mass_changed, 0);
    }
  }
}

TEST(ScatterCall, PluginRevivesOrEndsTheRay) {
  ScatterFixture f;
  f.ray.alive = 0;
  f.answer = [](ScatterBlock& b) { b.ray(133) = 1.0; };
  f.call();
  EXPECT_EQ(f.seen.ray(133), 0.0);
  EXPECT_EQ(f.ray.alive, 1);
  f.answer = [](ScatterBlock& b) { b.ends = 1; };
  const ScatterOutcome o = f.call();
  EXPECT_EQ(o.ends, 1);
  EXPECT_EQ(f.ray.alive, 0);
  EXPECT_EQ(f.block.ends, 0);
}

}  // namespace
}  // namespace tyx::rays3d_testing
