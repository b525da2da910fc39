#include "run3d/option_reports.hpp"

namespace tyx::mainpr {

namespace {

void write_if_open(Session& session, int unit, std::string_view records) {
  if (session.units.is_open(unit)) session.units.write(unit, records);
}

}  // namespace

void report_option(Session& session, const Run3DState& state, std::string_view records) {
  write_if_open(session, channel::info_box, records);
  if (state.general.output_headers == 1) write_if_open(session, channel::ray_output, records);
}

void report_option_file_first(Session& session, const Run3DState& state, std::string_view records) {
  if (state.general.output_headers == 1) write_if_open(session, channel::ray_output, records);
  write_if_open(session, channel::info_box, records);
}

void write_to_ray_output(Session& session, std::string_view records) {
  write_if_open(session, channel::ray_output, records);
}

}  // namespace tyx::mainpr
