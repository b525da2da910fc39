// The Databuilder menu of the tyx2d frame opens the 2D builder's editors on
// the data the builder holds, and the electrode editor's quick view is a
// run of the frame on the quick-view file.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "frame2d/commands.hpp"
#include "tests/frame2d/frame2d_test_support.hpp"

namespace tyx::frame2d {
namespace {

using testing::Frame2D;
using testing::modal_captions;
using testing::WorkingDirectory2D;
using tyx::testing::file_text;

builder2d::DataBuilder2d& builder_of(Tyx2dState& s) { return dynamic_cast<Builder2dBridge&>(*s.bridge).builder; }

TEST(BuilderEditors2D, MenuItemsOpenTheEditorsOnTheHeldData) {
  WorkingDirectory2D dir;
  std::filesystem::copy_file(std::filesystem::path(TYX_TEST_DATA_DIR) / "builder2d" / "planar_waves.dat", "plates.dat");
  Frame2D f;
  f.start();
  Tyx2dState& s = f.s();
  f.selector.replies = {"plates.dat"};
  DATA_BUILDER_OPEN(s);
  ASSERT_TRUE(s.data_file.builder_holds_data);

  s.gui.answer_next("Segment information").type("Final number of segments", "77");
  launch_builder_editor(s, BuilderEditor2D::segments);
  EXPECT_EQ(builder_of(s).segment.final_segments, 77);

  launch_builder_editor(s, BuilderEditor2D::electrodes);
  const gui::WindowId editor = s.gui.find_window("Edit electrodes");
  ASSERT_TRUE(editor);
  EXPECT_EQ(s.gui.pending_answers(), 0u);
  // The quick view runs the frame on the view file and leaves the
  // builder's files to it only while it runs; the editor is in front again
  // afterwards (the run ends with the main window in front).
  ASSERT_TRUE(s.gui.press(editor, "Quick view"));
  EXPECT_EQ(s.gui.focused(), editor);
  EXPECT_TRUE(std::filesystem::exists("ray.tmp"));
  EXPECT_NE(file_text("scratch.tmp").find("processed.tmp"), std::string::npos);
  EXPECT_FALSE(builder_of(s).no_save);
  EXPECT_FALSE(builder_of(s).quick_view_running);
  ASSERT_TRUE(s.gui.press(editor, "OK"));
  EXPECT_FALSE(s.gui.is_open(editor));

  // The ray part's items open their windows on the held data.
  const std::vector<std::pair<BuilderEditor2D, const char*>> ray_items{
      {BuilderEditor2D::test_planes, "Test planes"},
      {BuilderEditor2D::rays_and_space_charge, "Setting up rays, space-charge, etc"},
      {BuilderEditor2D::tracing_and_screen, "Tracing and screen options"},
      {BuilderEditor2D::focusing, "Focussing method"}};
  for (const auto& [item, caption] : ray_items) {
    const std::size_t boxes = modal_captions(s).size();
    launch_builder_editor(s, item);
    ASSERT_EQ(modal_captions(s).size(), boxes + 1) << caption;
    EXPECT_EQ(modal_captions(s).back(), caption);
  }
  // The footnote editor edits the free text after the last section.
  const std::string footnote = builder_of(s).footnote;
  s.gui.answer_next("Use ctrl+c, ctrl+x, ctrl+v to copy/cut/paste").type("Footnote", "a new note").press("Cancel");
  launch_builder_editor(s, BuilderEditor2D::footnotes);
  EXPECT_EQ(builder_of(s).footnote, footnote);
  s.gui.answer_next("Use ctrl+c, ctrl+x, ctrl+v to copy/cut/paste").type("Footnote", "a new note");
  launch_builder_editor(s, BuilderEditor2D::footnotes);
  EXPECT_EQ(builder_of(s).footnote, "a new note");
  EXPECT_EQ(s.gui.pending_answers(), 0u);
}

}  // namespace
}  // namespace tyx::frame2d
