#include "frame3d/frame_tracer_window.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "frame3d/file_commands.hpp"
#include "frame3d/ray_table.hpp"
#include "frame3d/run_control.hpp"
#include "frame3d/tyx3d_state.hpp"

namespace tyx::frame3d {

namespace {

std::string padded(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, std::min(width, text.size())));
  out.resize(width, ' ');
  return out;
}

}  // namespace

void FrameTracerWindow::open_ray_tracing_window() {
  state_.ray_table.blank();
  state_.ray_table.line = 1;
  frame3d::open_ray_tracing_window(state_);
}

void FrameTracerWindow::close_ray_tracing_window() {
  state_.ray_tracing_window_open = 0;
  state_.gui.update(state_.ray_tracing_window_open);
}

void FrameTracerWindow::PRNT_TRJ(const RayPoint& point, char method_letter, char radius_letter) {
  state_.ray_table.line = 1;
  frame3d::PRNT_TRJ(state_.ray_table, point, {method_letter, radius_letter});
  refresh_ray_table(state_);
}

void FrameTracerWindow::PRNT_TRJ2(const RayPoint& point, int) {
  // The focus parameters of a trial join the table once the focus lines
  // are read; until then the block names none.
  state_.ray_table.line = 1;
  const AppliedVoltages& v = state_.run.voltages;
  std::vector<double> voltages(1, 0.0);
  for (int k = 1; k <= v.voltage_count; ++k) voltages.push_back(v.voltage(k));
  frame3d::PRNT_TRJ2(state_.ray_table, point, voltages, FocusParameters{}, {});
  refresh_ray_table(state_);
}

void FrameTracerWindow::write_ray_status(std::string_view text) {
  RayTable& t = state_.ray_table;
  if (t.line < 1 || t.line > ray_table_lines) return;
  t.lines[static_cast<std::size_t>(t.line - 1)] = padded(text, ray_table_width);
  for (int k = t.line + 1; k <= ray_table_lines; ++k) t.lines[static_cast<std::size_t>(k - 1)] = padded("", ray_table_width);
  refresh_ray_table(state_);
  t.line += 1;
}

void FrameTracerWindow::show_status(std::string_view text) { set_status_line(state_, 2, std::string(text)); }

void FrameTracerWindow::yield() { state_.gui.yield(); }

// The window layer offers no wait for the next event; the pause loop yields.
void FrameTracerWindow::wait_for_input() { state_.gui.yield(); }

}  // namespace tyx::frame3d
