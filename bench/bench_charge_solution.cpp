// bench-libs: fields3d geometry3d common lapack
//
// The charge solution: the LU decomposition of the charge matrix against the
// library LU (dgetrf, unscaled partial pivoting) on the same matrix, at
// 1000, 2000 and 3000 segments. The matrix is the potential matrix of point
// segments spread evenly over a sphere, with dominant self terms, as the
// charge matrix of a closed electrode is.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "fields3d/lu_decomposition.hpp"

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

}  // namespace

BENCHMARK(BM_ChargeMatrixLu)->Arg(1000)->Arg(2000)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibraryDgetrf)->Arg(1000)->Arg(2000)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();
