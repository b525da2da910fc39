// bench-libs: fields2d geometry2d fields3d records3d common OpenMP::OpenMP_CXX
// The lens properties and the magnetic field of tyx2d: the axial table of
// the lens mode (12000 axial points over the 1500 ring segments of the
// sphere-and-tubes lens, 1.8e7 segment contributions for potential and
// field) on one core and on 8 threads (the rows are the serial ones), the
// focal properties of a 12000-point axial potential (print level 1, all
// aberration integrals), and BFIELD of a 200-hoop solenoid in hoop
// contributions per second on one core.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fields2d/focal_properties.hpp"
#include "fields2d/lens_request_2d.hpp"
#include "fields2d/magnetic_field_2d.hpp"
#include "fields2d/point_field_2d.hpp"
#include "ring_lens_bench.hpp"

namespace {

using namespace tyx;
using namespace tyx::fields2d;

void lens_axial_table(benchmark::State& state) {
  static const bench2d::Lens lens(false);
  const SegmentKernelInputs in = lens.inputs();
  Session session;
  PointFieldRecords2d records;
  records.geometry_kind = 'c';
  records.images = reflection_images_2d(1, 0, true);
  FieldContext2d ctx{session, in, records};
  std::vector<double> q(static_cast<std::size_t>(lens.n));
  for (int i = 0; i < lens.n; ++i) q[static_cast<std::size_t>(i)] = (i < 500 ? 1e-9 : -2e-9) * (1.0 + 1e-3 * i);
  auto tables = std::make_unique<LensAxialTables>();
  const int threads = static_cast<int>(state.range(0));
  const int saved = omp_get_max_threads();
  omp_set_num_threads(threads);
  for (auto _ : state) {
    lens_axial_values(ctx, *tables, 1, lens_max_points, -50.0, 80.0, lens.n, q, {0, 0}, 0);
    benchmark::DoNotOptimize(tables->LensAxialPotentials(lens_max_points, 1));
  }
  omp_set_num_threads(saved);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lens_max_points) * lens.n);
}
BENCHMARK(lens_axial_table)->Arg(1)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

void focal_cyl_12000(benchmark::State& state) {
  auto tables = std::make_unique<LensAxialTables>();
  const int n = lens_max_points;
  const double z1 = -60.0, dz = 120.0 / (n - 1), a = 5.0;
  for (int i = 1; i <= n; ++i) {
    const double z = z1 + (i - 1) * dz;
    const double g = std::exp(-z * z / (a * a));
    tables->LensAxialPotentials(i, 3) = 1000.0 * (1.0 + 0.5 * g);
    tables->LensAxialFields(i, 3) = 1000.0 * 0.5 * 2.0 * z / (a * a) * g;
  }
  Session session;
  LensResults r;
  for (auto _ : state) {
    FOCAL_CYL(session, LensOutputForm{}, *tables, n, z1, dz, r.f, r.cs, r.g, r.cc, r.ptz, 1);
    benchmark::DoNotOptimize(r.cs[0]);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(focal_cyl_12000)->Unit(benchmark::kMicrosecond);

void bfield_solenoid_200(benchmark::State& state) {
  Session session;
  MagneticItems items;
  items.item_count = 1;
  items.item_kind(1) = 4;
  items.item_turns(1) = 200;
  items.item_values(1, 1) = 1.0;
  items.item_values(2, 1) = 10.0;
  items.item_values(3, 1) = 12.0;
  items.item_coords(1, 1) = -50.0;
  items.item_coords(2, 1) = 50.0;
  const MagneticScale scale;
  std::vector<FieldPair> points;
  for (int k = 0; k < 64; ++k) points.push_back({0.15 * k, -60.0 + 1.9 * k});
  FieldPair B;
  for (auto _ : state) {
    double sum = 0.0;
    for (const FieldPair& p : points) {
      BFIELD(session, items, scale, p, B);
      sum += B[0] + B[1];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()) * 200);
}
BENCHMARK(bfield_solenoid_200);

}  // namespace
