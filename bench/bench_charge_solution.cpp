// bench-libs: fields3d geometry3d common lapack
//
// The charge solution.
//
// BM_ChargeMatrixLu against BM_LibraryDgetrf: the LU decomposition of the
// charge matrix against the library LU (dgetrf, unscaled partial pivoting)
// on the same matrix, at 1000, 2000 and 3000 segments. The matrix is the
// potential matrix of point segments spread evenly over a sphere, with
// dominant self terms, as the charge matrix of a closed electrode is.
//
// BM_ChargeSolution: the whole solution of 1000, 2000 and 3000 segments
// (first argument) and 4 voltages without the inverse improvement (matrix
// rows, LU, one solve per voltage): four square plates of a quarter of the
// segments each, at voltages 1 to 4, without reflection planes (second
// argument 0) and the quarter of them with the planes x=0 and y=0 (second
// argument 1; each segment then has four images).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <string_view>
#include <cstring>
#include <vector>

#include "common/whole_numbers.hpp"
#include "fields3d/charge_matrix.hpp"
#include "fields3d/lu_decomposition.hpp"
#include "geometry3d/final_subdivision.hpp"

extern "C" void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);

namespace {

std::vector<double> sphere_matrix(int n) {
  std::vector<double> x(n), y(n), z(n), a(static_cast<std::size_t>(n) * n);
  const double golden = 3.14159265358979 * (3.0 - std::sqrt(5.0));
  for (int i = 0; i < n; ++i) {
    const double h = 1.0 - 2.0 * (i + 0.5) / n;
    const double r = std::sqrt(1.0 - h * h);
    x[i] = r * std::cos(golden * i);
    y[i] = r * std::sin(golden * i);
    z[i] = h;
  }
  const double self = 3.5 * std::sqrt(n / (4.0 * 3.14159265358979));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      a[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * n] =
          i == j ? self : 1.0 / std::hypot(x[i] - x[j], y[i] - y[j], z[i] - z[j]);
  return a;
}

void BM_ChargeMatrixLu(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> original = sphere_matrix(n);
  std::vector<double> a(original.size());
  std::vector<int> pivot(n);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(a.data(), original.data(), a.size() * sizeof(double));
    state.ResumeTiming();
    const tyx::LuOutcome outcome = tyx::crout_lu_factorise(a, n, n, pivot, nullptr);
    benchmark::DoNotOptimize(outcome);
    benchmark::ClobberMemory();
  }
}

void BM_LibraryDgetrf(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> original = sphere_matrix(n);
  std::vector<double> a(original.size());
  std::vector<int> pivot(n);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(a.data(), original.data(), a.size() * sizeof(double));
    state.ResumeTiming();
    int info = 0;
    dgetrf_(&n, &n, a.data(), &n, pivot.data(), &info);
    benchmark::DoNotOptimize(info);
    benchmark::ClobberMemory();
  }
}

// The records of one run with four plates of flat segments: 25 x 10, 25 x 20
// or 25 x 30 each for 1000, 2000 or 3000 segments in all.
struct PlateStack {
  tyx::Session session;
  tyx::PrimarySegmentTable primaries;
  tyx::CurvatureTable curvature;
  tyx::SegmentTable segments;
  tyx::GeometryRunState geometry;
  tyx::SolidElectrodes solids;
  tyx::SubdivisionMemory subdivision_memory;
  tyx::FieldRecords records;
  tyx::SegmentCache cache;
  tyx::NeighbourServices services;
  tyx::ChargeSolution charge;
  tyx::ChargeRunSettings run;
  tyx::ChargeSolutionContext ctx{session, primaries, curvature,          segments, geometry, solids,
                                 subdivision_memory, records, cache, services, charge,   run};
  std::array<int, 4> planes{0, 0, 0, 0};
  int n = 0;

  PlateStack(int total, bool quarter) {
    session.units.attach_sink(tyx::channel::info_box, [](std::string_view) {});
    geometry.near_surface_correction = 0;
    solids.in_use = 0;
    records.general.potential_inaccuracy = 3.0e-7;
    if (quarter) planes = {1, 1, 0, 0};
    for (int p = 0; p < 4; ++p) geometry.reflection.set_plane(p, planes[static_cast<std::size_t>(p)]);
    const double L = quarter ? 10.0 : 20.0;  // plate side, mm
    const double x0 = quarter ? 0.0 : -10.0;
    for (int k = 1; k <= 4; ++k) {
      tyx::PrimarySegmentRecord& p = primaries[k];
      const double z = 4.0 * k;
      p(tyx::prim::type_code) = tyx::stored(tyx::segment_type::flat_rectangle);
      p.set_vec(tyx::prim::corner1, {x0, x0, z});
      p.set_vec(tyx::prim::corner2, {x0 + L, x0, z});
      p.set_vec(tyx::prim::corner3, {x0 + L, x0 + L, z});
      p.set_vec(tyx::prim::corner4, {x0, x0 + L, z});
      p(tyx::prim::voltage1) = tyx::stored(k);
      p(tyx::prim::voltage2) = tyx::stored(k);
      p(tyx::prim::subdivision_code) = 25 * 1000 + total / 100 + 0.01;
      p(tyx::prim::curvature_row) = 0.1;
      p(tyx::prim::colour) = tyx::stored_count(k);
      p(tyx::prim::curvature_radius) = 1.0e10;
      p(tyx::prim::electrode_number) = tyx::stored(k);
      p(tyx::prim::thinness_sign) = 1.0;
      p(tyx::prim::gradient_direction) = 1.1;
    }
    n = tyx::ELEC_DIV(session, primaries, curvature, segments, 4, 0);
  }
};

void BM_ChargeSolution(benchmark::State& state) {
  PlateStack stack(static_cast<int>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    tyx::CALC_CHARGE(stack.ctx, stack.n, stack.planes, 4, 0, 1);
    benchmark::ClobberMemory();
  }
  state.counters["segments"] = stack.n;
}

}  // namespace

BENCHMARK(BM_ChargeSolution)
    ->Args({1000, 0})
    ->Args({2000, 0})
    ->Args({3000, 0})
    ->Args({3000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ChargeMatrixLu)->Arg(1000)->Arg(2000)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibraryDgetrf)->Arg(1000)->Arg(2000)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();
