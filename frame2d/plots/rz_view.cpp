/*
 * Redraws the z-r view from back to front: colour map, segments, rays, test plane, then contour
 * lines or field vectors, so that later items lie on top of earlier ones. PLOT2D_SUB first turns
 * the stored ray ends into a running table, which draw_rays then uses to cut the single list of
 * points into rays. draw_rays collects one ray at a time in a buffer and hands it to draw_one_ray.
 * The redraw flags choose which groups a partial redraw repeats, and they are reset once the
 * drawing is done. Tables and grids are counted from 1 in the loops, with the shift to 0 made at
 * each access.
 */
#include "frame2d/plots/rz_view.hpp"

#include <algorithm>
#include <cmath>

#include "common/fortran_format.hpp"
#include "common/polint.hpp"
#include "plots3d/final_view.hpp"
#include "plots3d/plot_state.hpp"

namespace tyx::plots2d {

namespace {

// A ray being drawn: its points (z, r) and |time|. Fixed size, allocated
// once per redraw.
struct RayBuffer {
  std::vector<double> z, r, t;
  int k = 0;
  explicit RayBuffer(std::size_t n) : z(n), r(n), t(n) {}
};

// Needs n of at least 1. Up to two points, or an interpolation of 0 or 1, give straight lines; a
// larger value is the number of steps into which each interval of time is divided.
void draw_one_ray(RzDrawing& d, const RayBuffer& b, int n, int interpolation, int colour) {
  if (n <= 2) {
    d.DRAW_LINE(b.z[0], b.r[0], b.z[static_cast<std::size_t>(n - 1)], b.r[static_cast<std::size_t>(n - 1)], colour);
    return;
  }
  if (interpolation <= 1) {
    for (int p = 1; p < n; ++p) {
      const auto a = static_cast<std::size_t>(p - 1), c = static_cast<std::size_t>(p);
      d.DRAW_LINE(b.z[a], b.r[a], b.z[c], b.r[c], colour);
    }
    return;
  }
  const int m = interpolation;
  double pz = b.z[0], pr = b.r[0];
  for (int q = 1; q <= n - 1; ++q) {
    // The polynomial runs through at most five points around the interval from q to q + 1. With n
    // = 10, q = 5 takes points 3 to 7, while q = 9 has just the four points 7 to 10 left.
    const int lo = std::max(q - 2, 1);
    const int hi = std::min(lo + 4, n);
    const int count = hi - lo + 1;
    const double* tz = &b.t[static_cast<std::size_t>(lo - 1)];
    const double t0 = b.t[static_cast<std::size_t>(q - 1)], t1 = b.t[static_cast<std::size_t>(q)];
    for (int s = 1; s <= m; ++s) {
      // Step s = 1 falls on the stored point q itself, so the curve passes through the stored
      // points. The end of the interval is left to the next q.
      const double t = t0 + (s - 1) * (t1 - t0) / m;
      double z = 0.0, r = 0.0, dy = 0.0;
      POLINT(tz, &b.z[static_cast<std::size_t>(lo - 1)], count, t, z, dy);
      POLINT(tz, &b.r[static_cast<std::size_t>(lo - 1)], count, t, r, dy);
      if (q >= 2) {
        d.DRAW_LINE(pz, pr, z, r, colour);
        pz = z;
        pr = r;
      }
    }
  }
  // The last step of the loop stops one m-th short of the final interval's end, so this line joins
  // it to the last point.
  d.DRAW_LINE(pz, pr, b.z[static_cast<std::size_t>(n - 1)], b.r[static_cast<std::size_t>(n - 1)], colour);
}

void draw_rays(RzViewContext& ctx) {
  RunForPlots2d& run = ctx.run;
  RzView& v = ctx.view;
  // A setting of 1 would give straight lines in draw_one_ray, so it is raised to 2. Rays of a
  // previous run are drawn straight. Both changes are kept in the run state, even if the test
  // below then ends the call.
  if (run.display_interpolation == 1) run.display_interpolation = 2;
  if (run.previous_rays != 0) run.display_interpolation = 0;
  if (v.show_rays == 0 || run.ray_count <= 0 || run.ray_point_end.empty()) return;
  const int last_point = std::min(run.ray_point_end[static_cast<std::size_t>(run.ray_count - 1)],
                                  static_cast<int>(run.ray_points.size()));
  // One ray can hold at most all the points, so this size fits each of them and the buffer is
  // reused without growing.
  RayBuffer buf(static_cast<std::size_t>(std::max(last_point, 1)));
  const double marker_radius = (v.view_max[0] - v.view_min[0]) / 500.0;
  const double total = static_cast<double>(run.ray_count) * (run.ray_mirror[0] == 1 ? 2 : 1) *
                       (run.ray_mirror[1] == 1 ? 2 : 1);
  int drawn = 0;
  if (ctx.ray_progress) ctx.ray_progress("Interpolating and reflecting rays", 0.0);
  const bool markers = run.time_marker_on != 0 && v.show_time_markers == 1 && run.time_marker_step > 0.0;
  // The whole point list is walked once for each mirror image. With both mirrors on there are four
  // passes: as stored, horizontal reversed, vertical reversed, and both reversed.
  for (int m1 = 0; m1 <= run.ray_mirror[0]; ++m1) {
    for (int m2 = 0; m2 <= run.ray_mirror[1]; ++m2) {
      int ray = 1;
      int k = 0;
      for (int p = 1; p <= last_point; ++p) {
        const auto& pt = run.ray_points[static_cast<std::size_t>(p - 1)];
        double vert = v.plot_rcosphi == 1 ? pt[3] : pt[0];
        double horiz = pt[1];
        if (m1 == 1) vert = -vert;
        if (m2 == 1) horiz = -horiz;
        ++k;
        const auto kk = static_cast<std::size_t>(k - 1);
        buf.z[kk] = horiz;
        buf.r[kk] = vert;
        // The absolute value makes times that run downwards from zero rise along the ray, as the
        // marker test below expects.
        buf.t[kk] = std::fabs(pt[2]);
        if (markers && k >= 2) {
          const double ta = buf.t[kk - 1], tb = buf.t[kk];
          // Finds the first multiple of the step after ta. With a step of 2, ta = 3 and tb = 5
          // give nm = 1 and tm = 4, so a marker is drawn. A point exactly at 4 is marked by the
          // pair that ends there; the pair that starts there looks for 6, so it is not marked
          // twice. The limit on nm ends the markers at the tenth multiple.
          const double nm = std::trunc(ta / run.time_marker_step);
          const double tm = (nm + 1.0) * run.time_marker_step;
          if (nm < 10.0 && ta <= tm && tm <= tb) {
            // The marker's place is interpolated from the newest point and up to three before it,
            // since the later points of the ray are not in the buffer yet.
            const int lo = std::max(k - 3, 1);
            const int cnt = k - lo + 1;
            double mz = 0.0, mr = 0.0, dy = 0.0;
            POLINT(&buf.t[static_cast<std::size_t>(lo - 1)], &buf.z[static_cast<std::size_t>(lo - 1)], cnt, tm, mz, dy);
            POLINT(&buf.t[static_cast<std::size_t>(lo - 1)], &buf.r[static_cast<std::size_t>(lo - 1)], cnt, tm, mr, dy);
            ctx.drawing.CIRCLE(mz, mr, marker_radius, 1);
          }
        }
        if (ray <= run.ray_count && run.ray_point_end[static_cast<std::size_t>(ray - 1)] == p) {
          // A ray of a single point has no line to draw. It is not counted in drawn either, so the
          // progress can end below 1.
          if (k >= 2) {
            draw_one_ray(ctx.drawing, buf, k, run.display_interpolation, ctx.colours.ray_colour(ray));
            ++drawn;
            if (ctx.ray_progress) ctx.ray_progress("Interpolating and reflecting rays", drawn / total);
          }
          k = 0;
          ++ray;
          // Rays whose end index repeats (no points of their own) are passed over.
          while (ray <= run.ray_count && run.ray_point_end[static_cast<std::size_t>(ray - 1)] == p) ++ray;
        }
      }
    }
  }
  if (ctx.ray_progress_end) ctx.ray_progress_end();
}

void draw_colour_scale(RzViewContext& ctx) {
  if (ctx.scale == nullptr) return;
  Painter& s = *ctx.scale;
  s.clear();
  const GraphicsWindow& g = ctx.drawing.graphics();
  const int n = 14;
  const int h = std::max(g.height_px / n, 1);
  const double lo = ctx.map.grid_min, hi = ctx.map.grid_max;
  // The bands are painted from the top down, each labelled with its upper value. For a range of 0
  // to 14, d is 1 and the top band has colour 45 and label 14; the lowest has colour 32, and the
  // label 0 is added under it after the loop.
  const double d = (hi - lo) / n;
  const auto label = [&](double value) {
    // Rounding can leave a tiny remainder where lo + k * d should be zero, which would print as a
    // number with a large negative exponent. Anything far below one band's width is therefore
    // shown as 0.
    if (std::fabs(value) < 1.0e-5 * std::fabs(d)) value = 0.0;
    std::string t = fio::write("(1P,E15.5)", value);
    t.resize(20, ' ');
    return t;
  };
  int y = 10;
  for (int k = n; k >= 1; --k) {
    s.fill_rectangle(1, y + 2, 50, y + h + 2, k + 31);
    s.text(label(lo + k * d), 50, y - h / 10, 1);
    y += h;
  }
  s.text(label(lo), 50, y - h / 10, 1);
  // The value -1 records that this redraw has drawn the scale; PLOT2D_SUB sets it back to 0 at the
  // start of the next redraw that has something to do.
  ctx.scale_window_open = -1;
}

}  // namespace

// Returns the colour of the first threshold above a. For a range of 0 to 13 the thresholds are 0,
// 1, up to 13: a = -1 gives 32, a = 0 gives 33 and a = 12.5 gives 45. The maximum itself exceeds
// no threshold test and takes the 45 after the loop.
int band_colour(double a, double grid_min, double grid_max) {
  const double step = (grid_max - grid_min) / 13.0;
  for (int k = 1; k <= 14; ++k) {
    if (grid_min + (k - 1) * step > a) return k + 31;
  }
  return 14 + 31;
}

void PLOT2D_SUB(RzViewContext& ctx, int print_flag) {
  RzView& v = ctx.view;
  FieldMap& map = ctx.map;
  RunForPlots2d& run = ctx.run;
  RedrawFlags& rf = ctx.redraw;
  RzDrawing& d = ctx.drawing;
  ctx.rcosphi_rays = v.plot_rcosphi != 0 ? 1 : 0;
  // A partial redraw with no group requested leaves the picture and its counter untouched, and
  // clears the flag so that the next call is not taken as partial.
  if (rf.partial_redraw != 0 && rf.redraw_segments == 0 && rf.redraw_rays == 0 && rf.redraw_map == 0) {
    rf.partial_redraw = 0;
    return;
  }
  if (ctx.scale_window_open == -1) ctx.scale_window_open = 0;
  ++v.pictures;
  const bool partial = rf.partial_redraw != 0;
  if (run.ray_count != 0) {
    // Each entry becomes the largest end so far, so the table cannot fall. Ends of 5, 0, 9 become
    // 5, 5, 9, and the second ray then has no points of its own. Entries past the stored ends
    // repeat the last value.
    run.ray_point_end.assign(static_cast<std::size_t>(max_stored_rays), 0);
    int largest = 0;
    for (std::size_t i = 0; i < run.ray_point_end.size(); ++i) {
      if (i < run.ray_end.size()) largest = std::max(largest, run.ray_end[i]);
      run.ray_point_end[i] = largest;
    }
  }
  if (print_flag == 0) {
    d.painter().set_write_mode(gui::WriteMode::normal);
    if (!partial) d.painter().clear();
  }
  d.DEFINE_WINDOW(v.view_min[0], v.view_min[1], v.view_max[0], v.view_max[1], 0.0, 0.0, 1.0, 1.0, print_flag);
  if (ctx.status_line_1) {
    std::string line = "File: " + run.data_file_name;
    if (line.size() > 80) line.resize(80);
    ctx.status_line_1(line);
  }
  const int kind = map.plot_kind;
  const bool colour_kind = kind == 1 || kind == 4 || kind == 8 || kind == 12;
  const int n = map.grid_points;
  // Colour map.
  if (!partial || rf.redraw_map != 0) {
    // The grid is square. This must be set before the contour and vector code below, which reads
    // grid_rows for its sizes and loops.
    map.grid_rows = map.grid_points;
    if (colour_kind && std::fabs(map.grid_max - map.grid_min) > 1.0e-12) {
      const double dz = map.grid_step_z, dr = map.grid_step_r;
      for (int i = 1; i <= n - 1; ++i) {
        for (int j = 1; j <= map.grid_rows - 1; ++j) {
          // z runs fastest in the stored grid: with n = 50, at(3, 2) reads element 52. The n
          // points of a row bound n - 1 cells, hence the loop limits.
          const auto at = [&](int a, int b) { return map.grid_values[static_cast<std::size_t>((b - 1) * n + a - 1)]; };
          const double mean = 0.25 * (at(i, j) + at(i + 1, j) + at(i, j + 1) + at(i + 1, j + 1));
          const double z = map.grid_origin[0] + (i - 1) * dz;
          const double r = map.grid_origin[1] + (j - 1) * dr;
          d.DRAW_RECTANGLE(z, r, z + dz, r + dr, band_colour(mean, map.grid_min, map.grid_max), 1);
        }
      }
    }
  }
  // Segments.
  bool segments_only = false;
  if ((!partial || rf.redraw_segments != 0) && v.show_segments != 0 && run.segments != nullptr) {
    OutlineSet outlines{};
    for (int i = 1; i <= run.segment_total; ++i) {
      int colour = ctx.colours.electrode_colour;
      if (v.show_gaps == 1) {
        // Alternating colours tell neighbouring segments apart when the gaps between them are
        // shown.
        colour = i % 2 == 0 ? 4 : 2;
      } else if (run.ray_count == 0) {
        colour = 1;
      }
      outlines[0] = segment_outline(*run.segments, i);
      PLOT_ELECTRODE(d, outlines, run.view_mirror, colour, v.show_gaps);
    }
    segments_only = run.ray_count == 0;
  }
  if (!segments_only) {
    if (!partial || rf.redraw_rays != 0) draw_rays(ctx);
  }
  bool map_group = !partial || rf.redraw_map != 0;
  if (map_group && !segments_only && v.show_test_plane != 0 && run.ray_count > 0) {
    // The crossings and the section line of two crossings or more; with 0
    // or 1 neither is drawn.
    if (run.beam_section_points.size() > 1) {
      const double radius = (v.view_max[0] - v.view_min[0]) / 140.0;
      // The points and the line are stored with the vertical coordinate first, so the indices are
      // swapped for drawing.
      for (const auto& p : run.beam_section_points) d.CIRCLE(p[1], p[0], radius, 0);
      const auto& l = run.test_plane_line;
      d.DRAW_LINE(l[1], l[0], l[3], l[2], ctx.colours.test_plane_colour);
    }
  }
  if (map_group) {
    // Contour lines.
    if (map.contour_count != 0 && (kind == 2 || kind == 5 || kind == 9 || kind == 13)) {
      const double range = std::fabs(map.grid_max - map.grid_min);
      if (range > 1.0e-12 || (kind == 9 && range > 1.0e-20)) {
        // At least two levels are needed, because the spacing divides by the count less one. Five
        // levels from 0 to 10 lie at 0, 2.5, 5, 7.5 and 10.
        map.contour_count = std::max(map.contour_count, 2);
        std::vector<double> levels(static_cast<std::size_t>(map.contour_count));
        std::vector<int> colours(levels.size(), ctx.colours.contour_colour);
        for (int k = 1; k <= map.contour_count; ++k) {
          levels[static_cast<std::size_t>(k - 1)] =
              map.grid_min + (k - 1) * (map.grid_max - map.grid_min) / (map.contour_count - 1);
        }
        // The lines go over the rectangle the map was evaluated for.
        const std::array<double, 4> over = map.rectangle();
        const std::array<double, 2>& origin = map.grid_origin;
        // A coarse grid would give angular contours, so it is resampled with twice the points each
        // way over the same rectangle. For kind 5 the two field components are interpolated
        // separately and then combined into the magnitude.
        if (map.grid_points < 25 || map.grid_rows < 25) {
          const int nx = 2 * map.grid_points, ny = 2 * map.grid_rows;
          const double sz = (over[1] - over[0]) / (nx - 1);
          const double sr = (over[3] - over[2]) / (ny - 1);
          std::vector<double> fine(static_cast<std::size_t>(nx * ny));
          for (int j = 1; j <= ny; ++j) {
            for (int i = 1; i <= nx; ++i) {
              const std::array<double, 2> p{over[0] + (i - 1) * sz, over[2] + (j - 1) * sr};
              double value = 0.0;
              if (kind == 5) {
                const double ez = POT_INTERP(p, origin, map.grid_values, map.field_grid, n, map.grid_step_z,
                                             map.grid_step_r, 1, 1);
                const double er = POT_INTERP(p, origin, map.grid_values, map.field_grid, n, map.grid_step_z,
                                             map.grid_step_r, 1, 2);
                value = std::sqrt(ez * ez + er * er);
              } else {
                value = POT_INTERP(p, origin, map.grid_values, map.field_grid, n, map.grid_step_z, map.grid_step_r,
                                   0, 1);
              }
              fine[static_cast<std::size_t>((j - 1) * nx + i - 1)] = value;
            }
          }
          CONTOUR(ctx.session, d, fine, nx, ny, levels, colours, &over);
        } else {
          CONTOUR(ctx.session, d, std::span<const double>(map.grid_values.data(), static_cast<std::size_t>(n * map.grid_rows)),
                  n, map.grid_rows, levels, colours, &over);
        }
      } else if (ctx.warning) {
        ctx.warning("Unable to plot contours because range is too small.");
      }
    } else if (map.contour_count != 0 && (kind == 6 || kind == 14)) {
      double kz = 0.0, kr = 0.0;
      if (std::fabs(map.vector_limit) >= 1.0e-10) {
        // A vector as long as vector_limit is drawn over a tenth of the view: with a width of 100
        // and a limit of 5, kz is 2 and the arrow is 10 long. With a limit near zero the scales
        // stay 0, which avoids the division.
        kz = (v.view_max[0] - v.view_min[0]) / map.vector_limit / 10.0;
        kr = (v.view_max[1] - v.view_min[1]) / map.vector_limit / 10.0;
      }
      const double limit2 = map.vector_limit * map.vector_limit;
      for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= map.grid_rows; ++j) {
          const std::size_t k = static_cast<std::size_t>((j - 1) * n + i);
          const double ez = map.field(k, 1), er = map.field(k, 2);
          // Vectors above the limit are left out, not shortened.
          if (ez * ez + er * er > limit2) continue;
          const double pz = map.grid_origin[0] + (i - 1) * map.grid_step_z;
          const double pr = map.grid_origin[1] + (j - 1) * map.grid_step_r;
          const double tz = pz + ez * kz, tr = pr + er * kr;
          const int colour = ctx.colours.vector_colour;
          d.DRAW_LINE(pz, pr, tz, tr, colour);
          // The angles are about 135 degrees either way, so the two barbs point back from the tip,
          // each a quarter of the arrow's length before the scaling by axis.
          for (double a : {2.355, -2.355}) {
            const double hz = ez * std::cos(a) - er * std::sin(a);
            const double hr = er * std::cos(a) + ez * std::sin(a);
            d.DRAW_LINE(tz, tr, tz + 0.25 * kz * hz, tr + 0.25 * kr * hr, colour);
          }
        }
      }
    }
    // The scale is a window of the screen: a printed page has none.
    if (colour_kind && print_flag == 0) draw_colour_scale(ctx);
  }
  // The flags hold for one redraw; they are cleared after their last use above.
  rf = RedrawFlags{};
  if (ctx.picture && print_flag == 0) {
    plots3d::RunForPlots picture_run;
    picture_run.save_picture = run.save_picture;
    picture_run.picture_file = run.picture_file;
    picture_run.run_files = run.protected_files;
    plots3d::write_picture_file(ctx.session, picture_run, ctx.picture);
  }
}

}  // namespace tyx::plots2d
