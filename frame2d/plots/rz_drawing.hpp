// The Graphics window of tyx2d: the mapping of the r-z (x-z) plane onto the
// pixels of the drawing area, the primitives every 2D plot draws with, the
// drawing of the segments with their mirror images, and the choice of the
// visible rectangle.
//
// The horizontal axis is z and the vertical axis r (x in planar symmetry),
// both in mm. A world point (x, y) = (z, r) lands on the real pixel position
//   SCALEX = ((x - x_min) scale_x + left) width,
//   SCALEY = ((y - y_min) scale_y + bottom) height   (upward from the bottom)
// and on the pixel column trunc(SCALEX), row height_px - trunc(SCALEY) (row 0
// is the top edge). Positions beyond the 16-bit range of the platform's
// pixel coordinates saturate. Lines are clipped to the world rectangle;
// rectangles, dots and texts are not. Colours are palette indices of the VGA
// colour set: 0..15 for objects, 32..45 for the bands of the colour maps.
#pragma once

#include <array>
#include <string_view>

#include "frame2d/plots/palette2d.hpp"
#include "geometry2d/segment_table.hpp"
#include "platform/canvas.hpp"
#include "records3d/drawing_windows.hpp"

namespace tyx::plots2d {

// The display colour of a palette index of the VGA colour set (black for an
// index outside 0..15 and 32..45).
gui::Rgb vga_rgb(int index);

// Where the primitives go: the Graphics window's canvas, a print page, or a
// recorder in the tests. Pixel coordinates as the platform takes them.
class Painter {
 public:
  virtual ~Painter() = default;
  virtual void line(int x1, int y1, int x2, int y2, int colour) = 0;
  virtual void rectangle(int x1, int y1, int x2, int y2, int colour) = 0;
  virtual void fill_rectangle(int x1, int y1, int x2, int y2, int colour) = 0;
  virtual void ellipse(int x, int y, int rx, int ry, int colour, bool fill) = 0;
  virtual void text(std::string_view s, int x, int y, int colour) = 0;
  virtual void clear() = 0;
  virtual void set_write_mode(gui::WriteMode mode) = 0;
};

// A painter on a canvas, in the VGA colours.
class CanvasPainter final : public Painter {
 public:
  explicit CanvasPainter(gui::Canvas& canvas) : canvas_(canvas) {}
  void line(int x1, int y1, int x2, int y2, int colour) override;
  void rectangle(int x1, int y1, int x2, int y2, int colour) override;
  void fill_rectangle(int x1, int y1, int x2, int y2, int colour) override;
  void ellipse(int x, int y, int rx, int ry, int colour, bool fill) override;
  void text(std::string_view s, int x, int y, int colour) override;
  void clear() override { canvas_.clear(); }
  void set_write_mode(gui::WriteMode mode) override { canvas_.set_write_mode(mode); }
  gui::Canvas& canvas() { return canvas_; }

 private:
  gui::Canvas& canvas_;
};

// The mapping of the Graphics window.
struct GraphicsWindow {
  std::array<double, 4> viewport{0.0, 0.0, 1.0, 1.0};  // left, bottom, right, top (fractions)
  double scale_x = 0.0;
  double scale_y = 0.0;
  std::array<double, 2> world_min{0.0, 0.0};  // x_min, y_min
  std::array<double, 2> world_max{1.0, 1.0};  // x_max, y_max
  double width = 0.0;   // width_px and height_px when the mapping was defined
  double height = 0.0;
  int width_px = 800;
  int height_px = 800;
};

// The four values of a segment outline: type, first end (z, r), second end,
// centre of curvature, mid-point of the chord (x = z, y = r).
using SegmentOutline = std::array<double, 9>;
using OutlineSet = std::array<SegmentOutline, 4>;

// The primitives on one painter with one mapping. Nothing here allocates.
class RzDrawing {
 public:
  RzDrawing(GraphicsWindow& window, Painter& painter) : g_(window), p_(&painter) {}

  GraphicsWindow& graphics() { return g_; }
  Painter& painter() { return *p_; }
  void set_painter(Painter& painter) { p_ = &painter; }

  void DEFINE_WINDOW(double x_min, double y_min, double x_max, double y_max, double left, double bottom,
                     double right, double top, int frame);
  double SCALEX(double x) const;
  double SCALEY(double y) const;
  int column(double x) const;  // trunc(SCALEX), saturated to 16 bits
  int row(double y) const;     // height_px - trunc(SCALEY), saturated

  void DRAW_LINE(double x1, double y1, double x2, double y2, int colour);
  void DRAW_RECTANGLE(double x1, double y1, double x2, double y2, int colour, int fill);
  void CIRCLE(double x, double y, double radius, int fill);
  void DRAW_TEXT(std::string_view text, double x, double y, int colour, int world);

 private:
  GraphicsWindow& g_;
  Painter* p_;
};

// Fills outlines 2..4 with the mirror images of outline 1 (mirror pair z
// first, then r) and returns how many outlines are valid: 1, 2 or 4.
int UNPACK(OutlineSet& outlines, const std::array<int, 2>& mirror);

// Draws one segment and its mirror images as straight lines between the
// ends, shortened to leave gaps when `show_gaps` is 1.
void PLOT_ELECTRODE(RzDrawing& d, OutlineSet& outlines, const std::array<int, 2>& mirror, int colour,
                    int show_gaps);

// The outline of record i of the segment table (coordinate pairs swapped).
SegmentOutline segment_outline(const geometry2d::SegmentTable& segments, int i);

// Draws segments 1..count with their mirror images in the electrode colour
// when `draw` is non-zero. `symmetry` is the pair r = 0 (x = 0) axis first,
// z = 0 plane second.
void SEGPLOT(RzDrawing& d, const geometry2d::SegmentTable& segments, int count, int draw,
             const std::array<int, 2>& symmetry, int electrode_colour, int show_gaps);

// Clears the area and defines the mapping of the run's live drawing: the
// field of view (r_lo, z_lo, r_hi, z_hi), or the segment ends when its first
// value is 1e9 or more in magnitude (made symmetric for the reflection
// symmetries, r = 0 axis first).
void SETUPVIEW(RzDrawing& d, const std::array<double, 4>& field_of_view, const geometry2d::SegmentTable& segments,
               int count, const std::array<int, 2>& symmetry);

// The extent of segments 1..count (all four coordinate pairs of each record)
// with 10 per cent margins; `view_mirror` is z = 0 plane first, r = 0 axis
// second.
void LIMITS(const geometry2d::SegmentTable& segments, int count, const std::array<int, 2>& view_mirror,
            double& r_lo, double& r_hi, double& z_lo, double& z_hi);

// Copies the rectangle in (z, r) pairs and, with `keep_aspect`, widens one
// axis about its centre to the shape of the area. The area is area_width x
// area_height, or a square of trunc(0.7 screen_height) when either is below
// 10 pixels; it is returned in width and height.
void ASPECT_RATIO(std::array<double, 2>& lo_out, std::array<double, 2>& hi_out, const std::array<double, 2>& lo_in,
                  const std::array<double, 2>& hi_in, int& width, int& height, int area_width, int area_height,
                  int screen_height, int keep_aspect);

// The run's drawing interface on the one r-z window: the ray tracer draws
// its steps with DRAW_LINE (x = z, y = r). The 3D-shaped set-up calls take
// the field of view as minimum (r, -, z) then maximum (r, -, z), the middle
// values unused, and the segments of the run given at construction.
// SETUP3VIEW loads colour2d.def first (when a session and a palette record
// are given), as the run's set-up of the view does before each pass.
class RzDrawingWindows final : public DrawingWindows {
 public:
  RzDrawingWindows(RzDrawing& drawing, const geometry2d::SegmentTable& segments, const int& segment_total,
                   std::array<int, 2> symmetry, WorkingColours& colours, Session* session = nullptr,
                   PaletteSettings* palette = nullptr)
      : d_(drawing), segments_(segments), count_(segment_total), symmetry_(symmetry), colours_(colours),
        session_(session), palette_(palette) {}
  bool SELECT_WINDOW(int w) override { return w == 1; }
  void DRAW_LINE(double x1, double y1, double x2, double y2, int colour) override {
    d_.DRAW_LINE(x1, y1, x2, y2, colour);
  }
  void SETUP3VIEW(const std::array<double, 6>& field_of_view) override;
  void SEGPLOT(int n, int window, int draw) override;

 private:
  RzDrawing& d_;
  const geometry2d::SegmentTable& segments_;
  const int& count_;
  std::array<int, 2> symmetry_;
  WorkingColours& colours_;
  Session* session_;
  PaletteSettings* palette_;
};

}  // namespace tyx::plots2d
