// The File commands of tyx2d and the faults mended in them: names keep
// their case, selector paths are taken whole, a declined overwrite keeps
// the earlier name, the short name is the part after the last "/".
#include <gtest/gtest.h>

#include "frame2d/commands.hpp"
#include "frame3d/message_boxes.hpp"
#include "tests/frame2d/frame2d_test_support.hpp"

namespace tyx::frame2d {
namespace {

using testing::copy_fixture_2d;
using testing::Frame2D;
using testing::WorkingDirectory2D;
using tyx::testing::file_text;
using tyx::testing::make_file;

// Both the directory and the file name hold a blank and capitals, so a path cut at its first blank
// or folded to capitals would fail here.
TEST(FileCommands2D, SelectorPathIsTakenWholeAndKeepsItsCase) {
  WorkingDirectory2D dir;
  std::filesystem::create_directory("My Lenses");
  copy_fixture_2d("Lens2D.dat", "My Lenses/Lens 2D.dat");
  Frame2D f;
  f.start();
  f.selector.replies = {"My Lenses/Lens 2D.dat"};
  FILE_OPEN(f.s());
  // The request is the text found in the selector's exchange file when the selector starts: -1 for
  // an open, where Save As writes -2.
  EXPECT_EQ(f.selector.requests.back(), "-1\n");
  EXPECT_EQ(f.s().data_file_name, "My Lenses/Lens 2D.dat");
  EXPECT_EQ(f.s().batch_data_file, "My Lenses/Lens 2D.dat");
  // Only the status line shows the name in capitals.
  EXPECT_EQ(f.s().status_lines[1].substr(0, 21), "MY LENSES/LENS 2D.DAT");
  EXPECT_EQ(f.s().status_lines[0].substr(0, 32), run_prompt);
}

TEST(FileCommands2D, CancelledSelectionChangesNothing) {
  WorkingDirectory2D dir;
  Frame2D f;
  f.start();
  // The scripted selector turns an empty reply into a line holding just 0, its form of a cancel.
  f.selector.replies = {""};
  FILE_OPEN(f.s());
  EXPECT_EQ(f.s().menu_states.open_for_running_enabled, 1);
  EXPECT_EQ(f.s().data_file_name, "");
}

TEST(FileCommands2D, DeclinedOverwriteKeepsTheEarlierName) {
  WorkingDirectory2D dir;
  copy_fixture_2d("Lens2D.dat", "Lens2D.dat");
  // The target has to exist beforehand, since the overwrite question is what this test answers.
  make_file("other.dat", "keep me\n");
  Frame2D f;
  f.start();
  Tyx2dState& s = f.s();
  // The replies are used up in order: the open takes Lens2D.dat, the first Save As other.dat. The
  // second Save As therefore needs a new list.
  f.selector.replies = {"Lens2D.dat", "other.dat"};
  DATA_BUILDER_OPEN(s);
  // The answer is queued before the command, because the box opens and closes inside the call.
  s.gui.answer_next(frame3d::warning_caption).press("&No");
  DATA_BUILDER_SAVEAS(s);
  EXPECT_EQ(s.builder_file_name, "Lens2D.dat");
  EXPECT_EQ(s.data_file_name, "Lens2D.dat");
  EXPECT_EQ(file_text("other.dat"), "keep me\n");
  // Yes writes it.
  f.selector.replies = {"other.dat"};
  s.gui.answer_next(frame3d::warning_caption).press("&Yes");
  DATA_BUILDER_SAVEAS(s);
  EXPECT_EQ(s.builder_file_name, "other.dat");
  // The data as the builder holds them, which backup.tmp keeps.
  EXPECT_EQ(file_text("other.dat"), file_text("backup.tmp"));
}

TEST(FileCommands2D, SaveAsNamesGetTheirExtension) {
  // The extension is appended unless the name already ends in it. A dot elsewhere does not count
  // as one: a.b becomes a.b.dat, not a.dat.
  const std::vector<std::pair<const char*, const char*>> cases{
      {"plain", "plain.dat"}, {"a.b", "a.b.dat"}, {"lens.dat", "lens.dat"}, {"dir/Name One", "dir/Name One.dat"}};
  for (const auto& [chosen, written] : cases) {
    // A fresh directory for each name keeps the backup.tmp and saved file of one case out of the
    // next.
    WorkingDirectory2D dir;
    std::filesystem::create_directory("dir");
    copy_fixture_2d("Lens2D.dat", "Lens2D.dat");
    Frame2D f;
    f.start();
    f.selector.replies = {"Lens2D.dat", chosen};
    DATA_BUILDER_OPEN(f.s());
    DATA_BUILDER_SAVEAS(f.s());
    EXPECT_EQ(f.s().builder_file_name, written) << chosen;
    EXPECT_EQ(file_text(written), file_text("backup.tmp")) << chosen;
    EXPECT_EQ(f.selector.requests.back(), "-2\n") << chosen;
  }
}

TEST(FileCommands2D, SuppliedAndTemplateFilesGreySave) {
  struct Case {
    const char* name;
    int save;
    bool template_box;
  };
  // The three files are copies of one fixture, so the name alone decides the outcome. Save As
  // stays available in each case, and only default2.dat brings the template box.
  const std::vector<Case> cases{{"veda2z01.dat", 0, false}, {"default2.dat", 0, true}, {"mine.dat", 1, false}};
  for (const Case& c : cases) {
    WorkingDirectory2D dir;
    copy_fixture_2d("Lens2D.dat", c.name);
    Frame2D f;
    f.start();
    f.selector.replies = {c.name};
    DATA_BUILDER_OPEN(f.s());
    EXPECT_EQ(f.s().data_file.save_builder, c.save) << c.name;
    EXPECT_EQ(f.s().data_file.save_as_builder, 1) << c.name;
    EXPECT_EQ(f.s().builder_file_name, c.name) << c.name;
    bool shown = false;
    // The log is searched from the frame's start, which is sound because each case has its own
    // frame.
    for (const gui::ModalRecord& r : f.s().gui.modal_log()) {
      for (const gui::Node& n : r.window.children) shown = shown || n.label.find("intended as a template") != std::string::npos;
    }
    EXPECT_EQ(shown, c.template_box) << c.name;
  }
}

TEST(FileCommands2D, CloseOfAChangedEditorAsksWithTheShortName) {
  WorkingDirectory2D dir;
  // The date equals test_day_2d, the day injected into the frame. The file must be there before
  // start().
  make_file("manual.dat", "2025 6 30\n");
  std::filesystem::create_directory("lenses");
  copy_fixture_2d("Lens2D.dat", "lenses/Lens2D.dat");
  Frame2D f;
  f.start();
  Tyx2dState& s = f.s();
  f.selector.replies = {"lenses/Lens2D.dat"};
  EDIT_FILE_OPEN(s);
  // The edit is put straight into the editor's state, together with the flag that marks it as
  // unsaved.
  s.editor.text.text = "changed\n";
  s.editor.text.changed = 1;
  s.gui.answer_next().press("&Yes");
  CLOSE_CALLBACK(s);
  const gui::Node& question = s.gui.modal_log().back().window;
  EXPECT_NE(question.find("Lens2D.dat          ?"), nullptr) << gui::print(question);
  // Yes writes back to the full path, although the question shows the name without its directory.
  EXPECT_EQ(file_text("lenses/Lens2D.dat"), "changed\n");
  EXPECT_EQ(s.frame.manual_editor_open, 0);
  EXPECT_EQ(s.frame.close_permitted, 1);
}

}  // namespace
}  // namespace tyx::frame2d
