// The Run command of tyx2d: the re-run loop after an automatic change of
// subdivision numbers, the refusal of a second Run, the File commands that
// wait for the end of a run, the file that is run, the completion box and
// splash3.ini, and the end of a batch run.
#include <gtest/gtest.h>

#include <new>

#include "frame2d/commands.hpp"
#include "frame2d/run_driver.hpp"
#include "platform/bitmap_file.hpp"
#include "tests/frame2d/frame2d_test_support.hpp"

namespace tyx::frame2d {
namespace {

using testing::copy_fixture_2d;
using testing::Frame2D;
using testing::modal_captions;
using testing::WorkingDirectory2D;
using tyx::testing::file_text;
using tyx::testing::make_file;

struct DriverCall2D {
  std::string run_file;
  std::string data_file;
  std::string run_text;
};

// A run driver that records its calls; the first `restarts` passes end as
// the restart dialog of an automatic increase ends them, the next `errors`
// with an error box.
struct ScriptedDriver {
  std::vector<DriverCall2D> calls;
  int restarts = 0;
  int errors = 0;
  std::function<void(Tyx2dState&)> during_run;
  RunDriver2D driver() {
    return [this](Tyx2dState& s, const std::string& run_file, const std::string& data_file) {
      calls.push_back({run_file, data_file, std::filesystem::exists(run_file) ? file_text(run_file) : ""});
      if (during_run) during_run(s);
      if (restarts > 0) {
        --restarts;
        s.session.flags.quickview_rerun = 1;
        abort_run_now(s.session);
      }
      // The electrode reader of the repeated run clears the flag.
      s.session.flags.quickview_rerun = 0;
      if (errors > 0) {
        --errors;
        MessageLines lines;
        lines.set(1, "A scripted error of the run");
        STOP_MESSAGE2(s.session, lines);
      }
    };
  }
};

struct RunFrame : Frame2D {
  RunFrame() {
    s().run_driver = driver.driver();
    copy_fixture_2d("Lens2D.dat", "Lens2D.dat");
  }
  void open_for_running() {
    selector.replies = {"Lens2D.dat"};
    FILE_OPEN(s());
  }
  ScriptedDriver driver;
};

TEST(RunCommand2D, AutoIncreaseRunsAgainAtOnceUntilAPassSucceeds) {
  WorkingDirectory2D dir;
  RunFrame f;
  f.start();
  f.open_for_running();
  f.driver.restarts = 3;
  RUN(f.s());
  ASSERT_EQ(f.driver.calls.size(), 4u);
  EXPECT_EQ(f.s().session.flags.abort_run, 0);
  EXPECT_EQ(f.s().menu_states.view_enabled, 1);  // the fourth pass succeeded
  EXPECT_EQ(f.s().run_busy, 0);
}

TEST(RunCommand2D, AnErrorEndsTheLoopAndLeavesMenusAndViewAsTheyWere) {
  WorkingDirectory2D dir;
  RunFrame f;
  f.start();
  f.open_for_running();
  f.driver.restarts = 1;
  f.driver.errors = 1;
  RUN(f.s());
  EXPECT_EQ(f.driver.calls.size(), 2u);
  EXPECT_EQ(f.s().session.flags.abort_run, 0);
  EXPECT_EQ(f.s().menu_states.view_enabled, 0);
  EXPECT_EQ(f.s().view.mouse_disabled, 1);
  const std::vector<std::string> boxes = modal_captions(f.s());
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "Simulation"), 0);
}

// An allocation that fails in the run ends that run with the error box that
// says memory ran out, as any error of a run; the program goes on.
TEST(RunCommand2D, ARunThatRunsOutOfMemoryEndsWithItsErrorBoxAndTheProgramGoesOn) {
  WorkingDirectory2D dir;
  RunFrame f;
  f.start();
  f.open_for_running();
  f.driver.during_run = [](Tyx2dState&) { throw std::bad_alloc(); };
  RUN(f.s());
  EXPECT_EQ(f.s().session.flags.abort_run, 0);
  EXPECT_EQ(f.s().menu_states.view_enabled, 0);
  ASSERT_FALSE(f.s().gui.modal_log().empty());
  const gui::ModalRecord& box = f.s().gui.modal_log().back();
  EXPECT_EQ(box.window.label, "Error message and advice for restarting");
  EXPECT_NE(gui::print(box.window).find("unable to allocate sufficient memory"), std::string::npos)
      << gui::print(box.window);
  EXPECT_FALSE(f.s().ui.end_requested);
  f.driver.during_run = nullptr;
  RUN(f.s());
  EXPECT_EQ(f.driver.calls.size(), 2u);
  EXPECT_EQ(f.s().menu_states.view_enabled, 1);
}

// An error box of a plot dialog between runs leaves abort_run set; the
// next run starts without it.
TEST(RunCommand2D, AnErrorBoxBeforeTheRunDoesNotEndIt) {
  WorkingDirectory2D dir;
  RunFrame f;
  f.start();
  f.open_for_running();
  f.s().session.flags.abort_run = 1;
  int seen = -1;
  f.driver.during_run = [&](Tyx2dState& s) { seen = s.session.flags.abort_run; };
  RUN(f.s());
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(f.s().menu_states.view_enabled, 1);
}

TEST(RunCommand2D, SecondRunIsRefusedAndFileCommandsWaitForTheEnd) {
  WorkingDirectory2D dir;
  RunFrame f;
  f.start();
  f.open_for_running();
  Tyx2dState& s = f.s();
  int nested_calls = -1;
  f.driver.during_run = [&](Tyx2dState& st) {
    if (nested_calls >= 0) return;
    RUN(st);  // chosen while the run is in progress
    nested_calls = static_cast<int>(f.driver.calls.size());
    // Close, chosen during the run, is kept for its end.
    frame3d::file_command(st, [&st] { return CLOSE_CALLBACK(st); })();
    EXPECT_EQ(st.menu_states.close_enabled, 1);
  };
  RUN(s);
  EXPECT_EQ(nested_calls, 1);
  EXPECT_EQ(f.driver.calls.size(), 1u);
  EXPECT_EQ(s.menu_states.close_enabled, 1);
  frame3d::after_command(s);  // back in the event loop
  EXPECT_EQ(s.menu_states.close_enabled, 0);
}

TEST(RunCommand2D, EditorTextRunsThroughScratchTmpUnderTheDataFileName) {
  WorkingDirectory2D dir;
  make_file("manual.dat", "2025 6 30\n");
  RunFrame f;
  f.start();
  Tyx2dState& s = f.s();
  f.selector.replies = {"Lens2D.dat"};
  EDIT_FILE_OPEN(s);
  s.editor.text.text += "edited line\n";
  RUN(s);
  ASSERT_EQ(f.driver.calls.size(), 1u);
  EXPECT_EQ(f.driver.calls[0].run_file, "scratch.tmp");
  EXPECT_EQ(f.driver.calls[0].data_file, "Lens2D.dat");
  EXPECT_EQ(f.driver.calls[0].run_text, s.editor.text.text);
}

TEST(RunCommand2D, Splash3IniSwitchesTheCompletionBox) {
  WorkingDirectory2D dir;
  RunFrame f;
  f.start();
  f.open_for_running();
  Tyx2dState& s = f.s();
  s.gui.answer_next("Simulation").tick(frame3d::completion_check_label);
  RUN(s);
  EXPECT_EQ(modal_captions(s).back(), "Simulation");
  EXPECT_EQ(std::stoi(file_text("splash3.ini")), 1);
  const std::size_t boxes = s.gui.modal_log().size();
  RUN(s);
  EXPECT_EQ(s.gui.modal_log().size(), boxes);  // suppressed
}

TEST(RunCommand2D, RunDriverReadsTheElectrodesAndDrawsTheSegmentExtent) {
  WorkingDirectory2D dir;
  Frame2D f;
  copy_fixture_2d("Lens2D.dat", "Lens2D.dat");
  f.start();
  f.selector.replies = {"Lens2D.dat"};
  FILE_OPEN(f.s());
  RUN(f.s());
  Tyx2dState& s = f.s();
  EXPECT_EQ(s.run.segment_total, 24);  // 10 + 8 + 6 subdivisions
  EXPECT_NE(s.gui.text_of(channel::info_box).find(rays_not_traced_line), std::string::npos);
  // The view holds every segment end (z 0 to 23, r up to 14) and the
  // mirror images below the axis.
  EXPECT_LE(s.view.view_min.z, 0.0);
  EXPECT_GE(s.view.view_max.z, 23.0);
  EXPECT_GE(s.view.view_max.r, 14.0);
  EXPECT_LE(s.view.view_min.r, -14.0);
  EXPECT_EQ(s.view.redraws, 1);
  // The Graphics window shows the straight electrode r = 5 (z 0 to 10) and
  // its mirror image r = -5 in the electrode colour, nothing between.
  ASSERT_TRUE(s.gui.has_region(graphics_region_id_2d));
  gui::Canvas& canvas = s.gui.canvas(graphics_region_id_2d);
  plots2d::CanvasPainter painter(canvas);
  const plots2d::RzDrawing d(s.plots.window, painter);
  EXPECT_EQ(canvas.pixel(d.column(5.0), d.row(5.0)), plots2d::vga_rgb(1));
  EXPECT_EQ(canvas.pixel(d.column(5.0), d.row(-5.0)), plots2d::vga_rgb(1));
  EXPECT_EQ(canvas.pixel(d.column(5.0), d.row(2.5)), gui::colour::white);
  EXPECT_TRUE(s.session.units.is_open(channel::processed_data));  // the direct path keeps 3 and 4
}

// Two coaxial cylinders (r = 2 and r = 8, z 0 to 20) after a real run: the
// Graphics window and the picture file show both cylinders and their mirror
// images below the axis; Nonzoom writes the picture again after a zoom.
TEST(RunCommand2D, PictureFileShowsBothCylindersAndTheirMirrorImages) {
  WorkingDirectory2D dir;
  Frame2D f;
  copy_fixture_2d("two_cylinders.dat", "two_cylinders.dat");
  f.start();
  Tyx2dState& s = f.s();
  f.selector.replies = {"two_cylinders.dat"};
  FILE_OPEN(s);
  RUN(s);
  ASSERT_EQ(s.run.segment_total, 40);
  EXPECT_EQ(s.view.view_mirror, (std::array<int, 2>{0, 1}));
  s.run.save_picture = 1;
  s.run.picture_file = "view.bmp";
  NONZOOM_CALLBACK(s);
  const auto picture = gui::read_bmp("view.bmp");
  ASSERT_TRUE(picture.has_value());
  gui::Canvas& canvas = s.gui.canvas(graphics_region_id_2d);
  plots2d::CanvasPainter painter(canvas);
  const plots2d::RzDrawing d(s.plots.window, painter);
  const int column = d.column(10.0);
  for (const double r : {8.0, 2.0, -2.0, -8.0}) {
    EXPECT_EQ(canvas.pixel(column, d.row(r)), plots2d::vga_rgb(1)) << r;
    EXPECT_EQ(picture->pixel(column, d.row(r)), plots2d::vga_rgb(1)) << r;
  }
  EXPECT_EQ(picture->pixel(column, d.row(5.0)), gui::colour::white);
}

// Zoom by a box dragged with the left button, Nonzoom back to the whole
// system, and a View toggle that hides the segments.
TEST(RunCommand2D, ZoomNonzoomAndViewTogglesActOnTheGraphicsWindow) {
  WorkingDirectory2D dir;
  Frame2D f;
  copy_fixture_2d("two_cylinders.dat", "two_cylinders.dat");
  f.start();
  Tyx2dState& s = f.s();
  f.selector.replies = {"two_cylinders.dat"};
  FILE_OPEN(s);
  RUN(s);
  const View2D whole = s.view;
  gui::Canvas& canvas = s.gui.canvas(graphics_region_id_2d);
  plots2d::CanvasPainter painter(canvas);
  const plots2d::RzDrawing d(s.plots.window, painter);
  // The box from (z, r) = (5, 9) to (15, 1) in pixels.
  const int x1 = d.column(5.0), y1 = d.row(9.0), x2 = d.column(15.0), y2 = d.row(1.0);
  PLOT_MENU_ITEM(s, "ZOOMN_CALLBACK");
  // Dragged as a user drags it: through the window layer's rubber band.
  s.gui.drag(graphics_region_id_2d, {x1, y1}, {x2, y2});
  EXPECT_NEAR(s.view.view_min.z, 5.0, 0.2);
  EXPECT_NEAR(s.view.view_max.z, 15.0, 0.2);
  EXPECT_NEAR(s.view.view_min.r, 1.0, 0.2);
  EXPECT_NEAR(s.view.view_max.r, 9.0, 0.2);
  // The cylinder r = 8 at z = 10 is drawn in the zoomed view too.
  const plots2d::RzDrawing zoomed(s.plots.window, painter);
  EXPECT_EQ(canvas.pixel(zoomed.column(10.0), zoomed.row(8.0)), plots2d::vga_rgb(1));

  NONZOOM_CALLBACK(s);
  EXPECT_DOUBLE_EQ(s.view.view_min.z, whole.view_min.z);
  EXPECT_DOUBLE_EQ(s.view.view_max.r, whole.view_max.r);
  const plots2d::RzDrawing again(s.plots.window, painter);
  EXPECT_EQ(canvas.pixel(again.column(10.0), again.row(-2.0)), plots2d::vga_rgb(1));

  // View > Segments off: the cylinders are no longer drawn.
  s.menu_states.show_segments = 0;
  PLOT2D_SUB(s);
  EXPECT_NE(canvas.pixel(again.column(10.0), again.row(-2.0)), plots2d::vga_rgb(1));
}

}  // namespace
}  // namespace tyx::frame2d

namespace tyx::frame2d {
namespace {

// The frame's user interface with the Restart dialog answered Auto increase.
class AutoIncreaseUi : public frame3d::FrameUserInterface {
 public:
  using frame3d::FrameUserInterface::FrameUserInterface;
  int choice_box(const std::string& caption, const MessageLines& lines, const std::vector<std::string>& buttons,
                 int default_button) override {
    if (caption != "Restart message") return FrameUserInterface::choice_box(caption, lines, buttons, default_button);
    ++restarts;
    return 1;  // Auto increase
  }
  int restarts = 0;
};

TEST(RunCommand2D, RealAutoIncreaseThroughTheOverlapTestRewritesTheDataFile) {
  WorkingDirectory2D dir;
  std::filesystem::copy_file(std::string(TYX_TEST_DATA_DIR) + "/geometry2d/nearness.dat", "nearness.dat");
  const std::string original = file_text("nearness.dat");
  Frame2D f;
  f.start();
  Tyx2dState& s = f.s();
  AutoIncreaseUi ui(s);
  s.session.ui = &ui;
  f.selector.replies = {"nearness.dat"};
  FILE_OPEN(s);
  RUN(s);
  // One Run: repeated at once after every Auto increase; the last pass
  // passed the test and entered the new number in the data file, which
  // ends that run with its report.
  EXPECT_GE(ui.restarts, 2);
  EXPECT_EQ(modal_captions(s).back(), "Error message and advice for restarting");
  EXPECT_EQ(s.session.flags.quickview_rerun, 0);
  EXPECT_NE(file_text("nearness.dat"), original);
  EXPECT_EQ(s.run_busy, 0);
  s.session.ui = &s.ui;
}

// A run from the frame traces in the "Ray tracing" window: the ray table
// shows the method and the last point shown of the set's ray (started at
// r = 4, drawn in towards the inner cylinder at 1000 V and past its end;
// the outer one is r = 8), and the window is closed when the run has ended.
TEST(RunCommand2D, RaysAreTracedInTheRayTracingWindowWithTheirStartInTheTable) {
  WorkingDirectory2D dir;
  std::filesystem::copy_file(std::string(TYX_TEST_DATA_DIR) + "/run2d/cylinders_tail.dat", "cylinders_tail.dat");
  Frame2D f;
  f.start();
  Tyx2dState& s = f.s();
  f.selector.replies = {"cylinders_tail.dat"};
  FILE_OPEN(s);
  RUN(s);
  EXPECT_EQ(s.ray_table.lines[0].substr(0, 28), "direct method of ray tracing");
  ASSERT_EQ(s.ray_table.lines[1].substr(0, 10), "   r,mm  =");
  const double r = std::stod(s.ray_table.lines[1].substr(10));
  EXPECT_GT(r, 0.0);
  EXPECT_LT(r, 4.0);
  EXPECT_EQ(s.ray_table.lines[5].substr(0, 10), "kin e,eV =");
  EXPECT_EQ(s.ray_tracing_window_open, 0);
  EXPECT_FALSE(s.gui.find_window(frame3d::ray_tracing_caption));
  EXPECT_EQ(s.run_busy, 0);
}

}  // namespace
}  // namespace tyx::frame2d
