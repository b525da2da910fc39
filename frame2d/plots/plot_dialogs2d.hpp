// The Contours and View menus of tyx2d, their dialogs ("Contouring
// parameters", "Contour parameters", "Limit vectors to be plotted", "Output
// grid of values", "Output beam radius") and the printing of the view.
//
// The dialogs reopen the ray output file on channel 7 for appending while
// they are open, so every listed line also goes there. An evaluation is
// skipped when nothing that it depends on changed since the last complete
// one (the cache); a cancelled or failed evaluation leaves the cache empty.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frame2d/plots/mouse_zoom2d.hpp"
#include "maps3d/contour_grid.hpp"
#include "platform/gui.hpp"

namespace tyx::plots2d {

// The values of the run that the dialogs show or change.
struct PlotRunValues2d {
  double inaccuracy = 3.0e-3;  // R, the requested inaccuracy
  double inaccuracy_factor = 3.0;
  double smallest_inaccuracy = 1.0e-7;
  int time_dependent = 0;  // 1 for the letters s and t
  double voltage_time = 0.0;
  int pulsed_beam = 0;
  double pulse_time = 0.0;
  double tube_time = 0.0;
  int space_charge_used = 0;
  int space_charge_tubes = 0;
  double smallest_cell = 1.0;  // the mesh spacing or the smallest tube size (mm)
  double averaging_radius = 1.0;
  int cathode_in_run = 0;
  int tracing_stopped = 0;
  int import_active = 0;
  int nonmeridional_flag = 0;
  int output_headers = 1;
  int comma_output = 0;
  std::vector<double> segment_charges;
  std::string ray_output_file;
  // Recomputes the accuracy thresholds after R changed.
  std::function<void()> eval_thresholds;
  // Rebuilds the segment charges for time-dependent voltages at the time;
  // false when the user routine failed (it has shown its box, which the
  // grid listing words "Stopped due to an error in User-supplied").
  std::function<bool(double time, bool grid_listing)> charges_at_time;
  // Potentials (3), fields (7) or magnetic fields (15) at one point of coords.dat.
  std::function<void(double r, double z, int code)> potfld;
};

// What the dialogs keep between openings.
struct PlotDialogs2d {
  GridListing listing;  // the grid-output ranges and segment options
  int mean_square = 1;  // radius method: mean-square / maximum radius
  int maximum_radius = 0;
  int fast_fields = 0;
  int near_field_accuracy = 1;
  bool cached = false;
  maps3d::MapCacheKey cache;
  int evaluations = 0;  // complete evaluations so far
};

struct PlotsContext2d {
  gui::Gui& gui;
  ZoomContext& zoom;
  PlotDialogs2d& dialogs;
  PlotRunValues2d& values;
  const PointField2d& field;
  int threads = 1;
  int* meridional_flag = nullptr;
  std::string print_file = "tyx2d_print.pdf";
  // The palette record of colour2d.def and the Zoom item's enable word
  // (a picture exists), for the palette dialog.
  PaletteSettings* palette = nullptr;
  int* zoom_enabled = nullptr;
};

void GET_CONTOUR_PARAMS(PlotsContext2d& ctx, int& code);
void GET_GRID_PARAMS(PlotsContext2d& ctx, int& code);
void GET_BEAM_RADIUS(PlotsContext2d& ctx);

// A Contours item: its dialog, then plot_kind and (for the map kinds) the redraw.
int contours_item(PlotsContext2d& ctx, int code);
int POTCOL_CALL(PlotsContext2d& ctx);
int POTCONT_CALL(PlotsContext2d& ctx);
int POTGRID_CALL(PlotsContext2d& ctx);
int POTSEGS_CALL(PlotsContext2d& ctx);
int ELECTCOL_CALL(PlotsContext2d& ctx);
int ELECCONT_CALL(PlotsContext2d& ctx);
int ELECVECT_CALL(PlotsContext2d& ctx);
int ELECGRID_CALL(PlotsContext2d& ctx);
int MAGCOL_CALL(PlotsContext2d& ctx);
int MAGCONT_CALL(PlotsContext2d& ctx);
int MAGVECT_CALL(PlotsContext2d& ctx);
int MAGGRID_CALL(PlotsContext2d& ctx);
int SPCHRGCOL_CALL(PlotsContext2d& ctx);
int SPCHRGCONT_CALL(PlotsContext2d& ctx);
int SPCHRGGRID_CALL(PlotsContext2d& ctx);
int BEAM_RADIUS_CALLBACK(PlotsContext2d& ctx);

// The View toggles: each flips its word and redraws.
int TRAJ_CALLBACK(PlotsContext2d& ctx);
int SEG_CALLBACK(PlotsContext2d& ctx);
int SPECIAL_CALLBACK(PlotsContext2d& ctx);
int GAPS_CALLBACK(PlotsContext2d& ctx);
int PLOT_RCOS_CALLBACK(PlotsContext2d& ctx);
int TIME_MARKER_CALLBACK(PlotsContext2d& ctx);

// Prints the view on a page of the platform's printer (A4 at 600 dots per
// inch): square by default, never larger than the page's shorter side less
// 100 pixels; then redraws the screen.
int PRINT_CALLBACK(PlotsContext2d& ctx);

// Mouse call-back of the colour-scale window (region `colour_scale_region`):
// a right-button event copies the rectangle (0, 0)-(width_px div 2,
// height_px + 20) of that region to the clipboard. Returns 1. (tyx3d's
// call-back copies by the region's own size, so it is not this one.)
inline constexpr int colour_scale_region = 124;
int CONTOUR_SCALE_CALLBACK(gui::Gui& gui, const gui::RegionEvent& e, const GraphicsWindow& g);

// The palette dialog "User-defined colour palette" and its buttons. The
// colour grid (region `palette_grid_region`, 320 x 80 pixels) shows colours
// 0..7 in its top row and 8..15 in its bottom row; a click on it after a
// click on a colour field puts that colour into the field.
inline constexpr int palette_grid_region = 125;
int SET_PALETTE(PlotsContext2d& ctx);
int PALETTE_OK(PlotsContext2d& ctx);
int PALETTE_CANCEL(PlotsContext2d& ctx);
int PALETTE_DEFAULTS(PlotsContext2d& ctx);
int ELCOL1(PlotsContext2d& ctx, const gui::FocusChange& change);
// The colour of the grid square at pixel (x, y): x div 40, plus 8 in the bottom row.
int palette_grid_colour(int x, int y);

}  // namespace tyx::plots2d
