// The three field-of-view lines: the box (mm) of the screen plots of
// electrodes and rays, x, y and z, minimum then maximum. The same lines may
// choose the projection of the run ("zy", "xy" or "zx" anywhere on a line,
// sought in that order) and ask for the final picture to be saved
// ("file=" and the file name, to column 128). A later line's keyword
// replaces an earlier one's.
#include <array>
#include <string>

#include "geometry3d/format_error_report.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"

namespace tyx::mainpr {

namespace {

constexpr std::size_t picture_line_width = 128;

// The projection a line names: ZY, XY, ZX (index 0, 1, 2), or -1 for none.
int named_projection(const std::string& line) {
  const std::array<const char*, 3> keywords{"zy", "xy", "zx"};
  for (int k = 0; k < 3; ++k) {
    if (line.find(keywords[static_cast<std::size_t>(k)]) != std::string::npos) return k;
  }
  return -1;
}

}  // namespace

void read_field_of_view(Session& session, Run3DState& state) {
  RayLimits& limits = state.ray_limits;
  OutputOptions& output = state.output;
  std::array<int, 4>& projection = state.view.view_projection;
  output.save_picture = 0;
  for (int j = 1; j <= 3; ++j) {
    const std::string line = read_input_line(session, state, picture_line_width);
    read_line_values(session, state, line, limits.view(j, 1), limits.view(j, 2));
    limit_data_reals(session, {limits.view(j, 1), limits.view(j, 2)});
    const int k = named_projection(line);
    if (k >= 0) {
      projection = {0, 0, 0, 0};
      projection[static_cast<std::size_t>(k)] = 1;
    }
    const std::size_t p = line.find("file=");
    if (p != std::string::npos) {
      output.save_picture = 1;
      output.picture_file = fixed_text(line.substr(p + 5), picture_line_width);
    }
  }
  for (int j = 1; j <= 3; ++j) {
    const double width = limits.view(j, 2) - limits.view(j, 1);
    if (!(width > 1e-10)) stop_with_message(session, state, "Specified field of view is zero or negative");
  }
}

}  // namespace tyx::mainpr
