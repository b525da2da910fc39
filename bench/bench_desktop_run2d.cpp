// bench-libs: frame2d frame_core builder2d geometry2d geometry3d records3d platform builder3d common
// The run of examples/planar_diode_xz.dat on the desktop against the same
// file as a batch run. The desktop run goes through the real windows of the
// toolkit (an X server is needed: run under xvfb-run with a screen of
// 1600 x 1000 and no window manager; the windows keep their sizes of the
// start-up); the batch run is the program's batch path on the headless
// window layer. Both time the opening of the file through the data builder
// and the Run command, each in a fresh working directory.
//
// BM_DiodeDesktopOverBatch runs one of each per repetition, desktop first,
// and reports the two times and their ratio; pin the process to one core
// (taskset -c N) and ask for five repetitions:
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" taskset -c 3 bench_desktop_run2d
//     --benchmark_filter=OverBatch --benchmark_repetitions=5   (one line)
//
// The median of "ratio" is the figure (the target is 1.5 or less).
// BM_DiodeDesktopRun and BM_DiodeBatchRun time one kind alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "frame2d/startup.hpp"
#include "frame2d/tyx2d_state.hpp"

namespace {

using tyx::frame2d::Tyx2dState;
namespace gui = tyx::gui;
namespace fs = std::filesystem;

const tyx::frame3d::Date bench_day{2025, 6, 30};

void write_text(const std::string& name, const std::string& text) { std::ofstream(name) << text; }

// A fresh working directory with the data file and the start-up files that
// keep the welcome boxes and the tip away.
class RunDirectory {
 public:
  RunDirectory() : previous_(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "tyx-bench-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    fs::current_path(path_);
    fs::copy_file(fs::path(TYX_EXAMPLES_DIR) / "planar_diode_xz.dat", "planar_diode_xz.dat");
    write_text("splash.ini", "-50\n0\n");
    write_text("splash2.ini", "-1\n");
  }
  ~RunDirectory() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
  }
  RunDirectory(const RunDirectory&) = delete;
  RunDirectory& operator=(const RunDirectory&) = delete;

 private:
  fs::path previous_;
  fs::path path_;
};

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The desktop run: the program's windows, File > Open for running and
// databuilding (the file selector answers with the data file), Run, Exit.
// Returns the seconds from the Open to the end of the Run; negative when no
// display can be opened.
double desktop_run() {
  if (gui::choose_backend(false) != gui::BackendKind::fltk) return -1.0;
  RunDirectory dir;
  Tyx2dState s(gui::BackendKind::fltk, tyx::frame2d::StartupEnvironment{"", bench_day, std::nullopt});
  s.start_selector = [] {
    write_text("TYX_SELECT_FILE.TXT", "1 \"planar_diode_xz.dat\"\n");
    return tyx::platform::ProgramOutcome{true, 0, 0};
  };
  tyx::frame2d::WINDOWS_SETUP(s);
  write_text("splash3.ini", "1\n");  // no completion box (the start-up writes 0)
  for (int k = 0; k < 5; ++k) s.gui.yield();
  const auto t0 = std::chrono::steady_clock::now();
  s.gui.choose_menu(s.windows.main_window, {"&File", "&Open for running and databuilding"});
  s.gui.choose_menu(s.windows.main_window, {"&Run"});
  const double t = seconds_since(t0);
  s.gui.choose_menu(s.windows.main_window, {"&File", "E&xit"});
  s.gui.yield();
  return s.run.segment_total == 32 ? t : -2.0;
}

// The batch run of the same file: its start-up with the file on the command
// line opens it through the data builder and runs it.
double batch_run() {
  RunDirectory dir;
  Tyx2dState s(gui::BackendKind::headless,
               tyx::frame2d::StartupEnvironment{"planar_diode_xz.dat", bench_day,
                                                std::vector<std::string>{"planar_diode_xz.dat"}});
  const auto t0 = std::chrono::steady_clock::now();
  tyx::frame2d::WINDOWS_SETUP(s);
  const double t = seconds_since(t0);
  return s.exit_code == 0 && s.run.segment_total == 32 ? t : -2.0;
}

bool report_failure(benchmark::State& state, double t) {
  if (t == -1.0) state.SkipWithError("no X display: run under xvfb-run");
  if (t == -2.0) state.SkipWithError("the diode run did not complete");
  return t < 0.0;
}

void BM_DiodeDesktopRun(benchmark::State& state) {
  for (auto _ : state) {
    const double t = desktop_run();
    if (report_failure(state, t)) return;
    state.SetIterationTime(t);
  }
}
BENCHMARK(BM_DiodeDesktopRun)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_DiodeBatchRun(benchmark::State& state) {
  for (auto _ : state) {
    const double t = batch_run();
    if (report_failure(state, t)) return;
    state.SetIterationTime(t);
  }
}
BENCHMARK(BM_DiodeBatchRun)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_DiodeDesktopOverBatch(benchmark::State& state) {
  for (auto _ : state) {
    const double desktop = desktop_run();
    if (report_failure(state, desktop)) return;
    const double batch = batch_run();
    if (report_failure(state, batch)) return;
    state.SetIterationTime(desktop);
    state.counters["desktop_s"] = desktop;
    state.counters["batch_s"] = batch;
    state.counters["ratio"] = desktop / batch;
  }
}
BENCHMARK(BM_DiodeDesktopOverBatch)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
