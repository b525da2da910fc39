#include "view3d/view_button_pictures.hpp"

#include <cmath>
#include <vector>

#include "platform/canvas.hpp"

namespace tyx::view3d {

namespace {

enum class Arrow { turn, shift };

constexpr double pi = 3.141592653589793;

// Face and glyph colours of the three states, and whether the border is
// raised (off, on) or sunken (pressed).
struct StateLook {
  gui::Rgb face;
  gui::Rgb glyph;
  bool sunken;
};
constexpr std::array<StateLook, 3> looks{StateLook{{212, 208, 200}, {0, 0, 0}, false},
                                         StateLook{{236, 236, 248}, {0, 0, 170}, false},
                                         StateLook{{160, 160, 160}, {0, 0, 0}, true}};

void border(gui::Canvas& c, bool sunken) {
  const int s = button_picture_side - 1;
  const gui::Rgb light{255, 255, 255};
  const gui::Rgb dark{96, 96, 96};
  const gui::Rgb top_left = sunken ? dark : light;
  const gui::Rgb bottom_right = sunken ? light : dark;
  c.line(0, 0, s, 0, top_left);
  c.line(0, 0, 0, s, top_left);
  c.line(0, s, s, s, bottom_right);
  c.line(s, 0, s, s, bottom_right);
}

// A filled arrow head at `tip`, pointing along the unit vector (ux, uy).
void head(gui::Canvas& c, double tx, double ty, double ux, double uy, gui::Rgb colour) {
  const double length = 5.0;
  const double half = 3.5;
  const double bx = tx - length * ux;
  const double by = ty - length * uy;
  const std::vector<gui::Point> p{{static_cast<int>(std::lround(tx)), static_cast<int>(std::lround(ty))},
                                  {static_cast<int>(std::lround(bx - half * uy)), static_cast<int>(std::lround(by + half * ux))},
                                  {static_cast<int>(std::lround(bx + half * uy)), static_cast<int>(std::lround(by - half * ux))}};
  c.fill_polygon(p, colour);
}

// A curved arrow around the upper middle of the picture: an arc of three
// quarters of a turn, its head anticlockwise for + and clockwise for -.
void turn_arrow(gui::Canvas& c, int sign, int dx, int dy, gui::Rgb colour) {
  const double cx = 16.0 + dx;
  const double cy = 9.0 + dy;
  const double r = 6.5;
  // Screen rows grow downward: anticlockwise on the screen is a falling angle.
  const double start = sign > 0 ? 0.25 * pi : 0.75 * pi;
  const double sweep = (sign > 0 ? -1.0 : 1.0) * 1.5 * pi;
  std::vector<gui::Point> arc;
  const int n = 24;
  for (int k = 0; k <= n; ++k) {
    const double a = start + sweep * k / n;
    arc.push_back({static_cast<int>(std::lround(cx + r * std::cos(a))), static_cast<int>(std::lround(cy - r * std::sin(a)))});
  }
  c.polyline(arc, colour);
  const double end = start + sweep;
  // The tangent at the end, in the direction of travel.
  const double s = sweep > 0 ? 1.0 : -1.0;
  const double ux = -std::sin(end) * s;
  const double uy = -std::cos(end) * s;
  head(c, cx + r * std::cos(end) + 2.0 * ux, cy - r * std::sin(end) + 2.0 * uy, ux, uy, colour);
}

// A straight arrow across the upper middle, to the left for - and to the
// right for +.
void shift_arrow(gui::Canvas& c, int sign, int dx, int dy, gui::Rgb colour) {
  const int y = 8 + dy;
  const int left = 6 + dx;
  const int right = 25 + dx;
  c.line(left, y, right, y, colour);
  c.line(left, y + 1, right, y + 1, colour);
  if (sign > 0) {
    head(c, right + 3.0, y + 0.5, 1.0, 0.0, colour);
  } else {
    head(c, left - 3.0, y + 0.5, -1.0, 0.0, colour);
  }
}

std::array<gui::Image, 3> pictures(Arrow arrow, const std::string& label, int sign) {
  std::array<gui::Image, 3> out;
  for (std::size_t s = 0; s < looks.size(); ++s) {
    const StateLook& look = looks[s];
    gui::Canvas c(button_picture_side, button_picture_side);
    c.clear(look.face);
    // A pressed button's picture moves down and right by a pixel.
    const int d = look.sunken ? 1 : 0;
    if (arrow == Arrow::turn) {
      turn_arrow(c, sign, d, d, look.glyph);
    } else {
      shift_arrow(c, sign, d, d, look.glyph);
    }
    c.text(label, 8 + d, 16 + d, look.glyph, gui::TextFont{.size_px = 12.0, .bold = true});
    border(c, look.sunken);
    out[s] = c.image();
  }
  return out;
}

}  // namespace

std::string rotate_button_label(int k) {
  static constexpr std::array<const char*, 6> labels{"z+", "x-", "z-", "y-", "x+", "y+"};
  return k >= 1 && k <= 6 ? labels[static_cast<std::size_t>(k - 1)] : "";
}

std::string shift_button_label(char axis, int sign) { return std::string(1, axis) + (sign > 0 ? "+" : "-"); }

std::array<gui::Image, 3> rotate_button_pictures(int k) {
  const std::string label = rotate_button_label(k);
  return pictures(Arrow::turn, label, label.size() == 2 && label[1] == '+' ? 1 : -1);
}

std::array<gui::Image, 3> shift_button_pictures(char axis, int sign) {
  return pictures(Arrow::shift, shift_button_label(axis, sign), sign);
}

}  // namespace tyx::view3d
