// How the charge solution writes its texts: an error or a warning goes to
// the information box, the ray output file and the message lines of its
// box; an information text goes to the information box, and to the ray
// output file only when asked.
#pragma once

#include <string_view>

#include "common/session.hpp"

namespace tyx {

// Writes the records ('\n'-separated) to the information box, and to the ray
// output file when `to_ray_output` is set. Units that are not open are
// skipped.
inline void write_information(Session& session, std::string_view records, bool to_ray_output) {
  if (session.units.is_open(channel::info_box)) session.units.write(channel::info_box, records);
  if (to_ray_output && session.units.is_open(channel::ray_output)) session.units.write(channel::ray_output, records);
}

inline void write_ray_output(Session& session, std::string_view records) {
  if (session.units.is_open(channel::ray_output)) session.units.write(channel::ray_output, records);
}

// The error box with these lines; ends the run.
[[noreturn]] inline void charge_error(Session& session, std::string_view records) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, records);
  STOP_MESSAGE2(session, lines);
}

// The pause box with these lines; the run goes on.
inline void charge_warning(Session& session, std::string_view records) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, records);
  PAUSE_MESSAGE(session, lines);
}

}  // namespace tyx
