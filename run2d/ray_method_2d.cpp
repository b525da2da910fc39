// The trace-rays line (y, n or p, with 'a' two columns on for the field
// output after the run) and the method line of the ray tracing: the direct
// method d, the mesh method m with its spacings, or M, the mesh method with
// the improvement of the near-axis field and its line.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "common/fortran_format.hpp"
#include "fields2d/accuracy_thresholds.hpp"
#include "geometry3d/data_line_helpers.hpp"
#include "run2d/mainpr_phases_2d.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/mesh_wave_form.hpp"

namespace tyx::run2d {

namespace {

[[noreturn]] void method_stop(Session& session, Run2DState& state, const std::string& text) {
  stop_with_message(session, state.message_lines, text);
}

// The two wrong-letter stops: the lines, and the method line as written.
[[noreturn]] void method_letter_stop(Session& session, Run2DState& state, const std::string& text) {
  MessageLines& lines = state.message_lines;
  CLEAR_S(lines);
  write_info(session, text);
  write_ray_output(session, text);
  lines.set_records(1, text);
  lines.set(4, "Last data line is:");
  session.units.backspace(channel::input_data);
  std::string again;
  if (session.units.read_record(channel::input_data, again) != fio::IoStat::ok) again.clear();
  lines.set(5, fixed_text(again, 80));
  STOP_MESSAGE2(session, lines);
}

// The trace-rays line: the first line whose first non-blank letter is y, n
// or p.
char trace_rays_letter(Session& session, Run2DState& state, std::string& line) {
  while (true) {
    if (session.units.read_record(channel::input_data, line) != fio::IoStat::ok) {
      method_stop(session, state,
                  " Program has searched for a line that starts with a y or n in the 1st\n"
                  " space (for trace rays), but fails to find it");
    }
    line = as_line_buffer(line, line_buffer_length);
    std::string rest;
    PARSE_STRING(session, line, 1, rest);
    const char letter = column(line, 1);
    if (state.voltages.time_dependence_letter != ' ' && letter == 'p') {
      MessageLines& lines = state.message_lines;
      CLEAR_S(lines);
      const std::string text = "Cannot re-use previous rays if voltages are time-dependent.";
      write_ray_output(session, text);
      lines.set(1, text);
      STOP_MESSAGE2(session, lines);
    }
    if (letter == 'y' || letter == 'n' || letter == 'p') return letter;
  }
}

void read_spacings(Session& session, Run2DState& state, const std::string& rest) {
  std::array<double, 2>& h = state.rays.mesh_spacing;
  if (fio::read_list(rest, h[0], h[1]) != fio::IoStat::ok) {
    read_line_values(session, state.message_lines, rest, h[0]);
    h[1] = h[0];
  }
  const double smallest = state.geometry.reference_length * 1.0e-8;
  if (smallest > h[0] || smallest > h[1]) {
    method_stop(session, state,
                fio::write("('Mesh size (for ray tracing) is too small, ',1P,E10.2)", smallest > h[0] ? h[0] : h[1]));
  }
}

void read_near_axis_line(Session& session, Run2DState& state) {
  RayOptions2d& r = state.rays;
  read_input_values(session, state.message_lines, r.near_axis_z_start, r.near_axis_z_end, r.rho_max);
  if (!(r.rho_max > 0.0)) {
    method_stop(session, state,
                "maximum r for improving near-axis field must be positive.\n"
                "Search for \"improving...\" in the Help menu.");
  }
  // The spacings in rho_max, rounded half up; a count beyond any integer is
  // simply large enough.
  const double count = std::floor(r.rho_max / r.mesh_spacing[0] + 0.5);
  if (count < 4.0) {
    method_stop(session, state,
                "rho_max must be greater than 4 mesh spacings \n"
                "when near-axis fields are to be improved.\n"
                "Search for \"improving...\" in the Help menu.");
  }
}

// The mesh method with time-dependent voltages: refused with user-defined
// time dependence (M, stored as m, comes here); with oscillating voltages
// the two charge sets and the one wave form of the mesh caches.
void mesh_with_time_dependence(Session& session, Run2DState& state) {
  const RayOptions2d& r = state.rays;
  if (r.ray_method_letter == 'm' && state.voltages.time_dependence_letter == 't') {
    method_stop(session, state,
                "Cannot use mesh method with User-defined time-dependent potentials\n"
                "Search for \"mesh method\" in the Help menu.");
  }
  state.field_records.mesh_oscillating = 0;
  if (r.mesh_oscillation == 0) return;
  const std::size_t size = static_cast<std::size_t>(most_segments_2d);
  std::vector<double> steady(size, 0.0), amplitude(size, 0.0);
  const fields2d::UnitChargeSets2d& U = state.charge.unit_charges;
  state.general.waveform_table =
      mesh_wave_form(session, state.message_lines, state.voltages, state.geometry.segment_count,
                     [&U](int i, int k) { return U(i, k); }, steady, amplitude);
  fields2d::PointFieldRecords2d& records = state.field_records;
  records.mesh_oscillating = 1;
  records.mesh_waveform = state.general.waveform_table;
  records.mesh_a = amplitude;
  records.mesh_b = steady;
  state.mesh_charges = {std::move(steady), std::move(amplitude)};
}

}  // namespace

bool ray_method(Session& session, Run2DState& state) {
  RayOptions2d& r = state.rays;
  GeneralOptions& g = state.general;
  std::string line;
  char answer = trace_rays_letter(session, state, line);
  if (std::fabs(g.potential_inaccuracy / g.inaccuracy_factor) >= 1.0) answer = 'n';
  if (answer == 'n') {
    r.trace_rays = 0;
    r.ray_method_letter = 'd';
    // No mesh charge sets of an earlier run are used after this one.
    r.mesh_oscillation = 0;
    state.field_records.mesh_oscillating = 0;
    r.space_charge_switch = 0;
    g.potential_inaccuracy = 1.0e-4 * g.inaccuracy_factor;
    fields2d::EVAL_THRESHOLDS(g, state.thresholds);
    return false;
  }
  r.trace_rays = 1;
  r.reuse_rays = answer == 'p' ? 1 : 0;
  if (answer == 'p') r.interpolation_steps = 0;
  state.fields_after_rays = column(line, 3) == 'a' ? 1 : 0;

  std::string method_line = read_input_line(session, state.message_lines, line_buffer_length);
  std::string rest;
  PARSE_STRING(session, method_line, 1, rest);
  const char letter = column(method_line, 1);
  r.ray_method_letter = letter;
  r.mesh_oscillation = 0;
  if (letter == 'd') {
    r.direct_method = 1;
    r.improve_near_axis = 0;
  } else if (letter == 'm' || letter == 'M') {
    r.direct_method = 0;
    r.improve_near_axis = letter == 'M' ? 1 : 0;
  }
  const char time_letter = state.voltages.time_dependence_letter;
  // M with oscillating voltages is the mesh method with them, as m.
  if ((letter == 'm' || letter == 'M') && time_letter == 's') r.mesh_oscillation = 1;
  if (letter == 'm' && time_letter == 't') {
    method_stop(session, state,
                "Cannot use mesh method with User-supplied time-dependent potentials\n"
                "Search for \"mesh...\" or \"note 21c...\" in the Help menu.");
  }
  if (letter == 'm' || letter == 'M') {
    read_spacings(session, state, rest);
  } else {
    r.mesh_spacing = {0.0, 0.0};
  }
  if (letter != 'd' && letter != 'm' && letter != 'M') {
    method_letter_stop(session, state,
                       "Invalid letter entered for integration method.\n"
                       "The valid letters are d, m and M\n"
                       "Search for \"methods of ray tracing\" in the Help menu");
  }
  if (letter == 'M') {
    r.improve_near_axis = 1;
    if (state.geometry_kind != 'c') {
      method_letter_stop(session, state,
                         "Invalid letter entered for ray tracing method.\n"
                         "Search for \"ray tracing...\" in the Help menu.\n"
                         "In planar symmetry cannot have M (for improve near-axis fields)");
    }
    r.ray_method_letter = 'm';
    read_near_axis_line(session, state);
  }
  mesh_with_time_dependence(session, state);
  return true;
}

}  // namespace tyx::run2d
