// bench-libs: plots3d platform geometry3d common
//
// The drawing primitives on the ray tracer's path and the redraw of the
// final projection view.
//
// DrawLine: ray steps drawn with DRAW_LINE into one drawing window of an
// 873 x 873 drawing area (the Graphics window of a 1920-pixel screen):
// steps of about 1 mm (3 pixels) in a 100 mm field of view, as the tracer
// draws them, and lines across the whole window. Target: 3e5 lines per
// second.
//
// Redraw: PLOT2D_SUB of 3000 segments with mirror images in all four
// planes of symmetry (48000 images), Solid and Illumination on (depth
// order and shades), on the same area; a zoom repaints all of it. Target:
// under 1 s.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "common/whole_numbers.hpp"
#include "platform/canvas.hpp"
#include "platform/gui.hpp"
#include "plots3d/colour_table.hpp"
#include "plots3d/drawing_primitives.hpp"
#include "plots3d/final_view.hpp"
#include "plots3d/projection_windows.hpp"

namespace {

using namespace tyx;

void BM_DrawLine(benchmark::State& state) {
  const double step = static_cast<double>(state.range(0)) / 10.0;  // mm
  gui::Canvas canvas(873, 873);
  plots3d::GraphicsWindow g;
  plots3d::RgbColourTable rgb = plots3d::default_rgb_colour_table();
  RayColours colours;
  SET_COLOURS(colours);
  plots3d::Drawing d(g, canvas, rgb, colours);
  d.DEFINE_WINDOW(1, -50, 50, -50, 50, 0, 0, 1, 1, 0, 6);
  // A ray spiralling through the field of view in steps of `step` mm.
  std::vector<double> xs, ys;
  double x = 0, y = 0, phi = 0;
  for (int k = 0; k < 4096; ++k) {
    xs.push_back(x);
    ys.push_back(y);
    phi += 0.05;
    x += step * std::cos(phi);
    y += step * std::sin(phi);
    if (std::fabs(x) > 45 || std::fabs(y) > 45) x = y = 0;
  }
  std::size_t k = 0;
  for (auto _ : state) {
    const std::size_t j = (k + 1) & 4095;
    d.DRAW_LINE(xs[k], ys[k], xs[j], ys[j], 1 + static_cast<int>(k % 16));
    k = j;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawLine)->Arg(10)->Arg(1000);

// The same 1 mm steps as the ray tracer draws them: through the run's
// drawing interface on the Graphics window's region.
void BM_DrawLineThroughTheRunInterface(benchmark::State& state) {
  gui::Gui gui(gui::BackendKind::headless);
  gui::Description window;
  window.caption("Graphics").graphics_region(plots3d::graphics_region_id, 873, 873);
  gui.open(std::move(window));
  Session session;
  plots3d::PlotState plot;
  plots3d::ViewMenuStates menu;
  ViewState view;
  view.view_projection = {0, 1, 0, 0};
  RayColours colours;
  SET_COLOURS(colours);
  std::array<std::string, 2> status{std::string(80, ' '), std::string(80, ' ')};
  const plots3d::PlotContext ctx{gui, session, plot, menu, view, colours, status, {}, {}};
  plots3d::ProjectionWindows windows(ctx);
  DrawingWindows& drawing = windows;
  drawing.SETUP3VIEW({-50, -50, -50, 50, 50, 50});
  drawing.SELECT_WINDOW(2);
  double x = 0, y = 0, phi = 0;
  for (auto _ : state) {
    phi += 0.05;
    const double nx = x + std::cos(phi);
    const double ny = y + std::sin(phi);
    drawing.DRAW_LINE(x, y, nx, ny, 3);
    x = std::fabs(nx) > 45 ? 0 : nx;
    y = std::fabs(ny) > 45 ? 0 : ny;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawLineThroughTheRunInterface);

void BM_Redraw(benchmark::State& state) {
  gui::Gui gui(gui::BackendKind::headless);
  gui::Description window;
  window.caption("Graphics").graphics_region(plots3d::graphics_region_id, 873, 873);
  gui.open(std::move(window));
  Session session;
  plots3d::PlotState plot;
  plots3d::ViewMenuStates menu;
  ViewState view;
  RayColours colours;
  SET_COLOURS(colours);
  std::array<std::string, 2> status{std::string(80, ' '), std::string(80, ' ')};
  SegmentTable segments;
  // 3000 triangles of about 1 mm on a sphere of radius 20 mm in the first
  // octant, mirrored in x = 0, y = 0, z = 0 and x = y.
  int count = 0;
  for (int i = 0; i < 60 && count < 3000; ++i) {
    for (int j = 0; j < 50 && count < 3000; ++j) {
      const double theta = (i + 0.5) * 1.5707963 / 60;
      const double phi = (j + 0.5) * 0.7853981 / 50;
      const Vec3 c{20 * std::sin(theta) * std::cos(phi), 20 * std::sin(theta) * std::sin(phi), 20 * std::cos(theta)};
      SegmentRecord& s = segments[++count];
      s(seg::type_code) = stored(1);
      s.set_vec(seg::corner1, c);
      s.set_vec(seg::corner2, {c.x + 0.5, c.y, c.z});
      s.set_vec(seg::corner3, {c.x, c.y + 0.5, c.z - 0.3});
      s(seg::colour) = stored(1 + count % 16);
    }
  }
  SymmetryArray symmetry{1, 1, 1, 1, 1, 0, 0, 0};
  int colouring_mode = 3;
  int voltages = 1;
  int neumann = 0;
  plot.run.segments = &segments;
  plot.run.segment_count = &count;
  plot.run.symmetry = &symmetry;
  plot.run.colouring_mode = &colouring_mode;
  plot.run.voltage_count = &voltages;
  plot.run.neumann_present = &neumann;
  menu.segments = 1;
  menu.solid = 1;
  menu.illumination = 1;
  menu.check_zy = 1;
  view.current.limits = {-24, 24, -24, 24, -24, 24};
  const plots3d::PlotContext ctx{gui, session, plot, menu, view, colours, status, {}, {}};
  for (auto _ : state) plots3d::PLOT2D_SUB(ctx);
  state.SetItemsProcessed(state.iterations() * 48000);
}
BENCHMARK(BM_Redraw)->Unit(benchmark::kMillisecond);

}  // namespace
