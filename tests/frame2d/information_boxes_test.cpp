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

// The stopped form names the space-charge pass as the status line does:
// not the first pass (0), and its end only when it is known.
TEST(InformationBoxes2D, StoppedCompletionBoxNamesTheSpaceChargePass) {
  struct Case {
    int ray, set_rays, pass, pass_limit;
    const char* line;
  };
  const std::vector<Case> cases{
      {2, 3, 0, ray_pass::no_iteration, "Ray tracing stopped by the user after ray 2 of 3."},
      {7, 16, 0, 8, "Ray tracing stopped by the user after ray 7 of 16."},
      {7, 16, 6, 8, "Ray tracing stopped by the user after ray 7 of 16 in space-charge run 6 of 8."},
      {7, 16, 6, ray_pass::no_iteration, "Ray tracing stopped by the user after ray 7 of 16 in space-charge run 6."},
      {4, 0, 2, 3, "Ray tracing stopped by the user after ray 4 in space-charge run 2 of 3."}};
  WorkingDirectory2D dir;
  Frame2D f;
  Tyx2dState& s = f.s();
  for (const Case& c : cases) {
    s.run.tracing_stopped = 1;
    s.run.stopped_after_ray = c.ray;
    s.run.stopped_set_rays = c.set_rays;
    s.run.stopped_in_pass = c.pass;
    s.run.stopped_pass_limit = c.pass_limit;
    int flag = 0;
    TRACING_FINISHED(s, flag);
    EXPECT_NE(s.gui.modal_log().back().window.find(c.line), nullptr) << c.line;
  }
}

TEST(MainWindow2D, ArrangeFitsTheSquareGraphicsWindowBesideTheInformationBox) {
  WorkingDirectory2D dir;
  Frame2D f;
  f.start();
  Tyx2dState& s = f.s();
  ARRANGE(s);
  EXPECT_EQ(s.gui.geometry(s.windows.info_box), (gui::Rect{0, 0, 250, 250}));
  // The square of 0.7 x 1600 = 1120 pixels does not fit into the frame
  // region of 0.9 x 1600 by 0.75 x 1000 (1440 x 750): the Graphics window
  // beside the information box gets the largest square that does with a
  // colour map's scale whole below its place (4 pixels below the Graphics
  // window's top, its area 30 pixels higher than the square): 750 - 21 - 4 - 30.
  EXPECT_EQ(s.gui.geometry(s.windows.graphics), (gui::Rect{251, 21, 695, 695}));
  EXPECT_EQ(s.windows.width, 695);
  EXPECT_EQ(s.windows.height, 695);
  EXPECT_EQ(s.gui.focused(), s.windows.graphics);
  ARRANGE(s);
  EXPECT_EQ(s.gui.geometry(s.windows.graphics), (gui::Rect{251, 21, 695, 695}));

  // On a screen whose frame region holds the square, it is 0.7 x the width.
  Frame2D tall;
  tall.s().gui.set_screen_size({1400, 2000});
  tall.start();
  ARRANGE(tall.s());
  EXPECT_EQ(tall.s().gui.geometry(tall.s().windows.graphics), (gui::Rect{251, 21, 979, 979}));  // trunc(0.7 x 1400)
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
