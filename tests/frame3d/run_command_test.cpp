// The Run command with a recording run driver: the file the run reads and
// the name it shows, the channels afterwards, runs that end in an error, the
// repetition after a restart choice and its bound, a Run or a File command
// chosen during a run, the view box and projection, the deferred field
// output, and the menu states after a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <new>

#include "frame3d/file_commands.hpp"
#include "frame3d/run_command.hpp"
#include "frame3d/run_control.hpp"
#include "frame3d/run_driver.hpp"
#include "tests/frame3d/frame_test_support.hpp"

namespace tyx::frame3d {
namespace {

using testing::StartedFrame;
using testing::WorkingDirectory;
using tyx::testing::file_text;
using tyx::testing::make_file;

const std::string all_views = std::string(21, ' ') + "&All 3 views";

struct RunFrame {
  explicit RunFrame(bool manual = true) {
    if (manual) make_file("manual.dat", "2024 3 15\n");
    std::filesystem::copy_file(testing::fixture("sphere.dat"), "Sphere.dat");
    f.start();
  }
  Tyx3dState& s() { return f.s(); }
  bool menu(const std::vector<std::string>& path) { return s().gui.choose_menu(s().windows.main_window, path); }
  void open_for_builder() {
    f.selector.replies = {"Sphere.dat"};
    ASSERT_TRUE(menu({"&File", "O&pen for running and databuilding"}));
  }
  void open_for_running() {
    f.selector.replies = {"Sphere.dat"};
    ASSERT_TRUE(menu({"&File", "&Open for running and editing voltages"}));
  }
  WorkingDirectory dir;
  StartedFrame f;
};

TEST(RunCommand, BuilderDataRunFromScratchTmpShowingTheDataFile) {
  RunFrame r;
  r.open_for_builder();
  std::string status_during_run;
  r.f.driver.open_run_files = true;
  r.f.driver.during_run = [&](Tyx3dState& s) { status_during_run = s.status_lines[0]; };
  ASSERT_TRUE(r.menu({"&Run", "&ZY view"}));
  ASSERT_EQ(r.f.driver.calls.size(), 1u);
  EXPECT_EQ(r.f.driver.calls[0].run_name, "scratch.tmp");
  EXPECT_EQ(r.f.driver.calls[0].shown_name, "Sphere.dat");
  EXPECT_TRUE(r.f.driver.calls[0].run_file_existed);
  EXPECT_EQ(file_text("scratch.tmp"), file_text("Sphere.dat"));
  EXPECT_EQ(status_during_run.substr(0, 11), "Sphere.dat ");
  EXPECT_EQ(r.s().data_file.data_file_name, "Sphere.dat");
  EXPECT_FALSE(r.s().session.units.is_open(channel::input_data));
  EXPECT_FALSE(r.s().session.units.is_open(channel::processed_data));
  EXPECT_EQ(r.s().frame.run_in_progress, 0);
}

TEST(RunCommand, FileOpenedForRunningIsRunDirectlyAndItsChannelsStayOpen) {
  RunFrame r;
  r.open_for_running();
  r.f.driver.open_run_files = true;
  ASSERT_TRUE(r.menu({"&Run", "&ZY view"}));
  ASSERT_EQ(r.f.driver.calls.size(), 1u);
  EXPECT_EQ(r.f.driver.calls[0].run_name, "Sphere.dat");
  EXPECT_EQ(r.f.driver.calls[0].shown_name, "Sphere.dat");
  EXPECT_FALSE(std::filesystem::exists("scratch.tmp"));
  EXPECT_TRUE(r.s().session.units.is_open(channel::input_data));
  EXPECT_TRUE(r.s().session.units.is_open(channel::processed_data));
}

TEST(RunCommand, RunThatEndsInAnErrorDrawsNothingAndChangesNoMenu) {
  RunFrame r;
  r.open_for_builder();
  r.f.driver.errors_to_show = 1;
  const MenuStates before = r.s().menu;
  ASSERT_TRUE(r.menu({"&Run", all_views}));
  EXPECT_EQ(r.s().session.flags.abort_run, 0);
  EXPECT_EQ(r.s().plot.plot2d_calls, 0);
  EXPECT_EQ(r.s().menu.segments, before.segments);
  EXPECT_EQ(r.s().menu.view, 0);
  EXPECT_EQ(r.s().menu.print_graphics, 0);
  EXPECT_EQ(r.s().gui.modal_log().back().window.label, "Error message and advice for restarting");
  // The Run item stays enabled: the user corrects the data and runs again.
  ASSERT_TRUE(r.menu({"&Run", all_views}));
  EXPECT_EQ(r.f.driver.calls.size(), 2u);
  EXPECT_EQ(r.s().plot.plot2d_calls, 1);
}

// An allocation that fails in the run ends that run with the error box that
// says memory ran out, as any error of a run; the program goes on.
TEST(RunCommand, RunThatRunsOutOfMemoryEndsWithItsErrorBoxAndTheProgramGoesOn) {
  RunFrame r;
  r.open_for_builder();
  r.f.driver.during_run = [](Tyx3dState&) { throw std::bad_alloc(); };
  ASSERT_TRUE(r.menu({"&Run", all_views}));
  EXPECT_EQ(r.s().session.flags.abort_run, 0);
  EXPECT_EQ(r.s().plot.plot2d_calls, 0);
  const gui::ModalRecord& box = r.s().gui.modal_log().back();
  EXPECT_EQ(box.window.label, "Error message and advice for restarting");
  EXPECT_NE(gui::print(box.window).find("unable to allocate sufficient memory"), std::string::npos)
      << gui::print(box.window);
  EXPECT_FALSE(r.s().ui.end_requested);
  r.f.driver.during_run = nullptr;
  ASSERT_TRUE(r.menu({"&Run", all_views}));
  EXPECT_EQ(r.f.driver.calls.size(), 2u);
  EXPECT_EQ(r.s().plot.plot2d_calls, 1);
}

TEST(RunCommand, RestartChoiceRepeatsTheRunWithoutTheStartSteps) {
  RunFrame r;
  r.open_for_builder();
  r.f.driver.restarts_to_ask = 1;
  int pass = 0;
  std::vector<int> charge_cancel_seen;
  r.f.driver.during_run = [&](Tyx3dState& s) {
    charge_cancel_seen.push_back(s.session.flags.charge_cancel);
    if (++pass == 1) s.session.flags.charge_cancel = 1;
  };
  r.s().session.flags.charge_cancel = 1;  // left by an earlier command
  ASSERT_TRUE(r.menu({"&Run", "&ZY view"}));
  ASSERT_EQ(r.f.driver.calls.size(), 2u);
  // Cleared once at the start of the command, not before the repetition.
  EXPECT_EQ(charge_cancel_seen, (std::vector<int>{0, 1}));
  EXPECT_EQ(r.s().session.flags.quickview_rerun, 0);
  EXPECT_EQ(r.s().plot.plot2d_calls, 1);
}

TEST(RunCommand, RepeatedRunThatFailsForAnotherReasonIsNotRepeatedAgain) {
  RunFrame r;
  r.open_for_builder();
  r.f.driver.restarts_to_ask = 1;
  r.f.driver.errors_to_show = 5;  // the repeated run fails before its geometry is read
  ASSERT_TRUE(r.menu({"&Run", "&ZY view"}));
  EXPECT_EQ(r.f.driver.calls.size(), 2u);
  EXPECT_EQ(r.s().session.flags.quickview_rerun, 0);
  EXPECT_EQ(r.s().session.flags.abort_run, 0);
}

TEST(RunCommand, RunOrFileCommandsDuringARunWaitForItsEnd) {
  RunFrame r;
  r.open_for_builder();
  bool builder_held_during_run = false;
  r.f.driver.during_run = [&](Tyx3dState& s) {
    // The ray tracer yields; the user chooses Run again, Close data builder and Exit.
    EXPECT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Run", "&ZY view"}));
    EXPECT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "Close &data builder"}));
    EXPECT_FALSE(s.gui.request_close(s.windows.main_window));
    builder_held_during_run = s.data_file.builder_holds_data && s.gui.is_open(s.windows.main_window);
  };
  ASSERT_TRUE(r.menu({"&Run", "&ZY view"}));
  EXPECT_EQ(r.f.driver.calls.size(), 1u);  // no second run
  EXPECT_TRUE(builder_held_during_run);
  // After the run: the builder closed, then the program.
  EXPECT_FALSE(r.s().data_file.builder_holds_data);
  EXPECT_TRUE(r.s().gui.windows().empty());
}

TEST(RunCommand, ProjectionAndViewBoxAfterARun) {
  RunFrame r;
  r.open_for_running();
  r.f.driver.results.ray_count = 5;
  r.f.driver.results.field_of_view.limits = {-1, 2, -3, 4, 5, 60};
  // One flat triangle with corners (0, 0, 0), (10, 0, 0), (0, 10, 0): its
  // default field of view is the cube x, y -1..11, z -6..6.
  r.f.driver.during_run = [](Tyx3dState& s) {
    s.run.values.number_of_segments = 1;
    SegmentRecord& t = s.run.segments[1];
    t(seg::type_code) = 1.1;
    t.set_vec(seg::corner1, {0, 0, 0});
    t.set_vec(seg::corner2, {10, 0, 0});
    t.set_vec(seg::corner3, {0, 10, 0});
  };
  ASSERT_TRUE(r.menu({"&Run", all_views}));
  EXPECT_EQ(r.s().view.view_axes, (std::array<int, 4>{3, 2, 1, 1}));
  EXPECT_EQ(r.s().menu.check_zy, 1);
  EXPECT_EQ(r.s().menu.check_xy + r.s().menu.check_zx, 0);
  // The first picture shows the field of view; the saved boxes hold its
  // union with the default field of view of the electrodes.
  EXPECT_EQ(r.s().view.current.limits, (std::array<double, 6>{-1, 2, -3, 4, 5, 60}));
  const std::array<double, 6>& saved = r.s().view.saved.limits;
  const std::array<double, 6> expected{-1, 11, -3, 11, -6, 60};
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(saved[k], expected[k], 1e-12) << k;
  EXPECT_EQ(r.s().view.saved_full.limits, r.s().view.saved.limits);

  ASSERT_TRUE(r.menu({"&Run", "X&Y view"}));
  EXPECT_EQ(r.s().view.view_axes, (std::array<int, 4>{1, 2, 3, 2}));
  EXPECT_EQ(r.s().menu.check_xy, 1);
  ASSERT_TRUE(r.menu({"&Run", "Z&X view"}));
  EXPECT_EQ(r.s().view.view_axes, (std::array<int, 4>{3, 1, 2, 3}));
}

// The field-of-view lines give minimum x, y, z, then maximum x, y, z; the
// view box pairs the minimum and maximum of each axis.
TEST(RunCommand, FieldOfViewOfTheRunBecomesTheViewBoxAxisByAxis) {
  EXPECT_EQ(view_box_of_field_of_view({-10, -20, 0, 10, 20, 50}).limits,
            (std::array<double, 6>{-10, 10, -20, 20, 0, 50}));
}

TEST(RunCommand, FieldOutputIsRepeatedAfterTheRunUnlessStopped) {
  RunFrame r;
  r.open_for_running();
  RunResults& results = r.f.driver.results;
  results.space_charge_matrix = 1;
  results.fields_after_rays = 1;
  results.ray_output_name = "sphere.ray";
  ASSERT_TRUE(r.menu({"&Run", "&ZY view"}));
  EXPECT_EQ(r.f.driver.field_outputs, 1);
  EXPECT_EQ(r.f.driver.field_output_level, 0);  // Print graphics was grey before the run
  EXPECT_FALSE(r.s().session.units.is_open(channel::ray_output));
  results.tracing_stopped = 1;
  ASSERT_TRUE(r.menu({"&Run", "&ZY view"}));
  EXPECT_EQ(r.f.driver.field_outputs, 1);  // not again
  EXPECT_EQ(r.s().plot.plot2d_calls, 2);  // the picture still comes
}

TEST(RunCommand, MenuStatesAfterACompletedRun) {
  RunFrame r;
  r.open_for_builder();
  ASSERT_TRUE(r.menu({"&Run", "&ZY view"}));
  const Tyx3dState& s = r.s();
  EXPECT_EQ(s.menu.run, 1);
  EXPECT_EQ(s.menu.voltages, 0);  // the data builder holds the data
  EXPECT_EQ(s.menu.print_graphics, 1);
  EXPECT_EQ(s.menu.copy_graphics, 1);
  EXPECT_EQ(s.menu.two_d, 0);
  EXPECT_EQ(s.menu.three_d, 1);
  EXPECT_EQ(s.menu.view, 1);
  EXPECT_EQ(s.menu.zoom + s.menu.nonzoom + s.menu.contour, 3);
  EXPECT_EQ(s.menu.display_mode, 2);
  EXPECT_EQ(s.menu.segments + s.menu.rays + s.menu.test_plane + s.menu.time_markers + s.menu.illumination, 5);
  EXPECT_EQ(s.menu.axes + s.menu.solid, 0);
  EXPECT_EQ(s.menu.open_running, 0);
  EXPECT_EQ(s.data_file.save_builder, 1);
  EXPECT_EQ(s.plot.graphics.mouse_callback_off, 0);

  // A file opened for running: Voltages enabled.
  RunFrame other;
  other.open_for_running();
  ASSERT_TRUE(other.menu({"&Run", "&ZY view"}));
  EXPECT_EQ(other.s().menu.voltages, 1);
  EXPECT_EQ(other.s().data_file.close_builder, 0);
}

TEST(RunCommand, StopOfARunOfAFileOpenedForRunningLeavesTheBuilderItemsGrey) {
  RunFrame r;
  r.open_for_running();
  r.f.driver.errors_to_show = 1;  // a run ending in an error keeps the menus as they are
  r.f.driver.during_run = [](Tyx3dState& s) { ABORT_CALLBACK(s); };
  ASSERT_TRUE(r.menu({"&Run", "&ZY view"}));
  EXPECT_EQ(r.s().session.flags.run_control, 4);
  EXPECT_EQ(r.s().data_file.close_builder, 0);
  EXPECT_EQ(r.s().data_file.save_builder, 0);
  EXPECT_FALSE(r.s().gui.choose_menu(r.s().windows.main_window, {"&File", "Close &data builder"}));
}

TEST(RunCommand, ScratchTmpThatCannotBeWrittenStopsTheRun) {
  RunFrame r;
  r.open_for_builder();
  std::filesystem::create_directory("scratch.tmp");  // cannot be written as a file
  ASSERT_TRUE(r.menu({"&Run", "&ZY view"}));
  EXPECT_TRUE(r.f.driver.calls.empty());
  EXPECT_EQ(r.s().plot.plot2d_calls, 0);
  EXPECT_EQ(r.s().session.flags.abort_run, 0);
}

}  // namespace
}  // namespace tyx::frame3d
