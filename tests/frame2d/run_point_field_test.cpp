// The field the 2D plots evaluate after a run: the potential and electric
// field of the run's solved charges, against the closed form of concentric
// spheres (radii 5 and 10 mm at 1 V and 0 V).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "frame2d/commands.hpp"
#include "frame2d/run_point_field.hpp"
#include "tests/frame2d/frame2d_test_support.hpp"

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
