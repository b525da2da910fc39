// bench-libs: frame2d frame_core geometry2d geometry3d records3d platform builder3d common
// The ray table of tyx2d: PRNT_TRJ2 with 25 variable voltages (tables per
// second; the target is 1e5 or more on one core), and 100 stand-in rays
// traced with the ray table refreshed in an open ray-tracing window against
// the same rays with the window closed (the open table should cost at most
// 5 % more). A stand-in ray step sums the potential of 1500 ring segments,
// as a field evaluation of the tracer does, and writes the table.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "frame2d/boxes.hpp"
#include "frame2d/tyx2d_state.hpp"

namespace {

using tyx::frame2d::RayState2D;
using tyx::frame2d::Tyx2dState;

void BM_PrntTrj2With25Voltages(benchmark::State& state) {
  Tyx2dState s;
  s.run.variable_voltage_count = 25;
  std::vector<double> voltages(26, 0.0);
  for (int k = 1; k <= 25; ++k) {
    s.run.variable_voltage[static_cast<std::size_t>(k - 1)] = k;
    voltages[static_cast<std::size_t>(k)] = 0.07 * k * k - 3.0;
  }
  RayState2D ray{1.25, 10.0, 3.0e4, 5.9e6, 100.0, 100.0, 1.0e-6};
  for (auto _ : state) {
    tyx::frame2d::PRNT_TRJ2(s, ray, voltages);
    ray[1] += 0.01;
    benchmark::DoNotOptimize(s.ray_table.lines[5].data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrntTrj2With25Voltages);

// One stand-in ray: 200 drawn steps, each a potential sum over 1500 rings
// and one PRNT_TRJ.
double trace_stand_in_ray(Tyx2dState& s, const std::vector<double>& ring_r, const std::vector<double>& ring_z,
                          int ray) {
  RayState2D p{0.1 + 0.01 * ray, 0.0, 0.0, 1.0e6, 100.0, 0.0, 0.0};
  double sum = 0.0;
  for (int step = 0; step < 200; ++step) {
    double potential = 0.0;
    for (std::size_t i = 0; i < ring_r.size(); ++i) {
      const double dr = p[0] - ring_r[i];
      const double dz = p[1] - ring_z[i];
      potential += 1.0 / std::sqrt(dr * dr + dz * dz + 1.0e-6);
    }
    p[5] = potential;
    p[1] += 0.05;
    p[6] += 1.0e-9;
    tyx::frame2d::PRNT_TRJ(s, p);
    sum += potential;
  }
  return sum;
}

void BM_HundredStandInRays(benchmark::State& state) {
  const bool table_open = state.range(0) != 0;
  Tyx2dState s;
  std::vector<double> ring_r(1500);
  std::vector<double> ring_z(1500);
  for (std::size_t i = 0; i < ring_r.size(); ++i) {
    ring_r[i] = 5.0 + 0.001 * static_cast<double>(i);
    ring_z[i] = 0.0133 * static_cast<double>(i);
  }
  if (table_open) {
    tyx::gui::Description d;
    d.caption("Ray tracing");
    d.text_array(s.ray_table.lines, s.ray_table.attributes, 28, 14);
    d.keep_open(s.ray_tracing_window_open);
    s.ray_tracing_window_open = 1;
    s.gui.open(std::move(d));
  }
  for (auto _ : state) {
    double total = 0.0;
    for (int ray = 0; ray < 100; ++ray) total += trace_stand_in_ray(s, ring_r, ring_z, ray);
    benchmark::DoNotOptimize(total);
  }
  state.SetLabel(table_open ? "ray table open" : "ray table closed");
}
BENCHMARK(BM_HundredStandInRays)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
