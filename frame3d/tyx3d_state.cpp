/*
 * Builds the program's state object and ties its parts together. The constructor hands the
 * plotting context the session, menu and run records, then installs call-backs through which
 * drawing code reaches routines that need the whole state. These call-backs capture `this`, and
 * the run keeps a pointer to `drawing`, so the object must stay at one address; the deleted copy
 * operations keep it there.
 */
#include "frame3d/tyx3d_state.hpp"

#include "frame3d/field_maps.hpp"

#include <array>

#include "frame3d/frame_tracer_window.hpp"
#include "frame3d/information_boxes.hpp"
#include "frame3d/startup.hpp"
#include "frame3d/plot_commands.hpp"
#include "frame3d/quick_view.hpp"
#include "maps3d/map_readout.hpp"

namespace tyx::frame3d {

Tyx3dState::Tyx3dState(gui::BackendKind backend, StartupEnvironment startup)
    : FrameCore(backend, std::move(startup)),
      builder(ui),
      run_driver(mainpr_run_driver()),
      field_output(run_loop_field_output()),
      plots{gui,
            session,
            plot,
            menu,
            run.view,
            run.ray_colours,
            status_lines,
            [this] { return shown_file_name(*this); },
            [this](plots3d::Redraw3D kind) { redraw_3d_view(*this, kind); }} {
  bind_plots_to_run(*this);
  plots.map_layer = [this](plots3d::Drawing& d, int stage) { draw_field_map_layer(*this, d, stage); };
  plots.map_readout = [this](double wx, double wy) { return maps3d::MAP_READOUT(plots, contour, wx, wy); };
  view3d_context.hooks.plot2d = [this] { PLOT2D_SUB(*this); };
  // Looked up at each call: `WINDOWS_SETUP` opens the windows after construction, so a value taken
  // here would be out of date.
  view3d_context.hooks.display_window = [this] { return windows.display3d; };
  view3d_context.hooks.graphics_window = [this] { return windows.graphics; };
  run.drawing = &drawing;
  run.tracer_frame = std::make_unique<FrameTracerWindow>(*this);
  editors.quick_view = [this] { view_electrodes(*this); };
}

void Tyx3dState::show_welcome_box(int& do_not_show, int from_menu) { ABOUT_BOX(*this, do_not_show, from_menu); }

void Tyx3dState::end_frame_program(int code) { end_program(*this, code); }

}  // namespace tyx::frame3d
