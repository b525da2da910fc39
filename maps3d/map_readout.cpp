/*
 * Turns a cursor position into a marked grid point and two lines of numbers. MAP_READOUT takes the
 * view limits, has nearest_grid_point pick the indices, moves the box and then sends the text of
 * readout_lines to the status lines. The box corners and the first_readout flag live in the grid
 * between calls, because the next call needs them to erase the old box. Indices come from the view
 * limits but interpolation from the grid's origin and steps, so the map must have been built over
 * those same limits.
 */
#include "maps3d/map_readout.hpp"

#include <cmath>

#include "common/fortran_format.hpp"
#include "plots3d/electrode_plot.hpp"

namespace tyx::maps3d {

namespace {

// F11.4 for 1 <= |v| < 100, else 1P,E11.4.
std::string long_form(double v) {
  // Zero and exactly 100 take the exponent form. Both formats are 11 characters wide, which the 11
  // blanks in readout_lines rely on.
  const double a = std::abs(v);
  return fio::write(a >= 1.0 && a < 100.0 ? "(F11.4)" : "(1P,E11.4)", v);
}

// F8.4 in a 10-character field for 1 <= |v| < 100, else 1P,E10.3.
std::string short_form(double v) {
  const double a = std::abs(v);
  if (a >= 1.0 && a < 100.0) {
    std::string text = fio::write("(F8.4)", v);
    // Padding to the width of E10.3 keeps the columns in place when a value crosses 1 or 100.
    text.resize(10, ' ');
    return text;
  }
  return fio::write("(1P,E10.3)", v);
}

std::string at_point(int i, int j) { return " at point " + fio::write("(I3,1X,I3)", i, j); }

const std::vector<double>& vector_block(const ContourGrid& grid, char q) {
  return magnetic_vectors(q) ? grid.magnetic : grid.electric;
}

struct Letters {
  const char* cursor;
  const char* grid_x;
  const char* grid_y;
  const char* grid_z;
};

Letters letters_of(char q) {
  switch (q) {
    case 'D':
      return {"Dx,y,z=", "Grid Dx =", ", Dy=", ", Dz="};
    case 'C':
      return {"jx,y,z=", "Grid jx =", ", jy=", ", jz="};
    case 'B':
      return {"bx,y,z=", "Grid bx =", ", by=", ", bz="};
    case 'V':
      return {"ax,y,z=", "Grid ax =", ", ay=", ", az="};
    default:
      return {"ex,y,z=", "Grid ex =", ", ey=", ", ez="};
  }
}

}  // namespace

// With limits 0 to 10 and n = 11 the step is 1, so wx = 3.5 rounds to 4 and gives i = 5. A
// position up to half a step outside the limits still finds an edge point: -0.4 gives i = 1, while
// -0.5 gives 0 and is refused.
std::optional<std::array<int, 2>> nearest_grid_point(const ContourGrid& grid, const std::array<double, 4>& limits,
                                                     double wx, double wy) {
  const int n = grid.n;
  if (n < 2) return std::nullopt;
  const double ch = (limits[1] - limits[0]) / (n - 1);
  const double cv = (limits[3] - limits[2]) / (n - 1);
  if (ch == 0.0 || cv == 0.0) return std::nullopt;
  const double u = (wx - limits[0]) / ch;
  // Written as a negated "less than" so that a NaN is refused too. The bound also keeps the
  // rounded index within the range of int.
  const double v = (wy - limits[2]) / cv;
  // Far outside the plane the index is not worked out at all.
  if (!(std::abs(u) < 1e6 && std::abs(v) < 1e6)) return std::nullopt;
  const int i = static_cast<int>(std::lround(u)) + 1;
  const int j = static_cast<int>(std::lround(v)) + 1;
  if (i < 1 || i > n || j < 1 || j > n) return std::nullopt;
  return std::array<int, 2>{i, j};
}

// Expects i and j within 1..n, as nearest_grid_point delivers them, because the slot is used
// without a further check.
std::array<std::string, 2> readout_lines(const ContourGrid& grid, char q, const std::array<double, 4>& limits,
                                         double wx, double wy, int i, int j) {
  const PlaneAxes axes = plane_axes(grid.view_code);
  Vec3 cursor{};
  cursor[axes.horizontal] = wx;
  cursor[axes.vertical] = wy;
  cursor[axes.constant] = grid.constant;
  const bool inside = wx >= limits[0] && wx <= limits[1] && wy >= limits[2] && wy <= limits[3];
  const int n = grid.n;
  // With n = 200, point (3, 2) is slot 202. Vector components lie map_points apart whatever n is,
  // so its y component is at 40202.
  const std::size_t slot = static_cast<std::size_t>((j - 1) * n + (i - 1));
  const double du = grid.du[axes.horizontal];
  const double dv = grid.dv[axes.vertical];
  std::array<std::string, 2> lines;
  if (q == 'P' || q == 'S') {
    const std::string name = q == 'P' ? "potential =" : "density =";
    // Outside the view limits no cursor value is worked out: blanks.
    const std::string value =
        inside ? long_form(POT_INTERP(cursor, grid.origin, grid.values, {}, n, du, dv, grid.view_code, 0, 1))
               : std::string(11, ' ');
    lines[0] = "Cursor " + name + value + " at x=" + long_form(cursor.x) + ", y=" + long_form(cursor.y) +
               ", z=" + long_form(cursor.z);
    lines[1] = "Grid " + name + long_form(grid.values[slot]) + at_point(i, j);
  } else {
    const std::vector<double>& block = vector_block(grid, q);
    Vec3 at_grid{};
    Vec3 at_cursor{};
    for (int c = 0; c < 3; ++c) {
      at_grid[c] = block[slot + static_cast<std::size_t>(c) * map_points];
      // The component number is 1-based here. Outside the view limits the cursor's components keep
      // their starting zeros.
      if (inside)
        at_cursor[c] = POT_INTERP(cursor, grid.origin, grid.values, block, n, du, dv, grid.view_code, 1, c + 1);
    }
    const double length = norm(at_grid);
    // Clears rounding noise from the grid values: in (1000, 5e-8, 2) the limit is about 1e-7, so
    // the second component is shown as zero. The cursor values are not treated this way.
    for (int c = 0; c < 3; ++c)
      if (std::abs(at_grid[c]) < 1e-10 * length || std::abs(at_grid[c]) < 1e-10) at_grid[c] = 0.0;
    const Letters l = letters_of(q);
    lines[0] = std::string(l.cursor) + short_form(at_cursor.x) + " " + short_form(at_cursor.y) + " " +
               short_form(at_cursor.z) + " x,y,z=" + short_form(cursor.x) + " " + short_form(cursor.y) + " " +
               short_form(cursor.z);
    lines[1] = std::string(l.grid_x) + long_form(at_grid.x) + l.grid_y + long_form(at_grid.y) + l.grid_z +
               long_form(at_grid.z) + at_point(i, j);
  }
  for (std::string& line : lines) line.resize(80, ' ');
  return lines;
}

// The checks come before any drawing, so a false return leaves the old box and the old text as
// they were.
bool MAP_READOUT(const plots3d::PlotContext& ctx, ContourGrid& grid, double wx, double wy) {
  plots3d::PlotState& plot = ctx.plot;
  const char q = plot.plot_code[0];
  if (plot.map_ready == 0 || !map_quantity_built(q) || !ctx.has_target()) return false;
  const plots3d::ViewAxes axes = plots3d::axes_of_view(ctx.view.view_axes[3]);
  const Box3& v = ctx.view.current;
  const std::array<double, 4> limits{v.min(axes.h), v.max(axes.h), v.min(axes.v), v.max(axes.v)};
  const std::optional<std::array<int, 2>> point = nearest_grid_point(grid, limits, wx, wy);
  if (!point) return false;
  const int i = (*point)[0];
  const int j = (*point)[1];

  // The box round the grid point, drawn in exclusive-or mode over the old one.
  const double gh = limits[0] + (i - 1) * (limits[1] - limits[0]) / (grid.n - 1);
  // The reverse of the index calculation; n is at least 2 here because nearest_grid_point has
  // succeeded.
  const double gv = limits[2] + (j - 1) * (limits[3] - limits[2]) / (grid.n - 1);
  const double hh = (limits[1] - limits[0]) / 200.0;
  const double hv = (limits[3] - limits[2]) / 200.0;
  gui::Canvas& canvas = ctx.target();
  plots3d::Drawing d = ctx.drawing();
  canvas.set_write_mode(gui::WriteMode::exclusive_or);
  const std::array<double, 4>& old = grid.readout_box;
  // The old box must be on the canvas exactly as stored, or this draws it instead of erasing it.
  // Code that repaints the canvas therefore has to set first_readout to non-zero.
  if (grid.first_readout == 0) d.DRAW_RECTANGLE(old[0], old[1], old[2], old[3], 13, 0);
  grid.readout_box = {gh - hh, gv - hv, gh + hh, gv + hv};
  d.DRAW_RECTANGLE(grid.readout_box[0], grid.readout_box[1], grid.readout_box[2], grid.readout_box[3], 13, 0);
  // Without this, later drawing on the canvas would still be combined with the pixels under it.
  canvas.set_write_mode(gui::WriteMode::normal);
  grid.first_readout = 0;

  const std::array<std::string, 2> lines = readout_lines(grid, q, limits, wx, wy, i, j);
  ctx.set_status(1, lines[0]);
  ctx.set_status(2, lines[1]);
  return true;
}

}  // namespace tyx::maps3d
