// bench-libs: rays3d common
//
// What a secondary and a scattering call cost beside the integration step:
// the emission at a hit (Lambert directions with Maxwellian energies and a
// Poisson-drawn factor, the most expensive laws) and the tracer's side of the
// scattering call of one step (the record filled, the nearest-point slots
// copied under the stochastic option, the event taken back) with a plug-in
// that only asks for a small velocity change. Both run once per hit or per
// step, so they should stay far below the microseconds of a field
// evaluation.
#include <benchmark/benchmark.h>

#include "common/session.hpp"
#include "rays3d/scattering.hpp"
#include "rays3d/secondaries.hpp"

namespace {

class NoFields : public tyx::RayFieldSource {
 public:
  double potential(const tyx::Vec3&, double) override { return 0.0; }
  tyx::Vec3 electric_field(const tyx::Vec3&, double) override { return {}; }
};

void SecondaryEmission(benchmark::State& state) {
  tyx::Session session;
  tyx::SecondaryOptions options;
  options.emission_direction = 'r';
  options.emission_energy = 'm';
  options.energy_value = 2.0;
  options.min_primary_energy = 1.0;
  options.random_seed = 1001.0;
  tyx::RayLimits limits;
  limits.multiplication_factor = 1.0;
  limits.poisson_multiplication = 1;
  tyx::RunRandom random;
  int seeded = 0;
  tyx::OneBasedTable<double> currents{2, 1, -1.0};
  tyx::OneBasedList<double> multiplied{1, 0.0};
  tyx::SecondaryEmission em{.options = options,
                            .limits = limits,
                            .random = random,
                            .seeded = seeded,
                            .ray_currents = currents,
                            .multiplied_currents = multiplied,
                            .particle_mass = 9.109534e-31,
                            .charge_number = -1.0};
  const tyx::SecondaryHit where{{0.0, 0.0, 1.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}};
  const tyx::RayPoint start{0.0, 0.0, 4.0, 0.0, 0.0, 5.9e6, 100.0, 0.0, 0.0, 0.0};
  int generations = 0;
  for (auto _ : state) {
    tyx::RayPoint hit{0.0, 0.0, 5.0, 0.0, 0.0, 5.9e6, 100.0, 0.0, 0.0, 1.0e-6};
    currents(2, 1) = -1.0;
    benchmark::DoNotOptimize(tyx::emit_secondary(session, em, where, 1, start, hit, generations, -1, 0));
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SecondaryEmission);

void ScatterStep(benchmark::State& state) {
  tyx::Session session;
  tyx::ScatterBlock block;
  tyx::SpaceChargeHooks hooks;
  hooks.nearest = [](const tyx::Vec3&) { return tyx::NearestRays{}; };
  hooks.density = [](const tyx::Vec3&, const tyx::Vec3&) { return 0.0; };
  NoFields fields;
  tyx::RayPassState pass;
  pass.set_ray_count = 1;
  pass.ray_currents(2, 1) = -1.0;
  int start_pass = 0;
  tyx::ScatterContext ctx{.session = session,
                          .block = block,
                          .call =
                              [&state](tyx::Session&, tyx::ScatterBlock& b) {
                                // The step end, 1 m/s faster along x (an
                                // increment under the stochastic option).
                                b.event = 1;
                                for (int k = 0; k < 6; ++k) b.out[static_cast<std::size_t>(k)] = b.step_end[static_cast<std::size_t>(k)];
                                if (state.range(0) != 0) b.out[3] = b.out[4] = b.out[5] = 0.0;
                                b.out[3] += 1.0;
                                b.out[6] = b.step_end[8];
                                b.out[7] = b.ray(10);
                              },
                          .hooks = hooks,
                          .fields = fields,
                          .pass = pass,
                          .stochastic_start = start_pass};
  ctx.stochastic_option = static_cast<int>(state.range(0));
  ctx.space_charge_tubes = 1;
  const tyx::RayPoint start{0.0, 0.0, 4.0, 0.0, 0.0, 5.9e6, 100.0, 0.0, 0.0, 0.0};
  for (auto _ : state) {
    tyx::ScatterRay ray;
    ray.ray = 1;
    ray.particle_mass = 9.109534e-31;
    tyx::RayPoint end{0.0, 0.0, 5.0, 0.0, 0.0, 5.9e6, 100.0, 0.0, 0.0, 1.0e-6};
    benchmark::DoNotOptimize(tyx::scatter_step(ctx, ray, start, end));
    benchmark::DoNotOptimize(end);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ScatterStep)->Arg(0)->Arg(1);

}  // namespace
