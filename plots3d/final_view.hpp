// The final projection view: after a run, and whenever the user changes
// what is shown, `PLOT2D_SUB` draws one projection (ZY, XY or ZX) of the
// electrodes with their mirror images, the rays redrawn from their stored
// points (smoothed by interpolation in time, with time markers at dt, 2 dt,
// ... 10 dt), and the first test plane with the ray crossings, into the
// drawing area in use (the Graphics window, or a print page). While the run
// asked for a picture file, every view drawn is also written to that file
// as a bitmap; a name that cannot be written, or that names one of the
// run's own files, is reported and nothing is overwritten.
//
// The field maps of the Contour menu (colour map, contours, vectors and the
// colour-scale window) are drawn by the field-map routines through the
// context's `map_layer`.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "plots3d/electrode_plot.hpp"
#include "plots3d/plot_state.hpp"

namespace tyx::plots3d {

void PLOT2D_SUB(const PlotContext& ctx);

// The ray layer: every stored ray in the view's projection, in its colour,
// with its time markers while `time_markers` is on.
void redraw_rays(Drawing& d, RunForPlots& run, const RayStartData& rays, const ViewAxes& axes, int time_markers,
                 double marker_radius);

// The colour number of ray r (from 1) of `ray_count` rays: mirror copies of
// a ray (rays r and r + m) share its colour.
int ray_colour_of(const RayColours& colours, const RunForPlots& run, int ray_count, int r);

// Writes the picture of `canvas` to the run's picture file when the run
// asked for one; reports a name that cannot be written. True when nothing
// was asked or the picture was written.
bool write_picture_file(Session& session, const RunForPlots& run, const gui::Canvas& canvas);
// The same for a picture made only when it is written (the 3D view's).
bool write_picture_file(Session& session, const RunForPlots& run, const std::function<gui::Image()>& picture);

// The first status line of the projection view: "2D view: Z Y    File: "
// and the file name, 80 characters.
std::string view_status_line(const ViewAxes& axes, const std::string& file);

}  // namespace tyx::plots3d
