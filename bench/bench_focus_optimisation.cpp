// bench-libs: run3d
// What a focus optimisation adds to its charge solution and its passes:
// - the superposition of the segment charges of a trial, 3000 segments x
//   500 voltages (1.5 million multiply-adds, the most a trial can need);
// - the size of focus of 100 rays (rms distance, one centre, the nearest
//   rays sorted);
// - a whole optimisation of 20 trials of 100 rays through the run driver on
//   two plates, with per-ray stages that trace nothing, so that what is
//   timed is the run loop itself: the window, the input read again and
//   positioned back, the charges, the size, the reports and the simplex.
// A trial's pass of 100 rays on 3000 segments takes about 9.5 s on one
// thread (bench_ray_tracing: 200 rays in 19 s), so 20 passes take about
// 190 s before the charge solution; the run loop's share is what these
// figures add to that.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "rays3d/ray_tracer.hpp"
#include "run3d/mainpr.hpp"
#include "run3d/run_loop.hpp"
#include "run3d/run_state.hpp"

namespace {

using namespace tyx;

void BM_SuperposeSegmentCharges(benchmark::State& bench) {
  auto state = std::make_unique<Run3DState>();
  state->values.number_of_segments = limits3d::max_segments;
  state->voltages.voltage_count = limits3d::max_voltages;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int k = 1; k <= limits3d::max_voltages; ++k) {
    state->voltages.voltage(k) = 100.0 * u(random);
    for (int s = 1; s <= limits3d::max_segments; ++s) state->unit_charges(s, k) = u(random);
  }
  for (auto _ : bench) {
    superpose_segment_charges(*state);
    benchmark::DoNotOptimize(state->values.segment_charges.data());
  }
  bench.counters["multiply_adds"] = static_cast<double>(limits3d::max_segments) * limits3d::max_voltages;
}
BENCHMARK(BM_SuperposeSegmentCharges)->Unit(benchmark::kMillisecond);

void BM_SizeFocus100Rays(benchmark::State& bench) {
  auto state = std::make_unique<Run3DState>();
  FocusSettings& f = state->focus;
  f.size_measure = 'r';
  f.centre_kind = 's';
  f.rays_considered = 80;
  f.maximum_distance = 1.0;
  f.penalty_factor = 2.0;
  f.variable_count = 2;
  RayPassState& p = state->pass;
  p.deposit_ray_count = 100;
  std::mt19937 random(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int i = 1; i <= 100; ++i) {
    for (int k = 1; k <= 3; ++k) p.final_ray_values(k, i) = u(random);
    p.final_ray_values(6, i) = 1.0;
  }
  Session session;
  for (auto _ : bench) {
    int calls = 0;
    benchmark::DoNotOptimize(SIZE_FOCUS(session, *state, calls));
  }
}
BENCHMARK(BM_SizeFocus100Rays)->Unit(benchmark::kMicrosecond);

// Per-ray stages that trace nothing: the 100 rays end at known points
// around the centre (0, 0, 40), nearer for voltages nearer (30, 60).
class PlacedRays : public RayTracer {
 public:
  void read_ray_line(Session&, TracerRecords& r, int ray, const std::string&, const std::string&) override {
    r.pass.set_ray_count = ray;
  }
  void trace_ray(Session&, TracerRecords&, const PassSettings&, PassTables&, TracedRay&, RunControlPoll&) override {}
  bool read_previous_ray(Session&, TracerRecords&, const PassSettings&, PassTables&, TracedRay&,
                         RunControlPoll&) override {
    return false;
  }
  void finish_pass(Session&, TracerRecords& r, const PassSettings&, PassTables&) override {
    RayPassState& p = r.pass;
    const double d = 0.01 * (std::abs(r.voltages.voltage(1) - 30.0) + std::abs(r.voltages.voltage(2) - 60.0)) + 0.1;
    p.deposit_ray_count = p.set_ray_count;
    for (int i = 1; i <= p.set_ray_count; ++i) {
      p.final_ray_values(1, i) = d * std::cos(0.1 * i);
      p.final_ray_values(2, i) = d * std::sin(0.1 * i);
      p.final_ray_values(3, i) = 40.0;
      p.deposit_ray_ends(i) = i;
    }
  }
};

std::string plates_with_focus() {
  std::string text =
      "Two parallel plates 5 mm apart\n"
      "plates.pro name of hidden output file, for processed data\n"
      "plates.ray  name of main ray output file, for ray data\n"
      "p      v  n/p/m/a for print level, cumulative, colour electrodes\n"
      "0 0 0 0   voltage reflection symmetries in x,y,z,x=y planes\n"
      "2     number of different voltages (time-independent)\n"
      "0.001  20    0   allowed consistency error, side/length ratio check, allow outside zs\n"
      "a  apply inscribing correction (a/s/n=always/sometimes/never)\n"
      "rez  rectangle, z=constant   lower plate\n"
      "0  z value of plane\n"
      "-10 -10      x,y of 1st end of diagonal\n"
      "10 10      x,y of 2nd end of diagonal\n"
      "  1  1  numbers of 2 applied voltages (can be same)\n"
      " 4    4      total nr of subdivs and 0, or subdivs in  x and y directions\n"
      "rez  rectangle, z=constant   upper plate\n"
      "5  z value of plane\n"
      "-10 -10      x,y of 1st end of diagonal\n"
      "10 10      x,y of 2nd end of diagonal\n"
      "  2  2  numbers of 2 applied voltages (can be same)\n"
      " 4    4      total nr of subdivs and 0, or subdivs in  x and y directions\n"
      "end of electrode information\n"
      "0     -1 0.5    final nmbr segs, nmbr steps, weight\n"
      "1e-07         n     0.001      Q inacc,non-0 total Q,improve matrix,import,diel inacc\n"
      "end of segment information\n"
      "1.0000000E+01       lower plate\n"
      "5.0000000E+01       upper plate\n"
      "n      no more magnetic fields from menu\n"
      "n n n        no more potentials and fields along a line\n"
      "start of ray information \n"
      "d      direct (d), or mesh (m) method and mesh spacing\n"
      "n    'n/p/m/a' for 'nearlyzero/partial/most/all' printing level, rho/radius\n"
      "-10 10    minimum and maximum x(mm) of screen 2D fields of view\n"
      "-10 10    minimum and maximum y\n"
      "0 50    minimum and maximum z \n"
      "0 0     minimum and maximum x(mm) of rays\n0 0     minimum and maximum y\n0 0     minimum and maximum z\n"
      "0 0    minimum and maximum vx(m/s) of rays\n0 0    minimum and maximum vy\n0 0    minimum and maximum vz\n"
      "+ y   direction of time, stop when ray first hits an electrode\n"
      "1   final time (ms) \n"
      "2           3           =max step length,interp pts\n"
      "0.001 0.0001  fractional inaccuracies for (1) ray tracing and (2) potentials and fields\n"
      "1    r        nr test planes,mult cross,iter foc,phase spc,scatt,quant,stp_tst\n"
      "0 0 1 40      a,b,c,d of test plane defined by a*x+b*y+c*z=d\n"
      "2     focus data, total number of different voltages to be varied\n"
      "1 10    focus data, number of a voltage to be varied, and its excursion\n"
      "2 10    focus data, number of a voltage to be varied, and its excursion\n"
      "s 0 0 40    focus data, specified x,y,z of centre of focus\n"
      "100      focus data, total number of rays to be considered\n"
      "1e-12 20      focus data, tolerance level and maximum number of iterations\n"
      "1 2      focus data, 'maximum distance' and 'penalty factor'\n"
      "0 0      Number of voltage and angle limits\n"
      "el       'el' for electron; or 'co' or 'va' for other particles\n"
      "k         kinetic energy (k); or total energy (t) and potential\n"
      "set of single rays:\n";
  for (int i = 1; i <= 100; ++i) text += "0.5 0.5 1 0 0 1 100 0.001\n";
  text += "last of this set of rays\nn     calculate space-charges?\n0 0 0 0    symmetries of rays\n";
  return text;
}

void BM_FocusOptimisationRunLoop(benchmark::State& bench) {
  const auto dir = std::filesystem::temp_directory_path() / "bench_focus_optimisation";
  std::filesystem::create_directories(dir);
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  std::ofstream("plates.dat") << plates_with_focus();
  ConsoleUserInterface ui;
  Session session(ui);
  session.flags.batch_mode = 1;
  session.units.attach_sink(channel::info_box, [](std::string_view) {});
  auto state = std::make_unique<Run3DState>();
  state->ray_tracer = std::make_unique<PlacedRays>();
  MAINPR(session, *state, "plates.dat", "plates.dat");  // solves; the runs below reload
  int trials = 0;
  for (auto _ : bench) {
    MAINPR(session, *state, "plates.dat", "plates.dat");
    trials = state->values.trial_counter;
  }
  session.units.close_all();
  std::filesystem::current_path(old);
  bench.counters["trials"] = trials;
}
BENCHMARK(BM_FocusOptimisationRunLoop)->Unit(benchmark::kMillisecond);

}  // namespace
