// The drawing windows of the Graphics window and the primitives every plot
// draws with.
//
// The drawing area (the Graphics window's region, or a print page) holds up
// to three drawing windows. Each shows a rectangle of world coordinates (mm
// in the two axes of a projection) placed at fractions 0..1 of the area
// (left and right from the left edge, bottom and top from the bottom edge).
// A world point (x, y) of the selected window maps to the real pixel
// position
//   px = (left + (x - xmin) sx) (W - 1),   py = (bottom + (y - ymin) sy) (H - 1)
// with sx = (right - left) / (xmax - xmin), sy = (top - bottom) / (ymax - ymin)
// and W - 1, H - 1 as they were when the window was last defined. Pixels are
// the truncated positions; rows count down from the top, so a line end or a
// polygon corner lands in row H - trunc(py) and a rectangle corner in row
// H - trunc(py) - 1. The world corner (xmin, ymin) of a window at the
// bottom-left of the area is thus column 0, row H (just below the area) for a
// line and row H - 1 for a rectangle.
//
// Lines are clipped to the selected window's world rectangle; polygon
// corners are limited to the area; circles that do not fit are not drawn;
// rectangles and texts go to the area as they are. Colours are colour
// numbers of the colour table (`MY_RGB`).
#pragma once

#include <array>
#include <string_view>

#include "geometry3d/segment_tables.hpp"
#include "platform/canvas.hpp"
#include "plots3d/colour_table.hpp"
#include "records3d/drawing_windows.hpp"
#include "records3d/palette_records.hpp"

namespace tyx::plots3d {

inline constexpr int max_drawing_windows = 3;

// One drawing window: its world ranges, placement and scales.
struct DrawingWindow {
  double xmin = 0.0;
  double xmax = 0.0;
  double ymin = 0.0;
  double ymax = 0.0;
  double left = 0.0;  // placement, fractions of the area
  double bottom = 0.0;
  double right = 0.0;
  double top = 0.0;
  double sx = 0.0;  // fractions of the area per mm
  double sy = 0.0;
  int defined = 0;  // w once window w has been defined; never cleared
};

// The drawing part of the Graphics window: one per program.
struct GraphicsWindow {
  std::array<DrawingWindow, max_drawing_windows> windows{};
  int selected = 1;
  int area_width = 0;  // pixels of the drawing area in use
  int area_height = 0;
  double width_less_one = 0.0;  // W - 1 and H - 1 taken at the last definition
  double height_less_one = 0.0;
  int mouse_callback_off = 0;  // 1: the Graphics window's mouse call-back ignores the mouse

  DrawingWindow& window(int w) { return windows[static_cast<std::size_t>(w - 1)]; }
  const DrawingWindow& window(int w) const { return windows[static_cast<std::size_t>(w - 1)]; }
};

// The primitives on one drawing area. Making one takes the area's size as
// the size of the drawing area in use.
class Drawing {
 public:
  Drawing(GraphicsWindow& window, gui::Canvas& canvas, const RgbColourTable& rgb, RayColours& colours);

  gui::Canvas& canvas() { return canvas_; }
  GraphicsWindow& graphics() { return g_; }
  const RgbColourTable& rgb() const { return rgb_; }
  RayColours& colours() { return colours_; }

  // Defines window w (1..3) and selects it; with `frame` non-zero draws its
  // outline in the border colour. A window number outside 1..3 is a
  // programming error ("Internal error, iw>3").
  void DEFINE_WINDOW(int w, double xmin, double xmax, double ymin, double ymax, double left, double bottom,
                     double right, double top, int frame, int border_colour);
  // Selects window w; true when it has been defined.
  bool SELECT_WINDOW(int w);

  // Real pixel positions of the selected window: across from the left edge,
  // up from the bottom edge.
  double SCALEX(double x) const;
  double SCALEY(double y) const;
  // World coordinates of pixel (ix, iy), row counted from the top.
  void AXIS_COORD(int ix, int iy, double& x, double& y) const;

  void DRAW_LINE(double x1, double y1, double x2, double y2, int colour);
  void DRAW_RECTANGLE(double x1, double y1, double x2, double y2, int colour, int fill);
  // n (at most 5) corners; with `fill` the polygon is filled in `colour`,
  // then the open polyline through the corners is drawn in the line colour.
  void POLYLINEX(const double* x, const double* y, int n, int colour, int fill);
  // A black circle of world radius r (scaled horizontally) around (x, y).
  void CIRCLE(double x, double y, double r, int fill);
  // Text at world position (x, y) (`world` non-zero) or at fractions of the
  // whole area; its top-left corner is at the pixel.
  void DRAW_TEXT(std::string_view text, double x, double y, int colour, int world);

 private:
  GraphicsWindow& g_;
  gui::Canvas& canvas_;
  const RgbColourTable& rgb_;
  RayColours& colours_;
};

// Region code of a point against a rectangle: 8 left of it, 4 right, 2
// below, 1 above, added; 0 inside or on the border.
int CODECHECK(double x, double y, double xmin, double xmax, double ymin, double ymax);

// Cohen-Sutherland clipping of the segment (x1, y1)-(x2, y2) to the
// rectangle: `visible` 'Y' with the visible part in (cx1, cy1)-(cx2, cy2),
// 'N' when the segment lies wholly outside.
void CLIP(double xmin, double xmax, double ymin, double ymax, double x1, double y1, double x2, double y2,
          double& cx1, double& cy1, double& cx2, double& cy2, char& visible);

// The default field of view of the first n segments: their corners' box,
// made symmetric about the planes of reflection symmetry (`symmetry`: planes
// x = 0, y = 0, z = 0, x = y; non-zero present), flat axes widened, and then
// a cube of side 1.2 times the largest extent around the box's middle.
void LIMITS(int n, const SegmentTable& segments, const std::array<int, 4>& symmetry, double& xmin, double& xmax,
            double& ymin, double& ymax, double& zmin, double& zmax);

// Equal scales. lo, hi, inlo, inhi are ranges by axis (index 0 x, 1 y, 2 z);
// h and v the axes (1..3) shown across and up. The area size is `area_width`
// x `area_height`, or trunc(0.7 x screen height) both ways when either is
// below 10 pixels; it is returned in width and height. lo, hi become inlo,
// inhi; with `equal_scales` one of the two shown axes is widened about its
// centre so that both get the same scale on the area.
void ASPECT_RATIO(std::array<double, 3>& lo, std::array<double, 3>& hi, const std::array<double, 3>& inlo,
                  const std::array<double, 3>& inhi, int h, int v, int& width, int& height, int area_width,
                  int area_height, int screen_height, int equal_scales);

// The Graphics window's mouse call-back ignores the mouse (off) or acts (on).
void DISABLE_DW_CALLBACK(GraphicsWindow& g);
void ENABLE_DW_CALLBACK(GraphicsWindow& g);

}  // namespace tyx::plots3d
