// The ray tracer's view of the program frame: the "Ray tracing" window with
// its ray table, line 2 of the main window's status box, and the yield to
// the window layer during which the window's Pause, Resume, Step and Stop
// buttons set `run_control`. The frame of tyx3d implements it on its
// windows; `WindowlessTracerFrame` shows nothing and serves runs without a
// frame (command-line harnesses, tests of the run driver).
//
// The ray table is 20 lines of 40 characters with a counter, the line the
// next status line of the step tests goes to. `PRNT_TRJ` and `PRNT_TRJ2`
// rewrite it from line 1 at every ray start; lines beyond the table are
// never written.
#pragma once

#include <array>
#include <string_view>

namespace tyx {

// A point of a ray: x, y, z (mm), vx, vy, vz (m/s), kinetic energy (eV),
// potential (V), radius (mm), time of flight (ms).
using RayPoint = std::array<double, 10>;

// A point of a ray of tyx2d: r (x in planar systems), z (mm), vr (vx), vz
// (m/s), kinetic energy (eV), potential (V), time of flight (ms).
using RayPoint2D = std::array<double, 7>;

class TracerFrame {
 public:
  virtual ~TracerFrame() = default;

  // The run loop opens the window, with a blank ray table, at the start of
  // its call and closes it at the end.
  virtual void open_ray_tracing_window() = 0;
  virtual void close_ray_tracing_window() = 0;

  // The point's values in the ray table from line 1 on, after the line that
  // names the method letter ('d' direct, 'm' mesh); the radius is labelled
  // rad for the radius letter 's', else rho. The counter then points below
  // them and the window is shown again.
  virtual void PRNT_TRJ(const RayPoint& point, char method_letter, char radius_letter) = 0;
  // The same during a focus optimisation, with the focus parameters of the
  // trial `focus_run`.
  virtual void PRNT_TRJ2(const RayPoint& point, int focus_run) = 0;
  // The ray table of tyx2d: the start values of a 2D ray with the display
  // value (7 for a ray read back from the Ray coordinates file), and during a
  // focus run with the applied voltages of the trial. A frame without a
  // tyx2d table shows nothing.
  virtual void PRNT_TRJ(const RayPoint2D& point, int display) {}
  virtual void PRNT_TRJ2(const RayPoint2D& point, const double* voltages, int voltage_count, int display) {}
  // A status line of the step tests (40 characters) at the counter; the
  // lines after it are blanked, the window is shown again and the counter
  // advances by one.
  virtual void write_ray_status(std::string_view text) = 0;
  // The counter raised by `lines` without writing (tyx2d's tracer leaves
  // three lines at the end of every ray). A frame without that table does
  // nothing.
  virtual void advance_ray_table(int /*lines*/) {}

  // Line 2 of the status box (80 characters), shown at once.
  virtual void show_status(std::string_view text) = 0;

  // Runs the pending events of the window layer and returns.
  virtual void yield() = 0;
  // The yield of the pause loop: runs the window layer's events, waiting
  // for one where the layer can wait.
  virtual void wait_for_input() = 0;
};

class WindowlessTracerFrame : public TracerFrame {
 public:
  void open_ray_tracing_window() override {}
  void close_ray_tracing_window() override {}
  void PRNT_TRJ(const RayPoint&, char, char) override {}
  void PRNT_TRJ2(const RayPoint&, int) override {}
  void write_ray_status(std::string_view) override {}
  void show_status(std::string_view) override {}
  void yield() override {}
  void wait_for_input() override {}
};

}  // namespace tyx
