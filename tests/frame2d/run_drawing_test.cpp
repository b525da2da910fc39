// The live drawing of a tyx2d run from the frame: the Graphics window is set
// up for the run's field of view at the top of the pass, shows the
// electrodes, and every ray is drawn step by step while it is traced; after
// the run the view marks the crossings of the first test line, and the
// picture file shows what it showed without the live drawing. Rays traced
// side by side (a batch run) are drawn in ray order, the same lines with 1
// and 8 threads.
#include <gtest/gtest.h>

#include <omp.h>

#include <array>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "frame2d/commands.hpp"
#include "frame2d/run_driver.hpp"
#include "platform/bitmap_file.hpp"
#include "run2d/run_loop_2d.hpp"
#include "tests/frame2d/frame2d_test_support.hpp"
#include "tests/frame2d/press_stop.hpp"

namespace tyx::frame2d {
namespace {

using testing::copy_fixture_2d;
using testing::Frame2D;
using testing::WorkingDirectory2D;
using tyx::testing::make_file;

struct Line {
  double x1, y1, x2, y2;
  int colour;
  friend bool operator==(const Line&, const Line&) = default;
};

// Passes every call on to the frame's drawing and records it, with the
// Graphics window's picture once the electrodes are drawn.
class RecordingDrawing final : public DrawingWindows {
 public:
  RecordingDrawing(Tyx2dState& s, DrawingWindows& inner) : s_(s), inner_(inner) {}
  bool SELECT_WINDOW(int w) override { return inner_.SELECT_WINDOW(w); }
  void DRAW_LINE(double x1, double y1, double x2, double y2, int colour) override {
    lines.push_back({x1, y1, x2, y2, colour});
    inner_.DRAW_LINE(x1, y1, x2, y2, colour);
  }
  void SETUP3VIEW(const std::array<double, 6>& field_of_view) override {
    views.push_back(field_of_view);
    lines_before_setup.push_back(lines.size());
    inner_.SETUP3VIEW(field_of_view);
  }
  void SEGPLOT(int n, int window, int draw) override {
    segplots.push_back({n, window, draw});
    inner_.SEGPLOT(n, window, draw);
    electrodes_only = s_.gui.canvas(graphics_region_id_2d).image();
  }

  std::vector<Line> lines;
  std::vector<std::array<double, 6>> views;
  std::vector<std::size_t> lines_before_setup;
  std::vector<std::array<int, 3>> segplots;
  gui::Image electrodes_only;

 private:
  Tyx2dState& s_;
  DrawingWindows& inner_;
};

// A frame with the coarse lens (three rays from z = 15 mm, the test line
// z = 80 mm, the field of view r -6..6 mm by z 0..101 mm) open for running.
struct LensFrame : Frame2D {
  LensFrame() {
    copy_fixture_2d("lens_rays.dat", "rays.dat");
    make_file("splash3.ini", "1\n");
    start();
    selector.replies = {"rays.dat"};
    FILE_OPEN(s());
  }
  run2d::RunLoop2D& loop() { return *s().run_records.run_loop; }
  // Puts a recorder between the run loop and the frame's drawing; the run
  // driver keeps the Graphics window's picture as the run leaves it, before
  // the Run command draws the view again.
  RecordingDrawing& record() {
    recorder.emplace(s(), *s().run_drawing);
    loop().drawing = &*recorder;
    s().run_driver = [this](Tyx2dState& st, const std::string& run_file, const std::string& data_file) {
      mainpr_run_driver()(st, run_file, data_file);
      after_tracing = st.gui.canvas(graphics_region_id_2d).image();
      live_window = st.plots.window;
    };
    return *recorder;
  }
  // The pixel of world point (z, r) in the mapping of the view after the
  // run, or in the one of the live drawing.
  gui::Point pixel(double z, double r, bool live = false) {
    gui::Canvas& canvas = s().gui.canvas(graphics_region_id_2d);
    plots2d::CanvasPainter painter(canvas);
    plots2d::RzDrawing d(live ? live_window : s().plots.window, painter);
    return {d.column(z), d.row(r)};
  }

  std::optional<RecordingDrawing> recorder;
  gui::Image after_tracing;
  plots2d::GraphicsWindow live_window;
};

// Pixels differing from the background in the 5 x 5 block about p.
int marked_near(const gui::Image& image, gui::Point p) {
  int n = 0;
  for (int dx = -2; dx <= 2; ++dx)
    for (int dy = -2; dy <= 2; ++dy) n += image.pixel(p.x + dx, p.y + dy) == gui::colour::white ? 0 : 1;
  return n;
}

TEST(RunDrawing2D, RaysAreDrawnStepByStepIntoTheRunsFieldOfView) {
  WorkingDirectory2D dir;
  LensFrame f;
  RecordingDrawing& rec = f.record();
  RUN(f.s());
  ASSERT_EQ(f.s().session.flags.abort_run, 0);
  ASSERT_EQ(f.s().run.ray_count, 3);

  // One pass: set up for the view lines' field of view, then the electrodes.
  ASSERT_EQ(rec.views.size(), 1u);
  const std::array<double, 6> view{-6.0, 0.0, 0.0, 6.0, 0.0, 101.0};
  EXPECT_EQ(rec.views[0], view);
  EXPECT_EQ(rec.lines_before_setup[0], 0u);
  ASSERT_EQ(rec.segplots.size(), 1u);
  EXPECT_EQ(rec.segplots[0], (std::array<int, 3>{50, 1, 1}));

  // Every ray step is drawn, from the start at z = 15 mm, in ray order:
  // each ray's lines join, a new ray starts back at z = 15 mm.
  ASSERT_GT(rec.lines.size(), 30u);
  int starts = 0;
  for (std::size_t i = 0; i < rec.lines.size(); ++i) {
    const Line& l = rec.lines[i];
    if (i > 0 && l.x1 == rec.lines[i - 1].x2 && l.y1 == rec.lines[i - 1].y2) continue;
    ++starts;
    EXPECT_NEAR(l.x1, 15.0, 1e-9) << i;
  }
  EXPECT_EQ(starts, 3);
  EXPECT_NEAR(rec.lines.front().y1, 0.25, 1e-9);
  EXPECT_GT(rec.lines.back().x2, 90.0);

  // The canvas as the tracing left it: the electrodes were there before the
  // rays, and the rays' pixels were added during the run.
  ASSERT_FALSE(rec.electrodes_only.empty());
  ASSERT_FALSE(f.after_tracing.empty());
  const gui::Point wall = f.pixel(30.0, 5.0, true);
  EXPECT_GT(marked_near(rec.electrodes_only, wall), 0);
  for (const double r : {1.0, 2.0}) {
    const gui::Point start = f.pixel(16.0, r, true);
    EXPECT_EQ(marked_near(rec.electrodes_only, start), 0) << r;
    EXPECT_GT(marked_near(f.after_tracing, start), 0) << r;
  }
}

TEST(RunDrawing2D, ViewMarksTheCrossingsOfTheFirstTestLine) {
  WorkingDirectory2D dir;
  LensFrame f;
  RUN(f.s());
  ASSERT_EQ(f.s().session.flags.abort_run, 0);
  const plots2d::RunForPlots2d& run = f.s().plots.run;
  ASSERT_EQ(run.beam_section_points.size(), 3u);
  for (const auto& p : run.beam_section_points) EXPECT_NEAR(p[1], 80.0, 1e-6);
  // The section line lies along the test line z = 80 mm, over the crossings.
  EXPECT_NEAR(run.test_plane_line[1], 80.0, 1e-6);
  EXPECT_NEAR(run.test_plane_line[3], 80.0, 1e-6);
  const gui::Image shown = f.s().gui.canvas(graphics_region_id_2d).image();
  const gui::Rgb plane = plots2d::vga_rgb(f.s().plots.colours.test_plane_colour);
  const double r_mid = 0.5 * (run.test_plane_line[0] + run.test_plane_line[2]);
  const gui::Point on_line = f.pixel(80.0, r_mid);
  bool plane_colour = false;
  for (int dx = -1; dx <= 1; ++dx) plane_colour = plane_colour || shown.pixel(on_line.x + dx, on_line.y) == plane;
  EXPECT_TRUE(plane_colour);
  for (const auto& p : run.beam_section_points) {
    // The circle about the crossing, radius 1/140 of the view's width.
    const double radius = (f.s().view.view_max.z - f.s().view.view_min.z) / 140.0;
    EXPECT_GT(marked_near(shown, f.pixel(80.0 + radius, p[0])), 0) << p[0];
  }
}

// A picture of a run with rays draws its first test line over two crossings
// or more, also after a Stop: the lens stopped in its third ray shows the
// crossings of the two rays traced before the stop. With one crossing (the
// current loop's one electron) neither the crossing nor the line is drawn.
TEST(RunDrawing2D, ThePictureDrawsTheTestLineOverTwoCrossingsOrMore) {
  struct Case {
    const char* name;
    std::string file;  // copied in as rays.dat
    int stop_in_ray;   // 0: the run is not stopped
    double plane_z;    // the test line z = plane_z
    std::size_t crossings;
    bool line_drawn;
  };
  const Case cases[] = {
      {"the current loop", (std::filesystem::path(TYX_SOURCE_DIR) / "examples" / "current_loop_rz.dat").string(), 0,
       60.0, 1, false},
      {"the lens stopped in ray 3", testing::fixture_2d("lens_rays.dat"), 3, 80.0, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkingDirectory2D dir;
    std::filesystem::copy_file(c.file, "rays.dat");
    make_file("splash3.ini", "1\n");
    Frame2D f;
    f.start();
    Tyx2dState& s = f.s();
    f.selector.replies = {"rays.dat"};
    FILE_OPEN(s);
    if (c.stop_in_ray > 0) {
      // A while into the ray.
      const int ray = c.stop_in_ray;
      testing::press_stop_when(s, [&s, ray] { return s.run_records.run_loop->rays.ray_count >= ray; }, 20);
    }
    RUN(s);
    ASSERT_EQ(s.session.flags.abort_run, 0);
    EXPECT_EQ(s.run.tracing_stopped, c.stop_in_ray > 0 ? 1 : 0);
    const plots2d::RunForPlots2d& run = s.plots.run;
    ASSERT_EQ(run.beam_section_points.size(), c.crossings);
    for (const auto& p : run.beam_section_points) EXPECT_NEAR(p[1], c.plane_z, 1e-6);
    EXPECT_NEAR(run.test_plane_line[1], c.plane_z, 1e-6);
    EXPECT_NEAR(run.test_plane_line[3], c.plane_z, 1e-6);
    // The line in the test-plane colour across the picture, on both sides
    // of the crossings.
    const gui::Image shown = s.gui.canvas(graphics_region_id_2d).image();
    const gui::Rgb plane = plots2d::vga_rgb(s.plots.colours.test_plane_colour);
    plots2d::CanvasPainter painter(s.gui.canvas(graphics_region_id_2d));
    const plots2d::RzDrawing map(s.plots.window, painter);
    const int column = map.column(c.plane_z);
    int rows = 0;
    for (int y = 0; y < shown.height; ++y) {
      bool on = false;
      for (int dx = -1; dx <= 1; ++dx) on = on || shown.pixel(column + dx, y) == plane;
      rows += on ? 1 : 0;
    }
    if (c.line_drawn)
      EXPECT_GT(rows, shown.height / 4);
    else
      EXPECT_EQ(rows, 0);
  }
}

TEST(RunDrawing2D, PictureFileShowsWhatItShowedWithoutTheLiveDrawing) {
  WorkingDirectory2D dir;
  std::vector<gui::Image> pictures;
  for (const bool live : {false, true}) {
    LensFrame f;
    if (!live) {
      f.loop().drawing = nullptr;
      f.loop().seams.setup_view = nullptr;
    }
    RUN(f.s());
    ASSERT_EQ(f.s().session.flags.abort_run, 0);
    std::optional<gui::Image> p = gui::read_bmp("rays.bmp");
    ASSERT_TRUE(p.has_value());
    pictures.push_back(*p);
    std::filesystem::remove("rays.bmp");
  }
  EXPECT_EQ(pictures[0].rgb, pictures[1].rgb);
  EXPECT_GT(pictures[1].count_not(gui::colour::white), 0);
}

// A batch run traces the rays side by side and draws them after each ray,
// in ray order: the same lines, in the same order, with 1 and 8 threads.
TEST(RunDrawing2D, RaysTracedSideBySideAreDrawnInRayOrderWithAnyThreadCount) {
  WorkingDirectory2D dir;
  std::vector<std::vector<Line>> drawings;
  const int threads_before = omp_get_max_threads();
  for (const int threads : {1, 8}) {
    omp_set_num_threads(threads);
    LensFrame f;
    f.s().session.flags.batch_mode = 1;
    RecordingDrawing& rec = f.record();
    RUN(f.s());
    ASSERT_EQ(f.s().session.flags.abort_run, 0);
    drawings.push_back(rec.lines);
  }
  omp_set_num_threads(threads_before);
  ASSERT_GT(drawings[0].size(), 30u);
  EXPECT_EQ(drawings[0], drawings[1]);
}

// The number of times `text` stands in `where`.
int occurrences(const std::string& where, const std::string& text) {
  int n = 0;
  for (std::size_t at = where.find(text); at != std::string::npos; at = where.find(text, at + 1)) ++n;
  return n;
}

// Two electrons drifting 50 mm in steps of 0.0002 mm (250050 points each)
// fill the set's store of 500000 drawn points near the end of the second:
// the drawing stops there, with the note of the step (print level m) and
// the note of the set's end, each once in the information box and the ray
// output file, naming 500000 points and the time of the second ray's point
// that was not drawn; the view holds the points up to it.
TEST(RunDrawing2D, DrawingStopsWithItsNotesWhereTheSetsPointStoreFills) {
  WorkingDirectory2D dir;
  copy_fixture_2d("drawing_store_rz.dat", "store.dat");
  Frame2D f;
  f.start();
  f.open_and_run("store.dat");
  ASSERT_EQ(f.s().session.flags.abort_run, 0);
  const plots2d::RunForPlots2d& run = f.s().plots.run;
  ASSERT_EQ(run.ray_points.size(), 500000u);
  ASSERT_GE(run.ray_end.size(), 1u);
  const std::string step_note =
      "Plotting at the interactive stage will stop at a total of 500000 ray\n"
      "steps (although the rays appear on the screen at the time that they are\n"
      "calculated, and information continues to be put in output data file";
  const std::string set_note = "Plotting at the interactive stage will stop at a total of\n 500000 ray steps, at time = ";
  const std::string info = f.s().gui.text_of(channel::info_box);
  const std::string out = tyx::testing::file_text("drift.out");
  for (const std::string* where : {&info, &out}) {
    EXPECT_EQ(occurrences(*where, step_note), 1);
    EXPECT_EQ(occurrences(*where, set_note), 1);
  }
  // The second ray's points in the ray output file, from its start: the
  // first that was not drawn is number 500000 - (the first ray's points).
  const int first_not_drawn = 500000 - run.ray_end[0];
  std::size_t line = out.find('\n', out.find('\n', out.find("Ray number   2")) + 1) + 1;
  for (int j = 0; j < first_not_drawn - 1 && line != std::string::npos; ++j) line = out.find('\n', line) + 1;
  std::array<double, 7> before{}, at{};
  std::istringstream rows(out.substr(line, 200));
  for (double& x : before) rows >> x;
  for (double& x : at) rows >> x;
  // The last point drawn is the one before it (printed to six figures).
  EXPECT_NEAR(run.ray_points.back()[1], before[1], 1e-5 * before[1]);
  EXPECT_NEAR(run.ray_points.back()[2], before[6], 1e-5 * before[6]);
  const double noted = std::stod(out.substr(out.find(set_note) + set_note.size()));
  EXPECT_NEAR(noted, at[6], 0.006 * at[6]);  // printed to three figures
}

}  // namespace
}  // namespace tyx::frame2d
