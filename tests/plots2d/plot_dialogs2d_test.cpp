/*
 * Drives the plot menu calls with scripted dialog answers and checks what they leave in the map,
 * the view, the colours and the files. answer_next queues a reply under a window's title, so it
 * has to come before the call that opens the window; a dialog without a queued reply goes through
 * with the values it shows. The calls of a test share one context, and their order matters: an
 * evaluated map is kept and used again until the grid changes or is marked stale. What is painted
 * ends up in the recording painter, and what is listed on unit 2 in box.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/fortran_format.hpp"

#include "frame2d/plots/plot_dialogs2d.hpp"
#include "tests/plots2d/plots2d_fixtures.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::plots2d {
namespace {

using test::RecordingPainter;

// A field that counts its potentials (from one thread).
class CountingField final : public PointField2d {
 public:
  // Counting in a const method needs the mutable counter, and the plain int is exact only because
  // thread_safe returns false.
  double potential(double r, double z) const override {
    ++calls;
    return r + 2.0 * z;
  }
  // Minus the gradient of r + 2z, with the r component first.
  std::array<double, 2> electric_field(double, double) const override { return {-1.0, -2.0}; }
  bool thread_safe() const override { return false; }
  mutable int calls = 0;
};

// A picture of 400 by 400 pixels over z and r 0..10, with 10 grid points a side. ctx is declared
// after the parts it is built from, because members are initialised in the order of their
// declaration.
struct DialogFixture : test::ViewParts {
  DialogFixture()
      : zc{vc, mouse, run_control, status, "LENS.DAT", {}, {}, {}},
        ctx{gui, zc, dialogs, values, field, 1, &meridional} {
    g.width_px = g.height_px = 400;
    view.view_min = {0.0, 0.0};
    view.view_max = {10.0, 10.0};
    map.grid_points = 10;
    // Each record sent to unit 2 becomes one entry of box, so tests can index the listed lines.
    session.units.attach_sink(2, [this](std::string_view r) { box.emplace_back(r); });
    values.ray_output_file = dir.file("ray.out");
  }
  tyx::testing::ScratchDir dir;
  gui::Gui gui;
  MouseState mouse;
  int run_control = 0;
  std::array<std::string, 2> status;
  ZoomContext zc;
  PlotDialogs2d dialogs;
  PlotRunValues2d values;
  CountingField field;
  int meridional = 1;
  PlotsContext2d ctx;
  std::vector<std::string> box;
};

TEST(PlotDialogs2d, TheSameMapTwiceEvaluatesOnceAndANewRunAgain) {
  DialogFixture f;
  POTCOL_CALL(f.ctx);
  EXPECT_EQ(f.map.plot_kind, 1);
  EXPECT_EQ(f.dialogs.evaluations, 1);
  // 10 by 10 grid points, with one potential taken at each.
  EXPECT_EQ(f.field.calls, 100);
  POTCOL_CALL(f.ctx);
  EXPECT_EQ(f.dialogs.evaluations, 1);
  // Contours of the same potential: only the contour count changes.
  f.gui.answer_next("Contouring parameters");
  f.gui.answer_next("Contour parameters").type("Number of contours", "20");
  // POTCONT_CALL opens two dialogs in turn, the grid's and then the contours'. The contour count
  // is not part of what the kept grid depends on, so the potentials from the colour map serve
  // again.
  POTCONT_CALL(f.ctx);
  EXPECT_EQ(f.dialogs.evaluations, 1);
  EXPECT_EQ(f.map.contour_count, 20);
  EXPECT_EQ(f.map.plot_kind, 2);
  // More grid points, or a new run, evaluate again.
  f.gui.answer_next("Contouring parameters").type("Number of grid points", "20");
  POTCOL_CALL(f.ctx);
  EXPECT_EQ(f.dialogs.evaluations, 2);
  f.map.contour_grid_stale = 1;
  // The grid is the same as in the call before; the stale flag alone forces the evaluation, which
  // then clears it.
  POTCOL_CALL(f.ctx);
  EXPECT_EQ(f.dialogs.evaluations, 3);
  EXPECT_EQ(f.map.contour_grid_stale, 0);
}

TEST(PlotDialogs2d, CancelledDialogRedrawsWithoutAMap) {
  DialogFixture f;
  POTCOL_CALL(f.ctx);
  f.gui.answer_next("Contouring parameters").press("C&ancel");
  // The map drawn by the first call does not survive the cancel: its kind goes back to 0.
  POTCOL_CALL(f.ctx);
  EXPECT_EQ(f.map.plot_kind, 0);
  // A listing item sets its kind without a redraw, and the beam radius changes nothing.
  POTGRID_CALL(f.ctx);
  EXPECT_EQ(f.map.plot_kind, 3);
  BEAM_RADIUS_CALLBACK(f.ctx);
  EXPECT_EQ(f.map.plot_kind, 3);
}

TEST(PlotDialogs2d, InaccuracyAndLimitedView) {
  DialogFixture f;
  f.values.inaccuracy = 3.0e-5;
  f.gui.answer_next("Contouring parameters").type("Inaccuracy", "0.0001").type("z to", "9.9");
  POTCOL_CALL(f.ctx);
  // The typed 1e-4 does not stand: 3e-6 is in use afterwards, a tenth of the value set before.
  EXPECT_DOUBLE_EQ(f.values.inaccuracy, 3.0e-6);
  // Ending z at 9.9 instead of the view's 10 makes this a limited view, and the view itself takes
  // the new limit.
  EXPECT_EQ(f.map.limited_view, 1);
  EXPECT_DOUBLE_EQ(f.view.view_max[0], 9.9);
  f.gui.answer_next("Contouring parameters");
  POTCOL_CALL(f.ctx);
  // With nothing typed the range equals the current view, so the flag does not stay set from the
  // call before.
  EXPECT_EQ(f.map.limited_view, 0);
}

TEST(PlotDialogs2d, FlatMapIsRefusedWithAWarning) {
  DialogFixture f;
  class Flat final : public PointField2d {
   public:
    double potential(double, double) const override { return 4.0; }
    std::array<double, 2> electric_field(double, double) const override { return {0.0, 0.0}; }
  } flat;
  // The fixture's ctx is tied to the counting field, so the flat one needs a context of its own.
  // It shares the map, the dialogs and the window log with f.
  PlotsContext2d ctx{f.gui, f.zc, f.dialogs, f.values, flat, 1, nullptr};
  POTCOL_CALL(ctx);
  EXPECT_EQ(f.map.plot_kind, 0);
  bool warned = false;
  for (const auto& m : f.gui.modal_log()) warned = warned || m.window.label == "Warning";
  EXPECT_TRUE(warned);
}

TEST(PlotDialogs2d, BeamRadiusUsesTheGridDialogsRRange) {
  DialogFixture f;
  f.run.ray_points = {{1, 0, 0, 1}, {1, 10, 1, 1}};
  f.run.ray_count = 1;
  f.run.ray_end = {2};
  f.values.output_headers = 0;
  f.gui.answer_next("Output grid of values").type("r minimum", "2").type("r maximum", "5").type("r points", "4");
  POTGRID_CALL(f.ctx);
  // Removes what the grid listing wrote, so that box[0] is the first beam radius line.
  f.box.clear();
  f.gui.answer_next("Output beam radius").choose("use maximum radius");
  BEAM_RADIUS_CALLBACK(f.ctx);
  // 2 to 5 in 4 points gives steps of 1: the rows for 2, 3, 4 and 5 are box[0] to box[3], and one
  // more line follows. With output_headers at 0 no heading comes before them.
  ASSERT_EQ(f.box.size(), 5u);
  EXPECT_EQ(f.box[0], fio::write("(1P,2E12.4)", 2.0, 1.0));
  EXPECT_EQ(f.box[3], fio::write("(1P,2E12.4)", 5.0, 1.0));
  // Everything listed also went to the ray output file.
  EXPECT_NE(tyx::testing::file_text(f.values.ray_output_file).find(f.box[3]), std::string::npos);
}

TEST(PlotDialogs2d, MissingCoordsFileIsReportedAndClearsTheAbort) {
  DialogFixture f;
  const auto old = std::filesystem::current_path();
  // coords.dat is looked up in the working directory, and the scratch directory has none.
  std::filesystem::current_path(f.dir.path);
  f.gui.answer_next("Output grid of values").tick("Use set of coordinates in file coords.dat");
  POTGRID_CALL(f.ctx);
  std::filesystem::current_path(old);
  // The stop ends only this listing; the flag is down again when the call returns.
  EXPECT_EQ(f.session.flags.abort_run, 0);
  bool said = false;
  for (const auto& line : f.box) said = said || line == "Stopped because the file coords.dat does not exist or cannot be read.";
  EXPECT_TRUE(said);
}

TEST(PlotDialogs2d, ViewTogglesAndPrinting) {
  DialogFixture f;
  PLOT_RCOS_CALLBACK(f.ctx);
  EXPECT_EQ(f.view.plot_rcosphi, 1);
  // The two flags are kept opposite: r cos(phi) plotting on means meridional off, and the next
  // call swaps both back.
  EXPECT_EQ(f.meridional, 0);
  PLOT_RCOS_CALLBACK(f.ctx);
  EXPECT_EQ(f.view.plot_rcosphi, 0);
  EXPECT_EQ(f.meridional, 1);
  f.view.show_segments = 7;
  SEG_CALLBACK(f.ctx);
  // The result is a plain 1 even from a value that is neither 0 nor 1.
  EXPECT_EQ(f.view.show_segments, 1);

  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(f.dir.path);
  f.gui.answer_next("Print").type("File name", "view.pdf");
  PRINT_CALLBACK(f.ctx);
  EXPECT_TRUE(std::filesystem::exists("view.pdf"));
  // Cancelled setup: nothing printed, the screen size back.
  f.gui.answer_next("Print").type("File name", "none.pdf");
  f.gui.answer_next("Print setup").press("C&ancel");
  PRINT_CALLBACK(f.ctx);
  EXPECT_FALSE(std::filesystem::exists("none.pdf"));
  std::filesystem::current_path(old);
  // The cancelled print must leave the window's width as it was, or later drawing would be scaled
  // for the wrong size.
  EXPECT_EQ(f.g.width_px, 400);
}

}  // namespace
}  // namespace tyx::plots2d

namespace tyx::plots2d {
namespace {

// The palette dialog over a picture, in the fixture's directory (where
// colour2d.def is written).
struct PaletteDialogFixture : DialogFixture {
  PaletteDialogFixture() : old(std::filesystem::current_path()) {
    std::filesystem::current_path(dir.path);
    // DialogFixture builds ctx without these two pointers; the palette dialog needs them.
    ctx.palette = &palette;
    ctx.zoom_enabled = &zoom_enabled;
  }
  // Runs before the base class destroys dir, so the process is no longer inside that directory.
  ~PaletteDialogFixture() { std::filesystem::current_path(old); }
  std::filesystem::path old;
  PaletteSettings palette;
  int zoom_enabled = 1;
};

TEST(PaletteDialog2d, ChangedContourColourRepaintsOnlyTheMapGroup) {
  PaletteDialogFixture f;
  f.view.show_segments = 1;
  geometry2d::SegmentTable t;
  test::put_segment(t, 1, 2.0, 1.0, 2.0, 3.0);
  // run holds only the address of t, so the table has to live as long as the calls that may draw
  // it.
  f.run.segments = &t;
  f.run.segment_total = 1;
  f.gui.answer_next("User-defined colour palette").type("Contours", "7").press("&OK");
  SET_PALETTE(f.ctx);
  EXPECT_EQ(f.colours.contour_colour, 7);
  EXPECT_EQ(f.painter.clears, 0);        // painted over the picture
  EXPECT_EQ(f.painter.count('l'), 0);    // the segments are not drawn again
  EXPECT_EQ(f.redraw.partial_redraw, 0);
  const std::string file = tyx::testing::file_text("colour2d.def");
  // The contour entry stands just before the electrode entry, so a 7 followed by the default 1
  // shows that the right one was written.
  EXPECT_NE(file.find("\n           7\n           1\n"), std::string::npos);

  // Only the replot colour: no repaint at all.
  f.gui.answer_next("User-defined colour palette").type("Replotted previous rays, during iterations", "3").press("&OK");
  SET_PALETTE(f.ctx);
  EXPECT_EQ(f.painter.clears, 0);
  EXPECT_EQ(f.colours.replot_colour, 3);
  // Defaults then Cancel: the defaults stay in use, the file is not written.
  f.gui.answer_next("User-defined colour palette").press("&Defaults").press("&Cancel");
  SET_PALETTE(f.ctx);
  EXPECT_EQ(f.colours.contour_colour, 2);
  EXPECT_NE(tyx::testing::file_text("colour2d.def").find("\n           3\n"), std::string::npos);
  // The three points agree with cells of 40 by 40 pixels, eight to a row, numbered from 0: x 130
  // is column 3 and y 50 is row 1, so 8 + 3 = 11.
  EXPECT_EQ(palette_grid_colour(130, 50), 11);
  EXPECT_EQ(palette_grid_colour(10, 10), 0);
  EXPECT_EQ(palette_grid_colour(319, 79), 15);
}

// A colour typed into the palette dialog and then cancelled changes no
// colour in use: nothing is painted over a colour map (its cells would
// cover the rays and electrodes). OK paints the map group again.
TEST(PaletteDialog2d, CancelAfterTypingLeavesThePictureAsItWas) {
  PaletteDialogFixture f;
  POTCOL_CALL(f.ctx);
  ASSERT_EQ(f.map.plot_kind, 1);
  // Counts all primitives of the first picture; the recorder is not cleared afterwards, so any
  // further painting shows as growth.
  const std::size_t painted = f.painter.items.size();
  const int contour_colour = f.colours.contour_colour;
  f.gui.answer_next("User-defined colour palette").type("Contours", "9").press("&Cancel");
  SET_PALETTE(f.ctx);
  EXPECT_EQ(f.colours.contour_colour, contour_colour);
  EXPECT_EQ(f.painter.items.size(), painted);
  EXPECT_EQ(f.redraw.partial_redraw, 0);
  f.gui.answer_next("User-defined colour palette").type("Contours", "9").press("&OK");
  SET_PALETTE(f.ctx);
  EXPECT_EQ(f.colours.contour_colour, 9);
  // Filled rectangles of both paintings are counted here. The first picture had no more of them
  // than its total of primitives, so a larger number needs a second painting.
  EXPECT_GT(f.painter.count('f'), static_cast<int>(painted));  // the cells painted again
}

}  // namespace
}  // namespace tyx::plots2d

namespace tyx::plots2d {
namespace {

TEST(PlotDialogs2d, FailingUserVoltagesLeaveThePictureAsItWas) {
  DialogFixture f;
  POTCOL_CALL(f.ctx);
  ASSERT_EQ(f.map.plot_kind, 1);
  f.values.time_dependent = 1;
  // Stands for a user's voltage routine that fails: it stops through STOP_MESSAGE2 instead of
  // returning false.
  f.values.charges_at_time = [&f](double, bool) -> bool {
    MessageLines m;
    m.set(1, "Stopped because of an error in User-supplied");
    m.set(2, "routine for time-dependent voltages");
    STOP_MESSAGE2(f.session, m);
  };
  // Another number of grid points, so that the grid kept from the colour map cannot serve and the
  // voltages are asked for.
  f.gui.answer_next("Contouring parameters").type("Number of grid points", "30");
  POTCONT_CALL(f.ctx);
  // The kind is still the colour map's 1, not the 2 of a contour plot: the failure comes before
  // the map is changed. The abort flag stays up here, unlike after a missing coords.dat.
  EXPECT_EQ(f.map.plot_kind, 1);
  EXPECT_EQ(f.session.flags.abort_run, 1);
  EXPECT_EQ(f.dialogs.evaluations, 1);
}

}  // namespace
}  // namespace tyx::plots2d

namespace tyx::plots2d {
namespace {

TEST(ColourScale2d, RightClickCopiesTheScaleToTheClipboard) {
  gui::Gui gui;
  GraphicsWindow g;
  g.width_px = 400;
  g.height_px = 300;
  gui::Description d;
  d.caption("Color scale (right-click below to copy)").graphics_region(colour_scale_region, g.width_px / 2 + 50, g.height_px + 30);
  gui.open(std::move(d));
  gui::RegionEvent left;
  left.buttons = 1;
  CONTOUR_SCALE_CALLBACK(gui, left, g);
  // Button value 1 is the left button and 2 the right; only the right one copies.
  EXPECT_EQ(gui.clipboard().copies, 0);
  gui::RegionEvent right;
  right.buttons = 2;
  CONTOUR_SCALE_CALLBACK(gui, right, g);
  EXPECT_EQ(gui.clipboard().copies, 1);
  // The image is smaller than the region, which is 250 by 330 for this window of 400 by 300.
  EXPECT_EQ(gui.clipboard().image.width, 201);
  EXPECT_EQ(gui.clipboard().image.height, 321);
}

}  // namespace
}  // namespace tyx::plots2d

namespace tyx::plots2d {
namespace {

TEST(PlotDialogs2d, CancelledEvaluationLeavesTheCacheEmpty) {
  DialogFixture f;
  // A field that presses Cancel while the first rows are evaluated.
  class Cancelling final : public PointField2d {
   public:
    explicit Cancelling(FieldMap& m) : map(m) {}
    double potential(double r, double z) const override {
      // Sets the cancel flag at the 15th of the 100 potentials, from inside the evaluation and
      // thus after anything the call does to the flag beforehand. Once disarmed, the field no
      // longer counts.
      if (armed && ++calls == 15) map.contour_cancel = 1;
      return r + z;
    }
    std::array<double, 2> electric_field(double, double) const override { return {0.0, 0.0}; }
    FieldMap& map;
    mutable bool armed = true;
    mutable int calls = 0;
  } field(f.map);
  PlotsContext2d ctx{f.gui, f.zc, f.dialogs, f.values, field, 1, nullptr};
  POTCOL_CALL(ctx);
  EXPECT_EQ(f.map.plot_kind, 0);
  // A half-filled grid must not count as kept, or the next call with the same parameters would
  // draw it.
  EXPECT_FALSE(f.dialogs.cached);
  EXPECT_EQ(f.dialogs.evaluations, 0);
  field.armed = false;
  // Nothing here resets contour_cancel, so this also shows that a cancel from the call before does
  // not stop a new evaluation.
  POTCOL_CALL(ctx);
  EXPECT_EQ(f.map.plot_kind, 1);
  EXPECT_EQ(f.dialogs.evaluations, 1);
}

}  // namespace
}  // namespace tyx::plots2d
