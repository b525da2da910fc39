/*
 * Sends report text to the information box and the ray output file through one writer that passes
 * over a unit that is not open. The order of the two writes is what separates the two reporting
 * functions.
 */
#include "run3d/option_reports.hpp"

namespace tyx::mainpr {

namespace {

void write_report_if_open(Session& session, int unit, std::string_view records) {
  if (session.units.is_open(unit)) session.units.write(unit, records);
}

}  // namespace

void report_option(Session& session, int output_headers, std::string_view records) {
  write_report_if_open(session, channel::info_box, records);
  // Only the value 1 lets the text into the file.
  if (output_headers == 1) write_report_if_open(session, channel::ray_output, records);
}

void report_option_file_first(Session& session, int output_headers, std::string_view records) {
  if (output_headers == 1) write_report_if_open(session, channel::ray_output, records);
  write_report_if_open(session, channel::info_box, records);
}

void write_to_ray_output(Session& session, std::string_view records) {
  write_report_if_open(session, channel::ray_output, records);
}

}  // namespace tyx::mainpr
