// What a run of tyx2d leaves for the frame, its plots and the next run,
// through the program: the completion box, the menus, the repeat of the
// field output, the maps of the magnetic field, the ray space charge and
// the potential with it, the time markers and the view of the rays, a
// fresh start for every run of a session, and the end of the re-run loop
// at an error.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "fields2d/magnetic_field_2d.hpp"
#include "frame2d/commands.hpp"
#include "frame2d/plot_calls.hpp"
#include "frame2d/run_point_field.hpp"
#include "run2d/run_loop_2d.hpp"
#include "run2d/space_charge_density_2d.hpp"
#include "tests/frame2d/frame2d_test_support.hpp"

namespace tyx::frame2d {
namespace {

using testing::Frame2D;
using testing::modal_captions;
using testing::WorkingDirectory2D;
using tyx::testing::file_text;
using tyx::testing::make_file;

std::string data_2d(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(TYX_TEST_DATA_DIR) / folder / name).string();
}

std::string example_2d(const std::string& name) {
  return (std::filesystem::path(TYX_TEST_DATA_DIR) / ".." / ".." / "examples" / name).string();
}

void copy_in(const std::string& from, const std::string& as) {
  std::filesystem::copy_file(from, as, std::filesystem::copy_options::overwrite_existing);
}

// The frame's user interface with the Restart dialog answered by a fixed
// button (1 Auto increase, 2 Auto decrease).
// A run that repeats the same error box more than a few times is ended
// here, so that a fault shows as a failed test rather than a hang.
class RestartUi : public frame3d::FrameUserInterface {
 public:
  RestartUi(FrameCore& s, int answer) : FrameUserInterface(s), state_(s), answer_(answer) {}
  int choice_box(const std::string& caption, const MessageLines& lines, const std::vector<std::string>& buttons,
                 int default_button) override {
    if (caption != "Restart message") return FrameUserInterface::choice_box(caption, lines, buttons, default_button);
    ++restarts;
    return answer_;
  }
  void error_box(const MessageLines& lines) override {
    FrameUserInterface::error_box(lines);
    if (error_boxes_shown > 5) state_.session.flags.quickview_rerun = 0;
  }
  int restarts = 0;

 private:
  FrameCore& state_;
  int answer_;
};

// Auto decrease cuts the sphere of two segments (an arc from the axis to
// the axis) to one, whose chord has its mid-point on the axis: that error
// ends the re-run loop at once instead of repeating its box on every pass.
TEST(RunResults2D, AnErrorBoxDuringAnAutomaticDecreaseEndsTheReRunLoop) {
  WorkingDirectory2D dir;
  copy_in(data_2d("frame2d", "axis_arc_nearness.dat"), "axis_arc_nearness.dat");
  Frame2D f;
  f.start();
  Tyx2dState& s = f.s();
  RestartUi ui(s, 2);
  s.session.ui = &ui;
  f.selector.replies = {"axis_arc_nearness.dat"};
  FILE_OPEN(s);
  RUN(s);
  s.session.ui = &s.ui;
  EXPECT_EQ(ui.restarts, 1);
  EXPECT_EQ(ui.error_boxes_shown, 1);
  EXPECT_EQ(s.session.flags.quickview_rerun, 0);
  EXPECT_EQ(s.session.flags.abort_run, 0);
  EXPECT_EQ(s.run_busy, 0);
  EXPECT_NE(s.gui.text_of(channel::info_box).find("has the mid-point of its chord on the axis."), std::string::npos);
}

}  // namespace
}  // namespace tyx::frame2d

namespace tyx::frame2d {
namespace {

// A text file without the lines that print an elapsed time.
std::string without_times(const std::string& path) {
  std::istringstream in(file_text(path));
  std::string out, line;
  while (std::getline(in, line)) {
    if (line.find("Total time for") == std::string::npos) out += line + "\n";
  }
  return out;
}

// Runs a data file from a frame: Open for running, then Run.
void open_and_run(Frame2D& f, const std::string& name) {
  f.selector.replies = {name};
  FILE_OPEN(f.s());
  RUN(f.s());
}

// The ray output file of the run of `second` in a program started for it,
// after `first` was run by a program of its own in the same directory
// (which leaves the same side files behind as an earlier run of a session).
std::string fresh_run_output(const std::string& first, const std::string& first_text, const std::string& second,
                             const std::string& second_text, const std::string& output) {
  WorkingDirectory2D dir;
  make_file(first, first_text);
  make_file(second, second_text);
  {
    Frame2D f;
    f.start();
    open_and_run(f, first);
  }
  Frame2D f;
  f.start();
  open_and_run(f, second);
  return without_times(output);
}

// The first line where two texts differ, with its number ("" when equal).
std::string first_difference(const std::string& a, const std::string& b) {
  std::istringstream ia(a), ib(b);
  std::string la, lb;
  for (int n = 1;; ++n) {
    const bool ea = !std::getline(ia, la), eb = !std::getline(ib, lb);
    if (ea && eb) return "";
    if (ea || eb || la != lb) return "line " + std::to_string(n) + ": [" + (ea ? "<end>" : la) + "] vs [" + (eb ? "<end>" : lb) + "]";
  }
}

// The beam of the space-charge fixture traced once without space charge.
std::string beam_without_space_charge() {
  const std::string all = file_text(data_2d("run2d", "space_charge_beam_tube.dat"));
  const std::string end = "last of this set of rays\n";
  return all.substr(0, all.find(end) + end.size()) + "n     calculate space-charges?\n0 0   ray symmetries\n";
}

// The loop's non-meridional set, then File > Close and the lens's set of
// individual rays: the lens runs as in a program started for it, with no
// refusal for a magnetic field it does not have.
TEST(RunResults2D, TheLensAfterTheLoopRunsAsInAFreshProgram) {
  const std::string loop = file_text(example_2d("current_loop_rz.dat"));
  const std::string lens = file_text(example_2d("two_tube_lens_rz.dat"));
  const std::string fresh = fresh_run_output("loop.dat", loop, "lens.dat", lens, "lens.ray");
  ASSERT_NE(fresh.find("Asymptotic lens parameters"), std::string::npos);

  WorkingDirectory2D dir;
  make_file("loop.dat", loop);
  make_file("lens.dat", lens);
  Frame2D f;
  f.start();
  Tyx2dState& s = f.s();
  open_and_run(f, "loop.dat");
  ASSERT_EQ(s.menu_states.view_enabled, 1);
  CLOSE_CALLBACK(s);
  const int boxes = s.ui.error_boxes_shown;
  open_and_run(f, "lens.dat");
  EXPECT_EQ(s.ui.error_boxes_shown, boxes);
  EXPECT_EQ(first_difference(without_times("lens.ray"), fresh), "");
  // And again: the next Run of the same file too.
  RUN(s);
  EXPECT_EQ(s.ui.error_boxes_shown, boxes);
}

// A run with space charge, then the same beam without: the second run's
// summaries carry no ray currents of the first's space charge, and its
// potentials no space charge of it.
TEST(RunResults2D, ARunWithoutSpaceChargeAfterOneWithItRunsAsInAFreshProgram) {
  const std::string beam = file_text(data_2d("run2d", "space_charge_beam_tube.dat"));
  const std::string plain = beam_without_space_charge();
  const std::string fresh = fresh_run_output("beam.dat", beam, "plain.dat", plain, "beam.out");

  WorkingDirectory2D dir;
  make_file("beam.dat", beam);
  make_file("plain.dat", plain);
  Frame2D f;
  f.start();
  Tyx2dState& s = f.s();
  open_and_run(f, "beam.dat");
  ASSERT_EQ(s.run.space_charge_used, 1);
  CLOSE_CALLBACK(s);
  open_and_run(f, "plain.dat");
  EXPECT_EQ(s.run.space_charge_used, 0);
  EXPECT_EQ(first_difference(without_times("beam.out"), fresh), "");
}

}  // namespace
}  // namespace tyx::frame2d
