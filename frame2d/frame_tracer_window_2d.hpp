// The frame's side of the 2D ray tracer's window services: the "Ray
// tracing" window with its buttons and the 2D ray table, line 2 of the main
// window's status box, and the yield to the window layer, on tyx2d's own
// windows. The run loop of tyx2d uses it for every run from the frame.
#pragma once

#include "rays3d/tracer_frame.hpp"

namespace tyx::frame2d {

struct Tyx2dState;

class FrameTracerWindow2D : public TracerFrame {
 public:
  explicit FrameTracerWindow2D(Tyx2dState& state) : state_(state) {}

  void open_ray_tracing_window() override;
  void close_ray_tracing_window() override;
  // tyx2d's tracer gives 2D points only.
  void PRNT_TRJ(const RayPoint&, char, char) override {}
  void PRNT_TRJ2(const RayPoint&, int) override {}
  void PRNT_TRJ(const RayPoint2D& point, int display) override;
  void PRNT_TRJ2(const RayPoint2D& point, const double* voltages, int voltage_count, int display) override;
  void write_ray_status(std::string_view text) override;
  void advance_ray_table(int lines) override;
  void show_status(std::string_view text) override;
  void yield() override;
  void wait_for_input() override;

 private:
  Tyx2dState& state_;
};

// Gives the run records of `state` their run loop with this window, so that
// every run from the frame traces in it.
void attach_tracer_window(Tyx2dState& state);

}  // namespace tyx::frame2d
