// Run control: the buttons of the ray-tracing window against the ray
// tracer's poll of run_control, the cancel of an unfinished charge
// calculation, and the lines of the ray table.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "fields3d/charge_progress_window.hpp"
#include "frame3d/ray_table.hpp"
#include "frame3d/run_control.hpp"
#include "tests/frame3d/frame_test_support.hpp"

namespace tyx::frame3d {
namespace {

using testing::StartedFrame;
using testing::WorkingDirectory;
using tyx::testing::file_text;
using tyx::testing::make_file;

// The ray tracer's side of run_control, as it polls after every drawn step:
// yield once, turn a step seen at the previous poll into a pause, wait
// (yielding) while paused, end on stop, and mark normal tracing with -1.
// The user's presses arrive while the tracer yields: `press_at_poll` the
// first one, the others while it waits.
struct TracerModel {
  Tyx3dState& s;
  std::deque<std::string> presses;
  int previous = 0;
  int steps = 0;
  int steps_before_resume = -1;
  bool stopped = false;

  void press_next() {
    if (presses.empty()) return;
    const std::string button = presses.front();
    presses.pop_front();
    ASSERT_TRUE(s.gui.press(s.ray_tracing_window, button));
    if (button == "&Resume") steps_before_resume = steps;
  }
  void poll(bool press_at_poll) {
    int& rc = s.session.flags.run_control;
    s.ui.yield();
    if (press_at_poll) press_next();
    if (previous == 3) rc = 1;
    int waits = 0;
    if (rc > 0) {
      while (rc < 2 && ++waits < 100) {
        s.ui.yield();
        press_next();
      }
    }
    if (rc == 4) stopped = true;
    previous = rc;
    if (rc < 4) rc = -1;
  }
  void trace(int drawn_steps) {
    s.session.flags.run_control = 0;
    for (int k = 0; k < drawn_steps && !stopped; ++k) {
      poll(k == 0);
      if (!stopped) ++steps;
    }
  }
};

TEST(RunControl, PauseThenThreeStepsThenResumeAdvancesThreeSteps) {
  WorkingDirectory dir;
  StartedFrame f;
  f.start();
  open_ray_tracing_window(f.s());
  TracerModel tracer{f.s(), {"&Pause", "&Step", "&Step", "&Step", "&Resume"}};
  tracer.trace(10);
  EXPECT_EQ(tracer.steps_before_resume, 3);
  EXPECT_EQ(tracer.steps, 10);  // then it runs on
  EXPECT_EQ(f.s().session.flags.run_control, -1);
}

TEST(RunControl, StopEndsTheTracingAndStepFromRunningPausesAfterOneStep) {
  WorkingDirectory dir;
  StartedFrame f;
  f.start();
  open_ray_tracing_window(f.s());
  TracerModel stop{f.s(), {"St&op"}};
  stop.trace(10);
  EXPECT_TRUE(stop.stopped);
  EXPECT_EQ(stop.steps, 0);
  EXPECT_EQ(f.s().session.flags.run_control, 4);

  TracerModel step{f.s(), {"&Step", "&Resume"}};
  step.trace(5);
  EXPECT_EQ(step.steps_before_resume, 1);
  EXPECT_EQ(step.steps, 5);
}

TEST(RunControl, RayTracingWindowHasItsButtonsAndTheTable) {
  WorkingDirectory dir;
  StartedFrame f;
  f.start();
  open_ray_tracing_window(f.s());
  const gui::Node w = f.s().gui.snapshot(f.s().ray_tracing_window);
  EXPECT_EQ(w.label, "Ray tracing");
  EXPECT_EQ(w.get("style"), "no_border,no_maxbox");
  ASSERT_GE(w.children.size(), 5u);
  const std::vector<std::string> buttons{"&Pause", "&Resume", "&Step", "St&op"};
  for (std::size_t k = 0; k < buttons.size(); ++k) {
    EXPECT_EQ(w.children[k].label, buttons[k]);
  }
  EXPECT_NE(w.find("", "text_array"), nullptr);
  EXPECT_EQ(f.s().ray_tracing_window_open, -1);
  // Its top left corner at 0.65 of the screen width and 0.6 of its height.
  const gui::ScreenSize screen = f.s().gui.screen_size();
  const gui::Rect at = f.s().gui.geometry(f.s().ray_tracing_window);
  EXPECT_EQ(at.x, static_cast<int>(screen.width * 0.65));
  EXPECT_EQ(at.y, static_cast<int>(screen.height * 0.6));
}

TEST(RunControl, ClosingAnUnfinishedChargeCalculationSpoilsTheProcessedFile) {
  WorkingDirectory dir;
  StartedFrame f;
  f.start();
  Tyx3dState& s = f.s();
  make_file("run.pro", "line 1 of the copy of the data\nline 2\nline 3\n");
  s.session.units.open(channel::processed_data, "run.pro", {.status = fio::OpenStatus::old});
  std::string record;
  s.session.units.read_record(channel::processed_data, record);

  // At 0.999 or more nothing is cancelled.
  s.session.flags.charge_progress = 0.999;
  EXPECT_EQ(CLOSE_CALCULATION(s.session), 0);
  EXPECT_EQ(s.session.flags.charge_cancel, 0);

  // The user closes the charge solution's "Calculating surface charges",
  // shown by the frame's window layer, at 50 percent.
  s.session.flags.charge_progress = 0.5;
  auto window = open_cancellable_charge_window(s.session, "Calculating surface charges", "");
  const gui::WindowId id = s.gui.find_window("Calculating surface charges");
  ASSERT_TRUE(id);
  EXPECT_TRUE(s.gui.request_close(id));
  EXPECT_EQ(s.session.flags.charge_cancel, 1);
  s.session.units.close(channel::processed_data);
  EXPECT_EQ(file_text("run.pro"), "spoil file\n");
}

RayState ray_with_x(double x) { return {x, 0.25, 12.5, 1.0e6, -2.0e5, 99.99, 1000.0, 1.0e10, 7.0, 1.5e-6}; }

std::string line_of(const std::string& label, const std::string& number) {
  std::string line = label + std::string(14 - number.size(), ' ') + number;
  line.resize(40, ' ');
  return line;
}

TEST(RayTable, PrntTrjLinesForTheValues) {
  struct Case {
    double x;
    std::string shown;
  };
  const std::vector<Case> cases{{0.5, "5.0000E-01"}, {12.5, "12.5000"}, {100.0, "1.0000E+02"}, {0.0, "0.0000E+00"},
                                {-12.5, "-12.5000"}};
  for (const Case& c : cases) {
    RayTable t;
    PRNT_TRJ(t, ray_with_x(c.x), {});
    EXPECT_EQ(t.lines[1], line_of("    x,mm =", c.shown)) << c.x;
    EXPECT_EQ(t.line, 12);
  }
  RayTable t;
  PRNT_TRJ(t, ray_with_x(1.0), {'m', 's'});
  const std::vector<std::string> expected{
      std::string("mesh method of ray tracing") + std::string(14, ' '),
      line_of("    x,mm =", "1.0000"),
      line_of("    y    =", "2.5000E-01"),
      line_of("    z    =", "12.5000"),
      line_of("   vx,m/s=", "1.0000E+06"),
      line_of("   vy    =", "-2.0000E+05"),
      line_of("   vz    =", "99.9900"),
      line_of("kin e,eV =", "1.0000E+03"),
      std::string(" potl,V  =") + std::string(30, ' '),  // above 9e9: no number
      line_of("  rad,mm =", "7.0000"),
      line_of(" time,ms =", "1.5000E-06"),
  };
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(t.lines[k], expected[k]) << "line " << k + 1;
  EXPECT_EQ(t.lines[11], std::string(40, ' '));
  PRNT_TRJ(t, ray_with_x(1.0), {'d', 'c'});
  EXPECT_EQ(t.lines[0].substr(0, 28), "direct method of ray tracing");
  EXPECT_EQ(t.lines[9].substr(0, 10), "  rho,mm =");
}

TEST(RayTable, PrntTrj2PlacesTheFocusBlockWithinTheTable) {
  const std::vector<double> voltages{0.0, 100.0, -2.5, 0.05, 1000.0, 7.0, 8.0, 9.0, 10.0, 11.0, 12.0};
  auto focus_of = [](int n, int magnetic) {
    FocusParameters p;
    p.count = n;
    for (int k = 0; k < n; ++k) p.number[static_cast<std::size_t>(k)] = k < n - magnetic ? k % 10 + 1 : k - (n - magnetic) + 1;
    p.magnetic_count = magnetic;
    p.voltage_offset = 1.0;
    return p;
  };
  auto scale = [](int number) { return 0.5 * number; };

  // 3 parameters: the header on line 7, the pairs on lines 8 and 9, 10 to 17 blank.
  RayTable t;
  for (std::string& l : t.lines) l = std::string(40, 'o');
  PRNT_TRJ2(t, ray_with_x(12.5), voltages, focus_of(3, 1), scale);
  EXPECT_EQ(t.lines[0], line_of("    x,mm =", "12.5000"));
  EXPECT_EQ(t.lines[6], "Focus optimization voltages:" + std::string(12, ' '));
  // Voltage 1 is 100 + 1 offset, voltage 2 is -2.5 + 1; parameter 3 is magnetic scale factor 1.
  EXPECT_EQ(t.lines[7], "  1  1.010E+02  2    -1.5000" + std::string(12, ' '));
  EXPECT_EQ(t.lines[8], "  1     0.5000" + std::string(26, ' '));
  for (int k = 10; k <= 17; ++k) EXPECT_EQ(t.lines[static_cast<std::size_t>(k - 1)], std::string(40, ' ')) << k;
  EXPECT_EQ(t.lines[17], std::string(40, 'o'));
  EXPECT_EQ(t.line, 18);

  // 9 parameters: the header on line 5, the pairs on lines 6 to 10, 11 to 15 blank, 16 to 20 kept.
  RayTable u;
  for (std::string& l : u.lines) l = std::string(40, 'o');
  PRNT_TRJ2(u, ray_with_x(12.5), voltages, focus_of(9, 0), scale);
  EXPECT_EQ(u.lines[4].substr(0, 28), "Focus optimization voltages:");
  EXPECT_NE(u.lines[9], std::string(40, ' '));
  EXPECT_EQ(u.lines[10], std::string(40, ' '));
  EXPECT_EQ(u.lines[14], std::string(40, ' '));
  EXPECT_EQ(u.lines[15], std::string(40, 'o'));
  EXPECT_EQ(u.line, 16);

  // 20 parameters: the block starts at line 1 and ends within the table.
  RayTable v;
  PRNT_TRJ2(v, ray_with_x(12.5), voltages, focus_of(20, 0), scale);
  EXPECT_EQ(v.lines[0].substr(0, 28), "Focus optimization voltages:");
  EXPECT_EQ(v.line, 12);
  for (const std::string& l : v.lines) EXPECT_EQ(l.size(), 40u);
}

}  // namespace
}  // namespace tyx::frame3d
