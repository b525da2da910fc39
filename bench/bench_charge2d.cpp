// bench-libs: fields2d geometry2d fields3d geometry3d records3d plugin_glue common OpenMP::OpenMP_CXX
// The charge phase of tyx2d on a 1500-segment rotationally symmetric system
// with 4 voltages (two tubes, an aperture disc and an outer cylinder, no
// plane of symmetry), working inaccuracy 3e-4 (1e-4 requested): the whole
// of SEGCHRG (subdivision, matrix, LU, four solves, the binary file) on 1
// and 8 threads, and the matrix fill alone. The charges of 1 and 8 threads
// are compared (counter "identical" 1 when every bit agrees).
//
// The stages of the charge phase at one thread, on the same matrix:
// BM_MatrixStorage the working storage of the matrix taken and written
// once (the pages that the system gives it), BM_LuFactorise the LU
// decomposition of the filled matrix, BM_UnitSolves the four solutions
// with its factors.
//
// BM_SphereCapacitance prints the capacitance error of an isolated sphere
// (a half-sphere of arc segments with the plane z = 0) at 250, 500, 1000
// and 1500 segments, requested inaccuracy 1e-7, and the order fitted to the
// errors (log of the error against log of the number of segments).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "common/whole_numbers.hpp"
#include "fields2d/charge_solution_2d.hpp"
#include "fields3d/lu_decomposition.hpp"
#include "fields3d/matrix_storage.hpp"
#include "fields2d/gauss_three_point_table.hpp"
#include "fields2d/planar_reference_length.hpp"
#include "geometry2d/segment_subdivision.hpp"

namespace {

using namespace tyx;
using namespace tyx::fields2d;
namespace el = geometry2d::el;

struct Charge2dRun {
  Session session;
  geometry2d::ElectrodeInputRecords electrodes;
  AccuracyThresholds thresholds;
  GaussThreePointTable gauss;
  SegmentKernelInputs kernels{electrodes.segments, thresholds, gauss, 0.0};
  PointFieldRecords2d field_records;
  AppliedVoltages voltages;
  FieldContext2d field{session, kernels, field_records, &voltages, 4};
  GeneralOptions general;
  ChargeSolution2d charge;
  ChargeMatrixContext2d matrix{session, field, general, electrodes.charge, charge, nullptr, {}};
  ChargeSolutionContext2d ctx{matrix, electrodes, thresholds, 0.0, 0};
  geometry2d::ReflectionSigns symmetry{1, 0};
  int n_elec = 0;
  int n_initial = 0;
  std::string binary_path;

  Charge2dRun(double e, int s2) {
    electrodes.prepare_run();
    electrodes.geometry_kind = 'c';
    electrodes.overlap.overlap_test = 0;
    symmetry = {1, s2};
    field_records.images = reflection_images_2d(1, s2, true);
    general.output_headers = 1;
    general.charge_inaccuracy = e;
    general.potential_inaccuracy = e * general.inaccuracy_factor;
    EVAL_THRESHOLDS(general, thresholds);
    binary_path = (std::filesystem::temp_directory_path() / ("bench_charge2d_" + std::to_string(::getpid()) + ".yxx"))
                      .string();
    fio::OpenOptions direct;
    direct.access = fio::Access::direct;
    session.units.open(channel::binary, binary_path, direct);
    session.units.attach_sink(channel::processed_data, [](std::string_view) {});
    session.units.attach_sink(channel::info_box, [](std::string_view) {});
  }
  ~Charge2dRun() {
    session.units.close(channel::binary);
    std::error_code ignored;
    std::filesystem::remove(binary_path, ignored);
  }

  void add(double type, double r1, double z1, double r2, double z2, double rc, double zc, int N, int v) {
    geometry2d::SegmentRecord& r = electrodes.segments[++n_elec];
    r = geometry2d::SegmentRecord{};
    r(el::type_code) = type;
    r(el::first_end) = r1;
    r(el::first_end + 1) = z1;
    r(el::second_end) = r2;
    r(el::second_end + 1) = z2;
    r(el::centre) = rc;
    r(el::centre + 1) = zc;
    r(el::length) = std::hypot(r2 - r1, z2 - z1);
    r(el::first_voltage) = stored(v);
    r(el::second_voltage) = stored(v);
    r(el::position) = stored(n_elec);
    r(el::subdivisions) = N + 0.01;
    r(el::subdivision_type) = 1.0;
    r(el::radius) = type < 1.5 ? geometry2d::straight_radius : std::hypot(r1 - rc, z1 - zc);
    r(el::application_direction) = 0.1;
    n_initial += N;
  }

  int solve(int nvolt) {
    int n_seg = 0, n_final = n_initial, n_stages = 1;
    double wtchrg = 1.0;
    SEGCHRG(ctx, -1, n_elec, n_seg, symmetry, nvolt, n_initial, n_final, binary_path, n_stages, wtchrg, "bench.dat");
    return n_seg;
  }
};

// Two tubes of radius 5, an aperture disc at z = 0 from r = 7 to 20 and an
// outer cylinder of radius 25: 375 segments each.
void add_lens(Charge2dRun& run) {
  const double line = geometry2d::electrode_type::straight;
  run.add(line, 5.0, -30.0, 5.0, -5.0, 0.0, 0.0, 375, 1);
  run.add(line, 5.0, 5.0, 5.0, 30.0, 0.0, 0.0, 375, 2);
  run.add(line, 7.0, 0.0, 20.0, 0.0, 0.0, 0.0, 375, 3);
  run.add(line, 25.0, -40.0, 25.0, 40.0, 0.0, 0.0, 375, 4);
}

std::vector<double> charges_on(int threads) {
  omp_set_num_threads(threads);
  Charge2dRun run(1e-4, 0);
  add_lens(run);
  const int n = run.solve(4);
  std::vector<double> q;
  for (int v = 1; v <= 4; ++v)
    for (int i = 1; i <= n; ++i) q.push_back(run.charge.unit_charges(i, v));
  return q;
}

void BM_ChargePhase(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    omp_set_num_threads(threads);
    Charge2dRun run(1e-4, 0);
    add_lens(run);
    state.ResumeTiming();
    benchmark::DoNotOptimize(run.solve(4));
  }
  state.counters["identical"] = charges_on(1) == charges_on(8) ? 1.0 : 0.0;
  omp_set_num_threads(threads);
}
BENCHMARK(BM_ChargePhase)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_MatrixFill(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  omp_set_num_threads(threads);
  Charge2dRun run(1e-4, 0);
  add_lens(run);
  int n = 0;
  geometry2d::SUBDIV_SEG(run.session, run.electrodes, run.n_elec, n, 0.0);
  std::vector<double> A(static_cast<std::size_t>(n) * n);
  for (auto _ : state) benchmark::DoNotOptimize(build_charge_matrix_2d(run.field, A, n, {}));
  state.counters["elements/s"] = benchmark::Counter(static_cast<double>(n) * n, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MatrixFill)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The filled matrix of the lens and its order.
struct FilledLens {
  Charge2dRun run{1e-4, 0};
  int n = 0;
  std::vector<double> A;
  FilledLens() {
    omp_set_num_threads(1);
    add_lens(run);
    geometry2d::SUBDIV_SEG(run.session, run.electrodes, run.n_elec, n, 0.0);
    A.resize(static_cast<std::size_t>(n) * n);
    build_charge_matrix_2d(run.field, A, n, {});
  }
};

void BM_MatrixStorage(benchmark::State& state) {
  const std::size_t n = 1500;
  for (auto _ : state) {
    MatrixStorage storage(n * n);
    std::fill(storage.span().begin(), storage.span().end(), 1.0);
    benchmark::DoNotOptimize(storage.data());
  }
}
BENCHMARK(BM_MatrixStorage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LuFactorise(benchmark::State& state) {
  FilledLens lens;
  MatrixStorage storage(lens.A.size());
  std::vector<int> pivot(static_cast<std::size_t>(lens.n));
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(lens.A.begin(), lens.A.end(), storage.data());
    state.ResumeTiming();
    benchmark::DoNotOptimize(crout_lu_factorise(storage.span(), lens.n, lens.n, pivot, nullptr));
  }
}
BENCHMARK(BM_LuFactorise)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnitSolves(benchmark::State& state) {
  FilledLens lens;
  std::vector<int> pivot(static_cast<std::size_t>(lens.n));
  crout_lu_factorise(lens.A, lens.n, lens.n, pivot, nullptr);
  std::vector<double> b(static_cast<std::size_t>(lens.n));
  for (auto _ : state) {
    for (int v = 1; v <= 4; ++v) {
      for (int i = 1; i <= lens.n; ++i)
        b[static_cast<std::size_t>(i - 1)] = unit_voltage_at_middle(lens.run.electrodes.segments[i], v);
      LUBKSB(lens.A, lens.n, lens.n, pivot, b);
      benchmark::DoNotOptimize(b.data());
    }
  }
}
BENCHMARK(BM_UnitSolves)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SphereCapacitance(benchmark::State& state) {
  const double R = 10.0;
  std::vector<double> logs_n, logs_err;
  for (auto _ : state) {
    logs_n.clear();
    logs_err.clear();
    for (const int N : {250, 500, 1000, 1500}) {
      Charge2dRun run(1e-7, 1);
      run.add(geometry2d::electrode_type::arc, 0.0, R, R, 0.0, 0.0, 0.0, N, 1);
      const int n = run.solve(1);
      double q = 0.0;
      for (int i = 1; i <= n; ++i) q += run.charge.unit_charges(i, 1);
      const double error = 2.0 * q / (R / coulomb_factor_2d) - 1.0;
      std::printf("sphere of %4d arc segments: relative capacitance error % .3e\n", n, error);
      logs_n.push_back(std::log(static_cast<double>(n)));
      logs_err.push_back(std::log(std::fabs(error)));
    }
  }
  // Least-squares slope of log |error| against log N.
  double mn = 0.0, me = 0.0;
  for (std::size_t k = 0; k < logs_n.size(); ++k) mn += logs_n[k], me += logs_err[k];
  mn /= logs_n.size(), me /= logs_n.size();
  double sxy = 0.0, sxx = 0.0;
  for (std::size_t k = 0; k < logs_n.size(); ++k)
    sxy += (logs_n[k] - mn) * (logs_err[k] - me), sxx += (logs_n[k] - mn) * (logs_n[k] - mn);
  std::printf("fitted order of the capacitance error: %.2f\n", -sxy / sxx);
  state.counters["order"] = -sxy / sxx;
}
BENCHMARK(BM_SphereCapacitance)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
