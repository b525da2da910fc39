// The 3D view in the frame: after an interactive run of the concentric
// spheres the 3D item draws them (off screen) where the perspective of the
// view puts them, Reset gives the same picture, and the palette files come
// back as the palette dialogs write them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "frame3d/run_command.hpp"
#include "frame3d/run_driver.hpp"
#include "tests/frame3d/frame_test_support.hpp"
#include "tests/frame3d/spheres_run.hpp"
#include "tests/support/text_lines.hpp"
#include "view3d/view_controls.hpp"

namespace tyx::frame3d {
namespace {

using testing::SpheresRun;
using tyx::testing::lines_of;

constexpr double pi = 3.14159265358979323846;

// Lit by the light's green ambient part, colour 2 (green) keeps no red and
// colour 4 (yellow) keeps its red.
bool greenish(gui::Rgb p) { return p.g > 100 && p.r < 20 && p.b < 20; }
bool yellowish(gui::Rgb p) { return p.g > 100 && p.r > 40 && p.b < 20; }

TEST(View3DFrame, ThreeDItemDrawsBothSpheresWhereThePerspectivePutsThem) {
  SpheresRun run;
  Tyx3dState& s = run.s();
  ASSERT_EQ(s.session.flags.abort_run, 0);
  ASSERT_GT(s.run.values.number_of_segments, 0);
  // The run wrote the default palette file: the count and the 42 entries.
  const std::vector<std::string> palette = lines_of(tyx::testing::file_text("colour3d.def"));
  ASSERT_EQ(palette.size(), 43u);
  EXPECT_EQ(std::stoi(palette[0]), 42);
  EXPECT_EQ(std::stoi(palette[33]), 4);
  EXPECT_EQ(std::stoi(palette[42]), 16);

  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&3D"}));
  // Positive Z cut away: the upper halves go, and the eye on the z axis
  // looks into the lower halves, the inner one in front.
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&View", "&Cut away", "Positive &Z"}));
  const gui::Image im = s.gui.gl_read(opengl_region_id);
  const view3d::View3DState& v = s.view3d;
  const double Ez = v.gl.eye[2];
  // The equators (z = 0) of radius R mm on the pixels: R scale / (Ez tan 12.5) x H / 2.
  auto pixels = [&](double R) { return R * v.gl.scale / (Ez * std::tan(12.5 * pi / 180.0)) * im.height / 2.0; };
  const double r10 = pixels(10.0);
  const double r20 = pixels(20.0);
  const int cx = im.width / 2;
  const int cy = im.height / 2;
  auto at = [&](double r) { return im.pixel(cx + static_cast<int>(r), cy); };
  EXPECT_TRUE(greenish(at(0.0)));
  EXPECT_TRUE(greenish(at(0.5 * r10)));
  EXPECT_TRUE(greenish(at(0.95 * r10)));
  // The segments' corners lie a little outside the spheres (the inscribing
  // correction).
  EXPECT_TRUE(yellowish(at(1.12 * r10)));
  EXPECT_TRUE(yellowish(at(0.5 * (r10 + r20))));
  EXPECT_TRUE(yellowish(at(0.95 * r20)));
  EXPECT_EQ(at(1.1 * r20), gui::colour::white);
  EXPECT_EQ(im.pixel(0, 0), gui::colour::white);

  // Reset gives that picture again.
  ASSERT_TRUE(s.gui.is_open(s.view3d.panel.window));
  ASSERT_TRUE(s.gui.press(s.view3d.panel.window, "Reset"));
  EXPECT_EQ(s.gui.gl_read(opengl_region_id), im);
}

TEST(View3DFrame, PaletteItemOpensTheBaseColoursAndOkWritesPaletteDef) {
  SpheresRun run;
  Tyx3dState& s = run.s();
  s.gui.answer_next("User-defined colour palette").press("Edit palette").press("OK");
  s.gui.answer_next("3D Colours").press("Ok");
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Palette"}));
  const std::vector<std::string> lines = lines_of(tyx::testing::file_text("palette.def"));
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[7], "255  75  25");
  EXPECT_EQ(lines[16], "1");
  EXPECT_EQ(s.gui.pending_answers(), 0u);
}

}  // namespace
}  // namespace tyx::frame3d
