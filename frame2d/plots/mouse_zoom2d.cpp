/*
 * Turns mouse events and the zoom commands into a new view, a redraw and the two status lines. A
 * zoom command only arms the mode; later DW_CALLBACK calls follow the buttons and change the view
 * on the event after a press that has no button down. Each change of region sets the view and the
 * base view together before the refit and the redraw. While no zoom is armed, a move shows the
 * coordinates and, over a map, the grid and interpolated values. Setting plot_kind to 0 ends the
 * map read-out, since the redrawn picture no longer belongs to a map.
 */
#include "frame2d/plots/mouse_zoom2d.hpp"

#include <cmath>

#include "common/fortran_format.hpp"

namespace tyx::plots2d {

namespace {

// Also cuts: a text longer than n loses its end, which keeps the status lines at their fixed
// width.
std::string padded(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// Zero and values below 1 in size fall outside, so they are written with an exponent.
bool fixed_range(double v) { return std::fabs(v) >= 1.0 && std::fabs(v) < 100.0; }

// Both forms are 11 characters wide, so a text keeps its length when the form changes: 12.5 is
// written as 12.5000 and 250 as 2.5000E+02.
std::string number_as(double v, bool fixed) {
  return fixed ? fio::write("(F11.4)", v) : fio::write("(1P,E11.4)", v);
}

// Prefix, then the number in a 20-character field, the whole cut to `length`.
std::string value_text(const char* prefix, const std::string& number, std::size_t length) {
  // The cut lengths used below just hold the longest prefix and its number: 22 + 11 = 33 for the
  // grid charge density and 23 + 11 = 34 for the cursor's.
  return padded(std::string(prefix) + padded(number, 20), length);
}

// Pixel to fraction of the window, less the viewport's corner, divided by the scale, plus the
// world's lower corner. Rows count from the top while r grows upwards, hence height_px -
// row_from_top.
void world_of_pixel(const GraphicsWindow& g, int column, int row_from_top, double& z, double& r) {
  z = (column / g.width - g.viewport[0]) / g.scale_x + g.world_min[0];
  r = ((g.height_px - row_from_top) / g.height - g.viewport[1]) / g.scale_y + g.world_min[1];
}

// Fits the view to the window's shape. Code that picks a new region sets the base view first; a
// resize leaves the base alone, so that repeated resizes start from the same region.
void refit(ZoomContext& ctx) {
  RzView& v = ctx.view.view;
  GraphicsWindow& g = ctx.view.drawing.graphics();
  ASPECT_RATIO(v.view_min, v.view_max, v.base_view_min, v.base_view_max, g.width_px, g.height_px, g.width_px,
               g.height_px, v.screen_height, v.keep_aspect);
}

void refresh(ZoomContext& ctx) {
  if (ctx.refresh_status) ctx.refresh_status();
}

}  // namespace

std::string status_number(double v) { return number_as(v, fixed_range(v)); }

// The two numbers share one form: r = 0.5 with z = 12 puts both in exponent form, because r is out
// of the fixed range.
std::array<std::string, 2> status_coordinates(double r, double z) {
  const bool fixed = fixed_range(r) && fixed_range(z);
  return {number_as(r, fixed), number_as(z, fixed)};
}

// Redraws only; the new window size is taken over by DW_CALLBACK.
int USER_RESIZE(ZoomContext& ctx, int resizing) {
  if (resizing == 1) PLOT2D_SUB(ctx.view, 0);
  return 1;
}

// Stops the buttons and the read-out but not a resize, which DW_CALLBACK handles before it looks
// at this flag.
void DISABLE_DW_CALLBACK(MouseState& mouse) { mouse.mouse_disabled = 1; }
void ENABLE_DW_CALLBACK(MouseState& mouse) { mouse.mouse_disabled = 0; }

// Handles one event in a fixed order: resize, coordinates, zoom buttons, map read-out, status
// lines. A resize returns at once, and so does any other event while the mouse is disabled or
// run_control is -1.
int DW_CALLBACK(ZoomContext& ctx, const MouseInput& in) {
  RzViewContext& vc = ctx.view;
  RzView& v = vc.view;
  FieldMap& map = vc.map;
  MouseState& m = ctx.mouse;
  GraphicsWindow& g = vc.drawing.graphics();
  if (in.resizing == 1 && ctx.run_control != -1) {
    g.width_px = in.area_width;
    g.height_px = in.area_height;
    refit(ctx);
    map.plot_kind = 0;
    PLOT2D_SUB(vc, 0);
    return 1;
  }
  if (m.mouse_disabled == 1 || ctx.run_control == -1) return 1;
  const int row_up = g.height_px - in.y;
  const bool scaled = g.scale_x > 1e-12 && g.scale_y > 1e-12;
  // Must be worked out before the last position is overwritten below. An event at the same pixel,
  // such as a button press, then leaves the read-out as it is.
  const bool moved = in.x != m.last_x || row_up != m.last_y;
  double z = 0.0, r = 0.0;
  world_of_pixel(g, in.x, in.y, z, r);
  // A coordinate within round-off of zero (on the axis, the z = 0 plane)
  // reads 0, not -3.5527E-15.
  if (std::fabs(z) < 1.0e-9 * std::fabs(v.view_max[0] - v.view_min[0])) z = 0.0;
  if (std::fabs(r) < 1.0e-9 * std::fabs(v.view_max[1] - v.view_min[1])) r = 0.0;
  const char axis = vc.run.geometry_kind == 'p' ? 'x' : 'r';
  std::string short_coords, long_coords;
  // The short form follows the cursor value of a map on the first status line; the long form
  // stands alone on the second when there is no map.
  if (scaled && m.zoom_armed == 0 && moved) {
    const auto c = status_coordinates(r, z);
    short_coords = std::string("  at ") + axis + "=" + c[0] + ", z=" + c[1];
    long_coords = std::string("Cursor ") + axis + "=" + c[0] + ", z=" + c[1];
  }
  m.last_x = in.x;
  m.last_y = row_up;

  // The press sets selection_idle to 0, and the next event without a button then completes the
  // action. magnify_pending tells which one: 0 for a dragged box, 1 for a magnification.
  if (m.zoom_armed == 1) {
    if (in.buttons == 0) {
      if (m.selection_idle == 0 && m.magnify_pending == 0) {
        if (ctx.set_graphics_selection) ctx.set_graphics_selection(0);
        double z1, r1, z2, r2;
        // The box may have been dragged in any direction, so the corners are sorted below before
        // they become the view.
        world_of_pixel(g, in.selected_area[0], in.selected_area[1], z1, r1);
        world_of_pixel(g, in.selected_area[2], in.selected_area[3], z2, r2);
        const double full_z = std::fabs(v.full_view[2] - v.full_view[0]);
        const double full_r = std::fabs(v.full_view[3] - v.full_view[1]);
        // The limit is relative to the full view: a full width of 100 allows boxes down to 1E-6. A
        // box without width or height ends here too, and the view stays as it was.
        if (std::fabs(z2 - z1) < 1.0e-8 * full_z || std::fabs(r2 - r1) < 1.0e-8 * full_r) {
          if (ctx.message_box) ctx.message_box("Maximum zooming limit reached.", "Warning");
        } else {
          v.view_min = {std::min(z1, z2), std::min(r1, r2)};
          v.view_max = {std::max(z1, z2), std::max(r1, r2)};
        }
        v.base_view_min = v.view_min;
        v.base_view_max = v.view_max;
        refit(ctx);
        PLOT2D_SUB(vc, 0);
        ctx.status_lines[1] = padded("", 80);
        refresh(ctx);
        // One box ends the mode; another zoom has to be armed from the menu again.
        m.selection_idle = 1;
        m.zoom_armed = 0;
      } else if (m.selection_idle == 0 && m.magnify_pending == 1) {
        if (ctx.set_graphics_selection) ctx.set_graphics_selection(0);
        // A quarter of the window to each side of the centre makes a box of half the window: 800
        // pixels with the centre at 400 give 200 to 600. Adding qh to cy goes down the window,
        // hence to the lower r.
        const int qw = g.width_px / 4, qh = g.height_px / 4;
        // The centre is the pointer's position at the last event without a button, that is before
        // the press; it is stored at the end of this branch.
        const int cx = m.selection[0], cy = m.selection[1];
        double z1, r1, z2, r2;
        world_of_pixel(g, cx - qw, cy + qh, z1, r1);
        world_of_pixel(g, cx + qw, cy - qh, z2, r2);
        v.view_min = {z1, r1};
        v.view_max = {z2, r2};
        v.base_view_min = v.view_min;
        v.base_view_max = v.view_max;
        if (g.width_px < 10 || g.height_px < 10) g.width_px = g.height_px = static_cast<int>(0.7 * v.screen_height);
        if (v.keep_aspect == 1) refit(ctx);
        PLOT2D_SUB(vc, 0);
        ctx.status_lines[1] = padded("RH button for more magnification, LH for coordinates or contours or new zoom", 80);
        refresh(ctx);
        // zoom_armed and magnify_pending stay set, so a further right click magnifies again; a
        // left press ends the mode.
        m.selection_idle = 1;
      }
      m.selection = {in.x, in.y, in.x, in.y};
    } else if (in.buttons == 1) {
      if (m.magnify_pending == 0) {
        m.selection_idle = 0;
      } else {
        // A left press after a magnification starts no box: it leaves the zoom mode and brings the
        // read-out back.
        m.magnify_pending = 0;
        m.selection_idle = 1;
        m.zoom_armed = 0;
      }
    } else if (in.buttons == 2) {
      m.selection_idle = 0;
      m.magnify_pending = 1;
    }
  }

  const int kind = map.plot_kind;
  std::string grid_text, cursor_text, point_text;
  const bool vectors = (kind >= 4 && kind <= 6) || (kind >= 12 && kind <= 14);
  if (map_kind(kind) && moved && map.grid_points >= 2) {
    // The map's own grid, which is where it was evaluated (the view can
    // differ: a limited field of view, a view refitted since).
    const int n = map.grid_points;
    const std::array<double, 4> grid = map.rectangle();
    const double z_lo = grid[0], z_hi = grid[1], r_lo = grid[2], r_hi = grid[3];
    const double dz = map.grid_step_z, dr = map.grid_step_r;
    // The nearest grid line, counted from 1: with z_lo = 0 and dz = 0.5, z = 1.3 gives 2.6,
    // rounded to 3, so i = 4. A zero step gives 0, which the range test below turns away.
    const long i = dz != 0.0 ? std::lround((z - z_lo) / dz) + 1 : 0;
    const long j = dr != 0.0 ? std::lround((r - r_lo) / dr) + 1 : 0;
    if (i >= 1 && i <= n && j >= 1 && j <= n) {
      const std::size_t k = static_cast<std::size_t>((j - 1) * n + i);
      // The r index j is written first, then the z index i.
      point_text = "  at point: " + fio::write("(I3)", static_cast<int>(j)) + "  " + fio::write("(I3)", static_cast<int>(i));
      // A redraw since the marker was drawn has painted it over: the next
      // marker is a first one (no old rectangle to take away).
      if (m.first_marker == 0 && m.marker_picture != v.pictures) {
        m.first_marker = 1;
        m.marked_i = m.marked_j = 0;
      }
      if (i != m.marked_i || j != m.marked_j) {
        RzDrawing& d = vc.drawing;
        // In exclusive-or mode, drawing the same rectangle twice restores the picture, so the old
        // marker is removed by drawing it again and the map needs no redraw.
        d.painter().set_write_mode(gui::WriteMode::exclusive_or);
        if (m.first_marker == 0) d.DRAW_RECTANGLE(m.marker[0], m.marker[1], m.marker[2], m.marker[3], 13, 0);
        const double gz = z_lo + (i - 1) * dz, gr = r_lo + (j - 1) * dr;
        const double hz = (v.view_max[0] - v.view_min[0]) / 200.0, hr = (v.view_max[1] - v.view_min[1]) / 200.0;
        // Kept because the removal must use exactly these coordinates; the marker is 1/100 of the
        // view across.
        m.marker = {gz - hz, gr - hr, gz + hz, gr + hr};
        d.DRAW_RECTANGLE(m.marker[0], m.marker[1], m.marker[2], m.marker[3], 13, 0);
        // Put back at once, or later drawing would be mixed with the picture below it.
        d.painter().set_write_mode(gui::WriteMode::normal);
        m.marked_i = static_cast<int>(i);
        m.marked_j = static_cast<int>(j);
        m.first_marker = 0;
        m.marker_picture = v.pictures;
      }
      // Rounding also accepts a cursor up to half a cell outside the grid. There the grid value is
      // shown, but no interpolated one.
      const bool inside = z_lo <= z && z <= z_hi && r_lo <= r && r <= r_hi;
      const std::array<double, 2> p{z, r};
      if (!vectors) {
        const double gv = map.grid_values[k - 1];
        const bool density = kind == 8 || kind == 9;
        grid_text = density ? value_text(" Grid charge density =", status_number(gv), 33)
                            : value_text("Grid potential =", status_number(gv), 33);
        if (inside) {
          const double cv = POT_INTERP(p, map.grid_origin, map.grid_values, map.field_grid, n, dz, dr, 0, 1);
          cursor_text = density ? value_text("Cursor change density =", status_number(cv), 34)
                                : value_text("Cursor potential =", status_number(cv), 34);
        }
      } else {
        const bool magnetic = kind >= 12;
        const double gz = map.field(k, 1), gr = map.field(k, 2);
        // The grid values choose the form for the cursor values as well, so that the two lines can
        // be compared digit by digit.
        const bool fz = fixed_range(gz), fr = fixed_range(gr);
        const std::string a = magnetic ? "b" : "e";
        const std::string unit = magnetic ? " Tesla" : " V/mm";
        grid_text = " Grid " + a + axis + "=" + number_as(gr, fr) + ", " + a + "z=" + number_as(gz, fz) + unit;
        if (inside) {
          const double cz = POT_INTERP(p, map.grid_origin, map.grid_values, map.field_grid, n, dz, dr, 1, 1);
          const double cr = POT_INTERP(p, map.grid_origin, map.grid_values, map.field_grid, n, dz, dr, 1, 2);
          cursor_text = "Cursor " + a + axis + "=" + number_as(cr, fr) + ", " + a + "z=" + number_as(cz, fz) + unit;
        }
      }
    }
  }
  if (scaled && m.zoom_armed == 0 && moved) {
    if (map_kind(kind)) {
      // These lengths just hold the vector texts, for instance 41 for an electric grid value with
      // its unit, so that what follows stays in the same column. Outside the grid the texts are
      // empty and the blanks wipe out the old values.
      const std::size_t grid_len = vectors ? (kind >= 12 ? 42 : 41) : 33;
      const std::size_t cursor_len = vectors ? (kind >= 12 ? 43 : 42) : 34;
      ctx.status_lines[1] = padded(padded(grid_text, grid_len) + padded(point_text, 20), 80);
      ctx.status_lines[0] = padded(padded(cursor_text, cursor_len) + short_coords, 80);
    } else {
      ctx.status_lines[0] = padded(ctx.file_name, 80);
      ctx.status_lines[1] = padded(long_coords, 80);
    }
  }
  refresh(ctx);
  return 1;
}

namespace {
// Shared by both zoom commands, which differ only in keep_aspect; refit reads it once the box has
// been dragged.
int arm_zoom(ZoomContext& ctx, int keep_aspect) {
  ctx.status_lines[1] = padded("Use LH mouse button to select zoom area, RH button to magnify.", 80);
  ctx.status_lines[0] = padded("", 80);
  refresh(ctx);
  if (ctx.set_graphics_selection) ctx.set_graphics_selection(1);
  // A magnification still going on ends: the next dragged box zooms.
  ctx.mouse.magnify_pending = 0;
  ctx.mouse.selection_idle = 1;
  ctx.mouse.zoom_armed = 1;
  ctx.view.map.plot_kind = 0;
  ctx.view.view.keep_aspect = keep_aspect;
  return 1;
}
}  // namespace

int ZOOMA_CALLBACK(ZoomContext& ctx) { return arm_zoom(ctx, 1); }
int ZOOMN_CALLBACK(ZoomContext& ctx) { return arm_zoom(ctx, 0); }

// Leaves any zoom in progress, then takes full_view, widened to hold all the segments unless the
// view is fixed, and adds a margin.
int NONZOOM_CALLBACK(ZoomContext& ctx) {
  RzView& v = ctx.view.view;
  const RunForPlots2d& run = ctx.view.run;
  ctx.mouse.zoom_armed = 0;
  ctx.mouse.magnify_pending = 0;
  ctx.mouse.selection_idle = 1;
  if (ctx.set_graphics_selection) ctx.set_graphics_selection(0);
  double z_lo = v.full_view[0], r_lo = v.full_view[1], z_hi = v.full_view[2], r_hi = v.full_view[3];
  if (v.fixed_view == 0) {
    for (int s = 1; s <= run.segment_total && run.segments != nullptr; ++s) {
      const geometry2d::SegmentRecord& rec = (*run.segments)[s];
      // Items 2 and 3 are r and z of one end of the segment, 4 and 5 those of the other.
      for (int e : {2, 4}) {
        r_lo = std::min(r_lo, rec(e));
        r_hi = std::max(r_hi, rec(e));
        z_lo = std::min(z_lo, rec(e + 1));
        z_hi = std::max(z_hi, rec(e + 1));
      }
    }
    // A mirrored coordinate gets a range symmetric about 0: an upper r of 50 becomes -50 to 50,
    // whatever the lower limit was.
    if (run.view_mirror[1] != 0) r_lo = -r_hi;
    if (run.view_mirror[0] != 0) z_lo = -z_hi;
  }
  const double zc = 0.5 * (z_lo + z_hi), dz = z_hi - z_lo;
  const double rc = 0.5 * (r_lo + r_hi), dr = r_hi - r_lo;
  // 0.55 on each side of the centre leaves a margin of 5% of the range at each edge: 0 to 100
  // becomes -5 to 105.
  v.view_min = {zc - 0.55 * dz, rc - 0.55 * dr};
  v.view_max = {zc + 0.55 * dz, rc + 0.55 * dr};
  v.base_view_min = v.view_min;
  v.base_view_max = v.view_max;
  // A fixed view is drawn with exactly these limits and keeps its aspect setting; any other goes
  // back to equal scales.
  if (v.fixed_view == 0) {
    v.keep_aspect = 1;
    refit(ctx);
  }
  ctx.view.map.plot_kind = 0;
  PLOT2D_SUB(ctx.view, 0);
  ctx.status_lines = {padded("", 80), padded("", 80)};
  refresh(ctx);
  return 1;
}

}  // namespace tyx::plots2d
