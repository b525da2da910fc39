// Stop pressed in the ray-tracing window of a tyx2d run: the information
// box, the ray output file and the completion box say where the tracing
// stopped, the stopped ray's summary row does not pass off "not reached"
// values as its final ones, and the rays traced so far stay drawn.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <utility>

#include "frame2d/commands.hpp"
#include "frame2d/run_driver.hpp"
#include "run2d/run_loop_2d.hpp"
#include "tests/frame2d/frame2d_test_support.hpp"
#include "tests/frame2d/press_stop.hpp"

namespace tyx::frame2d {
namespace {

using testing::copy_fixture_2d;
using testing::Frame2D;
using testing::WorkingDirectory2D;

// The lines of `text` from the one that starts with `first` on, up to an
// empty line.
std::vector<std::string> block_from(const std::string& text, const std::string& first) {
  std::vector<std::string> out;
  const std::size_t at = text.find(first);
  if (at == std::string::npos) return out;
  std::istringstream in(text.substr(at));
  std::string line;
  while (std::getline(in, line) && !line.empty()) out.push_back(line);
  return out;
}

// Opens the fixture `name` for running as `as` and runs it, pressing Stop
// in the ray-tracing window once `ready` has held for `polls` polls (the
// tracer yields after every drawn step).
void run_and_stop(Frame2D& f, const std::string& name, const std::string& as, std::function<bool()> ready,
                  int polls) {
  copy_fixture_2d(name, as);
  Tyx2dState& s = f.s();
  f.selector.replies = {as};
  FILE_OPEN(s);
  testing::press_stop_when(s, std::move(ready), polls);
  RUN(s);
}

TEST(RunStop2D, StopIsReportedWhereItStoppedAndTheRaysSoFarStayDrawn) {
  WorkingDirectory2D dir;
  Frame2D f;
  f.start();
  Tyx2dState& s = f.s();
  // Stop a while into ray 2.
  run_and_stop(f, "lens_rays.dat", "rays.dat", [&s] { return s.run_records.run_loop->rays.ray_count >= 2; }, 20);

  const std::string line = "Ray tracing stopped by the user after ray 2 of 3.";
  const std::string box = s.gui.text_of(channel::info_box);
  const std::string file = tyx::testing::file_text("rays.ray");
  EXPECT_NE(box.find(line), std::string::npos);
  EXPECT_NE(file.find(line), std::string::npos);
  EXPECT_EQ(s.run.tracing_stopped, 1);

  // The summary at the test line z = 80 mm: ray 1 crossed it, ray 2 was
  // stopped before it and says so, with its start values.
  for (const std::string* text : {&box, &file}) {
    const std::vector<std::string> summary = block_from(*text, "Summary information on rays at 1st test plane:");
    ASSERT_GE(summary.size(), 2u);
    EXPECT_EQ(summary.back(), " 1.000E+00  1.500E+01  0.000E+00  1.000E+02  not finished: stopped by the user");
    for (const std::string& row : summary) EXPECT_EQ(row.find("1.000000E+10"), std::string::npos) << row;
    EXPECT_NE(summary[summary.size() - 2].find("7.370957E+01"), std::string::npos);  // ray 1's extrap z
  }

  // The completion box's stopped form.
  ASSERT_FALSE(s.gui.modal_log().empty());
  const gui::Node& completion = s.gui.modal_log().back().window;
  EXPECT_EQ(completion.label, "Ray tracing");
  EXPECT_NE(completion.find(line), nullptr);
  EXPECT_NE(completion.find(frame3d::stopped_picture_line), nullptr);
  EXPECT_EQ(completion.find("Ray tracing complete."), nullptr);

  // The view draws the rays traced before the stop: ray 1 whole and the
  // part of ray 2.
  EXPECT_EQ(s.run.ray_count, 2);
  ASSERT_EQ(s.plots.run.ray_end.size(), 2u);
  EXPECT_GE(s.plots.run.ray_end[1] - s.plots.run.ray_end[0], 2);
  const std::array<double, 4>& last = s.plots.run.ray_points[static_cast<std::size_t>(s.plots.run.ray_end[1] - 1)];
  EXPECT_LT(last[1], 80.0);  // stopped before the test line
  EXPECT_EQ(s.menu_states.view_enabled, 1);

  // The next run that is not stopped says nothing of a stop.
  RUN(s);
  EXPECT_EQ(s.run.tracing_stopped, 0);
  EXPECT_EQ(s.run.ray_count, 3);
  EXPECT_EQ(tyx::testing::file_text("rays.ray").find("stopped by the user"), std::string::npos);
  EXPECT_EQ(s.gui.modal_log().back().window.find(line), nullptr);
}


// The planar diode of tests/data/frame2d/stop_diode_xz.dat: a
// space-charge-limited cathode of 8 rays, 3 iterations after the first
// pass. Stop in ray 3 of the pass that the status line calls "space-charge
// run 2 of 3": the box names the pass; the ray output file reports the
// passes before it (0 and 1) as cathode iterations and ends the cut pass
// with the stop line and the set's summary, as a ray set does, with no
// iteration report of its 2 rays and no "Next cathode iteration:".
TEST(RunStop2D, StopInsideASpaceChargePassNamesThePassAndReportsNoIteration) {
  WorkingDirectory2D dir;
  Frame2D f;
  f.start();
  Tyx2dState& s = f.s();
  // Status line 2 is written at the start of every ray.
  run_and_stop(f, "stop_diode_xz.dat", "diode.dat",
               [&s] { return s.status_lines[1].rfind("space-charge run   2 of   3, ray   3", 0) == 0; }, 5);

  const std::string line = "Ray tracing stopped by the user after ray 3 of 8 in space-charge run 2 of 3.";
  EXPECT_EQ(s.run.tracing_stopped, 1);
  ASSERT_FALSE(s.gui.modal_log().empty());
  EXPECT_NE(s.gui.modal_log().back().window.find(line), nullptr);
  for (const std::string& text : {s.gui.text_of(channel::info_box), tyx::testing::file_text("diode.ray")}) {
    const std::size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
    const std::string before = text.substr(0, at);
    const std::string after = text.substr(at + line.size());
    EXPECT_NE(before.find("Information on the cathode iteration   1"), std::string::npos);
    EXPECT_EQ(before.find("Information on the cathode iteration   2"), std::string::npos);
    // The cut pass: its summary at test line 2, then nothing of an iteration.
    EXPECT_NE(after.find("not finished: stopped by the user"), std::string::npos);
    EXPECT_EQ(after.find("cathode iteration"), std::string::npos) << after;
    EXPECT_EQ(after.find("Next cathode"), std::string::npos) << after;
  }
}

}  // namespace
}  // namespace tyx::frame2d
