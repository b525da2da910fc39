// One run of the ray sets with its space-charge passes. Each pass draws the
// electrodes (and the rays of the previous pass) again, traces the next
// ray set in the requested inaccuracy of the fields, and then either
// deposits the rays' charge and recomputes the surface charges for the next
// pass, or, without space charge, reflects the rays in the ray symmetry
// planes. At its end the input is put back on the first ray set, so that a
// voltage step or a focus trial traces the same rays again, and the time
// taken is reported.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "fields3d/side_files.hpp"
#include "rays3d/ray_redraw.hpp"
#include "run3d/file_list.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/run_loop.hpp"
#include "run3d/run_loop_internal.hpp"
#include "run3d/run_tracer.hpp"

namespace tyx {

namespace {

constexpr int unit2 = channel::info_box;
constexpr int unit7 = channel::ray_output;

// The "Ray tracing" window is open for the whole call and closes however
// the call ends (a stop by the user, an error box, a format error); the
// tracing switches of a pass are cleared again the same way.
class TracingWindow {
 public:
  explicit TracingWindow(Run3DState& state) : state_(state) {
    state_.switches.ray_window_open = 1;
    state_.tracer_frame->open_ray_tracing_window();
  }
  ~TracingWindow() {
    state_.pass.tracing_active = 0;
    state_.pass.exclude_own_tubes = 0;
    state_.switches.ray_window_open = 0;
    state_.tracer_frame->close_ray_tracing_window();
  }
  TracingWindow(const TracingWindow&) = delete;
  TracingWindow& operator=(const TracingWindow&) = delete;

 private:
  Run3DState& state_;
};

// The drawing windows of the run's projection over its field of view, with
// the electrodes in each.
void lay_out_views(Session& session, Run3DState& state) {
  DrawingWindows& d = *state.drawing;
  d.SETUP3VIEW(state.ray_limits.field_of_view);
  const std::array<int, 4>& v = state.view.view_projection;
  const int draw = state.values.number_of_segments >= 1 ? 1 : 0;
  for (int w = 1; w <= 3; ++w) {
    const bool shown = v[projection::all_three] != 0 || v[static_cast<std::size_t>(w - 1)] != 0;
    if (!shown) continue;
    if (!d.SELECT_WINDOW(w)) stop_with_message(session, state, "Error, window not defined..");
    if (draw != 0) d.SEGPLOT(state.values.number_of_segments, w, 1);
  }
}

bool one_of(const std::string& word, std::initializer_list<const char*> words) {
  return std::any_of(words.begin(), words.end(), [&](const char* w) { return word == w; });
}

// The input back on the keyword line of the first ray set.
void position_on_first_set(Session& session, Run3DState& state) {
  RayPassState& p = state.pass;
  const int unit = p.input_unit;
  session.units.rewind(unit);
  if (p.own_file_active != 0) return;
  std::string record;
  while (true) {
    const fio::IoStat status = session.units.read_record(unit, record);
    if (status != fio::IoStat::ok) run_loop_format_error(session, state, unit, status, false);
    const std::string start = fixed_text(record, 8);
    if (start == "start of" || start == "previous") break;
  }
  while (true) {
    const fio::IoStat status = session.units.read_record(unit, record);
    if (status != fio::IoStat::ok) run_loop_format_error(session, state, unit, status, false);
    std::string word = fixed_text(record, 3);
    if (word[0] == 'P') {
      p.pulsed_beam = 1;
      static const std::array<std::pair<const char*, const char*>, 9> pulsed{
          {{"Pyl", "cyl"}, {"Pet", "set"}, {"Phe", "the"}, {"Pie", "fie"}, {"Pxt", "ext"},
           {"Per", "zer"}, {"Ps1", "us1"}, {"Ps2", "us2"}, {"Pec", "rec"}}};
      for (const auto& [form, plain] : pulsed)
        if (word == form) word = plain;
    }
    if (one_of(word, {"set", "rep", "ite", "dis", "cyl", "the", "fie", "ext", "coe", "zer", "us1", "us2", "rec"}))
      break;
  }
  session.units.backspace(unit);
}

// The ray symmetries of a pass whose charge is not deposited, checked
// against the electrode symmetries, then the images.
void reflect_rays(Session& session, Run3DState& state) {
  RayPassState& p = state.pass;
  std::array<int, 4>& rays = p.ray_symmetries;
  const char letter = state.voltages.time_dependence_letter;
  if (letter == 's' || letter == 't') {
    rays = {0, 0, 0, 0};
    return;
  }
  if (p.pass_count == 0) {
    const SymmetryArray& electrodes = state.values.reflection_symmetry;
    if (state.cathode.cathode_kind[cathode::active] != 0) {
      for (std::size_t k = 0; k < 4; ++k) rays[k] = electrodes[k];
    } else if (state.magnetic_scale.magnetic_field_present == 'y') {
      rays = state.ray_limits.ray_reflection;
    } else {
      read_ray_symmetries(session, state);
    }
    check_ray_symmetries(session, state);
  }
  state.services->REFLECT_IN_SYM(session, state);
}

// The ray symmetries of a pass whose charge is deposited. The space charge
// of the traced sector is reflected in every plane of the electrode
// symmetry, in the field the rays feel as in the deposit and the
// surface-charge correction, so the ray symmetries are the electrode
// symmetries (with magnetic items the driver's ray reflections): a round or
// rectangular beam then fills only the minimum sector, with that sector's
// share of the current, and each image counts it once.
void set_space_charge_ray_symmetries(Run3DState& state) {
  std::array<int, 4>& rays = state.pass.ray_symmetries;
  if (state.magnetic_scale.magnetic_field_present == 'y') {
    rays = state.ray_limits.ray_reflection;
  } else {
    const SymmetryArray& electrodes = state.values.reflection_symmetry;
    for (std::size_t k = 0; k < 4; ++k) rays[k] = electrodes[k];
  }
}

void warn_pulsed_beam(Session& session, Run3DState& state) {
  const char* text =
      "You are using a pulsed beam, and so you should normally \n"
      "disable the recalculation of surface charges between\n"
      "iterations, see databuilder/setting up rays/advanced options, or see Help";
  MessageLines& lines = state.values.message_lines;
  CLEAR_S(lines);
  session.units.write(unit2, text);
  lines.set_records(1, text);
  PAUSE_MESSAGE(session, lines);
  if (session.units.is_open(unit7)) session.units.write(unit7, text);
}

// The charges of the virtual cathode segments, which follow the real
// segments in blocks: (b - 1) x stride + segment count + j + offset.
void clear_virtual_segment_charges(Run3DState& state) {
  const std::array<int, 4>& layout = state.ray_options.virtual_block_layout;
  const int blocks = layout[0], stride = layout[1], offset = layout[2], entries = layout[3];
  std::vector<double>& q = state.values.segment_charges;
  for (int b = 1; b <= blocks; ++b) {
    for (int j = 1; j <= entries; ++j) {
      const long long i = static_cast<long long>(b - 1) * stride + state.values.number_of_segments + j + offset;
      if (i >= 1 && i <= static_cast<long long>(q.size())) q[static_cast<std::size_t>(i - 1)] = 0.0;
    }
  }
}

// The space charges of the pass, appended to the Ray coordinates file after
// the records of the set just traced.
void save_space_charges(Session& session, Run3DState& state) {
  const SpaceChargeSnapshot sc = state.services->space_charge_snapshot(state);
  write_space_charge_group(session, state.pass.ray_record_count, state.values.segment_charges,
                           state.values.number_of_segments, sc, state.pass, state.ray_start_data);
}

void report_time(Session& session, Run3DState& state, double seconds) {
  session.units.write(unit2, elapsed_time_line(seconds, false));
  if (!session.units.is_open(unit7)) return;
  session.units.write(unit7, elapsed_time_line(seconds, state.general.output_headers == 0));
}

}  // namespace

void RUN_PROBLEM(Session& session, Run3DState& state) {
  RayPassState& p = state.pass;
  MainprValues& v = state.values;
  RunSwitches& sw = state.switches;
  RunDriverServices& services = *state.services;

  // ---- start of a call
  sw.space_charge_active = v.space_charge_switch;
  const double start_time = services.clock_seconds();
  p.pulsed_beam = 0;
  const TracingWindow window(state);
  p.pass_count = 0;
  p.last_pass = ray_pass::no_iteration;
  int iteration_end = 0;
  state.cathode.user_cathode_law = {0, 0};
  if (sw.reuse_previous_rays == 0) {
    services.reset_space_charge(state);
    clear_virtual_segment_charges(state);
  }
  // The letter x of the segment information has already switched space
  // charge on, so the first pass is traced in the symmetries of the
  // deposits that follow it: a beam traced whole there would be deposited
  // whole and then imaged in every plane, and the second pass would feel
  // its charge once per image. (Should the space-charge line then turn
  // space charge off, the ray-symmetries line that follows it decides the
  // reflections of the rays traced.)
  if (v.space_charge_switch == 1 && sw.reuse_previous_rays == 0) set_space_charge_ray_symmetries(state);

  while (true) {
    // ---- one pass
    lay_out_views(session, state);
    if (sw.first_trace_pending == 0) {
      PLOTTRAJECT(session, *state.drawing, state.view.view_projection, std::max(state.ray_colours.ray[1], 0),
                  state.ray_start_data.ray_count, state.ray_start_data);
    }
    p.final_ray_values.fill(ray_pass::no_value);
    if (state.ray_options.cathode_test_off == 0) p.ray_plane_flags.fill(0);
    state.general.potential_inaccuracy = state.general.field_inaccuracy;
    p.tracing_active = 1;
    p.exclude_own_tubes = 1;
    trace_pass(session, state);
    p.tracing_active = 0;
    p.exclude_own_tubes = 0;
    if (p.stop_run == 1) {
      // Stopped by the user: no time line and no file list, but the input
      // goes back on the first ray set all the same, so that the next
      // voltage step or focus trial traces the rays again.
      position_on_first_set(session, state);
      return;
    }
    sw.first_trace_pending = 0;

    const bool reuse = sw.reuse_previous_rays != 0;
    if (p.pass_count == 0 && !reuse) read_space_charge_line(session, state);
    const bool space_charge = v.space_charge_switch == 1 && !reuse;

    if (space_charge) {
      // The first deposit takes its reflection planes from the ray
      // symmetries. They are set before the first pass when the segment
      // information asked for space charge; here also when only the
      // space-charge line did (no x in column 18), whose first pass has
      // been traced without them.
      if (p.pass_count == 0) set_space_charge_ray_symmetries(state);
      services.ADD_SPACECHARGE(session, state, iteration_end);
    } else {
      reflect_rays(session, state);
    }

    if (space_charge) {
      p.pass_count += 1;
      if (p.pass_count == 3) {
        double& damping = state.cathode.damping_constant;
        damping = damping >= 0.667 ? 2.0 * damping - 1.0 : 0.5 * damping;
      }
      if (sw.special_stochastic != 0 && p.last_pass == p.pass_count) {
        state.space_charge_line.no_charge_recalculation = 1;
      }
      if (state.space_charge_line.no_charge_recalculation == 0) {
        services.CALC_CHARGESC(session, state);
        if (p.pulsed_beam != 0) warn_pulsed_beam(session, state);
      }
    }
    if (state.space_charge_line.save_space_charges != 0 && !reuse) save_space_charges(session, state);
    if (v.space_charge_switch == 1) {
      const char region = services.space_charge_snapshot(state).density_region;
      if (region == 'x' || region == 'r') {
        const int report = state.cathode.cathode_kind[cathode::active] != 0 ? p.last_pass
                                                                              : (iteration_end != 0 ? 0 : 1);
        services.SPCH_DENSITY(session, state, state.ray_options.print_level, report);
      }
    }

    // ---- another pass?
    if (p.last_pass == 0) {
      std::string record;
      if (session.units.read_record(p.input_unit, record) != fio::IoStat::ok) break;
      if (!one_of(fixed_text(record, 3), {"set", "rep", "cyl", "rec"})) break;
      session.units.backspace(p.input_unit);
      p.last_pass = ray_pass::no_iteration;
      state.cathode.cathode_kind[cathode::active] = 0;
      continue;
    }
    if (iteration_end != 0 || reuse) break;
    if (!space_charge) break;
  }

  // ---- end of a call
  position_on_first_set(session, state);
  const double end_time = services.clock_seconds();
  if (state.ray_options.print_level < -1) return;
  report_time(session, state, end_time - start_time);
  OPEN_FILE_LIST(session, state, -1, fixed_text("dummy", 128));
}

}  // namespace tyx
