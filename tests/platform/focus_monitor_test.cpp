// The focus monitor and the opening call-back of a window on the headless
// backend: typing into a field and pressing the mouse in a drawing area move
// the keyboard focus, and the monitor sees where it came from.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gui.hpp"

namespace tyx::gui {
namespace {

struct Seen {
  int* previous = nullptr;  // the bound variable of the control that had the focus
  int region = 0;           // the drawing area that has it now
  Point mouse;
};

TEST(FocusMonitor, SeesFieldThenRegionInOpenAndModalWindows) {
  Gui gui(BackendKind::headless);
  int a = 1, b = 2, opened = 0;
  std::vector<Seen> seen;
  auto describe = [&] {
    Description d;
    d.caption("Picker");
    d.text("A").int_field(a, {.label = "A"}).text("B").int_field(b, {.label = "B"}).new_line();
    d.graphics_region(77, 40, 40).new_line();
    d.button("OK", {}, {.is_default = true});
    d.focus_monitor([&seen](const FocusChange& c) {
      seen.push_back({c.previous ? c.previous->int_value : nullptr, c.now ? c.now->region_id : 0, c.mouse});
      return 1;
    });
    d.on_open([&opened] {
      ++opened;
      return 1;
    });
    return d;
  };
  const WindowId w = gui.open(describe());
  EXPECT_EQ(opened, 1);
  gui.type(w, "B", "5");
  gui.region_event(77, RegionEvent{RegionEvent::Kind::mouse, 12, 30, 1, 0, 0});
  gui.region_event(77, RegionEvent{RegionEvent::Kind::mouse, 12, 30, 0, 0, 0});  // a release moves nothing
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].previous, nullptr);
  EXPECT_EQ(seen[1].previous, &b);
  EXPECT_EQ(seen[1].region, 77);
  EXPECT_EQ(seen[1].mouse, (Point{12, 30}));
  gui.close(w);

  seen.clear();
  gui.answer_next("Picker").type("A", "3").click(77, 5, 6);
  gui.run_modal(describe());
  EXPECT_EQ(opened, 2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].previous, &a);
  EXPECT_EQ(seen[1].mouse, (Point{5, 6}));

  gui.answer_next("Picker").click(99, 1, 1);
  EXPECT_THROW(gui.run_modal(describe()), ScriptError);
}

}  // namespace
}  // namespace tyx::gui
