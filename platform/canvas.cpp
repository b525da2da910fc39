/*
 * Draws shapes, text and pictures through cairo onto a surface held by the implementation object.
 * Shapes build a path and hand it to one shared routine, which paints it directly or, in
 * exclusive-or mode on an image, finds the covered pixels on a mask and flips their bits. Text,
 * pictures and clearing bypass that routine, so the write mode does not affect them. Drawing
 * raises a changed flag, which one call reads and resets. Code that touches raw pixels flushes the
 * surface first and marks it dirty after writing.
 */
#include "platform/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/canvas_impl.hpp"

namespace tyx::gui {

namespace {

constexpr double two_pi = 6.283185307179586;

void set_colour(cairo_t* cr, Rgb c) {
  cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

cairo_surface_t* new_image_surface(int w, int h) {
  return cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(w, 1), std::max(h, 1));
}

// A path builder and whether the path is stroked (outline) or filled.
using PathBuilder = std::function<void(cairo_t*)>;

}  // namespace

Canvas::Impl::~Impl() {
  release_mask();
  if (cr) cairo_destroy(cr);
  if (surface) cairo_surface_destroy(surface);
}

// Clearing the pointer lets the next exclusive-or shape create a new mask.
void Canvas::Impl::release_mask() {
  if (mask) cairo_surface_destroy(mask);
  mask = nullptr;
}

// Square caps extend a stroke half a pixel past its ends, so a line between pixel centres covers
// both end pixels. The mask context in draw_shape repeats these settings; change both together, or
// the two write modes will cover different pixels.
void Canvas::Impl::set_up_context() {
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 1.0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
}

namespace {

// Draws one shape in colour c, honouring the write mode of the canvas.
void draw_shape(Canvas::Impl& d, const PathBuilder& path, bool fill, Rgb c) {
  d.changed = true;
  // A canvas that is not an image has no pixel data to flip, so exclusive-or falls back to plain
  // painting.
  if (d.mode == WriteMode::normal || !d.is_image) {
    set_colour(d.cr, c);
    path(d.cr);
    if (fill) {
      cairo_fill(d.cr);
    } else {
      cairo_stroke(d.cr);
    }
    return;
  }
  // Exclusive-or: find the pixels the shape covers on a mask, then flip the
  // colour bits of those pixels.
  if (!d.mask) d.mask = cairo_image_surface_create(CAIRO_FORMAT_A8, d.width, d.height);
  cairo_t* m = cairo_create(d.mask);
  // The mask is reused between shapes, so the previous shape must be wiped before this one is
  // drawn.
  cairo_set_operator(m, CAIRO_OPERATOR_CLEAR);
  cairo_paint(m);
  cairo_set_operator(m, CAIRO_OPERATOR_SOURCE);
  cairo_set_antialias(m, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(m, 1.0);
  cairo_set_line_cap(m, CAIRO_LINE_CAP_SQUARE);
  cairo_set_line_join(m, CAIRO_LINE_JOIN_MITER);
  cairo_set_fill_rule(m, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_source_rgba(m, 0, 0, 0, 1);
  path(m);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (fill) {
    // Extents are taken before filling or stroking, because both of those consume the path.
    cairo_fill_extents(m, &x1, &y1, &x2, &y2);
    cairo_fill(m);
  } else {
    cairo_stroke_extents(m, &x1, &y1, &x2, &y2);
    cairo_stroke(m);
  }
  cairo_destroy(m);
  cairo_surface_flush(d.mask);
  cairo_surface_flush(d.surface);
  // Limits the scan to the shape's box, widened by one pixel and clipped to the surface: extents
  // 10.5 to 20.5 scan columns 9 to 22.
  const int ix1 = std::max(0, static_cast<int>(std::floor(x1)) - 1);
  const int iy1 = std::max(0, static_cast<int>(std::floor(y1)) - 1);
  const int ix2 = std::min(d.width - 1, static_cast<int>(std::ceil(x2)) + 1);
  const int iy2 = std::min(d.height - 1, static_cast<int>(std::ceil(y2)) + 1);
  const unsigned char* mdata = cairo_image_surface_get_data(d.mask);
  const int mstride = cairo_image_surface_get_stride(d.mask);
  unsigned char* data = cairo_image_surface_get_data(d.surface);
  const int stride = cairo_image_surface_get_stride(d.surface);
  // Same layout as a surface pixel. White over red gives 0xFF0000 ^ 0xFFFFFF = 0x00FFFF, and a
  // second pass restores red; black changes nothing.
  const std::uint32_t bits = (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
  for (int y = iy1; y <= iy2; ++y) {
    for (int x = ix1; x <= ix2; ++x) {
      if (mdata[y * mstride + x] < 128) continue;
      std::uint32_t p;
      std::memcpy(&p, data + y * stride + 4 * x, 4);
      p ^= bits;
      std::memcpy(data + y * stride + 4 * x, &p, 4);
    }
  }
  // Tells cairo that the pixels were changed behind its back.
  cairo_surface_mark_dirty(d.surface);
}

std::unique_ptr<Canvas::Impl> new_image_impl(int w, int h) {
  auto d = std::make_unique<Canvas::Impl>();
  d->width = std::max(w, 1);
  d->height = std::max(h, 1);
  d->surface = new_image_surface(d->width, d->height);
  d->cr = cairo_create(d->surface);
  d->set_up_context();
  // A new cairo image surface is all zero, which is black in this format, so it is painted white.
  cairo_set_source_rgb(d->cr, 1, 1, 1);
  cairo_paint(d->cr);
  return d;
}

}  // namespace

Canvas::Canvas(int width, int height) : impl_(new_image_impl(width, height)) {}
Canvas::Canvas(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Canvas::~Canvas() = default;
Canvas::Canvas(Canvas&&) noexcept = default;
Canvas& Canvas::operator=(Canvas&&) noexcept = default;

int Canvas::width() const { return impl_->width; }
int Canvas::height() const { return impl_->height; }

void Canvas::resize(int width, int height) {
  if (!impl_->is_image) return;
  width = std::max(width, 1);
  height = std::max(height, 1);
  // An unchanged size keeps the surface and does not raise the changed flag.
  if (width == impl_->width && height == impl_->height) return;
  auto fresh = new_image_impl(width, height);
  // The replacement starts with its own state, so the write mode has to be carried over. Going
  // from 100 x 50 to 80 x 60 copies 80 x 50 pixels and leaves rows 50 to 59 white. Pointers
  // obtained earlier from pixels() are invalid afterwards.
  fresh->mode = impl_->mode;
  cairo_set_source_surface(fresh->cr, impl_->surface, 0, 0);
  cairo_rectangle(fresh->cr, 0, 0, std::min(width, impl_->width), std::min(height, impl_->height));
  cairo_fill(fresh->cr);
  impl_ = std::move(fresh);
  impl_->changed = true;
}

void Canvas::clear(Rgb c) {
  cairo_save(impl_->cr);
  set_colour(impl_->cr, c);
  cairo_rectangle(impl_->cr, 0, 0, impl_->width, impl_->height);
  cairo_fill(impl_->cr);
  cairo_restore(impl_->cr);
  impl_->changed = true;
}

void Canvas::set_write_mode(WriteMode mode) { impl_->mode = mode; }
WriteMode Canvas::write_mode() const { return impl_->mode; }

void Canvas::line(int x1, int y1, int x2, int y2, Rgb c) {
  if (x1 == x2 && y1 == y2) {
    fill_rectangle(x1, y1, x1, y1, c);
    return;
  }
  draw_shape(*impl_, [=](cairo_t* cr) {
    // Column 3 spans 3.0 to 4.0, so its centre is 3.5; a one-pixel pen centred there covers just
    // that column.
    cairo_move_to(cr, x1 + 0.5, y1 + 0.5);
    cairo_line_to(cr, x2 + 0.5, y2 + 0.5);
  }, false, c);
}

void Canvas::polyline(std::span<const Point> points, Rgb c) {
  if (points.empty()) return;
  if (points.size() == 1) {
    fill_rectangle(points[0].x, points[0].y, points[0].x, points[0].y, c);
    return;
  }
  std::vector<Point> pts(points.begin(), points.end());
  // All segments form one path, so in exclusive-or mode a pixel shared by two segments flips once,
  // not twice.
  draw_shape(*impl_, [pts](cairo_t* cr) {
    cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
    for (std::size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x + 0.5, pts[i].y + 0.5);
  }, false, c);
}

void Canvas::rectangle(int x1, int y1, int x2, int y2, Rgb c) {
  const int xa = std::min(x1, x2), xb = std::max(x1, x2);
  const int ya = std::min(y1, y2), yb = std::max(y1, y2);
  if (xa == xb || ya == yb) {
    fill_rectangle(xa, ya, xb, yb, c);
    return;
  }
  draw_shape(*impl_, [=](cairo_t* cr) {
    // The outline runs through pixel centres: corners (2, 2) and (5, 4) give a 3 x 2 path that
    // touches 4 x 3 pixels.
    cairo_rectangle(cr, xa + 0.5, ya + 0.5, xb - xa, yb - ya);
  }, false, c);
}

void Canvas::fill_rectangle(int x1, int y1, int x2, int y2, Rgb c) {
  const int xa = std::min(x1, x2), xb = std::max(x1, x2);
  const int ya = std::min(y1, y2), yb = std::max(y1, y2);
  draw_shape(*impl_, [=](cairo_t* cr) {
    // Fills follow pixel edges instead of centres, hence the + 1: columns 2 to 5 make a width of
    // 4.
    cairo_rectangle(cr, xa, ya, xb - xa + 1, yb - ya + 1);
  }, true, c);
}

void Canvas::fill_polygon(std::span<const Point> points, Rgb c) {
  // Two points become a line, one becomes a pixel, and none draws nothing.
  if (points.size() < 3) {
    polyline(points, c);
    return;
  }
  std::vector<Point> pts(points.begin(), points.end());
  draw_shape(*impl_, [pts](cairo_t* cr) {
    cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
    for (std::size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x + 0.5, pts[i].y + 0.5);
    cairo_close_path(cr);
  }, true, c);
}

namespace {

// Scales a unit circle into the ellipse. The transformation is restored before the caller strokes,
// so the pen keeps an even width. Neither radius may be zero, as cairo cannot use a singular
// scale.
void ellipse_path(cairo_t* cr, double cx, double cy, double rx, double ry) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, two_pi);
  cairo_close_path(cr);
  cairo_restore(cr);
}

}  // namespace

void Canvas::ellipse(int cx, int cy, int rx, int ry, Rgb c) {
  rx = std::abs(rx);
  ry = std::abs(ry);
  // A flat ellipse becomes a line: rx = 0 and ry = 5 draws from cy - 5 to cy + 5.
  if (rx == 0 || ry == 0) {
    line(cx - rx, cy - ry, cx + rx, cy + ry, c);
    return;
  }
  draw_shape(*impl_, [=](cairo_t* cr) { ellipse_path(cr, cx + 0.5, cy + 0.5, rx, ry); }, false, c);
}

void Canvas::fill_ellipse(int cx, int cy, int rx, int ry, Rgb c) {
  rx = std::abs(rx);
  ry = std::abs(ry);
  draw_shape(*impl_, [=](cairo_t* cr) {
    // The extra half reaches the outer edges of the end pixels: cx = 10, rx = 3 spans 7 to 14,
    // columns 7 to 13. It also keeps zero radii drawable.
    ellipse_path(cr, cx + 0.5, cy + 0.5, rx + 0.5, ry + 0.5);
  }, true, c);
}

void Canvas::text(std::string_view s, int x, int y, Rgb c, TextFont font) {
  if (s.empty()) return;
  const std::string str(s);
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  // Only text is smoothed; the restore below brings back the unsmoothed setting for shapes.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                         font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, font.size_px);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  set_colour(cr, c);
  // Cairo places text by its baseline, so the ascent is added to make y the top.
  cairo_move_to(cr, x, y + fe.ascent);
  cairo_show_text(cr, str.c_str());
  cairo_restore(cr);
  impl_->changed = true;
}

void Canvas::draw_image(const Image& image, int x, int y) {
  if (image.empty()) return;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int row = 0; row < image.height; ++row) {
    for (int col = 0; col < image.width; ++col) {
      const Rgb p = image.pixel(col, row);
      const std::uint32_t v = (std::uint32_t{p.r} << 16) | (std::uint32_t{p.g} << 8) | p.b;
      std::memcpy(data + row * stride + 4 * col, &v, 4);
    }
  }
  cairo_surface_mark_dirty(s);
  cairo_save(impl_->cr);
  cairo_set_source_surface(impl_->cr, s, x, y);
  cairo_pattern_set_filter(cairo_get_source(impl_->cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(impl_->cr, x, y, image.width, image.height);
  cairo_fill(impl_->cr);
  cairo_restore(impl_->cr);
  cairo_surface_destroy(s);
  impl_->changed = true;
}

Rgb Canvas::pixel(int x, int y) const {
  if (!impl_->is_image || x < 0 || y < 0 || x >= impl_->width || y >= impl_->height) return colour::white;
  cairo_surface_flush(impl_->surface);
  const unsigned char* data = cairo_image_surface_get_data(impl_->surface);
  const int stride = cairo_image_surface_get_stride(impl_->surface);
  std::uint32_t p;
  std::memcpy(&p, data + y * stride + 4 * x, 4);
  return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)};
}

Image Canvas::image() const { return copy_area(0, 0, impl_->width - 1, impl_->height - 1); }

Image Canvas::copy_area(int x1, int y1, int x2, int y2) const {
  const int xa = std::min(x1, x2), xb = std::max(x1, x2);
  const int ya = std::min(y1, y2), yb = std::max(y1, y2);
  // The result keeps the requested size while reading is clipped to the surface: x from -2 to 3
  // gives 6 columns, with surface column 0 landing in column 2.
  Image out(xb - xa + 1, yb - ya + 1);
  if (!impl_->is_image) return out;
  cairo_surface_flush(impl_->surface);
  const unsigned char* data = cairo_image_surface_get_data(impl_->surface);
  const int stride = cairo_image_surface_get_stride(impl_->surface);
  for (int y = std::max(ya, 0); y <= std::min(yb, impl_->height - 1); ++y) {
    for (int x = std::max(xa, 0); x <= std::min(xb, impl_->width - 1); ++x) {
      std::uint32_t p;
      std::memcpy(&p, data + y * stride + 4 * x, 4);
      out.set_pixel(x - xa, y - ya,
                    {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                     static_cast<std::uint8_t>(p)});
    }
  }
  return out;
}

// A second call with no drawing in between returns false, so one caller's reading hides the change
// from another.
bool Canvas::take_changed() {
  const bool c = impl_->changed;
  impl_->changed = false;
  return c;
}

const unsigned char* Canvas::pixels() const {
  if (!impl_->is_image) return nullptr;
  // Completes pending drawing before the memory is handed out. The surface still owns that memory.
  cairo_surface_flush(impl_->surface);
  return cairo_image_surface_get_data(impl_->surface);
}

int Canvas::stride() const {
  return impl_->is_image ? cairo_image_surface_get_stride(impl_->surface) : 0;
}

}  // namespace tyx::gui
