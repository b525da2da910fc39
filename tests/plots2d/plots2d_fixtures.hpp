// Fixtures of the plots tests: a painter that records the primitives in
// pixels, segment tables written by hand, and the analytic field between two
// coaxial cylinders.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "frame2d/plots/plot_state2d.hpp"
#include "frame2d/plots/rz_drawing.hpp"
#include "frame2d/plots/rz_view.hpp"

namespace tyx::plots2d::test {

struct Primitive {
  char kind;  // 'l' line, 'r' rectangle, 'f' filled rectangle, 'e' ellipse, 'E' filled ellipse, 't' text
  int x1, y1, x2, y2, colour;
};

class RecordingPainter final : public Painter {
 public:
  void line(int x1, int y1, int x2, int y2, int colour) override { items.push_back({'l', x1, y1, x2, y2, colour}); }
  void rectangle(int x1, int y1, int x2, int y2, int colour) override { items.push_back({'r', x1, y1, x2, y2, colour}); }
  void fill_rectangle(int x1, int y1, int x2, int y2, int colour) override {
    items.push_back({'f', x1, y1, x2, y2, colour});
  }
  void ellipse(int x, int y, int rx, int ry, int colour, bool fill) override {
    items.push_back({fill ? 'E' : 'e', x, y, rx, ry, colour});
  }
  void text(std::string_view s, int x, int y, int colour) override {
    items.push_back({'t', x, y, 0, 0, colour});
    texts.emplace_back(s);
  }
  void clear() override { ++clears; }
  void set_write_mode(gui::WriteMode) override {}

  int count(char kind) const {
    int n = 0;
    for (const Primitive& p : items) n += p.kind == kind ? 1 : 0;
    return n;
  }

  std::vector<Primitive> items;
  std::vector<std::string> texts;
  int clears = 0;
};

// A painter that passes its lines on and keeps nothing else.
class LinePainter final : public Painter {
 public:
  explicit LinePainter(std::function<void(int x1, int y1, int x2, int y2, int colour)> on_line)
      : on_line_(std::move(on_line)) {}
  void line(int x1, int y1, int x2, int y2, int colour) override { on_line_(x1, y1, x2, y2, colour); }
  void rectangle(int, int, int, int, int) override {}
  void fill_rectangle(int, int, int, int, int) override {}
  void ellipse(int, int, int, int, int, bool) override {}
  void text(std::string_view, int, int, int) override {}
  void clear() override {}
  void set_write_mode(gui::WriteMode) override {}

 private:
  std::function<void(int, int, int, int, int)> on_line_;
};

// The records one redraw of the r-z view works on, drawn into a recorder.
struct ViewParts {
  ViewParts() : d(g, painter), vc{session, d, view, map, run, colours, redraw} {}
  Session session;
  GraphicsWindow g;
  RecordingPainter painter;
  RzDrawing d;
  RzView view;
  FieldMap map;
  RunForPlots2d run;
  WorkingColours colours;
  RedrawFlags redraw;
  RzViewContext vc;
};

// One straight segment record from (r1, z1) to (r2, z2).
inline void put_segment(geometry2d::SegmentTable& t, int i, double r1, double z1, double r2, double z2) {
  geometry2d::SegmentRecord& s = t[i];
  s(1) = 1.1;
  s(2) = r1;
  s(3) = z1;
  s(4) = r2;
  s(5) = z2;
  s(6) = 0.0;
  s(7) = 0.0;
  s(8) = 0.5 * (r1 + r2);
  s(9) = 0.5 * (z1 + z2);
}

// The field between coaxial cylinders of radii r1 < r2 at V0 and 0:
// V = V0 ln(r2/r) / ln(r2/r1), E_r = V0 / (r ln(r2/r1)), E_z = 0.
class CoaxialField final : public PointField2d {
 public:
  CoaxialField(double V0, double r1, double r2) : V0_(V0), r1_(r1), r2_(r2) {}
  double potential(double r, double) const override { return V0_ * std::log(r2_ / r) / std::log(r2_ / r1_); }
  std::array<double, 2> electric_field(double r, double) const override {
    return {V0_ / (r * std::log(r2_ / r1_)), 0.0};
  }
  // Radius of the equipotential V.
  double radius_of(double V) const { return r2_ * std::pow(r1_ / r2_, V / V0_); }

 private:
  double V0_, r1_, r2_;
};

// A linear field V = a z + b r + c.
class LinearField final : public PointField2d {
 public:
  double potential(double r, double z) const override { return 2.0 * z - 3.0 * r + 1.0; }
  std::array<double, 2> electric_field(double, double) const override { return {3.0, -2.0}; }
  std::array<double, 2> magnetic_field(double r, double z) const override { return {0.01 * r, 0.02 * z}; }
  double space_charge_density(double r, double) const override { return 1.0e-6 * r; }
};

}  // namespace tyx::plots2d::test
