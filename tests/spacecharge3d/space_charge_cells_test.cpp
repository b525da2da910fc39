// Mesh cells (the coded address, the search, the split of a step among the
// cells it crosses), the beam radius and the reflection of the rays in the
// symmetry planes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "spacecharge3d/space_charge.hpp"
#include "spacecharge3d/space_charge_internal.hpp"
#include "tests/spacecharge3d/space_charge_test_support.hpp"
#include "tests/support/recording_ui.hpp"

namespace tyx::space_charge_testing {
namespace {

SpaceChargeMesh mesh_of(double h, const Vec3& origin) {
  SpaceChargeMesh m;
  m.cell_size = h;
  m.mesh_origin = {origin.x, origin.y, origin.z};
  m.reset();
  return m;
}

Vec3 piece_point(const SpaceChargeMesh& m, const DepositPieces& p, int i) {
  const auto& k = p.piece_cells[static_cast<std::size_t>(i)];
  const Vec3& o = p.piece_offsets[static_cast<std::size_t>(i)];
  return {m.mesh_origin[0] + m.cell_size * k[0] + o.x, m.mesh_origin[1] + m.cell_size * k[1] + o.y,
          m.mesh_origin[2] + m.cell_size * k[2] + o.z};
}

TEST(SpaceChargeCells, StepIsSplitAmongTheCellsItCrosses) {
  Session session;
  const double h = 0.5;
  SpaceChargeMesh m = mesh_of(h, {-1.0, -1.0, -1.0});
  DepositPieces p;
  int n = 0;
  const double dq = 3.2e-12;
  // Inside one cell: one piece at the midpoint.
  DEPOSIT_CHARGE(session, m, dq, {-0.9, -0.8, -0.7}, {-0.7, -0.6, -0.6}, n, p);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(p.piece_charges[0], dq);
  EXPECT_NEAR(distance(piece_point(m, p, 0), Vec3{-0.8, -0.7, -0.65}), 0.0, 1e-12);
  // Along x from half a cell through three faces: 0.5, 1, 1 and 0.7 cells.
  DEPOSIT_CHARGE(session, m, dq, {-1.0 + 0.5 * h, -0.8, -0.8}, {-1.0 + 3.7 * h, -0.8, -0.8}, n, p);
  ASSERT_EQ(n, 4);
  const double expected[] = {0.5, 1.0, 1.0, 0.7};
  double sum = 0.0;
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(p.piece_charges[static_cast<std::size_t>(i)], dq * expected[i] / 3.2, 1e-24) << i;
    EXPECT_EQ(p.piece_cells[static_cast<std::size_t>(i)][0], i);
    sum += p.piece_charges[static_cast<std::size_t>(i)];
  }
  EXPECT_NEAR(sum, dq, 1e-25);
  // Ending exactly on a face while moving up: one piece.
  DEPOSIT_CHARGE(session, m, dq, {-1.0 + 0.5 * h, -0.8, -0.8}, {-1.0 + h, -0.8, -0.8}, n, p);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(p.piece_charges[0], dq);
}

TEST(SpaceChargeCells, RandomStepsShareTheirWholeChargeAmongNeighbouringCells) {
  Session session;
  const double h = 0.3;
  SpaceChargeMesh m = mesh_of(h, {0.0, 0.0, 0.0});
  DepositPieces p;
  std::mt19937 g(7);
  std::uniform_real_distribution<double> pos(-2.0, 2.0);
  std::uniform_real_distribution<double> len(-1.5, 1.5);
  for (int trial = 0; trial < 500; ++trial) {
    const Vec3 a{pos(g), pos(g), pos(g)};
    Vec3 b = a + Vec3{len(g), len(g), len(g)};
    if (trial % 5 == 0) b.y = a.y;  // a step in a plane of the mesh
    const double dq = 1.0e-12;
    int n = 0;
    DEPOSIT_CHARGE(session, m, dq, a, b, n, p);
    ASSERT_GE(n, 1);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
      const std::size_t I = static_cast<std::size_t>(i);
      EXPECT_GE(p.piece_charges[I], -1e-24) << trial;
      sum += p.piece_charges[I];
      // The midpoint lies inside its cell.
      for (int j = 0; j < 3; ++j) {
        EXPECT_GE(p.piece_offsets[I][j], 0.02 * h - 1e-12);
        EXPECT_LE(p.piece_offsets[I][j], 0.98 * h + 1e-12);
      }
      if (i > 0) {
        int moved = 0;
        for (int j = 0; j < 3; ++j) moved += std::abs(p.piece_cells[I][static_cast<std::size_t>(j)] - p.piece_cells[I - 1][static_cast<std::size_t>(j)]);
        EXPECT_EQ(moved, 1) << trial << " piece " << i;
      }
    }
    EXPECT_NEAR(sum, dq, 1e-9 * dq) << trial;
  }
}

TEST(SpaceChargeCells, CodedAddressesGrowTheMeshAndKeepTheirOrder) {
  Session session;
  const double h = 1.0;
  SpaceChargeMesh m = mesh_of(h, {0.0, 0.0, 0.0});
  // 5e-11 mm below a face belongs to the upper cell.
  const int c1 = INTEGERPOSN_SC(session, m, 1.0 - 5.0e-11, 0.5, 0.5);
  EXPECT_EQ(m.mesh_extent[0], 2);
  EXPECT_EQ(c1, 1 * m.mesh_extent[1] * m.mesh_extent[2]);
  // Negative indices grow the mesh downwards; the order of codes is kept.
  const int up = INTEGERPOSN_SC(session, m, 1.5, 0.5, 0.5);
  const int down = INTEGERPOSN_SC(session, m, -2.5, 0.5, 0.5);
  EXPECT_EQ(m.mesh_offset[0], 3);
  EXPECT_EQ(m.mesh_extent[0], 5);
  EXPECT_LT(down, INTEGERPOSN_SC(session, m, 1.5, 0.5, 0.5));
  EXPECT_GT(INTEGERPOSN_SC(session, m, 1.5, 0.5, 0.5), up);  // recoded with the wider extent
  // The first query of a fresh mesh finds the origin's cell at 0.
  SpaceChargeMesh fresh = mesh_of(h, {0.0, 0.0, 0.0});
  int found = -1;
  int index = -1;
  FINDADDRESS_SC(session, fresh, {0.3, 0.3, 0.3}, found, index);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(index, 0);
  // A frozen mesh reports a point outside and stays as it was.
  fresh.mesh_frozen = 1;
  found = -1;
  FINDADDRESS_SC(session, fresh, {5.0, 0.3, 0.3}, found, index);
  EXPECT_EQ(fresh.point_outside, 1);
  EXPECT_EQ(found, -1);
  EXPECT_EQ(fresh.mesh_extent, (std::array<int, 3>{1, 1, 1}));
}

TEST(SpaceChargeCells, SearchFindsEveryCellOfASortedTableAndTheInsertionPlaceOfOthers) {
  Session session;
  SpaceChargeMesh m = mesh_of(1.0, {0.0, 0.0, 0.0});
  // Cells at x = 0, 2, 4, ... along a line, y = z = 0.5.
  m.cell_points.clear();
  m.space_charges.clear();
  for (int i = 0; i < 40; ++i) {
    m.cell_points.push_back({2.0 * i + 0.5, 0.5, 0.5});
    m.space_charges.push_back(1.0);
    INTEGERPOSN_SC(session, m, 2.0 * i + 0.5, 0.5, 0.5);
  }
  m.highest_cell = 39;
  for (int i = 0; i < 40; ++i) {
    int found = 0;
    int index = 0;
    FINDADDRESS_SC(session, m, {2.0 * i + 0.7, 0.2, 0.9}, found, index);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(index, i);
    FINDADDRESS_SC(session, m, {2.0 * i + 1.5, 0.5, 0.5}, found, index);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(index, i + 1);
  }
  int found = 1;
  int index = 0;
  FINDADDRESS_SC(session, m, {-3.0, 0.5, 0.5}, found, index);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(index, 0);
}

TEST(SpaceChargeCells, TooWideAMeshStopsTheRun) {
  tyx::testing::RecordingUserInterface ui;
  Session session(ui);
  SpaceChargeMesh m = mesh_of(1.0e-3, {0.0, 0.0, 0.0});
  EXPECT_THROW(INTEGERPOSN_SC(session, m, 40.0, 0.0, 0.0), RunAborted);
  EXPECT_NE(ui.error_text().find("The number of mesh points in direction 1 (1,2,3=x,y,z) is too large: 32768"),
            std::string::npos)
      << ui.error_text();
  SpaceChargeMesh wide = mesh_of(1.0, {0.0, 0.0, 0.0});
  INTEGERPOSN_SC(session, wide, 30000.0, 0.0, 0.0);
  INTEGERPOSN_SC(session, wide, 0.0, 30000.0, 0.0);
  EXPECT_THROW(INTEGERPOSN_SC(session, wide, 0.0, 0.0, 30000.0), RunAborted);
  EXPECT_NE(ui.error_text(1).find("exceed the maximum possible integer, 2**30"), std::string::npos);
}

// ---- beam radius ---------------------------------------------------------------

RayStartData parallel_beam(const std::vector<std::array<double, 2>>& disc, double z0, double z1, int steps) {
  RayStartData d;
  for (const auto& p : disc) {
    for (int s = 0; s <= steps; ++s) d.add_point({p[0], p[1], z0 + (z1 - z0) * s / steps, 0.0, 0.0, 0.0, 1.0e6});
    d.end_ray();
  }
  return d;
}

TEST(BeamRadius, UniformDiscOfRadiusTwoHasRadiusTwo) {
  const auto disc = disc_points(2000, 2.0);
  const RayStartData d = parallel_beam(disc, 0.0, 10.0, 7);
  const std::span<const int> ends(d.last_point);
  EXPECT_NEAR(BEAM_RADIUS(4.3, d, 1.0, d.ray_count, ends, 1), 2.0, 0.01);
  double largest = 0.0;
  for (const auto& p : disc) largest = std::max(largest, std::hypot(p[0], p[1]));
  EXPECT_DOUBLE_EQ(BEAM_RADIUS(4.3, d, 1.0, d.ray_count, ends, 2), largest);
  EXPECT_EQ(BEAM_RADIUS(12.0, d, 1.0, d.ray_count, ends, 1), 0.0);
  // The index of the steps by z gives the same values, bit for bit.
  const tyx::BeamRadiusIndex index(d, d.ray_count, ends);
  for (double z : {0.0, 1.0, 4.3, 9.99, 10.0, -1.0}) {
    for (int mode : {1, 2}) {
      EXPECT_EQ(index.radius(z, 1.0, mode), BEAM_RADIUS(z, d, 1.0, d.ray_count, ends, mode)) << z;
    }
  }
  // A step lying in the plane is not counted.
  RayStartData flat;
  flat.add_point({1.0, 0.0, 5.0, 0, 0, 0, 0});
  flat.add_point({3.0, 0.0, 5.0, 0, 0, 0, 0});
  flat.end_ray();
  EXPECT_EQ(BEAM_RADIUS(5.0, flat, 1.0, 1, std::span<const int>(flat.last_point), 2), 0.0);
}

// ---- reflections ----------------------------------------------------------------

class CountingDrawing : public DrawingWindows {
 public:
  bool SELECT_WINDOW(int w) override {
    window = w;
    return true;
  }
  void DRAW_LINE(double, double, double, double, int colour) override {
    ++lines[static_cast<std::size_t>(window)];
    EXPECT_EQ(colour, 15);
  }
  void SETUP3VIEW(const std::array<double, 6>&) override {}
  void SEGPLOT(int, int, int) override {}
  int window = 0;
  std::array<int, 4> lines{};
};

TEST(RayReflection, ImagesFollowTheStoredRaysInThePlaneOrder) {
  Session session;
  RayPassState pass;
  RayStartData d;
  // Two rays of 3 points each.
  for (int r = 0; r < 2; ++r) {
    for (int s = 0; s < 3; ++s) d.add_point({1.0 + r, 2.0, 3.0 + s, 0.1 * s, 10.0, 20.0, 30.0});
    d.end_ray();
  }
  pass.set_ray_count = 2;
  for (int k = 1; k <= 6; ++k) {
    pass.final_ray_values(k, 1) = k;
    pass.final_ray_values(k, 2) = 10 + k;
  }
  CountingDrawing drawing;
  ReflectionRecords r{.pass = pass, .points = d, .drawing = drawing};
  r.view_projection = {0, 1, 0, 0};  // the XY view only
  // x = 0 and z = 0: four copies of every ray, the images behind the rays.
  REFLECT_IN_SYM(session, r, {1, 0, 1, 0}, {0.0, 0.0, 1.0});
  EXPECT_EQ(pass.deposit_ray_count, 8);
  EXPECT_EQ(d.point_count(), 24);
  EXPECT_EQ(drawing.lines[2], 8 * 2);
  EXPECT_EQ(drawing.lines[1], 0);
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(pass.deposit_ray_ends(i), 3 * i);
  // Order: identity, z image, x image, both (x outermost).
  EXPECT_EQ(d.value(7, ray_point::z), -3.0);   // ray 1, z image
  EXPECT_EQ(d.value(7, ray_point::x), 1.0);
  EXPECT_EQ(d.value(13, ray_point::x), -1.0);  // ray 1, x image
  EXPECT_EQ(d.value(13, ray_point::vx), -10.0);
  EXPECT_EQ(d.value(19, ray_point::z), -3.0);  // both
  EXPECT_EQ(d.value(19, ray_point::x), -1.0);
  // The test plane z = d: the x image is reflected, the z image is not.
  EXPECT_EQ(pass.final_ray_values(3, 3), 3.0);   // z image of ray 1 keeps z
  EXPECT_EQ(pass.final_ray_values(1, 5), -1.0);  // x image of ray 1
  EXPECT_EQ(pass.final_ray_values(4, 5), -4.0);
  EXPECT_EQ(pass.set_ray_count, 2);
  EXPECT_EQ(d.last_point, (std::vector<int>{3, 6}));

  // x = y: (1, 2, 3) -> (2, 1, 3); with x = 0 as well the image with both
  // planes is (2, -1, 3).
  RayStartData one;
  const std::array<double, ray_point::values> only{1.0, 2.0, 3.0, 0.0, 1.0, 2.0, 3.0};
  one.points.assign(only.begin(), only.end());
  one.end_ray();
  RayPassState p1;
  p1.set_ray_count = 1;
  ReflectionRecords r1{.pass = p1, .points = one, .drawing = drawing};
  REFLECT_IN_SYM(session, r1, {1, 0, 0, 1}, {0.0, 0.0, 1.0});
  ASSERT_EQ(one.point_count(), 4);
  EXPECT_EQ((std::array<double, 3>{one.value(2, 1), one.value(2, 2), one.value(2, 3)}), (std::array<double, 3>{2.0, 1.0, 3.0}));
  EXPECT_EQ((std::array<double, 3>{one.value(4, 1), one.value(4, 2), one.value(4, 3)}), (std::array<double, 3>{2.0, -1.0, 3.0}));
  EXPECT_EQ(one.value(4, ray_point::vx), 2.0);
  EXPECT_EQ(one.value(4, ray_point::vy), -1.0);
}

TEST(RayReflection, FullStoreStopsStoringButNotDrawing) {
  Session session;
  RayPassState pass;
  pass.stored_point_capacity = 8;
  RayStartData d;
  for (int r = 0; r < 2; ++r) {
    for (int s = 0; s < 3; ++s) d.add_point({1.0 + r, 2.0, 3.0 + s, 0.0, 0.0, 0.0, 0.0});
    d.end_ray();
  }
  pass.set_ray_count = 2;
  CountingDrawing drawing;
  ReflectionRecords r{.pass = pass, .points = d, .drawing = drawing};
  r.view_projection = {0, 0, 0, 1};
  REFLECT_IN_SYM(session, r, {1, 0, 0, 0}, {0.0, 0.0, 1.0});
  EXPECT_EQ(pass.store_points, 0);
  EXPECT_EQ(pass.deposit_ray_count, 2);  // the image rays were not stored whole
  EXPECT_EQ(d.point_count(), 8);
  EXPECT_EQ(drawing.lines[1] + drawing.lines[2] + drawing.lines[3], 3 * 4 * 2);
}

}  // namespace
}  // namespace tyx::space_charge_testing
