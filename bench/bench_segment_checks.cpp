// bench-libs: geometry3d common
// The segment checks before the charge solution on a full segment table:
// three square tubes in a row (a lens of 3000 final segments in the quadrant
// x > 0, y > 0, with the planes x = 0 and y = 0 as planes of reflection, so
// each segment is tried against four images of every other). Reports the
// time of the overlap and nearness test and of the mirrored-segment check,
// with the tree search and with the pairwise search it replaces.
#include <benchmark/benchmark.h>

#include "common/session.hpp"
#include "common/whole_numbers.hpp"
#include "geometry3d/final_subdivision.hpp"
#include "geometry3d/segment_checks.hpp"

namespace {

using namespace tyx;

struct Lens {
  Session session;
  PrimarySegmentTable primaries;
  CurvatureTable curvature;
  SegmentTable segments;
  int nprim = 0;
  int n = 0;

  void wall(const Vec3& a, const Vec3& b, const Vec3& c, int electrode, int n_a, int n_b) {
    PrimarySegmentRecord& p = primaries[++nprim];
    p(prim::type_code) = stored(segment_type::flat_rectangle);
    p.set_vec(prim::corner1, a);
    p.set_vec(prim::corner2, b);
    p.set_vec(prim::corner3, c);
    p.set_vec(prim::corner4, a + c - b);
    p(prim::voltage1) = stored(electrode);
    p(prim::voltage2) = stored(electrode);
    p(prim::subdivision_code) = 1000.0 * n_a + n_b + 0.01;
    p(prim::curvature_row) = 0.1;
    p(prim::colour) = stored_count(electrode);
    p(prim::curvature_radius) = 1.0e10;
    p(prim::electrode_number) = stored(electrode);
    p(prim::thinness_sign) = 1.0;
    p(prim::gradient_direction) = 1.0;
  }

  // Tubes of half width 5 mm and length 10 mm, 1 mm apart along z; the middle
  // one cut more finely across, so that segment sizes differ.
  Lens() {
    const double a = 5.0;
    for (int t = 0; t < 3; ++t) {
      const double z0 = 11.0 * t;
      const double z1 = z0 + 10.0;
      const int across = t == 1 ? 20 : 10;
      const int along = t == 1 ? 25 : 50;
      wall({a, 0, z0}, {a, a, z0}, {a, a, z1}, t + 1, across, along);  // x = a
      wall({0, a, z0}, {a, a, z0}, {a, a, z1}, t + 1, across, along);  // y = a
    }
    n = ELEC_DIV(session, primaries, curvature, segments, nprim, 0);
  }
};

OverlapTestSettings lens_settings() {
  OverlapTestSettings s;
  s.image_count = {2, 2, 1, 1};
  return s;
}

void BM_OverlapTestTree(benchmark::State& state) {
  const Lens l;
  const OverlapTestSettings settings = lens_settings();
  for (auto _ : state) {
    const OverlapFindings f = find_overlaps(l.segments, l.n, settings);
    benchmark::DoNotOptimize(f.near_count);
  }
  state.counters["segments"] = l.n;
}

void BM_OverlapTestPairwise(benchmark::State& state) {
  const Lens l;
  const OverlapTestSettings settings = lens_settings();
  for (auto _ : state) {
    const OverlapFindings f = find_overlaps_pairwise(l.segments, l.n, settings);
    benchmark::DoNotOptimize(f.near_count);
  }
  state.counters["segments"] = l.n;
}

void BM_MirroredTree(benchmark::State& state) {
  const Lens l;
  for (auto _ : state) benchmark::DoNotOptimize(find_mirrored(l.segments, l.n, {2, 2, 1, 1}));
}

void BM_MirroredPairwise(benchmark::State& state) {
  const Lens l;
  for (auto _ : state) benchmark::DoNotOptimize(find_mirrored_pairwise(l.segments, l.n, {2, 2, 1, 1}));
}

// Both searches must agree on the lens (nothing touches, nothing too near).
void BM_SearchesAgree(benchmark::State& state) {
  const Lens l;
  const OverlapTestSettings settings = lens_settings();
  for (auto _ : state) {
    const OverlapFindings a = find_overlaps(l.segments, l.n, settings);
    const OverlapFindings b = find_overlaps_pairwise(l.segments, l.n, settings);
    if (a.line != b.line || a.near_count != b.near_count || a.i != b.i || a.j != b.j)
      state.SkipWithError("tree and pairwise searches differ");
  }
}

BENCHMARK(BM_OverlapTestTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapTestPairwise)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MirroredTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MirroredPairwise)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SearchesAgree)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
