// The Databuilder items of tyx3d open the data builder's dialogs: a sphere
// built from the template examples/default3.dat in the dialogs and saved
// through File > Save As is the builder's fixture; the help item opens the
// welcome topic, and the items of the ray sections still say that their
// editor is not built.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "frame3d/builder_standins.hpp"
#include "tests/frame3d/frame_test_support.hpp"

namespace tyx::frame3d {
namespace {

using testing::StartedFrame;
using testing::WorkingDirectory;

bool databuilder(Tyx3dState& s, const std::string& item) {
  return s.gui.choose_menu(s.windows.main_window, {"&Databuilder", item});
}

TEST(BuilderEditors, SphereBuiltFromTheTemplateInTheDialogsIsSaved) {
  WorkingDirectory dir;
  std::filesystem::copy_file(std::filesystem::path(TYX_SOURCE_DIR) / "examples" / "default3.dat", "default3.dat");
  tyx::testing::make_file("manual.dat", "2024 3 15\n");  // every File item
  StartedFrame f;
  f.start();
  Tyx3dState& s = f.s();
  f.selector.replies = {"default3.dat"};
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "O&pen for running and databuilding"}));
  ASSERT_TRUE(s.data_file.builder_holds_data);

  s.gui.answer_next("Editing applied voltages and magnetic fields")
      .press("Add")
      .type("Voltage", "1")
      .type("Comment", "the sphere");
  ASSERT_TRUE(databuilder(s, "&Voltages and magnetic fields"));
  ASSERT_TRUE(databuilder(s, "&Electrodes"));
  const gui::WindowId editor = s.gui.find_window("Edit electrodes");
  ASSERT_TRUE(editor);
  s.gui.answer_next("Electrode types").select("Electrode types", 2);
  s.gui.answer_next("Spherical electrode")
      .type("Comment line", "upper half")
      .type("Radius", "10")
      .type("Centre of 2nd bounding circle z", "10")
      .type("Number of subdivisions into triangles", "64")
      .press("Voltages or dielectric parameters");
  s.gui.answer_next("Set voltage numbers of an ordinary conducting electrode")
      .type("1st voltage address", "1")
      .type("2nd voltage address", "1");
  ASSERT_TRUE(s.gui.press(editor, "Add"));
  ASSERT_TRUE(s.gui.press(editor, "Add same"));
  s.gui.answer_next("Spherical electrode")
      .type("Comment line", "lower half")
      .type("Centre of 2nd bounding circle z", "-10");
  ASSERT_TRUE(s.gui.press(editor, "Edit"));
  // The item again brings the open editor forward.
  ASSERT_TRUE(databuilder(s, "&Electrodes"));
  EXPECT_EQ(s.gui.focused(), editor);
  ASSERT_TRUE(s.gui.press(editor, "OK"));
  s.gui.answer_next("Segment and charge information").tick("Disable zero total charge option");
  ASSERT_TRUE(databuilder(s, "Se&gments"));
  EXPECT_EQ(s.gui.pending_answers(), 0u);

  f.selector.replies = {"sphere.dat"};
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "Save As (data &builder file)"}));
  EXPECT_EQ(tyx::testing::file_text("sphere.dat"),
            tyx::testing::file_text(std::string(TYX_TEST_DATA_DIR) + "/builder3d/editors/sphere.dat"));
}

TEST(BuilderEditors, HelpItemOpensTheWelcomeTopicAndRaySectionsAreNotBuilt) {
  WorkingDirectory dir;
  std::filesystem::copy_file(std::filesystem::path(TYX_SOURCE_DIR) / "examples" / "default3.dat", "default3.dat");
  tyx::testing::make_file("manual.dat", "2024 3 15\n");  // every File item
  StartedFrame f;
  f.start();
  Tyx3dState& s = f.s();
  std::vector<std::string> topics;
  s.editors.launch_help = [&topics](std::string_view topic) {
    topics.emplace_back(topic);
    return 0;
  };
  EXPECT_EQ(DATA_BUILDER_HELP(s), 1);
  EXPECT_EQ(topics, std::vector<std::string>{"Welcome to TYX programs"});

  f.selector.replies = {"default3.dat"};
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "O&pen for running and databuilding"}));
  const std::size_t shown = s.gui.modal_log().size();
  ASSERT_TRUE(databuilder(s, "&Test planes"));
  ASSERT_EQ(s.gui.modal_log().size(), shown + 1);
  EXPECT_EQ(s.gui.modal_log().back().window.label, "Warning");
}

}  // namespace
}  // namespace tyx::frame3d
