// Test harness of the tracing passes: the run's records as the run driver
// leaves them for a pass (an electron, kinetic energies, two test planes),
// an input data file written in a fresh working directory and open on
// channel 4, the ray output file on channel 7, a recording user interface,
// and recording stand-ins of the frame, the ray sources and the per-ray
// stages, whose ray start is a stub that makes a given number of steps.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "rays3d/trajint.hpp"
#include "tests/support/recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/tracer_record_store.hpp"

namespace tyx::rays3d_testing {

using tyx::testing::file_text;
using tyx::testing::make_file;
using tyx::testing::RecordingUserInterface;

// A keyword line with its line end: `start` from column 1, then each text
// at its column.
inline std::string keyword_line(std::string start, std::initializer_list<std::pair<int, std::string>> at = {}) {
  for (const auto& [column, text] : at) {
    const std::size_t c = static_cast<std::size_t>(column - 1);
    if (start.size() < c + text.size()) start.resize(c + text.size(), ' ');
    start.replace(c, text.size(), text);
  }
  return start + "\n";
}

// The frame of the tracer: counts the yields and the waits of the pause
// loop, and runs `on_yield` with the count at each of them (the user's
// button presses arrive there).
class RecordingFrame : public TracerFrame {
 public:
  void open_ray_tracing_window() override { ++windows_opened; }
  void close_ray_tracing_window() override { ++windows_closed; }
  void PRNT_TRJ(const RayPoint&, char, char) override {}
  void PRNT_TRJ2(const RayPoint&, int) override {}
  void write_ray_status(std::string_view) override {}
  void show_status(std::string_view text) override { statuses.emplace_back(text); }
  void yield() override { event(); }
  void wait_for_input() override {
    ++waits;
    if (waits > 100000) throw std::runtime_error("the pause loop never ends");
    event();
  }

  int yields = 0;
  int waits = 0;
  int windows_opened = 0;
  int windows_closed = 0;
  std::vector<std::string> statuses;
  std::function<void(int)> on_yield;

 private:
  void event() {
    ++yields;
    if (on_yield) on_yield(yields);
  }
};

// The producers of the rays: each records its call and leaves
// `rays_made` rays (all starting at `start_point` with current
// `ray_current`).
class RecordingSources : public RaySetSources {
 public:
  void ROUND_BEAM(Session&, TracerRecords& r) override { make("ROUND_BEAM", r); }
  void RECTANGULAR_BEAM(Session&, TracerRecords& r) override { make("RECTANGULAR_BEAM", r); }
  void LENS_TRAJ(Session&, TracerRecords& r) override {
    calls.push_back("LENS_TRAJ");
    rays_at_lens = r.pass.set_ray_count;
  }
  void CATHODE_TRAJ(Session&, TracerRecords& r) override {
    make("CATHODE_TRAJ", r);
    kind_at_cathode = r.cathode.cathode_kind;
  }
  void LOADCATHODE(Session&, TracerRecords& r) override {
    calls.push_back("LOADCATHODE");
    file_at_load = r.cathode_user.name;
  }

  std::vector<std::string> calls;
  int rays_made = 0;
  std::array<double, 3> start_point{1.0, 2.0, 3.0};
  double ray_current = 1.0;
  int rays_at_lens = -1;
  std::array<int, 3> kind_at_cathode{-1, -1, -1};
  std::string file_at_load = "(not loaded)";

 private:
  void make(const std::string& name, TracerRecords& r) {
    calls.push_back(name);
    r.pass.set_ray_count = rays_made;
    for (int i = 1; i <= rays_made; ++i) {
      for (int k = 1; k <= 3; ++k) r.pass.ray_source_table(k, i) = start_point[static_cast<std::size_t>(k - 1)];
      r.pass.ray_source_table(8, i) = ray_current;
    }
  }
};

// The per-ray stages: a ray line gives the eight starting values (a line
// that does not hold them gives zeros); every ray makes `steps_per_ray`
// steps, each followed by the run-control poll.
class StubTracer : public RayTracer {
 public:
  void read_ray_line(Session&, TracerRecords& r, int ray, const std::string& line, const std::string&) override {
    lines.push_back(line);
    std::array<double, 8> v{};
    if (fio::read_list(std::string_view(line), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]) != fio::IoStat::ok) {
      v.fill(0.0);
    }
    for (int k = 1; k <= 8; ++k) r.pass.ray_source_table(k, ray) = v[static_cast<std::size_t>(k - 1)];
    r.pass.ray_line_current_sum += v[7];
    r.pass.set_ray_count = std::max(r.pass.set_ray_count, ray);
  }
  void trace_ray(Session&, TracerRecords& r, const PassSettings& settings, PassTables&, TracedRay& traced,
                 RunControlPoll& poll) override {
    traced_rays.push_back(traced.ray);
    ray_inaccuracy_seen = r.general.ray_inaccuracy;
    field_inaccuracy_seen.push_back(r.general.potential_inaccuracy);
    settings_seen = settings;
    for (int k = 0; k < steps_per_ray; ++k) {
      ++steps;
      if (!poll.after_drawn_step()) {
        traced.alive = 0;
        break;
      }
    }
  }
  bool read_previous_ray(Session&, TracerRecords&, const PassSettings&, PassTables&, TracedRay& traced,
                         RunControlPoll&) override {
    reread_rays.push_back(traced.ray);
    return traced.ray <= previous_rays;
  }
  void finish_pass(Session&, TracerRecords&, const PassSettings& settings, PassTables&) override {
    ++finished;
    settings_seen = settings;
  }

  int steps_per_ray = 0;
  int previous_rays = 0;  // rays of the Ray coordinates file
  std::vector<std::string> lines;
  std::vector<int> traced_rays;
  std::vector<int> reread_rays;
  std::vector<double> field_inaccuracy_seen;
  double ray_inaccuracy_seen = 0.0;
  PassSettings settings_seen;
  int steps = 0;
  int finished = 0;
};

class PassHarness : public testing::TracerRecordStore {
 public:
  PassHarness() : previous_(std::filesystem::current_path()), session(ui) {
    std::filesystem::current_path(dir_.path);
    session.units.attach_sink(channel::info_box, [this](std::string_view record) {
      info_box += record;
      info_box += '\n';
    });
    session.units.open(channel::ray_output, "rays.out", {.status = fio::OpenStatus::replace});
    particle_constants.particle_mass = 9.109534e-31;
    particle_constants.charge_number = -1.0;
    particle.charge_sign = -1.0;
    particle.charge_to_mass = -1.758805e11;
    general.ray_inaccuracy = 3.0e-3;
    general.field_inaccuracy = 3.0e-4;
    general.potential_inaccuracy = 3.0e-4;
    test_planes.test_plane_count = 2;
    voltages.voltage_count = 2;
    voltages.voltage(1) = 0.0;
    voltages.voltage(2) = 1000.0;
    segment_charges.assign(3000, 5.0);
  }
  ~PassHarness() {
    session.units.close_all();
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  PassHarness(const PassHarness&) = delete;
  PassHarness& operator=(const PassHarness&) = delete;

  // Writes the ray section `text` as the input data file and opens it on channel 4.
  void input(const std::string& text) {
    session.units.close(channel::input_data);
    make_file("input.dat", text);
    session.units.open(channel::input_data, "input.dat", {.status = fio::OpenStatus::old});
  }

  TracerRecords records() { return TracerRecordStore::records(segment_count); }

  // One pass; false when it ended with an error (or quietly, with
  // abort_run), as the run loop would see it.
  bool trace() {
    aborted = false;
    TracerRecords r = records();
    try {
      TRAJINT(session, r, frame, sources, tracer);
    } catch (const RunAborted& e) {
      aborted = true;
      exit_code = e.exit_code;
    }
    return !aborted;
  }

  std::string error_text() const { return ui.error_text(); }
  std::string first_error_line() const {
    const std::string t = ui.error_text();
    return t.substr(0, t.find('\n'));
  }
  std::string ray_output() {
    session.units.flush(channel::ray_output);
    return file_text("rays.out");
  }
  // The next line of the input data file (where the pass left it).
  std::string next_input_line() {
    std::string record;
    if (session.units.read_record(channel::input_data, record) != fio::IoStat::ok) return "(end of file)";
    return record;
  }

 private:
  tyx::testing::ScratchDir dir_;
  std::filesystem::path previous_;

 public:
  RecordingUserInterface ui;
  Session session;
  RecordingFrame frame;
  RecordingSources sources;
  StubTracer tracer;

  int segment_count = 10;

  std::string info_box;
  bool aborted = false;
  int exit_code = 0;
};

}  // namespace tyx::rays3d_testing
