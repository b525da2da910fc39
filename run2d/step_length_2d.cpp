// The step-length line of tyx2d's ray options: the initial step (optional),
// the maximum step (negative: a time in ms), the interpolation points per
// step (negative: a constant step) and the step-region letter and count.
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "geometry3d/format_error_report.hpp"
#include "run2d/mainpr_phases_2d.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/option_reports.hpp"

namespace tyx::run2d {

namespace {

void step_note(Session& session, const Run2DState& state, std::string_view text) {
  if (state.printing_level >= 0) mainpr::report_option(session, state.general.output_headers, text);
}

// The count of a region letter: the digit in `c`; a blank or 0 gives 1, and
// so does a character that is no digit.
int region_count(char c) {
  const int count = c >= '0' && c <= '9' ? c - '0' : 1;
  return count == 0 ? 1 : count;
}

}  // namespace

void step_length_line(Session& session, Run2DState& state) {
  MessageLines& lines = state.message_lines;
  RayOptions2d& r = state.rays;
  const std::string line = read_input_line(session, lines, line_buffer_length);
  double a = 0.0, b = 0.0;
  int n = 0;
  const bool three = fio::read_list(line, a, b, n) == fio::IoStat::ok;
  if (three) {
    if (a < 0.0) {
      a = std::fabs(a);
      b = -std::fabs(b);
    }
  } else {
    read_line_values(session, lines, line, b, n);
    a = 0.25 * std::fabs(b);
  }
  limit_data_reals(session, {a, b});
  r.constant_step = n < 0 ? 1 : 0;
  if (n < 0) n = -1 - n;
  if (n > 20) {
    n = 20;
    step_note(session, state, "Number of interpolation steps has been reduced to 20");
  }
  if (n != 0 && state.secondaries.secondaries_on == 1) {
    n = 0;
    step_note(session, state,
         "Number of interpolation steps has been reduced to 0\n"
         "because when secondary rays are produced the path is\n"
         "discontinuous at the electrode.");
  }
  r.interpolation_steps = n;
  r.step_is_length = b < 0.0 ? 0 : 1;
  r.max_step = std::fabs(b);
  r.initial_step = a;
  // The tracer cannot advance with a step of 0.
  if (!(r.max_step > 0.0) || !(r.initial_step > 0.0)) {
    stop_with_message(session, lines,
                      "The maximum step and the initial step of ray tracing\n"
                      "must be greater than 0.");
  }
  if (r.step_is_length == 1) limit_step_length(session, r.max_step, state.geometry.reference_length);
  if (r.step_is_length == 1 && state.printing_level >= 0 &&
      0.001 * state.geometry.reference_length > r.max_step) {
    warn_with_message(session, lines, mainpr::small_step_warning_text);
  }

  r.step_region_letter = ' ';
  r.old_z_ranges = 0;
  r.step_region_count = 0;
  const char c30 = column(line, 30), c31 = column(line, 31);
  if (c30 == 'z' && c31 == 'z') {
    r.step_region_count = 2;
    r.old_z_ranges = 1;
  } else if (three) {
    if (c30 == 'z' || (c30 == 't' && c31 != 'e') || (c30 == 'n' && c31 != 'g')) {
      r.step_region_letter = c30;
      r.step_region_count = region_count(c31);
    }
  } else {
    const char c18 = column(line, 18);
    if (c18 == 'z' || c18 == 't' || c18 == 'n') {
      r.step_region_letter = c18;
      r.step_region_count = region_count(column(line, 19));
    }
  }
}

}  // namespace tyx::run2d
