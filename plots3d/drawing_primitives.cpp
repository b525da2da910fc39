/*
 * Maps world coordinates to canvas pixels and draws lines, rectangles, polygons, circles and text
 * with them; free functions clip segments, find the limits of a scene and match axis scales.
 * DEFINE_WINDOW stores ranges and scale factors in the shared GraphicsWindow and selects the
 * window. SCALEX, SCALEY and the world-coordinate drawing methods use whichever window is
 * selected, so one must be defined and selected first. Heights are computed upward from the bottom
 * and then subtracted from the area height, because canvas rows count downward.
 */
#include "plots3d/drawing_primitives.hpp"

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "common/whole_numbers.hpp"

namespace tyx::plots3d {

namespace {

// Truncation toward zero of a pixel position into the 16-bit range of the
// drawing calls (positions beyond it, and positions that are not numbers,
// saturate instead of wrapping).
int trunc16(double v) {
  // The negated comparison is also true for a value that is not a number, which is how such values
  // reach the isnan test.
  if (!(v > -32768.0)) return std::isnan(v) ? 0 : -32768;
  if (!(v < 32768.0)) return 32767;
  return static_cast<int>(v);
}

// Truncation of a position limited to lo..hi.
int trunc_within(double v, int lo, int hi) {
  if (std::isnan(v)) return lo;
  return static_cast<int>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
}

}  // namespace

Drawing::Drawing(GraphicsWindow& window, gui::Canvas& canvas, const RgbColourTable& rgb, RayColours& colours)
    : g_(window), canvas_(canvas), rgb_(rgb), colours_(colours) {
  g_.area_width = canvas.width();
  g_.area_height = canvas.height();
}

void Drawing::DEFINE_WINDOW(int w, double xmin, double xmax, double ymin, double ymax, double left, double bottom,
                            double right, double top, int frame, int border_colour) {
  if (w > max_drawing_windows || w < 1) throw std::logic_error("Internal error, iw>3");
  DrawingWindow& d = g_.window(w);
  d.xmin = xmin;
  d.xmax = xmax;
  d.ymin = ymin;
  d.ymax = ymax;
  d.left = left;
  d.bottom = bottom;
  d.right = right;
  d.top = top;
  // Scale factors are fractions of the drawing area per world unit: a range of 0 to 10 between
  // left 0.1 and right 0.9 gives 0.08. The range must not be empty, since it is the divisor.
  d.sx = (right - left) / (xmax - xmin);
  d.sy = (top - bottom) / (ymax - ymin);
  // A non-zero value marks the window as defined, which SELECT_WINDOW tests.
  d.defined = w;
  g_.selected = w;
  // The selection and these two sizes must be set before the frame is drawn, because
  // DRAW_RECTANGLE scales through them.
  g_.width_less_one = g_.area_width - 1.0;
  g_.height_less_one = g_.area_height - 1.0;
  if (frame != 0) DRAW_RECTANGLE(xmin, ymin, xmax, ymax, border_colour, 0);
}

bool Drawing::SELECT_WINDOW(int w) {
  g_.selected = w;
  return w >= 1 && w <= max_drawing_windows && g_.window(w).defined != 0;
}

double Drawing::SCALEX(double x) const {
  const DrawingWindow& d = g_.window(g_.selected);
  // With the range 0 to 10 between 0.1 and 0.9 and an area 501 pixels wide, x = 5 gives (0.1 + 5 *
  // 0.08) * 500 = 250.
  return (d.left + (x - d.xmin) * d.sx) * g_.width_less_one;
}

double Drawing::SCALEY(double y) const {
  const DrawingWindow& d = g_.window(g_.selected);
  return (d.bottom + (y - d.ymin) * d.sy) * g_.height_less_one;
}

void Drawing::AXIS_COORD(int ix, int iy, double& x, double& y) const {
  const DrawingWindow& d = g_.window(g_.selected);
  // Solves the SCALEX formula for x; the row is first turned into a height above the bottom.
  x = (ix / g_.width_less_one - d.left) / d.sx + d.xmin;
  y = ((g_.area_height - iy) / g_.height_less_one - d.bottom) / d.sy + d.ymin;
}

void Drawing::DRAW_LINE(double x1, double y1, double x2, double y2, int colour) {
  const DrawingWindow& d = g_.window(g_.selected);
  double cx1 = 0.0, cy1 = 0.0, cx2 = 0.0, cy2 = 0.0;
  char visible = 'N';
  // Clipping happens in world units, before scaling, so a line leaving the window is cut on its
  // border and keeps its slope.
  CLIP(d.xmin, d.xmax, d.ymin, d.ymax, x1, y1, x2, y2, cx1, cy1, cx2, cy2, visible);
  if (visible != 'Y') return;
  const int h = g_.area_height;
  const auto ix1 = static_cast<std::int16_t>(trunc16(SCALEX(cx1)));
  const auto iy1 = static_cast<std::int16_t>(h - trunc16(SCALEY(cy1)));
  const auto ix2 = static_cast<std::int16_t>(trunc16(SCALEX(cx2)));
  const auto iy2 = static_cast<std::int16_t>(h - trunc16(SCALEY(cy2)));
  canvas_.line(ix1, iy1, ix2, iy2, MY_RGB(rgb_, colour));
}

void Drawing::DRAW_RECTANGLE(double x1, double y1, double x2, double y2, int colour, int fill) {
  const int h = g_.area_height;
  const int c1 = trunc16(SCALEX(x1));
  const int c2 = trunc16(SCALEX(x2));
  // The extra 1 puts a scaled height of 0 on row h - 1, the last row of the area.
  const int r1 = h - trunc16(SCALEY(y1)) - 1;
  const int r2 = h - trunc16(SCALEY(y2)) - 1;
  const gui::Rgb c = MY_RGB(rgb_, colour);
  if (fill != 0) {
    canvas_.fill_rectangle(c1, r1, c2 - 1, r2 - 1, c);
  } else {
    canvas_.rectangle(c1, r1, c2, r2, c);
  }
}

void Drawing::POLYLINEX(const double* x, const double* y, int n, int colour, int fill) {
  constexpr int max_points = 5;
  std::array<gui::Point, max_points> p{};
  // The point buffer is fixed, so points after the fifth are ignored.
  n = std::clamp(n, 0, max_points);
  const int w = g_.area_width;
  const int h = g_.area_height;
  for (int k = 0; k < n; ++k) {
    // An outside point is moved to the nearest edge of the drawing area, not clipped along its
    // side, so the shape's slopes can change there.
    p[static_cast<std::size_t>(k)] = {trunc_within(SCALEX(x[k]), 0, w), h - trunc_within(SCALEY(y[k]), 0, h)};
  }
  const std::span<const gui::Point> points(p.data(), static_cast<std::size_t>(n));
  // `colour` applies to the filling alone; the outline drawn after it takes the shared line
  // colour.
  if (fill != 0) canvas_.fill_polygon(points, MY_RGB(rgb_, colour));
  canvas_.polyline(points, MY_RGB(rgb_, colours_.line));
}

void Drawing::CIRCLE(double x, double y, double r, int fill) {
  const double cx = SCALEX(x);
  const double cy = SCALEY(y);
  // Measured along x and used for both axes of the ellipse, so the figure stays round on the
  // canvas even when the x and y scales differ.
  const double radius = std::fabs(SCALEX(x + r) - cx);
  constexpr double beyond = 32000.0;
  // Written as a negation so that values that are not numbers are refused as well; it also keeps
  // the integer conversions below in range.
  if (!(std::fabs(cx) <= beyond && std::fabs(cy) <= beyond && radius <= beyond)) return;
  const int w = g_.area_width;
  const int h = g_.area_height;
  const int column = static_cast<int>(cx);
  const int row = h - static_cast<int>(cy);
  const int ir = static_cast<int>(radius);
  // A circle whose centre lies outside the area is dropped whole, even if part of it would reach
  // inside.
  if (column < 0 || column > w || row < 0 || row > h) return;
  if (ir < 0 || ir > w || ir > h) return;
  if (fill != 0) {
    canvas_.fill_ellipse(column, row, ir, ir, gui::colour::black);
  } else {
    canvas_.ellipse(column, row, ir, ir, gui::colour::black);
  }
}

void Drawing::DRAW_TEXT(std::string_view text, double x, double y, int colour, int world) {
  const int h = g_.area_height;
  double across = 0.0;
  double up = 0.0;
  if (world != 0) {
    across = SCALEX(x);
    up = SCALEY(y);
  } else {
    // Without world coordinates x and y are fractions of the area, y from the bottom: x = 0.5 on
    // an 800-pixel width gives 400.
    across = g_.area_width * x;
    up = h * y;
  }
  canvas_.text(text, trunc16(across), h - trunc16(up), MY_RGB(rgb_, colour));
}

int CODECHECK(double x, double y, double xmin, double xmax, double ymin, double ymax) {
  // One bit per border: 8 left, 4 right, 2 below, 1 above. A point beyond the upper left corner
  // gives 9, and 0 means inside or on the border.
  int code = 0;
  if (x < xmin) code += 8;
  if (x > xmax) code += 4;
  if (y < ymin) code += 2;
  if (y > ymax) code += 1;
  return code;
}

void CLIP(double xmin, double xmax, double ymin, double ymax, double x1, double y1, double x2, double y2,
          double& cx1, double& cy1, double& cx2, double& cy2, char& visible) {
  cx1 = x1;
  cy1 = y1;
  cx2 = x2;
  cy2 = y2;
  int c1 = CODECHECK(cx1, cy1, xmin, xmax, ymin, ymax);
  int c2 = CODECHECK(cx2, cy2, xmin, xmax, ymin, ymax);
  // Each move puts one end on a border line; a few moves always settle
  // (the limit only guards against values that are not numbers).
  for (int moves = 0; (c1 | c2) != 0; ++moves) {
    // A shared bit means both ends lie beyond the same border, as with codes 8 and 9, so no part
    // of the segment can be visible.
    if ((c1 & c2) != 0 || moves > 16) {
      visible = 'N';
      return;
    }
    const double dx = cx2 - cx1;
    const double dy = cy2 - cy1;
    const bool first = c1 != 0;
    double& x = first ? cx1 : cx2;
    double& y = first ? cy1 : cy2;
    if (x < xmin) {
      // Slides the end along the line to the border: from (-2, 0) towards (2, 4) with xmin = 0, y
      // grows by 2 * 4 / 4 to give (0, 2). dx is not zero, because the other end is not left of
      // xmin too.
      y += (xmin - x) * dy / dx;
      x = xmin;
    } else if (x > xmax) {
      y += (xmax - x) * dy / dx;
      x = xmax;
    } else if (y < ymin) {
      x += (ymin - y) * dx / dy;
      y = ymin;
    } else if (y > ymax) {
      x += (ymax - y) * dx / dy;
      y = ymax;
    }
    (first ? c1 : c2) = CODECHECK(x, y, xmin, xmax, ymin, ymax);
  }
  visible = 'Y';
}

void LIMITS(int n, const SegmentTable& segments, const std::array<int, 4>& symmetry, double& xmin, double& xmax,
            double& ymin, double& ymax, double& zmin, double& zmax) {
  // The bounds start inside out, so the first corner read replaces both.
  std::array<double, 3> lo{1e10, 1e10, 1e10};
  std::array<double, 3> hi{-1e10, -1e10, -1e10};
  for (int i = 1; i <= n; ++i) {
    const SegmentRecord& s = segments[i];
    // Three corners below code 4; the end triangles (codes 6 to 8) also
    // give the fourth point of their record.
    const int corners = whole(s(seg::type_code)) < 4 ? 3 : 4;
    for (int k = 1; k <= corners; ++k) {
      for (int a = 0; a < 3; ++a) {
        // Corner k takes the fields 3k - 1 to 3k + 1: fields 2 to 4 for the first corner, 11 to 13
        // for the fourth.
        const double c = s(3 * k - 1 + a);
        lo[static_cast<std::size_t>(a)] = std::min(lo[static_cast<std::size_t>(a)], c);
        hi[static_cast<std::size_t>(a)] = std::max(hi[static_cast<std::size_t>(a)], c);
      }
    }
  }
  for (std::size_t a = 0; a < 3; ++a) SORT_ORDER(lo[a], hi[a], symmetry[a]);
  if (symmetry[3] != 0) {
    // Gives x and y one common range centred on zero: upper limits 3 and 5 become -5 to 5 on both.
    const double m = std::max(hi[1], hi[0]);
    hi[0] = hi[1] = m;
    lo[0] = lo[1] = -m;
  }
  const double dx2 = (hi[0] - lo[0]) * (hi[0] - lo[0]);
  const double dy2 = (hi[1] - lo[1]) * (hi[1] - lo[1]);
  const double dz2 = (hi[2] - lo[2]) * (hi[2] - lo[2]);
  // Keeps a flat scene from having an axis without extent. For extents 10, 10 and 0, e is 0.02,
  // and the flat axis is widened by about 0.07 on each side.
  const double e = 0.0001 * (dx2 + dy2 + dz2);
  const std::array<double, 3> squared{dx2, dy2, dz2};
  for (std::size_t a = 0; a < 3; ++a) {
    if (squared[a] < e) {
      lo[a] -= 0.5 * std::sqrt(e);
      hi[a] += 0.5 * std::sqrt(e);
    }
  }
  const double u = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  for (std::size_t a = 0; a < 3; ++a) {
    const double centre = (lo[a] + hi[a]) / 2.0;
    // Every axis gets the length 1.2 * u about its own centre, so extents 10, 4 and 2 all become
    // 12.
    lo[a] = centre - 0.6 * u;
    hi[a] = centre + 0.6 * u;
  }
  xmin = lo[0];
  xmax = hi[0];
  ymin = lo[1];
  ymax = hi[1];
  zmin = lo[2];
  zmax = hi[2];
}

void ASPECT_RATIO(std::array<double, 3>& lo, std::array<double, 3>& hi, const std::array<double, 3>& inlo,
                  const std::array<double, 3>& inhi, int h, int v, int& width, int& height, int area_width,
                  int area_height, int screen_height, int equal_scales) {
  width = area_width;
  height = area_height;
  if (width < 10 || height < 10) {
    width = static_cast<int>(0.7 * screen_height);
    height = width;
  }
  lo = inlo;
  hi = inhi;
  if (equal_scales == 0) return;
  // h and v are axis numbers counted from 1, naming the axes drawn across and up.
  const auto ih = static_cast<std::size_t>(h - 1);
  const auto iv = static_cast<std::size_t>(v - 1);
  const double dh = std::fabs(inhi[ih] - inlo[ih]);
  const double dv = std::fabs(inhi[iv] - inlo[iv]);
  const double ch = (inlo[ih] + inhi[ih]) / 2.0;
  const double cv = (inlo[iv] + inhi[iv]) / 2.0;
  // The ratio floor keeps a range of nearly no extent from asking for an
  // endless widening (0 / 0 is taken as the floor too).
  auto floored = [](double q) { return q > 0.001 ? q : 0.001; };
  if (width >= height) {
    const double q = floored(dv / dh);
    // Whichever axis has room to spare is widened until both have the same units per pixel. On 800
    // x 400 pixels with dh = 10 and dv = 2, g = 5 exceeds f = 2 and the vertical range grows to 5;
    // with dv = 8, g = 1.25 and the horizontal range grows to 16.
    const double g = 1.0 / q;
    const double f = static_cast<double>(width) / height;
    if (g >= f) {
      const double half = (dh * height / width) / 2.0;
      lo[iv] = cv - half;
      hi[iv] = cv + half;
    } else {
      const double half = (f * dv) / 2.0;
      lo[ih] = ch - half;
      hi[ih] = ch + half;
    }
  } else {
    const double q = floored(dh / dv);
    // The same rule for a tall area, with the roles of the two axes exchanged.
    const double g = 1.0 / q;
    const double f = static_cast<double>(height) / width;
    if (g > f) {
      const double half = (dv * width / height) / 2.0;
      lo[ih] = ch - half;
      hi[ih] = ch + half;
    } else {
      const double half = (dh * f) / 2.0;
      lo[iv] = cv - half;
      hi[iv] = cv + half;
    }
  }
}

// A plain flag and not a counter: one ENABLE_DW_CALLBACK undoes any number of earlier disabling
// calls.
void DISABLE_DW_CALLBACK(GraphicsWindow& g) { g.mouse_callback_off = 1; }
void ENABLE_DW_CALLBACK(GraphicsWindow& g) { g.mouse_callback_off = 0; }

}  // namespace tyx::plots3d
