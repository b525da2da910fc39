// The Contour menu after a run of the concentric spheres: the potential map
// over the XY plane at z = 0, Cancel, and the items not built yet.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "frame3d/field_maps.hpp"
#include "frame3d/run_command.hpp"
#include "frame3d/run_driver.hpp"
#include "tests/frame3d/frame_test_support.hpp"

namespace tyx::frame3d {
namespace {

using testing::StartedFrame;
using testing::WorkingDirectory;

struct SpheresRun {
  SpheresRun() {
    std::filesystem::copy_file(std::filesystem::path(TYX_SOURCE_DIR) / "examples" / "sphere_in_sphere.dat",
                               "spheres.dat");
    f.start();
    s().run_driver = mainpr_run_driver();
    s().data_file.run_file_name = "spheres.dat";
    ::testing::internal::CaptureStdout();
    RUN(s());
    ::testing::internal::GetCapturedStdout();
  }
  Tyx3dState& s() { return f.s(); }
  WorkingDirectory dir;
  StartedFrame f;
};

TEST(FieldMaps, PotentialContoursOfTheSpheresAreTheCirclesOfTheirLevels) {
  SpheresRun run;
  Tyx3dState& s = run.s();
  ASSERT_EQ(s.session.flags.abort_run, 0);
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&View", "X&Y"}));
  s.gui.answer_next()
      .type("constant coordinate", "0")
      .type("grid points", "100")
      .tick("Faster computation but less accurate near electrodes", 0);
  s.gui.answer_next("Contour parameters");
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Contour", "&Potential", "C&ontour"}));
  EXPECT_EQ(s.plot.plot_code, "PC");
  ASSERT_EQ(s.plot.map_ready, 1);
  const maps3d::ContourGrid& g = s.contour;
  EXPECT_EQ(g.n, 100);
  EXPECT_EQ(g.view_code, 2);
  ASSERT_EQ(g.levels.size(), 16u);
  EXPECT_NEAR(g.maximum, 100.0, 0.5);
  int size = 0;
  const std::vector<double> values = maps3d::contour_values(g, 'P', size);
  const Box3& v = s.view.current;
  int checked = 0;
  // The colour number of each line tells its level.
  std::vector<int> index;
  for (int k = 1; k <= 16; ++k) index.push_back(k);
  maps3d::CONTOUR(values, size, size, g.levels, index, {v.min(1), v.max(1), v.min(2), v.max(2)},
                  [&](double x1, double y1, double x2, double y2, int k) {
                    const double L = g.levels[static_cast<std::size_t>(k - 1)];
                    const double expected = 2000.0 / (L + 100.0);
                    // The solution of the coarsely faceted spheres is looser
                    // within 2 mm of them.
                    if (expected < 13.5 || expected > 16.5) return;
                    EXPECT_NEAR(std::hypot(x1, y1), expected, 0.02 * expected) << L;
                    EXPECT_NEAR(std::hypot(x2, y2), expected, 0.02 * expected) << L;
                    ++checked;
                  });
  EXPECT_GT(checked, 200);
  // The level lines went to the information box.
  EXPECT_NE(s.gui.text_of(channel::info_box).find("Contour 16 at"), std::string::npos);

  // The same request again uses the stored grid: the progress window opens
  // and closes, and a colour map of it follows with 16 levels.
  s.gui.answer_next();
  s.gui.answer_next("Contour parameters");
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Contour", "&Potential", "&Colour"}));
  EXPECT_EQ(s.plot.map_ready, 1);
  EXPECT_EQ(s.contour.contour_count, 16);
}

TEST(FieldMaps, CancelLeavesNoMapAndTheNextRequestEvaluatesAfresh) {
  SpheresRun run;
  Tyx3dState& s = run.s();
  ASSERT_EQ(s.session.flags.abort_run, 0);
  s.gui.answer_next().type("grid points", "20");
  s.gui.post([&s] { s.gui.press(s.gui.find_window("Setting up contours"), "Cancel"); });
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Contour", "&Electric field E", "&Vector"}));
  EXPECT_EQ(s.plot.map_ready, 0);
  EXPECT_EQ(s.contour.force, 1);
  EXPECT_FALSE(s.gui.find_window("Setting up contours"));
  s.gui.answer_next();
  s.gui.answer_next("Limit vectors to be plotted");
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Contour", "&Electric field E", "&Vector"}));
  EXPECT_EQ(s.plot.map_ready, 1);
  EXPECT_EQ(s.plot.plot_code, "EV");
}

TEST(FieldMaps, ItemsNotBuiltShowTheirBoxAndDrawNothing) {
  StartedFrame f;
  WorkingDirectory dir;
  f.start();
  Tyx3dState& s = f.s();
  struct Item {
    std::vector<std::string> path;
    std::string code;
  };
  const Item items[] = {
      {{"&Contour", "R&ay space charge", "&Colour"}, "SG"},
      {{"&Contour", "&Current density", "C&ontour"}, "CC"},
      {{"&Contour", "&Beam radius"}, "RO"},
  };
  for (const Item& item : items) {
    s.gui.answer_next("Information");
    s.menu.contour = 1;
    s.gui.refresh();
    ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, item.path)) << item.code;
    EXPECT_EQ(s.plot.plot_code, item.code);
    EXPECT_EQ(s.plot.map_ready, 0);
  }
}

}  // namespace
}  // namespace tyx::frame3d
