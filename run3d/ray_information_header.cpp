// The ray-information header line, after the potentials-and-fields
// section: "start of ray information" (rays are traced), "previously
// calculated rays" (the rays of an earlier run are used again), or anything
// else, such as "no ray information": the run has no rays and ends here.
#include <cmath>
#include <string>

#include "fields3d/charge_matrix.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"

namespace tyx::mainpr {

bool read_ray_information_header(Session& session, Run3DState& state) {
  GeneralOptions& g = state.general;
  RayOptions& r = state.ray_options;

  // A header that cannot be read counts as a blank one: no rays.
  std::string record;
  if (session.units.read_record(channel::input_data, record) != fio::IoStat::ok) record.clear();
  const std::string line = as_line_buffer(record, 80);

  g.potential_inaccuracy = g.potential_inaccuracy_saved;
  r.vector_potential_option = 0;

  const std::string start = line.substr(0, 8);
  const bool previous = start == "previous";
  if (start == "start of" || previous) {
    r.rays_requested = 1;
    state.output.repeat_field_output = columns(line, 27, 32) == "output" ? 1 : 0;
  } else {
    r.rays_requested = 0;
  }
  // A quick view, no rays: a requested inaccuracy of 100 percent or more,
  // or one at which the charge solution solved nothing (0.999 or more; the
  // charges are then all 1, and rays traced in their field would be
  // meaningless).
  if (charges_left_unsolved(g)) r.rays_requested = 0;

  const char letter = state.voltages.time_dependence_letter;
  if (previous && (letter == 's' || letter == 't')) {
    MessageLines& lines = state.values.message_lines;
    CLEAR_S(lines);
    const std::string text = "Cannot re-use previous rays if voltages are time-dependent.";
    session.units.write(channel::ray_output, text);
    lines.set(1, text);
    STOP_MESSAGE2(session, lines);
  }
  state.switches.reuse_previous_rays = previous ? 1 : 0;

  if (r.rays_requested == 0) {
    state.output.ray_count = 0;
    r.ray_method_letter = 'd';
    state.pass.pass_count = 0;
    g.potential_inaccuracy = g.inaccuracy_factor * 0.0001;
    return false;
  }
  state.magnetic_items.field_test_tolerance = 10.0;
  return true;
}

}  // namespace tyx::mainpr
