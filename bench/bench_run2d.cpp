// bench-libs: run2d fields2d geometry2d records3d common
// The two hot loops of tyx2d's run driver on a full table: the reload of
// 1500 segments and the unit charges of 187 voltages from the binary file
// (1 + 25 x 1500 + 1500 x 187 = 318001 records), and the superposition of
// the segment charges for 187 voltages (280500 multiply-adds). Items per
// second are records read, and multiply-adds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/session.hpp"
#include "run2d/binary_reload_2d.hpp"
#include "run2d/segment_charges_2d.hpp"

namespace {

using namespace tyx;

constexpr int segments = 1500;
constexpr int voltages = 187;

void BM_BinaryReload(benchmark::State& bench) {
  Session session;
  const std::string path = (std::filesystem::temp_directory_path() / "tyx-bench-run2d.yxx").string();
  const fio::OpenOptions direct{fio::OpenStatus::replace, fio::Position::asis, fio::Access::direct, 8};
  session.units.open(channel::binary, path, direct);
  const long long records = 1 + 25LL * segments + static_cast<long long>(segments) * voltages;
  session.units.write_real(channel::binary, 1, segments + 0.1);
  for (long long r = 2; r <= records; ++r) session.units.write_real(channel::binary, r, 1.0e-3 * (r % 97));
  session.units.flush(channel::binary);
  geometry2d::SegmentTable table;
  fields2d::UnitChargeSets2d charges;
  for (auto _ : bench) {
    const run2d::BinaryReload2d loaded =
        run2d::reload_binary_file_2d(session, channel::binary, voltages, table, charges, {});
    benchmark::DoNotOptimize(loaded.segment_count);
  }
  bench.SetItemsProcessed(bench.iterations() * records);
  session.units.close(channel::binary, fio::CloseStatus::del);
}
BENCHMARK(BM_BinaryReload)->Unit(benchmark::kMillisecond);

void BM_Superposition(benchmark::State& bench) {
  fields2d::UnitChargeSets2d U;
  for (int v = 1; v <= voltages; ++v)
    for (int i = 1; i <= segments; ++i) U(i, v) = 1.0e-6 * ((i * 31 + v * 7) % 101 - 50);
  AppliedVoltages a;
  for (int v = 1; v <= voltages; ++v) a.voltage(v) = 10.0 * v;
  std::vector<double> q(segments);
  for (auto _ : bench) {
    benchmark::DoNotOptimize(run2d::superpose_unit_charges(U, a, voltages, q));
  }
  bench.SetItemsProcessed(bench.iterations() * static_cast<long long>(segments) * voltages);
}
BENCHMARK(BM_Superposition)->Unit(benchmark::kMicrosecond);

}  // namespace
