// bench-libs: common
// Writing the ray output file: point lines of the form A1,1P,6E14.6,2X,4E14.6
// and 1P,6E14.6 through the channel table into a file, as the ray tracer does
// about a million times per run. Reports lines per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/units.hpp"

namespace {

using tyx::fio::Format;
using tyx::fio::OpenOptions;
using tyx::fio::OpenStatus;
using tyx::fio::Units;

std::string scratch_path(const char* name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

// One million lines of six reals in 1P,6E14.6 (coordinates and velocities of
// a ray point, mm and m/s).
void BM_RayPointLines(benchmark::State& state) {
  const std::string path = scratch_path("tyx_bench_ray_points.txt");
  static const Format point_line("(1P,6E14.6)");
  const long long lines = state.range(0);
  for (auto _ : state) {
    Units units;
    units.open(7, path, OpenOptions{OpenStatus::replace});
    double x = 0.125, y = -3.75, z = 12.5, vx = 1.0e5, vy = -2.5e4, vz = 5.93e6;
    for (long long i = 0; i < lines; ++i) {
      units.write(7, point_line, x, y, z, vx, vy, vz);
      x += 1.1e-3;
      y *= -1.0000001;
      z += 0.37;
      vz *= 1.000001;
    }
    units.close(7);
  }
  state.SetItemsProcessed(state.iterations() * lines);
  std::remove(path.c_str());
}
BENCHMARK(BM_RayPointLines)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The wide point line with its marker: A1,1P,6E14.6,2X,4E14.6 (143 columns).
void BM_WidePointLines(benchmark::State& state) {
  const std::string path = scratch_path("tyx_bench_wide_points.txt");
  static const Format point_line("(A1,1P,6E14.6,2X,4E14.6)");
  const long long lines = state.range(0);
  for (auto _ : state) {
    Units units;
    units.open(7, path, OpenOptions{OpenStatus::replace});
    double t = 1.0e-9;
    for (long long i = 0; i < lines; ++i) {
      units.write(7, point_line, "*", 0.5 + t, -1.25, 3.0e2, 1.0e6, -2.0e5, 3.3e6, t, 1.0e3, 0.0, -7.5e-3);
      t *= 1.00001;
    }
    units.close(7);
  }
  state.SetItemsProcessed(state.iterations() * lines);
  std::remove(path.c_str());
}
BENCHMARK(BM_WidePointLines)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
