// The close check's question in a real window of an X server (CI:
// xvfb-run), shown by the frame's toolkit interface: no box when nothing
// changed, the question when a field changed, and the answer decides what
// is saved. Skipped when there is no display.
#include <gtest/gtest.h>

#include "frame3d/tyx3d_state.hpp"
#include "tests/builder2d/builder2d_harness.hpp"

namespace tyx::builder2d::testing {
namespace {

TEST(CloseQuestionWindows, AskedUnderTheToolkitExactlyWhenSomethingChanged) {
  if (gui::choose_backend(false) != gui::BackendKind::fltk) GTEST_SKIP() << "no X display";
  ScopedWorkDir dir;
  frame3d::Tyx3dState s(gui::BackendKind::fltk);
  DataBuilder2d builder(s.ui);
  write_file("lens.dat", fixture_text("planar_waves.dat"));

  ASSERT_EQ(HOST_FO(builder, named("lens.dat")), 1);
  EXPECT_EQ(HOST_FC(builder), 0);
  EXPECT_TRUE(s.gui.modal_log().empty());

  const struct {
    const char* button;
    const char* title_line;
  } answers[] = {{"&No", "nhcPlanar plates with sinusoidal and line-section voltages"}, {"&Yes", "nhcchanged"}};
  for (const auto& a : answers) {
    ASSERT_EQ(HOST_FO(builder, named("lens.dat")), 1);
    builder.header.data_title = "changed";
    bool shown = false;
    s.gui.post([&] {
      for (int k = 0; k < 5; ++k) s.gui.yield();
      const gui::WindowId box = s.gui.find_window("Warning");
      shown = s.gui.is_open(box);
      s.gui.press(box, a.button);
    });
    EXPECT_EQ(HOST_FC(builder), 0) << a.button;
    EXPECT_TRUE(shown) << a.button;
    EXPECT_FALSE(builder.file_open);
    EXPECT_EQ(builder3d::testing::lines_of(read_file("lens.dat"))[0], a.title_line) << a.button;
  }
}

}  // namespace
}  // namespace tyx::builder2d::testing
