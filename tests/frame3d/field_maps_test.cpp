// The Contour menu after a run of the concentric spheres: the potential map
// over the XY plane at z = 0, Cancel, and the items not built yet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <sstream>
#include <filesystem>
#include <string>

#include "common/fortran_format.hpp"
#include "frame3d/field_maps.hpp"
#include "frame3d/file_commands.hpp"
#include "frame3d/main_window.hpp"
#include "maps3d/map_layers.hpp"
#include "frame3d/run_command.hpp"
#include "frame3d/run_driver.hpp"
#include "tests/frame3d/frame_test_support.hpp"
#include "tests/frame3d/spheres_run.hpp"

namespace tyx::frame3d {
namespace {

using testing::SpheresRun;
using testing::StartedFrame;
using testing::WorkingDirectory;

TEST(FieldMaps, PotentialContoursOfTheSpheresAreTheCirclesOfTheirLevels) {
  SpheresRun run;
  Tyx3dState& s = run.s();
  ASSERT_EQ(s.session.flags.abort_run, 0);
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&View", "X&Y"}));
  s.gui.answer_next()
      .type("constant coordinate", "0")
      .type("grid points", "100")
      .tick("Faster computation but less accurate near electrodes", 0);
  s.gui.answer_next("Contour parameters");
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Contour", "&Potential", "C&ontour"}));
  EXPECT_EQ(s.plot.plot_code, "PC");
  ASSERT_EQ(s.plot.map_ready, 1);
  const maps3d::ContourGrid& g = s.contour;
  EXPECT_EQ(g.n, 100);
  EXPECT_EQ(g.view_code, 2);
  ASSERT_EQ(g.levels.size(), 16u);
  EXPECT_NEAR(g.maximum, 100.0, 0.5);
  int size = 0;
  const std::vector<double> values = maps3d::contour_values(g, 'P', size);
  const Box3& v = s.view.current;
  int checked = 0;
  // The colour number of each line tells its level.
  std::vector<int> index;
  for (int k = 1; k <= 16; ++k) index.push_back(k);
  maps3d::CONTOUR(values, size, size, g.levels, index, {v.min(1), v.max(1), v.min(2), v.max(2)},
                  [&](double x1, double y1, double x2, double y2, int k) {
                    const double L = g.levels[static_cast<std::size_t>(k - 1)];
                    const double expected = 2000.0 / (L + 100.0);
                    // The solution of the coarsely faceted spheres is looser
                    // within 2 mm of them.
                    if (expected < 13.5 || expected > 16.5) return;
                    EXPECT_NEAR(std::hypot(x1, y1), expected, 0.02 * expected) << L;
                    EXPECT_NEAR(std::hypot(x2, y2), expected, 0.02 * expected) << L;
                    ++checked;
                  });
  EXPECT_GT(checked, 200);
  // The level lines went to the information box.
  EXPECT_NE(s.gui.text_of(channel::info_box).find("Contour 16 at"), std::string::npos);

  // The cursor over the map reads the potential: 100 V inside the inner sphere.
  const gui::Canvas& area = s.gui.canvas(plots3d::graphics_region_id);
  s.gui.region_event(plots3d::graphics_region_id,
                     {gui::RegionEvent::Kind::mouse, area.width() / 2, area.height() / 2, 0, 0, 0});
  // "Cursor potential =" value " at x=" x ", y=" y ", z=" z, 11 columns each.
  const std::string& line = s.status_lines[0];
  ASSERT_EQ(line.substr(0, 18), "Cursor potential =");
  double value = 0.0, x = 0.0, y = 0.0;
  ASSERT_EQ(fio::read_list(line.substr(18, 11), value), fio::IoStat::ok) << line;
  ASSERT_EQ(fio::read_list(line.substr(35, 11), x), fio::IoStat::ok) << line;
  ASSERT_EQ(fio::read_list(line.substr(50, 11), y), fio::IoStat::ok) << line;
  const double r = std::hypot(x, y);
  const double expected = r <= 10.0 ? 100.0 : 100.0 * (20.0 / r - 1.0);
  EXPECT_NEAR(value, expected, 2.0) << line;
  EXPECT_EQ(s.status_lines[1].substr(0, 16), "Grid potential =");

  // The same request again uses the stored grid: the progress window opens
  // and closes, and a colour map of it follows with 16 levels.
  s.gui.answer_next();
  s.gui.answer_next("Contour parameters");
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Contour", "&Potential", "&Colour"}));
  EXPECT_EQ(s.plot.map_ready, 1);
  EXPECT_EQ(s.contour.contour_count, 16);
}

// The colour scale of a colour map stands beside the Graphics window, in
// the same frame region, wherever that window is; Window > Arrange draws
// the map again (the area stays square, so the map's view is the view
// shown) and the scale follows the window.
TEST(FieldMaps, ColourScaleStandsBesideTheGraphicsWindowAndArrangeKeepsTheMap) {
  SpheresRun run;
  Tyx3dState& s = run.s();
  ASSERT_EQ(s.session.flags.abort_run, 0);
  auto beside = [&s](const char* when) {
    const gui::WindowId scale = s.gui.find_window("Color scale (right-click below to copy)");
    ASSERT_TRUE(scale) << when;
    const gui::Rect g = s.gui.geometry(s.windows.graphics);
    const gui::Rect c = s.gui.geometry(scale);
    const int graphics_right = g.x + std::max(g.width, s.gui.canvas(plots3d::graphics_region_id).width());
    EXPECT_GT(c.x, graphics_right) << when;
    const gui::Point frame = *s.gui.frame_region_size(s.windows.main_window);
    const gui::Canvas& scale_area = s.gui.canvas(maps3d::colour_scale_region_id);
    EXPECT_LE(c.x + scale_area.width(), frame.x) << when;
    // 32 pixels below the Graphics window's top, or higher where its bottom
    // would be cut off by the frame region (here, where the drawing area
    // keeps its size, as far up as the frame's top).
    EXPECT_EQ(c.y, std::max(0, std::min(g.y + 32, frame.y - scale_area.height()))) << when;
    EXPECT_EQ(s.gui.snapshot(scale).get("attached_to"), main_caption) << when;
  };
  s.gui.answer_next().type("grid points", "20");
  s.gui.answer_next("Contour parameters");
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Contour", "&Potential", "&Colour"}));
  ASSERT_EQ(s.plot.map_ready, 1);
  beside("after the map");
  const gui::Image map_picture = s.gui.canvas(plots3d::graphics_region_id).image();

  const int drawn = s.plot.plot2d_calls;
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Window", "&Arrange"}));
  EXPECT_EQ(s.plot.plot2d_calls, drawn + 1);
  EXPECT_EQ(s.plot.map_ready, 1);
  EXPECT_EQ(s.plot.plot_code, "PG");
  EXPECT_EQ(s.gui.canvas(plots3d::graphics_region_id).image(), map_picture);
  beside("after Arrange");

  // File > Close clears the picture and closes the scale with it.
  CLOSE_CALLBACK(s);
  EXPECT_FALSE(s.gui.find_window("Color scale (right-click below to copy)"));
  EXPECT_EQ(s.plot.colour_scale_open, 0);
  EXPECT_EQ(s.plot.map_ready, 0);
}

TEST(FieldMaps, CancelLeavesNoMapAndTheNextRequestEvaluatesAfresh) {
  SpheresRun run;
  Tyx3dState& s = run.s();
  ASSERT_EQ(s.session.flags.abort_run, 0);
  s.gui.answer_next().type("grid points", "20");
  s.gui.post([&s] { s.gui.press(s.gui.find_window("Setting up contours"), "Cancel"); });
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Contour", "&Electric field E", "&Vector"}));
  EXPECT_EQ(s.plot.map_ready, 0);
  EXPECT_EQ(s.contour.force, 1);
  EXPECT_FALSE(s.gui.find_window("Setting up contours"));
  s.gui.answer_next();
  s.gui.answer_next("Limit vectors to be plotted");
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Contour", "&Electric field E", "&Vector"}));
  EXPECT_EQ(s.plot.map_ready, 1);
  EXPECT_EQ(s.plot.plot_code, "EV");
}

TEST(GridOutputDialog, SegmentCentresTakeTheVoltagesOfTheMapTime) {
  SpheresRun run;
  Tyx3dState& s = run.s();
  ASSERT_EQ(s.session.flags.abort_run, 0);
  // Voltage 1 (the inner sphere, 100 V) oscillates by 5 sin(2 pi t / 1 ms):
  // at t = 0.25 ms the inner sphere is at 105 V; the outer stays at 0 V.
  s.run.voltages.time_dependence_letter = 's';
  s.run.voltages.set_oscillation(1, {5.0, 1.0, 0.0, 0, 0, 0, 0, 0, 0, 0, 1.1});
  s.run.voltages.set_oscillation(2, {0.0, 1.0, 0.0, 0, 0, 0, 0, 0, 0, 0, 1.1});
  s.gui.answer_next("Output coordinates and potentials of segments")
      .tick("Add charges on segments")
      .type("inaccuracy", "0.001")
      .type("time", "0.25");
  const std::size_t before = s.gui.text_of(channel::info_box).size();
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Contour", "&Potential", "&Segments"}));
  EXPECT_EQ(s.plot.plot_code[0], 'P');
  const std::string out = s.gui.text_of(channel::info_box).substr(before);
  const std::size_t header = out.find("segment number, coordinates of centre, calculated potential at centre\n"
                                      "followed by the charges on the segments\n");
  ASSERT_NE(header, std::string::npos);
  std::istringstream lines(out.substr(out.find('\n', out.find("followed by")) + 1));
  const int n = s.run.values.number_of_segments;
  int inner = 0;
  std::string line;
  for (int k = 1; k <= n; ++k) {
    ASSERT_TRUE(std::getline(lines, line));
    // I5,1X,1P,3E12.5,E11.4: fixed columns (negative numbers touch).
    int number = 0;
    double x = 0, y = 0, z = 0, v = 0;
    ASSERT_EQ(fio::read("(I5,1X,3E12.5,E11.4)", line, number, x, y, z, v), fio::IoStat::ok) << line;
    EXPECT_EQ(number, k);
    // The potentials and charges in E11.4 for 0.001 percent.
    EXPECT_EQ(line.size(), 5u + 1u + 36u + 11u) << line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.size(), 11u) << line;
    const double r = std::sqrt(x * x + y * y + z * z);
    if (r < 15.0) {
      ++inner;
      EXPECT_NEAR(v, 105.0, 1.05) << k;
    } else {
      EXPECT_NEAR(v, 0.0, 1.0) << k;
    }
  }
  EXPECT_GT(inner, 0);
}

// The modal window last shown with this caption.
const gui::ModalRecord* last_modal(const Tyx3dState& s, const std::string& caption) {
  const auto& log = s.gui.modal_log();
  for (auto it = log.rbegin(); it != log.rend(); ++it)
    if (it->window.label == caption) return &*it;
  return nullptr;
}

// True when a modal box showed a row starting with `text`.
bool box_shown(const Tyx3dState& s, const std::string& text) {
  for (const gui::ModalRecord& m : s.gui.modal_log())
    for (const std::string& row : testing::texts_of(m.window))
      if (row.rfind(text, 0) == 0) return true;
  return false;
}

// Without a deposited space charge the density and current-density maps
// are evaluated all the same: zero everywhere, they end with the warning
// that the range is too small to contour (the current density after the
// warning that no tubes are in use); the beam-radius output is refused.
TEST(FieldMaps, SpaceChargeMapsWithoutSpaceChargeFindNoRangeToContour) {
  StartedFrame f;
  WorkingDirectory dir;
  f.start();
  Tyx3dState& s = f.s();
  struct Item {
    std::vector<std::string> path;
    std::string code;
    bool tubes_warning;
  };
  const Item items[] = {
      {{"&Contour", "R&ay space charge", "&Colour"}, "SG", false},
      {{"&Contour", "&Current density", "C&ontour"}, "CC", true},
  };
  for (const Item& item : items) {
    SCOPED_TRACE(item.code);
    const std::size_t before = s.gui.modal_log().size();
    s.menu.contour = 1;
    s.gui.refresh();
    ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, item.path));
    EXPECT_EQ(s.plot.map_ready, 0);  // the contours are switched off again
    bool warned = false;
    bool no_range = false;
    for (std::size_t k = before; k < s.gui.modal_log().size(); ++k) {
      const gui::Node& w = s.gui.modal_log()[k].window;
      if (w.label == "Warning" && w.find("Insufficient range to permit contouring") != nullptr) no_range = true;
      for (const std::string& row : testing::texts_of(w)) {
        if (row.rfind("The current density option cannot be used if space-charge tubes are not in use.", 0) == 0) {
          warned = true;
        }
      }
    }
    EXPECT_TRUE(no_range);
    EXPECT_EQ(warned, item.tubes_warning);
  }
  s.gui.answer_next("Information");
  s.menu.contour = 1;
  s.gui.refresh();
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Contour", "&Beam radius"}));
  const gui::ModalRecord* box = last_modal(s, "Information");
  ASSERT_NE(box, nullptr);
  EXPECT_NE(box->window.find(maps3d::no_beam_radius), nullptr);
}

// A fake space charge: density 1e-9 (x + 10) C/m^3 (a range of 2e-8 over
// x from -10 to 10, below the 1e-12 bound of the other quantities) and
// current density (0, 2e-3 y, 0) A/m^2, in tubes of diameter 2 mm.
struct FakeSpaceCharge {
  double radius = 0.5;
  std::vector<double> radii_used;
  int density_calls = 0;
  bool tubes = true;
  void install(Tyx3dState& s) {
    maps3d::SpaceChargeValues& h = s.map_records.space_charge;
    h.summary = [this] {
      maps3d::SpaceChargeSummary c;
      c.has_space_charge = true;
      c.tubes_in_use = tubes;
      c.tube_diameter = 2.0;
      c.cell_side = 1.5;
      c.averaging_radius = radius;
      return c;
    };
    h.set_averaging_radius = [this](double r) { radius = r; };
    h.density = [this](const Vec3& p, double r) {
      ++density_calls;
      radii_used.push_back(r);
      return 1e-9 * (p.x + 10.0);
    };
    h.current_density = [this](const Vec3& p, double r) {
      radii_used.push_back(r);
      return Vec3{0.0, 2e-3 * p.y, 0.0};
    };
  }
};

void show_xy_square(Tyx3dState& s) {
  s.menu.contour = 1;
  s.view.view_axes = {1, 2, 3, 2};
  s.plots.menu.check_zy = 0;
  s.plots.menu.check_xy = 1;
  s.plots.menu.check_zx = 0;
  for (int a = 1; a <= 3; ++a) {
    s.view.current.min(a) = -10.0;
    s.view.current.max(a) = 10.0;
  }
  s.gui.refresh();
}

TEST(FieldMaps, SpaceChargeDensityMapsThroughTheHookWithTheRaisedAveragingRadius) {
  StartedFrame f;
  WorkingDirectory dir;
  f.start();
  Tyx3dState& s = f.s();
  FakeSpaceCharge fake;
  fake.install(s);
  show_xy_square(s);
  // An averaging radius below the tube diameter is raised to it, with the pause box.
  s.gui.answer_next().type("grid points", "21").type("averaging radius", "0.5");
  s.gui.answer_next();  // the pause box
  s.gui.answer_next("Contour parameters");
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Contour", "R&ay space charge", "&Colour"}));
  EXPECT_EQ(s.plot.map_ready, 1);
  EXPECT_DOUBLE_EQ(fake.radius, 2.0);
  ASSERT_EQ(fake.density_calls, 21 * 21);
  for (double r : fake.radii_used) EXPECT_DOUBLE_EQ(r, 2.0);
  EXPECT_NEAR(s.contour.minimum, 0.0, 1e-24);
  EXPECT_NEAR(s.contour.maximum, 2e-8, 1e-22);
  EXPECT_EQ(s.contour.levels.size(), 16u);
  const std::string info = s.gui.text_of(channel::info_box);
  EXPECT_NE(info.find("should be at least the tube diameter,  2.00E+00"), std::string::npos);
  EXPECT_NE(info.find("So it has been reset to the minimum value."), std::string::npos);
  // The dialog named the density's unit.
  const gui::ModalRecord* dialog = nullptr;
  for (const gui::ModalRecord& m : s.gui.modal_log())
    if (m.window.find("The density is given in Coulomb per metre cubed.") != nullptr) dialog = &m;
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(dialog->window.find("Average over radius: "), nullptr);

  // The same request again is served from the stored grid.
  fake.density_calls = 0;
  s.gui.answer_next();
  s.gui.answer_next("Contour parameters");
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Contour", "R&ay space charge", "C&ontour"}));
  EXPECT_EQ(fake.density_calls, 0);
  EXPECT_EQ(s.plot.map_ready, 1);
}

TEST(FieldMaps, CurrentDensityVectorsFillTheElectricBlock) {
  StartedFrame f;
  WorkingDirectory dir;
  f.start();
  Tyx3dState& s = f.s();
  FakeSpaceCharge fake;
  fake.radius = 3.0;
  fake.install(s);
  show_xy_square(s);
  s.gui.answer_next().type("grid points", "5");
  s.gui.answer_next("Limit vectors to be plotted");
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Contour", "&Current density", "&Vector"}));
  EXPECT_EQ(s.plot.plot_code, "CV");
  ASSERT_EQ(s.plot.map_ready, 1);
  const maps3d::ContourGrid& g = s.contour;
  // Grid point (i, j) = (-10 + 5 (i - 1), -10 + 5 (j - 1)); jy = 2e-3 y.
  for (int j = 1; j <= 5; ++j) {
    const std::size_t slot = static_cast<std::size_t>((j - 1) * 5 + 2);
    const double y = -10.0 + 5.0 * (j - 1);
    EXPECT_DOUBLE_EQ(g.electric[slot + maps3d::map_points], 2e-3 * y);
    EXPECT_DOUBLE_EQ(g.values[slot], std::abs(2e-3 * y));
  }
  EXPECT_DOUBLE_EQ(g.maximum, 0.02);
}

TEST(FieldMaps, CurrentDensityWithoutTubesWarnsAndStillMaps) {
  StartedFrame f;
  WorkingDirectory dir;
  f.start();
  Tyx3dState& s = f.s();
  FakeSpaceCharge fake;
  fake.tubes = false;
  fake.install(s);
  show_xy_square(s);
  s.gui.answer_next();  // the warning
  s.gui.answer_next().type("grid points", "5");
  s.gui.answer_next("Contour parameters");
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Contour", "&Current density", "&Colour"}));
  EXPECT_TRUE(box_shown(s, "The current density option cannot be used if space-charge tubes are not in use."));
  EXPECT_EQ(s.plot.map_ready, 1);
}

TEST(GridOutputDialog, DensityGridAndMissingCoordsFile) {
  StartedFrame f;
  WorkingDirectory dir;
  f.start();
  Tyx3dState& s = f.s();
  FakeSpaceCharge fake;
  fake.radius = 2.5;
  fake.install(s);
  show_xy_square(s);
  s.run.file_names.ray_output_name = "rays.out";
  s.run.general.comma_output = 1;
  s.gui.answer_next("Output grid of values").type("x maximum", "10").type("x points", "3");
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Contour", "R&ay space charge", "&Grid"}));
  std::string info = s.gui.text_of(channel::info_box);
  EXPECT_NE(info.find("   x, y, z, space charge density (Coul/m^3)\n   (averaged over radius 2.50E+00)"),
            std::string::npos);
  EXPECT_NE(info.find("  5.0000E+00  0.0000E+00  0.0000E+00  1.5000E-08"), std::string::npos);
  std::string ray = tyx::testing::file_text("rays.out");
  EXPECT_NE(ray.find(" 1.0000E+01, 0.0000E+00, 0.0000E+00, 2.0000E-08\n\n\n\n"), std::string::npos);

  // No coords.dat: the stop message, and the ray output file gets no header.
  s.gui.answer_next("Output grid of values").tick("Use set of coordinates in file coords.dat");
  s.gui.answer_next();  // the error box
  const std::size_t ray_before = ray.size();
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Contour", "R&ay space charge", "&Grid"}));
  ray = tyx::testing::file_text("rays.out");
  EXPECT_EQ(ray.substr(ray_before), "\nStopped because the file coords.dat does not exist or cannot be read.\n");
  EXPECT_EQ(s.session.flags.abort_run, 0);
  info = s.gui.text_of(channel::info_box);
  EXPECT_NE(info.rfind("Stopped because the file coords.dat does not exist or cannot be read."), std::string::npos);
  EXPECT_FALSE(s.gui.find_window("Calculating grid data"));
}

TEST(GridOutputDialog, ClosingTheProgressWindowStopsALargeGrid) {
  StartedFrame f;
  WorkingDirectory dir;
  f.start();
  Tyx3dState& s = f.s();
  FakeSpaceCharge fake;
  fake.install(s);
  show_xy_square(s);
  s.gui.answer_next("Output grid of values")
      .type("x maximum", "1")
      .type("x points", "100")
      .type("y maximum", "1")
      .type("y points", "100")
      .type("z maximum", "1")
      .type("z points", "100");
  s.gui.post([&s] { s.gui.request_close(s.gui.find_window("Calculating grid data")); });
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Contour", "R&ay space charge", "&Grid"}));
  EXPECT_LT(fake.density_calls, 1000);
  EXPECT_NE(s.gui.text_of(channel::info_box).find("The grid was stopped before its end by closing its progress window."),
            std::string::npos);
  EXPECT_FALSE(s.gui.find_window("Calculating grid data"));
}

// A fake of the beam-radius routine that takes the crossings of the stored
// steps with the plane as the radius routine does.
double crossing_radius(double z, const RayStartData& rays, double tolerance, int ray_count,
                       std::span<const int> last_point, int mean_square) {
  const std::span<const double> points = rays.points;
  double sum = 0.0;
  double largest = 0.0;
  int crossings = 0;
  int first = 1;
  for (int r = 0; r < ray_count; ++r) {
    const int last = last_point[static_cast<std::size_t>(r)];
    for (int p = first; p < last; ++p) {
      const double* a = &points[static_cast<std::size_t>(p - 1) * 7];
      const double* b = a + 7;
      const double extent = b[2] - a[2];
      if (std::abs(extent) <= 1e-6 * tolerance) continue;
      const double t = (z - a[2]) / extent;
      if (t < 0.0 || t >= 1.0) continue;
      const double x = a[0] + t * (b[0] - a[0]);
      const double y = a[1] + t * (b[1] - a[1]);
      sum += x * x + y * y;
      largest = std::max(largest, std::hypot(x, y));
      ++crossings;
    }
    first = last + 1;
  }
  if (crossings == 0) return 0.0;
  return mean_square == 1 ? std::sqrt(2.0 * sum / crossings) : largest;
}

TEST(BeamRadiusDialog, RingOfParallelRaysByEitherDefinition) {
  StartedFrame f;
  WorkingDirectory dir;
  f.start();
  Tyx3dState& s = f.s();
  s.menu.contour = 1;
  s.gui.refresh();
  s.map_records.space_charge.beam_radius = crossing_radius;
  // Eight rays on a ring of radius a = 2 mm, parallel to z from 0 to 10 mm.
  RayStartData& rays = s.run.ray_start_data;
  const double a = 2.0;
  for (int r = 0; r < 8; ++r) {
    const double phi = r * 3.14159265358979 / 4.0;
    for (int p = 0; p <= 10; ++p) rays.add_point({a * std::cos(phi), a * std::sin(phi), double(p), 0, 0, 0, 1});
    rays.end_ray();
  }
  struct Case {
    std::string radio;
    double expected;
  };
  const Case cases[] = {{"Use mean-square, see below, or ", std::sqrt(2.0) * a}, {"use maximum radius", a}};
  for (const Case& c : cases) {
    s.gui.answer_next("Output beam radius")
        .choose(c.radio)
        .type("z minimum", "2.5")
        .type("z maximum", "12.5")
        .type("points", "3");
    const std::size_t before = s.gui.text_of(channel::info_box).size();
    ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Contour", "&Beam radius"}));
    EXPECT_EQ(s.plot.plot_code, "RO");
    const std::string out = s.gui.text_of(channel::info_box).substr(before);
    EXPECT_NE(out.find(fio::write("(1P,2E12.4)", 2.5, c.expected)), std::string::npos) << out;
    EXPECT_NE(out.find(fio::write("(1P,2E12.4)", 7.5, c.expected)), std::string::npos) << out;
    // The plane at 12.5 mm lies past the ends of the rays.
    EXPECT_NE(out.find("  1.2500E+01  0.0000E+00"), std::string::npos) << out;
  }
  EXPECT_EQ(s.map_records.beam.maximum, 1);
  EXPECT_EQ(s.map_records.beam.mean_square, 0);
}

}  // namespace
}  // namespace tyx::frame3d
