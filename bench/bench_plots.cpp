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
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/canvas.hpp"
#include "plots3d/colour_table.hpp"
#include "plots3d/drawing_primitives.hpp"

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

}  // namespace
