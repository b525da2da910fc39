// The tyx2d frame with the 2D data builder behind its bridge: open, save,
// save as, close with the question about unsaved changes, the files the
// builder refuses, the scratch.tmp of a run, and batch runs that go through
// the builder.
#include <gtest/gtest.h>

#include <filesystem>

#include "frame2d/commands.hpp"
#include "frame3d/message_boxes.hpp"
#include "tests/frame2d/frame2d_test_support.hpp"
#include "tests/support/program_run.hpp"

namespace tyx::frame2d {
namespace {

using testing::copy_fixture_2d;
using testing::Frame2D;
using testing::WorkingDirectory2D;
using tyx::testing::file_text;
using tyx::testing::make_file;
using tyx::testing::run_program;

// A file of plates that the builder writes back unchanged.
constexpr const char* plates_fixture = "planar_waves.dat";

void copy_builder_fixture(const std::string& name, const std::string& as) {
  std::filesystem::copy_file(std::filesystem::path(TYX_TEST_DATA_DIR) / "builder2d" / name, as,
                             std::filesystem::copy_options::overwrite_existing);
}

// The plates file with `count` electrodes of one plate in place of its own.
std::string plates_with_electrodes(int count) {
  const std::string text = file_text((std::filesystem::path(TYX_TEST_DATA_DIR) / "builder2d" / plates_fixture).string());
  const std::string one =
      "straight electrode      plate\n-10 0 x and z of first end\n-10 20 x and z of second end\n"
      "1 1  numbers of 2 applied voltages (can be same, for equipotential electrode) \n"
      "20 1  number of subdivisions, type of subdivision\n";
  std::string many;
  for (int k = 0; k < count; ++k) many += one;
  return text.substr(0, text.find("straight electrode")) + many + text.substr(text.find("no more electrode information"));
}

// The Lens2D fixture cut off after its segment information: the voltages
// and everything after them are missing.
std::string lens_without_voltages() {
  const std::string text = file_text(testing::fixture_2d("Lens2D.dat"));
  return text.substr(0, text.find("constant applied voltages"));
}

builder2d::DataBuilder2d& held_builder(Tyx2dState& s) {
  auto* bridge = dynamic_cast<Builder2dBridge*>(s.bridge.get());
  if (bridge == nullptr) throw std::logic_error("the frame's bridge is not the 2D data builder's");
  return bridge->builder;
}

// Every modal window shown so far, as printed.
std::string shown_boxes(Tyx2dState& s) {
  std::string all;
  for (const gui::ModalRecord& r : s.gui.modal_log()) all += gui::print(r.window) + "\n";
  return all;
}

const std::string save_question = "Do you wish to save changes to the data file";

// A frame holding plates.dat in the data builder.
struct BuilderFrame : Frame2D {
  BuilderFrame() { copy_builder_fixture(plates_fixture, "plates.dat"); }
  void open() {
    start();
    selector.replies = {"plates.dat"};
    DATA_BUILDER_OPEN(s());
  }
  // A change of the data in the builder, as an editor would make it.
  void change_title() { held_builder(s()).header.data_title += " changed"; }
};

// A record list of the builder that could not be allocated (a negative
// capacity stands in for a failed allocation): the program says so and ends
// with exit code 1 before its windows open.
TEST(BuilderBridge2D, ListsThatCannotBeAllocatedEndTheProgramBeforeItsWindows) {
  WorkingDirectory2D dir;
  Frame2D f;
  held_builder(f.s()).repeat_elements.list.alloc(-1);
  EXPECT_EQ(MAIN(f.s()), 1);
  EXPECT_NE(shown_boxes(f.s()).find("Error, unable to allocate sufficient memory in the databuilder"),
            std::string::npos)
      << shown_boxes(f.s());
  EXPECT_TRUE(f.s().gui.windows().empty());
  EXPECT_FALSE(std::filesystem::exists("splash.ini"));
}

TEST(BuilderBridge2D, OpenHoldsTheFileAndSaveWritesItThenBackupTmp) {
  WorkingDirectory2D dir;
  BuilderFrame f;
  f.open();
  Tyx2dState& s = f.s();
  ASSERT_TRUE(s.data_file.builder_holds_data);
  EXPECT_TRUE(held_builder(s).file_open);
  EXPECT_EQ(held_builder(s).electrodes.number(), 3);
  EXPECT_EQ(s.builder_file_name, "plates.dat");
  EXPECT_EQ(s.data_file_name, "plates.dat");
  EXPECT_EQ(s.data_file.close_builder, 1);
  EXPECT_EQ(s.data_file.save_builder, 1);
  // backup.tmp holds the data as the builder understood them.
  EXPECT_EQ(file_text("backup.tmp"), file_text("plates.dat"));

  f.change_title();
  DATA_BUILDER_SAVE(s);
  EXPECT_NE(file_text("plates.dat").find(" changed\n"), std::string::npos);
  EXPECT_EQ(file_text("backup.tmp"), file_text("plates.dat"));
  EXPECT_EQ(s.data_file.save_builder, 1);
}

TEST(BuilderBridge2D, AfterSaveAsTheBuilderSavesUnderTheNewName) {
  WorkingDirectory2D dir;
  BuilderFrame f;
  f.open();
  Tyx2dState& s = f.s();
  const std::string original = file_text("plates.dat");
  f.selector.replies = {"copy"};
  DATA_BUILDER_SAVEAS(s);
  EXPECT_EQ(s.builder_file_name, "copy.dat");
  EXPECT_EQ(held_builder(s).data_file_name, "copy.dat");
  EXPECT_EQ(file_text("copy.dat"), original);
  f.change_title();
  DATA_BUILDER_SAVE(s);
  EXPECT_NE(file_text("copy.dat").find(" changed\n"), std::string::npos);
  EXPECT_EQ(file_text("plates.dat"), original);
}

TEST(BuilderBridge2D, CloseAsksAboutUnsavedChanges) {
  enum class Reply { none, yes, no, cancel, escape };
  struct Case {
    const char* what;
    bool change;
    Reply reply;
    bool saved;
    bool closed;
  };
  const std::vector<Case> cases{{"unchanged", false, Reply::none, false, true},
                                {"Yes", true, Reply::yes, true, true},
                                {"No", true, Reply::no, false, true},
                                {"Cancel", true, Reply::cancel, false, false},
                                {"Escape", true, Reply::escape, false, false}};
  for (const Case& c : cases) {
    WorkingDirectory2D dir;
    BuilderFrame f;
    f.open();
    Tyx2dState& s = f.s();
    const std::string original = file_text("plates.dat");
    if (c.change) f.change_title();
    const std::size_t boxes_before = s.gui.modal_log().size();
    if (c.reply != Reply::none) {
      gui::Answer& answer = s.gui.answer_next(frame3d::warning_caption);
      if (c.reply == Reply::yes) answer.press("&Yes");
      if (c.reply == Reply::no) answer.press("&No");
      if (c.reply == Reply::cancel) answer.press("&Cancel");
      if (c.reply == Reply::escape) answer.escape();
    }
    DATA_BUILDER_CLOSE(s);
    const std::size_t asked = s.gui.modal_log().size() - boxes_before;
    EXPECT_EQ(asked, c.reply == Reply::none ? 0u : 1u) << c.what;
    if (asked == 1) {
      const gui::Node& question = s.gui.modal_log().back().window;
      EXPECT_NE(question.find(save_question), nullptr) << c.what << gui::print(question);
      EXPECT_NE(question.find("plates.dat ?"), nullptr) << c.what << gui::print(question);
      EXPECT_NE(question.find("&Cancel"), nullptr) << c.what << gui::print(question);
    }
    EXPECT_EQ(file_text("plates.dat") != original, c.saved) << c.what;
    EXPECT_EQ(s.data_file.builder_holds_data, !c.closed) << c.what;
    EXPECT_EQ(s.frame.close_permitted, c.closed ? 1 : 0) << c.what;
    EXPECT_EQ(s.data_file.close_builder, c.closed ? 0 : 1) << c.what;
    EXPECT_EQ(s.data_file.open_builder, c.closed ? 1 : 0) << c.what;
  }
}

TEST(BuilderBridge2D, RefusedFileLeavesTheFrameAsItWas) {
  struct Case {
    const char* what;
    std::string text;  // empty: no such file
    const char* message;
  };
  const std::vector<Case> cases{
      {"unreadable number", file_text(testing::fixture_2d("bad_electrode.dat")),
       "Error, a number cannot be read from line 12 of the data file data.dat"},
      {"2000 electrodes", plates_with_electrodes(2000), "the number of entries exceeds the 2000 permitted"},
      {"missing file", "", "The file data.dat was not opened"}};
  for (const Case& c : cases) {
    WorkingDirectory2D dir;
    if (!c.text.empty()) make_file("data.dat", c.text);
    Frame2D f;
    f.start();
    Tyx2dState& s = f.s();
    f.selector.replies = {"data.dat"};
    DATA_BUILDER_OPEN(s);
    EXPECT_NE(shown_boxes(s).find(c.message), std::string::npos) << c.what << "\n" << shown_boxes(s);
    EXPECT_FALSE(s.data_file.builder_holds_data) << c.what;
    EXPECT_FALSE(held_builder(s).file_open) << c.what;
    EXPECT_EQ(s.data_file.open_builder, 1) << c.what;
    EXPECT_EQ(s.data_file.close_builder, 0) << c.what;
    EXPECT_EQ(s.menu_states.run_enabled, 0) << c.what;
    EXPECT_EQ(s.data_file_name, "") << c.what;
    EXPECT_EQ(s.builder_file_name, "") << c.what;
  }
}

// A run driver that keeps what it was asked to run.
struct RecordedRun {
  std::vector<std::string> run_files;
  std::vector<std::string> data_files;
  std::vector<std::string> run_texts;
  RunDriver2D driver() {
    return [this](Tyx2dState&, const std::string& run_file, const std::string& data_file) {
      run_files.push_back(run_file);
      data_files.push_back(data_file);
      run_texts.push_back(std::filesystem::exists(run_file) ? file_text(run_file) : "");
    };
  }
};

// plates.dat held by the data builder, run by the recording driver.
struct RecordedBuilderFrame : BuilderFrame {
  RecordedBuilderFrame() {
    s().run_driver = run.driver();
    open();
  }
  RecordedRun run;
};

TEST(BuilderBridge2D, RunReadsScratchTmpWithTheBuildersData) {
  WorkingDirectory2D dir;
  RecordedBuilderFrame f;
  Tyx2dState& s = f.s();
  const RecordedRun& run = f.run;
  RUN(s);
  ASSERT_EQ(run.run_files.size(), 1u);
  EXPECT_EQ(run.run_files[0], "scratch.tmp");
  EXPECT_EQ(run.data_files[0], "plates.dat");
  EXPECT_EQ(run.run_texts[0], file_text("plates.dat"));
  // A change not saved yet is run all the same; the data file keeps its text.
  const std::string original = file_text("plates.dat");
  f.change_title();
  RUN(s);
  ASSERT_EQ(run.run_files.size(), 2u);
  EXPECT_NE(run.run_texts[1].find(" changed\n"), std::string::npos);
  EXPECT_EQ(file_text("plates.dat"), original);
}

TEST(BuilderBridge2D, ScratchTmpThatCannotBeWrittenStopsTheRun) {
  WorkingDirectory2D dir;
  RecordedBuilderFrame f;
  Tyx2dState& s = f.s();
  std::filesystem::create_directory("scratch.tmp");
  RUN(s);
  EXPECT_TRUE(f.run.run_files.empty());
  EXPECT_NE(shown_boxes(s).find("The data could not be written to the working file scratch.tmp,"), std::string::npos)
      << shown_boxes(s);
  EXPECT_EQ(s.session.flags.abort_run, 0);
  EXPECT_EQ(s.menu_states.view_enabled, 0);
  EXPECT_EQ(s.run_busy, 0);
}

TEST(BuilderBridge2D, BatchRunsGoThroughTheDataBuilder) {
  struct Case {
    const char* what;
    std::string text;
    bool ray_output_is_a_folder;
    int exit_code;
    const char* message;  // on standard error
    bool run;             // the run wrote its ray output file
  };
  const std::string plates = file_text((std::filesystem::path(TYX_TEST_DATA_DIR) / "builder2d" / plates_fixture).string());
  // The run refuses time-dependent voltages with the zero-total-charge
  // option, which a blank column 15 of the segment options sets: the
  // complete file that is run has the letter n there.
  std::string runnable = plates;
  const std::string options = "1e-05              charge";
  ASSERT_NE(runnable.find(options), std::string::npos);
  runnable.replace(runnable.find(options), options.size(), "1e-05         n    charge");
  const std::vector<Case> cases{
      {"complete file", runnable, false, 0, "The file data.dat has been opened", true},
      {"2000 electrodes", plates_with_electrodes(2000), false, 1, "exceeds the 2000 permitted", false},
      {"read in part", lens_without_voltages(), false, 1, "passed over or misread part of the data file\ndata.dat",
       false},
      {"error of the run", plates, true, 1, "Error message and advice for restarting:\nThe program calls the file named\nplanar.out",
       false}};
  for (const Case& c : cases) {
    WorkingDirectory2D dir;
    make_file("data.dat", c.text);
    if (c.ray_output_is_a_folder) std::filesystem::create_directory("planar.out");
    EXPECT_EQ(run_program("tyx2d", "data.dat"), c.exit_code) << c.what << "\n" << file_text("stderr.txt");
    const std::string err = file_text("stderr.txt");
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << "\n" << err;
    EXPECT_EQ(std::filesystem::is_regular_file("planar.out") || std::filesystem::is_regular_file("Lens2D.out"), c.run)
        << c.what;
    if (c.exit_code == 0) {
      EXPECT_EQ(file_text("scratch.tmp"), c.text) << c.what;
    }
    EXPECT_TRUE(std::filesystem::exists("splash3.ini")) << c.what;
  }
}

}  // namespace
}  // namespace tyx::frame2d
