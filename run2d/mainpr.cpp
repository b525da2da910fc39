/*
 * Runs one calculation as a fixed sequence of phases that share their results through the session
 * and the run state. The phases that read the data file continue where the one before stopped, so
 * the calls cannot change places. A guard object closes the channels at the end.
 */
#include "run2d/mainpr.hpp"

#include "run2d/mainpr_phases_2d.hpp"
#include "run2d/run_loop_2d.hpp"

namespace tyx::run2d {

namespace {

// The common end, on every way out: channel 7 closed, and channel 21 when the
// segment options opened it.
struct CloseOnReturn {
  Session& session;
  Run2DState& state;
  ~CloseOnReturn() {
    session.units.close(channel::ray_output);
    if (state.electrodes.import.import_file_open != 0) {
      session.units.close(channel::imported_potentials);
      // Set back so that a later run which opens no import file does not close the channel again.
      state.electrodes.import.import_file_open = 0;
    }
  }
};

}  // namespace

void MAINPR(Session& session, Run2DState& state, std::string_view run_file_name, std::string_view shown_file_name) {
  // Stands before the first phase, so its destructor also runs when a phase throws.
  CloseOnReturn close_on_return{session, state};
  reset_run_state(session, state);
  reconnect_ray_output(session, state);
  write_run_header(session);
  open_run_files(session, state, run_file_name, shown_file_name);
  read_printing_level(session, state);
  geometry_and_charges(session, state, shown_file_name);
  voltage_section(session, state);
  magnetic_section(session, state);
  lens_step(session, state);
  if (!ray_method(session, state)) return;
  ray_printing_level(session, state);
  views_and_limits(session, state);
  crossing_and_secondaries(session, state);
  time_limit_and_markers(session, state);
  step_length_line(session, state);
  step_regions_and_inaccuracies(session, state);
  test_planes(session, state);
  focus_section(session, state);
  particle_section(session, state);
  run_phase(session, state);
}

}  // namespace tyx::run2d
