// A spherical analyser built in the dialogs from an empty builder: two
// concentric spheres about the origin, radii R1 = 5 mm at 0.15 V and
// R2 = 20 mm at 0 V (quarter arcs with the z=0 plane symmetric), so that
// between them V = A + B / rho with B = 0.15 / (1/5 - 1/20) = 1 V mm.
// Electrons start on the axis at r0 = 10 mm below the centre, at angle a to
// the tangent, with the kinetic energy B / (2 r0) of the circular orbit:
// each moves on a Kepler ellipse of semi-major axis r0 and crosses the axis
// beyond the centre at r0 / (2 / cos^2 a - 1). The energy is small enough
// (0.05 eV) for the relativistic change of the orbit to stay below 1e-7.
// The file is saved, run by tyx2d in batch, and the crossings of the stop
// plane r = 0 read from its ray output file.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "editor2d_support.hpp"
#include "tests/support/program_run.hpp"

namespace tyx::builder2d {
namespace {

using testing::EditorBench2d;
using testing::read_file;
using testing::ScopedWorkDir;
using tyx::testing::run_tyx2d;

struct AnalyserRay {
  const char* vr;
  const char* vz;
};
// a = 0 (the circle) and a = 10 degrees.
constexpr AnalyserRay analyser_rays[] = {{"1", "0"}, {"0.98480775", "0.17364818"}};

void add_sphere(EditorBench2d& b, gui::WindowId editor, const char* radius, const char* voltage) {
  ASSERT_TRUE(b.gui.press(editor, "Add"));
  b.gui.answer_next("Edit regular electrode")
      .type("First end r", "0")
      .type("First end z", radius)
      .type("Second end r", radius)
      .type("Second end z", "0")
      .tick("circular")
      .type("Centre r", "0")
      .type("Centre z", "0")
      .type("1st voltage address", voltage)
      .type("2nd voltage address", voltage)
      .type("Number of subdivisions", "700");
  ASSERT_TRUE(b.gui.press(editor, "Input or edit electrode data"));
  EXPECT_EQ(b.gui.pending_answers(), 0u);
}

void build_analyser(EditorBench2d& b) {
  // The ray printing level "nearly zero" (the sheet's choice when none is
  // set): the run writes each ray's values at the test plane.
  b.gui.answer_next("Printing levels");
  ASSERT_EQ(PRINTING_LEVEL_CALLBACK(b.editors), 1);

  b.gui.answer_next("Symmetries").choose("symmetric (z=0 plane)");
  ASSERT_EQ(EDIT_SYMMETRIES(b.editors), 1);

  b.gui.answer_next("Editing applied voltages and magnetic fields")
      .press("Add")
      .type("Voltage", "0.15")
      .type("Comment", "inner sphere")
      .press("Add")
      .type("Voltage", "0")
      .type("Comment", "outer sphere");
  ASSERT_EQ(EDIT_VOLTAGES_CALLBACK(b.editors), 1);

  ASSERT_EQ(EDIT_ELECTRODES(b.editors), 1);
  const gui::WindowId editor = b.gui.find_window("Edit electrodes");
  ASSERT_TRUE(editor);
  add_sphere(b, editor, "5", "1");
  ASSERT_TRUE(b.gui.type(editor, "Comment line", "inner sphere"));
  add_sphere(b, editor, "20", "2");
  ASSERT_TRUE(b.gui.type(editor, "Comment line", "outer sphere"));
  ASSERT_TRUE(b.gui.press(editor, "OK"));
  EXPECT_FALSE(b.gui.is_open(editor));

  b.gui.answer_next("Segment information").tick("Disable zero total charge option");
  ASSERT_EQ(EDIT_SEGMENT_INFO(b.editors), 1);

  // Electrons, one single ray per angle.
  b.gui.answer_next("Setting up rays, space-charge, etc")
      .choose("Electron")
      .choose("&Individual rays (in-plane of axis)")
      .press("E&dit source of rays");
  gui::Answer& rays = b.gui.answer_next("Single rays");
  for (std::size_t k = 0; k < std::size(analyser_rays); ++k) {
    if (k > 0) rays.press("&Add");
    rays.type("r", "0")
        .type("z", "-10")
        .type("vr", analyser_rays[k].vr)
        .type("vz", analyser_rays[k].vz)
        .type("Energy(eV) (or 0, see Help below)", "0.05");
  }
  ASSERT_EQ(EDIT_TRAJECTORIES_CALLBACK(b.editors), 1);

  // The axis as the test plane, where the rays stop.
  b.gui.answer_next("Test planes").press("&Add").type("a", "1").type("b", "0").type("c", "0");
  ASSERT_EQ(EDIT_SPECIAL_CALLBACK(b.editors), 1);

  b.gui.answer_next("Tracing and screen options")
      .type("Inaccuracy for ray tracing, percent (usually 0.1 or 0.01)", "1e-5")
      .type("Inaccuracy for potentials and fields used in ray tracing, percent (usually 0.1 or 0.01)", "1e-5")
      .tick("Stop at a selected test plane")
      .type("Number of the test plane", "1");
  ASSERT_EQ(EDIT_RAY_INFO(b.editors), 1);
  EXPECT_EQ(b.gui.pending_answers(), 0u);
}

// The rows of the nearly-zero ray output: r, z, cr, cz, kinetic energy,
// time and current of each ray at the test plane.
std::vector<std::vector<double>> test_plane_rows(const std::string& output) {
  std::vector<std::vector<double>> rows;
  const std::size_t at = output.find("Voltages (number and value):");
  if (at == std::string::npos) return rows;
  std::istringstream in(output.substr(at));
  std::string line;
  std::getline(in, line);  // the header
  std::getline(in, line);  // the voltages
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::vector<double> v;
    double x = 0;
    while (row >> x) v.push_back(x);
    if (v.size() != 7) break;
    rows.push_back(v);
  }
  return rows;
}

TEST(AnalyserFromAnEmptyBuilder, AxisCrossingsAtTheKeplerDistance) {
  ScopedWorkDir dir;
  EditorBench2d b;
  build_analyser(b);
  ASSERT_TRUE(b.save_as("analyser.dat"));
  EXPECT_TRUE(b.ui.warnings.empty()) << b.ui.warnings.front();
  EXPECT_EQ(read_file("analyser.dat"), testing::fixture_text("editors/analyser.dat"));

  ASSERT_EQ(run_tyx2d("analyser.dat"), 0) << read_file("stderr.txt");
  const std::string output = read_file("ray.dat");
  const std::vector<std::vector<double>> rows = test_plane_rows(output);
  ASSERT_EQ(rows.size(), std::size(analyser_rays)) << output;
  const double r0 = 10.0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const double a = std::atan2(std::stod(analyser_rays[k].vz), std::stod(analyser_rays[k].vr));
    const double expected = r0 / (2.0 / (std::cos(a) * std::cos(a)) - 1.0);
    EXPECT_EQ(rows[k][0], 0.0) << k;
    EXPECT_NEAR(rows[k][1], expected, 1e-6 * r0) << k;
  }
}

}  // namespace
}  // namespace tyx::builder2d
