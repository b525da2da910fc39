// bench-libs: rays2d fields2d geometry2d plugin_glue platform_loader records3d common OpenMP::OpenMP_CXX
// The sources and helpers of the 2D ray tracer:
// - BM_DefineBeam: a beam of 3000 rays (edges, 60 x 50; random, 3000) made
//   from its lines (under 1 ms asked).
// - BM_UserVolts2D, BM_Scatter2D, BM_Cathode2D: tyx2d's plug-in calls
//   through the glue with plug-ins that do nothing (1e6 calls a second or
//   more asked).
// - BM_CathodeStart: the emission start of 500 cathode rays in a system of
//   1500 ring segments (a disc cathode of 500 segments and a tube of 1000),
//   the potentials by the direct sums on 1 and 8 threads (under 0.1 s on 8
//   asked), the currents by a stand-in law in ray order.
// - BM_PlotTraject: the redraw of 1000 stored rays of 1000 points
//   (1e7 points a second asked).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/ring_segments_2d.hpp"
#include "common/session.hpp"
#include "fields2d/ring_segment_kernels.hpp"
#include "plugin_glue/plugin_glue.hpp"
#include "rays2d/beam_sources_2d.hpp"
#include "rays2d/cathode_start_2d.hpp"
#include "rays2d/ray_redraw_2d.hpp"

namespace {

using namespace tyx;
using namespace tyx::rays2d;

std::filesystem::path scratch_file(const std::string& name, const std::string& text) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tyx_bench_rays2d_sources";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / name) << text;
  return dir / name;
}

void BM_DefineBeam(benchmark::State& state) {
  Session session;
  const std::string lines = state.range(0) == 0 ? "e\n0 0 1 0\n0 10 2 10\n60 50 100 1\n"
                                                : "r        s\n0 0 1 0\n0 10 2 10\n3000 100 1\n";
  session.units.open(channel::input_data, scratch_file("beam.dat", lines), {fio::OpenStatus::old});
  auto records = std::make_unique<RaySetRecords>();
  RaySetCall call;
  for (auto _ : state) {
    session.units.rewind(channel::input_data);
    DEFINE_BEAM(session, *records, call);
    benchmark::DoNotOptimize(records->ray_start(1, 3000));
  }
  if (records->ray_count != 3000) state.SkipWithError("not 3000 rays");
  state.SetItemsProcessed(state.iterations() * records->ray_count);
}
BENCHMARK(BM_DefineBeam)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

struct Glue2D {
  Glue2D() {
    glue.names = PluginNames{"clock2d", "deflex2", "emitter2"};
    glue.directories = {TYX_DO_NOTHING_2D_PLUGINS};
    LOADLIB(glue);
    LOADSCAT(glue);
    LOADCATHODE(glue);
  }
  Session session;
  PluginGlue glue;
};

// Calls of one 2D call function: `step` changes the record a little
// before each call, `call` makes it.
template <class Record, class Step, class Call>
void glue_calls(benchmark::State& state, Record& record, const Step& step, const Call& call) {
  Glue2D g;
  for (auto _ : state) {
    step(record);
    call(g.session, g.glue, record);
    benchmark::DoNotOptimize(&record);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_UserVolts2D(benchmark::State& state) {
  UserRoutineBlock record;
  record.value(2) = 3.1;
  record.user_file_1 = "clock2d.dat";
  glue_calls(state, record, [](UserRoutineBlock& b) { b.value(1) += 1.0e-6; },
             [](Session& s, PluginGlue& g, UserRoutineBlock& b) { glue2d::USERVOLTS(s, g, b); });
}
BENCHMARK(BM_UserVolts2D);

void BM_Scatter2D(benchmark::State& state) {
  ScatterBlock2D record;
  record.name = "deflex2.dat";
  glue_calls(state, record, [](ScatterBlock2D& b) { b.before[0] += 1.0e-6; },
             [](Session& s, PluginGlue& g, ScatterBlock2D& b) { glue2d::SCATTER(s, g, b); });
}
BENCHMARK(BM_Scatter2D);

void BM_Cathode2D(benchmark::State& state) {
  CathodeUserBlock2D record;
  record.name = "emitter2.dat";
  glue_calls(state, record, [](CathodeUserBlock2D& b) { b.input[0] += 1.0e-6; },
             [](Session& s, PluginGlue& g, CathodeUserBlock2D& b) { glue2d::CATHODE(s, g, b); });
}
BENCHMARK(BM_Cathode2D);

// A disc cathode of 500 ring segments (r 0..5 at z = 0) and a tube of
// 1000 (r = 5, z 0..50) with unit charges on the tube.
struct CathodeSystem {
  geometry2d::SegmentTable table;
  fields2d::AccuracyThresholds thresholds = fields2d::accuracy_thresholds(3e-5, 1e-7);
  fields2d::GaussThreePointTable gauss;
  int n = 0;
  std::vector<double> charges;
  CathodeSystem() {
    for (int k = 0; k < 500; ++k) bench2d::put_segment(table, ++n, 0.01 * k, 0.0, 0.01 * (k + 1), 0.0, false, 0.0);
    for (int k = 0; k < 1000; ++k) bench2d::put_segment(table, ++n, 5.0, 0.05 * k, 5.0, 0.05 * (k + 1), false, 0.0);
    charges.assign(static_cast<std::size_t>(n), 0.0);
    for (int k = 500; k < n; ++k) charges[static_cast<std::size_t>(k)] = 1.0e-3;
  }
};

class SystemField : public RayFieldSource2D {
 public:
  explicit SystemField(const CathodeSystem& s) : s_(s), in_{s.table, s.thresholds, s.gauss, 0.0} {}
  double potential(double r, double z, double) override {
    return bench2d::ring_charges_potential(in_, s_.charges, s_.n, r, z);
  }
  std::array<double, 2> electric_field(double, double, double) override { return {0.0, 0.0}; }

 private:
  const CathodeSystem& s_;
  fields2d::SegmentKernelInputs in_;
};

void BM_CathodeStart(benchmark::State& state) {
  static const CathodeSystem system;
  const int threads = static_cast<int>(state.range(0));
  omp_set_num_threads(threads);
  Session session;
  WindowlessTracerFrame frame;
  auto records = std::make_unique<RaySetRecords>();
  RaySetCall call;
  call.segment_table = &system.table;
  call.make_worker_fields = [] { return std::make_unique<SystemField>(system); };
  SystemField fields(system);
  RaySources2D sources;
  sources.child_law = [](Session&, CathodeRayEmission2D& e) { e.current *= e.potential_difference > 0.0 ? 1.0 : 0.5; };
  RaySetRecords& r = *records;
  r.ray_count = 500;
  r.cathode_present = 1;
  r.cathode.thermionic_cathode = 1;
  for (int k = 1; k <= 500; ++k) {
    r.ray_start(1, k) = system.table[k](geometry2d::el::mid_point);
    r.ray_start(2, k) = 0.001;
    r.ray_start(6, k) = -1.0e-3;
  }
  double requested = 3e-4;
  char method = 'd';
  for (auto _ : state) {
    CathodeContext2D c{session, frame, r, call, fields, sources, requested, method, electron_mass, -1.0};
    cathode_emission_start(c);
    benchmark::DoNotOptimize(r.set_total_current);
  }
  state.SetItemsProcessed(state.iterations() * 500);
  omp_set_num_threads(omp_get_num_procs());
}
BENCHMARK(BM_CathodeStart)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlotTraject(benchmark::State& state) {
  Session session;
  auto records = std::make_unique<RaySetRecords>();
  RaySetRecords& r = *records;
  const int rays = 1000, points = 1000;
  for (int j = 0; j < rays; ++j) {
    for (int i = 0; i < points; ++i) r.plot_points.push_back({0.001 * i, 0.01 * i + j, 0.0, 0.0});
    r.ray_plot_end[static_cast<std::size_t>(j)] = static_cast<int>(r.plot_points.size());
  }
  r.ray_count = rays;
  NoDrawing drawing;
  RedrawCounts2D counts;
  for (auto _ : state) {
    counts.plot_step_count = 0;
    counts.last_set_ray_count = 0;
    r.plot_on = 1;
    PLOTTRAJECT(session, &drawing, r, counts, 1, 0, 1);
    benchmark::DoNotOptimize(counts.plot_step_count);
  }
  state.SetItemsProcessed(state.iterations() * rays * points);
}
BENCHMARK(BM_PlotTraject)->Unit(benchmark::kMillisecond);

}  // namespace
