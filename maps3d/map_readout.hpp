// The read-out of a field map under the cursor: the map value at the
// nearest grid point and, by bilinear interpolation, at the cursor, shown
// in the two status lines, with a small box drawn round the grid point in
// exclusive-or mode (drawing it again at the same corners erases it).
#pragma once

#include <array>
#include <optional>
#include <string>

#include "maps3d/contour_grid.hpp"
#include "plots3d/plot_state.hpp"

namespace tyx::maps3d {

// Grid point (i, j) nearest to the world position (wx, wy) of the plane,
// halves rounded away from zero; nothing when it lies outside 1..n.
// `limits` are the view limits (horizontal min, max, vertical min, max).
std::optional<std::array<int, 2>> nearest_grid_point(const ContourGrid& grid, const std::array<double, 4>& limits,
                                                     double wx, double wy);

// The two status lines (80 characters each) of the read-out of quantity
// `quantity` at the cursor (wx, wy) with the grid point (i, j).
std::array<std::string, 2> readout_lines(const ContourGrid& grid, char quantity, const std::array<double, 4>& limits,
                                         double wx, double wy, int i, int j);

// The read-out of the shown map at the cursor: the box and the status
// lines. False (nothing done) when no map is shown or the nearest grid
// point lies outside the grid.
bool MAP_READOUT(const plots3d::PlotContext& ctx, ContourGrid& grid, double wx, double wy);

}  // namespace tyx::maps3d
