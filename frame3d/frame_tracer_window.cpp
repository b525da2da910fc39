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

// The focus parameters of a trial, as the focus lines of the run gave them:
// the varied voltages first, then the magnetic scale factors; the voltages
// are shown as entered (with the zero-total-charge offset added back).
FocusParameters focus_parameters(const Run3DState& run) {
  const FocusSettings& f = run.focus;
  FocusParameters p;
  p.count = std::clamp(f.variable_count, 0, max_focus_parameters);
  for (int k = 1; k <= p.count; ++k) p.number[static_cast<std::size_t>(k - 1)] = f.variable_numbers(k);
  p.magnetic_count = run.magnetic_scale.magnetic_variable_count;
  p.voltage_offset = run.charge_options.zero_charge_offset;
  return p;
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
  state_.ray_table.line = 1;
  const Run3DState& run = state_.run;
  const AppliedVoltages& v = run.voltages;
  std::vector<double> voltages(1, 0.0);
  for (int k = 1; k <= v.voltage_count; ++k) voltages.push_back(v.voltage(k));
  // The scale factor (1 to 4, or 5 for the whole field) that the number of
  // a magnetic parameter stands for.
  const MagneticScale& m = run.magnetic_scale;
  auto scale_factor = [&m](int number) {
    const int slot = number >= 1 && number <= m.scale_factor_slot.size() ? m.scale_factor_slot(number) : 0;
    return slot >= 1 && slot <= static_cast<int>(m.scale_factor.size()) ? m.scale_factor[static_cast<std::size_t>(slot - 1)]
                                                                         : 0.0;
  };
  frame3d::PRNT_TRJ2(state_.ray_table, point, voltages, focus_parameters(run), scale_factor);
  refresh_ray_table(state_);
}

void FrameTracerWindow::write_ray_status(std::string_view text) {
  if (put_ray_status_line(state_.ray_table, text)) refresh_ray_table(state_);
}

void FrameTracerWindow::show_status(std::string_view text) { set_status_line(state_, 2, std::string(text)); }

void FrameTracerWindow::yield() { state_.gui.yield(); }

// The pause loop sleeps in the window layer's wait for the next event (a
// press of Resume, Step or Stop ends the wait at once); the timeout only
// bounds how long one wait lasts.
void FrameTracerWindow::wait_for_input() { state_.gui.wait(pause_wait_seconds); }

}  // namespace tyx::frame3d
