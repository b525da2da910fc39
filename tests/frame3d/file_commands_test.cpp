// The File commands: the exchange with the outside selector (scripted here),
// the menu states after each command as the table of file states gives
// them, the names kept as chosen, the supplied and template files, Save and
// Save As with their questions, and the closing of the run's channels.
#include <gtest/gtest.h>

#include <filesystem>

#include "frame3d/file_commands.hpp"
#include "tests/frame3d/frame_test_support.hpp"

namespace tyx::frame3d {
namespace {

using testing::StartedFrame;
using testing::WorkingDirectory;
using tyx::testing::file_text;
using tyx::testing::make_file;

// The grey states of the items of the table, read from the recorded menus,
// in the order of the table's rows.
struct FileStates {
  int run, zoom, nonzoom, contour, two_d, three_d, view, voltages, edit, databuilder;
  int open_running, close_running, open_builder, close_builder, save_builder, save_as_builder, open_manual;
  int manual_close, manual_save, manual_save_as;
  friend bool operator==(const FileStates&, const FileStates&) = default;
};

std::ostream& operator<<(std::ostream& o, const FileStates& f) {
  return o << "run " << f.run << " zoom " << f.zoom << " nonzoom " << f.nonzoom << " contour " << f.contour << " 2D "
           << f.two_d << " 3D " << f.three_d << " view " << f.view << " voltages " << f.voltages << " edit " << f.edit
           << " databuilder " << f.databuilder << " | open running " << f.open_running << " close " << f.close_running
           << " open builder " << f.open_builder << " close builder " << f.close_builder << " save "
           << f.save_builder << " save as " << f.save_as_builder << " open manual " << f.open_manual << " manual "
           << f.manual_close << f.manual_save << f.manual_save_as;
}

int enabled(const gui::Node& n) { return std::stoi(n.get("enabled")); }

FileStates shown_states(Tyx3dState& s) {
  const gui::Node file = testing::menu_of(s, "&File");
  auto item = [&](std::size_t k) { return enabled(file.children.at(k)); };
  return {enabled(testing::menu_of(s, "&Run")),     enabled(testing::menu_of(s, "&Zoom")),
          enabled(testing::menu_of(s, "&Nonzoom")), enabled(testing::menu_of(s, "&Contour")),
          enabled(testing::menu_of(s, "&2D")),      enabled(testing::menu_of(s, "&3D")),
          enabled(testing::menu_of(s, "&View")),    enabled(testing::menu_of(s, "V&oltages")),
          enabled(testing::menu_of(s, "&Edit")),    enabled(testing::menu_of(s, "&Databuilder")),
          item(0),  item(1),  item(3),  item(4),  item(5),  item(6),  item(12),
          item(13), item(14), item(15)};
}

// A started frame with manual editing on (all File items exist) and two data files.
struct FileFrame {
  FileFrame() {
    make_file("manual.dat", "2024 3 15\n");
    std::filesystem::copy_file(testing::fixture("sphere.dat"), "Sphere.dat");
    f.start();
  }
  Tyx3dState& s() { return f.s(); }
  bool choose(const std::string& item) { return s().gui.choose_menu(s().windows.main_window, {"&File", item}); }
  // Sets every state that a command may leave unchanged to 1, so that a
  // change shows.
  void mark_unchanged_states() {
    s().menu.nonzoom = 1;
    s().menu.two_d = 1;
    s().menu.three_d = 1;
  }
  WorkingDirectory dir;
  StartedFrame f;
};

TEST(FileCommands, MenuStatesAfterEachCommandFollowTheTable) {
  FileFrame ff;
  Tyx3dState& s = ff.s();
  const std::string open_builder = "O&pen for running and databuilding";

  // Open for running and databuilding; Nonzoom is left as it was.
  ff.f.selector.replies = {"Sphere.dat"};
  ff.mark_unchanged_states();
  ASSERT_TRUE(ff.choose(open_builder));
  EXPECT_EQ(shown_states(s), (FileStates{1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(s.menu.display_mode, 2);

  // Save; 2D and 3D are left as they were.
  ff.mark_unchanged_states();
  ASSERT_TRUE(ff.choose("Sa&ve (data builder file)"));
  EXPECT_EQ(shown_states(s), (FileStates{1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0}));

  // Save As: Open for running and editing voltages and for manual editing enabled.
  ff.f.selector.replies = {"Copy.dat"};
  ff.mark_unchanged_states();
  ASSERT_TRUE(ff.choose("Save As (data &builder file)"));
  EXPECT_EQ(shown_states(s), (FileStates{1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(s.data_file.data_file_name, "Copy.dat");

  // Close data builder (nothing changed: no question).
  ff.mark_unchanged_states();
  ASSERT_TRUE(ff.choose("Close &data builder"));
  EXPECT_EQ(shown_states(s), (FileStates{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_TRUE(s.gui.modal_log().empty());
  EXPECT_EQ(s.status_lines[0], std::string(80, ' '));
  EXPECT_EQ(s.status_lines[1], std::string(80, ' '));

  // Open for running and editing voltages: its Close is the only close item.
  ff.f.selector.replies = {"Sphere.dat"};
  ff.mark_unchanged_states();
  ASSERT_TRUE(ff.choose("&Open for running and editing voltages"));
  EXPECT_EQ(shown_states(s), (FileStates{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));

  // Close.
  s.menu.solid = 1;
  ff.mark_unchanged_states();
  ASSERT_TRUE(ff.choose("&Close"));
  EXPECT_EQ(shown_states(s), (FileStates{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(s.menu.solid, 0);
}

TEST(FileCommands, SelectionExchangeWithThePathPicker) {
  FileFrame ff;
  Tyx3dState& s = ff.s();
  testing::ScriptedSelector& sel = ff.f.selector;
  // The request code is the exchange file's only line.
  sel.replies = {""};
  EXPECT_FALSE(select_file(s, open_request));
  EXPECT_EQ(sel.requests.back(), "-1\n");
  sel.replies = {""};
  EXPECT_FALSE(select_file(s, save_request));
  EXPECT_EQ(sel.requests.back(), "-2\n");
  // The name exactly as chosen, quotation marks undoubled, blanks kept.
  sel.replies = {"runs/My \"best\" Lens.DAT"};
  EXPECT_EQ(select_file(s, open_request), std::optional<std::string>("runs/My \"best\" Lens.DAT"));
  // A selector that wrote nothing, one that cannot be started, and a reply
  // without a path are cancels; an old reply is never taken.
  sel.replies = {testing::ScriptedSelector::no_reply};
  EXPECT_FALSE(select_file(s, open_request));
  make_file("TYX_SELECT_FILE.TXT", "1 \"old.dat\"\n");
  sel.replies = {testing::ScriptedSelector::no_reply};
  EXPECT_FALSE(select_file(s, open_request));
  EXPECT_EQ(sel.requests.back(), "-1\n");
  sel.can_start = false;
  EXPECT_FALSE(select_file(s, open_request));
  sel.can_start = true;
  sel.start_reply_raw = "1\n";
  EXPECT_FALSE(select_file(s, open_request));
  sel.start_reply_raw = "1 \"\"\n";
  EXPECT_FALSE(select_file(s, open_request));
}

TEST(FileCommands, CancelledOpenChangesOnlyTheDisplayMode) {
  FileFrame ff;
  Tyx3dState& s = ff.s();
  const MenuStates before = s.menu;
  ff.f.selector.replies = {""};
  ASSERT_TRUE(ff.choose("O&pen for running and databuilding"));
  EXPECT_EQ(s.menu.display_mode, 2);
  EXPECT_EQ(s.menu.run, before.run);
  EXPECT_EQ(s.data_file.open_builder, 1);
  EXPECT_TRUE(s.data_file.data_file_name.empty());
  EXPECT_EQ(s.status_lines[1], std::string(80, ' '));
}

TEST(FileCommands, NamesAreKeptAsChosenAndSuppliedFilesAreReadOnly) {
  FileFrame ff;
  Tyx3dState& s = ff.s();
  std::filesystem::copy_file("Sphere.dat", "Test3d01.dat");
  ff.f.selector.replies = {"Test3d01.dat"};
  ASSERT_TRUE(ff.choose("O&pen for running and databuilding"));
  EXPECT_EQ(s.data_file.data_file_name, "Test3d01.dat");  // the file as it is named on disk
  EXPECT_EQ(s.data_file.run_file_name, "Test3d01.dat");
  EXPECT_EQ(s.data_file.save_builder, 0);
  EXPECT_EQ(s.data_file.save_as_builder, 1);
  EXPECT_EQ(s.status_lines[0], (std::string("Select Databuilder to build data, Run to run file:") + std::string(30, ' ')));
  EXPECT_EQ(s.status_lines[1].substr(0, 13), "Test3d01.dat ");
  // No template box: only the description box of the benchmark file.
  ASSERT_EQ(s.gui.modal_log().size(), 1u);
  EXPECT_EQ(s.gui.modal_log()[0].window.label, "Test or example file");
  ASSERT_TRUE(ff.choose("Close &data builder"));

  // The template file: its box, and Save greyed.
  std::filesystem::copy_file("Sphere.dat", "default3.dat");
  ff.f.selector.replies = {"default3.dat"};
  ASSERT_TRUE(ff.choose("O&pen for running and databuilding"));
  ASSERT_EQ(s.gui.modal_log().size(), 2u);
  EXPECT_NE(s.gui.modal_log()[1].window.find("This is the default data file, intended as a template."), nullptr);
  EXPECT_EQ(s.data_file.save_builder, 0);
}

TEST(FileCommands, FileThatTheBuilderCannotReadLeavesNothingOpen) {
  FileFrame ff;
  Tyx3dState& s = ff.s();
  ff.f.selector.replies = {"missing.dat"};
  ASSERT_TRUE(ff.choose("O&pen for running and databuilding"));
  EXPECT_FALSE(s.data_file.builder_holds_data);
  EXPECT_EQ(s.data_file.open_builder, 1);
  EXPECT_EQ(s.menu.run, 0);
  ASSERT_EQ(s.gui.modal_log().size(), 1u);
  EXPECT_EQ(s.gui.modal_log()[0].window.label, "Warning");
}

TEST(FileCommands, SaveAsNamesAndQuestions) {
  struct Case {
    const char* what;
    std::string chosen;
    std::string existing;  // a file of that name before ("" none)
    bool read_only;
    std::string answer;    // "Yes", "No", "close" or "" (no question expected)
    std::string written;   // "" nothing written
  };
  const std::vector<Case> cases{
      {"no extension", "NEWFILE", "", false, "", "NEWFILE.dat"},
      {"short extension", "RUN.DA", "", false, "", "RUN.DA.dat"},
      {"three-letter extension", "RUN.TXT", "", false, "", "RUN.TXT"},
      {"existing file, Yes", "old.dat", "old.dat", false, "Yes", "old.dat"},
      {"existing file, No", "old.dat", "old.dat", false, "No", ""},
      {"existing file, box closed", "old.dat", "old.dat", false, "close", ""},
      {"existing with .dat added, No", "old", "old.dat", false, "No", ""},
      {"existing read-only file", "locked.dat", "locked.dat", true, "Yes", ""},
      {"directory that does not exist", "no/such/dir/new.dat", "", false, "", ""},
  };
  for (const Case& c : cases) {
    FileFrame ff;
    Tyx3dState& s = ff.s();
    ff.f.selector.replies = {"Sphere.dat"};
    ASSERT_TRUE(ff.choose("O&pen for running and databuilding")) << c.what;
    if (!c.existing.empty()) {
      make_file(c.existing, "the old text\n");
      if (c.read_only) std::filesystem::permissions(c.existing, std::filesystem::perms::owner_read);
    }
    if (c.answer == "Yes" || c.answer == "No") s.gui.answer_next("Warning").press("&" + c.answer);
    if (c.answer == "close") s.gui.answer_next("Warning").close_box();
    ff.f.selector.replies = {c.chosen};
    ASSERT_TRUE(ff.choose("Save As (data &builder file)")) << c.what;
    if (c.written.empty()) {
      EXPECT_EQ(s.data_file.data_file_name, "Sphere.dat") << c.what;  // the refused name is not taken
      EXPECT_EQ(s.data_file.run_file_name, "Sphere.dat") << c.what;
      if (!c.existing.empty()) {
        EXPECT_EQ(file_text(c.existing), "the old text\n") << c.what;
      }
    } else {
      EXPECT_EQ(file_text(c.written), file_text("Sphere.dat")) << c.what;
      EXPECT_EQ(s.data_file.data_file_name, c.written) << c.what;
      EXPECT_EQ(s.data_file.run_file_name, c.written) << c.what;
      EXPECT_EQ(s.data_file.save_builder, 1) << c.what;
    }
    if (c.written.empty() && c.answer.empty()) {
      // The failed write was reported by the data builder.
      ASSERT_FALSE(s.gui.modal_log().empty()) << c.what;
      EXPECT_EQ(s.gui.modal_log().back().window.label, "Warning") << c.what;
    }
    if (c.read_only) {
      ASSERT_FALSE(s.gui.modal_log().empty());
      EXPECT_NE(s.gui.modal_log().back().window.find(" is read-only."), nullptr) << c.what;
      std::filesystem::permissions(c.existing, std::filesystem::perms::owner_all);
    }
  }
}

TEST(FileCommands, SaveOfAReadOnlyFileIsRefusedWithItsBox) {
  FileFrame ff;
  Tyx3dState& s = ff.s();
  ff.f.selector.replies = {"Sphere.dat"};
  ASSERT_TRUE(ff.choose("O&pen for running and databuilding"));
  const std::string before = file_text("Sphere.dat");
  std::filesystem::permissions("Sphere.dat", std::filesystem::perms::owner_read);
  ASSERT_TRUE(ff.choose("Sa&ve (data builder file)"));
  EXPECT_EQ(s.data_file.save_builder, 0);
  ASSERT_EQ(s.gui.modal_log().size(), 1u);
  const auto texts = testing::texts_of(s.gui.modal_log()[0].window);
  EXPECT_EQ(texts.at(0), "File Sphere.dat" + std::string(30, ' '));
  EXPECT_EQ(texts.at(1), " is read-only.");
  EXPECT_EQ(file_text("Sphere.dat"), before);
  std::filesystem::permissions("Sphere.dat", std::filesystem::perms::owner_all);
}

TEST(FileCommands, ClosingClosesTheRunChannels) {
  FileFrame ff;
  Tyx3dState& s = ff.s();
  auto open_all = [&] {
    for (int unit : {3, 4, 5, 6, 7, 8}) {
      s.session.units.open(unit, "unit" + std::to_string(unit) + ".txt", {.status = fio::OpenStatus::unknown});
    }
  };
  auto open_units = [&] {
    std::vector<int> out;
    for (int unit : {3, 4, 5, 6, 7, 8}) {
      if (s.session.units.is_open(unit)) out.push_back(unit);
    }
    return out;
  };
  ff.f.selector.replies = {"Sphere.dat"};
  ASSERT_TRUE(ff.choose("O&pen for running and databuilding"));
  open_all();
  ASSERT_TRUE(ff.choose("Close &data builder"));
  EXPECT_EQ(open_units(), (std::vector<int>{5}));  // Ray coordinates stay
  ff.f.selector.replies = {"Sphere.dat"};
  ASSERT_TRUE(ff.choose("&Open for running and editing voltages"));
  EXPECT_TRUE(open_units().empty());
  open_all();
  ASSERT_TRUE(ff.choose("&Close"));
  EXPECT_TRUE(open_units().empty());
}

TEST(FileCommands, BuilderThatCannotFindItsFileKeepsTheProgramOpen) {
  FileFrame ff;
  Tyx3dState& s = ff.s();
  ff.f.selector.replies = {"Sphere.dat"};
  ASSERT_TRUE(ff.choose("O&pen for running and databuilding"));
  s.builder.header.title = "A changed title";
  std::filesystem::remove("Sphere.dat");
  EXPECT_FALSE(s.gui.request_close(s.windows.main_window));
  EXPECT_EQ(s.frame.close_permitted, 0);
  EXPECT_TRUE(s.gui.is_open(s.windows.main_window));
  ASSERT_FALSE(s.gui.modal_log().empty());
  EXPECT_NE(s.gui.modal_log().back().window.find("Error, file Sphere.dat cannot be found."), nullptr);
  // Saved under another name, it closes.
  ff.f.selector.replies = {"Saved.dat"};
  ASSERT_TRUE(ff.choose("Save As (data &builder file)"));
  EXPECT_TRUE(s.gui.request_close(s.windows.main_window));
  EXPECT_TRUE(s.gui.windows().empty());
}

TEST(FileCommands, OpenForRunningAfterSaveAsOffersTheBuildersChanges) {
  FileFrame ff;
  Tyx3dState& s = ff.s();
  ff.f.selector.replies = {"Sphere.dat", "Copy.dat"};
  ASSERT_TRUE(ff.choose("O&pen for running and databuilding"));
  ASSERT_TRUE(ff.choose("Save As (data &builder file)"));
  s.builder.header.title = "Changed after Save As";
  s.gui.answer_next("Warning").press("&Yes");
  ff.f.selector.replies = {"Sphere.dat"};
  ASSERT_TRUE(ff.choose("&Open for running and editing voltages"));
  EXPECT_NE(file_text("Copy.dat").find("Changed after Save As"), std::string::npos);
  EXPECT_FALSE(s.data_file.builder_holds_data);
  EXPECT_EQ(s.data_file.run_file_name, "Sphere.dat");
}

}  // namespace
}  // namespace tyx::frame3d
