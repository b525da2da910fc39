#include "run3d/mainpr.hpp"

#include <string>

#include "run3d/mainpr_phases.hpp"
#include "run3d/run_loop.hpp"

namespace tyx {

namespace {

std::string_view trimmed(std::string_view name) {
  const std::size_t last = name.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : name.substr(0, last + 1);
}

// The common exit of the run driver: channel 7 is closed (whether or not it
// is open) however the run ends, so the ray output file always holds what
// the run wrote to it.
class CommonExit {
 public:
  explicit CommonExit(Session& session) : session_(session) {}
  ~CommonExit() { session_.units.close(channel::ray_output); }
  CommonExit(const CommonExit&) = delete;
  CommonExit& operator=(const CommonExit&) = delete;

 private:
  Session& session_;
};

}  // namespace

void MAINPR(Session& session, Run3DState& state, std::string_view run_file_name, std::string_view shown_file_name) {
  CommonExit common_exit(session);
  const std::string shown(trimmed(shown_file_name));

  mainpr::set_entry_values(session, state);
  // The run file "scratch.tmp" holds the data of the data builder; a change
  // of subdivision numbers then goes into the data file it stands for.
  state.charge_run.builder_holds_data = trimmed(run_file_name).substr(0, 11) == "scratch.tmp" ? 1 : 0;
  mainpr::write_run_header(session);
  mainpr::open_run_files(session, state, trimmed(run_file_name), shown);
  mainpr::read_printing_level(session, state);

  mainpr::geometry_phase(session, state, shown);

  mainpr::read_voltage_section(session, state);
  mainpr::read_user_time_dependence_lines(session, state);
  mainpr::read_magnetic_section(session, state);

  // The inaccuracy the potentials-and-fields section starts from, fixed
  // before the segment charges are formed, and the working value that the
  // ray-information header restores after that section.
  GeneralOptions& g = state.general;
  g.potential_inaccuracy_requested = g.potential_inaccuracy / g.inaccuracy_factor;
  g.potential_inaccuracy_saved = g.potential_inaccuracy;

  mainpr::form_segment_charges(session, state);
  mainpr::list_charges_for_capacitance(session, state);
  mainpr::read_near_axis_option_and_field_output(session, state);

  if (!mainpr::read_ray_information_header(session, state)) return;  // a run without rays ends here

  mainpr::read_ray_method_line(session, state);
  mainpr::read_ray_printing_level(session, state);
  mainpr::read_field_of_view(session, state);
  mainpr::read_boundary_limits(session, state);
  mainpr::read_electrode_hit_line(session, state);
  mainpr::read_final_time(session, state);
  mainpr::read_ray_steps(session, state);
  mainpr::read_ray_inaccuracies(session, state);
  mainpr::report_voltages_and_accuracy(session, state);

  const std::string option_line = mainpr::read_run_option_line(session, state);
  mainpr::read_test_planes(session, state, option_line);
  if (mainpr::automatic_focusing(state.focus)) {
    mainpr::read_focus_variables(session, state);
    mainpr::read_focus_centre(session, state);
    mainpr::read_focus_limits(session, state);
  } else {
    mainpr::set_focus_off(state);
  }
  mainpr::read_stepping_and_scattering_lines(session, state);
  mainpr::read_particle_section(session, state);
  run_phase(session, state);
}

}  // namespace tyx
