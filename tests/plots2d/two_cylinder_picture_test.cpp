// The picture of a run through the linked paths: the electrodes of a
// two-cylinder data file read by tyx2d's electrode reader and cut by its
// subdivision, the view chosen by LIMITS and Nonzoom, and the picture file
// written by the r-z view. (The run driver that reads "file=" from the data
// file is not part of this harness; the picture name is set as it would set it.)
#include <gtest/gtest.h>

#include "frame2d/plots/mouse_zoom2d.hpp"
#include "geometry2d/segment_subdivision.hpp"
#include "platform/bitmap_file.hpp"
#include "tests/geometry2d/electrode_input_harness.hpp"
#include "tests/plots2d/plots2d_fixtures.hpp"

namespace tyx::plots2d {
namespace {

TEST(TwoCylinderPicture, ViewBmpShowsBothCylindersAndTheirMirrorImages) {
  geometry2d::test::ElectrodeInputRun input;
  input.after_input = [&input] {
    geometry2d::SUBDIV_SEG(input.session, input.records, input.electrode_count, input.segment_total, 300.0);
  };
  ASSERT_TRUE(input.run(tyx::testing::file_text(std::string(TYX_TEST_DATA_DIR) + "/plots2d/two_cylinders.dat")));
  ASSERT_EQ(input.segment_total, 40);

  Session& session = input.session;
  GraphicsWindow g;
  g.width_px = g.height_px = 600;
  gui::Canvas canvas(600, 600);
  CanvasPainter painter(canvas);
  RzDrawing d(g, painter);
  RzView view;
  FieldMap map;
  RunForPlots2d run;
  run.segments = &input.records.segments;
  run.segment_total = input.segment_total;
  run.view_mirror = {0, 1};  // the axis r = 0 mirrors the rings
  run.save_picture = 1;
  run.picture_file = input.dir.file("view.bmp");
  WorkingColours colours;
  RedrawFlags redraw;
  RzViewContext vc{session, d, view, map, run, colours, redraw};
  vc.picture = [&canvas] { return canvas.image(); };
  view.show_segments = 1;
  double r_lo, r_hi, z_lo, z_hi;
  LIMITS(input.records.segments, run.segment_total, run.view_mirror, r_lo, r_hi, z_lo, z_hi);
  view.full_view = {z_lo, r_lo, z_hi, r_hi};
  MouseState mouse;
  int run_control = 0;
  std::array<std::string, 2> status;
  ZoomContext zc{vc, mouse, run_control, status, "two_cylinders.dat", {}, {}, {}};
  NONZOOM_CALLBACK(zc);

  const auto picture = gui::read_bmp(run.picture_file);
  ASSERT_TRUE(picture.has_value());
  const int column = d.column(10.0);
  for (double r : {8.0, 2.0, -2.0, -8.0}) {
    EXPECT_EQ(canvas.pixel(column, d.row(r)), vga_rgb(1)) << r;
    EXPECT_EQ(picture->pixel(column, d.row(r)), vga_rgb(1)) << r;
  }
  EXPECT_EQ(picture->pixel(column, d.row(5.0)), gui::colour::white);
}

}  // namespace
}  // namespace tyx::plots2d
