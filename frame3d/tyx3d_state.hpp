// The one state object of tyx3d: the window layer, the session of the
// calculation code, the data builder and every record of the frame. The
// program builds one in `main`; every test builds a fresh one.
//
// Member order matters: the window layer is built first and goes last, as
// the channel table of the session holds the information box's sink.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "builder3d/data_builder.hpp"
#include "builder3d/editors/builder_editors.hpp"
#include "common/session.hpp"
#include "frame3d/frame_core.hpp"
#include "frame3d/frame_records.hpp"
#include "frame3d/frame_ui.hpp"
#include "frame3d/run_driver.hpp"
#include "maps3d/contour_grid.hpp"
#include "maps3d/map_records.hpp"
#include "platform/gui.hpp"
#include "platform/process.hpp"
#include "plots3d/plot_state.hpp"
#include "plots3d/projection_windows.hpp"
#include "run3d/run_state.hpp"
#include "view3d/view3d_state.hpp"

namespace tyx::frame3d {

// The frame core (gui, session, user interface, start-up surroundings, flags,
// data file, batch information, windows, manual editor, status lines) is
// the base; tyx3d's own records follow.
struct Tyx3dState : FrameCore {
  explicit Tyx3dState(gui::BackendKind backend = gui::BackendKind::headless, StartupEnvironment environment = {});
  Tyx3dState(const Tyx3dState&) = delete;
  Tyx3dState& operator=(const Tyx3dState&) = delete;

  builder3d::DataBuilder builder;

  builder3d::BuilderSettings builder_settings;
  builder3d::BuilderEditors editors{gui, builder, builder_settings};  // the data builder's dialogs
  MenuStates menu;

  // The run.
  RayTable ray_table;
  int ray_tracing_window_open = 0;  // keep-open control of the "Ray tracing" window
  gui::WindowId ray_tracing_window;
  RunResults run_results;
  Run3DState run;  // the records of the runs, for the life of the program
  ViewState& view = run.view;  // the projection of the runs and the final view
  plots3d::PlotState plot;
  maps3d::ContourGrid contour;  // the field map of the Contour menu
  maps3d::MapRecords map_records;  // the Contour menu's outputs and its space-charge hooks
  RunDriver run_driver;
  FieldOutput field_output;

  // What the plotting routines work with, and the drawing windows of the
  // runs on the Graphics window (the run's drawing interface points here).
  plots3d::PlotContext plots;
  plots3d::ProjectionWindows drawing{plots};
  // The OpenGL 3D view, on the plots' context, the palette record of the
  // runs and the data builder's colouring mode.
  view3d::View3DState view3d;
  view3d::View3DContext view3d_context{plots, view3d, run.palette, builder_settings.word[0], {}, opengl_region_id};

  void show_welcome_box(int& do_not_show, int from_menu) override;
  void end_frame_program(int code) override;
};

}  // namespace tyx::frame3d
