// bench-libs: fields2d geometry2d fields3d records3d common OpenMP::OpenMP_CXX
// The ring and strip segment kernels of tyx2d at working inaccuracy 1e-4,
// one core, in segment contributions per second (one segment at one
// point): each regime of the ring potential and field on its own points,
// the block form of the ring field sums on the same points, the strip
// potential and field, and the 2.25 million potentials of the charge
// matrix of 1500 ring segments (a sphere and a two-tube lens) on one core
// and on 8 threads (the rows are independent, so the matrix is the serial
// one).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "fields2d/ring_segment_kernels.hpp"
#include "fields2d/strip_segment_kernels.hpp"
#include "ring_lens_bench.hpp"

namespace {

using namespace tyx;
using namespace tyx::fields2d;
using bench2d::Lens;

const Lens& rings() {
  static const Lens lens(false);
  return lens;
}
const Lens& strips() {
  static const Lens lens(true);
  return lens;
}

// The points of one regime for segment `i` (a tube segment of length 0.06
// at radius 5): `kind` 0 far on and near the axis, 1 far off the axis
// (multipole), 2 a few lengths away (ring rule), 3 on and next to the strip
// (close forms), 4 just off the strip (quadrature).
std::vector<std::array<double, 2>> points(int kind) {
  std::vector<std::array<double, 2>> p;
  for (int k = 0; k < 64; ++k) {
    const double f = k / 64.0;
    switch (kind) {
      case 0: p.push_back({0.2 * f, 40.0 + 30.0 * f}); break;
      case 1: p.push_back({30.0 + 20.0 * f, -40.0 + 90.0 * f}); break;
      case 2: p.push_back({5.0 + 0.12 + 0.03 * f, 15.03 + 0.12 + 0.03 * f}); break;
      case 3: p.push_back({5.0, 15.0 + 0.06 * f}); break;
      default: p.push_back({5.0 + 0.004 + 0.002 * f, 15.0 + 0.06 * f}); break;
    }
  }
  return p;
}

void ring_potential(benchmark::State& state) {
  const Lens& lens = rings();
  const SegmentKernelInputs in = lens.inputs();
  const auto pts = points(static_cast<int>(state.range(0)));
  const int i = 751;  // the tube segment from z = 15.0 to 15.06
  for (auto _ : state) {
    double sum = 0.0;
    for (const auto& p : pts) sum += POT_CYL(in, p[0], p[1], p[0] * p[0], i);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pts.size()));
}
BENCHMARK(ring_potential)->DenseRange(0, 4)->ArgName("regime_set");

void ring_field(benchmark::State& state) {
  const Lens& lens = rings();
  const SegmentKernelInputs in = lens.inputs();
  const auto pts = points(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    double sum = 0.0;
    std::array<double, 2> E{};
    for (const auto& p : pts) {
      FIELD_CYL(in, p[0], p[1], p[0] * p[0], E, 751);
      sum += E[0] + E[1];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pts.size()));
}
BENCHMARK(ring_field)->DenseRange(0, 4)->ArgName("regime_set");

// The block form of the field sums (ring_fields_at_point) on each set:
// 256 copies of the tube segment, so that every segment of the block is in
// the set's regime, contributions per second.
void ring_field_block_sets(benchmark::State& state) {
  const Lens& lens = rings();
  static const geometry2d::SegmentTable copies = [&lens] {
    geometry2d::SegmentTable t;
    for (int i = 1; i <= ring_field_block; ++i) t[i] = lens.table[751];
    return t;
  }();
  const SegmentKernelInputs in{copies, lens.thresholds, lens.gauss, 0.0};
  const auto pts = points(static_cast<int>(state.range(0)));
  std::array<double, ring_field_block> Er{}, Ez{};
  for (auto _ : state) {
    double sum = 0.0;
    for (const auto& p : pts) {
      ring_fields_at_point(in, p[0], p[1], p[0] * p[0], 1, ring_field_block, Er.data(), Ez.data());
      sum += Er[0] + Ez[ring_field_block - 1];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pts.size()) * ring_field_block);
}
BENCHMARK(ring_field_block_sets)->DenseRange(0, 4)->ArgName("regime_set");

void strip_kernels(benchmark::State& state) {
  const Lens& lens = strips();
  const SegmentKernelInputs in = lens.inputs();
  const bool field = state.range(1) != 0;
  const auto pts = points(state.range(0) == 0 ? 1 : 3);
  for (auto _ : state) {
    double sum = 0.0;
    std::array<double, 2> E{};
    for (const auto& p : pts) {
      if (field) {
        FIELD_PLA(in, p[0], p[1], E, 751);
        sum += E[0];
      } else {
        sum += POT_PLA(in, p[0], p[1], 751);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pts.size()));
}
BENCHMARK(strip_kernels)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"near", "field"});

// The charge matrix: the potential of every segment at every segment's
// mid-point, row by row.
void ring_matrix(benchmark::State& state) {
  const Lens& lens = rings();
  const SegmentKernelInputs in = lens.inputs();
  const int n = lens.n;
  const int threads = static_cast<int>(state.range(0));
  std::vector<double> A(static_cast<std::size_t>(n) * n);
  for (auto _ : state) {
#pragma omp parallel for schedule(dynamic, 8) num_threads(threads)
    for (int row = 0; row < n; ++row) {
      const double r = lens.mid_r[row], z = lens.mid_z[row];
      for (int j = 1; j <= n; ++j) A[static_cast<std::size_t>(row) * n + (j - 1)] = POT_CYL(in, r, z, r * r, j);
    }
    benchmark::DoNotOptimize(A.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n) * n);
}
BENCHMARK(ring_matrix)->Arg(1)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
