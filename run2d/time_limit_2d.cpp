// The time-direction line ('+' forwards, '-' backwards in time), the
// final-time line (the final time of the rays in ms, and 'm' in column 12
// with the interval of the time markers) and the report of the boundary
// limits of the rays.
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "geometry3d/data_line_helpers.hpp"
#include "run2d/mainpr_phases_2d.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/option_reports.hpp"

namespace tyx::run2d {

namespace {

[[noreturn]] void direction_stop(Session& session, Run2DState& state) {
  MessageLines& lines = state.message_lines;
  CLEAR_S(lines);
  write_info(session, " Direction and/or limit of time are wrong.");
  write_ray_output(session, " Direction and/or limit of time are wrong.");
  lines.set(1, " Direction and/or limit of time are wrong");
  lines.set(2, "Last 2 data lines are:");
  session.units.backspace(channel::input_data);
  session.units.backspace(channel::input_data);
  for (int j = 3; j <= 4; ++j) {
    std::string record;
    if (session.units.read_record(channel::input_data, record) != fio::IoStat::ok) record.clear();
    lines.set(j, fixed_text(record, 80));
  }
  STOP_MESSAGE2(session, lines);
}

}  // namespace

// Reads its lines in a fixed order from the input unit. The report at the end prints the boundary
// limits as stored, so views_and_limits has to fill them first.
void time_limit_and_markers(Session& session, Run2DState& state) {
  MessageLines& lines = state.message_lines;
  RayLimits2d& limits = state.ray_limits;
  const bool headers = state.general.output_headers == 1;
  std::string direction_line = read_input_line(session, lines, line_buffer_length);
  std::string rest;
  PARSE_STRING(session, direction_line, 1, rest);
  const char direction = column(direction_line, 1);

  const std::string line = read_input_line(session, lines, line_buffer_length);
  read_line_values(session, lines, line, limits.final_time);
  const double T = limits.final_time;
  // Tested before the signs are compared, so that a zero time gets its own message and not the one
  // about direction.
  if (std::fabs(T) < 1e-12) stop_with_message(session, lines, "Time limit must be non-zero");
  // The letter and the sign of the time must agree: '-' with -5 or '+' with 5 goes on, while '-'
  // with 5, '+' with -5 or any other letter ends in direction_stop.
  if (direction == '-' && T < 0.0) {
    if (state.printing_level >= 0) mainpr::report_option_file_first(session, state.general.output_headers,
                                                                    "Rays will be integrated backwards");
  } else if (!(direction == '+' && T > 0.0)) {
    direction_stop(session, state);
  }

  if (column(line, 12) == 'm') {
    limits.time_markers = 1;
    double interval = 0.0;
    read_line_values(session, lines, columns(line, 13, 32), interval);
    // The sign of the interval is dropped, so -0.5 and 0.5 place the same markers; only a size
    // below 1e-20 is refused.
    limits.time_marker_interval = std::fabs(interval);
    if (limits.time_marker_interval < 1e-20) {
      stop_with_message(session, lines, "Please use a non-zero value for the time marker.");
    }
  } else {
    limits.time_markers = 0;
  }

  // The limits are already stored by now, so a negative printing level suppresses just the report.
  if (state.printing_level < 0) return;
  const auto& b = limits.boundary_limits;
  // Both layouts take the same eight numbers in the same order, two position ranges and then two
  // velocity ranges; only the labels differ. The 1P scale stays in force for the E fields after
  // it.
  const char* layout =
      state.geometry_kind == 'c'
          ? "(/,'Ray tracing:',/,'distances are in mm, time in ms, all else in SI units    ',/,'  boundary limits are:  "
            "rhomin=',1P,E11.4,',  rhomax=',E11.4,/,26X,'zmin=',E11.4,',    zmax=',E11.4,/,23X,'vrhomin=',E11.4,', "
            "vrhomax=',E11.4,/,25X,'vzmin=',E11.4,',   vzmax=',E11.4)"
          : "(/,'Ray tracing:',/,'distances are in mm, time in ms, all else in SI units    ',/,'  boundary limits are:  "
            "  xmin=',1P,E11.4,',   xmax=',E11.4,/,26X,'zmin=',E11.4,',   zmax=',E11.4,/,25X,'vxmin=',E11.4,',  "
            "vxmax=',E11.4,/,25X,'vzmin=',E11.4,',  vzmax=',E11.4)";
  const std::string report =
      fio::write(layout, b[0][0], b[0][1], b[1][0], b[1][1], b[2][0], b[2][1], b[3][0], b[3][1]);
  write_info(session, report);
  if (headers) write_ray_output(session, report);
}

}  // namespace tyx::run2d
