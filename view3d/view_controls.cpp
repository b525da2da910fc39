/*
 * Carries the menu items and the "3D view" panel's buttons through to the picture. A button
 * handler finds which entry of the shared button array is 1, changes the OpenGL view or the eye E
 * and direction D, then calls DO_TRANSLATION to render and PLOT3D_SUB with a code for the list
 * builder: 1 to 3 turn about an axis, 4 scales, 5 to 7 shift along one. THREE_D must come first,
 * since it places the eye, stores the copies RESET_VIEW restores and opens the panel; TWO_D closes
 * it again. Rotate, shift, Apply and Reset do nothing while the projection view is shown.
 */
#include "view3d/view_controls.hpp"

#include <algorithm>
#include <cmath>

#include "plots3d/final_view.hpp"
#include "plots3d/view_menus.hpp"
#include "view3d/list_builder.hpp"
#include "view3d/opengl_view.hpp"
#include "view3d/view_button_pictures.hpp"

namespace tyx::view3d {

namespace {

// The menu state of the view on display is 0 and that of the other is 1, so a zero here means the
// projection view is up; THREE_D and TWO_D keep the two states opposite.
bool two_d_shown(const View3DContext& ctx) { return ctx.menu().two_d == 0; }

void reshape_to_region(const View3DContext& ctx) {
  if (!ctx.gui().has_gl_region(ctx.region_id)) return;
  ctx.gui().gl_make_current(ctx.region_id);
  const gui::Point size = ctx.gui().gl_size(ctx.region_id);
  MYRESHAPE(ctx, size.x, size.y);
}

void redraw_2d(const View3DContext& ctx) {
  if (ctx.hooks.plot2d) {
    ctx.hooks.plot2d();
  } else {
    plots3d::PLOT2D_SUB(ctx.plots);
  }
}

void open_panel(const View3DContext& ctx) {
  PanelValues& p = ctx.state.panel;
  p.angle = 10;
  p.buttons.fill(0);
  p.shift_by = 0.5;
  p.scale_by = 1.0;
  const gui::ScreenSize screen = ctx.gui().screen_size();
  gui::Description d;
  d.style(gui::Style::topmost | gui::Style::no_maxbox | gui::Style::no_border | gui::Style::thin_3d)
      .caption("3D view")
      .position(static_cast<int>(0.71 * screen.width), static_cast<int>(0.15 * screen.height));
  d.keep_open(p.open);
  d.begin_box("Rotate");
  d.text("For explanation search").new_line();
  d.text("in Help for \"rotate display\".").new_line();
  d.text("Angle:").int_field(p.angle, {.width = 4, .step = 5, .label = "Angle:"}).new_line();
  // The handlers run after this function has returned, so they capture a copy of the context. Its
  // references still lead to the one shared state.
  const View3DContext c = ctx;
  for (int k = 1; k <= 6; ++k) {
    d.bitmap_button(rotate_button_pictures(k), p.buttons[static_cast<std::size_t>(k - 1)], [c] { return ROTATE_VIEW(c); });
    if (k == 3) d.new_line();
  }
  d.end_box().new_line();
  d.begin_box("Shift");
  d.text("Shift by:").real_field(p.shift_by, {.width = 6, .label = "Shift by:"}).new_line();
  const char* const rows[] = {"X:", "Y:", "Z:"};
  const char axes[] = {'x', 'y', 'z'};
  // Row r uses buttons 2r and 2r + 1, so Y minus is entry 2 and Z plus entry 5. The table in
  // SHIFTINC relies on this order, and the entries are the same six the rotate buttons use.
  for (int r = 0; r < 3; ++r) {
    d.text(rows[r]);
    // The minus and plus shift along the row's axis, each with its own
    // pictures (a straight arrow, not the rotate buttons' turn).
    d.bitmap_button(shift_button_pictures(axes[r], -1), p.buttons[static_cast<std::size_t>(2 * r)],
                    [c] { return SHIFTINC(c); });
    d.bitmap_button(shift_button_pictures(axes[r], 1), p.buttons[static_cast<std::size_t>(2 * r + 1)],
                    [c] { return SHIFTINC(c); });
    d.new_line();
  }
  d.end_box().new_line();
  d.begin_box("Perspective");
  d.text("Scale by").real_field(p.scale_by, {.width = 6, .step = 0.1, .label = "Scale by"}).new_line();
  d.text("Depth")
      .real_field(ctx.state.gl.field_of_view, {.width = 6, .min = 0.0, .max = 100.0, .step = 5, .label = "Depth"})
      .new_line();
  d.end_box().new_line();
  d.button("Reset", [c] { return RESET_VIEW(c); }).button("Apply", [c] { return SCALE_CALLBACK(c); });
  p.window = ctx.gui().open(std::move(d));
}

// The six enables of the projection views' menus: ZY, XY, ZX, Zoom,
// Nonzoom, Contour.
void set_projection_enables(plots3d::ViewMenuStates& m, int on) {
  m.view_axes = on;
  m.zoom = on;
  m.nonzoom = on;
  m.contour = on;
}

// Turns the angle about one axis by `change`; one that has reached 360
// or more is set to 0 instead.
void turn(double& angle, double change) {
  if (angle >= 360.0) {
    angle = 0.0;
  } else {
    angle += change;
  }
}

// D back to its length `length`, the eye to E and the centre to E + D.
void keep_direction_length(View3DState& s, double length) {
  View3D& v = s.view;
  // A zero direction has no length to restore and is left alone, which also avoids a division by
  // zero.
  const double now = std::sqrt(v.D[0] * v.D[0] + v.D[1] * v.D[1] + v.D[2] * v.D[2]);
  if (now > 0.0) {
    for (double& d : v.D) d *= length / now;
  }
  s.gl.eye = v.E;
  for (std::size_t a = 0; a < 3; ++a) s.gl.centre[a] = v.E[a] + v.D[a];
}

double length_of(const Vec3d& d) { return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]); }

// Swings the view direction sideways while the eye stays at E. With D = (0, 0, -100), a step of
// 0.5 and sign +1, D[0] becomes -5; the length is then about 100.12, so D is scaled back to about
// (-4.99, 0, -99.88) and the centre follows. The length has to be taken before D changes.
void side_step(const View3DContext& ctx, std::size_t axis, double sign) {
  View3DState& s = ctx.state;
  const double h = s.gl.shift_step;
  const double length = length_of(s.view.D);
  s.view.D[axis] += sign * 0.1 * h * s.view.D[2];
  keep_direction_length(s, length);
}

}  // namespace

// Returns the top z limit as a percentage of the x extent. Extents of 200, 100 and 50 with zmax 50
// give 100 * 50 / 200 = 25. A zmax below a tenth of the largest extent is replaced by that extent,
// so zmax 10 gives 100 instead of 5. Limits that are all zero also give 100.
double eye_height(const std::array<double, 6>& limits) {
  const double dx = limits[1] - limits[0];
  const double dy = limits[3] - limits[2];
  const double dz = limits[5] - limits[4];
  const double m = std::max({dx, dy, dz});
  double Ez = limits[5];
  if (0.1 * m > std::fabs(Ez)) Ez = m;
  // Without an x extent the largest extent, and without any 1 mm, stands in.
  double across = dx;
  if (!(across > 0.0)) across = m > 0.0 ? m : 1.0;
  if (Ez == 0.0) Ez = across;
  return 100.0 * Ez / across;
}

void close_panel(const View3DContext& ctx) {
  PanelValues& p = ctx.state.panel;
  // TWO_D calls this whether or not the panel is up, so a closed panel must pass through unharmed.
  if (p.open == 0) return;
  p.open = 0;
  ctx.gui().update(p.open);
}

int THREE_D(const View3DContext& ctx) {
  View3DState& s = ctx.state;
  ViewState& view = ctx.plots.view;
  // 1.
  view.current = view.saved_full;
  view.saved = view.saved_full;
  const double Ez = eye_height(view.saved_full.limits);
  // 2.
  s.view.E = {0.0, 0.0, Ez};
  // E + D is the origin, which agrees with the centre set below.
  s.view.D = {0.0, 0.0, -Ez};
  s.view.E0 = s.view.E;
  s.view.D0 = s.view.D;
  s.gl.eye = s.view.E;
  s.gl.centre = {0.0, 0.0, 0.0};
  s.gl.field_of_view = s.view.previous_field_of_view;
  s.view.P = s.view.previous_P;
  // A field of view of 50 with P = 1 shows 2 here. A panel opened further down starts from 1
  // instead, because open_panel sets its own defaults.
  s.panel.scale_by = s.gl.field_of_view / 25.0 * s.view.P;
  // 3.
  plots3d::DISABLE_CONTOURS(ctx.plot());
  plots3d::NONZOOM_CALLBACK(ctx.plots);
  PLOT3D_SUB(ctx, 0, 0.0, 0.0, 0.0);
  // 4.
  plots3d::ViewMenuStates& m = ctx.menu();
  m.display_mode = 3;
  m.two_d = 1;
  m.three_d = 0;
  set_projection_enables(m, 0);
  // 5.
  if (s.panel.open == 0) {
    // Only a newly opened panel takes gl.scale as the user scale. SCALE_CALLBACK then starts from
    // a ratio of 1 and raises the flag only when the scale really changes.
    open_panel(ctx);
    s.view.user_scale_flag = 0;
    s.view.user_scale = s.gl.scale;
  }
  // 6.
  m.solid = 1;
  ctx.gui().refresh();
  // The viewport and projection follow the region's present size before anything is rendered into
  // it.
  reshape_to_region(ctx);
  DO_TRANSLATION(ctx, 0);
  if (ctx.hooks.display_window) {
    if (const gui::WindowId w = ctx.hooks.display_window()) ctx.gui().focus(w);
  }
  return 1;
}

int TWO_D(const View3DContext& ctx) {
  plots3d::ViewMenuStates& m = ctx.menu();
  m.display_mode = 2;
  m.two_d = 0;
  m.three_d = 1;
  set_projection_enables(m, 1);
  m.solid = 0;
  close_panel(ctx);
  ctx.gui().refresh();
  if (ctx.hooks.graphics_window) {
    if (const gui::WindowId w = ctx.hooks.graphics_window()) ctx.gui().focus(w);
  }
  redraw_2d(ctx);
  return 1;
}

int ROTATE_VIEW(const View3DContext& ctx) {
  View3DState& s = ctx.state;
  PanelValues& p = s.panel;
  if (two_d_shown(ctx)) return 1;
  const double a = p.angle;
  int pressed = 0;
  // The lowest-numbered entry equal to 1 wins; with none set, nothing is turned or redrawn.
  for (int k = 1; k <= 6 && pressed == 0; ++k) {
    if (p.buttons[static_cast<std::size_t>(k - 1)] == 1) pressed = k;
  }
  if (pressed == 0) return 1;
  struct Turn {
    int axis;        // 1 x, 2 y, 3 z
    double change;   // of the view's angle, in units of a
    double step;     // passed to the list builder, in units of a
  };
  // In the order of the panel's buttons: z+, x-, z-, y-, x+, y+. The view's angle and the list
  // builder's step have opposite signs: x- with an angle of 10 takes 10 from gl.angle[0] and
  // passes +10 for axis 1.
  static constexpr std::array<Turn, 6> turns{{{3, 1, -1}, {1, -1, 1}, {3, -1, 1}, {2, -1, 1}, {1, 1, -1}, {2, 1, -1}}};
  const Turn& t = turns[static_cast<std::size_t>(pressed - 1)];
  turn(s.gl.angle[static_cast<std::size_t>(t.axis - 1)], t.change * a);
  // Cleared so that the next press is the only entry set; a leftover 1 could be taken for it.
  p.buttons.fill(0);
  DO_TRANSLATION(ctx, 0);
  PLOT3D_SUB(ctx, t.axis, t.step * a, 0.0, 0.0);
  return 1;
}

void LEFT_KEY(const View3DContext& ctx) { side_step(ctx, 0, 1.0); }
void RIGHT_KEY(const View3DContext& ctx) { side_step(ctx, 0, -1.0); }
void DEL_KEY(const View3DContext& ctx) { side_step(ctx, 1, 1.0); }
void INS_KEY(const View3DContext& ctx) { side_step(ctx, 1, -1.0); }

// With a step of 0.5, D[2] shrinks to 95% and E[2] grows to 105% of its value. Only the eye is
// passed on to the OpenGL view; its centre stays as it was.
void UP_KEY(const View3DContext& ctx) {
  View3DState& s = ctx.state;
  const double h = s.gl.shift_step;
  s.view.D[2] *= 1.0 - 0.1 * h;
  s.view.E[2] *= 1.0 + 0.1 * h;
  s.gl.eye[2] = s.view.E[2];
}

// Moves the eye in z by a fraction of D[2], so with D[2] = -100 and a step of 0.5 it drops by 5. D
// itself is unchanged.
void DOWN_KEY(const View3DContext& ctx) {
  View3DState& s = ctx.state;
  const double h = s.gl.shift_step;
  s.gl.eye[2] += 0.1 * h * s.view.D[2];
  s.view.E[2] = s.gl.eye[2];
}

int SHIFTINC(const View3DContext& ctx) {
  View3DState& s = ctx.state;
  PanelValues& p = s.panel;
  if (two_d_shown(ctx)) return 1;
  // Must be stored before the move below, because the key routines take their step from here and
  // not from the panel.
  s.gl.shift_step = static_cast<float>(p.shift_by);
  const double d = p.shift_by;
  struct Shift {
    void (*move)(const View3DContext&);
    int code;
    double sign;
  };
  // One entry per shift button, minus before plus for x, y and z. The third button with a shift of
  // 0.5 runs INS_KEY and passes code 6 with -0.5 to the list builder.
  static constexpr std::array<Shift, 6> shifts{{{RIGHT_KEY, 5, -1}, {LEFT_KEY, 5, 1}, {INS_KEY, 6, -1},
                                                 {DEL_KEY, 6, 1}, {DOWN_KEY, 7, -1}, {UP_KEY, 7, 1}}};
  int pressed = 0;
  for (int k = 1; k <= 6 && pressed == 0; ++k) {
    if (p.buttons[static_cast<std::size_t>(k - 1)] == 1) pressed = k;
  }
  if (pressed == 0) return 1;
  const Shift& sh = shifts[static_cast<std::size_t>(pressed - 1)];
  sh.move(ctx);
  DO_TRANSLATION(ctx, 0);
  p.buttons.fill(0);
  PLOT3D_SUB(ctx, sh.code, 0.0, sh.sign * d, 0.0);
  return 1;
}

int SCALE_CALLBACK(const View3DContext& ctx) {
  View3DState& s = ctx.state;
  if (two_d_shown(ctx)) return 1;
  View3D& v = s.view;
  OpenGLView& gl = s.gl;
  // 1.
  v.P *= s.panel.scale_by;
  // The Depth box accepts 0, but this value becomes the divisor of the next Apply.
  if (gl.field_of_view < 1.0) gl.field_of_view = 1.0;
  // 2.
  PLOT3D_SUB(ctx, 4, 0.0, 0.0, gl.field_of_view / 25.0 * v.P);
  // 3. A wider field of view is balanced by a larger model.
  gl.scale *= (v.P / v.previous_P) * (gl.field_of_view / v.previous_field_of_view);
  // 4.
  if (std::fabs(gl.scale / v.user_scale - 1.0) > 0.001) {
    // Reached only when the scale has moved by more than 0.1% from the last user scale, so
    // rounding does not count as a change.
    v.user_scale_flag = 1;
    v.user_scale = gl.scale;
  }
  // 5.
  v.previous_P = v.P;
  // Updated only after the scale has used the old values. Doubling P and going from 25 to 50
  // multiplies the scale by 4; a second Apply with a factor of 1 then leaves it alone.
  v.previous_field_of_view = gl.field_of_view;
  ctx.gui().refresh();
  reshape_to_region(ctx);
  DO_TRANSLATION(ctx, 0);
  return 1;
}

int RESET_VIEW(const View3DContext& ctx) {
  View3DState& s = ctx.state;
  if (two_d_shown(ctx)) return 1;
  View3D& v = s.view;
  // 1.
  v.reset = 1;
  v.E = v.E0;
  v.D = v.D0;
  s.gl.eye = v.E;
  for (std::size_t a = 0; a < 3; ++a) s.gl.centre[a] = v.E[a] + v.D[a];
  s.gl.field_of_view = 25.0;
  v.P = 1.0;
  s.gl.scale = 1.0;
  v.previous_P = 1.0;
  s.panel.scale_by = 1.0;
  // 2.
  reshape_to_region(ctx);
  mymod::OPENGLSETUP(s.gl);
  // Requests new lists, so it has to precede the PLOT3D_SUB call.
  ctx.plot().rebuild_lists = 1;
  PLOT3D_SUB(ctx, 0, 0.0, 0.0, 0.0);
  DO_TRANSLATION(ctx, 0);
  // 3.
  TWO_D(ctx);
  // TWO_D has closed the panel, so this call opens it afresh with its default boxes and takes the
  // current scale as the user scale.
  THREE_D(ctx);
  THREE_D(ctx);
  v.reset = 0;
  return 1;
}

void GET_CUTAWAY_FRACTION(const View3DContext& ctx) {
  double value = 0.5;
  gui::Description d;
  d.style(gui::Style::thin_3d);
  d.text("Enter a positive value to remove the nearest fraction of the segments.").new_line();
  d.text("Enter a negative value to remove the furthest fraction of the segments.").new_line();
  d.text("(The largest -usually positive- coordinates are the nearest.)").new_line();
  d.text("Use the Solid option in the View menu for a better picture.").new_line();
  d.text("Value of cut-away fraction:").real_field(value, {.width = 8, .label = "Value of cut-away fraction:"});
  d.new_line();
  d.button("OK", {}, {.is_default = true}).button("Cancel");
  ctx.gui().run_modal(std::move(d));
  ctx.plot().view.cut_fraction = value;
}

// The eight cut-away items act as a radio group: all are cleared, then item k is set. k must be 1
// to 8, as it indexes the array without a check.
int CUT_CALLBACK(const View3DContext& ctx, int k) {
  plots3d::ViewMenuStates& m = ctx.menu();
  m.cut_away.fill(0);
  m.cut_away[static_cast<std::size_t>(k - 1)] = 1;
  // Asked for before the redraw, so that the fraction is already stored when the picture is made.
  if (k == 5) GET_CUTAWAY_FRACTION(ctx);
  ctx.gui().refresh();
  if (m.three_d != 0) {
    redraw_2d(ctx);
  } else if (m.two_d != 0) {
    ctx.plot().rebuild_lists = 1;
    PLOT3D_SUB(ctx, -1, 0.0, 0.0, 0.0);
    DO_TRANSLATION(ctx, 0);
  }
  return 1;
}

int CUT1_CALLBACK(const View3DContext& ctx) { return CUT_CALLBACK(ctx, 1); }
int CUT2_CALLBACK(const View3DContext& ctx) { return CUT_CALLBACK(ctx, 2); }
int CUT3_CALLBACK(const View3DContext& ctx) { return CUT_CALLBACK(ctx, 3); }
int CUT4_CALLBACK(const View3DContext& ctx) { return CUT_CALLBACK(ctx, 4); }
int CUT5_CALLBACK(const View3DContext& ctx) { return CUT_CALLBACK(ctx, 5); }
int CUT6_CALLBACK(const View3DContext& ctx) { return CUT_CALLBACK(ctx, 6); }
int CUT7_CALLBACK(const View3DContext& ctx) { return CUT_CALLBACK(ctx, 7); }
int CUT8_CALLBACK(const View3DContext& ctx) { return CUT_CALLBACK(ctx, 8); }

namespace {
// Turns the view through its angle alone, without a call to the list builder. An angle of 355 goes
// to 360, and the next call returns it to 0.
int rotate_by_five(const View3DContext& ctx, int axis) {
  double& a = ctx.state.gl.angle[static_cast<std::size_t>(axis - 1)];
  if (a >= 360.0) {
    a = 0.0;
  } else {
    a += 5.0;
  }
  DO_TRANSLATION(ctx, 0);
  return 1;
}
}  // namespace

int ROTATE_X(const View3DContext& ctx) { return rotate_by_five(ctx, 1); }
int ROTATE_Y(const View3DContext& ctx) { return rotate_by_five(ctx, 2); }
int ROTATE_Z(const View3DContext& ctx) { return rotate_by_five(ctx, 3); }

int PERSP_CALLBACK(const View3DContext& ctx) {
  PLOT3D_SUB(ctx, 9, 0.0, 0.0, 0.0);
  return 1;
}

// The order of the two calls matters: rebuild_and_render fills the lists before rendering, while
// render_then_lists shows the view with the lists as they stand and updates them afterwards.
void redraw_3d(const View3DContext& ctx, plots3d::Redraw3D kind) {
  switch (kind) {
    case plots3d::Redraw3D::render_then_lists:
      DO_TRANSLATION(ctx, 0);
      PLOT3D_SUB(ctx, -1, 0.0, 0.0, 0.0);
      break;
    case plots3d::Redraw3D::rebuild_and_render:
      ctx.plot().rebuild_lists = 1;
      PLOT3D_SUB(ctx, -1, 0.0, 0.0, 0.0);
      DO_TRANSLATION(ctx, 0);
      break;
    case plots3d::Redraw3D::lists_only: PLOT3D_SUB(ctx, -1, 0.0, 0.0, 0.0); break;
    case plots3d::Redraw3D::render_only: DO_TRANSLATION(ctx, 0); break;
    case plots3d::Redraw3D::relight:
      if (ctx.gui().has_gl_region(ctx.region_id)) {
        // Light settings belong to the current OpenGL context, so the region is made current
        // first. Without a region the lights are skipped.
        ctx.gui().gl_make_current(ctx.region_id);
        SETUPLIGHT(ctx);
      }
      DO_TRANSLATION(ctx, 0);
      break;
  }
}

}  // namespace tyx::view3d
