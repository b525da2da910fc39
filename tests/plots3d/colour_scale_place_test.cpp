// The place of a colour map's scale window (both programs): beside the
// Graphics window where the main window's frame region has room for it,
// and always whole inside the frame region, so on the screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gui.hpp"
#include "plots3d/colour_scale_place.hpp"

namespace tyx::plots3d {
namespace {

struct PlaceCase {
  const char* name;
  gui::Point graphics_at;  // the Graphics window's corner in the frame region
  int area = 0;            // its square drawing area's side
  gui::Point scale;        // the scale window with its frame
  gui::Point expected;
};

// A frame region of 1000 x 700 pixels; the scale's offset (60, 4) past the
// drawing area's width, tyx2d's.
TEST(ColourScalePlace, BesideTheGraphicsWindowWhereThereIsRoomAndAlwaysInsideTheFrame) {
  constexpr gui::Point offset{60, 4};
  const PlaceCase cases[] = {
      {"room beside", {10, 21}, 400, {250, 430}, {470, 25}},
      {"moved left, still beside", {10, 21}, 500, {450, 530}, {550, 25}},
      // The scale cannot stand beside the window: it covers the window's
      // right edge rather than run past the frame region's.
      {"over the window's edge", {479, 21}, 400, {250, 430}, {750, 25}},
      {"wider than the room left of the frame's edge", {100, 21}, 600, {1100, 630}, {0, 25}},
      {"moved up to show its bottom", {10, 100}, 400, {250, 650}, {470, 50}},
      {"taller than the frame region", {10, 21}, 400, {250, 900}, {470, 0}},
  };
  for (const PlaceCase& c : cases) {
    gui::Gui gui(gui::BackendKind::headless);
    gui::Description main;
    main.caption("main").frame_region(1000, 700);
    const gui::WindowId frame = gui.open(std::move(main));
    gui::Description graphics;
    graphics.caption("Graphics").attach_to(frame).position(c.graphics_at.x, c.graphics_at.y);
    graphics.graphics_region(122, c.area, c.area, {});
    const gui::WindowId window = gui.open(std::move(graphics));
    const gui::Point at = colour_scale_place(gui, window, frame, c.area, c.scale, offset);
    EXPECT_EQ(at.x, c.expected.x) << c.name;
    EXPECT_EQ(at.y, c.expected.y) << c.name;
    EXPECT_LE(at.x + c.scale.x, std::max(1000, c.scale.x)) << c.name;
    EXPECT_GE(at.x, 0) << c.name;
  }
}

TEST(ColourScalePlace, ClosingTheScaleSetsItsControlAndClosesTheWindow) {
  gui::Gui gui(gui::BackendKind::headless);
  int keep_open = 0;
  gui::Description d;
  d.caption("Color scale (right-click below to copy)").keep_open(keep_open);
  const gui::WindowId scale = gui.open(std::move(d));
  ASSERT_EQ(keep_open, -1);
  close_colour_scale(gui, keep_open);
  EXPECT_EQ(keep_open, 0);
  EXPECT_FALSE(gui.is_open(scale));
  close_colour_scale(gui, keep_open);  // closed already: nothing happens
  EXPECT_EQ(keep_open, 0);
}

}  // namespace
}  // namespace tyx::plots3d
