// What a run of tyx2d leaves for the frame, its plots and the next run,
// through the program: the completion box, the menus, the repeat of the
// field output, the maps of the magnetic field, the ray space charge and
// the potential with it (the planar diode's potential and density against
// its rays, the r-z cap diode's potential along its central ray), the time
// markers and the view of the rays, a fresh start for every run
// of a session, and the end of the re-run loop at an error.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "fields2d/magnetic_field_2d.hpp"
#include "frame2d/commands.hpp"
#include "frame3d/message_boxes.hpp"
#include "frame2d/plot_calls.hpp"
#include "frame2d/run_point_field.hpp"
#include "run2d/run_loop_2d.hpp"
#include "run2d/space_charge_density_2d.hpp"
#include "tests/frame2d/diode_potentials.hpp"
#include "tests/frame2d/frame2d_test_support.hpp"
#include "tests/support/program_run.hpp"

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

// Runs a data file from a frame: Open for running, then Run.
void open_and_run(Frame2D& f, const std::string& name) {
  f.selector.replies = {name};
  FILE_OPEN(f.s());
  RUN(f.s());
}

// A program started headless in a working directory of its own.
struct Session2D {
  WorkingDirectory2D dir;
  Frame2D frame;
  Session2D() { frame.start(); }
  Tyx2dState& s() { return frame.s(); }
  // Open for running, then Run.
  Tyx2dState& run(const std::string& name) {
    open_and_run(frame, name);
    return frame.s();
  }
};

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
  Session2D session;
  testing::copy_fixture_2d("axis_arc_nearness.dat", "axis_arc_nearness.dat");
  Tyx2dState& s = session.s();
  RestartUi ui(s, 2);
  s.session.ui = &ui;
  session.run("axis_arc_nearness.dat");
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

// The ray output file of the run of `second` in a program started for it,
// after `first` was run by a program of its own in the same directory
// (which leaves the same side files behind as an earlier run of a session).
std::string fresh_run_output(const std::string& first, const std::string& first_text, const std::string& second,
                             const std::string& second_text, const std::string& output) {
  WorkingDirectory2D dir;
  make_file(first, first_text);
  make_file(second, second_text);
  for (const std::string& name : {first, second}) {
    Frame2D f;
    f.start();
    open_and_run(f, name);
  }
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

  Session2D session;
  make_file("loop.dat", loop);
  make_file("lens.dat", lens);
  Tyx2dState& s = session.run("loop.dat");
  ASSERT_EQ(s.menu_states.view_enabled, 1);
  CLOSE_CALLBACK(s);
  const int boxes = s.ui.error_boxes_shown;
  session.run("lens.dat");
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

  Session2D session;
  make_file("beam.dat", beam);
  make_file("plain.dat", plain);
  Tyx2dState& s = session.run("beam.dat");
  ASSERT_EQ(s.run.space_charge_used, 1);
  CLOSE_CALLBACK(s);
  session.run("plain.dat");
  EXPECT_EQ(s.run.space_charge_used, 0);
  EXPECT_EQ(first_difference(without_times("beam.out"), fresh), "");
}

}  // namespace
}  // namespace tyx::frame2d

namespace tyx::frame2d {
namespace {

// The numbers of the rows of a listing below the line holding `heading`
// (rows of at least `columns` numbers), from the text that follows
// `from`.
std::vector<std::vector<double>> listed_rows(const std::string& text, const std::string& heading, std::size_t columns) {
  std::vector<std::vector<double>> rows;
  const std::size_t at = text.rfind(heading);
  if (at == std::string::npos) return rows;
  std::istringstream in(text.substr(at));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::vector<double> values;
    double v = 0.0;
    while (row >> v) values.push_back(v);
    if (values.size() < columns) break;
    rows.push_back(values);
  }
  return rows;
}

// The ranges typed into the "Output grid of values" dialog.
struct GridRange {
  std::string r_lo, r_hi, r_points, z_lo, z_hi, z_points;
};

// A grid listing of the Contours menu's `item` over the ranges (and any
// other fields typed in the dialog): the rows it adds to the information
// box below `heading`, or to the ray output file `ray_output` when one is
// named (a run that prints every step fills the box to its line limit).
std::vector<std::vector<double>> grid_listing(Tyx2dState& s, const std::string& item, const GridRange& g,
                                              const std::string& heading, std::size_t columns,
                                              const std::vector<std::pair<std::string, std::string>>& more = {},
                                              const std::string& ray_output = {}) {
  const auto listed = [&s, &ray_output] {
    return ray_output.empty() ? s.gui.text_of(channel::info_box) : file_text(ray_output);
  };
  const std::size_t before = listed().size();
  gui::Answer& answer = s.gui.answer_next("Output grid of values")
                            .type("r minimum", g.r_lo)
                            .type("r maximum", g.r_hi)
                            .type("r points", g.r_points)
                            .type("z minimum", g.z_lo)
                            .type("z maximum", g.z_hi)
                            .type("z points", g.z_points);
  for (const auto& [field, text] : more) answer.type(field, text);
  PLOT_MENU_ITEM(s, item);
  return listed_rows(listed().substr(before), heading, columns);
}

// The grid point (i, j) of the map (1-based, i along z): its z and r.
std::array<double, 2> grid_point(const Tyx2dState& s, int i, int j) {
  const plots2d::FieldMap& m = s.plots.map;
  return {s.view.view_min.z + (i - 1) * m.grid_step_z, s.view.view_min.r + (j - 1) * m.grid_step_r};
}

double grid_value(const Tyx2dState& s, int i, int j) {
  const plots2d::FieldMap& m = s.plots.map;
  return m.grid_values[static_cast<std::size_t>((j - 1) * m.grid_points + i - 1)];
}

// The current loop of the example (1000 A, radius 20 mm at z = 0): the
// Contours menu's magnetic colour map is the run's BFIELD at its grid
// points, and on the axis B = mu0 I a^2 / (2 (a^2 + z^2)^1.5); its grid
// listing gives the same on the axis.
TEST(RunResults2D, MagneticMapAndListingShowTheRunsMagneticField) {
  Session2D session;
  copy_in(example_2d("current_loop_rz.dat"), "loop.dat");
  Tyx2dState& s = session.run("loop.dat");
  ASSERT_EQ(s.menu_states.contours_enabled, 1);
  s.gui.answer_next("Contouring parameters").type("Number of grid points", "25");
  PLOT_MENU_ITEM(s, "MAGCOL_CALL");
  ASSERT_EQ(s.plots.map.plot_kind, 12);
  const plots2d::FieldMap& m = s.plots.map;
  ASSERT_EQ(m.grid_points, 25);
  EXPECT_GT(m.grid_max - m.grid_min, 1e-3);
  const double mu0 = 4.0e-7 * std::numbers::pi, I = 1000.0, a = 0.020;
  int on_axis = 0;
  for (int j = 1; j <= m.grid_points; ++j) {
    for (int i = 1; i <= m.grid_points; i += 4) {
      const std::array<double, 2> p = grid_point(s, i, j);
      fields2d::FieldPair B{0.0, 0.0};
      MagneticSection2d& mag = s.run_records.magnetic;
      fields2d::BFIELD(s.session, mag.items, mag.scale, &mag.grid_2d, {p[1], p[0]}, B);
      EXPECT_NEAR(grid_value(s, i, j), std::hypot(B[0], B[1]), 1e-12) << p[0] << " " << p[1];
      if (std::fabs(p[1]) < 1e-9) {
        const double z = p[0] * 1e-3;
        const double exact = mu0 * I * a * a / (2.0 * std::pow(a * a + z * z, 1.5));
        EXPECT_NEAR(grid_value(s, i, j), exact, 1e-4 * exact) << "z " << p[0];
        ++on_axis;
      }
    }
  }
  EXPECT_GT(on_axis, 0) << "no grid row on the axis";

  const auto rows = grid_listing(s, "MAGGRID_CALL", {"0", "0", "1", "-30", "30", "5"}, "r, z, br, bz (tesla):", 4);
  ASSERT_EQ(rows.size(), 5u);
  for (const auto& row : rows) {
    const double z = row[1] * 1e-3;
    const double exact = mu0 * I * a * a / (2.0 * std::pow(a * a + z * z, 1.5));
    EXPECT_NEAR(row[3], exact, 1e-4 * exact) << row[1];
    EXPECT_NEAR(row[2], 0.0, 1e-6 * exact);
  }
}

// The beam of the space-charge fixture, 20 rays of 1000 eV electrons of
// radius a = 2 mm from z = -95 to 95 mm, at a hundredth of its current
// (1 microampere in all), so that its own space charge widens it by no
// more than 0.05 per cent.
std::string low_current_beam() {
  std::string beam = file_text(data_2d("run2d", "space_charge_beam_tube.dat"));
  for (std::size_t at = beam.find(" 1000 0.005"); at != std::string::npos; at = beam.find(" 1000 0.005", at))
    beam.replace(at, 11, " 1000 0.00005");
  return beam;
}

// The speed of a 1000 eV electron (m/s, so mm/ms).
double speed_of_1000_ev_electron() {
  const double gamma = 1.0 + 1000.0 / 510998.95;
  return speed_of_light * std::sqrt(1.0 - 1.0 / (gamma * gamma));
}

// The closed forms of that beam: its density -I / (pi a^2 v) (C/m^3) and
// its potential (V) on the axis at its middle, that of a uniform cylinder
// of charge of half length h,
// rho / (2 eps0) (h sqrt(h^2 + a^2) - h^2 + a^2 ln((h + sqrt(h^2 + a^2)) / a)).
struct UniformBeam {
  double a = 2.0e-3, h = 95.0e-3, eps0 = 8.8541878128e-12;
  double rho = -1.0e-6 / (std::numbers::pi * a * a * speed_of_1000_ev_electron());
  double middle_potential() const {
    const double root = std::sqrt(h * h + a * a);
    return rho / (2.0 * eps0) * (h * root - h * h + a * a * std::log((h + root) / a));
  }
};

// The low-current beam, its charge in tubes, the tube (0 V) keeping its
// charges: the density map is the run's SPACE_CHARGE_DENSITY at its grid
// points and the closed form inside the beam; the potential map is the
// beam's own potential (0 without it), the closed form on the axis at the
// middle.
TEST(RunResults2D, SpaceChargeAndPotentialMapsShowTheRaysSpaceCharge) {
  Session2D session;
  make_file("beam.dat", low_current_beam());
  Tyx2dState& s = session.run("beam.dat");
  ASSERT_EQ(s.run.space_charge_used, 1);
  ASSERT_EQ(s.run.space_charge_tubes, 1);
  const run2d::RunLoop2D& loop = *s.run_records.run_loop;

  const UniformBeam closed;
  const double rho = closed.rho;

  // The density listing across the beam at its middle.
  auto rows = grid_listing(s, "SPCHRGGRID_CALL", {"0.4", "0.8", "3", "0", "0", "1"}, "space charge density (Coul/m^3):",
                           3, {{"Average over radius", "1.0"}});
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& row : rows) EXPECT_NEAR(row[2], rho, 0.01 * std::fabs(rho)) << row[0];

  // The colour map of the density is the run's density at its points.
  s.gui.answer_next("Contouring parameters").type("Number of grid points", "20").type("Average over radius", "1.0");
  PLOT_MENU_ITEM(s, "SPCHRGCOL_CALL");
  ASSERT_EQ(s.plots.map.plot_kind, 8);
  EXPECT_DOUBLE_EQ(loop.tubes.density_averaging_radius, 1.0);
  run2d::DensitySettings2d settings;
  settings.use_tubes = true;
  for (int j = 1; j <= 20; j += 3) {
    for (int i = 1; i <= 20; i += 3) {
      const std::array<double, 2> p = grid_point(s, i, j);
      bool failed = false;
      const double d = run2d::SPACE_CHARGE_DENSITY(s.session, loop.space_charge_records, settings, {p[1], p[0]},
                                                   loop.ray_symmetries, loop.tubes.density_averaging_radius, failed);
      EXPECT_DOUBLE_EQ(grid_value(s, i, j), d) << p[0] << " " << p[1];
    }
  }

  // The potential on the axis at the middle of the beam.
  rows = grid_listing(s, "POTGRID_CALL", {"0", "0", "1", "0", "0", "1"}, "r, z, potential:", 3);
  ASSERT_EQ(rows.size(), 1u);
  const double exact = closed.middle_potential();
  EXPECT_NEAR(rows[0][2], exact, 0.005 * std::fabs(exact));

  // And the colour map of the potential has a range: the beam's potential.
  s.gui.answer_next("Contouring parameters").type("Number of grid points", "20");
  PLOT_MENU_ITEM(s, "POTCOL_CALL");
  EXPECT_EQ(s.plots.map.plot_kind, 1);
  EXPECT_LT(s.plots.map.grid_min, 0.5 * exact);
}

}  // namespace
}  // namespace tyx::frame2d

namespace tyx::frame2d {
namespace {

// The first open-for-running run's completion box, found in the modal log.
const gui::ModalRecord* box_captioned(const Tyx2dState& s, const std::string& caption) {
  for (const gui::ModalRecord& r : s.gui.modal_log())
    if (r.window.label == caption) return &r;
  return nullptr;
}

// After a ray run the completion box says that the rays were traced, and
// that they leave the meridional plane in the loop's magnetic field; the
// Graphics window's redraw showed the "Drawing rays" window and closed it.
TEST(RunResults2D, CompletionBoxOfARayRunAndTheDrawingRaysWindow) {
  Session2D session;
  copy_in(example_2d("current_loop_rz.dat"), "loop.dat");
  Tyx2dState& s = session.run("loop.dat");
  const gui::ModalRecord* box = box_captioned(s, "Ray tracing");
  ASSERT_NE(box, nullptr) << "captions: " << ::testing::PrintToString(modal_captions(s));
  EXPECT_NE(box->window.find("Ray tracing complete."), nullptr);
  EXPECT_NE(box->window.find("You are using non-meridional rays and so the next view will show"), nullptr);
  EXPECT_EQ(box_captioned(s, "Simulation"), nullptr);
  EXPECT_EQ(s.view.ray_progress_windows, 1);
  EXPECT_FALSE(s.gui.find_window(ray_progress_caption));
}

// The focus file traced, then its rays re-used ('p') with the focus
// iteration: the Voltages item is greyed after the second run only.
TEST(RunResults2D, VoltagesAreGreyedAfterARunThatReusedFocusRays) {
  Session2D session;
  std::string focus = file_text(data_2d("run2d", "two_tube_focus.dat"));
  focus.replace(focus.find("0.001 40"), 8, "0.001 4 ");
  make_file("focus.dat", focus);
  std::string again = focus;
  again.replace(again.find("y      trace rays"), 1, "p");
  make_file("again.dat", again);
  Tyx2dState& s = session.run("focus.dat");
  ASSERT_EQ(s.menu_states.view_enabled, 1);
  EXPECT_EQ(s.run.auto_focus_used, 1);
  EXPECT_EQ(s.run.previous_rays, 0);
  EXPECT_EQ(s.menu_states.voltages_enabled, 1);
  CLOSE_CALLBACK(s);
  session.run("again.dat");
  ASSERT_EQ(s.menu_states.view_enabled, 1);
  EXPECT_EQ(s.run.previous_rays, 1);
  EXPECT_EQ(s.menu_states.voltages_enabled, 0);
}

// The low-current beam of the space-charge fixture with 'a' in column 3 of
// the ray-information line, the space-charge matrix kept ('x' in column
// 17) and a request for the potential on the axis: a batch run writes the
// request twice, before the rays (the tube at 0 V: no potential) and after
// them with the beam's space charge (at the middle that of a uniform
// cylinder of charge, as in the maps above).
TEST(RunResults2D, BatchRunWithTheAfterRunLetterWritesTheFieldOutputTwice) {
  WorkingDirectory2D dir;
  std::string beam = low_current_beam();
  beam.replace(beam.find("1.00E-05      n  inaccuracy"), 27, "1.00E-05      n x inaccuracy");
  beam.replace(beam.find("n n n      no more potentials and fields"), 40,
               "y n n      potentials on the axis\n"
               "0.0 -50.0  first point\n"
               "0.0 50.0   second point\n"
               "3          number of points\n"
               "0.0001     inaccuracy\n"
               "n n n      no more potentials and fields");
  beam.replace(beam.find("y          trace rays"), 21, "y a        trace rays");
  // The data builder, which reads a batch run's file first, takes the
  // repeat elements' end line in its own words.
  beam.replace(beam.find("finish of the iterations"), 24, "finish of space-charge iterations\n0 0     symmetries of rays");
  make_file("beam.dat", beam);
  ASSERT_EQ(tyx::testing::run_program("tyx2d", "beam.dat"), 0) << file_text("stderr.txt");
  const std::string out = file_text("beam.out");
  const std::string repeat = "Repeat of field information, after space-charge calculation.";
  const std::size_t at = out.find(repeat);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(out.find(repeat, at + 1), std::string::npos);
  const auto before = listed_rows(out.substr(0, at), "z          potential", 3);
  const auto after = listed_rows(out.substr(at), "z          potential", 3);
  ASSERT_EQ(before.size(), 3u);
  ASSERT_EQ(after.size(), 3u);
  const double middle = UniformBeam{}.middle_potential();
  for (const auto& row : before) EXPECT_NEAR(row[2], 0.0, 1e-9) << row[1];
  EXPECT_DOUBLE_EQ(after[1][1], 0.0);
  EXPECT_NEAR(after[1][2], middle, 0.005 * std::fabs(middle));
  EXPECT_LT(after[0][2], 0.0);
  EXPECT_LT(after[2][2], 0.0);
}

// The five-line reports of the cathode iterations in `text`.
std::vector<std::string> cathode_iteration_reports(const std::string& text) {
  const std::string first = "Information on the above cathode iteration";
  std::vector<std::string> out;
  for (std::size_t at = text.find(first); at != std::string::npos; at = text.find(first, at + 1)) {
    std::size_t end = at;
    for (int k = 0; k < 5 && end != std::string::npos; ++k) end = text.find('\n', end + 1);
    out.push_back(text.substr(at, end - at));
  }
  return out;
}

// A Child diode in r-z with a space-charge-limited cathode whose
// charge-inaccuracy line has no 'x' in column 17, the letter that keeps the
// charge matrix for the surface charges of the space-charge iterations
// (tests/data/frame2d/cathode_without_x_rz.dat). A batch run (through the
// data builder, whose rewrite puts the letter in because the file switches
// space charge on) and a run of the file as it stands on the desktop (Open
// for running) give the same two cathode iterations, digit for digit; the
// second pass rests on the recomputed surface charges (its current differs
// from the first), and leave the same Inverse matrix file. Neither run
// reports a corrupted file or deletes the side files.
TEST(RunResults2D, CathodeFileWithoutTheMatrixLetterRunsAlikeInBatchAndOnTheDesktop) {
  const std::string fixture = data_2d("frame2d", "cathode_without_x_rz.dat");
  std::vector<std::string> batch;
  std::string batch_matrix;
  {
    WorkingDirectory2D dir;
    copy_in(fixture, "diode.dat");
    ASSERT_EQ(tyx::testing::run_program("tyx2d", "diode.dat"), 0) << file_text("stderr.txt");
    const std::string out = file_text("no_x_diode.out");
    EXPECT_EQ(out.find("corrupted"), std::string::npos);
    EXPECT_EQ(file_text("stderr.txt").find("corrupted"), std::string::npos);
    batch = cathode_iteration_reports(out);
    batch_matrix = file_text("no_x_diode.yyy");
  }
  ASSERT_EQ(batch.size(), 2u);
  EXPECT_NE(batch[0].substr(batch[0].find('\n')), batch[1].substr(batch[1].find('\n')));

  Session2D session;
  copy_in(fixture, "diode.dat");
  Tyx2dState& s = session.run("diode.dat");
  const std::string out = file_text("no_x_diode.out");
  EXPECT_EQ(s.gui.text_of(channel::info_box).find("corrupted"), std::string::npos);
  EXPECT_EQ(out.find("corrupted"), std::string::npos);
  for (const gui::ModalRecord& box : s.gui.modal_log()) EXPECT_NE(box.window.label, frame3d::error_caption);
  for (const char* side : {"no_x_diode.pro", "no_x_diode.yxx", "no_x_diode.yyy"})
    EXPECT_TRUE(std::filesystem::exists(side)) << side;
  EXPECT_EQ(cathode_iteration_reports(out), batch);
  // The Inverse matrix file: the LU factors of 33 segments with their pivots.
  EXPECT_EQ(batch_matrix.size(), 33u * 34u * 8u);
  EXPECT_TRUE(file_text("no_x_diode.yyy") == batch_matrix);
}

}  // namespace
}  // namespace tyx::frame2d

namespace tyx::frame2d {
namespace {

// One ray of 1000 eV along the field-free tube of the space-charge fixture
// (r = 0.316 mm, from z = -95 mm), with time markers every 1e-6 ms on the
// final-time line: the view shows a marker where the ray is at each of the
// first ten marked times, z = -95 + v k 1e-6 ms, and nowhere else; View >
// Show time markers takes them away.
TEST(RunResults2D, TimeMarkersStandOnTheRayAtTheMarkedTimes) {
  Session2D session;
  std::string text = beam_without_space_charge();
  const std::string first = "0.316228 -95 0 1 1000 0.005\n";
  const std::size_t rays = text.find(first) + first.size();
  text.erase(rays, text.find("last of this set of rays") - rays);
  text.replace(text.find("1.0e-3     final time (ms)"), 26, "1.0e-3     m1.0e-6     final time, time markers");
  make_file("marked.dat", text);
  Tyx2dState& s = session.run("marked.dat");
  ASSERT_EQ(s.run.ray_count, 1);
  ASSERT_TRUE(s.gui.has_region(graphics_region_id_2d));
  gui::Canvas& canvas = s.gui.canvas(graphics_region_id_2d);
  const gui::Image marked = canvas.image();
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"V&iew", "Show time &markers"}));
  EXPECT_EQ(s.menu_states.show_time_markers, 0);
  const gui::Image plain = canvas.image();

  const double v = speed_of_1000_ev_electron();
  plots2d::CanvasPainter painter(canvas);
  const plots2d::RzDrawing d(s.plots.window, painter);
  std::vector<std::array<int, 2>> centres;
  for (int k = 1; k <= 10; ++k) centres.push_back({d.column(-95.0 + v * k * 1.0e-6), d.row(0.316228)});
  std::vector<int> near_centre(centres.size(), 0);
  int differing = 0;
  for (int x = 0; x < marked.width; ++x) {
    for (int y = 0; y < marked.height; ++y) {
      if (marked.pixel(x, y) == plain.pixel(x, y)) continue;
      ++differing;
      bool near = false;
      for (std::size_t k = 0; k < centres.size(); ++k) {
        if (std::abs(x - centres[k][0]) <= 3 && std::abs(y - centres[k][1]) <= 3) {
          near = true;
          ++near_centre[k];
        }
      }
      EXPECT_TRUE(near) << "a marked pixel at " << x << ", " << y << " away from every marked time";
    }
  }
  EXPECT_GT(differing, 0);
  for (std::size_t k = 0; k < centres.size(); ++k) EXPECT_GT(near_centre[k], 0) << "no marker at time " << k + 1;
}

}  // namespace
}  // namespace tyx::frame2d

namespace tyx::frame2d {
namespace {

// The lens's rays with steps of up to 10 mm, drawn again after the run with
// the interpolation count of the step-length line: 5 points within each
// step bend the drawn rays between the stored points, 0 draws straight
// lines between them, so the two pictures differ (and only where the rays
// are).
TEST(RunResults2D, RaysAreDrawnWithTheDataInterpolationCount) {
  const std::string lens = file_text(example_2d("two_tube_lens_rz.dat"));
  const std::string steps = "1           5       =max step length,interp pts";
  auto picture = [&](const std::string& count, int& interpolation) {
    Session2D session;
    std::string text = lens;
    text.replace(text.find(steps), steps.size(), "10          " + count + "       =max step length,interp pts");
    make_file("lens.dat", text);
    Tyx2dState& s = session.run("lens.dat");
    interpolation = s.plots.run.display_interpolation;
    return s.gui.canvas(graphics_region_id_2d).image();
  };
  int smooth_count = 0, straight_count = 0;
  const gui::Image smooth = picture("5", smooth_count);
  const gui::Image straight = picture("0", straight_count);
  EXPECT_EQ(smooth_count, 5);
  EXPECT_EQ(straight_count, 0);
  ASSERT_EQ(smooth.width, straight.width);
  int differing = 0;
  for (int x = 0; x < smooth.width; ++x)
    for (int y = 0; y < smooth.height; ++y) differing += smooth.pixel(x, y) == straight.pixel(x, y) ? 0 : 1;
  EXPECT_GT(differing, 0);
}

}  // namespace
}  // namespace tyx::frame2d

namespace tyx::frame2d {
namespace {

bool box_says(const gui::ModalRecord& box, const std::string& part) {
  return gui::print(box.window).find(part) != std::string::npos;
}

// The beam's charge in cells of side 0.5 mm ('d' on the space-charge
// line): the space-charge dialogs name the run's own cell side.
TEST(RunResults2D, SpaceChargeDialogsNameTheRunsCellSide) {
  Session2D session;
  std::string beam = file_text(data_2d("run2d", "space_charge_beam_tube.dat"));
  beam.replace(beam.find("D          space charge in tubes"), 33, "d          space charge in cells");
  beam.replace(beam.find("0.1        thickness of the tubes"), 33, "0.5        side of the cells");
  make_file("cells.dat", beam);
  Tyx2dState& s = session.run("cells.dat");
  ASSERT_EQ(s.run.space_charge_used, 1);
  ASSERT_EQ(s.run.space_charge_tubes, 0);
  s.gui.answer_next("Output grid of values").press("C&ancel");
  PLOT_MENU_ITEM(s, "SPCHRGGRID_CALL");
  const gui::ModalRecord* box = box_captioned(s, "Output grid of values");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box_says(*box, "cubic space-charge cells of side")) << gui::print(box->window);
  EXPECT_TRUE(box_says(*box, "5.0000E-01 mm.)")) << gui::print(box->window);
}

// The coords.dat listing of the grid dialog after the spheres' run: the
// potentials at the points of the file (the third line, a word, ends the
// list) go to the ray output file by POTFLD's user-point form, as the
// closed form (1/rho - 1/r2) / (1/r1 - 1/r2) gives them.
TEST(RunResults2D, CoordsDatListingGivesThePotentialsAtItsPoints) {
  Session2D session;
  testing::copy_fixture_2d("spheres.dat", "spheres.dat");
  make_file("coords.dat", "6.0 0.0\n0.0 8.0\nend of the points\n4.0 4.0\n");
  Tyx2dState& s = session.run("spheres.dat");
  const std::size_t before = file_text("spheres.out").size();
  s.gui.answer_next("Output grid of values").tick("Use set of coordinates in file coords.dat");
  PLOT_MENU_ITEM(s, "POTGRID_CALL");
  std::istringstream listing(file_text("spheres.out").substr(before));
  std::string line;
  std::vector<std::array<double, 3>> points;
  while (std::getline(listing, line)) {
    std::istringstream row(line);
    double r = 0.0, z = 0.0, V = 0.0;
    if (row >> r >> z >> V) points.push_back({r, z, V});
  }
  ASSERT_EQ(points.size(), 2u) << file_text("spheres.out").substr(before);
  const double expected[][2] = {{6.0, 0.0}, {0.0, 8.0}};
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_DOUBLE_EQ(points[k][0], expected[k][0]);
    EXPECT_DOUBLE_EQ(points[k][1], expected[k][1]);
    const double rho = std::hypot(points[k][0], points[k][1]);
    const double exact = (1.0 / rho - 0.1) / (0.2 - 0.1);
    EXPECT_NEAR(points[k][2], exact, 1e-3 * exact) << rho;
  }
}

// Voltages of the time-dependence plug-in (coaxial cylinders, r = 2 mm
// inner, 10 mm outer): the grid listing at the dialog's time takes the
// charges of the plug-in's voltages then (its file, changed after the run,
// now gives 200 V), V = 200 ln(10/r) / ln 5, while the run's charges stay
// as solved. A plug-in that fails names its error in the dialog's own
// words.
TEST(RunResults2D, TimeDependentVoltagesAtTheDialogsTime) {
  Session2D session;
  make_file("volts.dat", "1\n1 0 0\n100.0 0.0 1.0 0.0\n0.0 0.0 1.0 0.0\n");
  std::string coax = file_text(data_2d("run2d", "coax.dat"));
  coax.replace(coax.find("constant applied voltages\n100.0\n0.0\n"), 36,
               "t          voltages from the plug-in\n0.0\n0.0\nvolts.dat\n");
  coax += "n n n      no more potentials and fields\nn          no rays\n";
  make_file("coax.dat", coax);
  Tyx2dState& s = session.run("coax.dat");
  ASSERT_EQ(s.menu_states.contours_enabled, 1) << s.gui.text_of(channel::info_box);
  const std::vector<double> solved = s.run_records.segment_charges;

  make_file("volts.dat", "1\n1 0 0\n200.0 0.0 1.0 0.0\n0.0 0.0 1.0 0.0\n");
  const auto rows =
      grid_listing(s, "POTGRID_CALL", {"4", "8", "3", "0", "0", "1"}, "r, z, potential:", 3, {{"Time", "0.5"}});
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& row : rows) EXPECT_NEAR(row[2], 200.0 * std::log(10.0 / row[0]) / std::log(5.0), 0.02) << row[0];
  EXPECT_EQ(s.run_records.segment_charges, solved);
  EXPECT_DOUBLE_EQ(s.run.voltage_time, 0.5);

  // A zero period is the plug-in's failure.
  make_file("volts.dat", "1\n1 0 0\n200.0 0.0 0.0 0.0\n0.0 0.0 1.0 0.0\n");
  std::size_t before = s.gui.text_of(channel::info_box).size();
  s.gui.answer_next("Output grid of values");
  PLOT_MENU_ITEM(s, "POTGRID_CALL");
  std::string said = s.gui.text_of(channel::info_box).substr(before);
  EXPECT_NE(said.find("Stopped due to an error in User-supplied\nroutine for time-dependent voltages"),
            std::string::npos)
      << said;
  before = s.gui.text_of(channel::info_box).size();
  const int kind = s.plots.map.plot_kind;
  s.gui.answer_next("Contouring parameters");
  PLOT_MENU_ITEM(s, "POTCOL_CALL");
  said = s.gui.text_of(channel::info_box).substr(before);
  EXPECT_NE(said.find("Stopped because of an error in User-supplied\nroutine for time-dependent voltages"),
            std::string::npos)
      << said;
  EXPECT_EQ(s.plots.map.plot_kind, kind);  // the picture as it was
}

}  // namespace
}  // namespace tyx::frame2d

namespace tyx::frame2d {
namespace {

// The lens with its energies given as total energies: the voltage dialog
// after the run explains that the voltages cannot be changed; after the
// same lens with kinetic energies it lists them.
TEST(RunResults2D, VoltageDialogAfterARunWithTotalEnergies) {
  Session2D session;
  const std::string lens = file_text(example_2d("two_tube_lens_rz.dat"));
  const std::string kinetic = "k   kinetic energy (k); or total energy (t) and potential";
  std::string total = lens;
  total.replace(total.find(kinetic), kinetic.size(), "t 0.0   total energy, and the potential");
  make_file("total.dat", total);
  make_file("lens.dat", lens);
  Tyx2dState& s = session.run("total.dat");
  EXPECT_DOUBLE_EQ(s.run.total_energy, 0.0);
  s.gui.answer_next("Edit voltage facility");
  EDIT_VOLTS(s);
  EXPECT_TRUE(box_says(s.gui.modal_log().back(), "so voltages cannot be changed."));
  CLOSE_CALLBACK(s);
  session.run("lens.dat");
  EXPECT_DOUBLE_EQ(s.run.total_energy, 1.0e10);
  s.gui.answer_next("Edit voltage facility");
  EDIT_VOLTS(s);
  EXPECT_TRUE(box_says(s.gui.modal_log().back(), "Double click on a voltage to change it."));
}

}  // namespace
}  // namespace tyx::frame2d

namespace tyx::frame2d {
namespace {

// The potentials that the Contours menu's grid listing gives at the points
// (coordinate 1, z) written to coords.dat: POTFLD's rows in the ray output
// file `ray_output`, one per point.
std::vector<double> potentials_at_points(Tyx2dState& s, const std::string& ray_output,
                                         const std::vector<std::array<double, 2>>& points) {
  std::ostringstream coords;
  coords.precision(12);
  for (const auto& p : points) coords << p[0] << " " << p[1] << "\n";
  coords << "end of the points\n";
  make_file("coords.dat", coords.str());
  const std::size_t before = file_text(ray_output).size();
  s.gui.answer_next("Output grid of values").tick("Use set of coordinates in file coords.dat");
  PLOT_MENU_ITEM(s, "POTGRID_CALL");
  std::istringstream listing(file_text(ray_output).substr(before));
  std::vector<double> V;
  std::string line;
  while (std::getline(listing, line)) {
    std::istringstream row(line);
    double c1 = 0.0, z = 0.0, v = 0.0;
    if (row >> c1 >> z >> v) V.push_back(v);
  }
  return V;
}

// Along ray `number` of the last tracing (every step it printed, from its
// start in or at the edge of the cathode region), the potential of the
// Contours menu is the ray's own within 0.5 per cent: the map takes every
// charge the ray met, the segments', the virtual cathode segments' (the
// charge of the cathode region) and the rays'. (It holds the deposit made
// after the last tracing, which that tracing's rays did not see; in a run
// whose iterations have settled it differs from the one they saw by far
// less.)
void expect_map_along_ray(Tyx2dState& s, const std::string& ray_output, int number) {
  SCOPED_TRACE(::testing::Message() << "along ray " << number);
  const testing::PrintedRay ray = testing::printed_ray(file_text(ray_output), number);
  ASSERT_GT(ray.points.size(), 10u);
  std::vector<std::array<double, 2>> points;
  for (const auto& p : ray.points) points.push_back({p.c1, p.z});
  const std::vector<double> V = potentials_at_points(s, ray_output, points);
  ASSERT_EQ(V.size(), points.size());
  for (std::size_t k = 0; k < V.size(); ++k) {
    const double on_ray = ray.points[k].potential;
    EXPECT_NEAR(V[k], on_ray, 0.005 * on_ray) << "at " << points[k][0] << ", " << points[k][1];
  }
}

// The density (C/m^3) of a beam of current density J (A/m^2) moving with the
// speeds of `ray` (m/s, interpolated in z between its steps), rho = J / v,
// averaged over the disc of radius R (mm) about the height z: the beam from
// the ray's start (the edge of the cathode region, whose charge the
// density listing leaves out) to the anode at end_z, nothing outside.
double beam_disc_average(const testing::PrintedRay& ray, double J, double z, double R, double end_z) {
  const auto speed = [&ray](double at) {
    const auto& p = ray.points;
    std::size_t k = 1;
    while (k + 1 < p.size() && p[k].z < at) ++k;
    const double w = (at - p[k - 1].z) / (p[k].z - p[k - 1].z);
    const double v0 = std::hypot(p[k - 1].v1, p[k - 1].vz);
    const double v1 = std::hypot(p[k].v1, p[k].vz);
    return v0 + w * (v1 - v0);
  };
  const int n = 4000;
  const double dz = 2.0 * R / n;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    const double zi = z - R + (i + 0.5) * dz;
    if (zi < ray.points.front().z || zi > end_z) continue;
    sum += J / speed(zi) * 2.0 * std::sqrt(R * R - (zi - z) * (zi - z)) * dz;
  }
  return sum / (std::numbers::pi * R * R);
}

// Whether a box shown after the first `boxes` of the modal log says that
// the averaging radius must exceed the tubes' thickness (0.25 mm).
::testing::AssertionResult names_the_tube_thickness(const Tyx2dState& s, std::size_t boxes) {
  const std::vector<gui::ModalRecord>& log = s.gui.modal_log();
  for (std::size_t k = boxes; k < log.size(); ++k) {
    if (box_says(log[k], "The range for evaluating space charge densities") &&
        box_says(log[k], "must be greater than the tube thickness,  2.50E-01") &&
        box_says(log[k], "when space charge tubes are in use."))
      return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no box names the tubes' thickness";
}

// The space-charge-limited planar diode, run once, its rays printed at every
// step: after the run the Contours menu's grid listing, contour range and
// colour map give the potential that the run's rays met at the test planes
// (their energies in the ray output file), the applied voltages on the
// plates and a range within them, Child's law inside the gap, and the rays'
// own potential along them; the density listing is the beam's (below).
TEST(RunResults2D, DiodePotentialsAfterTheRunAreTheRunsAlongItsRays) {
  Session2D session;
  const std::string diode = testing::diode_with_test_planes('m');
  ASSERT_FALSE(diode.empty());
  make_file("diode.dat", diode);
  Tyx2dState& s = session.run("diode.dat");
  ASSERT_EQ(s.run.space_charge_used, 1);
  ASSERT_EQ(s.menu_states.contours_enabled, 1);
  const auto rays = testing::last_tracing_rays(file_text("diode.ray"));
  ASSERT_EQ(rays.size(), 16u);
  for (int k = 1; k <= 9; ++k) ASSERT_EQ(rays.at(k).crossings.size(), 4u) << "ray " << k;

  {
    SCOPED_TRACE("Contours > Potentials > Grid");
    const std::size_t before = file_text("diode.ray").size();
    const auto& g = testing::diode_listing_grid;
    s.gui.answer_next("Output grid of values")
        .type("r minimum", g[0])
        .type("r maximum", g[1])
        .type("r points", g[2])
        .type("z minimum", g[3])
        .type("z maximum", g[4])
        .type("z points", g[5]);
    PLOT_MENU_ITEM(s, "POTGRID_CALL");
    testing::expect_diode_listing(testing::listed_potentials(file_text("diode.ray").substr(before)), rays);
  }
  {
    SCOPED_TRACE("Contours > Potentials > Contour, the whole view");
    s.gui.answer_next("Contouring parameters").type("Number of grid points", "25");
    PLOT_MENU_ITEM(s, "POTCONT_CALL");
    const gui::ModalRecord* range = box_captioned(s, "Contour parameters");
    ASSERT_NE(range, nullptr);
    const gui::Node* lowest = range->window.find("Minimum value", "real_field");
    const gui::Node* highest = range->window.find("Maximum value", "real_field");
    ASSERT_TRUE(lowest != nullptr && highest != nullptr);
    testing::expect_within_the_plates(std::stod(lowest->get("value")), std::stod(highest->get("value")));
  }
  {
    SCOPED_TRACE("Contours > Potentials > Colour, limited to the rays' part of the gap");
    const auto& l = testing::diode_map_limits;
    s.gui.answer_next("Contouring parameters")
        .type("Number of grid points", std::to_string(testing::diode_map_points))
        .type("z from", std::to_string(l[0]))
        .type("z to", std::to_string(l[1]))
        .type("r from", std::to_string(l[2]))
        .type("r to", std::to_string(l[3]));
    PLOT_MENU_ITEM(s, "POTCOL_CALL");
    ASSERT_EQ(s.plots.map.plot_kind, 1);
    testing::expect_diode_map(s.plots.map, rays);
  }
  {
    SCOPED_TRACE("Contours > Potentials > Grid at the points of coords.dat");
    // The central ray (x = 0.25 mm, beside the mirror plane) and ray 4
    // (x = 1.75 mm), from their start at the cathode region's edge.
    expect_map_along_ray(s, "diode.ray", 1);
    expect_map_along_ray(s, "diode.ray", 4);
  }

  // Contours > Ray space charge > Grid across one spacing of the rays
  // (x = 1.75 to 2.25 mm, from ray 4 to ray 5), by averaging radius and
  // height. The tubes are strips of the rays' steps, so the density at one
  // point counts whole strips within the disc (at R = 0.25 mm the disc
  // about x = 2 mm only touches rays 4 and 5 and holds next to nothing,
  // the disc about a ray 29 per cent more than the beam); its mean across
  // the spacing is the disc average of the beam's own density J / v, J of
  // the rays' current over their source width and v their speeds. Discs
  // inside the rays' part of the gap (0.25 to 2 mm) for radii of one to
  // four tube thicknesses, and one that also covers the cathode region,
  // whose charge the listing leaves out. A radius below the tubes'
  // thickness (0.25 mm) lists nothing and says why.
  const testing::PrintedRay ray = testing::printed_ray(file_text("diode.ray"), 4);
  ASSERT_GT(ray.points.size(), 10u);
  const double J = 1.0e3 * std::fabs(ray.current) / ray.area;  // A/m^2
  struct DensityCase {
    const char* radius;
    std::vector<double> heights;  // equally spaced, mm
    bool refused = false;
  };
  const std::vector<DensityCase> cases{{"0.2", {1.0}, true},    {"0.25", {0.5, 1.0, 1.5}},
                                       {"0.5", {0.75, 1.0, 1.25, 1.5}}, {"0.75", {1.0, 1.25}},
                                       {"1.0", {1.0}}};
  constexpr int across = 33;
  for (const DensityCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "averaging radius " << c.radius);
    const std::size_t boxes = s.gui.modal_log().size();
    const auto rows = grid_listing(
        s, "SPCHRGGRID_CALL",
        {"1.75", "2.25", std::to_string(across), std::to_string(c.heights.front()), std::to_string(c.heights.back()),
         std::to_string(c.heights.size())},
        "space charge density (Coul/m^3):", 3, {{"Average over radius", c.radius}}, "diode.ray");
    if (c.refused) {
      EXPECT_TRUE(rows.empty());
      EXPECT_TRUE(names_the_tube_thickness(s, boxes));
      continue;
    }
    ASSERT_EQ(rows.size(), across * c.heights.size());
    const double R = std::stod(c.radius);
    for (std::size_t h = 0; h < c.heights.size(); ++h) {
      // x varies slowest: the row of x index i at height h is i * heights + h.
      double mean = 0.0;
      for (int i = 0; i < across; ++i) {
        const std::vector<double>& row = rows[static_cast<std::size_t>(i) * c.heights.size() + h];
        ASSERT_NEAR(row[1], c.heights[h], 1e-9);
        mean += (i == 0 || i == across - 1 ? 0.5 : 1.0) * row[2] / (across - 1);
      }
      const double beam = beam_disc_average(ray, J, c.heights[h], R, testing::diode_gap);
      EXPECT_NEAR(-mean, beam, 0.02 * beam) << "height " << c.heights[h];
    }
  }
  {
    SCOPED_TRACE("Contours > Ray space charge > Colour at a radius below the tubes' thickness");
    const std::size_t boxes = s.gui.modal_log().size();
    s.gui.answer_next("Contouring parameters").type("Number of grid points", "5").type("Average over radius", "0.2");
    PLOT_MENU_ITEM(s, "SPCHRGCOL_CALL");
    EXPECT_NE(s.plots.map.plot_kind, 8) << "a density map was drawn";
    EXPECT_TRUE(names_the_tube_thickness(s, boxes));
  }
}

// The spherical cap diode in r-z (tests/data/frame2d/cap_cathode_rz.dat):
// its rays start inside the cathode region (at 0.1 of its 0.8 mm), whose
// charge lies on the inner and the outer virtual cathode segments, and its
// space charge is in ring tubes. After the run the Contours menu's
// potential along the ray nearest the axis is the ray's own.
TEST(RunResults2D, CathodeCapPotentialAlongItsCentralRayIsTheRays) {
  Session2D session;
  testing::copy_fixture_2d("cap_cathode_rz.dat", "cap.dat");
  Tyx2dState& s = session.run("cap.dat");
  ASSERT_EQ(s.run.space_charge_used, 1);
  ASSERT_EQ(s.run.space_charge_tubes, 1);
  const run2d::RunLoop2D& loop = *s.run_records.run_loop;
  ASSERT_GT(loop.outer_points, 0);
  const std::string text = file_text("cap.ray");
  int central = 0;
  double nearest = 1.0e10;
  for (int k = 1; k <= 5; ++k) {
    const testing::PrintedRay ray = testing::printed_ray(text, k);
    ASSERT_FALSE(ray.points.empty()) << "ray " << k;
    if (std::fabs(ray.points.front().c1) < nearest) {
      nearest = std::fabs(ray.points.front().c1);
      central = k;
    }
  }
  EXPECT_LT(nearest, 0.2);
  expect_map_along_ray(s, "cap.ray", central);
}

}  // namespace
}  // namespace tyx::frame2d
