// The electrodes in the projections, and the layout of a run's drawing
// windows.
//
// `SETUP3VIEW` clears the Graphics window and lays out one drawing window
// for the ZY, XY or ZX projection of a run, or three for all three views
// (the bottom-right quarter stays empty), each with its frame and its label
// View:ZY, View:XY or View:ZX. `PLOT_ELECTRODE` draws every segment with its
// mirror images in the planes of reflection symmetry: as outlines in the
// electrode colours, or with Solid filled in grey shades, farthest first
// (painter's order), shaded by the distance from a point light when
// Illumination is on. The cut-away states hide the images on one side of a
// coordinate plane (by the mean of their corners) or the nearest or farthest
// part of them.
//
// View codes: 1 ZY (across z, up y, depth x), 2 XY (x, y, depth z), 3 ZX
// (z, x, depth y). In the three-view layout the window number is the view
// code.
#pragma once

#include <array>
#include <vector>

#include "plots3d/drawing_primitives.hpp"
#include "plots3d/plot_state.hpp"

namespace tyx::plots3d {

// The axes (1 x, 2 y, 3 z) across, up and along the line of sight of view
// code 1..3.
struct ViewAxes {
  int h;
  int v;
  int depth;
};
ViewAxes axes_of_view(int view);

// What the electrode drawing takes of the run and of the View menu.
struct ElectrodeView {
  const SegmentTable& segments;
  std::array<int, 4> symmetry{};  // planes x = 0, y = 0, z = 0, x = y: non-zero present
  int colouring_mode = 1;         // 1 voltage number, 2 electrode number, 3 own colours
  int voltage_count = 0;
  int neumann_present = 0;
  int solid = 0;
  int illumination = 0;
  int cut_away_code = 0;  // 0 none, 1..3 positive x, y, z, 4 nearest part, 5..7 negative x, y, z
  double cut_fraction = 0.0;
  std::array<double, 3> light{};
};

// The electrode view of the run and the View menu as the context has them.
ElectrodeView electrode_view(const PlotContext& ctx);

// The cut-away code of the eight cut-away states: the position of the first
// checked state, less one (0 when none is checked).
int cut_away_code(const std::array<int, 8>& states);

// Lays out the drawing windows of `view_projection` (ZY, XY, ZX, all three)
// for the field of view (minimum x, y, z, then maximum x, y, z; mm).
void SETUP3VIEW(Drawing& d, const std::array<int, 4>& view_projection, const std::array<double, 6>& field_of_view);

// Collects the images of the first n segments with their mirror images
// into work.images, leaving out those the cut-away code hides by the mean
// of their corners (codes 1..3 and 5..7); returns their number.
std::size_t collect_images(const ElectrodeView& e, int n, ElectrodeWork& work);

// Draws the first n segments in view 1..3 into the selected window.
void PLOT_ELECTRODE(Drawing& d, const ElectrodeView& e, int view, int n, ElectrodeWork& work);

// The colour value of segment s by the colouring mode.
double electrode_colour_value(const SegmentRecord& s, const ElectrodeView& e);

// On entry images[first] holds a segment's image; appends its mirror images
// in the planes present (x = 0, y = 0, z = 0 negate that coordinate, x = y
// exchanges x and y) and returns the number of images: 2^s for s planes.
int UNPACK(std::vector<ImageRecord>& images, std::size_t first, const std::array<int, 4>& symmetry);

// The smallest depth coordinate over the corners of image k (0-based).
double FIND_MIN(const std::vector<ImageRecord>& images, std::size_t k, int view);

// Fills order[0..count) with the image numbers (0-based) in ascending order
// of FIND_MIN, nearest-to-the-viewer last.
void INDEXX(int count, const std::vector<ImageRecord>& images, std::vector<int>& order, int view,
            std::vector<double>& keys);

// Grey shades 24.01 (nearest to the light) .. 31.99 (farthest) of the images
// in order, by the distance of their centroids from the light; only with
// Illumination on (states: Solid, Illumination).
void SHADE(int count, const std::vector<int>& order, const std::array<int, 2>& states,
           const std::vector<ImageRecord>& images, std::vector<double>& shade, const std::array<double, 3>& light);

// The order positions (from 1) that the Nearest part cut-away with
// fraction f draws of `count` images: first..last.
struct PositionRange {
  int first;
  int last;
};
PositionRange nearest_part_positions(int count, double f);

}  // namespace tyx::plots3d
