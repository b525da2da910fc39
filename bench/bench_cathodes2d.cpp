// bench-libs: run2d rays2d fields2d geometry2d records3d common OpenMP::OpenMP_CXX
// The set-up of a 200-segment thermionic cathode of tyx2d (a convex cap of
// ring segments with thermal starts: the lines, the curvatures, 6 virtual
// segments per cathode segment) and the first-pass Langmuir currents of its
// 200 rays, the work a Langmuir cathode adds to a tracing pass.
//
// And the whole first pass through TRAJINT against the same pass of a
// fixed-current source: the Langmuir cap ("the": set-up, start potentials,
// currents, 200 thermal rays traced) and the same 200 rays given as
// individual non-meridional rays with fixed currents ("non"), both in the
// field sums of the cap's 200 ring segments and a 50-segment anode disc.
// The argument is the thread count; the ratio of the two is the cost of the
// cathode.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <omp.h>

#include <memory>

#include "bench/ring_segments_2d.hpp"
#include "common/constants.hpp"
#include "emission/xi_eta_table.hpp"
#include "fields2d/ring_segment_kernels.hpp"
#include "rays2d/trajint2d.hpp"
#include "rays3d/tracer_frame.hpp"
#include "run2d/cathode_laws_2d.hpp"
#include "run2d/cathode_setup_2d.hpp"

namespace {

using namespace tyx;
using namespace tyx::run2d;
namespace el = geometry2d::el;

// Arguments of the table whose values are in bench_xi, paired by index: element 28 is 0 in both,
// and 1.0 here belongs to 2.3522 there. Both arrays rise throughout, and the spacing is closest
// (0.05) around zero. An entry added to one needs its partner at the same place in the other.
constexpr std::array<double, 68> bench_eta{
    -3.4, -3.2, -3.0, -2.8, -2.6, -2.4, -2.2, -2.0, -1.8, -1.6, -1.4, -1.2, -1.1, -1.0, -0.9, -0.8, -0.7,
    -0.6, -0.5, -0.45, -0.4, -0.35, -0.3, -0.25, -0.2, -0.15, -0.1, -0.05, 0.0, 0.05, 0.1, 0.15, 0.2, 0.25,
    0.3, 0.35, 0.4, 0.45, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.4, 1.6, 1.8, 2.0, 2.2, 2.4,
    2.6, 2.8, 3.0, 3.2, 3.4, 3.6, 3.8, 4.0, 4.5, 5.0, 5.5, 6.0, 6.5, 7.0, 7.5, 8.0};
constexpr std::array<double, 68> bench_xi{
    -2.293, -2.265, -2.2338, -2.199, -2.1602, -2.1168, -2.0681, -2.0134, -1.9515, -1.8813, -1.8009, -1.7081,
    -1.6561, -1.5996, -1.538, -1.4704, -1.3956, -1.312, -1.2173, -1.1648, -1.1081, -1.0464, -0.9785, -0.9028,
    -0.817, -0.7167, -0.5941, -0.4281, 0.0, 0.4657, 0.6693, 0.8296, 0.9674, 1.0909, 1.2042, 1.3098,
    1.4092, 1.5035, 1.5936, 1.7636, 1.9224, 2.0725, 2.2154, 2.3522, 2.4839, 2.611, 2.8539, 3.0842,
    3.304, 3.5151, 3.7187, 3.9158, 4.1071, 4.2934, 4.475, 4.6524, 4.8261, 4.9963, 5.1634, 5.3274,
    5.7259, 6.1098, 6.4811, 6.8416, 7.1924, 7.5345, 7.869, 8.1963};

// Random numbers that are the same in every run, so that two timings cover the same thermal
// starts.
class BenchRandom : public CathodeRandom {
 public:
  // The offset keeps the seed from going negative for values down to -40000, before the cast to
  // unsigned: -1 becomes 39999.
  void seed(int value) override { engine.seed(static_cast<unsigned>(value + 40000)); }
  // A fixed seed stands in for the clock, which would make every run draw different starts.
  void seed_from_clock() override { engine.seed(7u); }
  // The lower limit keeps zero out of the draws, so that a logarithm of one stays finite.
  double uniform() override { return std::uniform_real_distribution<double>(1e-12, 1.0)(engine); }
  std::mt19937 engine;
};

constexpr int cathode_count = 200;

// The records of a cathode set-up in a batch run, for electrons.
struct ElectronCathodeRecords {
  Session session;
  run2d::CathodeData cathode;
  ParticleConstants constants;
  ParticleSettings particle;
  geometry2d::SegmentTable segments;
  BenchRandom random;
  std::vector<double> charge_mass = std::vector<double>(6000, 0.0);
  // Built from the members above it. Members are constructed in the order of their declaration, so
  // this one has to stay below all of them.
  CathodeSetupRecords2D records{session, cathode, constants, particle, segments, random};

  ElectronCathodeRecords() {
    records.batch_mode = 1;
    records.ray_charge_mass = charge_mass;
    constants.particle_mass = electron_mass;
    constants.charge_number = -1.0;
    const double a = 1.758805e11;
    particle.charge_sign = -1.0;
    particle.cathode_factor_1 = 1.0 / (8.987552e9 * 28.274337);
    // Uses the factor of the line before, so the order counts. The first factor is about
    // 3.935e-12, and sqrt(2 a) is about 5.931e5, which gives about 2.334e-3 here.
    particle.cathode_factor_2 = std::sqrt(2.0 * a) * particle.cathode_factor_1 * 1000.0;
    particle.cathode_factor_3 = std::pow(a, -0.25) * 266036.12 / 31.6227766;
    particle.cathode_factor_4 = std::sqrt(6.28318 / a);
  }
};

struct CapSetting : ElectronCathodeRecords {
  std::vector<double> ray_start = std::vector<double>(6 * 3000, 0.0);
  std::vector<double> potentials = std::vector<double>(3000, 0.0);
  std::vector<double> voltages{0.0, 1000.0};
  std::string path;

  CapSetting() {
    // A cap of radius 10 mm from the axis to 60 degrees, in arcs.
    for (int i = 1; i <= cathode_count; ++i) {
      // Each segment covers 60 / 200 = 0.3 degrees: segment 1 runs from 0 to 0.3 with its middle
      // at 0.15, segment 200 ends at 60 degrees, at r = 8.66 and z = 5. The angles come from i and
      // are not summed up, so the end of one segment and the start of the next are the same number
      // and the cap has no gaps.
      const double a1 = (i - 1) * (pi / 3.0) / cathode_count;
      const double a2 = i * (pi / 3.0) / cathode_count;
      const double am = 0.5 * (a1 + a2);
      geometry2d::SegmentRecord& s = segments[i];
      s(el::type_code) = 2.1;
      s(el::first_end) = 10.0 * std::sin(a1);
      s(el::first_end + 1) = 10.0 * std::cos(a1);
      s(el::second_end) = 10.0 * std::sin(a2);
      s(el::second_end + 1) = 10.0 * std::cos(a2);
      s(el::mid_point) = 10.0 * std::sin(am);
      s(el::mid_point + 1) = 10.0 * std::cos(am);
      // The length along the arc, about 0.0524 mm, not the chord between the ends.
      s(el::length) = 10.0 * (a2 - a1);
      s(el::first_voltage) = s(el::second_voltage) = 1.1;
      s(el::position) = 1.1;
      s(el::radius) = 10.0;
    }
    // The anode is a single segment, a disc of radius 10 mm at z = 30, stored directly after the
    // cathode. The calls below therefore pass cathode_count + 1 as the number of segments.
    geometry2d::SegmentRecord& anode = segments[cathode_count + 1];
    anode(el::first_end + 1) = anode(el::second_end + 1) = 30.0;
    anode(el::second_end) = 10.0;
    anode(el::length) = 10.0;
    anode(el::mid_point) = 5.0;
    anode(el::first_voltage) = anode(el::second_voltage) = 2.1;
    anode(el::position) = 2.1;
    path = "bench_cathodes2d_set.dat";
    std::FILE* f = std::fopen(path.c_str(), "w");
    // The input CATHODE_TRAJ reads through the input channel. The keyword "the" is not in it,
    // because set_up hands it over as an argument; the file of TracedCap, read through TRAJINT,
    // begins with it.
    std::fputs("-1 1500 2.5 60\ni 0 0\n0.15     s\n0.5 6\n", f);
    std::fclose(f);
    cathode.cathode_present = cathode.thermionic_cathode = 1;
  }

  ~CapSetting() { std::remove(path.c_str()); }

  // Performs one complete set-up. The ray count and the virtual count start from zero at each call
  // and are dropped afterwards; what later steps use stays in ray_start, potentials and the
  // cathode records. The opening and reading of the small file are part of the time measured.
  void set_up() {
    session.units.open(channel::input_data, path);
    int rays = 0;
    int virtual_count = 0;
    CATHODE_TRAJ(records, 'c', rays, ray_start, 10.0, virtual_count, cathode_count + 1, voltages, potentials, -1,
                 "the");
  }
};

void LangmuirCathodeSetUp2D(benchmark::State& state) {
  CapSetting s;
  for (auto _ : state) {
    s.set_up();
    benchmark::DoNotOptimize(s.ray_start.data());
  }
}
BENCHMARK(LangmuirCathodeSetUp2D)->Unit(benchmark::kMicrosecond);

// The set-up is done once, before the loop, since the current law works on the cathode records it
// fills. The time reported is that of one sweep over all 200 rays, not of one ray.
void LangmuirFirstPassCurrents2D(benchmark::State& state) {
  CapSetting s;
  s.set_up();
  const LangmuirPackage package{s.session, bench_eta, bench_xi};
  run2d::CathodeUserBlock2D block;
  EmissionRecords2D laws{s.session, s.cathode, s.particle, s.constants, s.segments, package, block, {}};
  std::vector<double> charges(1500, 0.0);
  std::vector<double> times(3000, 0.0);
  std::vector<int> ends(3000, 0);
  for (auto _ : state) {
    for (int k = 1; k <= cathode_count; ++k) {
      // Current and minimum are set back for every ray, so that no call sees the result of the
      // previous one.
      double current = 0.0, Vmin = 0.0;
      int inside = 0, flag = 0;
      // The literals can be read from the call in CapPass, which passes the same arguments by
      // name: 60.0 is the potential difference, -1e5 the current guess, 1e-3 the inaccuracy ratio
      // and 0.1 the initial energy. Rays are numbered from 1, their start times from index 0.
      LANGMUIR_J(laws, k, cathode_count + 1, current, Vmin, charges, 60.0, -1e5, 1e-3, inside, 'b', 0.1,
                 times[static_cast<std::size_t>(k - 1)], 0, ends, flag);
      benchmark::DoNotOptimize(current);
    }
  }
}
BENCHMARK(LangmuirFirstPassCurrents2D)->Unit(benchmark::kMicrosecond);

// ---- The first pass of the Langmuir cap against a fixed-current source.

constexpr int anode_count = 50;

// The cap as straight ring segments (r = 10 sin a, z = 10 cos a, a to 60
// degrees, reference point at the centre) and a disc anode at z = 30, with
// charges that pull electrons off the cap: -1e-4 per mm on the cap, +1e-4 on
// the anode.
struct TracedCap : ElectronCathodeRecords {
  fields2d::AccuracyThresholds thresholds = fields2d::accuracy_thresholds(3e-5, 1e-7);
  fields2d::GaussThreePointTable gauss;
  std::vector<double> charges;
  std::vector<double> law_times = std::vector<double>(3000, 0.0);
  std::vector<double> voltages{0.0, 1000.0};
  const LangmuirPackage package{session, xi_eta_arguments, xi_eta_values};
  run2d::CathodeUserBlock2D block;
  std::string cap_path = "bench_cathodes2d_cap.dat", set_path = "bench_cathodes2d_fixed.dat";
  int n = cathode_count + anode_count;

  // Lays out cap and anode in one table: segments 1 to 200 are the cap and 201 to 250 the anode. j
  // is raised before each use because the table counts from 1. The input file and the two output
  // channels that a tracing pass needs are opened here as well and serve all passes.
  TracedCap() {
    int j = 0;
    for (int i = 1; i <= cathode_count; ++i) {
      const double a1 = (i - 1) * (pi / 3.0) / cathode_count, a2 = i * (pi / 3.0) / cathode_count;
      bench2d::put_segment(segments, ++j, 10.0 * std::sin(a1), 10.0 * std::cos(a1), 10.0 * std::sin(a2),
                           10.0 * std::cos(a2), false);
      segments[j](el::first_voltage) = segments[j](el::second_voltage) = 1.1;
      segments[j](el::position) = 1.1;
      // The pieces are straight chords here, so they get a huge radius and not the 10 mm of the
      // cap itself.
      segments[j](el::radius) = 1e10;
    }
    for (int i = 1; i <= anode_count; ++i) {
      // Fifty rings, each 0.4 mm wide, make a disc of radius 20 mm.
      bench2d::put_segment(segments, ++j, 0.4 * (i - 1), 30.0, 0.4 * i, 30.0, false);
      segments[j](el::first_voltage) = segments[j](el::second_voltage) = 2.1;
      segments[j](el::position) = 2.1;
      segments[j](el::radius) = 1e10;
    }
    charges.assign(1500, 0.0);
    // Charge per length times length, so a segment's charge depends on its size: about -5.2e-6 for
    // a cap segment of 0.052 mm and 4e-5 for an anode ring of 0.4 mm. The charges count from 0 and
    // the segments from 1, hence the i - 1.
    for (int i = 1; i <= n; ++i) charges[static_cast<std::size_t>(i - 1)] = (i <= cathode_count ? -1e-4 : 1e-4) * segments[i](el::length);
    std::FILE* f = std::fopen(cap_path.c_str(), "w");
    std::fputs("the\n200 1500 2.5 60\ni 0 0\n0.15     s\n0.5 6\n", f);
    std::fclose(f);
    session.units.open(channel::ray_output, "bench_cathodes2d.out", {fio::OpenStatus::replace});
    session.units.open(channel::ray_coordinates, "bench_cathodes2d.yzz",
                       {fio::OpenStatus::replace, fio::Position::asis, fio::Access::direct, 8});
  }
  ~TracedCap() {
    // The channels are closed before their files are removed. The files lie in the current
    // directory, so nothing else clears them away.
    session.units.close_all();
    for (const char* p : {"bench_cathodes2d.out", "bench_cathodes2d.yzz"}) std::remove(p);
    std::remove(cap_path.c_str());
    std::remove(set_path.c_str());
  }
};

// The field of the fixed charges, summed directly over all segments at every call. It holds only
// references to the cap's tables, so the cap must outlive it. The time argument is ignored, as the
// charges do not change.
class CapField : public rays2d::RayFieldSource2D {
 public:
  explicit CapField(const TracedCap& c) : c_(c), in_{c.segments, c.thresholds, c.gauss, 0.0} {}
  double potential(double r, double z, double) override {
    return bench2d::ring_charges_potential(in_, c_.charges, c_.n, r, z);
  }
  std::array<double, 2> electric_field(double r, double z, double) override {
    std::array<double, 2> E{0.0, 0.0};
    for (int j = 1; j <= c_.n; ++j) {
      // Starts from zero for each segment, so nothing is carried over from the one before. The
      // segment's contribution is weighted with its charge, and the constant factor is applied
      // once, to the finished sum.
      std::array<double, 2> e{0.0, 0.0};
      fields2d::FIELD_CYL(in_, r, z, r * r, e, j);
      E[0] += c_.charges[static_cast<std::size_t>(j - 1)] * e[0];
      E[1] += c_.charges[static_cast<std::size_t>(j - 1)] * e[1];
    }
    return {coulomb_factor * E[0], coulomb_factor * E[1]};
  }
  double cathode_potential(double r, double z, double t, double) override { return potential(r, z, t); }

 private:
  const TracedCap& c_;
  fields2d::SegmentKernelInputs in_;
};

// One tracing pass with records of its own. The callbacks set in the constructor capture this, so
// an object must stay where it was built; a moved one would leave them pointing at the old place.
struct CapPass {
  TracedCap& cap;
  WindowlessTracerFrame frame;
  std::unique_ptr<rays2d::RaySetRecords> rays = std::make_unique<rays2d::RaySetRecords>();
  rays2d::RaySetCall call;
  rays2d::RaySources2D sources;
  CapField fields{cap};

  explicit CapPass(TracedCap& c) : cap(c) {
    call.segment_table = &cap.segments;
    // Every worker gets a field source of its own, all reading the same segments and charges of
    // the cap.
    call.make_worker_fields = [this] { return std::make_unique<CapField>(cap); };
    call.trace_in_parallel = true;
    call.voltages = cap.voltages;
    call.step_as_length = 1;
    call.step_length = 0.01;
    call.default_max_step = 0.5;
    call.final_time = 1.0;
    call.ray_limits[5] = 20.0;
    // The first three numbers give the planes z = 10.5 and z = 19, both between the top of the cap
    // at z = 10 and the anode at z = 30.
    call.test_planes = {{0.0, 1.0, 10.5, 0, 0, 0, 0, 0, 0, 0, -0.1}, {0.0, 1.0, 19.0, 0, 0, 0, 0, 0, 0, 0, -0.1}};
    call.print_level = -1;
    // Makes the cathode's rays and then copies the results from the cathode records into the ray
    // records, because the emission code and the tracer keep them in separate structures. The
    // cathode arrays count from 0 and the ray records from 1, so kk and k have to be kept apart.
    sources.cathode_traj = [this](Session& s, const std::string& keyword, int& count) {
      rays2d::CathodeState2D& cs = rays->cathode;
      run2d::CathodeData& c = cap.cathode;
      c.cathode_present = 1;
      c.thermionic_cathode = 1;
      // These pointers are set again in each pass, since every CapPass has new ray records while
      // the cap lives on. Left from an earlier pass, they would point to freed memory.
      cap.records.meridional_flag = &rays->meridional_flag;
      cap.records.nonmeridional_flag = &rays->nonmeridional_flag;
      int virtual_count = 0;
      CATHODE_TRAJ(cap.records, 'c', count, rays->ray_start.values(), 10.0, virtual_count, cap.n, cap.voltages,
                   std::span<double>(cs.surface_potential.data() + 1, rays2d::max_rays), -1, keyword);
      (void)s;
      for (int k = 1; k <= count; ++k) {
        const std::size_t kk = static_cast<std::size_t>(k - 1);
        cs.normals(1, k) = c.cathode_normals[kk][0];
        cs.normals(2, k) = c.cathode_normals[kk][1];
        for (int i = 1; i <= 3; ++i) cs.emission_record(i, k) = c.emission_velocities[kk][static_cast<std::size_t>(i - 1)];
      }
      cs.temperature = c.cathode_temperature;
      cs.work_function = c.cathode_work_function;
      cs.previous_max_density = c.initial_current_density;
      cs.thermal_velocities = c.thermal_start;
    };
    // Adapts the tracer's request for one ray to LANGMUIR_J. The current is written straight into
    // the request, the minimum is handed back in langmuir_value below, and the inside flag is
    // dropped.
    sources.langmuir_j = [this](Session& s, rays2d::CathodeRayEmission2D& e) {
      EmissionRecords2D laws{s, cap.cathode, cap.particle, cap.constants, cap.segments, cap.package, cap.block, {}};
      double minimum = 0.0;
      int inside = 0;
      LANGMUIR_J(laws, e.ray, cap.n, e.current, minimum, cap.charges, e.potential_difference, e.current_guess,
                 e.inaccuracy_ratio, inside, 'b', e.initial_energy,
                 rays->start_times[static_cast<std::size_t>(e.ray - 1)], 0, rays->ray_plot_end,
                 rays->ray_plane_flags(1, e.ray));
      e.langmuir_value = minimum;
    };
  }
  // The input channel is closed if an earlier pass left it open, so the given file is read from
  // its first line. The ray records are reset by start_run before TRAJINT fills them.
  void trace(const std::string& path) {
    Session& s = cap.session;
    if (s.units.is_open(channel::input_data)) s.units.close(channel::input_data);
    s.units.open(channel::input_data, path, {fio::OpenStatus::old});
    rays->start_run();
    TRAJINT(s, frame, *rays, call, fields, sources);
  }
};

// The fixed-current source: the cap's rays as they start, as "non" lines.
void write_fixed_rays(TracedCap& cap) {
  // Runs a whole cathode pass to obtain the starts and the currents; the file below merely records
  // them. The fixed source therefore carries the currents the Langmuir law found in that pass.
  CapPass p(cap);
  p.trace(cap.cap_path);
  const rays2d::RaySetRecords& r = *p.rays;
  std::FILE* f = std::fopen(cap.set_path.c_str(), "w");
  std::fputs("non\n", f);
  for (int k = 1; k <= r.ray_count; ++k) {
    // Seventeen significant digits bring each double back unchanged, so that both sources start
    // from the same numbers. The fifth is not stored in this form: it is the second start_phi
    // value multiplied by the first ray_start value.
    std::fprintf(f, "%.17g %.17g %.17g %.17g %.17g %.17g %.17g\n", r.ray_start(1, k), r.ray_start(2, k),
                 r.ray_start(3, k), r.ray_start(4, k), r.ray_start(1, k) * r.start_phi(2, k), r.ray_start(5, k),
                 r.ray_current(1, k));
  }
  std::fputs("last of this set of rays\n", f);
  std::fclose(f);
}

// The two variants differ only in the input file given to trace; cap, anode, charges and call
// settings are the same, which is what makes their ratio meaningful.
void FirstPass2D(benchmark::State& state, bool cathode) {
  const int threads = static_cast<int>(state.range(0));
  omp_set_num_threads(threads);
  TracedCap cap;
  // A batch run's session: the rays go side by side on the threads.
  cap.session.flags.batch_mode = 1;
  // Written in both variants and before the loop, so the extra cathode pass it takes does not
  // enter the time.
  write_fixed_rays(cap);
  for (auto _ : state) {
    // New ray records for every iteration, so each one is a first pass. Making them is part of the
    // time in both variants alike.
    CapPass p(cap);
    p.trace(cathode ? cap.cap_path : cap.set_path);
    if (cap.session.flags.abort_run != 0) state.SkipWithError("the pass stopped");
    benchmark::DoNotOptimize(p.rays->ray_count);
    int started = 0;
    // Counts the rays that really started. The figure reported is that of the last iteration, and
    // lets a reader see whether the two variants traced the same number of rays.
    for (int k = 1; k <= p.rays->ray_count; ++k) started += p.rays->ray_started[static_cast<std::size_t>(k - 1)];
    state.counters["rays_started"] = started;
  }
  // The thread count is a setting of the whole process, so it is put back to the number of
  // processors for the benchmarks that follow.
  omp_set_num_threads(omp_get_num_procs());
}
void LangmuirCapFirstPass2D(benchmark::State& state) { FirstPass2D(state, true); }
void FixedCurrentFirstPass2D(benchmark::State& state) { FirstPass2D(state, false); }
// Elapsed time is measured because with 8 threads the processor time of the main thread alone
// would leave out the work of the others.
BENCHMARK(LangmuirCapFirstPass2D)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FixedCurrentFirstPass2D)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
