// The run option line, after the inaccuracy line. Columns 1 to 3 hold the
// number of test planes (read with the planes); then, in fixed columns:
//    4 'm'   every test plane has a crossing number
//    6       the size of the focus to optimise: 'i' maximum, 'm' mean or 'r'
//            root-mean-square distance ('M', 'R' weighted by the ray
//            currents), 'z' the current within a radius; 's' one voltage
//            stepped instead
//    8 'p'   the phase-space volume of the beam is found after the run
//    9 'S'   the user's scattering routine is called during tracing,
//   11 's'/'f' with stochastic interactions from an iteration on / fully
//   10 'l'   a limit on the beam-section crossings shown (columns 14 to 19)
//   12 'q'   quantised charges
//   13 's'   rays stop at a test plane
//   20-23    the iteration from which stochastic interactions act
// The radii line ('z') and the stop-plane line follow it, in that order.
#include <string>

#include "common/fortran_format.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"
#include "run3d/option_reports.hpp"

namespace tyx::mainpr {

namespace {

// The stochastic option: the start iteration of columns 20 to 23 and what
// it encodes (0: from the first iteration with lens action; -1: from the
// last cathode iteration; -2 or less: the same with lens action). A field
// without a number leaves the start and both switches 0.
void read_stochastic_start(Run3DState& state, const std::string& line) {
  FieldEvalSettings& f = state.field.eval;
  RunSwitches& sw = state.switches;
  f.stochastic_on = 1;
  int start = 0;
  if (fio::read_list(columns(line, 20, 23), start) != fio::IoStat::ok) return;
  f.stochastic_start = start;
  sw.special_stochastic = 0;
  f.stochastic_lens_action = 0;
  if (start == 0) {
    f.stochastic_start = 1;
    f.stochastic_lens_action = 1;
  } else if (start == -1) {
    f.stochastic_start = 1000;
    sw.special_stochastic = 1;
  } else if (start <= -2) {
    f.stochastic_start = 1000;
    sw.special_stochastic = 1;
    f.stochastic_lens_action = 1;
  }
}

void read_scattering_options(Session& session, Run3DState& state, const std::string& line) {
  FieldEvalSettings& f = state.field.eval;
  RunSwitches& sw = state.switches;
  if (column(line, 9) != 'S') {
    sw.scattering_on = 0;
    f.stochastic_on = 0;
    return;
  }
  sw.scattering_on = 1;
  state.services->LOADSCAT(session, state);
  if (reports_at(state, 2)) report_option_file_first(session, state, "The scattering option is activated");
  char stochastic = column(line, 11);
  if (stochastic == 'f') {
    f.full_stochastic = 1;
    state.scatter_block.store_value(2) = 1.0;
    stochastic = 's';
  } else {
    f.full_stochastic = 0;
  }
  if (stochastic == 's') read_stochastic_start(state, line);
  if (f.full_stochastic == 1 && sw.special_stochastic == 1) {
    stop_with_message(session, state,
                      "The \"full stochastic\" option cannot be used with\n"
                      "the \"special stochastic\" option.  See Help.");
  }
  if (f.stochastic_on == 1 && reports_at(state, 1)) {
    const std::string start = fio::write("(I3)", f.stochastic_start);
    write_to_ray_output(session, state.general.output_headers != 0
                                     ? "The stochastic option is activated.\nstarting at iteration number" + start
                                     : start);
    session.units.write(channel::info_box, "The stochastic option is activated\nstarting at iteration number" + start);
  }
}

}  // namespace

bool automatic_focusing(const FocusSettings& focus) {
  const char m = focus.size_measure;
  return m == 'i' || m == 'm' || m == 'r' || m == 'z';
}

std::string read_run_option_line(Session& session, Run3DState& state) {
  FocusSettings& focus = state.focus;
  TestPlaneOptions& planes = state.test_planes;
  const std::string line = read_input_line(session, state, 120);

  if (column(line, 4) == 'm' && reports_at(state, 2)) {
    report_option_file_first(session, state, "The multiple crossing option is activated");
  }

  focus.current_weighting = 0;
  focus.maximise_current = 0;
  const char measure = column(line, 6);
  focus.size_measure = measure == 'M' ? 'm' : (measure == 'R' ? 'r' : measure);
  if (measure == 'M' || measure == 'R') focus.current_weighting = 1;
  if (automatic_focusing(focus)) {
    if (reports_at(state, 2)) report_option_file_first(session, state, "The optimise focus option is activated");
    if (state.charge_options.zero_total_charge == 'y') {
      stop_with_message(session, state,
                        "The \"zero total charge\" option must be disabled\n"
                        "when the automatic focusing option is used.\n"
                        "Go to \\databuilder\\segments\\advanced options.");
    }
  }
  if (focus.size_measure == 'z') {
    focus.maximise_current = 1;
    read_input_values(session, state, focus.acceptance_radius, focus.grading_radius);
  }

  if (column(line, 8) == 'p') {
    planes.phase_space_on = 1;
    if (reports_at(state, 2)) report_option_file_first(session, state, "The phase space option is activated");
  } else {
    planes.phase_space_on = 0;
  }

  read_scattering_options(session, state, line);

  if (column(line, 10) == 'l') {
    if (reports_at(state, 2)) {
      report_option_file_first(session, state,
                               "The option to limit the number of displayed beam crossing\n"
                               "points is activated.");
    }
    // Read after the radii line: a failure shows this line.
    if (fio::read_list(columns(line, 14, 19), planes.crossing_display_limit) != fio::IoStat::ok) {
      FORMAT_ERROR_STOP(session, state, line);
    }
  } else {
    planes.crossing_display_limit = 8000;
  }

  state.field.eval.quantised_charges = column(line, 12) == 'q' ? 1 : 0;

  if (column(line, 13) == 's') {
    planes.stop_at_plane = 1;
    read_input_values(session, state, planes.stop_plane);
    if (reports_at(state, 2)) {
      report_option_file_first(
          session, state, fio::write("('The option to stop at a test plane is activated, number ',I2)", planes.stop_plane));
    }
  } else {
    planes.stop_at_plane = 0;
    planes.stop_plane = 0;
  }
  return line;
}

}  // namespace tyx::mainpr
