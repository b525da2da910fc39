// The view lines (the field of view of the graphics window, with an
// optional "file=" picture name) and the limit lines of the rays, with the
// smallest extent of the region that the ray tracer takes as a reference
// length.
#include <cmath>
#include <string>

#include "run2d/mainpr_phases_2d.hpp"
#include "run3d/input_lines.hpp"
#include "geometry3d/format_error_report.hpp"

namespace tyx::run2d {

namespace {

// The picture name after "file=": its first word, so that blanks before it
// and a comment after it are not part of the file's name.
std::string picture_name(const std::string& text) {
  const std::size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : first_word(text.substr(start));
}

bool empty_range(const std::array<double, 2>& range) { return !(range[1] - range[0] > 1e-10); }

}  // namespace

void views_and_limits(Session& session, Run2DState& state) {
  MessageLines& lines = state.message_lines;
  RayLimits2d& limits = state.ray_limits;
  OutputOptions2d& output = state.output;
  for (std::size_t k = 0; k < 2; ++k) {
    const std::string line = fixed_text(read_input_line(session, lines, name_width), name_width);
    read_line_values(session, lines, line, limits.field_of_view[k][0], limits.field_of_view[k][1]);
    limit_data_reals(session, {limits.field_of_view[k][0], limits.field_of_view[k][1]});
    const std::size_t at = line.find("file=");
    output.picture_requested = 0;
    if (at != std::string::npos) {
      const std::string name = picture_name(line.substr(at + 5));
      // "file=" without a name asks for no picture.
      if (!name.empty()) {
        output.picture_requested = 1;
        output.picture_file_name = name;
      }
    }
  }
  if (empty_range(limits.field_of_view[0]) || empty_range(limits.field_of_view[1])) {
    CLEAR_S(lines);
    write_info(session, "Field of view is zero or negative");
    write_ray_output(session, "Field of view is zero or negative");
    lines.set(1, "Field of view is zero or negative");
    STOP_MESSAGE2(session, lines);
  }
  auto& fov = limits.field_of_view;
  output.screen_view = {fov[0][0], fov[1][0], fov[0][1], fov[1][1]};

  auto& b = limits.boundary_limits;
  for (std::size_t k = 0; k < 4; ++k) {
    read_input_values(session, lines, b[k][0], b[k][1]);
    limit_data_reals(session, {b[k][0], b[k][1]});
  }
  if (empty_range(b[0]) || empty_range(b[1])) {
    b[0] = fov[0];
    b[1] = fov[1];
  }
  if (empty_range(b[2]) || empty_range(b[3])) {
    b[2] = {-1e10, 1e10};
    b[3] = {-1e10, 1e10};
  }
  double smallest = 1e10;
  for (std::size_t k = 0; k < 2; ++k) {
    smallest = std::fmin(smallest, std::fabs(fov[k][0] - fov[k][1]));
    smallest = std::fmin(smallest, std::fabs(b[k][0] - b[k][1]));
  }
  limits.smallest_extent = smallest;
}

}  // namespace tyx::run2d
