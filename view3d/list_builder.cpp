/*
 * Applies one view command to the stored transform and records the electrodes, rays and test plane
 * as OpenGL display lists. PLOT3D_SUB is the entry for this: it restores the saved transform,
 * changes it, saves it again, and then calls the list builders, which record only while
 * rebuild_lists is 1. The electrodes are recorded in world coordinates; the transform serves there
 * only to find their depth order. The move/draw buffer, the current colours and the electrode work
 * arrays are shared state, so the order of the steps matters.
 */
#include "view3d/list_builder.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

#include "common/whole_numbers.hpp"
#include "plots3d/drawing_primitives.hpp"
#include "plots3d/electrode_plot.hpp"
#include "plots3d/final_view.hpp"
#include "common/polint.hpp"
#include "view3d/opengl_view.hpp"

namespace tyx::view3d {

namespace {

// Entry 1 of an image record gives the segment type and corner j takes entries 3j - 1 to 3j + 1,
// so a fourth corner ends at 13, just before the colour.
constexpr int image_colour = 14;

int corners_of(const plots3d::ImageRecord& im) { return segment_type::corner_count(whole(im(1))); }

// The lines of the move/draw buffer go to drawing window 1 of the Graphics
// window, when there is one to draw on.
class GraphicsLines : public MoveDrawTarget {
 public:
  // Without a target the drawing stays empty and both draw methods do nothing, so points can still
  // be sent through the transform.
  explicit GraphicsLines(const plots3d::PlotContext& ctx) {
    if (ctx.has_target()) drawing_.emplace(ctx.drawing());
  }
  void draw_line(double x1, double y1, double x2, double y2) override {
    if (drawing_) drawing_->DRAW_LINE(x1, y1, x2, y2, drawing_->colours().current);
  }
  void polyline(const double* x, const double* y, int n) override {
    if (!drawing_) return;
    for (int k = 1; k < n; ++k) drawing_->DRAW_LINE(x[k - 1], y[k - 1], x[k], y[k], drawing_->colours().current);
  }

 private:
  std::optional<plots3d::Drawing> drawing_;
};

// lo and hi count from 1 and are both included: lo = 2 and hi = 6 hand POLINT five samples.
double interpolate(const std::vector<double>& p, const std::vector<double>& v, int lo, int hi, double t) {
  double y = v[static_cast<std::size_t>(hi - 1)];
  double dy = 0.0;
  POLINT(p.data() + lo - 1, v.data() + lo - 1, hi - lo + 1, t, y, dy);
  return y;
}

void compile_rays(const View3DContext& ctx, const RayStartData& rays) {
  const plots3d::RunForPlots& run = ctx.plot().run;
  RayColours& colours = ctx.colours();
  const int r = ray_colour_period(run.ray_reflection, run.ray_symmetry_letter, run.magnetic_letter);
  // Rays that are mirror images share a colour: 12 rays with r = 4 give g = 3, so rays 1, 4, 7 and
  // 10 all take colour number 1. The lower bound of 1 keeps the modulo below from dividing by zero
  // when there are fewer rays than r.
  const int g = std::max(rays.ray_count / r, 1);
  const int S = std::max(run.interpolation_points, 1);
  std::vector<Vec3d> points;
  std::vector<double> p;
  glNewList(ray_list, GL_COMPILE);
  for (int k = 1; k <= rays.ray_count; ++k) {
    const int i = 1 + (k - 1) % g;
    const int colour = ray_colour(colours, i);
    colours.line = colour;
    colours.current = colour;
    points.clear();
    p.clear();
    for (int q = rays.first_point_of(k); q <= rays.last_point_of(k); ++q) {
      points.push_back({rays.value(q, ray_point::x), rays.value(q, ray_point::y), rays.value(q, ray_point::z)});
      p.push_back(std::fabs(rays.value(q, ray_point::t)));
    }
    const std::vector<Vec3d> strip = ray_strip(points, p, S);
    // A ray of two points or fewer has no strip and is left out of the list.
    if (strip.empty()) continue;
    OPENGLCOLOUR(ctx, colour);
    glBegin(GL_LINE_STRIP);
    for (const Vec3d& v : strip) glVertex3d(v[0], v[1], v[2]);
    glEnd();
  }
  glEndList();
}

void compile_test_plane(const View3DContext& ctx, const TestPlaneCrossings& plane) {
  RayColours& colours = ctx.colours();
  colours.current = colours.test_plane;
  colours.line = colours.test_plane;
  glNewList(test_plane_list, GL_COMPILE);
  OPENGLCOLOUR(ctx, colours.test_plane);
  glBegin(GL_LINE_STRIP);
  // Returning to corner 0 closes the outline, as a line strip does not close itself.
  for (int k : {0, 1, 2, 3, 0}) {
    const auto& c = plane.corners[static_cast<std::size_t>(k)];
    glVertex3d(c[0], c[1], c[2]);
  }
  glEnd();
  const int count = plane.crossing_count();
  if (count > 0) {
    const auto& a = plane.corners[0];
    const auto& b = plane.corners[1];
    const double side = std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                                  (a[2] - b[2]) * (a[2] - b[2]));
    // Markers shrink as crossings increase: a side of 20 with 100 crossings gives size 2.
    ctx.state.gl.marker_size = side / std::sqrt(static_cast<double>(count));
    for (int q = 1; q <= count; ++q) {
      DRAWMARKER_MODIFIED(ctx, plane.value(q, ray_point::x), plane.value(q, ray_point::y),
                          plane.value(q, ray_point::z));
    }
  }
  glEndList();
}

}  // namespace

// With an 'n' in either letter, each reflection equal to 1 doubles the period, so {1, 1, 0, 0}
// gives 4 and other values count for nothing. Without it, one or more nonzero reflections give 2.
int ray_colour_period(const std::array<int, 4>& reflections, char letter1, char letter2) {
  int r = 1;
  for (int v : reflections) {
    if (letter1 == 'n' || letter2 == 'n') {
      if (v == 1) r *= 2;
    } else if (v != 0) {
      r = 2;
    }
  }
  return r;
}

std::vector<Vec3d> ray_strip(const std::vector<Vec3d>& points, const std::vector<double>& p, int S) {
  std::vector<Vec3d> strip;
  const int n = static_cast<int>(points.size());
  if (n <= 2) return strip;
  std::array<std::vector<double>, 3> coordinate;
  for (std::size_t a = 0; a < 3; ++a) {
    for (const Vec3d& q : points) coordinate[a].push_back(q[a]);
  }
  for (int j = 1; j <= n - 1; ++j) {
    // The window holds at most five samples around interval j: for n = 10, j = 6 uses 4 to 8,
    // while j = 9 has only 7 to 10 left.
    const int lo = std::max(1, j - 2);
    const int hi = std::min(lo + 4, n);
    for (int s = 1; s <= S; ++s) {
      // The first interval is not interpolated; its S copies of the first point make the strip run
      // straight to the second.
      if (j == 1) {
        strip.push_back(points[0]);
        continue;
      }
      const double pj = p[static_cast<std::size_t>(j - 1)];
      // With S = 4 the parameter stands at 0, 1/4, 1/2 and 3/4 of the interval; the next interval
      // supplies its end.
      const double t = pj + (p[static_cast<std::size_t>(j)] - pj) * (s - 1) / S;
      Vec3d v{};
      for (std::size_t a = 0; a < 3; ++a) v[a] = interpolate(p, coordinate[a], lo, hi, t);
      strip.push_back(v);
    }
  }
  return strip;
}

void plot_electrodes_3d(const View3DContext& ctx, int n) {
  const plots3d::PlotContext& pc = ctx.plots;
  RayColours& colours = ctx.colours();
  View3DState& s = ctx.state;
  colours.current = colours.electrode[1];
  colours.line = colours.electrode[1];
  if (pc.plot.run.segments == nullptr) return;
  plots3d::ElectrodeView e = plots3d::electrode_view(pc);
  // The fill switch is overwritten even when nothing is recorded, so the caller has to keep its
  // own copy.
  s.buffer.fill = e.solid;
  const int c = e.cut_away_code;
  if (ctx.plot().rebuild_lists != 1) return;  // nothing is drawn without recording
  glNewList(electrode_list, GL_COMPILE);
  plots3d::ElectrodeWork& work = ctx.plot().work;
  std::vector<plots3d::ImageRecord>& images = work.images;
  const std::size_t count = plots3d::collect_images(e, n, work);
  // Ending an empty list still replaces the former one, so electrodes from an earlier build
  // disappear.
  if (count == 0) {
    glEndList();
    return;
  }
  const int total = static_cast<int>(count);
  // The cut-away with code 4 keeps a range of depth positions, so it needs the sort even when the
  // electrodes are not solid.
  const bool ordered = e.solid != 0 || c == 4;
  work.shade.assign(count, 28.1);
  if (ordered) {
    // Depth order on viewing coordinates, applied to the world coordinates.
    GraphicsLines lines(pc);
    for (std::size_t k = 0; k < count; ++k) {
      plots3d::ImageRecord& im = images[k];
      for (int j = 1; j <= corners_of(im); ++j) {
        // TMOVE3 leaves the transformed point in the first place of the buffer, from where it
        // overwrites the world coordinates in the record.
        TMOVE3(s.transform, s.buffer, s.perspective, lines, im(3 * j - 1), im(3 * j), im(3 * j + 1));
        const Point4& v = s.buffer.points.p[0];
        im(3 * j - 1) = v[0];
        im(3 * j) = v[1];
        im(3 * j + 1) = v[2];
      }
    }
    plots3d::INDEXX(total, images, work.order, 4, work.keys);
    plots3d::SHADE(total, work.order, {e.solid, e.illumination}, images, work.shade, e.light);
    // Collecting again puts the world coordinates back. The order found above stays valid only
    // because the same view and count yield the images in the same sequence.
    plots3d::collect_images(e, n, work);
  } else {
    work.order.resize(count);
    std::iota(work.order.begin(), work.order.end(), 0);
  }
  plots3d::PositionRange range{1, total};
  if (c == 4) range = plots3d::nearest_part_positions(total, e.cut_fraction);
  for (int k = range.first; k <= range.last; ++k) {
    // Positions k count from 1, but the entries of the order are indices from 0.
    const plots3d::ImageRecord& im = images[static_cast<std::size_t>(work.order[static_cast<std::size_t>(k - 1)])];
    const int colour = electrode_colour(colours, whole(im(image_colour)));
    colours.current = colour;
    colours.line = colour;
    const int corners = corners_of(im);
    auto corner = [&im](int j) { return Vec3d{im(3 * j - 1), im(3 * j), im(3 * j + 1)}; };
    const Vec3d c1 = corner(1);
    const Vec3d c2 = corner(2);
    const Vec3d c3 = corner(3);
    const Vec3d a{c2[0] - c1[0], c2[1] - c1[1], c2[2] - c1[2]};
    const Vec3d b{c3[0] - c2[0], c3[1] - c2[1], c3[2] - c2[2]};
    glBegin(GL_POLYGON);
    OPENGLCOLOUR(ctx, colour);
    // The normal is the cross product of the first two edges and is not of unit length: corners
    // (0,0,0), (1,0,0), (1,1,0) give (0,0,1). Reversing the corner order flips its sign.
    glNormal3d(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
    OPENGLCOLOUR(ctx, colour);
    for (int j = 1; j <= corners; ++j) {
      const Vec3d v = corner(j);
      glVertex3d(v[0], v[1], v[2]);
    }
    glVertex3d(c1[0], c1[1], c1[2]);
    glEnd();
  }
  glEndList();
}

// Code 0 starts a new view, 1 to 3 rotate by angle, 4 scales, 5 to 7 shift along x, y or z, and 8
// returns to the untouched orientation. Other codes leave the transform alone but still run the
// remaining steps.
void PLOT3D_SUB(const View3DContext& ctx, int code, double angle, double shift, double scale) {
  View3DState& s = ctx.state;
  plots3d::PlotState& plot = ctx.plot();
  const plots3d::ViewMenuStates& m = ctx.menu();
  RayColours& colours = ctx.colours();
  const plots3d::RunForPlots& run = plot.run;
  // List commands act on the current OpenGL context, so this has to come before the builders.
  if (ctx.gui().has_gl_region(ctx.region_id)) ctx.gui().gl_make_current(ctx.region_id);

  // 1. A reset in progress takes the view as it was first opened.
  if (s.view.reset != 0) {
    s.gl.eye = s.view.E0;
    for (std::size_t a = 0; a < 3; ++a) s.gl.centre[a] = s.view.E0[a] + s.view.D0[a];
    s.gl.field_of_view = 25.0;
    s.view.P = 1.0;
    s.panel.scale_by = 1.0;
  }
  // 2.
  ctx.plots.set_status(1, "3D view;  File: " + (ctx.plots.shown_file ? ctx.plots.shown_file() : std::string()));
  // 3. A new view.
  const int segment_count = run.segment_count ? *run.segment_count : 0;
  if (code == 0) {
    std::array<double, 6>& f = s.field;
    if (run.segments != nullptr) {
      std::array<int, 4> symmetry{};
      if (run.symmetry) std::copy_n(run.symmetry->begin(), 4, symmetry.begin());
      plots3d::LIMITS(segment_count, *run.segments, symmetry, f[0], f[1], f[2], f[3], f[4], f[5]);
    }
    if (plot.view.light_placed == 0) {
      // The light goes one full extent beyond the upper limit on each axis: limits 0 and 10 place
      // it at 20. Later new views leave it there while light_placed stays set.
      plot.view.light = {2.0 * f[1] - f[0], 2.0 * f[3] - f[2], 2.0 * f[5] - f[4]};
      plot.view.light_placed = 1;
    }
    s.size = std::max({f[1] - f[0], f[3] - f[2], f[5] - f[4]});
    // A view without segments has no extent; one millimetre stands in.
    if (!(s.size > 0.0)) s.size = 1.0;
    // Without a user scale the largest extent becomes 20 units: a size of 50 gives 0.4.
    s.gl.scale = s.view.user_scale_flag == 1 ? s.view.user_scale : 20.0 / s.size;
    TINIT(s.transform);
    s.fresh = 1;
  }
  // 4., 5.
  if (s.fresh == 0) TRSTOR(s.transform);
  // Commands accumulate because the transform saved by the previous call was restored just before,
  // unless the view is fresh.
  switch (code) {
    case 1:
    case 2:
    case 3: TROT3(s.transform, angle, code); break;
    case 4: TSCAL3(s.transform, scale, scale, scale); break;
    case 5: TTRAN3(s.transform, shift, 0.0, 0.0); break;
    case 6: TTRAN3(s.transform, 0.0, shift, 0.0); break;
    case 7: TTRAN3(s.transform, 0.0, 0.0, shift); break;
    case 8:
      TINIT(s.transform);
      TSAVE(s.transform);
      s.fresh = 1;
      s.perspective.angle = 54.0;
      break;
    default: break;
  }
  // 6. Drawing window 1 of the Graphics window, for the move/draw buffer.
  if (ctx.plots.has_target()) {
    plots3d::Drawing d = ctx.plots.drawing();
    d.DEFINE_WINDOW(1, -1.0, 1.0, -1.0, 1.0, 0.0, 0.0, 1.0, 1.0, 1, colours.border);
  }
  // 7.
  if (s.fresh != 0) {
    // A fresh transform is scaled to unit size once, for instance by 0.02 for a size of 50;
    // clearing the flag keeps later calls from shrinking it again.
    TSCAL3(s.transform, 1.0 / s.size, 1.0 / s.size, 1.0 / s.size);
    s.fresh = 0;
  }
  TSAVE(s.transform);
  // This follows the switch because code 8 changes the angle, and precedes the electrodes because
  // their depth sort uses the perspective.
  s.perspective.distance = perspective_distance(s.perspective.angle);
  MDINIT(s.buffer, 1.0, 1.0);
  // 8. The electrodes.
  const int solid_switch = s.buffer.fill;
  if (m.segments != 0) {
    colours.current = colours.electrode[1];
    plot_electrodes_3d(ctx, segment_count);
    // The axes are to be drawn unfilled after the electrodes; the switch saved above is put back
    // afterwards.
    s.buffer.fill = 0;
  }
  // 9. Rays and test plane.
  const bool has_rays = run.rays != nullptr && run.rays->ray_count > 0;
  // The rebuild flag is cleared only after this step, so electrodes and rays are recorded in the
  // same call, and later calls reuse the lists until it is set again.
  if (has_rays && m.rays != 0 && plot.rebuild_lists == 1) {
    compile_rays(ctx, *run.rays);
    const TestPlaneCrossings* plane = run.previously_calculated_rays != 0 ? run.previous_test_plane : run.test_plane;
    if (m.test_plane != 0 && plane != nullptr) compile_test_plane(ctx, *plane);
  }
  // 10. The axes.
  colours.current = colours.arrow;
  if (m.axes != 0) {
    const std::array<double, 6>& f = s.field;
    ARROW(ctx, f[0], f[1], f[2], f[3], f[4], f[5]);
  }
  s.buffer.fill = solid_switch;
  // 11.
  plot.rebuild_lists = 0;
  // 12. The picture file: the scene as the lists now show it, rendered in
  // the region's projection into the back buffer.
  if (run.save_picture != 0 && ctx.gui().has_gl_region(ctx.region_id)) {
    plots3d::write_picture_file(ctx.plots.session, run, [&ctx] {
      const gui::Point size = ctx.gui().gl_size(ctx.region_id);
      // The projection has to match the region's present size before the scene is rendered and
      // read back.
      MYRESHAPE(ctx, size.x, size.y);
      render_scene(ctx, 1, true);
      return ctx.gui().gl_read(ctx.region_id);
    });
  }
}

// Clearing the user scale flag makes the next new view derive its scale from the electrode extent
// again. The saved transform and the eye position are not touched here.
void reset_for_run(View3DState& s) {
  s.view.P = 1.0;
  s.view.previous_P = 1.0;
  s.view.previous_field_of_view = 25.0;
  s.view.user_scale = 1.0;
  s.view.user_scale_flag = 0;
}

}  // namespace tyx::view3d
