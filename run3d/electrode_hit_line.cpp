// The electrode-hit option line: the direction of time (column 1, '+' or
// '-'), and what a ray does at an electrode (column 3): 'y' it stops at the
// first crossing, 'Y' at the n-th, 's' and 'S' secondary particles start
// where it hits (of the primaries' species, or of their own), any other
// letter nothing. Column 4 's' restricts the test to a range of segment
// numbers, column 5 'h' (secondaries) allows secondaries at more than one
// electrode. A line that does not begin with a sign is one more
// radial-limit line, and the option line follows it.
//
// For every letter the range of active segments is then checked against
// the segment table (the tracer indexes it with those numbers), the
// crossing count kept for the start of every ray, and the option reported.
#include <algorithm>
#include <string>

#include "common/fortran_format.hpp"
#include "geometry3d/format_error_report.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"
#include "run3d/option_reports.hpp"
#include "run3d/secondaries_lines.hpp"

namespace tyx::mainpr {

namespace {

// The numbers of the line are read from these columns alone.
std::string number_field(const std::string& line, std::size_t first) { return columns(line, first, 80); }

void read_secondaries_numbers(Session& session, Run3DState& state, const std::string& line) {
  SecondaryOptions& o = state.secondaries;
  const std::string numbers = number_field(line, 6);
  const bool restricted = column(line, 4) == 's';
  const bool more_hits = column(line, 5) == 'h';
  int k = 0;
  if (restricted && more_hits) {
    read_line_values(session, state, numbers, o.first_active_segment, o.last_active_segment, k);
  } else if (restricted) {
    read_line_values(session, state, numbers, o.first_active_segment, o.last_active_segment);
  } else if (more_hits) {
    read_line_values(session, state, numbers, k);
  }
  o.restrict_active_segments = restricted ? 1 : 0;
  // k secondary productions, then the tracing stops at the next electrode.
  o.crossing_count = more_hits ? k + 1 : 2;
}

}  // namespace

void read_electrode_hit_line(Session& session, Run3DState& state) {
  SecondaryOptions& o = state.secondaries;
  RayLimits& limits = state.ray_limits;
  limits.secondary_charge_number = 1.0;

  std::string line = read_input_line(session, state, 120);
  const std::string start = line.substr(0, 2);
  if (start != "+ " && start != "- ") {
    read_line_values(session, state, line, limits.limit(7, 1), limits.limit(7, 2));
    limit_data_reals(session, {limits.limit(7, 1), limits.limit(7, 2)});
    line = read_input_line(session, state, 120);
  }
  state.values.time_direction_letter = column(line, 1);

  const char letter = column(line, 3);
  const bool restricted = column(line, 4) == 's';
  switch (letter) {
    case 'y':
      o.stop_on_crossing = 1;
      o.crossing_count = 1;
      o.secondaries_on = 0;
      if (restricted) {
        read_line_values(session, state, number_field(line, 5), o.first_active_segment, o.last_active_segment);
      }
      o.restrict_active_segments = restricted ? 1 : 0;
      break;
    case 'Y': {
      o.stop_on_crossing = 1;
      int n = 0;
      if (restricted) {
        read_line_values(session, state, number_field(line, 5), n, o.first_active_segment, o.last_active_segment);
      } else {
        read_line_values(session, state, number_field(line, 5), n);
      }
      o.restrict_active_segments = restricted ? 1 : 0;
      o.crossing_count = std::max(n, 1);
      o.secondaries_on = 0;
      break;
    }
    case 's':
    case 'S':
      limits.secondary_species_differs = letter == 'S' ? 1 : 0;
      o.stop_on_crossing = 1;
      o.secondaries_on = 1;
      o.random_seed = 1001.0;
      read_secondaries_numbers(session, state, line);
      read_secondaries_lines(session, state.values.message_lines, o, limits, letter);
      break;
    default:
      o.stop_on_crossing = 0;
      o.crossing_count = 0;
      o.secondaries_on = 0;
      o.restrict_active_segments = 0;
      break;
  }
  check_active_segments_and_report(session, state.values.message_lines, o, state.values.number_of_segments,
                                   reports_at(state, 0), state.general.output_headers, state.general.comma_output);
}

}  // namespace tyx::mainpr
