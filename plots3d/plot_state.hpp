// The state of the plots of tyx3d, and how the plotting routines reach the
// records of the frame and of the run.
//
// `PlotState` is what the plots own for the life of the program: the
// drawing part of the Graphics window, the zoom and light settings of the
// views, the colour table, the field-map display state and the settings of
// the 3D view that the Run command resets. `ViewMenuStates` are the View
// menu's checks and the menu enables that the plots read and set; the
// frame's menu states extend them. `RunForPlots` is what the plots read of
// the run: the segment table, the stored rays and the test plane, and the
// ray options of the final view. `PlotContext` bundles the references a
// plotting routine needs; the frame builds one for each call.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "common/session.hpp"
#include "geometry3d/reflection_symmetry.hpp"
#include "geometry3d/segment_tables.hpp"
#include "platform/gui.hpp"
#include "plots3d/colour_table.hpp"
#include "plots3d/drawing_primitives.hpp"
#include "records3d/palette_records.hpp"
#include "records3d/ray_plot_records.hpp"
#include "records3d/view_records.hpp"

namespace tyx::plots3d {

// Region identifier of the Graphics window's drawing area.
inline constexpr int graphics_region_id = 122;
inline constexpr int status_line_length = 80;

// Zoom, light and partial-redraw settings of the views.
struct GuiState {
  int zoom_armed = 0;    // set by the Zoom items; the next mouse actions zoom
  int magnify = 0;       // magnify mode: each right click halves the view
  int zoom_idle = 1;     // 0 while a zoom box is being dragged
  int equal_scales = 1;  // both shown axes get the same scale
  std::array<double, 3> light{0.0, 0.0, 0.0};  // light position (mm)
  // The 3D view has placed the light for its field of view; every 2D redraw
  // of the electrodes places it afresh and clears this.
  int light_placed = 0;
  double cut_fraction = 0.0;  // fraction hidden by the Nearest part cut-away
  // A redraw asked for by the palette dialog redraws only the layers whose
  // colours changed.
  int palette_redraw_pending = 0;
  int electrode_colours_changed = 0;
  int ray_colours_changed = 0;
  int other_colours_changed = 0;  // map, test plane, contours, vectors
};

// The View menu's check states and the enables the plots set, 1 checked or
// enabled. `two_d` and `three_d` are the grey states of the 2D and 3D items:
// the 3D item is enabled while the 2D view shows (`three_d` is view2d_active)
// and the 2D item while the 3D view shows (`two_d` is view3d_active).
struct ViewMenuStates {
  int run = 0;
  int zoom = 0;
  int nonzoom = 0;
  int contour = 0;
  int two_d = 0;      // view3d_active; also Illumination and Set light source
  int three_d = 0;    // view2d_active
  int view = 0;       // View and Palette
  int view_axes = 1;  // the grey state of View > ZY, XY, ZX
  int check_zy = 0;
  int check_xy = 0;
  int check_zx = 0;
  int segments = 0;
  int rays = 0;
  int test_plane = 0;
  int axes = 0;
  int time_markers = 0;
  int solid = 0;
  int illumination = 1;
  // Cut away, in the order None, Positive X, Positive Y, Positive Z,
  // Nearest part, Negative X, Negative Y, Negative Z.
  std::array<int, 8> cut_away{1, 0, 0, 0, 0, 0, 0, 0};
  // 0 at start, 2 the Graphics window shows the 2D projections, 3 the OpenGL view.
  int display_mode = 0;
};

// What the plots read of the run. The pointers refer to the run's own
// records, which live as long as the program; the values are the ray
// options of the final view, copied from the run after it ends.
struct RunForPlots {
  const SegmentTable* segments = nullptr;
  const int* segment_count = nullptr;      // final segments of the run
  const SymmetryArray* symmetry = nullptr;  // elements 1..4: planes x = 0, y = 0, z = 0, x = y
  const int* colouring_mode = nullptr;     // 1 by voltage number, 2 by electrode number, 3 own colours
  const int* voltage_count = nullptr;      // applied voltages
  const int* neumann_present = nullptr;    // the electrodes hold Neumann surfaces
  const RayStartData* rays = nullptr;
  const TestPlaneCrossings* test_plane = nullptr;           // filled while tracing
  const TestPlaneCrossings* previous_test_plane = nullptr;  // read with previously calculated rays

  int previously_calculated_rays = 0;
  int interpolation_points = 0;  // per step for the redrawn rays (0: straight lines)
  int time_marker_switch = 0;
  double time_marker_interval = 0.0;  // ms
  std::array<int, 4> ray_reflection{0, 0, 0, 0};
  char ray_symmetry_letter = 'n';  // "n" or "c" of the ray-symmetries line
  char magnetic_letter = 'n';      // "y" when the run has magnetic field elements
  // The picture file: written at the end of every projection view while the
  // switch is set.
  int save_picture = 0;
  std::string picture_file;
  // Names the picture file must never overwrite: the input data file, the
  // processed data file and the ray output file of the run.
  std::vector<std::string> run_files;
};

// Work storage of the electrode drawing: the images of all segments (48000
// at most: 3000 segments with 16 mirror images each) with their depth order
// and shades. Kept from call to call so that no call allocates it again.
using ImageRecord = RealRecord<15>;
inline constexpr int max_images = 48000;

struct ElectrodeWork {
  std::vector<ImageRecord> images;
  std::vector<int> order;
  std::vector<double> shade;
  std::vector<double> keys;
};

struct PlotState {
  GraphicsWindow graphics;
  GuiState view;
  RgbColourTable rgb_colours = default_rgb_colour_table();
  RunForPlots run;

  // The field map (Contour menu).
  std::string plot_code = "  ";  // quantity and display letters
  int map_ready = 0;             // a map has been evaluated for the view shown
  int colour_levels = 16;        // number of contour levels
  int recompute_range = 1;       // the next contour request finds its value range afresh
  int colour_scale_open = 0;     // keep-open control of the colour-scale window
  // The Graphics window and the window whose frame region holds it: the
  // colour-scale window goes into the same frame region, beside it.
  gui::WindowId graphics_window;
  gui::WindowId frame_window;
  double depth_coordinate = 0.0;  // the map grid's coordinate along the line of sight (mm)

  // The 3D view's display lists and the Solid state its electrode drawing used.
  int rebuild_lists = 1;  // rebuild the OpenGL display lists when next shown
  int solid_switch = 0;   // the Solid state the last electrode drawing used

  // A print job's page while the print path draws; the Graphics window's
  // area otherwise.
  gui::Canvas* print_target = nullptr;

  ElectrodeWork work;
  int plot2d_calls = 0;  // projection views drawn so far
  // The drawing area (width x height pixels) of the latest projection views
  // drawn, the newest last; at most `kept_plot2d_areas` are kept.
  static constexpr std::size_t kept_plot2d_areas = 16;
  std::vector<gui::Point> plot2d_areas;
};

// What a View item or a resize asks of the 3D view while it shows:
// render and then run the list builder (Segments, Rays, Test plane), rebuild
// the lists and render (Axes), run the list builder only (Time markers,
// Illumination, a resize), render only (Solid), or set up the light again
// and render (the light source).
enum class Redraw3D { render_then_lists, rebuild_and_render, lists_only, render_only, relight };

// The references a plotting routine works with.
struct PlotContext {
  gui::Gui& gui;
  Session& session;
  PlotState& plot;
  ViewMenuStates& menu;
  ViewState& view;
  RayColours& colours;
  std::array<std::string, 2>& status_lines;
  // The file the first status line names: the data builder's file while it
  // is open, else the file run.
  std::function<std::string()> shown_file;
  // Redraws the 3D view after a View item (the 3D view's own routines).
  std::function<void(Redraw3D)> redraw_3d;
  // The field-map layers of the projection view, drawn by the field-map
  // routines the frame hands in: stage 1 the colour map (under the
  // electrodes), stage 2 the contour lines, the arrows and the colour scale
  // (over the rays and the test plane). Empty: no map layers.
  std::function<void(Drawing& d, int stage)> map_layer;
  // The read-out of the shown field map at the cursor (wx, wy world): the
  // status lines and the grid-point box; false when it showed nothing, and
  // the cursor coordinates are then shown. Empty: no map read-out.
  std::function<bool(double wx, double wy)> map_readout;

  // The drawing area the views draw into.
  gui::Canvas& target() const;
  bool has_target() const;
  Drawing drawing() const { return Drawing(plot.graphics, target(), plot.rgb_colours, colours); }
  // Sets status line k (1 or 2), padded or cut to 80 characters, and shows it.
  void set_status(int k, const std::string& text) const;
};

}  // namespace tyx::plots3d
