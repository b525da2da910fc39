// Test harness of tyx2d's run driver: runs MAINPR on an input data file in
// a fresh working directory of its own, with a recording user interface,
// and keeps what the run wrote to the information box.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/session.hpp"
#include "run2d/mainpr.hpp"
#include "run2d/run_loop_2d.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/text_lines.hpp"

namespace tyx::run2d_testing {

using tyx::testing::file_text;
using tyx::testing::make_file;
using tyx::testing::RecordingUserInterface;
using tyx::testing::ScratchDir;

// The lines after the voltage section of a run without magnetic items, lens
// properties or field output: the magnetic terminator, the lens line and the
// end of the potentials-and-fields section, and no rays.
inline const std::string after_voltages =
    "n          no more magnetic fields\n"
    "n          focal properties not wanted\n"
    "n n n      no more potentials and fields\n"
    "no ray information\n";

// The option lines after a step-length line without step regions: the
// inaccuracy line, no test planes, no focusing, the electron and kinetic
// energies; then for the run phase a set of one ray, no space charge and
// no ray symmetries.
inline const std::string after_step_length =
    "0.0001 0.0001  inaccuracies of rays and of potentials\n"
    "0          number of test planes\n"
    "n          iterate to focus\n"
    "el         electron\n"
    "k          kinetic energies\n"
    "set of single rays\n"
    "1 9.9 0 1 10 0     r,z,vr,vz,eV,I\n"
    "last of this set of rays\n"
    "n          no space charge\n"
    "0 0     symmetries of rays\n";

// The ray-option lines after the ray printing-level line of a run that
// traces rays: the view lines, the limit lines, the crossing line, the
// time lines, the step-length line and the option lines after it.
inline const std::string after_ray_printing =
    "0.0 10.0   r range of the field of view\n"
    "-10.0 10.0 z range\n"
    "0 0        r limits of the rays\n"
    "0 0        z limits\n"
    "0 0        vr limits\n"
    "0 0        vz limits\n"
    "n          electrode crossing, secondaries\n"
    "+          direction of time\n"
    "1.0        final time (ms)\n"
    "2.0 5      max step length, interpolation points\n" +
    after_step_length;
// The same from the printing-level line on, at printing level p.
inline const std::string from_ray_printing = "p          ray printing level\n" + after_ray_printing;

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline std::string fixture_text(const std::string& name) {
  return file_text(std::string(TYX_TEST_DATA_DIR) + "/run2d/" + name);
}

// `text` with the first occurrence of `from` replaced by `to`.
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The ray's record at the first test plane in a batch run's ray output
// file at the printing level n: r and z of the line after the voltages.
inline bool batch_record_at_test_plane(const std::string& out, double& r, double& z) {
  const std::string head = "Voltages (number and value):\n";
  const std::size_t at = out.find(head);
  if (at == std::string::npos) return false;
  std::istringstream record(out.substr(out.find('\n', at + head.size()) + 1));
  return static_cast<bool>(record >> r >> z);
}

// A batch run of the built tyx2d on `text` (the fixture's own text when
// empty) in a fresh working directory, as the fixture's name, with further
// files beside it: the exit code, the ray output file (`ray_output`, or
// the data file's stem + ".out"), standard error and the Ray coordinates
// file.
struct ProgramRun2D {
  int code = -1;
  std::string out, err;
  std::vector<double> coordinates;

  explicit ProgramRun2D(const std::string& fixture, const std::string& text = "",
                        const tyx::testing::ProgramRunOptions& options = {},
                        const std::vector<std::pair<std::string, std::string>>& files = {},
                        const std::string& ray_output = "") {
    const std::filesystem::path old = std::filesystem::current_path();
    tyx::testing::ScratchDir dir;
    std::filesystem::current_path(dir.path);
    const std::string stem = fixture.substr(0, fixture.find('.'));
    make_file(stem + ".dat", text.empty() ? fixture_text(fixture) : text);
    for (const auto& [file, contents] : files) make_file(file, contents);
    code = tyx::testing::run_tyx2d(stem + ".dat", options);
    out = file_text(ray_output.empty() ? stem + ".out" : ray_output);
    err = file_text("stderr.txt");
    std::ifstream yzz(stem + ".yzz", std::ios::binary);
    double v = 0.0;
    while (yzz.read(reinterpret_cast<char*>(&v), sizeof v)) coordinates.push_back(v);
    std::filesystem::current_path(old);
  }
};

// A ray output without its elapsed-time lines, for comparing runs.
inline std::string without_time_lines(const std::string& text) {
  std::istringstream in(text);
  std::string out, line;
  while (std::getline(in, line)) {
    if (line.find("secs") == std::string::npos && line.find("time for") == std::string::npos) out += line + "\n";
  }
  return out;
}

// The numbers of the line after each "At test plane" line of a ray output,
// in order (one per crossing line).
inline std::vector<std::vector<double>> crossing_rows(const std::string& out) {
  std::vector<std::vector<double>> rows;
  for (std::size_t at = out.find("At test plane"); at != std::string::npos; at = out.find("At test plane", at + 1)) {
    const std::size_t line = out.find('\n', at) + 1;
    std::istringstream in(out.substr(line, out.find('\n', line) - line));
    std::vector<double> v;
    for (double x = 0.0; in >> x;) v.push_back(x);
    rows.push_back(v);
  }
  return rows;
}

// A tracer that reads a set's lines (its keyword line and the lines up to
// one beginning with 'l') and traces nothing: the runs of the option-line
// tests end after their run phase without the rays' settings mattering.
class SetLinesOnly : public run2d::RaySetTracer2D {
 public:
  void trace(Session& session, Run2DState&, run2d::RunLoop2D& loop) override {
    std::string line;
    const int unit = loop.rays.pass.input_unit;
    session.units.read_record(unit, line);
    while (session.units.read_record(unit, line) == fio::IoStat::ok && line.substr(0, 1) != "l") {
    }
    loop.rays.ray_count = 0;
  }
};

class Run2D {
 public:
  Run2D() : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir.path);
    session.units.attach_sink(channel::info_box, [this](std::string_view r) {
      info += r;
      info += '\n';
    });
    // The plug-ins of tyx2d lie beside the programs.
    state.plugins.directories = {std::filesystem::path(TYX_BIN_DIR)};
    state.run_loop = std::make_shared<run2d::RunLoop2D>();
    state.run_loop->tracer = std::make_unique<SetLinesOnly>();
  }
  // The rays of the run traced by the program's tracer.
  void trace_rays() { state.run_loop->tracer = run2d::program_ray_set_tracer(); }
  ~Run2D() {
    session.units.close_all();
    std::filesystem::current_path(old_);
  }
  Run2D(const Run2D&) = delete;
  Run2D& operator=(const Run2D&) = delete;

  // One run of `text` written to `name`; false when the run was stopped
  // (exit_code then holds the code of the unwinding, 1 in batch mode).
  bool run(const std::string& text, const std::string& name = "input.dat") {
    make_file(dir.file(name), text);
    return run_file(name);
  }

  bool run_file(const std::string& name, const std::string& shown = "") {
    info.clear();
    session.flags.abort_run = 0;
    exit_code = -1;
    try {
      run2d::MAINPR(session, state, name, shown);
    } catch (const RunAborted& e) {
      exit_code = e.exit_code;
      return false;
    }
    return true;
  }

  std::string file(const std::string& name) const { return dir.file(name); }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir.file(name)); }
  std::string text_of(const std::string& name) const { return file_text(dir.file(name)); }
  std::string error() const { return ui.error_text(ui.errors.empty() ? 0 : ui.errors.size() - 1); }

  ScratchDir dir;
  RecordingUserInterface ui;
  Session session{ui};
  Run2DState state;
  std::string info;
  int exit_code = -1;

 private:
  std::filesystem::path old_;
};

// Binds the program's sources to the run's loop, with its cathode sets
// traced in the meridional plane: thermal starts make the rays
// non-meridional, which their currents do not depend on. `after_set_up`
// (the set's ray count) runs after each set-up.
inline void trace_cathodes_meridionally(Run2D& run, std::function<void(int)> after_set_up = {}) {
  run2d::RunLoop2D& loop = *run.state.run_loop;
  run2d::bind_program_sources(run.state, loop);
  loop.sources.cathode_traj = [&loop, set_up = loop.sources.cathode_traj, after = std::move(after_set_up)](
                                  Session& s, const std::string& keyword, int& count) {
    set_up(s, keyword, count);
    if (after) after(count);
    loop.rays.nonmeridional_flag = 0;
    loop.rays.meridional_flag = 1;
  };
}

}  // namespace tyx::run2d_testing
