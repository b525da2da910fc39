#include "frame3d/run_control.hpp"

#include <array>
#include <cmath>

#include "frame3d/tyx3d_state.hpp"

namespace tyx::frame3d {

int PAUSE_CALLBACK(Tyx3dState& s) {
  s.session.flags.run_control = 1;
  return 1;
}

int CONTINUE_CALLBACK(Tyx3dState& s) {
  s.session.flags.run_control = 2;
  return 1;
}

int STEP_CALLBACK(Tyx3dState& s) {
  s.session.flags.run_control = 3;
  return 1;
}

void open_ray_tracing_window(Tyx3dState& s) {
  gui::Description d;
  d.style(s.session.flags.batch_mode != 0
              ? gui::Style::no_border | gui::Style::no_maxbox | gui::Style::topmost | gui::Style::minimise
              : gui::Style::no_border | gui::Style::no_maxbox);
  d.caption(ray_tracing_caption);
  d.button("&Pause", [&s] { return PAUSE_CALLBACK(s); }, {.width = 6});
  d.button("&Resume", [&s] { return CONTINUE_CALLBACK(s); }, {.width = 6});
  d.button("&Step", [&s] { return STEP_CALLBACK(s); }, {.width = 6});
  d.button("St&op", [&s] { return ABORT_CALLBACK(s); }, {.width = 6});
  d.new_line();
  d.text_array(s.ray_table.lines, s.ray_table.attributes, 28, 14);
  d.keep_open(s.ray_tracing_window_open);
  const std::array<double, 2>& f = s.run.ray_window_position;
  const bool given = std::abs(f[0]) > 0.001;
  const gui::ScreenSize screen = s.gui.screen_size();
  d.position(static_cast<int>(screen.width * (given ? f[0] : 0.65)),
             static_cast<int>(screen.height * (given ? f[1] : 0.6)));
  s.ray_tracing_window = s.gui.open(std::move(d));
}

void refresh_ray_table(Tyx3dState& s) { s.gui.refresh(); }

}  // namespace tyx::frame3d
