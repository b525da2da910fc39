// The final-time line: the time of flight (ms) at which every ray ends,
// whose sign must agree with the direction of time of the electrode-hit
// option line ('+' forward, '-' backward), and the time markers on the
// drawn rays ('m' in column 12, the interval in columns 13 to 32). Then
// the boundary limits of the rays are reported.
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"
#include "run3d/option_reports.hpp"

namespace tyx::mainpr {

namespace {

// The boundary limits: the six of position and velocity (one digit before
// the point), then the radial pair (mantissa 0.dddd).
std::string boundary_limits_report(const Run3DState& state) {
  static const fio::Format box(
      "(/'Ray tracing'/'distances are in mm, time in ms, all else in SI units    '/"
      "'  boundary limits are:    xmin=',1P,E11.4,',   xmax=',E11.4/"
      "'                          ymin=',E11.4,',   ymax=',E11.4/"
      "'                          zmin=',E11.4,',   zmax=',E11.4/"
      "'                         vxmin=',E11.4,',  vxmax=',E11.4/"
      "'                         vymin=',E11.4,',  vymax=',E11.4/"
      "'                         vzmin=',E11.4,',  vzmax=',E11.4)");
  static const fio::Format rad("(24X,'radmin=',E11.4,', radmax=',E11.4/'  where rad=sqrt(x**2+y**2+z**2)')");
  static const fio::Format rho("(24X,'rhomin=',E11.4,', rhomax=',E11.4/'  where rho=sqrt(x**2+y**2)')");
  const RayLimits& l = state.ray_limits;
  fio::OutList values;
  for (int k = 1; k <= 6; ++k) {
    values.add(l.limit(k, 1));
    values.add(l.limit(k, 2));
  }
  const fio::Format& radial = state.ray_options.radial_limit_kind == 's' ? rad : rho;
  return fio::write(box, values) + "\n" + fio::write(radial, l.limit(7, 1), l.limit(7, 2));
}

}  // namespace

void read_final_time(Session& session, Run3DState& state) {
  RayLimits& limits = state.ray_limits;
  double& final_time = state.values.final_time;
  const std::string line = read_input_line(session, state, 120);
  read_line_values(session, state, line, final_time);

  if (std::abs(final_time) < 1.0e-12) stop_with_message(session, state, "Time limit must be non-zero");
  const char direction = state.values.time_direction_letter;
  const bool backward = direction == '-' && final_time < 0.0;
  const bool forward = direction == '+' && final_time > 0.0;
  if (!backward && !forward) {
    stop_with_message(session, state,
                      "Direction and/or limit of time are wrong.\n"
                      "Search for \"time...\" in the Help menu.");
  }
  if (backward && reports_at(state, 0)) report_option(session, state, "Rays will be traced backwards");

  if (column(line, 12) == 'm') {
    limits.time_marker_on = 1;
    double interval = 0.0;
    read_line_values(session, state, columns(line, 13, 32), interval);
    limits.time_marker_interval = std::abs(interval);
    if (limits.time_marker_interval < 1.0e-20) {
      stop_with_message(session, state, "Please use a non-zero value for the time marker.");
    }
  } else {
    limits.time_marker_on = 0;
  }

  if (reports_at(state, 0)) report_option(session, state, boundary_limits_report(state));
}

}  // namespace tyx::mainpr
