// The message boxes as the frame shows them: the error, pause, stop and
// cathode boxes of the calculation code's box routines, the lines they show,
// literal text, the batch-mode behaviour, the final stop, and the cathode
// countdown in splash.ini.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/cathode_message.hpp"
#include "frame3d/message_boxes.hpp"
#include "tests/frame3d/frame_test_support.hpp"

namespace tyx::frame3d {
namespace {

using testing::StartedFrame;
using testing::texts_of;
using testing::WorkingDirectory;
using tyx::testing::file_text;
using tyx::testing::make_file;

// The rows of text of the last modal box shown.
std::vector<std::string> last_box_texts(Tyx3dState& s) { return texts_of(s.gui.modal_log().back().window); }

// Gives a line the fixed 80-column form in which the box shows its rows. Shorter text gains
// trailing blanks, so "" becomes 80 spaces; text beyond 80 characters would be cut.
std::string padded(const std::string& text) {
  std::string line = text;
  line.resize(80, ' ');
  return line;
}

TEST(MessageBoxes, ErrorBoxShowsLinesUpToTheLastNonBlankOne) {
  WorkingDirectory dir;
  StartedFrame f;
  f.start();
  Tyx3dState& s = f.s();
  MessageLines lines;
  lines.set(1, "Electrode number  3 crosses the x=0");
  lines.set(2, "plane of reflection symmetry, which is not allowed");
  lines.set(5, "-See \\databuilder\\consistency check");
  // The box routine does not return to its caller: it shows the box, sets abort_run and unwinds
  // with RunAborted. No command surrounds the call here, so the flag can still be read as 1
  // afterwards.
  EXPECT_THROW(STOP_MESSAGE2(s.session, lines), RunAborted);
  EXPECT_EQ(s.session.flags.abort_run, 1);
  ASSERT_EQ(s.gui.modal_log().size(), 1u);
  const gui::Node& box = s.gui.modal_log()[0].window;
  EXPECT_EQ(box.label, "Error message and advice for restarting");
  EXPECT_EQ(box.get("style"), "no_maxminbox");
  EXPECT_EQ(box.get("escape"), "1");
  EXPECT_EQ(last_box_texts(s), (std::vector<std::string>{lines(1), lines(2), padded(""), padded(""), lines(5)}));
  const gui::Node* ok = box.find("OK", "button");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->get("default"), "1");
  EXPECT_EQ(ok->get("centred"), "1");
}

TEST(MessageBoxes, TextIsShownLiterallyAndWhole) {
  WorkingDirectory dir;
  StartedFrame f;
  f.start();
  Tyx3dState& s = f.s();
  // An all-blank buffer: only the caption, the spacing and OK.
  MessageLines blank;
  PAUSE_MESSAGE(s.session, blank);
  // With no non-blank line there is no last line to count up to, so the box has no text rows at
  // all, not a single blank one.
  EXPECT_TRUE(last_box_texts(s).empty());
  EXPECT_EQ(s.gui.modal_log().back().window.label, "Pause message");
  // A quoted data line with "%" signs and a line of 80 characters.
  MessageLines lines;
  lines.set(1, "The following line in the input data file has a format error:");
  lines.set(2, "50% %5.2f %nl&%ca[x] 100%");
  // 79 x's and a y fill the 80 columns exactly. The differing last character shows whether the
  // final column is lost.
  lines.set(3, std::string(79, 'x') + "y");
  PAUSE_MESSAGE(s.session, lines);
  const auto texts = last_box_texts(s);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1], padded("50% %5.2f %nl&%ca[x] 100%"));
  EXPECT_EQ(texts[2], std::string(79, 'x') + "y");
  EXPECT_EQ(s.session.flags.abort_run, 0);  // a warning does not stop the run
  // The program's own colour mark-up is interpreted.
  MessageLines marked;
  marked.set(1, "%tc[red]Warning");
  PAUSE_MESSAGE(s.session, marked);
  // The mark-up "%tc[red]" takes 8 of the line's 80 columns and is not shown. The remaining text
  // is therefore "Warning" padded to 80 - 8 = 72 characters, and the search needs that exact
  // string.
  const gui::Node* text = s.gui.modal_log().back().window.find(padded("Warning").substr(0, 80 - 8) , "text");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->get("colour"), "255,0,0");
}

TEST(MessageBoxes, BatchModeShowsNoBox) {
  WorkingDirectory dir;
  StartedFrame f;
  f.start();
  Tyx3dState& s = f.s();
  s.session.flags.batch_mode = 1;
  MessageLines lines;
  lines.set(1, "Something to say");
  ::testing::internal::CaptureStderr();
  PAUSE_MESSAGE(s.session, lines);
  EXPECT_EQ(s.session.flags.abort_run, 0);
  // A plain try block is used because the exception's exit_code has to be read as well.
  // ADD_FAILURE catches the case where the routine returns normally.
  try {
    STOP_MESSAGE2(s.session, lines);
    ADD_FAILURE() << "no unwinding";
  } catch (const RunAborted& e) {
    EXPECT_EQ(e.exit_code, 1);
  }
  // The comparison is with whatever the frame's start left in the file, so the test does not
  // depend on its contents.
  const std::string splash_before = file_text("splash.ini");
  CATHODE_MESSAGE(s.session, lines);
  EXPECT_EQ(file_text("splash.ini"), splash_before);  // not touched in batch mode
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(s.gui.modal_log().empty());
  // In batch mode the caption and the lines go to the standard error stream instead of a window.
  // The capture spans all three calls, so both messages are looked for in one string.
  EXPECT_NE(errors.find("Pause message:\nSomething to say"), std::string::npos);
  EXPECT_NE(errors.find("Error message and advice for restarting:\nSomething to say"), std::string::npos);
}

TEST(MessageBoxes, StopBoxIsModalOnlyForApologies) {
  struct Case {
    std::string first_line;
    bool modal;
  };
  // The second and third cases differ from the first only by the missing blank after the colon and
  // by the small first letter. Either difference is enough to make the box non-modal.
  const std::vector<Case> cases{{"Apologies: the program has to stop", true},
                                {"Apologies:the program has to stop", false},
                                {"apologies: the program has to stop", false},
                                {"The program has to stop", false}};
  for (const Case& c : cases) {
    // Each case ends its program, so each one needs a new directory and a newly started frame.
    WorkingDirectory dir;
    StartedFrame f;
    f.start();
    Tyx3dState& s = f.s();
    make_file("run.pro", "processed data\n");
    // The status "old" needs an existing file, hence make_file first. The channel is left open on
    // purpose: the stop has to release the file as well as delete it.
    s.session.units.open(channel::processed_data, "run.pro", {.status = fio::OpenStatus::old});
    MessageLines lines;
    lines.set(1, c.first_line);
    EXPECT_THROW(STOP_MESSAGE(s.session, lines), RunAborted);
    EXPECT_FALSE(std::filesystem::exists("run.pro")) << c.first_line;  // deleted
    // The stop was called directly and not through a menu, so the test itself carries out the step
    // that follows a command. Only after it are the windows checked.
    after_command(s);
    if (c.modal) {
      ASSERT_EQ(s.gui.modal_log().size(), 1u) << c.first_line;
      EXPECT_EQ(s.gui.modal_log()[0].window.label, "Stop message");
      EXPECT_TRUE(s.gui.windows().empty()) << c.first_line;  // the program has ended
    } else {
      EXPECT_TRUE(s.gui.modal_log().empty()) << c.first_line;
      // A non-modal box never enters the modal log; it is looked up among the open windows.
      // Pressing its OK is what closes the main window too.
      const gui::WindowId box = s.gui.find_window("Stop message");
      ASSERT_TRUE(box) << c.first_line;
      EXPECT_TRUE(s.gui.is_open(s.windows.main_window));  // until OK is pressed
      ASSERT_TRUE(s.gui.press(box, "OK"));
      EXPECT_TRUE(s.gui.windows().empty()) << c.first_line;
    }
    EXPECT_EQ(s.exit_code, 1);
  }
}

TEST(MessageBoxes, ChoiceBoxGivesTheButtonPressed) {
  WorkingDirectory dir;
  StartedFrame f;
  f.start();
  Tyx3dState& s = f.s();
  MessageLines lines;
  lines.set(1, "Segments overlap");
  const std::vector<std::string> buttons{"Manual", "Auto increase", "Auto decrease"};
  // The result is the zero-based position in the button list: 0 with no answer queued, 2 for "Auto
  // decrease". Closing the box without a button gives -1, which no button can have.
  EXPECT_EQ(s.ui.choice_box("Restart message", lines, buttons, 0), 0);
  s.gui.answer_next("Restart message").press("Auto decrease");
  EXPECT_EQ(s.ui.choice_box("Restart message", lines, buttons, 0), 2);
  s.gui.answer_next("Restart message").close_box();
  EXPECT_EQ(s.ui.choice_box("Restart message", lines, buttons, 0), -1);
}

// Takes only the leading integer of each line, so "  2020     1" yields 2020. Lines that do not
// begin with a number are skipped.
std::vector<int> splash_integers() {
  std::vector<int> out;
  std::istringstream in(file_text("splash.ini"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    int v = 0;
    if (l >> v) out.push_back(v);
  }
  return out;
}

TEST(MessageBoxes, CathodeBoxCountsDownInSplashIni) {
  WorkingDirectory dir;
  StartedFrame f;
  f.start();
  Tyx3dState& s = f.s();
  MessageLines lines;
  lines.set(1, "Information:");
  lines.set(2, "The cathode covers a part of electrode number  2");

  // No splash.ini: the box is shown and the file holds 0 and -1.
  std::filesystem::remove("splash.ini");
  CATHODE_MESSAGE(s.session, lines);
  ASSERT_EQ(s.gui.modal_log().size(), 1u);
  EXPECT_EQ(s.gui.modal_log()[0].window.label, "Cathode message");
  EXPECT_NE(s.gui.modal_log()[0].window.find("Do not show this screen in next 10 runs", "check_box"), nullptr);
  EXPECT_EQ(splash_integers(), (std::vector<int>{0, -1}));

  // Ticked: 11, then ten calls without a box, the eleventh shows it again.
  s.gui.answer_next("Cathode message").tick("Do not show this screen in next 10 runs");
  CATHODE_MESSAGE(s.session, lines);
  EXPECT_EQ(splash_integers(), (std::vector<int>{0, 11}));
  // Each silent call lowers the second number by one, so ten calls take it from 11 to 1. The log
  // stays at the two boxes already shown; at 1 the next call shows the third.
  for (int k = 0; k < 10; ++k) CATHODE_MESSAGE(s.session, lines);
  EXPECT_EQ(s.gui.modal_log().size(), 2u);
  EXPECT_EQ(splash_integers(), (std::vector<int>{0, 1}));
  CATHODE_MESSAGE(s.session, lines);
  EXPECT_EQ(s.gui.modal_log().size(), 3u);

  // 5 and 3: no box, 5 and 2; the lines after the second are kept.
  make_file("splash.ini", "5\n3\n  2020     1\n  2021     2\n");
  CATHODE_MESSAGE(s.session, lines);
  EXPECT_EQ(s.gui.modal_log().size(), 3u);
  // The first number, 5, is left as it was and only the second is counted down, from 3 to 2. This
  // list sees just the first column of the later lines, so the text search below checks their
  // second column and spacing.
  EXPECT_EQ(splash_integers(), (std::vector<int>{5, 2, 2020, 2021}));
  EXPECT_NE(file_text("splash.ini").find("  2020     1\n  2021     2\n"), std::string::npos);
}

}  // namespace
}  // namespace tyx::frame3d
