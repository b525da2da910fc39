// The inaccuracy line of the ray tracing: the fractional inaccuracy r of the
// ray integration and f of the potentials and fields evaluated while rays
// are traced. A negative r asks for faster computation, slightly less
// accurate very near electrodes, instead of increased accuracy near
// boundaries. Both values are raised to the smallest allowed inaccuracy,
// warned of above 0.1 percent, and multiplied by the factor that every
// requested inaccuracy carries; f becomes the working inaccuracy of the
// field routines, at most a tenth of r when a voltage reaches 10 kV.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "geometry3d/format_error_report.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"
#include "run3d/option_reports.hpp"

namespace tyx::mainpr {

namespace {

// r and f from the line; a line with r alone gives f = |r|. Each is a
// fraction of at most 1 in magnitude.
void read_inaccuracy_pair(Session& session, Run3DState& state, double& r, double& f) {
  const std::string line = read_input_line(session, state, 120);
  if (fio::read_list(line, r, f) != fio::IoStat::ok) {
    read_line_values(session, state, line, r);
    f = std::abs(r);
  }
  limit_inaccuracies(session, {r, f});
}

void set_evaluation_near_boundaries(Session& session, Run3DState& state, double& r) {
  RunSwitches& sw = state.switches;
  if (r < 0.0) {
    sw.near_boundary_accuracy = 0;
    sw.faster_computation = 1;
    r = std::abs(r);
  } else if (sw.dielectric_or_neumann != 0) {
    sw.near_boundary_accuracy = 0;
    sw.faster_computation = 1;
  } else {
    sw.near_boundary_accuracy = 1;
    sw.faster_computation = 0;
  }
  if (sw.near_boundary_accuracy == 1 && state.import_options.import_potentials != 0) {
    stop_with_message(session, state,
                      "Cannot use the option for increased accuracy near boundaries\n"
                      "when the option to import previously calculated potentials is in use.\n"
                      "Click on \"faster computation but...\" in the \"potentials along a line\" sheet.");
  }
  // The field routines take the option as their near-surface correction.
  state.geometry.near_surface_correction = sw.near_boundary_accuracy;
  state.geometry.near_surface_off = sw.faster_computation;
}

}  // namespace

void read_ray_inaccuracies(Session& session, Run3DState& state) {
  GeneralOptions& g = state.general;
  const double lowest = g.smallest_inaccuracy;
  double r = 0.0;
  double f = 0.0;
  read_inaccuracy_pair(session, state, r, f);
  set_evaluation_near_boundaries(session, state, r);

  if (r < lowest) {
    r = lowest;
    if (reports_at(state, 1)) {
      report_option(session, state,
                    fio::write("('Ray inaccuracy has been reset to'/'its lowest allowed value,',1P,E8.1,'percent')",
                               100.0 * lowest));
    }
  }
  if (f < lowest) {
    f = lowest;
    if (reports_at(state, 1)) {
      report_option(session, state,
                    fio::write("('Inaccuracy for potentials and fields during ray tracing'/"
                               "'has been reset to its lowest allowed value,',1P,E8.1,'percent')",
                               100.0 * lowest));
    }
  }
  if (r > 0.00101 || f > 0.00101) {
    const std::string text =
        "\n"
        "One of the requested ray tracing inaccuracies are greater than 0.1percent\n"
        "Do you really want such an inaccurate calculation?\n";
    report_option(session, state, text);
    if (reports_at(state, 0)) {
      MessageLines& lines = state.values.message_lines;
      CLEAR_S(lines);
      lines.set_records(1, text);
      PAUSE_MESSAGE(session, lines);
    }
  }

  r *= g.inaccuracy_factor;
  f *= g.inaccuracy_factor;
  if (reports_at(state, 1) && std::abs(g.potential_inaccuracy) > std::abs(r)) {
    report_option(session, state,
                  "\n"
                  "Warning: requested ray inaccuracy is lower than the charge\n"
                  "and potential inaccuracy requested earlier");
  }
  g.charge_inaccuracy_saved = g.potential_inaccuracy;
  g.potential_inaccuracy = f;
  // At high voltages the fields must be a good deal finer than the rays.
  if (state.ray_options.max_abs_voltage >= 10000.0) {
    g.potential_inaccuracy = std::min(g.potential_inaccuracy, 0.1 * r);
    g.potential_inaccuracy = std::max(g.potential_inaccuracy, g.inaccuracy_factor * lowest);
    f = g.potential_inaccuracy;
  }
  g.ray_inaccuracy = r;
  g.field_inaccuracy = f;
}

}  // namespace tyx::mainpr
