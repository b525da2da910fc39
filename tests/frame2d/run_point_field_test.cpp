// The field the 2D plots evaluate after a run: the potential and electric
// field of the run's solved charges, against the closed form of concentric
// spheres (radii 5 and 10 mm at 1 V and 0 V).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "frame2d/commands.hpp"
#include "frame2d/run_point_field.hpp"
#include "run2d/run_loop_2d.hpp"
#include "tests/frame2d/frame2d_test_support.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::frame2d {
namespace {

using testing::copy_fixture_2d;
using testing::Frame2D;
using testing::WorkingDirectory2D;

TEST(RunPointField2D, SpheresGiveTheClosedFormPotentialAndField) {
  WorkingDirectory2D dir;
  Frame2D f;
  copy_fixture_2d("spheres.dat", "spheres.dat");
  f.start();
  Tyx2dState& s = f.s();
  f.selector.replies = {"spheres.dat"};
  FILE_OPEN(s);
  RUN(s);
  ASSERT_EQ(s.run_records.geometry.segment_count, 240);
  const double r1 = 5.0, r2 = 10.0;
  // V(rho) = (1/rho - 1/r2) / (1/r1 - 1/r2), E = V'(rho) radially outward.
  const double scale = 1.0 / (1.0 / r1 - 1.0 / r2);
  struct Case {
    double r, z;
  };
  const Case cases[] = {{7.5, 0.0}, {5.3, 5.3}, {2.0, -7.0}, {0.5, 8.5}};
  for (const int near : {0, 1}) {
    const RunPointField2d field(s.session, s.run_records, near);
    for (const Case& c : cases) {
      const double rho = std::hypot(c.r, c.z);
      const double v = scale * (1.0 / rho - 1.0 / r2);
      const double e = scale / (rho * rho);
      EXPECT_NEAR(field.potential(c.r, c.z), v, 1e-3 * v) << c.r << " " << c.z << " near " << near;
      const std::array<double, 2> E = field.electric_field(c.r, c.z);
      EXPECT_NEAR(E[0], e * c.r / rho, 2e-3 * e) << c.r << " " << c.z;
      EXPECT_NEAR(E[1], e * c.z / rho, 2e-3 * e) << c.r << " " << c.z;
    }
  }
  const int corrected = 1;
  EXPECT_TRUE(RunPointField2d(s.session, s.run_records, corrected).thread_safe());
}

}  // namespace
}  // namespace tyx::frame2d

namespace tyx::frame2d {
namespace {

// The Contours menu's potential grid lists the potentials of the run's
// charges: r = 6 to 9 mm on the plane z = 0 between the spheres.
TEST(RunPointField2D, PotentialGridOfTheContoursMenuListsTheRunsPotentials) {
  WorkingDirectory2D dir;
  Frame2D f;
  copy_fixture_2d("spheres.dat", "spheres.dat");
  f.start();
  Tyx2dState& s = f.s();
  f.selector.replies = {"spheres.dat"};
  FILE_OPEN(s);
  RUN(s);
  const std::size_t before = s.gui.text_of(channel::info_box).size();
  s.gui.answer_next("Output grid of values")
      .type("r minimum", "6")
      .type("r maximum", "9")
      .type("r points", "4")
      .type("z minimum", "0")
      .type("z maximum", "0")
      .type("z points", "1");
  PLOT_MENU_ITEM(s, "POTGRID_CALL");
  std::istringstream listing(s.gui.text_of(channel::info_box).substr(before));
  std::string line;
  int rows = 0;
  while (std::getline(listing, line)) {
    std::istringstream row(line);
    double r = 0.0, z = 0.0, v = 0.0;
    if (!(row >> r >> z >> v)) continue;
    EXPECT_DOUBLE_EQ(r, 6.0 + rows);
    const double exact = 10.0 * (1.0 / r - 0.1);  // (1/r - 1/r2) / (1/r1 - 1/r2)
    EXPECT_NEAR(v, exact, 1e-3 * exact) << line;
    ++rows;
  }
  EXPECT_EQ(rows, 4);
}

}  // namespace
}  // namespace tyx::frame2d

namespace tyx::frame2d {
namespace {

// A pulsed beam's tubes in the plots' field: the window is centred on the
// time the plot dialogs show the tubes at. The beam of the run2d fixture
// space_charge_beam_tube.dat (20 rays, 1000 eV, flight time tau about
// 1.02e-5 ms) with a pulse of w = 2e-6 ms: at 5e-6 ms the window lies
// inside every ray's flight and holds w / tau of its charge, so 5 m off the
// axis the potential is the unpulsed run's times w / tau; at 1 ms it holds
// nothing.
double far_potential_of_run(const std::string& pulse, double tube_time, double* flight_time) {
  WorkingDirectory2D dir;
  Frame2D f;
  std::string text = tyx::testing::file_text(std::string(TYX_TEST_DATA_DIR) + "/run2d/space_charge_beam_tube.dat");
  for (int k = 0; k < 2 && !pulse.empty(); ++k) {
    const std::size_t at = text.find("set of single rays\n");
    text.replace(at, 19, "Pet of single rays\n" + pulse + "   pulse length (ms)\n");
  }
  tyx::testing::make_file("beam.dat", text);
  f.start();
  Tyx2dState& s = f.s();
  f.selector.replies = {"beam.dat"};
  FILE_OPEN(s);
  RUN(s);
  EXPECT_TRUE(s.run_records.run_loop != nullptr);
  if (!s.run_records.run_loop) return 0.0;
  const run2d::RunLoop2D& loop = *s.run_records.run_loop;
  EXPECT_EQ(loop.space_charge.tube_count, 800);
  if (flight_time != nullptr) {
    *flight_time = 0.0;
    for (int i = 0; i < 20; ++i) {
      *flight_time += (loop.tubes[(i + 1) * 40](run2d::tube2d::end_time) - loop.tubes[i * 40 + 1](run2d::tube2d::start_time)) / 20.0;
    }
  }
  const int near = 0;
  const double radius = 1.0;
  const RunPointField2d field(s.session, s.run_records, near,
                              std::span<double>(s.run_records.segment_charges).subspan(1), radius, tube_time);
  return field.potential(5000.0, -18.0);
}

TEST(RunPointField2D, PulsedTubesCountInTheWindowAroundThePlotTime) {
  const double w = 2.0e-6;
  const double full = far_potential_of_run("", 5.0e-6, nullptr);
  ASSERT_LT(full, 0.0);
  double tau = 0.0;
  const double pulsed = far_potential_of_run("2e-6", 5.0e-6, &tau);
  EXPECT_NEAR(pulsed, full * w / tau, 3e-3 * std::abs(full * w / tau));
  EXPECT_EQ(far_potential_of_run("2e-6", 1.0, nullptr), 0.0);
}

}  // namespace
}  // namespace tyx::frame2d
