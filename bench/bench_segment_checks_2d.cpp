// bench-libs: geometry2d geometry3d records3d common
// The segment checks of tyx2d before the charge solution on a full segment
// table: three plane electrodes in a row (strips, planar symmetry) in the
// quadrant x > 0, z > 0 with the planes x = 0 and z = 0 as planes of
// reflection, so that each segment is tried against four images. 1500
// segments, the middle electrode cut more finely. Reports the overlap and
// nearness scan and the mirrored-segment check, each with the tree search
// and with the pairwise scan it replaces.
#include <benchmark/benchmark.h>

#include "common/session.hpp"
#include "common/whole_numbers.hpp"
#include "geometry2d/segment_checks_2d.hpp"
#include "geometry2d/segment_subdivision.hpp"

namespace {

using namespace tyx;
using namespace tyx::geometry2d;
using tyx::Session;

struct Strips {
  Session session;
  ElectrodeInputRecords records;
  int n = 0;

  void plate(int i, double z1, double z2, int N) {
    geometry2d::SegmentRecord& r = records.segments[i];
    r(el::type_code) = electrode_type::straight;
    r(el::first_end) = 5.0;
    r(el::first_end + 1) = z1;
    r(el::second_end) = 5.0;
    r(el::second_end + 1) = z2;
    r(el::first_voltage) = stored(i);
    r(el::second_voltage) = stored(i);
    r(el::position) = stored(i);
    r(el::subdivisions) = stored(N);
    r(el::subdivision_type) = 1.0;
    r(el::radius) = straight_radius;
  }

  // Plates 9 mm long at x = 5 mm, 1 mm apart along z.
  Strips() {
    records.geometry_kind = 'p';
    records.prepare_run();
    plate(1, 1.0, 10.0, 400);
    plate(2, 11.0, 20.0, 700);
    plate(3, 21.0, 30.0, 400);
    SUBDIV_SEG(session, records, 3, n, 300.0);
  }
};

constexpr std::array<int, 2> both_planes{2, 2};

OverlapScan2d scan_settings() {
  OverlapScan2d s;
  s.image_count = both_planes;
  return s;
}

void BM_OverlapScanTree(benchmark::State& state) {
  const Strips s;
  for (auto _ : state) {
    const OverlapFindings2d f = find_overlaps_2d(s.records.segments, s.n, scan_settings());
    benchmark::DoNotOptimize(f.near_count);
  }
  state.counters["segments"] = s.n;
}

void BM_OverlapScanPairwise(benchmark::State& state) {
  const Strips s;
  for (auto _ : state) {
    const OverlapFindings2d f = find_overlaps_2d_pairwise(s.records.segments, s.n, scan_settings());
    benchmark::DoNotOptimize(f.near_count);
  }
  state.counters["segments"] = s.n;
}

void BM_MirroredTree(benchmark::State& state) {
  const Strips s;
  for (auto _ : state) benchmark::DoNotOptimize(find_mirrored_2d(s.records.segments, s.n, both_planes));
}

void BM_MirroredPairwise(benchmark::State& state) {
  const Strips s;
  for (auto _ : state) benchmark::DoNotOptimize(find_mirrored_2d_pairwise(s.records.segments, s.n, both_planes));
}

// The whole of both checks as the charge solution runs them.
void BM_BothChecks(benchmark::State& state) {
  Strips s;
  for (auto _ : state) {
    CHECK_MIRRORED_SEGS(s.session, s.records, s.n, {1, 1});
    TEST_OVERLAP(s.session, s.records, s.n, "strips.dat", {1, 1}, 0, 0);
  }
  state.counters["segments"] = s.n;
}

void BM_SearchesAgree(benchmark::State& state) {
  const Strips s;
  for (auto _ : state) {
    const OverlapFindings2d a = find_overlaps_2d(s.records.segments, s.n, scan_settings());
    const OverlapFindings2d b = find_overlaps_2d_pairwise(s.records.segments, s.n, scan_settings());
    if (a.i != b.i || a.j != b.j || a.near_count != b.near_count ||
        find_mirrored_2d(s.records.segments, s.n, both_planes) !=
            find_mirrored_2d_pairwise(s.records.segments, s.n, both_planes))
      state.SkipWithError("tree and pairwise searches differ");
  }
}

BENCHMARK(BM_OverlapScanTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapScanPairwise)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MirroredTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MirroredPairwise)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BothChecks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchesAgree)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
