// The run phase of tyx2d's run driver: the rays are traced once, once per
// step of a stepped voltage, inside the automatic focusing (the starting
// simplex evaluated here, the search, the best set applied and traced again
// when the search ended elsewhere) or for one focus evaluation; then the
// beam section at the first test line and non-negative point times.
#include <algorithm>
#include <cmath>

#include "common/fortran_format.hpp"
#include "run2d/run_loop_2d.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/run_phase_modes.hpp"

namespace tyx::run2d {

namespace {

void write_headed_2d(Session& session, const Run2DState& state, const std::string& text) {
  if (state.general.output_headers != 0 && session.units.is_open(channel::ray_output))
    session.units.write(channel::ray_output, text);
  session.units.write(channel::info_box, text);
}

class FocusPhase2D : public FocusPhaseCalls {
 public:
  FocusPhase2D(Session& session, Run2DState& state, RunLoop2D& loop) : session_(session), state_(state), loop_(loop) {}
  double variable_value(int i) override { return state_.voltages.voltage(state_.focus.variable_numbers(i)); }
  double try_point(OneBasedList<double>& point) override {
    return SIMPLEX_TRY(session_, state_, loop_, 's', point, 0, 0.0);
  }
  void search() override { SIMPLEX(session_, state_, loop_); }
  void apply_best(int i, double best) override {
    const int nv = state_.focus.variable_count - state_.magnetic.scale.magnetic_variable_count;
    const int number = state_.focus.variable_numbers(i);
    const double value = i <= nv ? best + state_.electrodes.charge.zero_charge_offset : best;
    state_.voltages.voltage(number) = value;
    state_.voltages.entered_voltage(number) = value;
  }
  void reopen_ray_output() override {
    const std::string& name = state_.file_names.ray_output_name;
    if (session_.units.open(channel::ray_output, name, {fio::OpenStatus::old, fio::Position::append}) !=
        fio::IoStat::ok) {
      open_failure_stop(session_, state_.message_lines, name, OpenFailureText::tyx2d);
    }
  }
  void repeat_heading() override { write_headed_2d(session_, state_, "Repeat of the best set:"); }
  // Before a single evaluation and before the repeat of the best set the
  // report counts again from its first report.
  void clear_history() override {
    state_.focus.history_count = 0;
    loop_.report_counter = 0;
  }
  bool aborted() override { return session_.flags.abort_run != 0; }

 private:
  Session& session_;
  Run2DState& state_;
  RunLoop2D& loop_;
};

// The best size is that of every ray lost: the warning (the run goes on).
void warn_maximum_size_2d(Session& session, Run2DState& state, RunLoop2D& loop) {
  if (!best_is_all_lost(loop.best_value, all_lost_focus_size(state))) return;
  const std::string text =
      "best focus size = maximum focus size\n"
      "Have all the rays been missing the focus?\n"
      "Are the coordinates of the focus point correct?\n"
      "Have you allowed for reflections?\n"
      "Should the \"maximum distance\" be increased?\n"
      "Is the focus size defined as the maximum distance from\n"
      "the centre, and then one or more rays always miss the focus,\n"
      "so that the focus size is always the \"maximum distance\"?\n"
      "Search for \"focus\" in the Help menu.";
  if (state.general.output_headers != 0 && session.units.is_open(channel::ray_output))
    session.units.write(channel::ray_output, text);
  MessageLines lines;
  CLEAR_S(lines);
  session.units.write(channel::info_box, text);
  lines.set_records(1, text);
  PAUSE_MESSAGE(session, lines);
}

// The beam section at the first test line, then the magnitudes of the
// stored times of flight of the mirrored rays' points.
void beam_section(Session& session, Run2DState& state, RunLoop2D& loop) {
  const MirroredRays2D& m = loop.mirrored;
  const TestPlanes2d& t = state.test_planes;
  const double a = t.count >= 1 ? t.planes[0][0] : 0.0;
  const double b = t.count >= 1 ? t.planes[0][1] : 0.0;
  if (loop.seams.beam_section_line) loop.seams.beam_section_line(session, state, loop, m.ray_count, a, b);
  const int last = m.ray_count >= 1 ? m.ends[static_cast<std::size_t>(m.ray_count)] : 0;
  std::vector<std::array<double, 4>>& points = loop.rays.plot_points;
  const int stored = std::min(last, static_cast<int>(points.size()));
  for (int p = 0; p < stored; ++p)
    points[static_cast<std::size_t>(p)][2] = std::abs(points[static_cast<std::size_t>(p)][2]);
}

// A run starts from the records of a fresh program: the switches of the
// run (the space charge and its options, read after the first tracing),
// the cathode damping and the cathode's virtual segments, the space charge,
// the ray markers and the beam section of an earlier run reach none of its
// tracings. A run that re-uses the previous rays keeps them: its rays are
// those of the earlier run, and so is the space charge they carried.
void start_loop_records(RunLoop2D& loop) {
  loop.flags = RunFlags2D{};
  loop.space_charge_records = SpaceChargeState2d{};
  loop.cathode_damping = 0.0;
  loop.cathode_damping_read = 0.0;
  loop.cathode.data.cathode_damping = 0.0;
  loop.cathode.data.cathode_damping_read = 0.0;
  loop.cathode_segments = 0;
  loop.inner_points = 0;
  loop.outer_points = 0;
  loop.interpolation_points = 0;
  loop.ray_symmetries = {0, 0};
  std::fill(loop.ray_markers.begin(), loop.ray_markers.end(), 0);
  loop.last_iteration = 10000;
  loop.stop_flag = 0;
  loop.beam_section = rays2d::BeamSection2D{};
}

}  // namespace

double all_lost_focus_size(const Run2DState& state) {
  const FocusSettings& f = state.focus;
  const FocusCentres centres = f.centre_kind == 's' || f.centre_kind == 'S' ? FocusCentres::given
                               : f.centre_kind == 'f'                       ? FocusCentres::all_rays
                                                                            : FocusCentres::groups;
  const double angle = f.angle_limit_count > 0 ? 4.0 * f.angle_factor * std::abs(f.angle_limit) : 0.0;
  return all_lost_size(f.maximum_distance, f.penalty_factor, centres, f.rays_considered, angle, f.group_count,
                       f.group_first, f.group_last);
}

void run_phase(Session& session, Run2DState& state, RunLoop2D& loop) {
  FocusSettings& f = state.focus;
  FocusRun2d& s = state.focus_run;
  loop.trial_counter = 0;
  loop.report_counter = 0;
  state.focus_active = s.iteration_switch != 0 ? 1 : 0;
  FocusPhase2D calls(session, state, loop);
  SimplexStore store = loop.simplex_store(state);
  if (s.focus_letter == 'y' && f.size_measure == 's') {
    // Voltage stepping; the start value once less the zero-total-charge offset.
    s.step_initial_value -= state.electrodes.charge.zero_charge_offset;
    const int k = s.step_voltage_number;
    run_voltage_steps(s.step_count, s.step_initial_value, s.step_increment, [&](double value) {
      state.voltages.voltage(k) = value;
      rebuild_segment_charges(state);
      RUN_PROBLEM(session, state, loop);
    });
  } else if (f.trial_limit == 0 && s.iteration_switch == 0) {
    RUN_PROBLEM(session, state, loop);
  } else if (f.trial_limit >= 1) {
    automatic_focusing(store, f.variable_count, f.excursions, loop.focus_point, calls);
    warn_maximum_size_2d(session, state, loop);
  } else {
    single_evaluation(store, f.variable_count, loop.focus_point, calls);
  }
  f.focus_run = 0;
  beam_section(session, state, loop);
}

void run_phase(Session& session, Run2DState& state) {
  if (!state.run_loop) state.run_loop = std::make_shared<RunLoop2D>();
  RunLoop2D& loop = *state.run_loop;
  // What the run driver starts afresh for every run.
  loop.rays.start_run();
  if (state.rays.reuse_rays == 0) start_loop_records(loop);
  bind_program_sources(state, loop);
  // The user cathode law reads its data file again at its first call of a run.
  loop.cathode.user_block.in(2) = 0.0;
  loop.services->start_run();
  // No cathode yet: no virtual cathode segments to clear or fill.
  CathodeData& c = loop.cathode.data;
  c.cathode_present = c.thermionic_cathode = c.field_emission_cathode = c.zero_energy_start = 0;
  c.cathode_segments = c.inner_points = c.outer_points = 0;
  loop.cathode_segments = loop.inner_points = loop.outer_points = loop.interpolation_points = 0;
  // The stochastic option with a negative start iteration scatters in the
  // last cathode iteration only.
  const TestPlanes2d& planes = state.test_planes;
  loop.flags.stochastic_last_only = planes.stochastic_on == 1 && planes.stochastic_negative_start == 1 ? 1 : 0;
  loop.flags.keep_ray_markers = loop.flags.stochastic_last_only;
  loop.flags.rays_not_drawn = 1;
  loop.flags.form_charge_matrix = 0;
  loop.mirrored.ray_count = 0;
  state.focus.history_count = 0;
  run_phase(session, state, loop);
}

}  // namespace tyx::run2d
