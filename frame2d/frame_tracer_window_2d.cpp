#include "frame2d/frame_tracer_window_2d.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "frame2d/boxes.hpp"
#include "frame2d/tyx2d_state.hpp"
#include "run2d/run_loop_2d.hpp"

namespace tyx::frame2d {

namespace {

// The longest wait of the pause loop for an event (s); a press of Resume,
// Step or Stop ends the wait at once.
constexpr double pause_wait_seconds = 0.05;

// What the ray table shows of the run in progress: the method of tracing
// and the focus variables with the voltage offset, from the run's records.
void copy_table_settings(Tyx2dState& s) {
  const Run2DState& r = s.run_records;
  RunValues2D& run = s.run;
  run.direct_method = r.rays.direct_method;
  run.voltage_offset = r.voltage_section.offset_voltage;
  const int count = std::clamp(r.focus.variable_count, 0, static_cast<int>(run.variable_voltage.size()));
  run.variable_voltage_count = count;
  run.variable_voltage.fill(0);
  for (int k = 1; k <= count; ++k) run.variable_voltage[static_cast<std::size_t>(k - 1)] = r.focus.variable_numbers(k);
}

}  // namespace

void FrameTracerWindow2D::open_ray_tracing_window() {
  Tyx2dState& s = state_;
  copy_table_settings(s);
  s.ray_table.blank();
  s.ray_table.line = 1;
  frame3d::open_ray_tracing_window(s, s.ray_table, s.ray_tracing_window_open,
                                   s.run_records.voltage_section.ray_window_fractions);
}

void FrameTracerWindow2D::close_ray_tracing_window() {
  state_.ray_tracing_window_open = 0;
  state_.gui.update(state_.ray_tracing_window_open);
}

void FrameTracerWindow2D::PRNT_TRJ(const RayPoint2D& point, int) {
  state_.ray_table.line = 1;
  frame2d::PRNT_TRJ(state_, point);
}

// The tracer gives the voltages of the trial from voltage 1 on; the table
// takes them by number.
void FrameTracerWindow2D::PRNT_TRJ2(const RayPoint2D& point, const double* voltages, int voltage_count, int) {
  state_.ray_table.line = 1;
  std::vector<double> by_number(1, 0.0);
  if (voltages) by_number.insert(by_number.end(), voltages, voltages + std::max(voltage_count, 0));
  frame2d::PRNT_TRJ2(state_, point, by_number);
}

void FrameTracerWindow2D::write_ray_status(std::string_view text) {
  if (frame3d::put_ray_status_line(state_.ray_table, text)) refresh_ray_table(state_);
}

// The counter only: the next status line of the step tests goes that much
// lower (past line 20 nothing is written).
void FrameTracerWindow2D::advance_ray_table(int lines) { state_.ray_table.line += lines; }

void FrameTracerWindow2D::show_status(std::string_view text) { frame3d::set_status_line(state_, 2, std::string(text)); }

void FrameTracerWindow2D::yield() { state_.gui.yield(); }

void FrameTracerWindow2D::wait_for_input() { state_.gui.wait(pause_wait_seconds); }

void attach_tracer_window(Tyx2dState& s) {
  if (!s.run_records.run_loop) s.run_records.run_loop = std::make_shared<run2d::RunLoop2D>();
  s.run_records.run_loop->frame = std::make_unique<FrameTracerWindow2D>(s);
}

}  // namespace tyx::frame2d
