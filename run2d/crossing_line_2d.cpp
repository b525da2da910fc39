// The crossing line of tyx2d's ray options (column 1): 'y' rays stop at the
// first crossing of an electrode, 'Y' at the n-th, 's' and 'S' a hit
// produces secondaries (of the primaries' kind, or of their own), any other
// letter neither. Column 2 's' restricts the test to a range of final
// segments, column 3 'h' (secondaries) allows more than one production. The
// secondaries lines that follow are tyx3d's.
#include <algorithm>
#include <string>

#include "run2d/mainpr_phases_2d.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/secondaries_lines.hpp"

namespace tyx::run2d {

void crossing_and_secondaries(Session& session, Run2DState& state) {
  MessageLines& lines = state.message_lines;
  SecondaryOptions& o = state.secondaries;
  RayLimits& limits = state.secondary_limits;
  // The switches of a run without secondaries of their own kind.
  limits.secondary_species_differs = 0;
  limits.empirical_multiplication = 0;
  limits.poisson_multiplication = 0;
  limits.hybrid_multiplication = 0;
  o.random_seed = 0.1;
  limits.secondary_charge_number = 1.0;

  const std::string line = read_input_line(session, lines, line_buffer_length);
  const char letter = column(line, 1);
  const bool restricted = column(line, 2) == 's';
  o.restrict_active_segments = 0;
  switch (letter) {
    case 'y':
      o.stop_on_crossing = 1;
      o.secondaries_on = 0;
      o.crossing_count = 1;
      if (restricted) read_line_values(session, lines, columns(line, 3, 80), o.first_active_segment, o.last_active_segment);
      o.restrict_active_segments = restricted ? 1 : 0;
      break;
    case 'Y': {
      o.stop_on_crossing = 1;
      o.secondaries_on = 0;
      int n = 0;
      if (restricted) {
        read_line_values(session, lines, columns(line, 3, 80), n, o.first_active_segment, o.last_active_segment);
      } else {
        read_line_values(session, lines, columns(line, 2, 80), n);
      }
      o.restrict_active_segments = restricted ? 1 : 0;
      o.crossing_count = std::max(n, 1);
      break;
    }
    case 's':
    case 'S': {
      o.stop_on_crossing = 1;
      o.secondaries_on = 1;
      const bool more = column(line, 3) == 'h';
      const std::string numbers = columns(line, 4, 80);
      int n = 0;
      if (restricted && more) {
        read_line_values(session, lines, numbers, o.first_active_segment, o.last_active_segment, n);
      } else if (restricted) {
        read_line_values(session, lines, numbers, o.first_active_segment, o.last_active_segment);
      } else if (more) {
        read_line_values(session, lines, numbers, n);
      }
      o.restrict_active_segments = restricted ? 1 : 0;
      o.crossing_count = more ? n + 1 : 2;
      limits.secondary_species_differs = letter == 'S' ? 1 : 0;
      o.random_seed = 1001.0;
      read_secondaries_lines(session, lines, o, limits, letter);
      // The tracer derives the secondaries' speed from their mass.
      if (letter == 'S' && !(limits.secondary_atomic_mass > 0.0)) {
        stop_with_message(session, lines,
                          "The atomic mass of the secondaries, a parameter of the\n"
                          "secondaries option, must be greater than 0.");
      }
      break;
    }
    default:
      o.stop_on_crossing = 0;
      o.secondaries_on = 0;
      o.crossing_count = 0;
      break;
  }
  check_active_segments_and_report(session, lines, o, state.geometry.segment_count, state.printing_level >= 0,
                                   state.general.output_headers, state.general.comma_output);
}

}  // namespace tyx::run2d
