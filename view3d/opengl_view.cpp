/*
 * Draws the 3D scene from compiled display lists and handles the light, projection and clipboard
 * copy around it. The region's call-back sends a resize to MYRESHAPE, which sets light and
 * projection, and anything else through DO_TRANSLATION to render_scene, which sets the viewing
 * matrix and calls the lists. These routines share the OpenGLView in the state, so a change of
 * viewpoint needs new values there and a redraw, not new lists. ARROW and the marker routines
 * issue the geometry itself, in scene units.
 */
#include "view3d/opengl_view.hpp"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace tyx::view3d {

namespace mymod {

void OPENGLSETUP(OpenGLView& gl) {
  const float shift = gl.shift_step;
  const double marker = gl.marker_size;
  // Every field goes back to its default initialiser here. A new field that has to survive the
  // set-up needs its own save and restore, like the two below.
  gl = OpenGLView{};
  // Not set by the set-up: the shift step of the panel and the marker size
  // of the last list build.
  gl.shift_step = shift;
  gl.marker_size = marker;
}

}  // namespace mymod

void SETUPLIGHT(const View3DContext& ctx) {
  OpenGLView& gl = ctx.state.gl;
  const std::array<double, 3>& light = ctx.plot().view.light;
  // The fourth component 0 makes the light directional: only the direction of (x, y, z) counts,
  // not its distance.
  gl.light_vector = {static_cast<float>(light[0]), static_cast<float>(light[1]), static_cast<float>(light[2]), 0.0f};
  // OpenGL transforms the position by the modelview matrix in force at this call. render_scene
  // leaves the identity there, so the light stays fixed to the viewer while the scene turns.
  glLightfv(GL_LIGHT0, GL_POSITION, gl.light_vector.data());
  glLightfv(GL_LIGHT0, GL_AMBIENT, gl.light_ambient.data());
  glLightfv(GL_LIGHT0, GL_DIFFUSE, gl.light_diffuse.data());
  glLightfv(GL_LIGHT0, GL_SPECULAR, gl.light_specular.data());
  glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, gl.two_sided);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, gl.material_emission.data());
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, gl.material_ambient.data());
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, gl.material_diffuse.data());
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, gl.material_specular.data());
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, gl.shininess);
  glFrontFace(GL_CCW);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_AUTO_NORMAL);
  // The renderer scales the scene, which also changes the length of the normals; without
  // renormalising, the brightness would vary with the scale.
  glEnable(GL_NORMALIZE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // From here on glColor sets the ambient and diffuse material, which is what makes OPENGLCOLOUR
  // work under lighting. The mode is chosen before the enable so that the current colour does not
  // go into another material property first.
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glPolygonMode(GL_FRONT_AND_BACK, ctx.menu().solid != 0 ? GL_FILL : GL_LINE);
}

void CLEAR(const View3DContext& ctx) {
  // Only sets the colour for the next glClear; nothing is erased here.
  if (ctx.plot().rgb_colours.white_background == 1) {
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  } else {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  }
}

void OPENGLCOLOUR(const View3DContext& ctx, int k) {
  if (k == 0) {
    glColor3f(1.0f, 1.0f, 1.0f);
    return;
  }
  // The table goes on past 16 with the grey ramp, but those numbers select nothing here.
  if (k < 1 || k > 16) return;
  const std::array<int, 3>& c = ctx.plot().rgb_colours.rgb[static_cast<std::size_t>(k - 1)];
  glColor3f(static_cast<float>(c[0]) / 255.0f, static_cast<float>(c[1]) / 255.0f, static_cast<float>(c[2]) / 255.0f);
}

namespace {

void sphere(double x, double y, double z, double radius) {
  GLUquadric* q = gluNewQuadric();
  if (q == nullptr) return;
  // The push and pop keep the shift local to this sphere. They are recorded along with it when a
  // display list is being compiled, so they must stay balanced.
  glPushMatrix();
  glTranslatef(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
  gluSphere(q, radius, 10, 10);
  glPopMatrix();
  gluDeleteQuadric(q);
}

// Rotation about one axis (1 x, 2 y, 3 z) by the view's angle about it.
void rotate(const OpenGLView& gl, int axis) {
  // Degrees, as glRotated takes them.
  const double a = gl.angle[static_cast<std::size_t>(axis - 1)];
  glRotated(a, axis == 1 ? 1.0 : 0.0, axis == 2 ? 1.0 : 0.0, axis == 3 ? 1.0 : 0.0);
}

}  // namespace

void DRAWMARKER(const View3DContext& ctx, double x, double y, double z) {
  // The radius is fixed at the time of the call, so a marker compiled into a list keeps it when
  // the scale changes later. Scale 2 gives 2/300, about 0.0067 scene units.
  sphere(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), ctx.state.gl.scale / 300.0);
}

void DRAWMARKER_MODIFIED(const View3DContext& ctx, double x, double y, double z) {
  sphere(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), 0.1f * ctx.state.gl.marker_size);
}

void ARROW(const View3DContext& ctx, double xmin, double xmax, double ymin, double ymax, double zmin, double zmax) {
  if (ctx.plot().rebuild_lists != 1) return;
  const double dx = std::fabs(xmax - xmin);
  const double dy = std::fabs(ymax - ymin);
  const double dz = std::fabs(zmax - zmin);
  // The corner lies a tenth of the range outside the data: x from 0 to 10 puts it at -1, and the x
  // axis then runs from -1 to 9.
  const double ox = xmin - dx / 10.0;
  const double oy = ymin - dy / 10.0;
  const double oz = zmin;
  glNewList(axes_list, GL_COMPILE);
  // Each row is the colour number followed by the offset from the corner to the end of the axis.
  const std::array<std::array<double, 4>, 3> axes{{{3, 0.0, 0.0, dz}, {1, dx, 0.0, 0.0}, {2, 0.0, dy, 0.0}}};
  for (const auto& a : axes) {
    OPENGLCOLOUR(ctx, static_cast<int>(a[0]));
    glBegin(GL_LINE_STRIP);
    glVertex3d(ox, oy, oz);
    glVertex3d(ox + a[1], oy + a[2], oz + a[3]);
    glEnd();
  }
  glEndList();
}

// The menu's two_d state is non-zero while the 3D view is the active one, so it decides whether
// the scene is drawn.
void DO_TRANSLATION(const View3DContext& ctx, int no_swap) { render_scene(ctx, no_swap, ctx.menu().two_d != 0); }

void render_scene(const View3DContext& ctx, int no_swap, bool scene) {
  if (!ctx.gui().has_gl_region(ctx.region_id)) return;
  ctx.gui().gl_make_current(ctx.region_id);
  View3DState& s = ctx.state;
  OpenGLView& gl = s.gl;
  const plots3d::ViewMenuStates& m = ctx.menu();
  CLEAR(ctx);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (scene) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The identity is saved before the viewing calls multiply into it, and the pop at the end
    // brings it back for SETUPLIGHT.
    glPushMatrix();
    gluLookAt(gl.eye[0], gl.eye[1], gl.eye[2], gl.centre[0], gl.centre[1], gl.centre[2], 0.0, 1.0, 0.0);
    if (s.rotation_order == 0) {
      for (int axis = 1; axis <= 3 && s.rotation_order == 0; ++axis) {
        // The first axis turned by more than 0.001 degrees fixes the order. It is not looked for
        // again, even after the angles return to 0, so the picture does not jump when a second
        // axis is turned.
        if (std::fabs(gl.angle[static_cast<std::size_t>(axis - 1)]) > 0.001) s.rotation_order = axis;
      }
    }
    // The last call acts first on the scene.
    static constexpr std::array<std::array<int, 3>, 3> order{{{2, 3, 1}, {3, 1, 2}, {1, 2, 3}}};
    if (s.rotation_order != 0) {
      // With x turned first the calls are y, z, x, so the scene turns about x, then z, then y.
      for (int axis : order[static_cast<std::size_t>(s.rotation_order - 1)]) rotate(gl, axis);
    }
    glScaled(gl.scale, gl.scale, gl.scale);
    const plots3d::RunForPlots& run = ctx.plot().run;
    // Lists 102 and 103 may still hold the picture of an earlier run, so they are called only when
    // the present run has rays.
    const bool rays = run.rays != nullptr && run.rays->ray_count > 0;
    if (m.segments != 0) glCallList(electrode_list);
    if (m.rays != 0 && rays) glCallList(ray_list);
    if (m.test_plane != 0 && rays) glCallList(test_plane_list);
    if (m.axes != 0) glCallList(axes_list);
    glPopMatrix();
  }
  glFlush();
  // A non-zero no_swap leaves the finished picture in the back buffer and the screen as it was.
  if (no_swap == 0) ctx.gui().gl_swap(ctx.region_id);
}

void MYRESHAPE(const View3DContext& ctx, int width, int height) {
  View3DState& s = ctx.state;
  if (s.view.reset != 0) {
    s.gl.eye = s.view.E0;
    // D0 is the offset from the eye to the centre: eye (0, 0, 30) with D0 (0, 0, -30) looks at the
    // origin.
    for (std::size_t a = 0; a < 3; ++a) s.gl.centre[a] = s.view.E0[a] + s.view.D0[a];
    s.gl.field_of_view = 25.0;
    s.view.P = 1.0;
    s.panel.scale_by = 1.0;
  }
  SETUPLIGHT(ctx);
  // Avoids the division by zero in the aspect ratio; the light has been set by then.
  if (height == 0) return;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(s.gl.field_of_view, static_cast<double>(width) / height, 1.0, 1000.0);
  glViewport(0, 0, width, height);
  // Leaves modelview as the current mode, because sphere and SETUPLIGHT use that matrix without
  // selecting it.
  glMatrixMode(GL_MODELVIEW);
}

int OPENGL_PROC(const View3DContext& ctx, gui::GlReason reason) {
  if (ctx.plot().rebuild_lists != 0) return 2;
  if (reason == gui::GlReason::resize) {
    const gui::Point size = ctx.gui().gl_size(ctx.region_id);
    MYRESHAPE(ctx, size.x, size.y);
  } else {
    DO_TRANSLATION(ctx, 0);
  }
  return 2;
}

std::vector<std::uint8_t> clipboard_bitmap(const gui::Image& picture, int bits_per_pixel) {
  const int unit = bits_per_pixel / 8;
  // At 32 bits the unit is 4 bytes and a width of 322 becomes 320; at 24 bits it becomes 321.
  // Below 8 bits the unit is 0 and the width is kept, which avoids dividing by zero.
  const int w = unit > 0 ? picture.width / unit * unit : picture.width;
  const int h = picture.height;
  // Rounds up to a multiple of 4: 321 pixels take 963 bytes, padded to 964.
  const std::size_t row = (static_cast<std::size_t>(w) * 3 + 3) / 4 * 4;
  const std::size_t image_size = row * static_cast<std::size_t>(h);
  // Zero filling supplies the row padding, the high bytes of the two 16-bit fields and the header
  // fields not set below.
  std::vector<std::uint8_t> dib(40 + image_size, 0);
  // Writes the low byte first, whatever the byte order of the machine.
  auto put32 = [&dib](std::size_t at, std::uint32_t v) {
    for (std::size_t k = 0; k < 4; ++k) dib[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  put32(0, 40);
  put32(4, static_cast<std::uint32_t>(w));
  put32(8, static_cast<std::uint32_t>(h));
  dib[12] = 1;   // planes
  dib[14] = 24;  // bits per pixel
  put32(16, 0);  // no compression
  put32(20, static_cast<std::uint32_t>(image_size));
  for (int y = 0; y < h; ++y) {
    // The bottom row first, as OpenGL reads the buffer.
    std::uint8_t* out = dib.data() + 40 + row * static_cast<std::size_t>(y);
    for (int x = 0; x < w; ++x) {
      const gui::Rgb p = picture.pixel(x, h - 1 - y);
      out[3 * x] = p.b;
      out[3 * x + 1] = p.g;
      out[3 * x + 2] = p.r;
    }
  }
  return dib;
}

int CLIPBD(const View3DContext& ctx, int bits_per_pixel) {
  if (!ctx.gui().has_gl_region(ctx.region_id)) return 0;
  try {
    ctx.gui().gl_make_current(ctx.region_id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const gui::Image picture = ctx.gui().gl_read(ctx.region_id);
    const std::vector<std::uint8_t> dib = clipboard_bitmap(picture, bits_per_pixel);
    // The platform's clipboard takes the picture the bitmap describes.
    const int w = static_cast<int>(dib[4] | dib[5] << 8 | dib[6] << 16 | dib[7] << 24);
    // Has the width read back from the header, so the copy loses the same columns at the right as
    // the bitmap.
    gui::Image copy(w, picture.height);
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < w; ++x) copy.set_pixel(x, y, picture.pixel(x, y));
    }
    ctx.gui().copy_image(copy);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

}  // namespace tyx::view3d
