// bench-libs: rays3d
// The per-ray records of one pass: 1000 rays x 300 steps at ray printing
// level a with 3 intermediate points a step (4 point lines a step) to the
// ray output file and the information box (a sink, as in batch runs), and
// the 10 values of every step to the Ray coordinates file; and the reading
// back of such a set (3 million records) as previously calculated rays.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "rays3d/ray_coordinates_records.hpp"
#include "rays3d/ray_output_records.hpp"

namespace {

void BM_RayOutputPass(benchmark::State& state) {
  using namespace tyx;
  const auto dir = std::filesystem::temp_directory_path();
  ConsoleUserInterface ui;
  Session session(ui);
  session.units.attach_sink(channel::info_box, [](std::string_view) {});
  session.units.open(channel::ray_output, (dir / "bench_ray_output.ray").string(), {.status = fio::OpenStatus::replace});
  session.units.open(channel::ray_coordinates, (dir / "bench_ray_output.yzz").string(),
                     {fio::OpenStatus::replace, fio::Position::asis, fio::Access::direct, 8});
  RayOutputStyle style;
  style.print_level = 2;
  RayPassState pass;
  RayCoordinatesWriter writer;
  long long lines = 0;
  for (auto _ : state) {
    writer.begin_set(pass);
    for (int ray = 1; ray <= 1000; ++ray) {
      RayCoordinateRecords records;
      records.start();
      write_ray_header(session, style, ray, -1.0e-3, 0.0);
      for (int step = 0; step < 300; ++step) {
        RayPoint p{1.0e-3 * step, 2.0e-3 * ray, 0.1 * step, 1.0e3, 2.0e3, 5.9e6, 100.0 + step, -12.5, 0.5, 1.0e-8 * step};
        for (int k = 0; k < 3; ++k) write_point(session, style, ' ', p, false);
        write_point(session, style, '*', p);
        records.point(p);
        lines += 4;
      }
      records.end();
      writer.put_ray(session, pass, records);
    }
    writer.end_set(session, pass, 1000);
  }
  state.counters["point_lines_per_s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
  session.units.close_all();
}
BENCHMARK(BM_RayOutputPass)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PreviousRaysRead(benchmark::State& state) {
  using namespace tyx;
  const auto dir = std::filesystem::temp_directory_path();
  ConsoleUserInterface ui;
  Session session(ui);
  session.units.open(channel::ray_coordinates, (dir / "bench_previous_rays.yzz").string(),
                     {fio::OpenStatus::replace, fio::Position::asis, fio::Access::direct, 8});
  RayPassState pass;
  RayCoordinatesWriter writer;
  writer.begin_set(pass);
  for (int ray = 1; ray <= 1000; ++ray) {
    RayCoordinateRecords records;
    records.start();
    for (int step = 0; step <= 300; ++step) {
      records.point({1.0e-3 * step, 2.0e-3 * ray, 0.1 * step, 1.0e3, 2.0e3, 5.9e6, 100.0, -12.5, 0.5, 1.0e-8 * step});
    }
    records.end();
    writer.put_ray(session, pass, records);
  }
  writer.end_set(session, pass, 1000);
  for (double v : {0.1, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1.0, 0.0}) {
    session.units.write_real(channel::ray_coordinates, ++pass.ray_record_count, v);
  }
  session.units.flush(channel::ray_coordinates);
  RayCoordinatesReader reader;
  long long points = 0;
  for (auto _ : state) {
    reader.begin_set(pass);
    PreviousRay ray;
    SetEndBlocks blocks;  // the blocks after the set end are read and dropped
    while (reader.next_ray(session, pass, ray, blocks)) points += static_cast<long long>(ray.points.size());
    benchmark::DoNotOptimize(pass.set_ray_count);
  }
  state.counters["points_per_s"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsRate);
  session.units.close_all();
}
BENCHMARK(BM_PreviousRaysRead)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
