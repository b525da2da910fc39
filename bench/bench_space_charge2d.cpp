// bench-libs: run2d fields2d geometry2d fields3d records3d common OpenMP::OpenMP_CXX
// The field of tyx2d's ray space charge against that of the electrodes, per
// field evaluation, one core: 1500 ring (strip) segments, the rings one by
// one and a block at a time as the run's point fields sum them, and 1000
// rays of 40 steps as 40000 tubes or as cells of side 0.1, in both
// symmetries (the planar ones also grouped, as a run sums them), at points
// inside and beside the beam. A tracing pass evaluates the field once per
// point of every step, so the ratio of the space charge's time to the
// segments' as the run sums them (segments_field_blocks for rings,
// segments_field/planar:1 for strips) bounds the ratio of a pass with space
// charge to one without. That 8 threads give the serial bytes is a test.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <vector>

#include "fields2d/ring_segment_kernels.hpp"
#include "fields2d/strip_segment_kernels.hpp"
#include "ring_lens_bench.hpp"
#include "run2d/space_charge_groups_2d.hpp"
#include "space_charge_beam_2d.hpp"

namespace {

using namespace tyx;
using namespace tyx::bench2d;

const Lens& lens(char kind) {
  static const Lens rings(false);
  static const Lens strips(true);
  return kind == 'c' ? rings : strips;
}

const Beam2d& beam(char kind, bool tubes) {
  static const Beam2d ct('c', true), cc('c', false), pt('p', true), pc('p', false);
  return kind == 'c' ? (tubes ? ct : cc) : (tubes ? pt : pc);
}

char kind_of(const benchmark::State& state) { return state.range(0) == 0 ? 'c' : 'p'; }

void segments_field(benchmark::State& state) {
  const char kind = kind_of(state);
  const Lens& L = lens(kind);
  const fields2d::SegmentKernelInputs in = L.inputs();
  const auto pts = Beam2d::field_points();
  for (auto _ : state) {
    for (const auto& p : pts) {
      std::array<double, 2> E{};
      std::array<double, 2> sum{};
      for (int i = 1; i <= L.n; ++i) {
        if (kind == 'c') {
          fields2d::FIELD_CYL(in, p[0], p[1], p[0] * p[0], E, i);
        } else {
          fields2d::FIELD_PLA(in, p[0], p[1], E, i);
        }
        sum[0] += E[0];
        sum[1] += E[1];
      }
      benchmark::DoNotOptimize(sum);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(pts.size()));
}

// The ring segments' field as the run's point fields sum it: a block of
// segments at a time (ring_fields_at_point), in the segments' order.
void segments_field_blocks(benchmark::State& state) {
  const Lens& L = lens('c');
  const fields2d::SegmentKernelInputs in = L.inputs();
  const auto pts = Beam2d::field_points();
  std::array<double, fields2d::ring_field_block> Er{}, Ez{};
  for (auto _ : state) {
    for (const auto& p : pts) {
      std::array<double, 2> sum{};
      for (int i0 = 1; i0 <= L.n; i0 += fields2d::ring_field_block) {
        const int n = std::min(fields2d::ring_field_block, L.n - i0 + 1);
        fields2d::ring_fields_at_point(in, p[0], p[1], p[0] * p[0], i0, n, Er.data(), Ez.data());
        for (int k = 0; k < n; ++k) {
          sum[0] += Er[static_cast<std::size_t>(k)];
          sum[1] += Ez[static_cast<std::size_t>(k)];
        }
      }
      benchmark::DoNotOptimize(sum);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(pts.size()));
}

// The space charge's field at every field point, per iteration.
void time_fields(benchmark::State& state, const run2d::SpaceChargeSum2d& s) {
  const auto pts = Beam2d::field_points();
  for (auto _ : state) {
    for (const auto& p : pts) {
      run2d::Point2 E{};
      run2d::SPCH_E(s, p, E);
      benchmark::DoNotOptimize(E);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(pts.size()));
}

void space_charge_field(benchmark::State& state) {
  const Beam2d& b = beam(kind_of(state), state.range(1) == 1);
  time_fields(state, b.sum());
  state.counters["members"] = b.tubes ? b.sc.run.tube_count : b.sc.mesh.cell_count + 1;
}

// The planar sums with the members grouped, as the run's field binds them:
// tubes or cells, at a strict acceptance or at the tubes' working
// inaccuracy (1e-4).
void space_charge_field_grouped(benchmark::State& state) {
  const Beam2d& b = beam('p', state.range(0) == 1);
  run2d::SpaceChargeSum2d s = b.sum();
  const run2d::PlanarGroups2d groups(s, state.range(1) == 0 ? 1.0e-7 : 1.0e-4);
  s.groups = &groups;
  time_fields(state, s);
}

}  // namespace

// Items are field evaluations: time per item is the time of one field.
BENCHMARK(segments_field)->ArgName("planar")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(segments_field_blocks)->Unit(benchmark::kMicrosecond);
BENCHMARK(space_charge_field)->ArgNames({"planar", "tubes"})->ArgsProduct({{0, 1}, {1, 0}})->Unit(benchmark::kMicrosecond);
BENCHMARK(space_charge_field_grouped)
    ->ArgNames({"tubes", "eps1e-4"})
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
