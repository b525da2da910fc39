// The message-box routines of the session: what they show, which flags they
// set, how they unwind a run, and the files the stop box removes.
#include "common/session.hpp"

#include <gtest/gtest.h>

#include "tests/support/scratch_dir.hpp"

namespace tyx {
namespace {

using testing::ScratchDir;

// A user interface that records the boxes asked for.
class RecordingUserInterface : public UserInterface {
 public:
  // The prefix records which box was asked for, so one comparison checks both the kind of box and
  // its text.
  void error_box(const MessageLines& lines) override { boxes.push_back("error: " + lines.text()); }
  void pause_box(const MessageLines& lines) override { boxes.push_back("pause: " + lines.text()); }
  void stop_box(const MessageLines& lines, bool modal) override {
    boxes.push_back(std::string(modal ? "modal stop: " : "stop: ") + lines.text());
  }
  int choice_box(const std::string&, const MessageLines&, const std::vector<std::string>&, int) override {
    boxes.push_back("choice");
    return 0;
  }
  bool cathode_box(const MessageLines&) override { return false; }
  std::unique_ptr<ProgressWindow> open_progress(const std::string&, const std::string&,
                                                std::function<int()>) override {
    return nullptr;
  }
  void yield() override {}
  void request_program_end(int exit_code) override { end_codes.push_back(exit_code); }

  std::vector<std::string> boxes;
  std::vector<int> end_codes;
};

MessageLines message(const char* first) {
  MessageLines lines;
  lines.set(1, first);
  return lines;
}

// Runs the call and returns the exit code that RunAborted carries. A call that returns normally
// fails the test and gives -1, which no test here expects; other exceptions pass through to the
// test framework.
int exit_code_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const RunAborted& aborted) {
    return aborted.exit_code;
  }
  ADD_FAILURE() << "RunAborted was not thrown";
  return -1;
}

TEST(ErrorBox, InteractiveRunShowsTheBoxSetsAbortRunAndUnwinds) {
  RecordingUserInterface ui;
  Session session(ui);
  const MessageLines lines = message("The following line in the input data file has a format error:");
  // The routine does not return to its caller. It shows the box, sets abort_run and throws, with
  // exit code 0 for an interactive run.
  EXPECT_EQ(exit_code_of([&] { STOP_MESSAGE2(session, lines); }), 0);
  EXPECT_EQ(session.flags.abort_run, 1);
  EXPECT_EQ(ui.boxes, std::vector<std::string>{"error: The following line in the input data file has a format error:"});
}

TEST(ErrorBox, BatchRunWritesToStandardErrorWithoutTheUserInterface) {
  RecordingUserInterface ui;
  Session session(ui);
  // The mode is read when the box is requested, so it can be set after the session is built.
  session.flags.batch_mode = 1;
  ::testing::internal::CaptureStderr();
  const int code = exit_code_of([&] { STOP_MESSAGE2(session, message("bad line")); });
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Batch mode carries 1 where the interactive run carries 0, and the text goes to standard error
  // in place of a box.
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_NE(err.find("Error message and advice for restarting"), std::string::npos);
  EXPECT_NE(err.find("bad line"), std::string::npos);
}

TEST(PauseBox, NeverThrows) {
  RecordingUserInterface ui;
  Session session(ui);
  EXPECT_NO_THROW(PAUSE_MESSAGE(session, message("warning")));
  EXPECT_EQ(session.flags.abort_run, 0);
  // The same session now changes to batch mode. The second warning goes to standard error, so the
  // list of boxes at the end still holds just the first.
  session.flags.batch_mode = 1;
  ::testing::internal::CaptureStderr();
  EXPECT_NO_THROW(PAUSE_MESSAGE(session, message("batch warning")));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("batch warning"), std::string::npos);
  EXPECT_EQ(ui.boxes, std::vector<std::string>{"pause: warning"});
}

TEST(StopBox, DeletesTheProcessedDataAndBinaryFilesAndEndsTheProgram) {
  // The files must go in both modes, while the box and the exit code differ. Each pass has its own
  // directory, so nothing left by the first can affect the second.
  for (const int batch : {0, 1}) {
    ScratchDir dir;
    RecordingUserInterface ui;
    Session session(ui);
    session.flags.batch_mode = batch;
    const std::string processed = dir.file("temp.dat"), binary = dir.file("temp.yxx"), rays = dir.file("ray.txt");
    // Opening with replace creates the three files, so the checks below show real deletions and
    // not files that were never there.
    session.units.open(channel::processed_data, processed, {fio::OpenStatus::replace});
    session.units.open(channel::binary, binary, {fio::OpenStatus::replace, fio::Position::asis, fio::Access::direct});
    session.units.open(channel::ray_output, rays, {fio::OpenStatus::replace});
    ::testing::internal::CaptureStderr();
    const int code = exit_code_of([&] { STOP_MESSAGE(session, message("Apologies: the binary file cannot be read")); });
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, batch ? 1 : 0);
    EXPECT_FALSE(fio::file_exists(processed)) << "batch " << batch;
    EXPECT_FALSE(fio::file_exists(binary)) << "batch " << batch;
    // The ray output file is open in the same way but is kept: the stop box removes files by their
    // channel, not whatever is open.
    EXPECT_TRUE(fio::file_exists(rays));
    EXPECT_FALSE(session.units.is_open(channel::processed_data));
    if (batch == 0) {
      EXPECT_EQ(ui.boxes, std::vector<std::string>{"modal stop: Apologies: the binary file cannot be read"});
      // Two codes are in play: the user interface is asked to end the program with 1, while the
      // exception of the interactive run carries 0.
      EXPECT_EQ(ui.end_codes, std::vector<int>{1});
      EXPECT_EQ(session.flags.abort_run, 1);
    } else {
      EXPECT_TRUE(ui.boxes.empty());
    }
  }
}

TEST(StopBox, OtherTextsGiveTheModelessBox) {
  RecordingUserInterface ui;
  Session session(ui);
  // exit_code_of serves here to catch the exception, and its result is not needed. No file is open
  // in this session, so the stop box also has to work with nothing to delete.
  exit_code_of([&] { STOP_MESSAGE(session, message("Run finished")); });
  // The message text decides between the modal and the modeless box: the same call with the binary
  // file message above gives a modal one.
  EXPECT_EQ(ui.boxes, std::vector<std::string>{"stop: Run finished"});
}

TEST(AbortRun, ThrowsWithTheBatchExitCode) {
  Session session;
  // This session is built without a user interface; the abort itself sets the flag and throws.
  EXPECT_EQ(exit_code_of([&] { abort_run_now(session); }), 0);
  EXPECT_EQ(session.flags.abort_run, 1);
  session.flags.batch_mode = 1;
  EXPECT_EQ(exit_code_of([&] { abort_run_now(session); }), 1);
}

TEST(MessageEverywhere, InformationBoxRayOutputFileAndMessageLines) {
  ScratchDir dir;
  Session session;
  std::vector<std::string> box;
  // The sink takes the place of standard output, to which a new session connects this channel.
  session.units.attach_sink(channel::info_box, [&](std::string_view r) { box.emplace_back(r); });
  const std::string rays = dir.file("ray.txt");
  session.units.open(channel::ray_output, rays, {fio::OpenStatus::replace});
  MessageLines lines;
  write_message_everywhere(session, lines,
                           fio::write("('The field of view is empty.'/'Search for view in the Help menu')"));
  // Records may still be buffered, so the unit is closed before the file is read back.
  session.units.close(channel::ray_output);
  EXPECT_EQ(box, (std::vector<std::string>{"The field of view is empty.", "Search for view in the Help menu"}));
  EXPECT_EQ(testing::file_text(rays), "The field of view is empty.\nSearch for view in the Help menu\n");
  EXPECT_EQ(lines.text(), "The field of view is empty.\nSearch for view in the Help menu");
}

TEST(SessionDefaults, InformationBoxGoesToStandardOutput) {
  Session session;
  EXPECT_TRUE(session.units.is_open(channel::info_box));
  ::testing::internal::CaptureStdout();
  // The newline inside the text separates two records, and the last record gets a line end of its
  // own.
  session.units.write(channel::info_box, "line one\nline two");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "line one\nline two\n");
}

}  // namespace
}  // namespace tyx
