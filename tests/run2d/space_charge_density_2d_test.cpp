// tyx2d's space-charge densities: a tube's share within the averaging
// circle over the torus (or circle) volume, a cell's charge over its
// volume, the refusal of a too small radius, and the region report.
#include <gtest/gtest.h>

#include <cmath>

#include "run2d/space_charge_density_2d.hpp"
#include "tests/support/recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::run2d {
namespace {

SpaceChargeState2d one_tube(double r1, double z1, double r2, double z2, double q, double d) {
  SpaceChargeState2d sc;
  sc.mesh.spacing = d;
  TubeRecord2d t;
  t(tube2d::first_end) = r1;
  t(tube2d::first_end + 1) = z1;
  t(tube2d::second_end) = r2;
  t(tube2d::second_end + 1) = z2;
  t(tube2d::length) = std::hypot(r2 - r1, z2 - z1);
  t(tube2d::start_time) = 0.0;
  t(tube2d::end_time) = 10.0;
  sc.tubes.records.push_back(t);
  sc.run.charge = {0.0, q};
  sc.run.tube_count = 1;
  return sc;
}

TEST(SpaceChargeDensity2d, TubesOverTheTorusOrCircle) {
  testing::RecordingUserInterface ui;
  Session session(ui);
  const double q = 2.0e-9;
  const SpaceChargeState2d sc = one_tube(5.0, -5.0, 5.0, 5.0, q, 0.1);
  DensitySettings2d s;
  s.use_tubes = true;
  bool failed = true;
  // 2 mm of the 10 mm tube within R = 1, over the torus 2 pi r pi R^2.
  const double ring = SPACE_CHARGE_DENSITY(session, sc, s, {-5.0, 0.0}, {0, 0}, 1.0, failed);
  EXPECT_FALSE(failed);
  EXPECT_NEAR(ring, 0.2 * q / (5.0 * 19.7392) * 1.0e6, 1e-12 * ring);
  s.geometry_kind = 'p';
  EXPECT_NEAR(SPACE_CHARGE_DENSITY(session, sc, s, {5.0, 0.0}, {0, 0}, 1.0, failed), 0.2 * q / 3.14159 * 1.0e6,
              1e-9);
  // Tangent: nothing; both ends inside: the whole charge; the image across
  // z = 0 of a symmetric system counts as well.
  EXPECT_EQ(SPACE_CHARGE_DENSITY(session, sc, s, {6.0, 0.0}, {0, 0}, 1.0, failed), 0.0);
  const SpaceChargeState2d short_tube = one_tube(5.0, 0.1, 5.0, 0.3, q, 0.1);
  EXPECT_NEAR(SPACE_CHARGE_DENSITY(session, short_tube, s, {5.0, 0.0}, {0, 0}, 1.0, failed), q / 3.14159 * 1.0e6,
              1e-9);
  EXPECT_NEAR(SPACE_CHARGE_DENSITY(session, short_tube, s, {5.0, 0.0}, {0, 1}, 1.0, failed),
              2.0 * q / 3.14159 * 1.0e6, 1e-9);
  // Pulsed: only the part within the window around plot_time.
  s.pulsed_beam = true;
  s.pulse_length = 2.0;
  s.plot_time = 5.0;
  EXPECT_NEAR(SPACE_CHARGE_DENSITY(session, sc, s, {5.0, 0.0}, {0, 0}, 3.0, failed), 0.2 * q / (3.14159 * 9.0) * 1.0e6,
              1e-9);
  s.plot_time = 50.0;
  EXPECT_EQ(SPACE_CHARGE_DENSITY(session, sc, s, {5.0, 0.0}, {0, 0}, 3.0, failed), 0.0);
}

TEST(SpaceChargeDensity2d, TooSmallRadiusIsReportedWithoutEndingTheNextRun) {
  testing::RecordingUserInterface ui;
  Session session(ui);
  SpaceChargeState2d sc = one_tube(5.0, -5.0, 5.0, 5.0, 1e-9, 0.1);
  sc.tubes.range_thickness = {0.05, -1.0};
  DensitySettings2d s;
  s.use_tubes = true;
  s.size_option = 1;
  bool failed = false;
  EXPECT_EQ(SPACE_CHARGE_DENSITY(session, sc, s, {5.0, 0.0}, {0, 0}, 0.01, failed), 0.0);
  EXPECT_TRUE(failed);
  EXPECT_EQ(session.flags.abort_run, 0);
  EXPECT_NE(ui.error_text().find("must be greater than the minimum tube thickness,  5.00E-02"), std::string::npos)
      << ui.error_text();
}

TEST(SpaceChargeDensity2d, CellsOverTheirVolume) {
  testing::RecordingUserInterface ui;
  Session session(ui);
  SpaceChargeState2d sc;
  const double h = 0.5;
  sc.mesh.spacing = h;
  sc.mesh.origin = {0.0, 0.0};
  sc.mesh.extent = {8, 2};
  sc.mesh.cell_centroid = {{0.25, 0.25}, {0.3, 0.75}, {3.2, 0.25}};
  sc.run.charge = {1.0e-12, 2.0e-12, 3.0e-12};
  sc.mesh.cell_count = 2;
  DensitySettings2d s;
  bool failed = false;
  EXPECT_NEAR(SPACE_CHARGE_DENSITY(session, sc, s, {-0.2, 0.6}, {0, 0}, 1.0, failed),
              2.0e-12 / (h * h * h * 3.14159) * 1.0e6, 1e-15);
  EXPECT_NEAR(SPACE_CHARGE_DENSITY(session, sc, s, {3.1, 0.4}, {0, 0}, 1.0, failed),
              3.0e-12 / (h * h * 3.2 * 6.28318) * 1.0e6, 1e-15);
  EXPECT_EQ(SPACE_CHARGE_DENSITY(session, sc, s, {40.0, 0.4}, {0, 0}, 1.0, failed), 0.0);
  EXPECT_EQ(SPACE_CHARGE_DENSITY(session, sc, s, {1.1, 0.4}, {0, 0}, 1.0, failed), 0.0);
  s.geometry_kind = 'p';
  EXPECT_NEAR(SPACE_CHARGE_DENSITY(session, sc, s, {3.1, -0.4}, {0, 1}, 1.0, failed), 3.0e-12 / (h * h) * 1.0e6,
              1e-15);
}

TEST(SpaceChargeDensity2d, RegionReport) {
  tyx::testing::ScratchDir dir;
  Session session;
  std::string info;
  session.units.attach_sink(channel::info_box, [&](std::string_view r) {
    info += r;
    info += '\n';
  });
  const std::string path = (dir.path / "rays.out").string();
  session.units.open(channel::ray_output, path, {.status = fio::OpenStatus::replace});
  SpaceChargeState2d sc;
  sc.mesh.spacing = 0.5;
  sc.mesh.cell_centroid = {{0.0, 0.25}, {1.0, 0.75}, {3.0, 0.25}};
  sc.run.charge = {1.0e-12, 3.0e-12, 5.0e-12};
  sc.mesh.cell_count = 2;
  sc.run.density_limits = {{{0.0, 1.0}, {0.0, 1.0}}};  // the edge cell counts
  DensityReport2d r;
  SPCH_DENSITY(session, sc, r, 1, 0);
  // 4e-12 x 1e6 / (pi x 1 x 1) with pi as 3.14159.
  EXPECT_NE(info.find("in r and z respectively:"), std::string::npos) << info;
  EXPECT_NE(info.find("approximately\n  1.27E-06 Coulomb per metre cubed"), std::string::npos) << info;
  EXPECT_EQ(info.find("2.5000E-01    "), std::string::npos) << info;  // the cell list is not in the box
  session.units.flush(channel::ray_output);
  const std::string out = tyx::testing::file_text(path);
  // 3e-12 x 1e6 / (h^2 x 1.0 x 6.28318).
  EXPECT_NE(out.find("  1.0000E+00  7.5000E-01    1.91E-06"), std::string::npos) << out;
  EXPECT_EQ(out.find("3.0000E+00"), std::string::npos) << out;
  // A region of no width: 1.0e10; mode not 0: the average alone.
  info.clear();
  sc.run.density_limits = {{{0.0, 0.0}, {0.0, 1.0}}};
  SPCH_DENSITY(session, sc, r, 1, 1);
  EXPECT_EQ(info.find("Information on the space charge density"), std::string::npos) << info;
  EXPECT_NE(info.find("  1.00E+10 Coulomb per metre cubed"), std::string::npos) << info;
  session.units.close_all();
}

}  // namespace
}  // namespace tyx::run2d
