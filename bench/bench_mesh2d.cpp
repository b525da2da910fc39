// bench-libs: rays2d fields2d geometry2d fields3d records3d common OpenMP::OpenMP_CXX
// The 2D mesh method and grids on one core: a warm-cache mesh potential and
// field against the direct sums over the 1500 ring segments of the two-tube
// lens, node look-ups per second, and the imported potentials grid and the
// kind-11 magnetic grid: reading 150000 records and evaluations per second;
// and a beam of 36 electron rays of 5 keV (r = 0.05 to 1.8 mm, steps of at
// most 0.25 mm) traced through TRAJINT from z = 5 mm in the first tube to
// the test line z = 50 mm, by the direct sums and from empty mesh caches of
// 0.1 mm: the time of each, and for the mesh the largest
// distance of its rays' ends from the direct ones in units of the step
// inaccuracy times the 45 mm of the path (at most 10 wanted).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fields2d/imported_potentials_2d.hpp"
#include "fields2d/magnetic_field_2d.hpp"
#include "fields2d/mesh_method_2d.hpp"
#include "rays2d/trajint2d.hpp"
#include "ring_lens_bench.hpp"

namespace {

using namespace tyx;
using namespace tyx::fields2d;

struct MeshRig {
  const bench2d::Lens& lens;
  SegmentKernelInputs in;
  Session session;
  PointFieldRecords2d records;
  std::unique_ptr<FieldContext2d> ctx;
  std::vector<double> q;
  explicit MeshRig(const bench2d::Lens& l) : lens(l), in(l.inputs()) {
    records.geometry_kind = 'c';
    records.images = reflection_images_2d(1, 0, true);
    ctx = std::make_unique<FieldContext2d>(FieldContext2d{session, in, records});
    q.resize(static_cast<std::size_t>(lens.n));
    for (int i = 0; i < lens.n; ++i) q[static_cast<std::size_t>(i)] = (i < 500 ? 1e-9 : -2e-9) * (1.0 + 1e-3 * i);
    records.mesh.h = {0.05, 0.05};
    reset_mesh_2d(*ctx, {0.0, 10.0}, q, lens.n, {1, 0}, 0);
  }
};

const bench2d::Lens& lens() {
  static const bench2d::Lens l(false);
  return l;
}

// Points along a near-axis ray path from z = 10 to 30.
std::vector<Point2d> path(int n) {
  std::vector<Point2d> p;
  for (int k = 0; k < n; ++k) p.push_back({0.5 + 1.5 * k / n, 10.0 + 20.0 * k / n});
  return p;
}

void potential_and_field(benchmark::State& state) {
  static MeshRig rig(lens());
  const char method = state.range(0) == 0 ? 'd' : 'm';
  const auto pts = path(method == 'd' ? 16 : 4096);
  for (const Point2d& p : pts) {  // warm the caches
    Point2d E{};
    POTENTIAL(*rig.ctx, method, p, rig.lens.n, rig.q, {1, 0}, 0);
    ELECFIELD(*rig.ctx, method, p, E, rig.lens.n, rig.q, {1, 0}, 0);
  }
  for (auto _ : state) {
    double sum = 0.0;
    for (const Point2d& p : pts) {
      Point2d E{};
      sum += POTENTIAL(*rig.ctx, method, p, rig.lens.n, rig.q, {1, 0}, 0);
      ELECFIELD(*rig.ctx, method, p, E, rig.lens.n, rig.q, {1, 0}, 0);
      sum += E[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pts.size()));
  state.SetLabel(method == 'd' ? "direct, potential + field" : "mesh, warm cache, potential + field");
}
BENCHMARK(potential_and_field)->Arg(0)->Arg(1)->ArgName("mesh");

void node_lookups(benchmark::State& state) {
  static MeshRig rig(lens());
  const auto pts = path(4096);
  for (const Point2d& p : pts) MESH_V(*rig.ctx, p, rig.q, rig.lens.n, {1, 0}, 0);
  for (auto _ : state) {
    double sum = 0.0;
    for (const Point2d& p : pts) sum += MESH_V(*rig.ctx, p, rig.q, rig.lens.n, {1, 0}, 0);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pts.size()));
}
BENCHMARK(node_lookups);

std::string scratch(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// 150000 records of a 300 x 500 lattice, in a shuffled order.
const std::string& imported_file() {
  static const std::string path = [] {
    const std::string p = scratch("tyx_bench_egrid2d.txt");
    std::ofstream out(p);
    out << "Spacings:\n0.1 0.1\n";
    for (long j = 0; j < 150000; ++j) {
      const long k = (j * 7919) % 150000;
      out << 0.1 * (k / 500) << " " << 0.1 * (k % 500) << " " << 1.0 * k << " 1 2\n";
    }
    return p;
  }();
  return path;
}

const std::string& magnetic_file() {
  static const std::string path = [] {
    const std::string p = scratch("tyx_bench_bgrid2d.txt");
    std::ofstream out(p);
    out << "0 29.9\n0 49.9\n150000 0.1\n";
    for (long j = 0; j < 150000; ++j) {
      const long k = (j * 7919) % 150000;
      out << 0.1 * (k / 500) << " " << 0.1 * (k % 500) << " " << 1e-3 * k << " 0.5\n";
    }
    return p;
  }();
  return path;
}

struct GridRig {
  static MeshRig& mesh() {
    static MeshRig rig(lens());
    return rig;
  }
  static void open_import(MeshRig& rig) {
    rig.session.units.close(channel::imported_potentials);
    rig.session.units.open(channel::imported_potentials, imported_file(), fio::OpenOptions{});
    rig.records.import_grid.fresh_reading = 1;
    rig.records.import_grid.file_name = imported_file();
  }
};

void egrid_read_150000(benchmark::State& state) {
  MeshRig& rig = GridRig::mesh();
  for (auto _ : state) {
    GridRig::open_import(rig);
    double V = 0.0;
    Point2d E{};
    int status = 1;
    EGRID(*rig.ctx, {1.05, 2.05}, V, E, status, 1);
    benchmark::DoNotOptimize(V);
  }
  state.SetItemsProcessed(state.iterations() * 150000);
}
BENCHMARK(egrid_read_150000)->Unit(benchmark::kMillisecond);

void egrid_evaluations(benchmark::State& state) {
  MeshRig& rig = GridRig::mesh();
  GridRig::open_import(rig);
  const auto pts = path(4096);
  for (auto _ : state) {
    double sum = 0.0;
    for (const Point2d& p : pts) {
      double V = 0.0;
      Point2d E{};
      int status = 1;
      EGRID(*rig.ctx, p, V, E, status, 1);
      sum += V;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pts.size()));
}
BENCHMARK(egrid_evaluations);

void open_magnetic(Session& session, MagneticGrid2d& grid) {
  session.units.close(channel::magnetic_grid);
  session.units.open(channel::magnetic_grid, magnetic_file(), fio::OpenOptions{});
  grid = MagneticGrid2d{};
  grid.data.grid_file_name = magnetic_file();
  grid.data.grid_reread = 1;
}

void bgrid_read_150000(benchmark::State& state) {
  Session session;
  MagneticGrid2d grid;
  for (auto _ : state) {
    open_magnetic(session, grid);
    FieldPair B{};
    double S = 1.0;
    BGRID(session, grid, {1.05, 2.05}, B, 11, S);
    benchmark::DoNotOptimize(B);
  }
  state.SetItemsProcessed(state.iterations() * 150000);
}
BENCHMARK(bgrid_read_150000)->Unit(benchmark::kMillisecond);

void bgrid_evaluations(benchmark::State& state) {
  Session session;
  MagneticGrid2d grid;
  open_magnetic(session, grid);
  const auto pts = path(4096);
  for (auto _ : state) {
    double sum = 0.0;
    for (const Point2d& p : pts) {
      FieldPair B{};
      double S = 1.0;
      BGRID(session, grid, p, B, 11, S);
      sum += B[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pts.size()));
}
BENCHMARK(bgrid_evaluations);

// ---- 36 rays from empty caches ----

constexpr double mesh_spacing = 0.1;  // mm

// The lens fields by the direct sums or the mesh, as a run gives them to
// the tracer; the mesh starts at the first ray of the set.
class LensRayFields : public rays2d::RayFieldSource2D {
 public:
  LensRayFields(MeshRig& rig, char method) : rig_(rig), method_(method) {}
  double potential(double r, double z, double) override {
    return POTENTIAL(*rig_.ctx, method_, {r, z}, rig_.lens.n, rig_.q, {1, 0}, 0);
  }
  std::array<double, 2> electric_field(double r, double z, double) override {
    Point2d E{};
    ELECFIELD(*rig_.ctx, method_, {r, z}, E, rig_.lens.n, rig_.q, {1, 0}, 0);
    return E;
  }
  void start_mesh(double r, double z) override {
    rig_.records.mesh.h = {mesh_spacing, mesh_spacing};
    reset_mesh_2d(*rig_.ctx, {r, z}, rig_.q, rig_.lens.n, {1, 0}, 0);
  }

 private:
  MeshRig& rig_;
  char method_;
};

constexpr double ray_step_inaccuracy = 1e-5;

// The rays' r at the test line z = 50 mm.
std::vector<double> trace_36_rays(char method) {
  static MeshRig rig(lens());
  const std::string dir = scratch("tyx-bench-mesh2d-rays");
  std::filesystem::create_directories(dir);
  const std::string input = dir + "/rays.dat";
  {
    std::ofstream data(input);
    data << "set\n";
    for (int k = 1; k <= 36; ++k) data << 0.05 * k << ", 5.0, 0.0, 1.0, 5000.0, 0.0\n";
    data << "l\n";
  }
  Session session;
  session.flags.batch_mode = 1;
  session.units.attach_sink(channel::info_box, [](std::string_view) {});
  session.units.open(channel::input_data, input, {fio::OpenStatus::old});
  session.units.open(channel::ray_output, dir + "/rays.out", {fio::OpenStatus::replace});
  session.units.open(channel::ray_coordinates, dir + "/rays.yzz",
                     {fio::OpenStatus::replace, fio::Position::asis, fio::Access::direct, 8});
  WindowlessTracerFrame frame;
  rays2d::RaySetRecords records;
  rays2d::RaySetCall call;
  call.method_letter = method;
  call.step_inaccuracy = 3.0 * ray_step_inaccuracy;
  call.requested_inaccuracy = 3.0 * ray_step_inaccuracy;
  // Steps as lengths: 0.05 mm first, at most 0.25 mm.
  call.step_as_length = 1;
  call.step_length = 0.05;
  call.default_max_step = 0.25;
  call.final_time = 1.0e-3;
  call.ray_limits[0] = -4.9;
  call.ray_limits[4] = 4.9;
  call.ray_limits[5] = 55.0;
  call.test_planes = {{0.0, 1.0, 50.0, 0, 0, 0, 0, 0, 0, 0, -0.1}};
  call.print_level = -1;
  LensRayFields fields(rig, method);
  rays2d::TRAJINT(session, frame, records, call, fields);
  std::vector<double> ends;
  for (int k = 1; k <= 36; ++k) ends.push_back(records.focus_plane_record(1, k));
  return ends;
}

void rays_from_empty_caches(benchmark::State& state) {
  const char method = state.range(0) == 0 ? 'd' : 'm';
  std::vector<double> ends;
  for (auto _ : state) ends = trace_36_rays(method);
  state.SetItemsProcessed(state.iterations() * 36);
  state.SetLabel(method == 'd' ? "direct" : "mesh 0.1 mm, from empty caches");
  if (method == 'm') {
    static const std::vector<double> direct = trace_36_rays('d');
    double worst = 0.0;
    int reached = 0;
    for (std::size_t k = 0; k < ends.size(); ++k) {
      if (direct[k] > 1e9 || ends[k] > 1e9) continue;
      ++reached;
      worst = std::max(worst, std::fabs(ends[k] - direct[k]));
    }
    state.counters["rays at the line"] = reached;
    state.counters["end distance / (inaccuracy x path)"] = worst / (ray_step_inaccuracy * 45.0);
  }
}
BENCHMARK(rays_from_empty_caches)->Arg(0)->Arg(1)->ArgName("mesh")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
