/*
 * Routes drawing to the print page while one is set and otherwise to the Graphics region, which
 * has_target() lets callers check for before they use target() or drawing().
 */
#include "plots3d/plot_state.hpp"

namespace tyx::plots3d {

gui::Canvas& PlotContext::target() const {
  return plot.print_target != nullptr ? *plot.print_target : gui.canvas(graphics_region_id);
}

bool PlotContext::has_target() const { return plot.print_target != nullptr || gui.has_region(graphics_region_id); }

void PlotContext::set_status(int k, const std::string& text) const {
  std::string& line = status_lines[static_cast<std::size_t>(k - 1)];
  line = text.substr(0, status_line_length);
  line.resize(status_line_length, ' ');
  gui.update(line);
}

}  // namespace tyx::plots3d
