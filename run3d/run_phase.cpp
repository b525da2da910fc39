// The run phase of the run driver: the rays are traced once, once per step
// of a stepped voltage, or inside the automatic focusing, whose starting
// simplex is evaluated here before the simplex search and whose best set
// is traced again when the search ended elsewhere. Afterwards the plot
// index of the last traced set is built, the square beam section found at
// the first test plane (which the plots draw with the rays' crossings), and
// the stored point times made non-negative.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "rays3d/beam_section.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/run_loop.hpp"
#include "run3d/run_phase_modes.hpp"

namespace tyx {

namespace {

constexpr int unit2 = channel::info_box;
constexpr int unit7 = channel::ray_output;

void write_headed(Session& session, const Run3DState& state, const std::string& text) {
  if (state.general.output_headers != 0 && session.units.is_open(unit7)) session.units.write(unit7, text);
  session.units.write(unit2, text);
}

void step_voltages(Session& session, Run3DState& state) {
  MainprValues& v = state.values;
  const int k = v.step_voltage_number;
  // The stepped values are relative to the offset of the voltages as given
  // (the stepping line keeps the values as written).
  const double initial = v.step_initial_value - state.charge_options.zero_charge_offset;
  run_voltage_steps(v.step_count, initial, v.step_increment, [&](double value) {
    state.voltages.voltage(k) = value;
    superpose_segment_charges(state);
    RUN_PROBLEM(session, state);
  });
}

// The size of focus when every ray is lost, with which the best size is
// compared: kinds f and T are free centres (all the traced rays, or the
// groups), the others given centres.
double all_lost_size_3d(const FocusSettings& f) {
  const FocusCentres centres = f.centre_kind == 'f'   ? FocusCentres::all_rays
                               : f.centre_kind == 'T' ? FocusCentres::groups
                                                      : FocusCentres::given;
  const double angle = f.angle_limit_count > 0 ? 4.0 * f.angle_factor * std::abs(f.angle_limit) : 0.0;
  return all_lost_size(f.maximum_distance, f.penalty_factor, centres, f.rays_considered, angle, f.group_count,
                       f.group_first, f.group_last);
}

void warn_maximum_size(Session& session, Run3DState& state) {
  if (!best_is_all_lost(state.values.best_value, all_lost_size_3d(state.focus))) return;
  write_headed(session, state, "best focus size = maximum focus size\nHave all the rays been missing the focus?");
  MessageLines lines;
  CLEAR_S(lines);
  lines.set_records(1,
                    "best focus size = maximum focus size\n"
                    "Have all the rays been missing the focus?\n"
                    "Have you allowed for reflections?\n"
                    "Should the \"maximum distance\" be increased\n"
                    "Search for \"focus\" in the Help menu");
  PAUSE_MESSAGE(session, lines);
}

// tyx3d's trials, search and best set for the shared modes.
class FocusPhase3D : public FocusPhaseCalls {
 public:
  FocusPhase3D(Session& session, Run3DState& state) : session_(session), state_(state) {}
  double variable_value(int i) override { return state_.voltages.voltage(state_.focus.variable_numbers(i)); }
  double try_point(OneBasedList<double>& point) override { return SIMPLEX_TRY(session_, state_, 's', point, 0, 0.0); }
  void search() override { SIMPLEX(session_, state_); }
  void apply_best(int i, double best) override {
    const int nv = state_.focus.variable_count - state_.magnetic_scale.magnetic_variable_count;
    const int number = state_.focus.variable_numbers(i);
    const double value = i <= nv ? best + state_.charge_options.zero_charge_offset : best;
    state_.voltages.voltage(number) = value;
    state_.voltages.entered_voltage(number) = value;
  }
  void reopen_ray_output() override {
    const std::string name = state_.file_names.ray_output_name;
    if (session_.units.open(unit7, name, {fio::OpenStatus::old, fio::Position::append}) != fio::IoStat::ok) {
      open_failure_stop(session_, state_, name);
    }
  }
  void repeat_heading() override { write_headed(session_, state_, "Repeat of the best set:"); }
  void clear_history() override { state_.focus.history_count = 0; }
  bool aborted() override { return session_.flags.abort_run != 0; }

 private:
  Session& session_;
  Run3DState& state_;
};

SimplexStore phase_store(Run3DState& state) {
  MainprValues& v = state.values;
  return {v.vertices,       v.vertex_values,  v.trial_counter,       v.best_value,
          v.best_point,     v.best_trial,     v.repeat_counter,      state.focus.history_count,
          v.history_values, v.history_sizes};
}

// The first test plane of the plots: the beam section's square and the
// points (x, y, z in mm) where the rays of the last set crossed the plane,
// the same values that the Ray coordinates file keeps after the set and a
// run with previously calculated rays reads back.
void fill_test_plane_crossings(Run3DState& state) {
  const OutputOptions& out = state.output;
  TestPlaneCrossings& plane = state.test_plane_crossings;
  plane.clear();
  plane.corners = out.section_corners;
  const int count = out.section_ray_count;
  plane.points.assign(static_cast<std::size_t>(std::max(count, 0)) * ray_point::values, 0.0);
  for (int i = 1; i <= count; ++i) {
    for (int k = 1; k <= 3; ++k) {
      plane.points[static_cast<std::size_t>(i - 1) * ray_point::values + static_cast<std::size_t>(k - 1)] =
          state.pass.final_ray_values(k, i);
    }
  }
}

void plot_index_and_beam_section(Session& session, Run3DState& state) {
  OutputOptions& out = state.output;
  RayStartData& store = state.ray_start_data;
  const int n = state.pass.deposit_ray_count;
  out.plot_ray_count = n;
  out.plot_point_ends.assign(static_cast<std::size_t>(std::max(n, 0)), 0);
  int running = 0;
  for (int j = 1; j <= n; ++j) {
    running = std::max(running, state.pass.deposit_ray_ends(j));
    out.plot_point_ends[static_cast<std::size_t>(j - 1)] = running;
  }
  const TestPlaneOptions& t = state.test_planes;
  const std::array<double, 3> normal{t.test_planes(1, 1), t.test_planes(2, 1), t.test_planes(3, 1)};
  const BeamSectionOptions options{.phase_space_on = t.phase_space_on,
                                   .output_headers = state.general.output_headers,
                                   .reuse_previous_rays = state.switches.reuse_previous_rays};
  BEAM_SECTION_SQUARE(session, state.pass.final_ray_values, n, normal, out.section_corners, out.section_ray_count,
                      options, state.pass.ray_record_count);
  if (session.flags.abort_run != 0) return;
  fill_test_plane_crossings(state);
  const int last = n >= 1 ? std::min(running, store.point_count()) : 0;
  for (int p = 1; p <= last; ++p) {
    double& time = store.points[static_cast<std::size_t>(p - 1) * ray_point::values + 3];
    time = std::abs(time);
  }
}

}  // namespace

void superpose_segment_charges(Run3DState& state) {
  const int segments = state.values.number_of_segments;
  const int voltages = state.voltages.voltage_count;
  std::vector<double>& q = state.values.segment_charges;
  for (int s = 1; s <= segments; ++s) {
    double sum = 0.0;
    for (int j = 1; j <= voltages; ++j) sum += state.voltages.voltage(j) * state.unit_charges(s, j);
    q[static_cast<std::size_t>(s - 1)] = sum;
  }
}

void run_phase(Session& session, Run3DState& state) {
  MainprValues& v = state.values;
  const FocusSettings& f = state.focus;
  v.trial_counter = 0;
  FocusPhase3D calls(session, state);
  SimplexStore store = phase_store(state);
  if (f.size_measure == 's') {
    step_voltages(session, state);
  } else if (f.trial_limit == 0 && state.switches.focus_active == 0) {
    RUN_PROBLEM(session, state);
  } else if (f.trial_limit >= 1) {
    automatic_focusing(store, f.variable_count, f.excursions, v.focus_point, calls);
    warn_maximum_size(session, state);
  } else {
    single_evaluation(store, f.variable_count, v.focus_point, calls);
  }
  state.focus.focus_run = 0;
  plot_index_and_beam_section(session, state);
}

}  // namespace tyx
