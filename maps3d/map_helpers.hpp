// Small routines of the field maps: the level search and the contour lines
// through a grid, the bilinear read-out of a map at a point of its plane,
// and the spare interpolation helpers (four-point cubic, cubic spline) and
// the 12-character number text that the 2D program's plots use too.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/vec3.hpp"

namespace tyx::maps3d {

// Points of one map: enough for 200 x 200.
inline constexpr int map_points = 40000;

// Where x falls in the ascending `table` (1-based indices):
// table(below) <= x < table(above), with below 0 when x lies under the first
// entry and above n + 1 when it lies at or over the last one. When x equals
// an entry k within 1e-20, below is k - 1, above k + 1 and exact 1.
struct LevelSearch {
  int below = 0;
  int above = 1;
  int exact = 0;
};
LevelSearch BSEARCH(double x, std::span<const double> table);

// Draws one line of a contour from (x1, y1) to (x2, y2) in colour number `colour`.
using LineSink = std::function<void(double x1, double y1, double x2, double y2, int colour)>;

// The world rectangle the grid spans: grid point (1, 1) lies at
// (xmin, ymin) and (nx, ny) at (xmax, ymax).
struct WorldRect {
  double xmin = 0.0;
  double xmax = 1.0;
  double ymin = 0.0;
  double ymax = 1.0;
};

// Contour lines through the nx by ny grid `values` (slot (j - 1) nx + i) at
// the ascending `levels`, level k in colour `colours[k]`. A level equal to a
// cell's smallest or largest corner is not drawn through that cell.
void CONTOUR(std::span<const double> values, int nx, int ny, std::span<const double> levels,
             std::span<const int> colours, const WorldRect& world, const LineSink& line);

// Bilinear value at `point` of the n x n map whose grid point (i, j) is
// origin + (i - 1) du + (j - 1) dv along the view's horizontal and vertical
// axes (view code 1 ZY, 2 XY, 3 ZX). With `vector_switch` on, component
// 1..3 of the vector block `vectors` (blocks of `block` values: 40000 for
// tyx3d's maps, 250000 for tyx2d's) is read instead of `values`. A point on
// or past the last grid line uses the last cell, so no slot outside the grid
// is read.
double POT_INTERP(const Vec3& point, const Vec3& origin, std::span<const double> values,
                  std::span<const double> vectors, int n, double du, double dv, int view_code, int vector_switch,
                  int component, std::size_t block = map_points);

// Horizontal, vertical and constant coordinate index (0 x, 1 y, 2 z) of a view code.
struct PlaneAxes {
  int horizontal = 0;
  int vertical = 1;
  int constant = 2;
};
PlaneAxes plane_axes(int view_code);

// The cubic through y[0..3] taken at t = -1, 0, 1, 2, evaluated at t.
double INTERP(std::span<const double, 4> y, double t);

// The value in 12 characters: 1P,E12.5 when its magnitude is below 1 or
// above 99999, else F12.5.
std::string REAL_TO_STRING(double value);

// Second derivatives `y2` of the cubic spline through (x, y). Of the first
// pair of neighbours with abscissae equal within 1e-30 the first point is
// dropped, and so is a last point equal to the one before; x and y are
// shortened in place and the new count is returned. An end slope above
// 9.9e29 gives a natural end, any other clamps the end to that slope.
int SPLINE(std::vector<double>& x, std::vector<double>& y, double slope1, double slopeN, std::vector<double>& y2);

// The spline of SPLINE at x0 (the same points are dropped first).
double SPLINT(std::vector<double> x, std::vector<double> y, std::span<const double> y2, double x0);

}  // namespace tyx::maps3d
