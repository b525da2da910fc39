// tyx3d's automatic focusing: the shared downhill simplex
// (simplex_search.hpp) with tyx3d's trial, each a full run of the rays at
// the trial values measured by its size of focus, and its reports.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "run3d/focus_trial_report.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/run_loop.hpp"
#include "run3d/run_phase_modes.hpp"
#include "run3d/simplex_search.hpp"

namespace tyx {

namespace {

constexpr int unit2 = channel::info_box;
constexpr int unit7 = channel::ray_output;

// Text for the ray output file is dropped when the unit is not open, as it is once finish() has
// closed it.
void to_file(Session& session, const std::string& text) {
  if (session.units.is_open(unit7)) session.units.write(unit7, text);
}
void to_box(Session& session, const std::string& text) { session.units.write(unit2, text); }

// The run at the trial values and its size of focus, the reports and the
// stops of tyx3d's search.
class Simplex3DCalls : public SimplexCalls {
 public:
  Simplex3DCalls(Session& session, Run3DState& state) : session_(session), state_(state) {}

  TrialRun run_trial(const OneBasedList<double>& z) override {
    // The charges are superposed again only when set_focus_variables returns true, and before the
    // rays run, since the fields are computed from them.
    if (set_focus_variables(state_.focus, state_.magnetic_scale, state_.voltages, z)) superpose_segment_charges(state_);
    // The counter advances only after the run has been measured, so the run that becomes trial 10
    // is made with focus_run at 9.
    state_.focus.focus_run = state_.values.trial_counter;
    RUN_PROBLEM(session_, state_);
    // The size 0.0 is a placeholder: measure_trial replaces it by the penalty of a stopped run, so
    // it never ranks as a perfect focus.
    if (state_.pass.stop_run == 1) return {true, 0.0};
    // Starting from 0 for each trial makes SIZE_FOCUS see its first call every time, so its test
    // for zero currents is repeated in every trial.
    int call_count = 0;
    return {false, SIZE_FOCUS(session_, state_, call_count)};
  }

  void report_trial(char mode, const OneBasedList<double>& z, double size, bool best) override {
    const FocusSettings& f = state_.focus;
    const MagneticScale& m = state_.magnetic_scale;
    FocusTrialReport r;
    r.output_headers = state_.general.output_headers;
    r.comma_output = state_.general.comma_output;
    r.rays_considered = f.rays_considered;
    r.variable_count = f.variable_count;
    // Voltage variables come first in the list and magnetic ones last. With 5 variables of which 2
    // are magnetic, this gives 3, and the loop below collects variables 4 and 5.
    r.voltage_variables = f.variable_count - m.magnetic_variable_count;
    r.variable_numbers = &f.variable_numbers;
    for (int i = r.voltage_variables + 1; i <= f.variable_count; ++i)
      r.magnetic_components.push_back(m.scale_factor_slot(f.variable_numbers(i)));
    r.whole_field_scaling = m.total_scaling != 0;
    r.per_component_scaling = m.quarter_scaling != 0;
    r.voltage_offset = state_.charge_options.zero_charge_offset;
    r.size_measure = f.size_measure;
    r.current_weights = state_.values.space_charge_switch != 0 && f.current_weighting != 0;
    r.maximise_current = f.maximise_current != 0;
    // SIZE_FOCUS clears and sets this flag again for each run it measures, so the report has to be
    // made before the next trial.
    r.constraints_exceeded = state_.values.constraints_exceeded != 0;
    r.trial_counter = state_.values.trial_counter;
    r.first_report = r.trial_counter == 1;
    r.trial_limit = f.trial_limit;
    r.last_trial_form = true;
    write_focus_trial_report(session_, r, mode, z, size, best);
  }

  void endless_loop_stop() override {
    stop_with_message(session_, state_,
                      "Simplex routine is caught in an endless loop\n"
                      "-which can happen when only one voltage is being adjusted,\n"
                      "Try changing the initial voltages.");
  }

  void all_sizes_zero_stop() override {
    const char* text =
        "The minimization routine is about to crash, probably because\n"
        "all the recent values of \"size of focus\" are zero.\n"
        "Perhaps there is something wrong in the specification\n"
        "of the focus or the other parameters of the\n"
        "automatic focussing option.";
    MessageLines& lines = state_.values.message_lines;
    to_box(session_, text);
    CLEAR_S(lines);
    lines.set_records(1, text);
    // The file is written before the stop, because showing the error box throws and nothing after
    // it would run.
    to_file(session_, text);
    STOP_MESSAGE2(session_, lines);
  }

  void within_tolerance() override {
    // A print level of -1 still gives the message; -2 and below suppress it in both places.
    if (state_.ray_options.print_level < -1) return;
    if (state_.general.output_headers != 0) to_file(session_, "Results are within the specified tolerance");
    to_box(session_, "Results are within the specified tolerance");
  }

  void finish() override { session_.units.close(unit7); }
  bool aborted() override { return session_.flags.abort_run != 0; }

 private:
  Session& session_;
  Run3DState& state_;
};

// The initialisers are matched to the members of SimplexStore by position. Several neighbours
// share a type, so exchanging, say, two of the counters would still compile and bind the wrong
// storage.
SimplexStore simplex_store(Run3DState& state) {
  MainprValues& v = state.values;
  return {v.vertices,       v.vertex_values,  v.trial_counter,       v.best_value,
          v.best_point,     v.best_trial,     v.repeat_counter,      state.focus.history_count,
          v.history_values, v.history_sizes};
}

// These are copies taken when the search or trial starts; unlike the store, they do not follow
// later changes to the focus settings.
SimplexLimits simplex_limits(const FocusSettings& f) {
  return {f.variable_count, f.tolerance, f.trial_limit, f.excursions(1)};
}

}  // namespace

// Works on the same storage as SIMPLEX, so trials made here count towards its trial limit and feed
// its best point and history.
double SIMPLEX_TRY(Session& session, Run3DState& state, char mode, OneBasedList<double>& point, int worst,
                   double factor) {
  SimplexStore store = simplex_store(state);
  Simplex3DCalls calls(session, state);
  return simplex_try(store, simplex_limits(state.focus), calls, mode, point, worst, factor);
}

// The vertices and their sizes must be filled in for all n + 1 rows beforehand; the search does
// not evaluate the starting simplex itself.
void SIMPLEX(Session& session, Run3DState& state) {
  SimplexStore store = simplex_store(state);
  Simplex3DCalls calls(session, state);
  simplex_search(store, simplex_limits(state.focus), calls);
}

}  // namespace tyx
