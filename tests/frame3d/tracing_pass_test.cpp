// A tracing pass in the frame: the ray tracer's window services on the
// headless windows (ray table, status line, the "Ray tracing" window), and
// the Pause, Step, Resume and Stop buttons pressed during the N-th yield of
// a pass whose rays come from a stub step source.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame3d/frame_tracer_window.hpp"
#include "frame3d/run_driver.hpp"
#include "frame3d/plot_commands.hpp"
#include "frame3d/run_command.hpp"
#include "plots3d/drawing_primitives.hpp"
#include "rays3d/trajint.hpp"
#include "run3d/run_tracer.hpp"
#include "tests/frame3d/frame_test_support.hpp"
#include "tests/support/posted_steps.hpp"

namespace tyx::frame3d {
namespace {

using testing::StartedFrame;
using testing::WorkingDirectory;
using tyx::testing::make_file;

// Every ray makes `steps_per_ray` steps, each followed by the poll.
class FrameTestStepSource : public RayTracer {
 public:
  void read_ray_line(Session&, TracerRecords& r, int ray, const std::string&, const std::string&) override {
    r.pass.set_ray_count = ray;
  }
  void trace_ray(Session& session, TracerRecords&, const PassSettings&, PassTables&, TracedRay& traced,
                 RunControlPoll& poll) override {
    rays.push_back(traced.ray);
    for (int k = 0; k < steps_per_ray; ++k) {
      ++steps;
      if (!poll.after_drawn_step()) return;
      controls.push_back(session.flags.run_control);
    }
  }
  // Previously calculated rays: `previous_rays` of them, each drawn in
  // `steps_per_ray` steps.
  bool read_previous_ray(Session&, TracerRecords&, const PassSettings&, PassTables&, TracedRay& traced,
                         RunControlPoll& poll) override {
    if (static_cast<int>(rays.size()) >= previous_rays) return false;
    rays.push_back(traced.ray);
    for (int k = 0; k < steps_per_ray; ++k) {
      ++steps;
      if (!poll.after_drawn_step()) return true;
    }
    return true;
  }
  void finish_pass(Session&, TracerRecords&, const PassSettings&, PassTables&) override {}

  int steps_per_ray = 0;
  int previous_rays = 0;
  int steps = 0;
  std::vector<int> rays;
  std::vector<int> controls;  // run_control after each poll that let the ray go on
};

// The frame's window services, with the user's presses posted on the
// "Ray tracing" window during the yields numbered in `presses`; the steps
// made before each yield are noted.
class PressingFrame : public TracerFrame {
 public:
  PressingFrame(Tyx3dState& s, TracerFrame& frame, const FrameTestStepSource& source)
      : s_(s), frame_(frame), source_(source) {}

  void open_ray_tracing_window() override { frame_.open_ray_tracing_window(); }
  void close_ray_tracing_window() override { frame_.close_ray_tracing_window(); }
  void PRNT_TRJ(const RayPoint& p, char m, char r) override { frame_.PRNT_TRJ(p, m, r); }
  void PRNT_TRJ2(const RayPoint& p, int f) override { frame_.PRNT_TRJ2(p, f); }
  void write_ray_status(std::string_view t) override { frame_.write_ray_status(t); }
  void show_status(std::string_view t) override { frame_.show_status(t); }
  void yield() override {
    post_press();
    frame_.yield();
  }
  void wait_for_input() override {
    ASSERT_LT(yields, 1000) << "the pause loop never ends";
    post_press();
    frame_.wait_for_input();
  }

  std::map<int, std::string> presses;
  std::map<std::string, int> steps_at_press;
  int yields = 0;

 private:
  void post_press() {
    ++yields;
    const auto p = presses.find(yields);
    if (p == presses.end()) return;
    steps_at_press[p->second] = source_.steps;
    const std::string button = p->second;
    s_.gui.post([this, button] { EXPECT_TRUE(s_.gui.press(s_.ray_tracing_window, button)) << button; });
  }
  Tyx3dState& s_;
  TracerFrame& frame_;
  const FrameTestStepSource& source_;
};

struct FramePass {
  FramePass() {
    f.start();
    s().run.particle_constants.particle_mass = 9.109534e-31;
    s().run.particle_constants.charge_number = -1.0;
    s().run.general.ray_inaccuracy = 3e-3;
  }
  Tyx3dState& s() { return f.s(); }

  // Traces one pass of the ray section `text` (channel 4) with the "Ray
  // tracing" window open; false when the pass ended the run.
  bool trace(const std::string& text) {
    make_file("rays.dat", text);
    s().session.units.open(channel::input_data, "rays.dat", {.status = fio::OpenStatus::old});
    s().run.tracer_frame->open_ray_tracing_window();
    TracerRecords records = tracer_records(s().run);
    try {
      TRAJINT(s().session, records, frame, *s().run.ray_set_sources, source);
    } catch (const RunAborted&) {
      return false;
    }
    return true;
  }
  std::string next_input_line() {
    std::string record;
    if (s().session.units.read_record(channel::input_data, record) != fio::IoStat::ok) return "(end of file)";
    return record;
  }

  WorkingDirectory dir;
  StartedFrame f;
  FrameTestStepSource source;
  PressingFrame frame{f.s(), *f.s().run.tracer_frame, source};
};

const std::string ray = "0 0 5 0 0 1 100 -1\n";

TEST(TracingPassInTheFrame, PauseStepResumeFromTheButtons) {
  FramePass t;
  t.source.steps_per_ray = 8;
  t.frame.presses = {{2, "&Pause"}, {5, "&Step"}, {8, "&Resume"}};
  ASSERT_TRUE(t.trace("set\n" + ray + "l\n"));
  EXPECT_EQ(t.source.steps, 8);
  // Paused after step 2; Step let step 3 run; paused again until Resume.
  EXPECT_EQ(t.frame.steps_at_press["&Step"], 2);
  EXPECT_EQ(t.frame.steps_at_press["&Resume"], 3);
  EXPECT_EQ(t.source.controls, std::vector<int>(8, -1));
  EXPECT_EQ(t.s().session.flags.run_control, -1);
  EXPECT_EQ(t.s().run.pass.stop_run, 0);
}

TEST(TracingPassInTheFrame, StopInASetOfIndividualRaysSkipsToItsLastLine) {
  FramePass t;
  t.source.steps_per_ray = 3;
  t.s().data_file.builder_holds_data = true;
  t.frame.presses = {{5, "St&op"}};
  ASSERT_EQ(t.s().session.units.open(channel::ray_output, "rays.ray", {.status = fio::OpenStatus::replace}),
            fio::IoStat::ok);
  ASSERT_TRUE(t.trace("set\n" + ray + ray + ray + "l   last of this set of rays\nfinish of trajectories\n"));
  EXPECT_EQ(t.source.rays, (std::vector<int>{1, 2}));
  // The information box and the ray output file say where the tracing was
  // cut short: ray 2 of the set's 3.
  const std::string line = "Ray tracing stopped by the user after ray 2 of 3.";
  EXPECT_NE(t.s().gui.text_of(channel::info_box).find(line), std::string::npos) << t.s().gui.text_of(channel::info_box);
  t.s().session.units.close(channel::ray_output);
  EXPECT_EQ(tyx::testing::file_text("rays.ray"), line + "\n");
  EXPECT_EQ(t.source.steps, 5);
  EXPECT_EQ(t.next_input_line(), "finish of trajectories");
  const RayPassState& p = t.s().run.pass;
  EXPECT_EQ(p.stop_run, 1);
  EXPECT_EQ(p.run_stopped, 1);
  EXPECT_EQ(p.rays_aborted, 1);
  EXPECT_EQ(p.pass_count, 0);
  EXPECT_EQ(p.last_pass, 0);
  // Stop gives the data builder's file items back.
  EXPECT_EQ(t.s().data_file.close_builder, 1);
  EXPECT_EQ(t.s().ui.error_boxes_shown, 0);
}

// Stop in a pass of an open-ended space-charge iteration (each pass reads
// the set again): the stop line names the pass as the status line numbers
// it, not the first one, and without an end, which is not known; the
// counters are then cleared, so that the run loop ends. (A pass of a
// cathode iteration, whose end is known, is stopped in
// space_charge_runs_test.cpp.)
TEST(TracingPassInTheFrame, StopInASpaceChargePassNamesThePass) {
  struct Case {
    int pass_count;
    const char* line;
  };
  const std::vector<Case> cases{{0, "Ray tracing stopped by the user after ray 2 of 3.\n"},
                                {4, "Ray tracing stopped by the user after ray 2 of 3 in space-charge run 4.\n"}};
  for (const Case& c : cases) {
    FramePass t;
    t.source.steps_per_ray = 3;
    t.frame.presses = {{5, "St&op"}};
    RayPassState& p = t.s().run.pass;
    p.pass_count = c.pass_count;
    ASSERT_EQ(t.s().session.units.open(channel::ray_output, "rays.ray", {.status = fio::OpenStatus::replace}),
              fio::IoStat::ok);
    ASSERT_TRUE(t.trace("set\n" + ray + ray + ray + "l   last of this set of rays\n"));
    t.s().session.units.close(channel::ray_output);
    EXPECT_EQ(tyx::testing::file_text("rays.ray"), c.line);
    EXPECT_EQ(p.stopped_in_pass, c.pass_count);
    EXPECT_EQ(p.stopped_pass_limit, ray_pass::no_iteration);
    EXPECT_EQ(p.pass_count, 0);
    EXPECT_EQ(p.last_pass, 0);
  }
}

// Stop while previously calculated rays are drawn: their count stands
// after the last stored ray, which the stopped pass does not read, so the
// line names the ray only.
TEST(TracingPassInTheFrame, StopAmongPreviouslyCalculatedRaysNamesTheRay) {
  FramePass t;
  t.source.steps_per_ray = 3;
  t.source.previous_rays = 3;
  t.s().run.switches.reuse_previous_rays = 1;
  t.frame.presses = {{5, "St&op"}};
  ASSERT_TRUE(t.trace("set\n" + ray + ray + ray + "l   last of this set of rays\nfinish of trajectories\n"));
  EXPECT_EQ(t.source.rays, (std::vector<int>{1, 2}));
  EXPECT_EQ(t.next_input_line(), "finish of trajectories");
  const std::string box = t.s().gui.text_of(channel::info_box);
  EXPECT_NE(box.find("Ray tracing stopped by the user after ray 2."), std::string::npos) << box;
  EXPECT_EQ(box.find("Ray tracing stopped by the user after ray 2 of"), std::string::npos) << box;
  EXPECT_EQ(t.s().run.pass.stopped_after_ray, 2);
  EXPECT_EQ(t.s().run.pass.stopped_set_rays, 0);
}

TEST(TracingPassInTheFrame, StopInASetWithoutItsLastLineEndsTheRunWithoutABox) {
  FramePass t;
  t.source.steps_per_ray = 3;
  t.frame.presses = {{2, "St&op"}};
  const std::size_t boxes = t.s().gui.modal_log().size();
  EXPECT_FALSE(t.trace("set\n" + ray + ray));
  EXPECT_EQ(t.s().session.flags.abort_run, 1);
  EXPECT_EQ(t.s().gui.modal_log().size(), boxes);
  EXPECT_EQ(t.source.rays, (std::vector<int>{1}));
}

TEST(TracingPassInTheFrame, WindowServicesWriteTheRayTableAndTheStatusLine) {
  WorkingDirectory dir;
  StartedFrame f;
  f.start();
  Tyx3dState& s = f.s();
  TracerFrame& frame = *s.run.tracer_frame;
  s.ray_table.lines[3] = std::string(ray_table_width, 'o');
  frame.open_ray_tracing_window();
  EXPECT_EQ(s.ray_tracing_window_open, -1);
  EXPECT_TRUE(s.gui.find_window("Ray tracing"));
  EXPECT_EQ(s.ray_table.lines[3], std::string(ray_table_width, ' '));

  frame.PRNT_TRJ({1.0, 2.0, 3.0, 0.0, 0.0, 1.0e6, 2.8, 5.0, 2.2, 1.0e-6}, 'd', 'c');
  EXPECT_EQ(s.ray_table.lines[0].substr(0, 28), "direct method of ray tracing");
  EXPECT_EQ(s.ray_table.line, 12);
  frame.write_ray_status("Ray   1 has hit an electrode");
  EXPECT_EQ(s.ray_table.lines[11], "Ray   1 has hit an electrode" + std::string(12, ' '));
  EXPECT_EQ(s.ray_table.line, 13);
  frame.write_ray_status("Ray   2 has hit an electrode");
  for (int k = 14; k <= ray_table_lines; ++k) EXPECT_EQ(s.ray_table.lines[static_cast<std::size_t>(k - 1)], std::string(40, ' '));

  frame.show_status("Ray   7");
  EXPECT_EQ(s.status_lines[1], "Ray   7" + std::string(73, ' '));

  frame.close_ray_tracing_window();
  EXPECT_EQ(s.ray_tracing_window_open, 0);
  EXPECT_FALSE(s.gui.find_window("Ray tracing"));
}

// During focus trials the ray table shows the run's focus variables: the
// varied voltages as entered (the zero-total-charge offset added back), then
// the magnetic scale factors their numbers stand for.
TEST(TracingPassInTheFrame, FocusBlockShowsTheFocusVariablesOfTheRun) {
  WorkingDirectory dir;
  StartedFrame f;
  f.start();
  Tyx3dState& s = f.s();
  Run3DState& run = s.run;
  run.voltages.voltage_count = 2;
  run.voltages.voltage(1) = 100.0;
  run.voltages.voltage(2) = -2.5;
  run.charge_options.zero_charge_offset = 1.0;
  run.focus.variable_count = 3;
  run.focus.variable_numbers(1) = 1;
  run.focus.variable_numbers(2) = 2;
  run.focus.variable_numbers(3) = 3;  // the number after the voltage lines
  run.magnetic_scale.magnetic_variable_count = 1;
  run.magnetic_scale.scale_factor_slot(3) = 1;
  run.magnetic_scale.scale_factor[0] = 0.5;
  TracerFrame& frame = *run.tracer_frame;
  frame.open_ray_tracing_window();
  frame.PRNT_TRJ2({12.5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}, 1);
  EXPECT_EQ(s.ray_table.lines[6], "Focus optimization voltages:" + std::string(12, ' '));
  EXPECT_EQ(s.ray_table.lines[7], "  1  1.010E+02  2    -1.5000" + std::string(12, ' '));
  EXPECT_EQ(s.ray_table.lines[8], "  3     0.5000" + std::string(26, ' '));
  frame.close_ray_tracing_window();
}

}  // namespace
}  // namespace tyx::frame3d

namespace tyx::frame3d {
namespace {

// A run of examples/two_tube_lens.dat paused at its first drawn step: each
// Step traces one more step and shows it, in the ray table (the step's
// start point, the z of the first ray rising from its start at 15 mm) and
// in the Graphics window.
TEST(TracingPassInTheFrame, EachStepIsShownInTheTableAndTheWindow) {
  WorkingDirectory dir;
  StartedFrame f;
  std::filesystem::copy_file(std::filesystem::path(TYX_SOURCE_DIR) / "examples" / "two_tube_lens.dat", "lens.dat");
  f.start();
  Tyx3dState& s = f.s();
  s.run_driver = mainpr_run_driver();
  s.data_file.run_file_name = "lens.dat";
  std::vector<std::string> z_lines;
  std::vector<long long> drawn;
  int pressed = 0;
  tyx::testing::post_until_done(s.gui, [&] {
    const gui::WindowId w = s.gui.find_window(ray_tracing_caption);
    if (w && s.session.flags.run_control == -1 && pressed == 0) {
      s.gui.press(w, "&Pause");
      pressed = 1;
    } else if (w && s.session.flags.run_control == 1) {
      // Paused: what the window shows now, then the next step or the end.
      z_lines.push_back(s.ray_table.lines[3]);
      drawn.push_back(s.gui.canvas(plots3d::graphics_region_id).image().count_not(gui::colour::white));
      s.gui.press(w, z_lines.size() < 4 ? "&Step" : "St&op");
      if (z_lines.size() >= 4) return false;
    }
    return true;
  });
  ::testing::internal::CaptureStdout();
  ZXVIEW_CALLBACK(s);
  ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(z_lines.size(), 4u);
  EXPECT_EQ(s.run_results.tracing_stopped, 1);
  double last_z = 0.0;
  for (std::size_t k = 0; k < z_lines.size(); ++k) {
    ASSERT_EQ(z_lines[k].substr(0, 10), "    z    =") << z_lines[k];
    const double z = std::stod(z_lines[k].substr(10));
    EXPECT_GE(z, 15.0);
    if (k >= 2) {
      EXPECT_GT(z, last_z) << "Step " << k << " shows no new point";
      EXPECT_GT(drawn[k], drawn[k - 1]) << "Step " << k << " draws nothing";
    }
    last_z = z;
  }
}

}  // namespace
}  // namespace tyx::frame3d
