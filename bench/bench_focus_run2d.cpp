// bench-libs: run2d rays2d fields2d geometry2d records3d common
// The automatic focusing of tyx2d against the single runs it is made of:
// a two-tube lens of 1500 ring segments (750 per tube, radius 5 mm, tubes
// from z = -20 to 10 and 12 to 42 mm), 20 parallel electrons of 100 eV
// (r = 0.1 to 2.0 mm) focused on the axis at z = 120 mm.
//
// BM_FocusSearch2D: one run of MAINPR with the focus iteration over both
// tube voltages, trial limit 10 (3 trials of the starting simplex, then the
// search, and the repeat of the best set when it was not the last).
// BM_TenSingleRuns2D: ten runs of MAINPR, each tracing the rays once at the
// voltages of the starting simplex. Both reload the segments and the unit
// charges from the binary file (the charges are solved once, before the
// timing). The focus search is to take at most 1.2 times the ten single
// runs: its trials cost one run each and nothing more.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/session.hpp"
#include "run2d/mainpr.hpp"
#include "run2d/run_loop_2d.hpp"

namespace {

using namespace tyx;

std::string lens_file(bool focus) {
  std::string s =
      "Two-tube lens of 1500 segments\n"
      "cylindrical symmetry\n"
      "lens.pro  processed data file\n"
      "lens.out  ray output file\n"
      "n         printing level\n"
      "0         voltage reflection symmetries\n"
      "2         number of different voltages\n"
      "0.001   0   allowed consistency error, allow outside z's\n"
      "straight section\nn\n5.0 -20.0\n5.0 10.0\n1 1\n  750   1.0\n"
      "straight section\nn\n5.0 12.0\n5.0 42.0\n2 2\n  750   1.0\n"
      "no more electrodes\n"
      "   0 1  0.50     final number of segments, number of steps, weight\n"
      "1.00E-05      n  inaccuracy\n"
      "constant applied voltages\n"
      "0.0\n"
      "120.0\n"
      "n      no more magnetic fields\n"
      "n      focal properties\n"
      "n n n  no more potentials and fields\n"
      "y      trace rays\n"
      "d      direct method\n"
      "n      printing level\n"
      "-6 6\n-25 150\n-6 6\n-25 150\n-1e+10 1e+10\n-1e+10 1e+10\n"
      "n      electrode crossing\n"
      "+      direction of time\n"
      "1.0    final time (ms)\n"
      "1 5    max step, interpolation points\n"
      "1e-5 1e-5  inaccuracies\n"
      "1      number of test planes\n"
      "0 1 120    a, b, c\n";
  if (focus) {
    s += "ym     iterate to focus: mean distance\n"
         "2      number of variable voltages\n"
         "1 10.0\n"
         "2 20.0\n"
         "s 0.0 120.0\n"
         "20     rays to be focussed\n"
         "1e-6 10  tolerance, largest number of iterations\n"
         "2.0 2.0  maximum distance, penalty factor\n"
         "0 0      constraints\n";
  } else {
    s += "n      no focusing\n";
  }
  s += "el\nk\nset of single rays\n";
  for (int k = 1; k <= 20; ++k) s += std::to_string(0.1 * k) + " -15 0 1 100 0\n";
  s += "last of this set of rays\nn     no space charge\n0 0     symmetries of rays\n";
  return s;
}

struct LensRuns {
  LensRuns() {
    dir = std::filesystem::temp_directory_path() / "tyx-bench-focus-run2d";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    std::ofstream("focus.dat") << lens_file(true);
    std::ofstream("single.dat") << lens_file(false);
    session.units.attach_sink(channel::info_box, [](std::string_view) {});
    run("single.dat");  // the charges, solved once
  }
  void run(const char* name) {
    session.flags.abort_run = 0;
    run2d::MAINPR(session, state, name, name);
  }
  std::filesystem::path dir;
  Session session;
  Run2DState state;
};

LensRuns& lens_runs() {
  static LensRuns runs;
  return runs;
}

void BM_FocusSearch2D(benchmark::State& st) {
  LensRuns& r = lens_runs();
  for (auto _ : st) r.run("focus.dat");
  st.counters["trials"] = r.state.run_loop->trial_counter;
}
BENCHMARK(BM_FocusSearch2D)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TenSingleRuns2D(benchmark::State& st) {
  LensRuns& r = lens_runs();
  for (auto _ : st)
    for (int k = 0; k < 10; ++k) r.run("single.dat");
}
BENCHMARK(BM_TenSingleRuns2D)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
