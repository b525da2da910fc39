// The records of the tyx3d frame: menu states, the open data file, the
// command line of a batch run, the windows and their controls, the status
// lines, the ray table and the view of the last run. All of them live in the
// program's one state object (tyx3d_state.hpp) and start with the values the
// start-up gives them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "builder3d/builder_settings.hpp"
#include "frame3d/frame_core_records.hpp"
#include "platform/gui_description.hpp"
#include "plots3d/plot_state.hpp"
#include "records3d/view_records.hpp"

namespace tyx::frame3d {

// Grey states (1 enabled, 0 grey) and check states (1 checked) of the menu
// items, one integer per item or per group of items that share one state.
// The states of the menu bar from Run to Palette are the plots' own
// (plots3d/plot_state.hpp), which the plots' call-backs read and set.
struct MenuStates : plots3d::ViewMenuStates {
  // File menu, manual-editing variant; the data-builder items are in CurrentDataFile.
  int open_running = 1;    // Open for running and editing voltages
  int close_running = 0;   // its Close
  int copy_graphics = 0;   // Copy graphics to clipboard
  int print_graphics = 0;  // Print graphics
  int open_manual = 0;     // Open for manual editing (= manual_editing at start)
  int manual_close = 0;    // Close, Save, Save As of the manual-editing group
  int manual_save = 0;
  int manual_save_as = 0;
  int edit_menu = 0;
  int voltages = 0;
};

// What the run driver leaves for the Run command after a run.
struct RunResults {
  int ray_count = 0;  // rays kept for the plots; 0 when none were traced
  Box3 field_of_view{{-1.0e10, -1.0e10, -1.0e10, -1.0e10, -1.0e10, -1.0e10}};
  int fields_after_rays = 0;
  int space_charge_matrix = 0;
  int reuse_previous_rays = 0;
  int focus_optimisation = 0;
  int tracing_stopped = 0;
  // Where Stop ended the tracing: the ray, and the rays of its set (0 when
  // not known); the space-charge pass (0: the first, or none) and the pass
  // at which its iteration was to end (10000, ray_pass::no_iteration: not
  // known), as `RayPassState` keeps them.
  int stopped_after_ray = 0;
  int stopped_set_rays = 0;
  int stopped_in_pass = 0;
  int stopped_pass_limit = 10000;
  int rays_traced = 0;
  std::string ray_output_name;  // the run's ray output file
  // The picture file the field-of-view lines asked for.
  int save_picture = 0;
  std::string picture_file;
};

}  // namespace tyx::frame3d
