// The plots on the headless window layer: a Graphics window with its drawing
// area (region 122) whose mouse call-back is the plots' own, the records the
// plots read of a run (segments, symmetry, stored rays, test plane), and a
// context over them. Segments are built from corner lists.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/whole_numbers.hpp"
#include "platform/gui.hpp"
#include "plots3d/mouse_zoom.hpp"
#include "plots3d/plot_state.hpp"
#include "tests/support/recording_ui.hpp"

namespace tyx::plots3d::testing {

struct PlotHarness {
  explicit PlotHarness(int width = 400, int height = 400, gui::BackendKind kind = gui::BackendKind::headless)
      : gui(kind) {
    gui.set_screen_size({1600, 1000});
    session.units.attach_sink(channel::info_box, [this](std::string_view r) { info_box.emplace_back(r); });
    gui::Description d;
    d.caption("Graphics");
    d.graphics_region(graphics_region_id, width, height,
                      {.full_mouse_input = true,
                       .user_resize = true,
                       .on_event = [this](const gui::RegionEvent& e) { return DW_CALLBACK(ctx, e); }});
    window = gui.open(std::move(d));
    SET_COLOURS(colours);
    plot.run.segments = &segments;
    plot.run.segment_count = &segment_count;
    plot.run.symmetry = &symmetry;
    plot.run.colouring_mode = &colouring_mode;
    plot.run.voltage_count = &voltage_count;
    plot.run.neumann_present = &neumann_present;
    plot.run.rays = &rays;
    plot.run.test_plane = &test_plane;
    plot.run.previous_test_plane = &previous_test_plane;
    menu.segments = menu.rays = menu.test_plane = menu.time_markers = 1;
    menu.display_mode = 2;
  }

  // Appends a segment with the given type code and corners (mm).
  void add_segment(int type, const std::vector<Vec3>& corners, int colour_code = 1) {
    SegmentRecord& s = segments[++segment_count];
    s = SegmentRecord{};
    s(seg::type_code) = stored(type);
    for (std::size_t k = 0; k < corners.size(); ++k) s.set_vec(seg::corner1 + 3 * static_cast<int>(k), corners[k]);
    s(seg::voltage1) = stored(colour_code);
    s(seg::electrode_number) = stored(colour_code);
    s(seg::colour) = stored(colour_code);
  }

  // The view shows the box (xmin, xmax, ymin, ymax, zmin, zmax) whole.
  void show(const std::array<double, 6>& box) {
    view.current.limits = box;
    view.saved.limits = box;
    view.saved_full.limits = box;
  }

  gui::Canvas& canvas() { return gui.canvas(graphics_region_id); }

  gui::Gui gui;
  tyx::testing::RecordingUserInterface ui;
  Session session{ui};
  PlotState plot;
  ViewMenuStates menu;
  ViewState view;
  RayColours colours;
  std::array<std::string, 2> status_lines{std::string(80, ' '), std::string(80, ' ')};
  std::vector<std::string> info_box;

  SegmentTable segments;
  int segment_count = 0;
  SymmetryArray symmetry{};
  int colouring_mode = 3;
  int voltage_count = 2;
  int neumann_present = 0;
  RayStartData rays;
  TestPlaneCrossings test_plane;
  TestPlaneCrossings previous_test_plane;

  PlotContext ctx{gui, session, plot, menu, view, colours, status_lines, [] { return std::string("lens.dat"); }, {}};
  gui::WindowId window;
};

// Number of pixels of `image` in colour c.
inline long long count_colour(const gui::Image& image, gui::Rgb c) {
  long long n = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) n += image.pixel(x, y) == c ? 1 : 0;
  }
  return n;
}

}  // namespace tyx::plots3d::testing
