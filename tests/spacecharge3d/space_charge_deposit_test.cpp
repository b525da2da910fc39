// The deposit of a pass: the option lines and their checks, the end of the
// iterations, the rays that are deposited and those that stop the run, the
// charge of a beam in cells and in tubes, and the save block.
#include <gtest/gtest.h>

#include <cmath>

#include "spacecharge3d/space_charge.hpp"
#include "tests/spacecharge3d/space_charge_test_support.hpp"
#include "tests/support/recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::space_charge_testing {
namespace {

struct DepositFixture {
  tyx::testing::ScratchDir dir;
  tyx::testing::RecordingUserInterface ui;
  Session session{ui};
  SpaceChargeState sc;
  RayPassState pass;
  RayStartData points;
  DepositPieces pieces;
  int pass_count = 0;
  std::array<int, 4> S{0, 0, 0, 0};
  std::array<int, 4> planes{0, 0, 0, 0};
  double A = 0.0;
  double B = 0.0;
  int finish = 0;
  std::vector<double> charges = std::vector<double>(100, 0.0);

  DepositFixture(int tubes) {
    sc.run.space_charge_on = 1;
    sc.run.tube_method = tubes;
    sc.field.field_inaccuracy = 3.0e-4;
    pass.input_unit = channel::input_data;
  }
  ~DepositFixture() { session.units.close_all(); }

  void input(const std::string& text) {
    const std::string path = (dir.path / "input.dat").string();
    tyx::testing::make_file(path, text);
    session.units.close(channel::input_data);
    session.units.open(channel::input_data, path, {.status = fio::OpenStatus::old});
  }
  std::string next_line() {
    std::string r;
    if (session.units.read_record(channel::input_data, r) != fio::IoStat::ok) return "(end of file)";
    return r;
  }
  // A straight ray from a to b in `steps` steps of dt ms each, current I mA.
  void ray(const Vec3& a, const Vec3& b, int steps, double dt, double I) {
    for (int s = 0; s <= steps; ++s) {
      const Vec3 p = a + (b - a) * (static_cast<double>(s) / steps);
      const Vec3 v = (b - a) / (steps * dt * 1.0e-3) * 1.0e-3;  // m/s
      points.add_point({p.x, p.y, p.z, s * dt, v.x, v.y, v.z});
    }
    points.end_ray();
    ++pass.set_ray_count;
    pass.ray_currents(1, pass.set_ray_count) = I;
    pass.ray_currents(2, pass.set_ray_count) = I;
    pass.ray_source_table(1, pass.set_ray_count) = a.x;
    pass.ray_source_table(2, pass.set_ray_count) = a.y;
    pass.ray_source_table(3, pass.set_ray_count) = a.z;
  }
  SpaceChargeDepositCall call() {
    return SpaceChargeDepositCall{.pass_count = pass_count,
                                  .ray_symmetries = S,
                                  .pass = pass,
                                  .points = points,
                                  .segment_count = 10,
                                  .segment_charges = charges,
                                  .pieces = pieces,
                                  .cathode_total = A,
                                  .previous_cathode_total = B,
                                  .finish = finish,
                                  .reflection_planes = planes};
  }
  bool deposit() {
    SpaceChargeDepositCall c = call();
    try {
      ADD_SPACECHARGE(session, sc, c);
    } catch (const RunAborted&) {
      return false;
    }
    return true;
  }
  bool deposit(SpaceChargeDepositCall& c) {
    try {
      ADD_SPACECHARGE(session, sc, c);
    } catch (const RunAborted&) {
      return false;
    }
    return true;
  }
};

double total_charge(const SpaceChargeState& sc) {
  double q = 0.0;
  const int first = sc.run.tube_method == 1 ? 1 : 0;
  for (int i = first; i <= sc.mesh.highest_cell; ++i) q += sc.mesh.space_charges[static_cast<std::size_t>(i)];
  return q;
}

TEST(SpaceChargeDeposit, RunWithoutSpaceChargeReadsNothing) {
  DepositFixture f(1);
  f.sc.run.space_charge_on = 0;
  f.input("0.5\nnext\n");
  f.ray({0, 0, 0}, {0, 0, 10}, 5, 1e-6, -1.0);
  ASSERT_TRUE(f.deposit());
  EXPECT_EQ(f.next_line(), "0.5");
  EXPECT_EQ(f.sc.run.tube_count, 0);
}

TEST(SpaceChargeDeposit, RaysBecomeTubesCarryingTheirCurrentTimesTheirTime) {
  DepositFixture f(1);
  f.input("0.5       tube diameter\nstart of next set\n");
  f.ray({0, 0, 0}, {0, 0, 10}, 5, 1e-6, -2.0);
  f.ray({1, 0, 0}, {1, 0, 10}, 1, 1e-6, -2.0);  // one step
  f.ray({2, 0, 0}, {2, 0, 0}, 0, 1e-6, -2.0);   // one stored point: nothing
  ASSERT_TRUE(f.deposit()) << f.ui.error_text();
  EXPECT_EQ(f.sc.run.tube_count, 6);
  EXPECT_EQ(f.sc.mesh.highest_cell, 6);
  EXPECT_EQ(f.sc.mesh.cell_size, 0.5);
  EXPECT_EQ(f.sc.run.averaging_radius, 1.5);
  EXPECT_EQ(f.sc.run.averaging_diameter, 3.0);
  // 2 mA for 6 steps of 1e-6 ms: 1.2e-8 (coulomb x 1000).
  EXPECT_NEAR(total_charge(f.sc), -2.0 * 6e-6 * 0.001, 1e-20);
  EXPECT_EQ(f.sc.tubes.ray_of(6), 2);
  EXPECT_EQ(f.sc.tubes.value(1, tube::radius), 0.25);
  EXPECT_EQ(f.sc.rays.ray_first_points[0], 3);
  EXPECT_EQ(f.sc.rays.ray_first_points[2], 7);
  EXPECT_EQ(f.sc.rays.tube_ray_last[2], 8);
  // No iteration under way and a set follows: the file is two lines back.
  EXPECT_EQ(f.finish, 0);
  EXPECT_EQ(f.next_line(), "0.5       tube diameter");
  // The field of the deposit is in force.
  EXPECT_LT(SPCH_V(f.sc, {0.0, 3.0, 5.0}, {0, 0, 0, 0}), 0.0);
}

TEST(SpaceChargeDeposit, FinishLineEndsTheIterationsAndStaysToBeRead) {
  DepositFixture f(1);
  f.input("0.5\nfinish of space-charge iterations\n");
  f.ray({0, 0, 0}, {0, 0, 10}, 5, 1e-6, -2.0);
  ASSERT_TRUE(f.deposit());
  EXPECT_EQ(f.finish, 1);
  EXPECT_EQ(f.next_line(), "finish of space-charge iterations");
  // The end of the file ends them too; a pass that ends an iteration sets
  // last_pass to 0.
  DepositFixture g(1);
  g.input("0.5\n");
  g.ray({0, 0, 0}, {0, 0, 10}, 5, 1e-6, -2.0);
  ASSERT_TRUE(g.deposit());
  EXPECT_EQ(g.finish, 1);
  DepositFixture h(1);
  h.input("0.5\n");
  h.pass.last_pass = 0;
  h.ray({0, 0, 0}, {0, 0, 10}, 5, 1e-6, -2.0);
  ASSERT_TRUE(h.deposit());
  EXPECT_EQ(h.pass.last_pass, 0);
  EXPECT_EQ(h.finish, 0);
}

TEST(SpaceChargeDeposit, OptionLinesAreCheckedAsTheyAreRead) {
  struct Case {
    int tubes;
    std::array<int, 4> S;
    std::string text;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {0, {0, 0, 0, 0}, "0.5        qx\n0 1\n0 1\n0 1\nnext\nnext\n", ""},
      {1, {0, 0, 0, 0}, "0.5        qx\n0 1\n0 1\n0 1\nnext\n", "Cannot output space-charge density information with"},
      {0, {1, 0, 0, 0}, "0.5        qx\n-1 1\n0 1\n0 1\nnext\n", "Coordinate limits for space-charge density"},
      {0, {0, 0, 0, 1}, "0.5        qx\n0 1\n0.5 1\n0 1\nnext\n", "information are not in the minimum sector."},
      {0, {0, 0, 0, 0}, "0.5        qx\n2 1\n0 1\n0 1\nnext\n", "are inconsistent -search for charge density in Help."},
      {0, {0, 0, 1, 0}, "0.5        qr\n0 1\n-1 1\nnext\n", "information are not in the minimum sector."},
      {0, {0, 0, 0, 0}, "0.5        qr\n-1 1\n0 1\nnext\n", "are inconsistent"},
      {0, {-1, 0, 0, 0}, "0.5\nnext\n", "Cannot have negative voltage reflection in a"},
      {0, {0, 0, 0, 0}, "x.5\nnext\n", "The following line in the input data file has a format error:"},
  };
  for (const Case& c : cases) {
    DepositFixture f(c.tubes);
    f.S = c.S;
    f.input(c.text);
    f.ray({0.1, 0.1, 0.1}, {0.1, 0.1, 10}, 5, 1e-6, -2.0);
    const bool ok = f.deposit();
    if (c.error.empty()) {
      EXPECT_TRUE(ok) << c.text << f.ui.error_text();
      EXPECT_EQ(f.sc.tubes.density_shape, 'x');
      EXPECT_EQ(f.sc.tubes.density_limits[1][2], 1.0);
    } else {
      EXPECT_FALSE(ok) << c.text;
      EXPECT_NE(f.ui.error_text().find(c.error), std::string::npos) << c.text << f.ui.error_text();
    }
  }
}

TEST(SpaceChargeDeposit, SmallestRegionDiameterIsComparedWithTheBound) {
  // zw with region diameters 2, 0 and -1 and a first value 3: the smallest
  // is 2, below 1e-8 of a reference length of 2.5e8 mm.
  for (double reference : {2.5e8, 1.5e8}) {
    DepositFixture f(1);
    f.sc.run.diameter_change = 1;
    f.input("3\n2\n0\n-1\nnext\n");
    f.ray({0, 0, 0}, {0, 0, 10}, 5, 1e-6, -2.0);
    SpaceChargeDepositCall c = f.call();
    c.general_reference_length = reference;
    c.tube_context.step_region_count = 3;
    c.tube_context.step_region_letter = 'z';
    c.tube_context.region_lower = {0.0, 100.0, 100.0};
    c.tube_context.region_upper = {4.0, 200.0, 200.0};
    const bool ok = f.deposit(c);
    EXPECT_EQ(ok, reference < 2.0e8) << reference;
    if (!ok) {
      EXPECT_NE(f.ui.error_text().find("Radius of ray space-charge tubes is too small,   2.00E+00"), std::string::npos)
          << f.ui.error_text();
    } else {
      // Tubes with their midpoint inside region 1 (0 < z < 4) get its diameter.
      EXPECT_EQ(f.sc.tubes.value(1, tube::radius), 1.0);
      EXPECT_EQ(f.sc.tubes.value(5, tube::radius), 1.5);
    }
  }
}

TEST(SpaceChargeDeposit, PassThatLostPointsStopsTheRun) {
  DepositFixture f(1);
  f.input("0.5\nnext\n");
  f.ray({0, 0, 0}, {0, 0, 10}, 5, 1e-6, -2.0);
  f.pass.store_points = 0;  // the tracer stopped storing
  EXPECT_FALSE(f.deposit());
  EXPECT_NE(f.ui.error_text().find("Number of rays steps exceeds the maximum allowed,   50000"), std::string::npos)
      << f.ui.error_text();
  // A ray whose last point is the last entry of the store.
  DepositFixture g(1);
  g.input("0.5\nnext\n");
  g.pass.stored_point_capacity = 6;
  g.ray({0, 0, 0}, {0, 0, 10}, 5, 1e-6, -2.0);
  EXPECT_FALSE(g.deposit());
  EXPECT_NE(g.ui.error_text().find("so space-charge data cannot be saved."), std::string::npos);
}

TEST(SpaceChargeDeposit, BeamInCellsKeepsItsChargeAndHasTheFieldOfGaussLaw) {
  DepositFixture f(0);
  f.input("0.4\nnext\n");
  const auto disc = disc_points(2400, 2.0);
  const double length = 40.0;
  const double dt = 1.0e-6;
  const int steps = 10;
  const double I = 1.0;
  for (const auto& p : disc) f.ray({p[0], p[1], 0.0}, {p[0], p[1], length}, steps, dt, I / disc.size());
  ASSERT_TRUE(f.deposit()) << f.ui.error_text();
  // The whole charge, I x t.
  EXPECT_NEAR(total_charge(f.sc), I * steps * dt * 0.001, 1e-12 * I * steps * dt * 0.001);
  // Sorted, distinct cells, each point inside its cell.
  const double h = f.sc.mesh.cell_size;
  for (int i = 1; i <= f.sc.mesh.highest_cell; ++i) {
    const Vec3& a = f.sc.mesh.cell_points[static_cast<std::size_t>(i - 1)];
    const Vec3& b = f.sc.mesh.cell_points[static_cast<std::size_t>(i)];
    auto idx = [&](const Vec3& p) {
      std::array<int, 3> k{};
      for (int j = 0; j < 3; ++j) k[static_cast<std::size_t>(j)] = static_cast<int>(std::floor((p[j] - f.sc.mesh.mesh_origin[static_cast<std::size_t>(j)] + 1e-10) / h));
      return k;
    };
    ASSERT_LT(idx(a), idx(b)) << i;
  }
  // Every cell is found where it is.
  for (int i = 0; i <= f.sc.mesh.highest_cell; i += 97) {
    int found = 0;
    int index = 0;
    FINDADDRESS_SC(f.session, f.sc.mesh, f.sc.mesh.cell_points[static_cast<std::size_t>(i)], found, index);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(index, i);
  }
  // lambda = I dt steps / length: inside E_r = 2 k lambda r / b^2.
  const double lambda = I * dt * 0.001 * steps / length;
  const double zm = 0.5 * length;
  for (double r : {0.4, 0.8, 1.2, 1.6}) {
    const Vec3 P{f.sc.mesh.mesh_origin[0] + std::round((r - f.sc.mesh.mesh_origin[0]) / h) * h, 0.0, zm};
    const Vec3 E = SPCH_E(f.sc, P, {0, 0, 0, 0}, 1);
    const double expected = 2.0 * k_coulomb * lambda * P.x / 4.0;
    EXPECT_NEAR(E.x / expected, 1.0, 0.02) << r;
  }
  const Vec3 E = SPCH_E(f.sc, {0.0, 5.0, zm}, {0, 0, 0, 0}, 1);
  const double outside = 2.0 * k_coulomb * lambda / 5.0 * 0.5 * length / std::sqrt(25.0 + 0.25 * length * length);
  EXPECT_NEAR(E.y / outside, 1.0, 0.01);
}

TEST(SpaceChargeDeposit, CellsAreFoldedIntoTheMinimumSector) {
  // A ray in x > 0 with the x = 0 plane in use: the origin sits on the
  // plane, and the charge of a ray crossing x = 0 is folded onto x >= 0.
  DepositFixture f(0);
  f.S = {1, 0, 0, 0};
  f.input("0.5\nnext\n");
  f.ray({-1.2, 0.3, 0.3}, {1.3, 0.3, 0.3}, 4, 1e-6, 1.0);
  ASSERT_TRUE(f.deposit()) << f.ui.error_text();
  EXPECT_EQ(f.sc.mesh.mesh_origin[0], 1.5);  // |trunc(-1.2 / 0.5 - 1) x 0.5|
  for (int i = 0; i <= f.sc.mesh.highest_cell; ++i) EXPECT_GE(f.sc.mesh.cell_points[static_cast<std::size_t>(i)].x, 0.0);
  EXPECT_NEAR(total_charge(f.sc), 4e-6 * 0.001, 1e-18);
  // The image rays were appended for the other users of the store.
  EXPECT_EQ(f.pass.deposit_ray_count, 2);
}

TEST(SpaceChargeDeposit, SaveBlockListsTheSpaceChargeInItsOrder) {
  DepositFixture f(1);
  f.input("0.5\nnext\n");
  f.ray({0, 0, 0}, {0, 0, 2}, 2, 1e-6, -2.0);
  ASSERT_TRUE(f.deposit());
  const std::vector<double> charges{1.0, 2.0};
  const std::vector<int> ends{3};
  const std::vector<double> v = space_charge_save_block(f.sc, charges, 2, 1, ends);
  ASSERT_EQ(v.size(), 1u + 2u + 1u + 1u + 1u + 2u + 2u + 23u * 2u + 4u);
  EXPECT_EQ(v[0], -1.0);
  EXPECT_EQ(v[1], 1.0);
  EXPECT_EQ(v[3], 1.0);   // tubes
  EXPECT_EQ(v[4], 2.1);   // count + 0.1
  EXPECT_EQ(v[5], 0.5);   // cell_size
  EXPECT_EQ(v[8], 1.5);   // averaging_radius
  EXPECT_EQ(v[9], 3.0);   // averaging_diameter
  EXPECT_EQ(v[10], 0.0);  // element 1 of tube 1
  EXPECT_EQ(v[10 + 2 * 2], 0.0);  // element 3 (z) of tube 1
  EXPECT_EQ(v[10 + 2 * 2 + 1], 1.0);  // element 3 of tube 2
  EXPECT_EQ(v[10 + 46], 3.1);  // the ray's last point + 0.1
}

}  // namespace
}  // namespace tyx::space_charge_testing

namespace tyx::space_charge_testing {
namespace {

// The save block values handed out one by one, as the reader of the Ray
// coordinates file hands them; reading past the end is a read fault.
struct BlockValues {
  struct PastTheEnd {};
  explicit BlockValues(std::vector<double> v) : values(std::move(v)) {}
  std::function<double()> next() {
    return [this] {
      if (at >= values.size()) throw PastTheEnd{};
      return values[at++];
    };
  }
  std::vector<double> values;
  std::size_t at = 0;
};

// A save block read back gives the space charge that was saved: the same
// potential and field at points near and far (where a deposit of charge Q
// is k Q / r), the same segment charges, counts and ray tables; then the
// whole block is consumed and nothing more.
TEST(SpaceChargeDeposit, SaveBlockReadsBackToTheSameSpaceCharge) {
  for (const int tubes : {1, 0}) {
    DepositFixture f(tubes);
    f.input("0.5\nnext\n");
    // Cells: the ray runs below the mesh origin in x, so the mesh has an offset.
    f.ray({0.1, 0.1, 0.1}, {-2.0, 0.3, 1.9}, 6, 1e-6, -2.0);
    f.ray({0.2, 0.0, 0.0}, {0.2, 0.0, 2.0}, 3, 1e-6, -1.0);
    ASSERT_TRUE(f.deposit()) << f.ui.error_text();
    const std::vector<double> charges{1.5e-9, -2.5e-9};
    const std::vector<int> ends{7, 11};
    BlockValues block(space_charge_save_block(f.sc, charges, 2, 2, ends));
    ASSERT_EQ(block.values[0], -1.0);
    block.at = 1;  // the reader has taken the marker

    SpaceChargeState back;
    back.field = f.sc.field;
    std::vector<double> segment_charges(5, 7.0);
    ASSERT_TRUE(read_space_charge_save_block(block.next(), 2, 2, back, segment_charges)) << tubes;
    EXPECT_EQ(block.at, block.values.size()) << tubes;
    EXPECT_EQ(segment_charges, (std::vector<double>{1.5e-9, -2.5e-9, 7.0, 7.0, 7.0}));
    EXPECT_EQ(back.run.space_charge_on, 1);
    EXPECT_EQ(back.run.tube_method, tubes);
    EXPECT_EQ(back.mesh.highest_cell, f.sc.mesh.highest_cell);
    EXPECT_EQ(back.mesh.cell_size, 0.5);
    EXPECT_EQ(back.mesh.space_charges, f.sc.mesh.space_charges);
    if (tubes == 1) {
      EXPECT_EQ(back.run.tube_count, 9);
      EXPECT_EQ(back.tubes.records, f.sc.tubes.records);
      EXPECT_EQ(back.run.averaging_radius, f.sc.run.averaging_radius);
      EXPECT_EQ(back.run.averaging_diameter, f.sc.run.averaging_diameter);
      EXPECT_EQ(back.rays.ray_first_points[0], 2);
      EXPECT_EQ(back.rays.ray_first_points[2], 8);
      EXPECT_EQ(back.rays.tube_ray_last[2], 11);
      ASSERT_EQ(back.rays.ray_start_points.size(), 2u);
      EXPECT_EQ(back.rays.ray_start_points[1], (Vec3{0.2, 0.0, 0.0}));
    } else {
      EXPECT_GT(f.sc.mesh.mesh_offset[0], 0);
      EXPECT_EQ(back.mesh.mesh_offset, f.sc.mesh.mesh_offset);
      EXPECT_EQ(back.mesh.mesh_extent, f.sc.mesh.mesh_extent);
      EXPECT_EQ(back.mesh.mesh_origin, f.sc.mesh.mesh_origin);
      EXPECT_EQ(back.mesh.cell_points, f.sc.mesh.cell_points);
      // The cells are found again where the deposit put them.
      int found = 0;
      int index = 0;
      FINDADDRESS_SC(f.session, back.mesh, back.mesh.cell_points[3], found, index);
      EXPECT_EQ(found, 1);
      EXPECT_EQ(index, 3);
    }
    const double Q = total_charge(f.sc);
    EXPECT_NEAR(Q, -(6e-6 * 2.0 + 3e-6 * 1.0) * 0.001, 1e-18);
    for (const Vec3& P : {Vec3{0.0, 0.0, 1.0}, Vec3{-1.0, 0.5, 1.0}, Vec3{3.0, -2.0, 0.5}, Vec3{0.0, 0.0, 400.0}}) {
      EXPECT_EQ(SPCH_V(back, P, {0, 0, 0, 0}), SPCH_V(f.sc, P, {0, 0, 0, 0})) << tubes;
      const Vec3 E = SPCH_E(back, P, {0, 0, 0, 0}, 1);
      const Vec3 E0 = SPCH_E(f.sc, P, {0, 0, 0, 0}, 1);
      EXPECT_EQ(E, E0) << tubes << " " << P.x << " " << P.z;
    }
    EXPECT_NEAR(SPCH_V(back, {0.0, 0.0, 400.0}, {0, 0, 0, 0}) / (space_charge::coulomb_factor * Q / 399.0), 1.0,
                1.0e-3);
  }
}

// Blocks that do not fit the layout are refused, without reading or
// allocating beyond what they claim; a short block is a read fault of the
// caller's reader.
TEST(SpaceChargeDeposit, DamagedSaveBlocksAreRefused) {
  DepositFixture f(1);
  f.input("0.5\nnext\n");
  f.ray({0, 0, 0}, {0, 0, 2}, 2, 1e-6, -2.0);
  ASSERT_TRUE(f.deposit());
  const std::vector<double> charges{1.0, 2.0};
  const std::vector<int> ends{3};
  const std::vector<double> good = space_charge_save_block(f.sc, charges, 2, 1, ends);
  ASSERT_EQ(good.size(), 60u);
  struct Case {
    const char* name;
    std::size_t at;
    double value;
  };
  const std::vector<Case> cases{
      {"a mode neither tubes nor cells", 3, 0.5},
      {"a count beyond the table", 4, 1.0e30},
      {"more tubes than the table holds", 4, 50001.1},
      {"a negative count", 4, -3.0},
      {"a cell size of zero", 5, 0.0},
      {"a charge that is not a number", 6, std::nan("")},
      {"an infinite tube value", 20, INFINITY},
      {"a ray end before the first point", 56, -1.9},
  };
  for (const Case& c : cases) {
    std::vector<double> v = good;
    v[c.at] = c.value;
    BlockValues block(v);
    block.at = 1;
    SpaceChargeState back;
    std::vector<double> segment_charges(2, 0.0);
    EXPECT_FALSE(read_space_charge_save_block(block.next(), 2, 1, back, segment_charges)) << c.name;
  }
  // A cell block whose mesh has no extent along an axis.
  DepositFixture cells(0);
  cells.input("0.5\nnext\n");
  cells.ray({0, 0, 0}, {0, 0, 2}, 2, 1e-6, -2.0);
  ASSERT_TRUE(cells.deposit());
  // A negative mesh offset is saved so that truncation gives it back.
  cells.sc.mesh.mesh_offset[1] = -2;
  std::vector<double> v = space_charge_save_block(cells.sc, charges, 2, 1, ends);
  {
    BlockValues negative(v);
    negative.at = 1;
    SpaceChargeState offset;
    std::vector<double> q(2, 0.0);
    ASSERT_TRUE(read_space_charge_save_block(negative.next(), 2, 1, offset, q));
    EXPECT_EQ(offset.mesh.mesh_offset[1], -2);
  }
  v[v.size() - 6] = 0.1;  // extent along x
  BlockValues block(v);
  block.at = 1;
  SpaceChargeState back;
  std::vector<double> segment_charges(2, 0.0);
  EXPECT_FALSE(read_space_charge_save_block(block.next(), 2, 1, back, segment_charges));
  // A short block: the reader's own read fault ends it.
  BlockValues short_block(std::vector<double>(good.begin(), good.begin() + 30));
  short_block.at = 1;
  EXPECT_THROW(read_space_charge_save_block(short_block.next(), 2, 1, back, segment_charges), BlockValues::PastTheEnd);
}

}  // namespace
}  // namespace tyx::space_charge_testing
