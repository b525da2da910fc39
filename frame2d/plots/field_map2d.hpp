// The numerical work behind tyx2d's Contours menu: the evaluation of a field
// map on the grid over the current view, the bilinear read-out of the grid,
// the contour lines through it, the listings of values on a grid or line of
// points and at segment centres, and the beam radius from the stored rays.
//
// The grid has grid_points x grid_points points over the view; point (i, j)
// (i along z, j along r) is stored at k = (j - 1) grid_points + i and lies at
// z = z_lo + (i - 1) dz, r = r_lo + (j - 1) dr.
#pragma once

#include <functional>
#include <span>

#include "common/session.hpp"
#include "frame2d/plots/plot_state2d.hpp"
#include "frame2d/plots/rz_drawing.hpp"

namespace tyx::plots2d {

// The quantity group of a plot kind: 1 potential (1-3), 2 electric field
// (4-7), 3 space charge (8-11), 4 magnetic field (12-15), 0 none.
int quantity_group(int plot_kind);
// True for the kinds that show a map (1, 2, 4, 5, 6, 8, 9, 12, 13, 14).
bool map_kind(int plot_kind);

// What the evaluation needs of the window system: served once per grid row
// (the Cancel button, the progress bar); returns true when Cancel was pressed.
using RowYield = std::function<bool(double progress_fraction)>;

enum class GridEvaluation { complete, cancelled };

// Evaluates the quantity of map kind `code` on the grid over the current
// view. Unless the view was limited by the user, r = 0 and z = 0 are moved
// onto grid lines where the segments are mirrored there (the moved view is
// the view and the base view). Rows are evaluated in parallel on `threads`
// threads where the field allows it (potential and electric field); the
// values, the range and the largest field are those of a serial run bit for
// bit. An error of the field routines (RunAborted) unwinds after the map's
// range is marked unusable.
GridEvaluation CALCULATE_CALLBACK(FieldMap& map, RzView& view, const std::array<int, 2>& view_mirror,
                                  const PointField2d& field, int code, const RowYield& yield, int threads);

// The Cancel button of the progress window "Setting up contours": the
// evaluation stops before its next row; the window stays open (1).
int CANCEL_CONTOUR_CALLBACK(FieldMap& map);

// Bilinear value at point (z, r) of the grid with origin (z0, r0): mode 0
// the values, else component 1 (z) or 2 (r) of the field grid. A point on
// (or past) the last grid line reads the last cell, never past the grid.
double POT_INTERP(const std::array<double, 2>& point, const std::array<double, 2>& origin,
                  std::span<const double> values, std::span<const double> components, int n, double dz, double dr,
                  int mode, int component);

// Contour lines through the nx x ny grid spanning the drawing's world
// rectangle (or the rectangle `over`: lower z, upper z, lower r, upper r)
// at the ascending levels, each in its colour. The level list goes to the
// information box first.
void CONTOUR(Session& session, RzDrawing& d, std::span<const double> grid, int nx, int ny,
             std::span<const double> levels, std::span<const int> colours,
             const std::array<double, 4>* over = nullptr);

// The settings of a listing.
struct GridListing {
  double r_lo = 0.0, r_hi = 1.0;
  int nr = 1;
  double z_lo = 0.0, z_hi = 1.0;
  int nz = 1;
  int add_charges = 0;
  int add_ends = 0;
  double inaccuracy = 3.0e-3;  // R; the listing's fraction is R / 3
  int output_headers = 1;
  int comma_output = 0;
  int pulsed_beam = 0;
  double tube_time = 0.0;
};

// Lists potentials (3), electric fields (7), space-charge densities (10),
// segment-centre potentials (11) or magnetic fields (15) to the ray output
// file (unit 7) and the information box (unit 2). `charges` are the segment
// charges of the centre listing.
void WRITE_GRID_DATA(Session& session, const GridListing& listing, const RunForPlots2d& run,
                     std::span<const double> charges, const PointField2d& field, int code,
                     const std::function<void(double)>& progress = {});

// Radius of the beam at z from the stored ray points (see the definition
// in the run's services): method 1 the root of twice the mean square radius
// of the crossings, any other the largest |r|; 0 without crossings.
double BEAM_RADIUS(double z, std::span<const std::array<double, 4>> points, double window, int ray_count,
                   std::span<const int> ray_ends, int method);

// The beam-radius listing at n points from z_lo to z_hi.
void list_beam_radius(Session& session, const RunForPlots2d& run, double z_lo, double z_hi, int n, int method,
                      int output_headers, int comma_output);

}  // namespace tyx::plots2d
