// A drawing area of pixels: the surface behind every graphics region of the
// window layer, behind the batch pictures and behind print jobs.
//
// Coordinates are integer pixels, column x from the left, row y downward from
// the top (row 0). Lines are one pixel wide and include both end pixels;
// rectangles include both corner pixels; shapes are drawn without smoothing,
// so every pixel is either drawn or not. In exclusive-or mode a shape flips
// the colour bits of the pixels it covers, so drawing it twice restores the
// picture (used for the read-out box and the rubber band).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/image.hpp"

namespace tyx::gui {

enum class WriteMode { normal, exclusive_or };

struct TextFont {
  double size_px = 13.0;  // height of the font in pixels
  bool bold = false;
};

class Canvas {
 public:
  // An image drawing area of width x height pixels, cleared to white.
  Canvas(int width, int height);
  ~Canvas();
  Canvas(Canvas&&) noexcept;
  Canvas& operator=(Canvas&&) noexcept;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int width() const;
  int height() const;
  // New size; the part of the picture that still fits is kept, the rest is
  // white.
  void resize(int width, int height);

  void clear(Rgb c = colour::white);
  void set_write_mode(WriteMode mode);
  WriteMode write_mode() const;

  void line(int x1, int y1, int x2, int y2, Rgb c);
  void polyline(std::span<const Point> points, Rgb c);
  void rectangle(int x1, int y1, int x2, int y2, Rgb c);
  void fill_rectangle(int x1, int y1, int x2, int y2, Rgb c);
  void fill_polygon(std::span<const Point> points, Rgb c);
  // Ellipse centred on (cx, cy) with horizontal radius rx, vertical radius ry.
  void ellipse(int cx, int cy, int rx, int ry, Rgb c);
  void fill_ellipse(int cx, int cy, int rx, int ry, Rgb c);
  // Text whose top-left corner is at (x, y); shown literally.
  void text(std::string_view s, int x, int y, Rgb c, TextFont font = {});
  // Copies a picture with its top-left corner at (x, y), pixel for pixel.
  void draw_image(const Image& image, int x, int y);

  // The colour of one pixel (white outside the area and on print pages).
  Rgb pixel(int x, int y) const;
  Image image() const;
  // The pixels of the rectangle with corners (x1, y1) and (x2, y2), both
  // included: corners (0, 0) and (800, 800) give 801 x 801 pixels. Parts
  // outside the area are white.
  Image copy_area(int x1, int y1, int x2, int y2) const;

  // True once after any drawing since the last call (the windows use it to
  // know which regions to show again).
  bool take_changed();

  // The surface as 32-bit pixels 0x00RRGGBB, `stride()` bytes per row (for
  // the window glue that shows it).
  const unsigned char* pixels() const;
  int stride() const;

  struct Impl;
  explicit Canvas(std::unique_ptr<Impl> impl);  // used by print jobs
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tyx::gui
