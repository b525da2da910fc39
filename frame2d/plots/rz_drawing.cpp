/*
 * Turns r-z coordinates in mm into pixel calls on a Painter, and works out which rectangle of the
 * plane to show. DEFINE_WINDOW stores the mapping in a GraphicsWindow that the drawing only refers
 * to, and the primitives read it through SCALEX and SCALEY, so it has to run before they draw. A
 * segment passes from segment_outline through UNPACK, which adds the mirror images, to
 * PLOT_ELECTRODE and DRAW_LINE. LIMITS and ASPECT_RATIO only compute numbers and draw nothing.
 * RzDrawingWindows offers the same path to the ray tracer.
 */
#include "frame2d/plots/rz_drawing.hpp"

#include <algorithm>
#include <cmath>

#include "plots3d/drawing_primitives.hpp"

namespace tyx::plots2d {

namespace {

// The sixteen object colours and the fourteen map bands (blue through
// green and yellow to red, 32 the lowest band, 45 the highest).
constexpr std::array<gui::Rgb, 16> object_colours{{
    {0, 0, 0},       {0, 0, 170},   {0, 170, 0},    {0, 170, 170}, {170, 0, 0},    {170, 0, 170},
    {170, 85, 0},    {170, 170, 170}, {85, 85, 85}, {85, 85, 255}, {85, 255, 85},  {85, 255, 255},
    {255, 85, 85},   {255, 85, 255}, {255, 255, 85}, {255, 255, 255}}};
constexpr std::array<gui::Rgb, 14> band_colours{{
    {0, 0, 160},   {0, 40, 220},  {0, 100, 255}, {0, 160, 255}, {0, 210, 230}, {0, 230, 160}, {40, 220, 60},
    {140, 230, 0}, {210, 230, 0}, {255, 210, 0}, {255, 160, 0}, {255, 100, 0}, {230, 40, 0},  {180, 0, 0}}};

// Clamps before the cast, because converting a double outside the range of int is undefined. The
// negated test also catches NaN, which becomes -32768.
int to_pixel(double v) {
  const double t = std::trunc(v);
  if (!(t > -32768.0)) return -32768;
  if (t > 32767.0) return 32767;
  return static_cast<int>(t);
}

}  // namespace

// Bands are stored from position 0, so index 32 reads entry 0 and index 45 entry 13.
gui::Rgb vga_rgb(int index) {
  if (index >= 0 && index <= 15) return object_colours[static_cast<std::size_t>(index)];
  if (index >= 32 && index <= 45) return band_colours[static_cast<std::size_t>(index - 32)];
  return gui::colour::black;
}

void CanvasPainter::line(int x1, int y1, int x2, int y2, int colour) {
  canvas_.line(x1, y1, x2, y2, vga_rgb(colour));
}
void CanvasPainter::rectangle(int x1, int y1, int x2, int y2, int colour) {
  canvas_.rectangle(x1, y1, x2, y2, vga_rgb(colour));
}
void CanvasPainter::fill_rectangle(int x1, int y1, int x2, int y2, int colour) {
  canvas_.fill_rectangle(x1, y1, x2, y2, vga_rgb(colour));
}
void CanvasPainter::ellipse(int x, int y, int rx, int ry, int colour, bool fill) {
  if (fill) {
    canvas_.fill_ellipse(x, y, rx, ry, vga_rgb(colour));
  } else {
    canvas_.ellipse(x, y, rx, ry, vga_rgb(colour));
  }
}
void CanvasPainter::text(std::string_view s, int x, int y, int colour) { canvas_.text(s, x, y, vga_rgb(colour)); }

void RzDrawing::DEFINE_WINDOW(double x_min, double y_min, double x_max, double y_max, double left, double bottom,
                              double right, double top, int frame) {
  g_.viewport = {left, bottom, right, top};
  // An axis of zero extent gets scale 0 instead of a division by zero; its points then all land on
  // the left or bottom edge of the viewport.
  g_.scale_x = x_max != x_min ? (right - left) / (x_max - x_min) : 0.0;
  g_.scale_y = y_max != y_min ? (top - bottom) / (y_max - y_min) : 0.0;
  g_.world_min = {x_min, y_min};
  g_.world_max = {x_max, y_max};
  // SCALEX and SCALEY use these copies, while row flips with the live height_px, so a change of
  // the pixel size needs a new DEFINE_WINDOW.
  g_.width = g_.width_px;
  g_.height = g_.height_px;
  // The frame goes through the mapping, so it can be drawn only once the fields above are set.
  if (frame != 0) DRAW_RECTANGLE(x_min, y_min, x_max, y_max, 0, 0);
}

// With x from 0 to 10 over the full width of 800 pixels, scale_x is 0.1 and x = 5 gives 0.5 * 800
// = 400.
double RzDrawing::SCALEX(double x) const { return ((x - g_.world_min[0]) * g_.scale_x + g_.viewport[0]) * g_.width; }
double RzDrawing::SCALEY(double y) const { return ((y - g_.world_min[1]) * g_.scale_y + g_.viewport[1]) * g_.height; }
int RzDrawing::column(double x) const { return to_pixel(SCALEX(x)); }
// The height is truncated before the flip: SCALEY = 250.7 in a window 800 high gives row 550,
// where truncating the difference would give 549.
int RzDrawing::row(double y) const { return to_pixel(g_.height_px - std::trunc(SCALEY(y))); }

void RzDrawing::DRAW_LINE(double x1, double y1, double x2, double y2, int colour) {
  double cx1 = 0.0, cy1 = 0.0, cx2 = 0.0, cy2 = 0.0;
  char visible = 'N';
  // Clipping is done in mm, before the pixel conversion, so that saturation of a far end cannot
  // change the slope of the visible part.
  plots3d::CLIP(g_.world_min[0], g_.world_max[0], g_.world_min[1], g_.world_max[1], x1, y1, x2, y2, cx1, cy1, cx2,
                cy2, visible);
  if (visible != 'Y') return;
  p_->line(column(cx1), row(cy1), column(cx2), row(cy2), colour);
}

// Rows fall as y rises, so (x2, y2) must be the upper corner for the extra row of a filled cell to
// lie at its top.
void RzDrawing::DRAW_RECTANGLE(double x1, double y1, double x2, double y2, int colour, int fill) {
  const int c1 = column(x1), c2 = column(x2);
  const int r1 = row(y1), r2 = row(y2);
  if (fill == 0) {
    p_->rectangle(c1, r1, c2, r2, colour);
  } else {
    // One row further toward the top, so that cells side by side leave no gap.
    p_->fill_rectangle(c1, r1, c2, r2 - 1, colour);
  }
}

// The dot is 2 pixels in radius whatever the scale; the radius argument only takes part in the
// range test.
void RzDrawing::CIRCLE(double x, double y, double radius, int fill) {
  const double px = SCALEX(x);
  const double pr = std::fabs(SCALEX(x + radius) - px);
  const double py = SCALEY(y);
  // Written as negated comparisons so that NaN is rejected too, which keeps the casts below within
  // range.
  if (!(std::fabs(px) <= 32000.0) || !(pr <= 32000.0) || !(std::fabs(py) <= 32000.0)) return;
  p_->ellipse(static_cast<int>(px), g_.height_px - static_cast<int>(py), 2, 2, 0, fill != 0);
}

// Without `world`, x and y are fractions of the window measured from its lower left corner: y =
// 0.25 in a height of 800 gives row 600.
void RzDrawing::DRAW_TEXT(std::string_view text, double x, double y, int colour, int world) {
  const double h = world != 0 ? SCALEX(x) : g_.width_px * x;
  const double v = world != 0 ? SCALEY(y) : g_.height_px * y;
  p_->text(text, to_pixel(h), to_pixel(g_.height_px - v), colour);
}

int UNPACK(OutlineSet& outlines, const std::array<int, 2>& mirror) {
  int count = 1;
  int n = 1;
  for (int m = 1; m <= 2; ++m) {
    if (mirror[static_cast<std::size_t>(m - 1)] == 0) continue;
    // n equals count at the start of each pass, so the second mirror also copies the first image.
    // With both mirrors set, the first pass fills entry 1 and the second entries 2 and 3
    // (0-based).
    for (int j = 1; j <= n; ++j) {
      SegmentOutline copy = outlines[static_cast<std::size_t>(j - 1)];
      // Elements m + 1 and m + 3 (1-based): z of both ends for m = 1, r for m = 2.
      copy[static_cast<std::size_t>(m)] = -copy[static_cast<std::size_t>(m)];
      // Only the two ends are reflected; elements 5 to 8 of an image keep the values of the source
      // outline.
      copy[static_cast<std::size_t>(m + 2)] = -copy[static_cast<std::size_t>(m + 2)];
      outlines[static_cast<std::size_t>(count + j - 1)] = copy;
    }
    count += n;
    n *= 2;
  }
  return count;
}

void PLOT_ELECTRODE(RzDrawing& d, OutlineSet& outlines, const std::array<int, 2>& mirror, int colour,
                    int show_gaps) {
  const int count = UNPACK(outlines, mirror);
  for (int k = 0; k < count; ++k) {
    const SegmentOutline& o = outlines[static_cast<std::size_t>(k)];
    double z1 = o[1], r1 = o[2], z2 = o[3], r2 = o[4];
    if (show_gaps == 1) {
      z1 = (9.0 * z1 + z2) / 10.0;
      z2 = (9.0 * z2 + z1) / 10.0;
      r1 = (9.0 * r1 + r2) / 10.0;
      r2 = (9.0 * r2 + r1) / 10.0;
    }
    d.DRAW_LINE(z1, r1, z2, r2, colour);
  }
}

SegmentOutline segment_outline(const geometry2d::SegmentTable& segments, int i) {
  const geometry2d::SegmentRecord& s = segments[i];
  // The record holds r before z in each pair, the outline z before r.
  return {s(1), s(3), s(2), s(5), s(4), s(7), s(6), s(9), s(8)};
}

void SEGPLOT(RzDrawing& d, const geometry2d::SegmentTable& segments, int count, int draw,
             const std::array<int, 2>& symmetry, int electrode_colour, int show_gaps) {
  if (draw == 0) return;
  // Symmetry comes with the r = 0 axis first, but UNPACK reflects z first, hence the swap.
  const std::array<int, 2> mirror{symmetry[1], symmetry[0]};
  OutlineSet outlines{};
  for (int i = 1; i <= count; ++i) {
    outlines[0] = segment_outline(segments, i);
    PLOT_ELECTRODE(d, outlines, mirror, electrode_colour, show_gaps);
  }
}

void SETUPVIEW(RzDrawing& d, const std::array<double, 4>& field_of_view, const geometry2d::SegmentTable& segments,
               int count, const std::array<int, 2>& symmetry) {
  d.painter().clear();
  d.painter().set_write_mode(gui::WriteMode::normal);
  double r_lo = 0.0, z_lo = 0.0, r_hi = 0.0, z_hi = 0.0;
  // A first value this large is a marker for "no view given", not a coordinate.
  if (std::fabs(field_of_view[0]) >= 1.0e9) {
    // Inverted extremes let the first segment set all four limits, so count must be at least 1.
    z_lo = r_lo = 1.0e10;
    z_hi = r_hi = -1.0e10;
    for (int i = 1; i <= count; ++i) {
      const geometry2d::SegmentRecord& s = segments[i];
      for (int e : {2, 4}) {
        r_lo = std::min(r_lo, s(e));
        r_hi = std::max(r_hi, s(e));
        z_lo = std::min(z_lo, s(e + 1));
        z_hi = std::max(z_hi, s(e + 1));
      }
    }
    // The upper limit alone gives the reach here, which suits segments entered on the positive
    // side.
    if (symmetry[0] != 0) r_lo = -r_hi;
    if (symmetry[1] != 0) z_lo = -z_hi;
  } else {
    r_lo = field_of_view[0];
    z_lo = field_of_view[1];
    r_hi = field_of_view[2];
    z_hi = field_of_view[3];
  }
  d.DEFINE_WINDOW(z_lo, r_lo, z_hi, r_hi, 0.0, 0.0, 1.0, 1.0, 0);
}

void LIMITS(const geometry2d::SegmentTable& segments, int count, const std::array<int, 2>& view_mirror,
            double& r_lo, double& r_hi, double& z_lo, double& z_hi) {
  z_lo = r_lo = 1.0e10;
  z_hi = r_hi = -1.0e10;
  for (int i = 1; i <= count; ++i) {
    const geometry2d::SegmentRecord& s = segments[i];
    for (int e : {2, 4, 6, 8}) {
      r_lo = std::min(r_lo, s(e));
      r_hi = std::max(r_hi, s(e));
      z_lo = std::min(z_lo, s(e + 1));
      z_hi = std::max(z_hi, s(e + 1));
    }
  }
  // The larger magnitude counts, so segments on either side stay in view: r from -3 to 2 becomes
  // -3 to 3.
  if (view_mirror[1] != 0) {
    r_hi = std::max(std::fabs(r_hi), std::fabs(r_lo));
    r_lo = -r_hi;
  }
  if (view_mirror[0] != 0) {
    z_hi = std::max(std::fabs(z_hi), std::fabs(z_lo));
    z_lo = -z_hi;
  }
  double mz = 0.1 * std::fabs(z_hi - z_lo);
  double mr = 0.1 * std::fabs(r_hi - r_lo);
  // The floor gives a flat geometry some height. For a plane at r = 5 with z from 0 to 100, mz is
  // 10 and mr rises from 0 to 0.1, so the view is -10 to 110 by 4.9 to 5.1.
  mz = std::max(mz, 0.01 * mr);
  mr = std::max(mr, 0.01 * mz);
  z_hi += mz;
  z_lo -= mz;
  r_hi += mr;
  r_lo -= mr;
}

void ASPECT_RATIO(std::array<double, 2>& lo_out, std::array<double, 2>& hi_out, const std::array<double, 2>& lo_in,
                  const std::array<double, 2>& hi_in, int& width, int& height, int area_width, int area_height,
                  int screen_height, int keep_aspect) {
  lo_out = lo_in;
  hi_out = hi_in;
  width = area_width;
  height = area_height;
  if (width < 10 || height < 10) {
    height = static_cast<int>(0.7 * screen_height);
    width = height;
  }
  if (keep_aspect == 0) return;
  const double dz = std::fabs(hi_in[0] - lo_in[0]);
  const double dr = std::fabs(hi_in[1] - lo_in[1]);
  const double zc = 0.5 * (lo_in[0] + hi_in[0]);
  const double rc = 0.5 * (lo_in[1] + hi_in[1]);
  const double w = width;
  const double h = height;
  const auto set_r = [&](double extent) {
    lo_out[1] = rc - 0.5 * extent;
    hi_out[1] = rc + 0.5 * extent;
  };
  const auto set_z = [&](double extent) {
    lo_out[0] = zc - 0.5 * extent;
    hi_out[0] = zc + 0.5 * extent;
  };
  // Both branches enlarge the axis that is too short for the area and leave the other alone. A 10
  // x 10 mm view in 400 x 800 pixels has 1 / q = 1 <= 2, so r grows to 20 mm. The limits on q keep
  // 1 / q finite when one extent is zero.
  if (width < height) {
    const double q = std::max(dr > 0.0 ? dz / dr : 1.0e30, 0.001);
    if (1.0 / q <= h / w) {
      set_r(dz * h / w);
    } else {
      set_z(dr * w / h);
    }
  } else {
    const double q = std::max(dz > 0.0 ? dr / dz : 1.0e30, 0.001);
    if (1.0 / q < w / h) {
      set_z(dr * w / h);
    } else {
      set_r(dz * h / w);
    }
  }
}

void RzDrawingWindows::SETUP3VIEW(const std::array<double, 6>& field_of_view) {
  // Loading comes before the set-up so that the SEGPLOT calls that follow take their electrode
  // colour from the reloaded palette.
  if (session_ != nullptr && palette_ != nullptr) LOAD_PALETTE(*session_, *palette_, colours_);
  SETUPVIEW(d_, {field_of_view[0], field_of_view[2], field_of_view[3], field_of_view[5]}, segments_, count_, symmetry_);
}

void RzDrawingWindows::SEGPLOT(int n, int /*window*/, int draw) {
  // Live drawing always uses closed outlines, without gaps, and n rather than the stored total
  // sets how many segments appear.
  plots2d::SEGPLOT(d_, segments_, n, draw, symmetry_, colours_.electrode_colour, 0);
}

}  // namespace tyx::plots2d
