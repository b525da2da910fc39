// The one state object of tyx2d: the frame core that it shares with tyx3d
// (window layer, session, user interface, start-up surroundings, flags,
// data file, batch information, windows, manual editor, status lines) and
// the records of tyx2d's own frame: its menu states, the run command's
// flags, the view, the ray table, the run driver's records, the data
// builder's bridge and the run driver. The program builds one in
// `main`; every test builds a fresh one.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame2d/builder_bridge.hpp"
#include "frame2d/plot_calls.hpp"
#include "frame3d/frame_core.hpp"
#include "records3d/drawing_windows.hpp"
#include "records3d/ray_pass_records.hpp"
#include "run2d/run_state_2d.hpp"

namespace tyx::frame2d {

using frame3d::FrameCore;
using frame3d::StartupEnvironment;

inline constexpr const char* splash3_file = "splash3.ini";
inline constexpr const char* scratch_file = "scratch.tmp";

// Grey states (1 can be chosen, 0 greyed) and check states (1 ticked) of
// tyx2d's menu items. The data builder's items are the core's
// CurrentDataFile (open_builder, close_builder, save_builder,
// save_as_builder, databuilder_menu).
struct MenuStates2D {
  int open_for_running_enabled = 1;
  int close_enabled = 0;
  int copy_graphics_enabled = 0;
  int print_graphics_enabled = 0;
  int open_manual_enabled = 0;  // manual_editing at start
  int manual_close_enabled = 0;
  int manual_save_enabled = 0;
  int manual_save_as_enabled = 0;
  int edit_menu_enabled = 0;
  int run_enabled = 0;
  int voltages_enabled = 0;
  int contours_enabled = 0;
  int view_enabled = 0;
  int zoom_enabled = 0;  // the Zoom menu and the Palette item
  int nonzoom_enabled = 0;
  int show_rays = 0;
  int show_segments = 0;
  int show_test_plane = 0;
  int show_gaps = 0;
  int plot_rcosphi = 0;
  int show_time_markers = 1;
};

// The r-z (or x-z) view: r and z of the lower and upper corners.
struct RzPoint {
  double r = 0.0;
  double z = 0.0;
};

struct View2D {
  RzPoint view_min;
  RzPoint view_max;
  int keep_aspect = 1;
  // lower z, lower r, upper z, upper r
  std::array<double, 4> full_view{};
  RzPoint base_view_min;
  RzPoint base_view_max;
  int fixed_view = 0;
  std::array<int, 2> view_mirror{};  // the z = 0 plane, the r = 0 (x = 0) axis
  int scale_window_open = 0;          // -1 while the colour-scale window is open
  int contour_grid_stale = 0;
  int mouse_disabled = 1;
  int plot_kind = 0;
  int redraws = 0;                    // pictures drawn
  int ray_progress_windows = 0;       // "Drawing rays" windows shown
};

// What a run leaves for the Run command and what the Run command resets
// (the run driver's, the ray tracer's and the run loop's values).
struct RunValues2D {
  int previous_rays = 0;
  int auto_focus_used = 0;
  int nonmeridional_flag = 0;
  int meridional_flag = 1;
  int rays_requested = 0;
  int field_output_repeat = 0;
  int tracing_stopped = 0;
  // Where Stop ended the tracing: the ray being traced and the rays of its
  // set (0: not known), the space-charge pass and the pass at which its
  // iteration was to end (as `RayPassState` keeps them).
  int stopped_after_ray = 0;
  int stopped_set_rays = 0;
  int stopped_in_pass = 0;
  int stopped_pass_limit = ray_pass::no_iteration;
  int space_charge_switch = 0;  // letter x in column 17 of the segment options
  int ray_count = 0;
  int segment_total = 0;
  int direct_method = 1;
  int paraxial_reuse = 0;
  double requested_inaccuracy = 0.0;
  double voltage_offset = 0.0;  // the zero-total-charge offset
  int ray_printing_level = 0;
  int comma_output = 0;
  std::string ray_output_name;  // the run's ray output file
  // The picture file every redraw writes ("file=" in the input data file).
  int save_picture = 0;
  std::string picture_file;
  double total_energy = 1.0e10;
  std::vector<double> entered_voltages;  // index 0 unused
  // What the plot dialogs show of the run's space charge: whether it was
  // used, held in tubes, the side of its cells (mm; with tubes of several
  // sizes the smallest positive one, never above the side), a pulsed beam,
  // and a cathode among the ray sets.
  int space_charge_used = 0;
  int space_charge_tubes = 0;
  double smallest_cell = 1.0;
  int pulsed_beam = 0;
  int cathode_in_run = 0;
  // The times of the plot dialogs (ms), which keep what the user entered:
  // of time-dependent voltages, of the pulsed beam, and the one its tubes
  // are shown at.
  double voltage_time = 0.0;
  double pulse_time = 0.0;
  double tube_time = 0.0;
  // The focus optimisation's variable voltages: their number and voltage numbers.
  int variable_voltage_count = 0;
  std::array<int, 25> variable_voltage{};
};

struct Tyx2dState;

// The run driver: `run_file` is read as the input data file, `data_file` is
// the data file's own name.
using RunDriver2D = std::function<void(Tyx2dState&, const std::string& run_file, const std::string& data_file)>;
// The repeat of the field output after a space-charge run.
using FieldOutput2D = std::function<void(Tyx2dState&, double requested_inaccuracy)>;

struct Tyx2dState : FrameCore {
  explicit Tyx2dState(gui::BackendKind backend = gui::BackendKind::headless, StartupEnvironment environment = {});

  MenuStates2D menu_states;
  // tyx2d's names of the core's file names: the file the frame shows and
  // runs, and the data builder's file.
  std::string& data_file_name = data_file.run_file_name;
  std::string& builder_file_name = data_file.data_file_name;
  std::string& batch_data_file = batch_info.data_file_name;
  int dump_requested = 0;
  int& run_busy = frame.run_in_progress;
  int welcome_count = 0;
  int hint_number = 1;

  View2D view;
  FramePlots2D plots;  // the records of the 2D plots
  RunValues2D run;
  frame3d::RayTable ray_table;
  int ray_tracing_window_open = 0;  // keep-open control of the run loop's ray-tracing window
  Run2DState run_records;  // the records of the runs, for the life of the program
  // The run's live drawing on the Graphics window (frame2d/run_drawing_2d.hpp),
  // which the run loop of `run_records` draws with.
  std::unique_ptr<DrawingWindows> run_drawing;

  std::unique_ptr<DataBuilderBridge> bridge;
  RunDriver2D run_driver;
  FieldOutput2D field_output;

  void show_welcome_box(int& do_not_show, int from_menu) override;
  void end_frame_program(int code) override;
};

}  // namespace tyx::frame2d
