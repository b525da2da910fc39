// The frame's side of the ray tracer's window services: the "Ray tracing"
// window with its buttons and ray table, line 2 of the main window's status
// box, and the yield to the window layer, on the program's own windows.
#pragma once

#include "rays3d/tracer_frame.hpp"

namespace tyx::frame3d {

struct Tyx3dState;

// The longest wait of the pause loop for an event (s).
inline constexpr double pause_wait_seconds = 0.05;

class FrameTracerWindow : public TracerFrame {
 public:
  explicit FrameTracerWindow(Tyx3dState& state) : state_(state) {}

  void open_ray_tracing_window() override;
  void close_ray_tracing_window() override;
  void PRNT_TRJ(const RayPoint& point, char method_letter, char radius_letter) override;
  void PRNT_TRJ2(const RayPoint& point, int focus_run) override;
  void write_ray_status(std::string_view text) override;
  void show_status(std::string_view text) override;
  void yield() override;
  void wait_for_input() override;

 private:
  Tyx3dState& state_;
};

}  // namespace tyx::frame3d
