// bench-libs: fields3d geometry3d common
//
// The dielectric recalculation.
//
// The problem: a conducting sphere of radius 1 mm at 1 V inside a
// dielectric shell (relative permittivity 4) out to 2 mm, an octant of each
// with the three planes of reflection symmetry, on the number of threads of
// the second argument. The first argument is the number of segments of the
// shell's octant; the conductor's has 512. (Octants are cut into a power of
// 2 segments: 512 + 512 = 1024 segments in all, 512 + 2048 = 2560; 1024 +
// 2048 would pass the 2990 the pieces of the recalculation leave room for.)
//
// BM_DielectricRows: the rows of the charge matrix as the recalculation
// builds them (the linear charge model on, every pair of an interface row
// near at the dielectric inaccuracy 1e-11, every source in 9 pieces).
// Counters: "contributions" = the piece contributions per second (one
// piece's field at one quadrature point of the row's segment and one
// reflection image), "per_thread" the same over the threads. (The time
// includes the conductor rows, about 2 percent of it.)
//
// BM_ShellRecalculation: the whole charge solution with the recalculation:
// CALC_CHARGE, SETUP_NEIGHBOURS and RECALC_CHARGE for one voltage.
//
// BM_SetupNeighbours: the neighbour search alone, of the shell with six
// further shells about it (512 + 2048 + 256 + 128 + 32 + 16 + 8 = 3000
// segments).
//
// BM_ShellAccuracy: not a speed figure. The conductor (radius 1) and the
// shell (out to 2, permittivity 4) with the same number of segments an
// octant (the first argument), both radii raised by the inscribing
// correction 0.375 a / R^2 of a segment of area a; the second argument 1
// for the recalculation (dielectric inaccuracy 1e-11), 0 for averaged rows
// alone (1e-3). Counters: the conductor's and the interface's charges off
// the closed form, in percent, and the interface rows' curvature factor.
//
// BM_UniformSphereRows: not a speed figure either. The shell's interface
// alone, uniformly charged: the normal field of the rows, summed over the
// surface, against Gauss's law (sigma / (2 eps0) times the area), in
// percent; first order in the segments' size.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>

#include <string_view>
#include <vector>

#include "common/constants.hpp"
#include "common/whole_numbers.hpp"
#include "fields3d/charge_matrix.hpp"
#include "fields3d/charge_matrix_parts.hpp"
#include "fields3d/dielectric_recalculation.hpp"
#include "fields3d/field_at_point.hpp"
#include "fields3d/linear_charges.hpp"
#include "fields3d/matrix_storage.hpp"
#include "geometry3d/final_subdivision.hpp"

namespace {

using namespace tyx;

struct Shell {
  Session session;
  PrimarySegmentTable primaries;
  CurvatureTable curvature;
  SegmentTable segments;
  GeometryRunState geometry;
  SolidElectrodes solids;
  SubdivisionMemory subdivision_memory;
  FieldRecords records;
  SegmentCache cache;
  NeighbourServices services;
  ChargeSolution charge;
  ChargeRunSettings run;
  ChargeSolutionContext ctx{session, primaries, curvature, segments, geometry, solids,
                            subdivision_memory, records, cache, services, charge, run};
  std::array<int, 4> planes{1, 1, 1, 0};
  int n = 0;

  // conductor: the conductor's segments an octant; inscribed: radii raised
  // so that the flat segments have the sphere's area.
  explicit Shell(int per, const std::vector<int>& more_shells = {}, int conductor = 512, bool inscribed = false) {
    session.units.attach_sink(channel::info_box, [](std::string_view) {});
    geometry.near_surface_correction = 0;
    solids.in_use = 0;
    records.general.charge_inaccuracy = 1.0e-7;
    records.general.potential_inaccuracy = 3.0e-7;
    records.general.dielectric_inaccuracy = 1.0e-11;
    records.charge_options.dielectric_recalculation = 1;
    records.charge_options.zero_total_charge = 'n';
    for (int p = 0; p < 4; ++p) geometry.reflection.set_plane(p, planes[static_cast<std::size_t>(p)]);
    const auto radius = [inscribed](double R, int count) {
      return inscribed ? (1.0 + 0.375 * (4.0 * pi / (8.0 * count))) * R : R;
    };
    octant(1, radius(1.0, conductor), conductor, 3000, 1);
    std::vector<int> shells{per};
    shells.insert(shells.end(), more_shells.begin(), more_shells.end());
    int k = 1;
    for (const int count : shells) {
      ++k;
      PrimarySegmentRecord& p = octant(k, radius(k, count), count, 3001 - k, k);
      p(prim::voltage1) = stored(-1);
      p(prim::voltage2) = stored(-2);  // the reference point (the centre) in the first medium
      p(prim::application1) = 4.0;
      p(prim::application2) = 1.0;
      p.set_vec(prim::reference_point, Vec3{});
    }
    n = ELEC_DIV(session, primaries, curvature, segments, k, 0);
  }

  PrimarySegmentRecord& octant(int k, double R, int per, int row, int electrode) {
    curvature[row](curv::radius_or_angle) = -R;
    curvature[row].set_vec(curv::point1, Vec3{});
    PrimarySegmentRecord& p = primaries[k];
    p(prim::type_code) = stored(segment_type::spherical_triangle);
    p.set_vec(prim::corner1, {R, 0, 0});
    p.set_vec(prim::corner2, {0, R, 0});
    p.set_vec(prim::corner3, {0, 0, R});
    p(prim::voltage1) = stored(1);
    p(prim::voltage2) = stored(1);
    p(prim::subdivision_code) = per + 0.01;
    p(prim::curvature_row) = stored(row);
    p(prim::colour) = stored_count(1);
    p(prim::curvature_radius) = R / 2.0;
    p(prim::electrode_number) = stored(electrode);
    p(prim::thinness_sign) = 1.0;
    p(prim::gradient_direction) = 1.1;
    return p;
  }
};

void BM_DielectricRows(benchmark::State& state) {
  Shell shell(static_cast<int>(state.range(0)));
  const int threads = static_cast<int>(state.range(1));
  omp_set_num_threads(threads);
  const int n = shell.n;
  const int conductors = 512;
  shell.records.conductor_segments = conductors;
  shell.records.number_of_final_segments = n;
  shell.charge.linear_charge_segments = n;
  SETUP_NEIGHBOURS(shell.session, shell.segments, shell.geometry.reflection, n, shell.records.eval.neighbours);
  // A model from densities that vary across the sphere, so that the pieces'
  // shares are not all equal.
  std::vector<double> charges(SegmentTable::max_segments, 0.0);
  for (int i = 1; i <= n; ++i)
    charges[static_cast<std::size_t>(i - 1)] =
        shell.segments[i](seg::area) * (1.0 + 0.5 * shell.segments[i].vec(seg::centre).z);
  SETUP_LINEAR_CHARGES(shell.segments, shell.geometry.reflection, n, charges, shell.records.eval.neighbours,
                       shell.records.eval.linear_charges);
  shell.records.eval.linear_charges_on = 1;
  const std::vector<double> unit(SegmentTable::max_segments, 1.0);
  MatrixStorage storage(static_cast<std::size_t>(n) * n);
  for (auto _ : state) {
    build_matrix(shell.ctx, nullptr, storage.span(), n, n, conductors, unit);
    benchmark::ClobberMemory();
  }
  // Every interface row: each source in 8 images but the row's own identity
  // image, 7 quadrature points, 9 pieces.
  const double per_build = static_cast<double>(n - conductors) * (8.0 * n - 1.0) * 7.0 * 9.0;
  state.counters["segments"] = n;
  state.counters["contributions"] =
      benchmark::Counter(per_build, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["per_thread"] =
      benchmark::Counter(per_build / threads, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ShellRecalculation(benchmark::State& state) {
  Shell shell(static_cast<int>(state.range(0)));
  omp_set_num_threads(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    CALC_CHARGE(shell.ctx, shell.n, shell.planes, 1, -2, 1);
    SETUP_NEIGHBOURS(shell.session, shell.segments, shell.geometry.reflection, shell.charge.linear_charge_segments,
                     shell.records.eval.neighbours);
    RECALC_CHARGE(shell.ctx, shell.n, 1, -2, {});
    benchmark::ClobberMemory();
  }
  state.counters["segments"] = shell.n;
}

void BM_SetupNeighbours(benchmark::State& state) {
  Shell shell(static_cast<int>(state.range(0)), {256, 128, 32, 16, 8});
  omp_set_num_threads(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    SETUP_NEIGHBOURS(shell.session, shell.segments, shell.geometry.reflection, shell.n, shell.records.eval.neighbours);
    benchmark::ClobberMemory();
  }
  state.counters["segments"] = shell.n;
}

}  // namespace

void BM_ShellAccuracy(benchmark::State& state) {
  const int per = static_cast<int>(state.range(0));
  const bool recalculation = state.range(1) != 0;
  Shell shell(per, {}, per, true);
  omp_set_num_threads(4);
  shell.records.general.dielectric_inaccuracy = recalculation ? 1.0e-11 : 1.0e-3;
  shell.records.charge_options.dielectric_recalculation = recalculation ? 1 : 0;
  for (auto _ : state) {
    CALC_CHARGE(shell.ctx, shell.n, shell.planes, 1, -2, 1);
    if (recalculation) {
      SETUP_NEIGHBOURS(shell.session, shell.segments, shell.geometry.reflection,
                       shell.charge.linear_charge_segments, shell.records.eval.neighbours);
      RECALC_CHARGE(shell.ctx, shell.n, 1, -2, {});
    }
    benchmark::ClobberMemory();
  }
  // Q = 4 pi eps0 V / ((1/eps)(1/a - 1/b) + 1/b); the conductor carries
  // Q / eps, the interface Q (1 - 1/eps).
  const double eps = 4.0;
  const double Q = 1.0 / ((1.0 / eps) * (1.0 - 0.5) + 0.5) / coulomb_factor;
  double conductor = 0.0, interface = 0.0;
  for (int i = 1; i <= shell.n; ++i) (i <= per ? conductor : interface) += 8.0 * shell.charge.unit_charges(i, 1);
  state.counters["conductor_pct"] = 100.0 * (conductor / (Q / eps) - 1.0);
  state.counters["interface_pct"] = 100.0 * (interface / (Q * (1.0 - 1.0 / eps)) - 1.0);
  state.counters["curvature_factor"] = interface_curvature_factor(shell.segments[shell.n], shell.curvature, 0);
}

void BM_UniformSphereRows(benchmark::State& state) {
  const int per = static_cast<int>(state.range(0));
  Shell shell(per, {}, per, true);
  omp_set_num_threads(1);
  shell.records.general.dielectric_inaccuracy = 1.0e-11;
  shell.records.charge_options.dielectric_recalculation = 0;
  shell.records.conductor_segments = per;
  shell.geometry.dielectric_present = 1;
  const int n = shell.n;
  std::vector<double> q(SegmentTable::max_segments, 0.0);
  for (int j = per + 1; j <= n; ++j) q[static_cast<std::size_t>(j - 1)] = shell.segments[j](seg::area);
  FieldContext field = shell.ctx.field();
  double deficit = 0.0;
  for (auto _ : state) {
    double area = 0.0, flux = 0.0;
    for (int k = per + 1; k <= n; ++k) {
      const SegmentRecord& s = shell.segments[k];
      Vec3 E{};
      for (int j = per + 1; j <= n; ++j) E += CALC_E(field, s.vec(seg::centre), n, q, 0, j, j == k ? 1 : 0, k);
      area += s(seg::area);
      flux += s(seg::area) * dot(s.vec(seg::normal), E);
    }
    deficit = 1.0 - flux / (sheet_field_factor * area);
  }
  state.counters["gauss_deficit_pct"] = 100.0 * deficit;
}

BENCHMARK(BM_DielectricRows)
    ->Args({512, 1})
    ->Args({512, 8})
    ->Args({2048, 1})
    ->Args({2048, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_ShellRecalculation)
    ->Args({512, 8})
    ->Args({2048, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_SetupNeighbours)->Args({2048, 1})->Args({2048, 8})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShellAccuracy)
    ->Args({64, 0})
    ->Args({64, 1})
    ->Args({128, 1})
    ->Args({256, 0})
    ->Args({256, 1})
    ->Args({512, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_UniformSphereRows)->Arg(64)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->Iterations(1);
