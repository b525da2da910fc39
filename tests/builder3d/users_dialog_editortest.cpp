// The users-equation dialog on the electrodes of the users fixture: an
// edited equation changes exactly its line, Cancel changes nothing, unused
// parameters keep the mark that the writer knows, and the clipping dialog
// of such an electrode offers five planes.
#include <gtest/gtest.h>

#include <string>

// (electrode_test_support.hpp first: its helpers name tyx::testing.)
#include "electrode_test_support.hpp"
#include "editor_support.hpp"

namespace tyx::builder3d {
namespace {

using testing::EditorBench;
using testing::lines_of;
using testing::read_file;
using testing::ScopedWorkDir;

class UsersDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    original = electrode_tests::data_file(electrode_tests::entries_fixture("users.entries"));
    ASSERT_EQ(b.open("users.dat", original), 1);
    EDIT_ELECTRODES(b.editors);
    ASSERT_EQ(b.builder.electrodes.work.type_word, "usr");
    editor = b.gui.find_window("Edit electrodes");
  }
  ScopedWorkDir dir;
  EditorBench b;
  std::string original;
  gui::WindowId editor;
};

TEST_F(UsersDialog, EditedEquationChangesItsLineAndCancelNothing) {
  b.gui.answer_next("Surface defined by users equations").type("Equation for z", "u*r^3").press("Cancel");
  ASSERT_TRUE(b.gui.press(editor, "Edit"));
  ASSERT_TRUE(b.save_as("cancelled.dat"));
  EXPECT_EQ(read_file("cancelled.dat"), original);

  b.gui.answer_next("Surface defined by users equations").type("Equation for z", "u*r^3");
  ASSERT_TRUE(b.gui.press(editor, "Edit"));
  ASSERT_TRUE(b.save_as("edited.dat"));
  const auto before = lines_of(original);
  const auto after = lines_of(read_file("edited.dat"));
  ASSERT_EQ(before.size(), after.size());
  int changed = 0;
  for (std::size_t k = 0; k < before.size(); ++k) {
    if (before[k] == after[k]) continue;
    ++changed;
    EXPECT_EQ(before[k], "u*r^2");
    EXPECT_EQ(after[k], "u*r^3");
  }
  EXPECT_EQ(changed, 1);
}

TEST_F(UsersDialog, BlankParameterIsUnusedAndClippingOffersFivePlanes) {
  b.gui.answer_next("Surface defined by users equations").type("Name of parameter number 1", " ").press("Clipping");
  b.gui.answer_next("Clipping");
  ASSERT_TRUE(b.gui.press(editor, "Edit"));
  const Electrode& e = b.builder.electrodes.items[0];
  EXPECT_EQ(e.names[2], "0");
  EXPECT_DOUBLE_EQ(e.param_values[2], 0.0);
  // The clipping dialog of the users-equation electrode.
  const gui::Node* clipping = nullptr;
  for (const gui::ModalRecord& m : b.gui.modal_log()) {
    if (m.window.label == "Clipping") clipping = &m.window;
  }
  ASSERT_NE(clipping, nullptr);
  EXPECT_NE(clipping->find("Enter number of clipping planes (maximum 5)"), nullptr);
  EXPECT_NE(clipping->find("No. 5 "), nullptr);
  EXPECT_EQ(clipping->find("No. 6 "), nullptr);
  ASSERT_TRUE(b.save_as("edited.dat"));
  const auto after = lines_of(read_file("edited.dat"));
  EXPECT_EQ(after.at(11), "        0   name of parameter number 1 and its fixed value");
}

}  // namespace
}  // namespace tyx::builder3d
