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

namespace tyx {

namespace {

constexpr int unit2 = channel::info_box;
constexpr int unit7 = channel::ray_output;

void write_headed(Session& session, const Run3DState& state, const std::string& text) {
  if (state.general.output_headers != 0 && session.units.is_open(unit7)) session.units.write(unit7, text);
  session.units.write(unit2, text);
}

void run_voltage_steps(Session& session, Run3DState& state) {
  MainprValues& v = state.values;
  const int k = v.step_voltage_number;
  // The stepped values are relative to the offset of the voltages as given
  // (the stepping line keeps the values as written).
  const double initial = v.step_initial_value - state.charge_options.zero_charge_offset;
  for (int i = 1; i <= v.step_count; ++i) {
    state.voltages.voltage(k) = (i - 1) * v.step_increment + initial;
    superpose_segment_charges(state);
    RUN_PROBLEM(session, state);
  }
}

// The size of focus when every ray is lost, with which the best size is
// compared: (1 + 4P) R, plus the angle penalty 4 F L, for given centres;
// (1 + 4P) R for each ray a free-centre group expects, for free centres.
double all_lost_size(const FocusSettings& f) {
  const double lost = (1.0 + 4.0 * f.penalty_factor) * f.maximum_distance;
  if (f.centre_kind == 'f' || f.centre_kind == 'T') {
    // Kind f is one group of all the traced rays, of which N are expected.
    if (f.centre_kind == 'f') return lost * f.rays_considered;
    double q_sum = 0.0;
    for (int g = 1; g <= f.group_count; ++g) q_sum += std::min(f.group_last(g) - f.group_first(g) + 1, f.rays_considered);
    return lost * q_sum;
  }
  const double angle = f.angle_limit_count > 0 ? 4.0 * f.angle_factor * std::abs(f.angle_limit) : 0.0;
  return lost + angle;
}

void warn_maximum_size(Session& session, Run3DState& state) {
  const FocusSettings& f = state.focus;
  const double lost = all_lost_size(f);
  const double best = state.values.best_value;
  const bool at_maximum = lost == 0.0 ? best == 0.0 : std::abs(best / lost - 1.0) < 0.0001;
  if (!at_maximum) return;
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

void automatic_focusing(Session& session, Run3DState& state) {
  MainprValues& v = state.values;
  FocusSettings& f = state.focus;
  const int n = f.variable_count;
  v.best_value = 1.0e10;
  v.best_trial = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n + 1; ++j) v.vertices(j, i) = state.voltages.voltage(f.variable_numbers(i));
  for (int m = 0; m <= n; ++m) {
    if (m >= 1) v.vertices(m + 1, m) = f.excursions(m) + state.voltages.voltage(f.variable_numbers(m));
    for (int i = 1; i <= n; ++i) v.focus_point(i) = v.vertices(m + 1, i);
    v.vertex_values(m + 1) = SIMPLEX_TRY(session, state, 's', v.focus_point, 0, 0.0);
  }
  SIMPLEX(session, state);

  // The best set, voltages with the offset added back.
  const int nv = n - state.magnetic_scale.magnetic_variable_count;
  for (int i = 1; i <= n; ++i) {
    v.focus_point(i) = v.best_point(i);
    const int number = f.variable_numbers(i);
    const double value = i <= nv ? v.best_point(i) + state.charge_options.zero_charge_offset : v.best_point(i);
    state.voltages.voltage(number) = value;
    state.voltages.entered_voltage(number) = value;
  }
  f.history_count = 0;

  const std::string name = state.file_names.ray_output_name;
  if (session.units.open(unit7, name, {fio::OpenStatus::old, fio::Position::append}) != fio::IoStat::ok) {
    open_failure_stop(session, state, name);
  }
  if (v.trial_counter != v.best_trial) {
    write_headed(session, state, "Repeat of the best set:");
    v.vertex_values(1) = SIMPLEX_TRY(session, state, 's', v.focus_point, 0, 0.0);
  }
  warn_maximum_size(session, state);
}

void single_evaluation(Session& session, Run3DState& state) {
  MainprValues& v = state.values;
  FocusSettings& f = state.focus;
  for (int i = 1; i <= f.variable_count; ++i) {
    v.vertices(1, i) = state.voltages.voltage(f.variable_numbers(i));
    v.focus_point(i) = v.vertices(1, i);
  }
  f.history_count = 0;
  // A single evaluation starts from no best at all, as the focusing does,
  // so that its one trial is reported as the best so far.
  v.best_value = 1.0e10;
  v.best_trial = 0;
  v.vertex_values(1) = SIMPLEX_TRY(session, state, 's', v.focus_point, 0, 0.0);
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
  if (f.size_measure == 's') {
    run_voltage_steps(session, state);
  } else if (f.trial_limit == 0 && state.switches.focus_active == 0) {
    RUN_PROBLEM(session, state);
  } else if (f.trial_limit >= 1) {
    automatic_focusing(session, state);
  } else {
    single_evaluation(session, state);
  }
  state.focus.focus_run = 0;
  plot_index_and_beam_section(session, state);
}

}  // namespace tyx
