/*
 * Redraws a run as one two-dimensional view over the whole drawing area and, when the run asks for
 * it, saves that view as a bitmap. PLOT2D_SUB drives the work: it takes the axes from the View
 * menu, defines window 1 over the current limits and paints map layer 1, electrodes, rays, test
 * plane and map layer 2 in that order, so later layers cover earlier ones. After a palette change
 * it repaints just the layers whose colour flags are set, on top of the existing picture. The
 * flags live in the shared plot state and are cleared once the drawing is done.
 */
#include "plots3d/final_view.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "platform/bitmap_file.hpp"
#include "plots3d/colour_scale_place.hpp"
#include "plots3d/electrode_plot.hpp"
#include "common/polint.hpp"

namespace tyx::plots3d {

namespace {

const char* const axis_letters = "XYZ";

// The view axes and view code from the View menu's check marks.
void set_view_axes(ViewState& view, const ViewMenuStates& menu) {
  // The entries are the axes across, up and in depth, then the view code. They must match
  // axes_of_view, which PLOT2D_SUB applies to that code.
  if (menu.check_zy != 0) {
    view.view_axes = {3, 2, 1, 1};
  } else if (menu.check_xy != 0) {
    view.view_axes = {1, 2, 3, 2};
  } else {
    view.view_axes = {3, 1, 2, 3};
  }
}

double interpolate(const double* t, const double* values, int n, double at) {
  // Preset from the last of the n values, so n must be at least 1.
  double y = values[n - 1];
  double dy = 0.0;
  POLINT(t, values, n, at, y, dy);
  return y;
}

bool same_file(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Existing files are compared by identity, so two spellings of a path or a link to the file
  // count as the same. Otherwise the normalised paths are compared, which also covers a picture
  // not yet written.
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

void draw_test_plane(Drawing& d, const TestPlaneCrossings& plane, const ViewAxes& axes, double marker_radius,
                     int colour) {
  for (int p = 1; p <= plane.crossing_count(); ++p) {
    d.CIRCLE(plane.value(p, axes.h), plane.value(p, axes.v), marker_radius, 1);
  }
  for (int k = 0; k < 4; ++k) {
    const auto& a = plane.corners[static_cast<std::size_t>(k)];
    // The modulo leads the fourth edge back to corner 0.
    const auto& b = plane.corners[static_cast<std::size_t>((k + 1) % 4)];
    d.DRAW_LINE(a[static_cast<std::size_t>(axes.h - 1)], a[static_cast<std::size_t>(axes.v - 1)],
                b[static_cast<std::size_t>(axes.h - 1)], b[static_cast<std::size_t>(axes.v - 1)], colour);
  }
}

}  // namespace

std::string view_status_line(const ViewAxes& axes, const std::string& file) {
  std::string line = "2D view: ";
  line += axis_letters[axes.h - 1];
  line += ' ';
  line += axis_letters[axes.v - 1];
  line += ' ';
  line += "   File: " + file;
  // Gives a fixed length: a short line is padded with blanks, a long one loses its end.
  line.resize(status_line_length, ' ');
  return line;
}

// Gives mirrored rays the colour of their original. d counts the copies: doubled for each
// reflection equal to 1, or simply 2 in the magnetic case with symmetry when some reflection is
// set. With 40 rays and two reflections d = 4 and m = 10, so ray 23 is coloured like ray 3. This
// relies on the copies being stored as successive blocks of m rays in the same order.
int ray_colour_of(const RayColours& colours, const RunForPlots& run, int ray_count, int r) {
  int d = 1;
  if (run.magnetic_letter != 'y' || run.ray_symmetry_letter == 'n') {
    for (int v : run.ray_reflection) {
      if (v == 1) d *= 2;
    }
  } else if (std::any_of(run.ray_reflection.begin(), run.ray_reflection.end(), [](int v) { return v != 0; })) {
    d = 2;
  }
  // The lower limit of 1 keeps the modulus valid when there are fewer rays than d.
  const int m = std::max(ray_count / d, 1);
  return ray_colour(colours, (r - 1) % m + 1);
}

void redraw_rays(Drawing& d, RunForPlots& run, const RayStartData& rays, const ViewAxes& axes, int time_markers,
                 double marker_radius) {
  // The setting changed here stays changed for later redraws of the run.
  if (run.interpolation_points == 1) run.interpolation_points = 2;
  // Has to follow the line above: previously calculated rays end up with 0 and are drawn as
  // straight pieces between their points.
  if (run.previously_calculated_rays != 0) run.interpolation_points = 0;
  const int ni = run.interpolation_points;
  const double dt = run.time_marker_interval;
  const bool markers = run.time_marker_switch != 0 && time_markers != 0 && dt > 0.0;

  std::vector<double> H, V, T;
  for (int r = 1; r <= rays.ray_count; ++r) {
    const int first = rays.first_point_of(r);
    const int last = rays.last_point_of(r);
    if (last < first) continue;
    const int colour = ray_colour_of(d.colours(), run, rays.ray_count, r);
    H.clear();
    V.clear();
    T.clear();
    for (int p = first; p <= last; ++p) {
      H.push_back(rays.value(p, axes.h));
      V.push_back(rays.value(p, axes.v));
      T.push_back(std::fabs(rays.value(p, ray_point::t)));
      const int i = static_cast<int>(T.size());  // the point's number within the ray, from 1
      if (!markers || i < 2) continue;
      const double t0 = T[static_cast<std::size_t>(i - 2)];
      const double t1 = T[static_cast<std::size_t>(i - 1)];
      // tm is the next multiple of dt after t0: with dt = 2, t0 = 3 and t1 = 5, j = 1 and tm = 4
      // falls in the interval. The test on j limits a ray to the first ten multiples, with at most
      // one marker per interval.
      const int j = static_cast<int>(t0 / dt);
      const double tm = (j + 1) * dt;
      if (j < 10 && tm >= t0 && tm <= t1) {
        // Uses up to four points ending at the current one, as later points have not been
        // collected yet.
        const int lo = std::max(i - 3, 1);
        const int n = i - lo + 1;
        const double* tt = T.data() + (lo - 1);
        d.CIRCLE(interpolate(tt, H.data() + (lo - 1), n, tm), interpolate(tt, V.data() + (lo - 1), n, tm),
                 marker_radius, 1);
      }
    }
    const int points = static_cast<int>(T.size());
    if (points <= 2) {
      // H and V cannot be empty here because last >= first; a single point gives a line of zero
      // length.
      d.DRAW_LINE(H.front(), V.front(), H.back(), V.back(), colour);
    } else if (ni >= 2) {
      double ph = H[0];
      double pv = V[0];
      for (int i = 1; i <= points - 1; ++i) {
        // Takes up to five points around the interval: of 20 points, i = 5 uses 3..7 and i = 19
        // uses 17..20.
        const int lo = std::max(i - 2, 1);
        const int hi = std::min(lo + 4, points);
        const int n = hi - lo + 1;
        const double* tt = T.data() + (lo - 1);
        const double ti = T[static_cast<std::size_t>(i - 1)];
        const double step = (T[static_cast<std::size_t>(i)] - ti) / ni;
        for (int s = 1; s <= ni; ++s) {
          // Steps begin at the interval's own first point and stop one step short of the next. The
          // following interval's first step reaches that point, and the line after the loops
          // reaches the last one.
          const double ts = ti + (s - 1) * step;
          const double h = interpolate(tt, H.data() + (lo - 1), n, ts);
          const double v = interpolate(tt, V.data() + (lo - 1), n, ts);
          // The first interval is the straight line from the first point.
          if (i == 1) continue;
          d.DRAW_LINE(ph, pv, h, v, colour);
          ph = h;
          pv = v;
        }
      }
      d.DRAW_LINE(ph, pv, H.back(), V.back(), colour);
    } else {
      for (int i = 1; i < points; ++i) {
        d.DRAW_LINE(H[static_cast<std::size_t>(i - 1)], V[static_cast<std::size_t>(i - 1)],
                    H[static_cast<std::size_t>(i)], V[static_cast<std::size_t>(i)], colour);
      }
    }
  }
}

bool write_picture_file(Session& session, const RunForPlots& run, const gui::Canvas& canvas) {
  // Passing a function postpones taking the image until the name has been accepted.
  return write_picture_file(session, run, [&canvas] { return canvas.image(); });
}

// Returns true when no picture is wanted or it was written, and false after reporting a failure in
// the info box. Trailing blanks are not part of the name, and a blank name or one of the run's own
// files is refused.
bool write_picture_file(Session& session, const RunForPlots& run, const std::function<gui::Image()>& picture) {
  if (run.save_picture == 0) return true;
  std::string name = run.picture_file;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  bool refused = name.empty();
  for (const std::string& f : run.run_files) {
    if (!refused && !f.empty() && same_file(name, f)) refused = true;
  }
  // A refused name skips both picture() and the write, so the run's files are not overwritten.
  if (!refused && gui::write_bmp(name, picture())) return true;
  const std::string text = "The picture file " + name + " could not be written.";
  if (session.flags.batch_mode == 0) {
    session.units.write(channel::info_box, text);
    return false;
  }
  MessageLines lines;
  CLEAR_S(lines);
  // Cuts the text into message lines; whatever exceeds message_line_count lines is dropped.
  for (std::size_t k = 0, line = 1; k < text.size() && line <= message_line_count; k += message_line_length, ++line) {
    lines.set(static_cast<int>(line), text.substr(k, message_line_length));
  }
  STOP_MESSAGE2(session, lines);
}

void PLOT2D_SUB(const PlotContext& ctx) {
  PlotState& plot = ctx.plot;
  GuiState& g = plot.view;
  const bool partial = g.palette_redraw_pending != 0;
  // A pending palette redraw with no colour group changed has nothing to repaint.
  if (partial && g.electrode_colours_changed == 0 && g.ray_colours_changed == 0 && g.other_colours_changed == 0) {
    g.palette_redraw_pending = 0;
    return;
  }
  close_colour_scale(ctx.gui, plot.colour_scale_open);
  // Leaving here keeps the pending flags set for the next call.
  if (!ctx.has_target()) return;
  set_view_axes(ctx.view, ctx.menu);
  const int view_code = ctx.view.view_axes[3];
  const ViewAxes axes = axes_of_view(view_code);
  gui::Canvas& canvas = ctx.target();
  Drawing d = ctx.drawing();
  if (!partial) canvas.clear();
  if (plot.print_target == nullptr) ctx.gui.show_region(graphics_region_id);

  const Box3& limits = ctx.view.current;
  d.DEFINE_WINDOW(1, limits.min(axes.h), limits.max(axes.h), limits.min(axes.v), limits.max(axes.v), 0.0, 0.0, 1.0,
                  1.0, 0, ctx.colours.border);
  d.SELECT_WINDOW(1);
  ctx.set_status(1, view_status_line(axes, ctx.shown_file ? ctx.shown_file() : std::string()));

  const RunForPlots& run = plot.run;
  // A horizontal range of 90 mm gives markers of radius 0.5 mm.
  const double marker_radius = (limits.max(axes.h) - limits.min(axes.h)) / 180.0;
  const bool run_has_rays = run.rays != nullptr && run.rays->ray_count > 0;

  const bool map_layers = (!partial || g.other_colours_changed != 0) && ctx.map_layer;
  if (map_layers) ctx.map_layer(d, 1);
  if ((!partial || g.electrode_colours_changed != 0) && ctx.menu.segments != 0 && run.segments != nullptr) {
    g.light_placed = 0;
    // Puts the light one full depth range below the minimum, so -10..30 gives -50, and centres it
    // on the other two axes. This must precede electrode_view, which copies the light.
    g.light[static_cast<std::size_t>(axes.depth - 1)] = 2.0 * limits.min(axes.depth) - limits.max(axes.depth);
    g.light[static_cast<std::size_t>(axes.h - 1)] = (limits.min(axes.h) + limits.max(axes.h)) / 2.0;
    g.light[static_cast<std::size_t>(axes.v - 1)] = (limits.min(axes.v) + limits.max(axes.v)) / 2.0;
    const ElectrodeView e = electrode_view(ctx);
    plot.solid_switch = e.solid;
    PLOT_ELECTRODE(d, e, view_code, run.segment_count ? *run.segment_count : 0, plot.work);
  }
  if ((!partial || g.ray_colours_changed != 0) && ctx.menu.rays != 0 && run_has_rays) {
    redraw_rays(d, plot.run, *run.rays, axes, ctx.menu.time_markers, marker_radius);
  }
  if ((!partial || g.other_colours_changed != 0) && ctx.menu.test_plane != 0 && run_has_rays) {
    // Either pointer may be null, in which case no plane is drawn.
    const TestPlaneCrossings* plane = run.previously_calculated_rays != 0 ? run.previous_test_plane : run.test_plane;
    if (plane) draw_test_plane(d, *plane, axes, marker_radius, ctx.colours.test_plane);
  }
  if (map_layers) ctx.map_layer(d, 2);

  if (plot.print_target == nullptr) {
    ctx.gui.show_region(graphics_region_id);
    ctx.gui.set_selection_mode(graphics_region_id, true);
  }
  g.palette_redraw_pending = 0;
  g.electrode_colours_changed = 0;
  g.ray_colours_changed = 0;
  g.other_colours_changed = 0;
  ++plot.plot2d_calls;
  // Drops the oldest size first, so the list holds the areas of the latest redraws.
  if (plot.plot2d_areas.size() == PlotState::kept_plot2d_areas) plot.plot2d_areas.erase(plot.plot2d_areas.begin());
  plot.plot2d_areas.push_back({canvas.width(), canvas.height()});
  // The picture of the Graphics window; a print page is not a picture.
  if (plot.print_target == nullptr) write_picture_file(ctx.session, run, canvas);
}

}  // namespace tyx::plots3d
