// Test harness of the run driver: runs MAINPR on an input data file in a
// fresh working directory of its own (the palette file colour3d.def and the
// data builder's scratch.tmp live in the working directory), with a
// recording user interface, and keeps what the run wrote to the
// information box and the ray output file.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/session.hpp"
#include "fields3d/side_files.hpp"
#include "geometry3d/primary_segment_records.hpp"
#include "rays3d/ray_tracer.hpp"
#include "run3d/mainpr.hpp"
#include "run3d/run_state.hpp"

#include "tests/support/recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/text_lines.hpp"

namespace tyx::run3d_testing {

using tyx::testing::file_text;
using tyx::testing::make_file;
using tyx::testing::RecordingUserInterface;
using tyx::testing::ScratchDir;

inline std::string fixture_text(const std::string& name) {
  return file_text(std::string(TYX_TEST_DATA_DIR) + "/run3d/" + name);
}

inline std::string example_text(const std::string& name) {
  return file_text(std::string(TYX_SOURCE_DIR) + "/examples/" + name);
}

using tyx::testing::lines_of;

inline std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// `text` with line k (1-based) replaced by `line`.
inline std::string with_line(const std::string& text, int k, const std::string& line) {
  std::vector<std::string> lines = lines_of(text);
  lines.at(static_cast<std::size_t>(k - 1)) = line;
  return joined(lines);
}

// The number (1-based) of the first line of `text` that begins with `start`.
inline int line_number(const std::string& text, const std::string& start) {
  const std::vector<std::string> lines = lines_of(text);
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (lines[k].rfind(start, 0) == 0) return static_cast<int>(k + 1);
  ADD_FAILURE() << "no line begins with " << start;
  return 0;
}

// `text` with `new_lines` inserted before line k, or `count` lines removed from line k.
inline std::string with_lines_inserted(const std::string& text, int k, const std::vector<std::string>& new_lines) {
  std::vector<std::string> lines = lines_of(text);
  lines.insert(lines.begin() + (k - 1), new_lines.begin(), new_lines.end());
  return joined(lines);
}
inline std::string with_lines_removed(const std::string& text, int k, int count) {
  std::vector<std::string> lines = lines_of(text);
  lines.erase(lines.begin() + (k - 1), lines.begin() + (k - 1 + count));
  return joined(lines);
}

// `text` blank-padded on the right to `width` characters.
inline std::string fixed_width(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

inline std::string trimmed(const std::string& s) {
  const std::size_t last = s.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}

// A change of the fixture: `count` lines from the first line that begins
// with `start` are replaced by `lines` (none: removed).
struct Edit {
  std::string start;
  std::vector<std::string> lines;
  int count = 1;
};

inline std::string edited(std::string text, const std::vector<Edit>& edits) {
  for (const Edit& e : edits) {
    const int k = line_number(text, e.start);
    if (k == 0) return text;
    text = with_lines_inserted(with_lines_removed(text, k, e.count), k, e.lines);
  }
  return text;
}

// A number as the data builder writes it (%.8g).
inline std::string g(double x) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.8g", x);
  return buffer;
}

// `text` with its potentials-and-fields section (the lines after the
// magnetic section up to the ray-information header) replaced by `section`.
inline std::string with_field_section(const std::string& text, const std::string& section) {
  const std::string magnetic_end = "n      no more magnetic fields from menu\n";
  const std::size_t a = text.find(magnetic_end);
  const std::size_t b = text.find("no ray information");
  return text.substr(0, a) + magnetic_end + section + text.substr(b);
}

// `text` with every number of subdivisions into triangles multiplied by
// `factor`.
inline std::string with_finer_triangles(const std::string& text, int factor) {
  std::string out;
  for (const std::string& line : lines_of(text)) {
    if (line.find("number of subdivisions into triangles") != std::string::npos) {
      std::istringstream in(line);
      int m = 0;
      in >> m;
      out += " " + std::to_string(m * factor) + "          number of subdivisions into triangles\n";
    } else {
      out += line + "\n";
    }
  }
  return out;
}

// The run's working directory: a fresh scratch directory made current for
// the life of the object.
class WorkingDirectory {
 public:
  WorkingDirectory() : old_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path); }
  ~WorkingDirectory() { std::filesystem::current_path(old_); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  std::string file(const std::string& name) const { return dir_.file(name); }

 private:
  ScratchDir dir_;
  std::filesystem::path old_;
};

// Services for the tests that need charges of known values: the electrodes
// are divided, and the segment information is read and solved, by the
// program's own routines; then the unit charge sets are replaced by
// `known_unit_charges` and the binary file is written again with them, so
// that a reload of the geometry brings the same known charges back.
class KnownChargeServices : public ProgramRunDriverServices {
 public:
  void SEGCHRG(Session& session, Run3DState& state, int printing_level, int initial, int& nprim, int& nseg,
               const SymmetryArray& symmetry, int nv, double grl, const std::string& shown) override {
    ProgramRunDriverServices::SEGCHRG(session, state, printing_level, initial, nprim, nseg, symmetry, nv, grl,
                                      shown);
    known_unit_charges(state, nseg, nv);
    const ImportOptions& imp = state.import_options;
    const bool importing = imp.import_charges != 0;
    const BinaryFileShape shape{nseg, nv, importing, importing ? imp.ordinary_segments : nseg};
    const ChargeBlock block{state.unit_charges, imp, state.charge_options.zero_charge_offset,
                            state.field.conductor_segments, state.charge.linear_charge_segments};
    SideFileWriter out(session, channel::binary);
    write_segment_block(out, state.segments, nseg, [](int) {});
    write_solid_block(out, state.electrode_records.solid_electrodes);
    write_charge_block(out, shape, block, [](int) {});
    out.finish();
  }

 protected:
  // The unit charge sets 1..nv + 1 of segments 1..n.
  virtual void known_unit_charges(Run3DState& state, int n, int nv) = 0;
};

// Services for the tests: every segment of voltage number k carries the
// unit charge 1000 x (k + i / 1000) for voltage k (i the segment number)
// and nothing for the other voltages, so that listings and sums have known
// values; the calls of the charge solution, the neighbour search and the
// library loading are counted.
class TestServices : public KnownChargeServices {
 public:
  void SEGCHRG(Session& session, Run3DState& state, int printing_level, int initial, int& nprim, int& nseg,
               const SymmetryArray& symmetry, int nv, double grl, const std::string& shown) override {
    ++segchrg_calls;
    KnownChargeServices::SEGCHRG(session, state, printing_level, initial, nprim, nseg, symmetry, nv, grl, shown);
  }
  void SETUP_NEIGHBOURS(Session&, Run3DState&, int) override { ++neighbour_calls; }
  void LOADLIB(Session&, Run3DState&) override { ++loadlib_calls; }
  void LOADSCAT(Session&, Run3DState&) override { ++loadscat_calls; }
  // A space charge that holds nothing: the first deposit ends the passes.
  void ADD_SPACECHARGE(Session&, Run3DState&, int& iteration_end) override { iteration_end = 1; }
  void CALC_CHARGESC(Session&, Run3DState&) override {}

  static double unit_charge(int i, int k) { return 1000.0 * (k + i / 1000.0); }

  int segchrg_calls = 0;
  int neighbour_calls = 0;
  int loadlib_calls = 0;
  int loadscat_calls = 0;

 protected:
  void known_unit_charges(Run3DState& state, int n, int nv) override {
    for (int k = 1; k <= nv + 1; ++k) {
      for (int i = 1; i <= n; ++i) {
        const int v = static_cast<int>(state.segments[i](seg::voltage1));
        state.unit_charges(i, k) = v == k ? unit_charge(i, k) : 0.0;
      }
    }
  }
};

// The per-ray stages for the tests of the run driver, whose runs end before
// any ray would be traced: the ray lines of a set of individual rays are
// counted, no ray makes a step, and no previously calculated ray is found.
class UntracedRays : public RayTracer {
 public:
  void read_ray_line(Session&, TracerRecords& r, int ray, const std::string&, const std::string&) override {
    r.pass.set_ray_count = ray;
  }
  void trace_ray(Session&, TracerRecords&, const PassSettings&, PassTables&, TracedRay&, RunControlPoll&) override {}
  bool read_previous_ray(Session&, TracerRecords&, const PassSettings&, PassTables&, TracedRay&,
                         RunControlPoll&) override {
    return false;
  }
  // The set's rays go to the run loop; a focus optimisation is given the
  // rays its focus lines consider, each with a current of 1 mA. With given
  // centres ray i ends i microns beside its centre (along x), so that every
  // trial has the same size; with free centres the rays end nowhere, so
  // that the centres stay as the focus lines left them.
  void finish_pass(Session&, TracerRecords& r, const PassSettings&, PassTables&) override {
    RayPassState& p = r.pass;
    const FocusSettings& f = r.focus;
    p.deposit_ray_count = std::max(p.set_ray_count, f.rays_considered);
    if (f.rays_considered == 0) return;
    for (int i = 1; i <= p.deposit_ray_count; ++i) {
      r.test_planes.focus_plane_currents(1, i) = 1.0;
      r.test_planes.focus_plane_currents(2, i) = 1.0;
      if (f.centre_kind != 's' && f.centre_kind != 'S') continue;
      p.final_ray_values(1, i) = f.focus_centres(1, i) + 0.001 * i;
      p.final_ray_values(2, i) = f.focus_centres(2, i);
      p.final_ray_values(3, i) = f.focus_centres(3, i);
    }
  }
};

// The lines that follow the first ray set of a run without space charge:
// the space-charge line and the ray-symmetries line.
inline const std::vector<std::string> no_space_charge_lines{"n     calculate space-charges?",
                                                            "0 0 0 0    symmetries of rays in yz,zx,xy and x=y planes"};

// The time-direction line of the ray-tracing options as the fixtures have it:
// forward in time, stop when a ray first hits an electrode.
inline const std::string hit_line = "+ y   direction of time";

// The permittivity of free space (F/m) and the electron's charge-to-mass
// ratio (C/kg), at the precision the physics checks of the runs use.
inline constexpr double eps0 = 8.854188e-12;
inline constexpr double q_over_m = 1.758805e11;

// The ray set that ends the input data files of the tests with rays: one
// ray, traced with the stages above, and the lines after it.
inline const std::vector<std::string> one_ray_set{"set", "0 0 5 0 0 1 100 -1", "l   last of this set of rays",
                                                  no_space_charge_lines[0], no_space_charge_lines[1]};

// One program session: the run state lives across runs, as in the frame.
class RunDriverSession {
 public:
  // With `product_services` the run uses the routines the program itself
  // uses (the charge solution included) instead of the test services.
  explicit RunDriverSession(bool product_services = false) : session(ui), state(std::make_unique<Run3DState>()) {
    if (!product_services) {
      auto services = std::make_unique<TestServices>();
      test_services = services.get();
      state->services = std::move(services);
    }
    state->ray_tracer = std::make_unique<UntracedRays>();
    session.units.attach_sink(channel::info_box, [this](std::string_view record) {
      info_box += record;
      info_box += '\n';
    });
  }
  ~RunDriverSession() { session.units.close_all(); }

  // Runs MAINPR on `file` (in the working directory); false when the run
  // was aborted, with the exit code the batch driver would use.
  bool run(const std::string& file, const std::string& shown = "") {
    info_box.clear();
    ui.errors.clear();
    ui.pauses.clear();
    aborted = false;
    exit_code = 0;
    try {
      MAINPR(session, *state, file, shown.empty() ? file : shown);
    } catch (const RunAborted& e) {
      aborted = true;
      exit_code = e.exit_code;
      session.flags.abort_run = 0;  // as the Run command does
    }
    return !aborted;
  }

  // Writes `text` as `file` and runs it.
  bool run_text(const std::string& file, const std::string& text) {
    make_file(file, text);
    return run(file);
  }

  std::string error_text() const { return ui.error_text(); }

  RecordingUserInterface ui;
  Session session;
  std::unique_ptr<Run3DState> state;
  TestServices* test_services = nullptr;
  std::string info_box;
  bool aborted = false;
  int exit_code = 0;
};

}  // namespace tyx::run3d_testing
