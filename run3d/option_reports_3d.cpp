// The Run3DState forms of the option reports.
#include "run3d/option_reports.hpp"
#include "run3d/run_state.hpp"

namespace tyx::mainpr {

// The switch for the ray output file comes from the general record.
void report_option(Session& session, const Run3DState& state, std::string_view records) {
  report_option(session, state.general.output_headers, records);
}

void report_option_file_first(Session& session, const Run3DState& state, std::string_view records) {
  report_option_file_first(session, state.general.output_headers, records);
}

// The level compared is that of the ray options, not state.values.printing_level; at 2, reports of
// level 2 and below appear.
bool reports_at(const Run3DState& state, int level) { return state.ray_options.print_level >= level; }

}  // namespace tyx::mainpr
