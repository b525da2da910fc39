// bench-libs: plugin_glue platform_loader common
//
// Calls per second of the user routine for time-dependent voltages
// (USERVOLTS) and of the scattering plug-in (SCATTER) through the glue, with
// plug-ins that do nothing: what the glue itself costs per call (the entry
// looked up by name, the error entry asked, the copies in and back; the
// scattering store passed in place). The ray tracer calls SCATTER after
// every step and the voltages may be needed at every field evaluation, so
// both should stay well above a million calls per second.
#include <benchmark/benchmark.h>

#include "common/session.hpp"
#include "plugin_glue/plugin_glue.hpp"

namespace {

struct Bench {
  Bench() {
    glue.directories = {TYX_DO_NOTHING_PLUGINS};
    tyx::LOADLIB(glue);
    tyx::LOADSCAT(glue);
  }
  tyx::Session session;
  tyx::PluginGlue glue;
};

void UserVolts(benchmark::State& state) {
  Bench b;
  tyx::UserRoutineBlock record;
  record.mode = 1;
  record.value(2) = 3.1;
  record.user_file_1 = "clock3d.dat";
  double t = 0.0;
  for (auto _ : state) {
    record.value(1) = t;
    tyx::USERVOLTS(b.session, b.glue, record);
    benchmark::DoNotOptimize(record.block.data());
    t += 1.0e-6;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(UserVolts);

void Scatter(benchmark::State& state) {
  Bench b;
  tyx::ScatterBlock record;
  record.scatter_file_name = "deflex3.dat";
  for (auto _ : state) {
    record.ray(1) += 1.0e-6;
    tyx::SCATTER(b.session, b.glue, record);
    benchmark::DoNotOptimize(record.out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Scatter);

}  // namespace
