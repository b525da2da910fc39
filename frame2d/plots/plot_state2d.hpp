// The shared state of tyx2d's plots: the view, the View toggles, the field
// map and its grid, the run's results the r-z view draws, and the fields the
// maps and listings evaluate.
//
// The plots reach the field routines only through `PointField2d`, which the
// frame fills from the run's charge solution (tests and the benchmark put
// analytic fields or a fixed charge distribution behind it). Every point is
// (r, z) in mm (x for r in planar symmetry); the mirror images of the
// segments are the field's business.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "frame2d/plots/palette2d.hpp"
#include "geometry2d/segment_table.hpp"

namespace tyx::plots2d {

// Largest field-map grid: 500 x 500 points.
inline constexpr int max_grid_points = 500;
inline constexpr std::size_t grid_capacity = 250000;
inline constexpr int max_stored_rays = 3000;
inline constexpr int max_ray_points = 500000;

class PointField2d {
 public:
  virtual ~PointField2d() = default;
  virtual double potential(double r, double z) const = 0;  // V
  // E_r, E_z in V/mm.
  virtual std::array<double, 2> electric_field(double r, double z) const = 0;
  // B_r, B_z in tesla.
  virtual std::array<double, 2> magnetic_field(double, double) const { return {0.0, 0.0}; }
  // Ray space-charge density in C/m^3 (0 outside the space-charge mesh).
  virtual double space_charge_density(double, double) const { return 0.0; }
  // True when potentials and electric fields may be evaluated from several
  // threads at once (the magnetic field and the density always run on the
  // calling thread).
  virtual bool thread_safe() const { return true; }
};

// The field map: kinds 1..15 (10.112's table) and the evaluation grid.
struct FieldMap {
  int plot_kind = 0;
  int grid_points = 50;
  int grid_rows = 50;
  double grid_step_z = 0.0;
  double grid_step_r = 0.0;
  // Grid point (1, 1), z then r: the lower corner of the rectangle the map
  // was evaluated over. The map is drawn and read on its own grid, so it
  // stays where it was evaluated whatever view it is drawn in.
  std::array<double, 2> grid_origin{0.0, 0.0};
  std::vector<double> grid_values = std::vector<double>(grid_capacity, 0.0);
  std::vector<double> field_grid = std::vector<double>(2 * grid_capacity, 0.0);  // z block, then r block
  double grid_min = 0.0;
  double grid_max = 0.0;
  double vector_limit = 0.0;
  int contour_count = 10;
  int contour_cancel = 0;
  int limited_view = 0;
  int contour_grid_stale = 1;
  double progress_fraction = 0.0;

  // The evaluated rectangle: lower z, upper z, lower r, upper r.
  std::array<double, 4> rectangle() const {
    return {grid_origin[0], grid_origin[0] + (grid_points - 1) * grid_step_z, grid_origin[1],
            grid_origin[1] + (grid_rows - 1) * grid_step_r};
  }

  double& field(std::size_t k, int component) { return field_grid[static_cast<std::size_t>(component - 1) * grid_capacity + k - 1]; }
  double field(std::size_t k, int component) const {
    return field_grid[static_cast<std::size_t>(component - 1) * grid_capacity + k - 1];
  }
};

// The view of the Graphics window and the View toggles.
struct RzView {
  std::array<double, 2> view_min{0.0, 0.0};  // z, r
  std::array<double, 2> view_max{1.0, 1.0};
  std::array<double, 2> base_view_min{0.0, 0.0};
  std::array<double, 2> base_view_max{1.0, 1.0};
  std::array<double, 4> full_view{0.0, 0.0, 1.0, 1.0};  // lower z, lower r, upper z, upper r
  int keep_aspect = 1;
  int fixed_view = 0;
  int show_rays = 0;
  int show_segments = 0;
  int show_test_plane = 0;
  int show_gaps = 0;
  int plot_rcosphi = 0;
  int show_time_markers = 1;
  int screen_height = 1080;
  // Redraws so far: a redraw paints over the grid point's marker, which the
  // mouse read-out then draws afresh.
  int pictures = 0;
};

// What the r-z view draws of the last run.
struct RunForPlots2d {
  const geometry2d::SegmentTable* segments = nullptr;
  int segment_total = 0;
  std::array<int, 2> view_mirror{0, 0};  // z = 0 plane first, r = 0 axis second
  // Stored ray points: r (or x), z, time (ms), r cos(phi).
  std::vector<std::array<double, 4>> ray_points;
  int ray_count = 0;
  std::vector<int> ray_end;        // the tracer's last point of each ray (1-based)
  std::vector<int> ray_point_end;  // made non-decreasing by the redraw
  std::array<int, 2> ray_mirror{0, 0};  // r = 0 axis first, z = 0 plane second
  int display_interpolation = 1;
  int previous_rays = 0;
  // Crossing points (r, z) with the first test plane, and that plane's line
  // as two (r, z) ends.
  std::vector<std::array<double, 2>> beam_section_points;
  std::array<double, 4> test_plane_line{0.0, 0.0, 0.0, 0.0};
  int time_marker_on = 0;
  double time_marker_step = 1.0;
  int save_picture = 0;
  std::string picture_file;
  // Files a picture must never overwrite (the run's data, processed and ray output files).
  std::vector<std::string> protected_files;
  std::string data_file_name;
  char geometry_kind = 'c';
};

// Redraw control of the palette dialog.
struct RedrawFlags {
  int partial_redraw = 0;
  int redraw_segments = 0;
  int redraw_rays = 0;
  int redraw_map = 0;
};

}  // namespace tyx::plots2d
