// bench-libs: fields3d geometry3d common
//
// Magnetic field evaluations (`BFIELD`) per second: a solenoid of 1000
// hoops (radius 20 mm, 200 mm long), a helical coil of 1000 straight pieces
// (radius 20 mm, 20 turns, 200 mm long), each at points inside and around
// it, and grid files of 75000 points in their four forms (3D and 2D,
// complete and incomplete) at points spread over the grid.
//
// Counters: hoops/s or pieces/s (elements summed per second), and evals/s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/session.hpp"
#include "fields3d/magnetic_field.hpp"

namespace {

using namespace tyx;

struct Rig {
  Session session;
  MagneticItems items;
  MagneticScale scale;
  MagneticFieldRecords records;
  UserRoutineBlock block;

  MagneticContext ctx() { return {session, items, scale, records, block, 1}; }
  int add(int kind, std::initializer_list<double> values, std::initializer_list<double> coords, int turns = 0) {
    const int k = ++items.item_count;
    items.item_kind(k) = kind;
    items.item_turns(k) = turns;
    int j = 1;
    for (double v : values) items.item_values(j++, k) = v;
    j = 1;
    for (double a : coords) items.item_coords(j++, k) = a;
    return k;
  }
};

// Points in a box (mm), the same for every run.
std::vector<Vec3> points_in(const Vec3& low, const Vec3& high, int count) {
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<Vec3> points;
  for (int i = 0; i < count; ++i) {
    points.push_back(
        {low.x + (high.x - low.x) * u(gen), low.y + (high.y - low.y) * u(gen), low.z + (high.z - low.z) * u(gen)});
  }
  return points;
}

void sum_elements(benchmark::State& state, Rig& rig, int elements, const std::vector<Vec3>& points) {
  prepare_magnetic_elements(rig.items, rig.records.elements);
  MagneticContext ctx = rig.ctx();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(BFIELD(ctx, points[i]));
    i = (i + 1) % points.size();
  }
  state.counters["elements/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * elements, benchmark::Counter::kIsRate);
  state.counters["evals/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SolenoidOf1000Hoops(benchmark::State& state) {
  Rig rig;
  rig.add(magnetic_kind::solenoid, {10.0, 20.0, 20.0}, {0, 0, -100, 0, 0, 100}, 1000);
  sum_elements(state, rig, 1000, points_in({-30, -30, -150}, {30, 30, 150}, 1000));
}
BENCHMARK(BM_SolenoidOf1000Hoops);

void BM_CoilOf1000StraightPieces(benchmark::State& state) {
  Rig rig;
  rig.add(magnetic_kind::helix, {10.0, 20.0, 20.0, 1000.0, -100.0, 100.0}, {});
  sum_elements(state, rig, 1000, points_in({-30, -30, -150}, {30, 30, 150}, 1000));
}
BENCHMARK(BM_CoilOf1000StraightPieces);

// ---- grids of 75000 points ----

struct GridFile {
  GridFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tyx-bench-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
  }
  ~GridFile() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::filesystem::path dir;
};

// Writes the grid file of `type` (75000 points, spacing 1 mm, a smooth
// field) and reads it into the rig's grid item.
void load_grid(Rig& rig, const GridFile& file, int type) {
  const std::string path = (file.dir / "field.grd").string();
  {
    std::ofstream out(path);
    const auto B = [](double x, double y, double z) { return Vec3{0.01 * x, -0.02 * y, 1.0 + 0.001 * z}; };
    if (type == magnetic_kind::grid_3d) {
      out << "60 50 25\n0 0 0 1\n";
      for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 50; ++j)
          for (int k = 0; k < 25; ++k) {
            const Vec3 b = B(i, j, k);
            out << b.x << ' ' << b.y << ' ' << b.z << '\n';
          }
    } else if (type == magnetic_kind::grid_2d) {
      out << "300 250\n0 1\n";
      for (int i = 0; i < 300; ++i)
        for (int k = 0; k < 250; ++k) out << 0.01 * i << ' ' << 1.0 + 0.001 * k << '\n';
    } else if (type == magnetic_kind::grid_3d_incomplete) {
      out << "0 59\n0 49\n0 24\n75000 1\n";
      for (int i = 59; i >= 0; --i)
        for (int j = 0; j < 50; ++j)
          for (int k = 0; k < 25; ++k) {
            const Vec3 b = B(i, j, k);
            out << i << ' ' << j << ' ' << k << ' ' << b.x << ' ' << b.y << ' ' << b.z << '\n';
          }
    } else {
      out << "0 299\n0 249\n75000 1\n";
      for (int i = 299; i >= 0; --i)
        for (int k = 0; k < 250; ++k) out << i << ' ' << k << ' ' << 0.01 * i << ' ' << 1.0 + 0.001 * k << '\n';
    }
  }
  rig.session.units.open(channel::magnetic_grid, path, {fio::OpenStatus::old});
  rig.add(type, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1});
  rig.records.grid.grid_file_name = "field.grd";
  rig.records.grid.grid_reread = 1;
  MagneticContext ctx = rig.ctx();
  BFIELD(ctx,
         type == magnetic_kind::grid_3d || type == magnetic_kind::grid_3d_incomplete ? Vec3{1, 1, 1} : Vec3{1, 0, 1});
}

void BM_GridOf75000Points(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  Rig rig;
  GridFile file;
  load_grid(rig, file, type);
  const bool three_d = type == magnetic_kind::grid_3d || type == magnetic_kind::grid_3d_incomplete;
  // Points along lines through the grid, as a ray crosses it.
  std::vector<Vec3> points;
  for (const Vec3& start :
       three_d ? points_in({1, 1, 1}, {58, 48, 23}, 100) : points_in({1, 1, 1}, {200, 1, 248}, 100)) {
    for (int s = 0; s < 100; ++s) {
      const Vec3 p = start + Vec3{0.003, 0.002, 0.004} * s;
      points.push_back(p);
    }
  }
  MagneticContext ctx = rig.ctx();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(BFIELD(ctx, points[i]));
    i = (i + 1) % points.size();
  }
  state.counters["evals/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GridOf75000Points)
    ->Arg(magnetic_kind::grid_3d)
    ->Arg(magnetic_kind::grid_3d_incomplete)
    ->Arg(magnetic_kind::grid_2d)
    ->Arg(magnetic_kind::grid_2d_incomplete);

}  // namespace
