// The information boxes of tyx2d, the completion box, Help > About and the
// windows' arrangement and closing.
#include <gtest/gtest.h>

#include "frame2d/boxes.hpp"
#include "frame2d/commands.hpp"
#include "frame2d/main_window.hpp"
#include "tests/frame2d/frame2d_test_support.hpp"

namespace tyx::frame2d {
namespace {

using testing::Frame2D;
using testing::modal_captions;
using testing::WorkingDirectory2D;
using tyx::testing::file_text;
using tyx::testing::make_file;

TEST(InformationBoxes2D, TipsBoxCounter) {
  struct Case {
    int tip;
    bool tick;
    const char* button;  // nullptr: Escape
    int after;
  };
  const std::vector<Case> cases{{5, false, "&Next tips", 6},  {1, false, "&Previous hin t", 0},
                                {3, true, "&Next tips", -99}, {3, true, "&Previous hin t", -101},
                                {3, true, "&OK", -100},       {3, true, nullptr, -100}};
  for (const Case& c : cases) {
    WorkingDirectory2D dir;
    Frame2D f;
    gui::Answer& a = f.s().gui.answer_next(hints_caption);
    if (c.tick) a.tick(frame3d::welcome_check_label);
    if (c.button) {
      a.press(c.button);
    } else {
      a.escape();
    }
    int tip = c.tip;
    TIPS_BOX(f.s(), tip);
    EXPECT_EQ(tip, c.after) << c.tip << " " << (c.button ? c.button : "Escape");
  }
}

TEST(InformationBoxes2D, AboutLeavesTheWelcomeCountAndStopBoxAborts) {
  WorkingDirectory2D dir;
  make_file("splash.ini", "7\n0\n");
  make_file("splash2.ini", "-5\n");
  Frame2D f;
  f.quiet = false;
  f.start();
  Tyx2dState& s = f.s();
  const std::size_t before = s.gui.modal_log().size();
  frame3d::ABOUT(s);
  const std::vector<std::string> boxes = modal_captions(s);
  ASSERT_EQ(boxes.size(), before + 3);
  EXPECT_EQ(boxes[before], frame3d::welcome_caption);
  EXPECT_EQ(s.gui.modal_log()[before].window.find(frame3d::welcome_check_label), nullptr);
  EXPECT_EQ(boxes[before + 1], frame3d::warned_caption);
  EXPECT_EQ(boxes[before + 2], frame3d::advice_caption);
  EXPECT_EQ(file_text("splash.ini").substr(0, 12), "           8");
  s.gui.answer_next(diagnostic_caption).escape();
  STOP_BOX(s);
  EXPECT_EQ(s.session.flags.abort_run, 1);
}

TEST(InformationBoxes2D, CompletionBoxForms) {
  WorkingDirectory2D dir;
  Frame2D f;
  Tyx2dState& s = f.s();
  int flag = 0;
  s.run.rays_requested = 0;
  s.run.nonmeridional_flag = 1;
  TRACING_FINISHED(s, flag);
  EXPECT_EQ(modal_captions(s).back(), "Simulation");
  s.run.rays_requested = 1;
  TRACING_FINISHED(s, flag);
  const gui::Node& rays = s.gui.modal_log().back().window;
  EXPECT_EQ(rays.label, "Ray tracing");
  EXPECT_NE(rays.find("You are using non-meridional rays and so the next view will show"), nullptr);
}

TEST(MainWindow2D, ArrangeMakesTheGraphicsWindowSquareOfTheScreenWidth) {
  WorkingDirectory2D dir;
  Frame2D f;
  f.start();
  Tyx2dState& s = f.s();
  ARRANGE(s);
  EXPECT_EQ(s.windows.width, 1120);
  EXPECT_EQ(s.windows.height, 1120);
  const gui::Rect g = s.gui.geometry(s.windows.graphics);
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 21);
  const gui::Rect info = s.gui.geometry(s.windows.info_box);
  EXPECT_EQ(info.width, 250);
}

TEST(MainWindow2D, ExitClosesAtOnceWithAnUnchangedEditor) {
  WorkingDirectory2D dir;
  make_file("manual.dat", "2025 6 30\n");
  make_file("lens.dat", "text\n");
  Frame2D f;
  f.start();
  Tyx2dState& s = f.s();
  f.selector.replies = {"lens.dat"};
  EDIT_FILE_OPEN(s);
  const std::size_t boxes = s.gui.modal_log().size();
  EXPECT_EQ(CLOSE_ALL_DOWN(s), 0);
  EXPECT_EQ(s.gui.modal_log().size(), boxes);
  s.editor.text.changed = 1;
  s.gui.answer_next().escape();  // the save question closed without an answer
  EXPECT_EQ(CLOSE_ALL_DOWN(s), 1);
}

TEST(VoltageEditing2D, OkListsTheVoltagesAndCancelChangesNothing) {
  WorkingDirectory2D dir;
  Frame2D f;
  f.start();
  Tyx2dState& s = f.s();
  s.run.entered_voltages = {0.0, 1.0, -2.0, 3.5, 4.0, 1000.0};
  s.gui.answer_next("Edit voltage facility").press("&Cancel");
  EDIT_VOLTS(s);
  EXPECT_EQ(s.gui.text_of(channel::info_box).find("Updated applied voltages are:"), std::string::npos);
  EDIT_VOLTS(s);
  const std::string info = s.gui.text_of(channel::info_box);
  EXPECT_NE(info.find("Updated applied voltages are:\n"
                      "    1:  1.0000E+00     2: -2.0000E+00     3:  3.5000E+00     4:  4.0000E+00\n"
                      "\n"
                      "    5:  1.0000E+03"),
            std::string::npos)
      << info;
  EXPECT_EQ(s.view.mouse_disabled, 0);
}

}  // namespace
}  // namespace tyx::frame2d
