// bench-libs: view3d plots3d platform geometry3d common
//
// The 3D view of the largest electrode system: 3000 segments with mirror
// images in all four planes of symmetry (48000 images), drawn off screen
// (OSMesa) on an 873 x 873 region (the 3D-Display of a 1920-pixel screen).
//
// ListBuild: PLOT3D_SUB of a new view compiling the electrode list, with
// Solid on and the Nearest part cut-away (every corner through the viewing
// transformation, depth order, shades). Target: under 1 s.
// Render: DO_TRANSLATION from the compiled lists, as every rotate or shift
// button does. Target: under 0.2 s.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "common/whole_numbers.hpp"
#include "platform/gui.hpp"
#include "plots3d/plot_state.hpp"
#include "view3d/list_builder.hpp"
#include "view3d/opengl_view.hpp"

namespace {

using namespace tyx;

struct LargeView {
  LargeView() {
    gui::Description graphics;
    graphics.caption("Graphics").graphics_region(plots3d::graphics_region_id, 873, 873);
    gui.open(std::move(graphics));
    gui::Description display;
    display.caption("3D-Display").opengl_region(1, 873, 873);
    gui.open(std::move(display));
    SET_COLOURS(colours);
    // 3000 triangles of about 1 mm on a sphere of radius 20 mm in the first
    // octant, mirrored in x = 0, y = 0, z = 0 and x = y.
    for (int i = 0; i < 60 && count < 3000; ++i) {
      for (int j = 0; j < 50 && count < 3000; ++j) {
        const double theta = (i + 0.5) * 1.5707963 / 60;
        const double phi = (j + 0.5) * 0.7853981 / 50;
        const Vec3 c{20 * std::sin(theta) * std::cos(phi), 20 * std::sin(theta) * std::sin(phi),
                     20 * std::cos(theta)};
        SegmentRecord& s = segments[++count];
        s(seg::type_code) = stored(1);
        s.set_vec(seg::corner1, c);
        s.set_vec(seg::corner2, {c.x + 0.5, c.y, c.z});
        s.set_vec(seg::corner3, {c.x, c.y + 0.5, c.z - 0.3});
        s(seg::colour) = stored(1 + count % 16);
      }
    }
    plot.run.segments = &segments;
    plot.run.segment_count = &count;
    plot.run.symmetry = &symmetry;
    plot.run.colouring_mode = &colouring_mode;
    plot.run.voltage_count = &voltages;
    plot.run.neumann_present = &neumann;
    menu.segments = 1;
    menu.solid = 1;
    menu.illumination = 1;
    menu.two_d = 1;  // the 3D view shows
    menu.cut_away = {0, 0, 0, 0, 1, 0, 0, 0};
    plot.view.cut_fraction = 0.3;
    state.gl.eye = {0, 0, 50};
    gui.gl_make_current(1);
    view3d::MYRESHAPE(v, 873, 873);
  }

  gui::Gui gui{gui::BackendKind::headless};
  Session session;
  plots3d::PlotState plot;
  plots3d::ViewMenuStates menu;
  ViewState view;
  RayColours colours;
  std::array<std::string, 2> status{std::string(80, ' '), std::string(80, ' ')};
  SegmentTable segments;
  int count = 0;
  SymmetryArray symmetry{1, 1, 1, 1, 1, 0, 0, 0};
  int colouring_mode = 3;
  int voltages = 1;
  int neumann = 0;
  plots3d::PlotContext ctx{gui, session, plot, menu, view, colours, status, {}, {}};
  view3d::View3DState state;
  PaletteSettings palette;
  int builder_colouring = 3;
  view3d::View3DContext v{ctx, state, palette, builder_colouring, {}, 1};
};

void BM_ListBuild(benchmark::State& bench) {
  LargeView w;
  for (auto _ : bench) {
    w.plot.rebuild_lists = 1;
    view3d::PLOT3D_SUB(w.v, 0, 0.0, 0.0, 0.0);
  }
  bench.SetItemsProcessed(bench.iterations() * 48000);
}
BENCHMARK(BM_ListBuild)->Unit(benchmark::kMillisecond);

void BM_Render(benchmark::State& bench) {
  LargeView w;
  w.plot.rebuild_lists = 1;
  view3d::PLOT3D_SUB(w.v, 0, 0.0, 0.0, 0.0);
  for (auto _ : bench) {
    w.state.gl.angle[1] += 1.0;
    view3d::DO_TRANSLATION(w.v, 0);
    benchmark::DoNotOptimize(w.gui.gl_read(1).rgb.data());
  }
  bench.SetItemsProcessed(bench.iterations() * 48000);
}
BENCHMARK(BM_Render)->Unit(benchmark::kMillisecond);

}  // namespace
