// The deposit of tyx2d's ray space charge: the split of steps among cells,
// the sorted cell table against a brute-force sum, its search, the tubes
// made of the steps and the beam radius.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

#include "run2d/space_charge_deposit_2d.hpp"
#include "tests/support/recording_ui.hpp"

namespace tyx::run2d {
namespace {

SpaceChargeMesh2d mesh_of(double h, const Point2& origin) {
  SpaceChargeMesh2d m;
  m.spacing = h;
  m.origin = origin;
  m.cell_centroid.assign(1, origin);
  return m;
}

TEST(SpaceChargeDeposit2d, PiecesSumToTheStepsCharge) {
  testing::RecordingUserInterface ui;
  Session session(ui);
  const double h = 0.5;
  const SpaceChargeMesh2d m = mesh_of(h, {-1.0, -1.0});
  DepositPieces2d p;
  const double I = 2.5;  // mA
  const double dt = 4.0e-7;  // ms
  const double q = 0.001 * dt * I;
  struct Step {
    Point2 A, B;
    int pieces;
  };
  const Step steps[] = {
      {{-0.9, -0.8}, {-0.7, -0.6}, 1},     // inside one cell
      {{-0.9, -0.8}, {1.3, -0.7}, 5},      // along coordinate 1
      {{0.1, 2.2}, {0.2, -0.9}, 7},        // along z, downwards
      {{-0.9, -0.8}, {0.0, -0.7}, 2},      // ending on a wall: no empty piece
      {{-0.9, -0.9}, {1.9, 2.3}, 0},       // diagonal
      {{1.0 + 1e-7, 0.1}, {1.0 + 5e-7, 3.7}, 8},  // along a wall, one column
  };
  for (const Step& s : steps) {
    int n = 0;
    DEPOSIT_CHARGE(session, m, q, s.A, s.B, n, p);
    if (s.pieces > 0) {
      EXPECT_EQ(n, s.pieces) << s.A[0] << " " << s.A[1];
    }
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
      sum += p.charges[static_cast<std::size_t>(i)];
      for (int c = 0; c < 2; ++c) {
        EXPECT_GE(p.offsets[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)], 0.02 * h);
        EXPECT_LE(p.offsets[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)], 0.98 * h);
      }
      // Consecutive pieces lie in neighbouring cells.
      if (i > 0) {
        const auto& a = p.cells[static_cast<std::size_t>(i - 1)];
        const auto& b = p.cells[static_cast<std::size_t>(i)];
        EXPECT_EQ(std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]), 1);
      }
    }
    EXPECT_NEAR(sum, q, 1e-12 * q);
  }
  // The column walk keeps coordinate 1's cell.
  int n = 0;
  DEPOSIT_CHARGE(session, m, q, {1.0 + 1e-7, 0.1}, {1.0 + 5e-7, 3.7}, n, p);
  for (int i = 0; i < n; ++i) EXPECT_EQ(p.cells[static_cast<std::size_t>(i)][0], 4);
}

// Rays in a plane of points, deposited into cells: the table equals the
// brute-force sum per cell, its codes rise, and every entry is found.
TEST(SpaceChargeDeposit2d, CellTableIsTheSortedSumPerCell) {
  testing::RecordingUserInterface ui;
  Session session(ui);
  for (const char kind : {'c', 'p'}) {
    SpaceChargeState2d sc;
    sc.mesh = mesh_of(0.3, {0.0, -2.0});
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<StoredRayPoint> points;
    std::vector<int> ends;
    for (int r = 0; r < 12; ++r) {
      Point2 x{1.5 * u(gen), 2.0 * u(gen)};
      double t = 0.0;
      for (int j = 0; j < 25; ++j) {
        points.push_back({x[0], x[1], t, 0.0});
        x = {x[0] + 0.4 * u(gen), x[1] + 0.3 + 0.4 * u(gen)};
        t += 1e-6 * (1.0 + u(gen) * 0.5);
      }
      ends.push_back(static_cast<int>(points.size()));
    }
    RayDeposit2d d;
    d.points = points;
    d.ends = ends;
    d.ray_count = static_cast<int>(ends.size());
    d.tubes.geometry_kind = kind;
    d.current = [](int i) { return 0.5 + 0.1 * i; };
    DepositPieces2d pieces;
    const double total = deposit_rays_2d(session, sc, d, pieces);
    // Brute force: every piece into a map by cell index.
    std::map<std::array<int, 2>, double> sums;
    sums[{0, 0}] = 0.0;
    double expected_total = 0.0;
    int first = 1;
    for (std::size_t r = 0; r < ends.size(); ++r) {
      for (int j = first + 1; j <= ends[r]; ++j) {
        const StoredRayPoint& A = points[static_cast<std::size_t>(j - 2)];
        const StoredRayPoint& B = points[static_cast<std::size_t>(j - 1)];
        const double q = 0.001 * std::abs(B[2] - A[2]) * d.current(static_cast<int>(r) + 1);
        expected_total += q;
        int n = 0;
        DEPOSIT_CHARGE(session, sc.mesh, q, {A[0], A[1]}, {B[0], B[1]}, n, pieces);
        for (int k = 0; k < n; ++k) {
          Point2 p{};
          for (std::size_t c = 0; c < 2; ++c) {
            p[c] = pieces.cells[static_cast<std::size_t>(k)][c] * sc.mesh.spacing +
                   pieces.offsets[static_cast<std::size_t>(k)][c] + sc.mesh.origin[c];
          }
          if (kind == 'c') p[0] = std::abs(p[0]);
          sums[cell_indices_2d(sc.mesh, p)] += pieces.charges[static_cast<std::size_t>(k)];
        }
      }
      first = ends[r] + 1;
    }
    EXPECT_NEAR(total, expected_total, 1e-12 * expected_total);
    ASSERT_EQ(static_cast<std::size_t>(sc.mesh.cell_count) + 1, sums.size()) << kind;
    std::size_t i = 0;
    for (const auto& [k, q] : sums) {
      const Point2& c = sc.mesh.cell_centroid[i];
      EXPECT_EQ(cell_indices_2d(sc.mesh, c), k) << kind << " entry " << i;
      EXPECT_NEAR(sc.run.charge[i], q, 1e-12 * expected_total) << kind << " entry " << i;
      if (kind == 'c') {
        EXPECT_GE(c[0], 0.0);
      }
      EXPECT_EQ(find_cell_entry_2d(sc.mesh, c), static_cast<int>(i));
      int found = 0;
      int index = -1;
      FINDADDRESS_SC(session, sc.mesh, c, found, index);
      EXPECT_EQ(found, 1);
      EXPECT_EQ(index, static_cast<int>(i));
      ++i;
    }
    // A point of no cell: not found, with the index that keeps the order.
    int found = 1;
    int index = -1;
    sc.mesh.last_found = 1000000;  // beyond the table: the search starts in the middle
    FINDADDRESS_SC(session, sc.mesh, {-50.0, -50.0}, found, index);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(find_cell_entry_2d(sc.mesh, {1.0e3, 0.0}), -1);
  }
}

TEST(SpaceChargeDeposit2d, CodedRangeGrowsAndLookUpDoesNot) {
  testing::RecordingUserInterface ui;
  Session session(ui);
  SpaceChargeMesh2d m = mesh_of(1.0, {0.0, 0.0});
  const int c0 = INTEGERPOSN_SC(session, m, 2.5, 3.5);
  EXPECT_EQ(m.extent, (std::array<int, 2>{3, 4}));
  EXPECT_EQ(c0, 2 * 4 + 3);
  INTEGERPOSN_SC(session, m, -1.5, -0.5);
  EXPECT_EQ(m.offset, (std::array<int, 2>{2, 1}));
  EXPECT_EQ(m.extent, (std::array<int, 2>{5, 5}));
  // The order of two cells survives the growth.
  EXPECT_LT(INTEGERPOSN_SC(session, m, -1.5, 3.5), INTEGERPOSN_SC(session, m, 2.5, -0.5));
  m.cell_lookup_only = 1;
  EXPECT_EQ(INTEGERPOSN_SC(session, m, 20.0, 0.5), 0);
  EXPECT_EQ(m.cell_out_of_range, 1);
  EXPECT_EQ(m.extent, (std::array<int, 2>{5, 5}));
  m.cell_lookup_only = 0;
  m.cell_out_of_range = 0;
  EXPECT_THROW(INTEGERPOSN_SC(session, m, 40000.0, 0.0), RunAborted);
  EXPECT_NE(ui.error_text().find("The number of mesh points in the r direction is too large"), std::string::npos);
}

TEST(SpaceChargeDeposit2d, TubesOfSteps) {
  testing::RecordingUserInterface ui;
  Session session(ui);
  SpaceChargeState2d sc;
  sc.mesh.spacing = 0.1;
  TubeDeposit2d c;
  c.geometry_kind = 'c';
  const double q = 3e-9;
  // Across the axis: two tubes meeting at r = 0 with 2/3 and 1/3 of q, both
  // kept off the axis by half a thickness.
  DEPOSIT_CHARGE_TUBE(session, sc, c, q, {2.0, 1.0}, {-1.0, 4.0}, 0.5, 0.0, 0.0, 3.0, 7);
  ASSERT_EQ(sc.run.tube_count, 2);
  EXPECT_NEAR(sc.run.charge[1], 2.0 / 3.0 * q, 1e-15 * q);
  EXPECT_NEAR(sc.run.charge[2], 1.0 / 3.0 * q, 1e-15 * q);
  EXPECT_DOUBLE_EQ(sc.tubes[1](tube2d::first_end), 0.05);
  EXPECT_NEAR(sc.tubes[1](tube2d::second_end), 0.05, 1e-5);
  EXPECT_DOUBLE_EQ(sc.tubes[1](tube2d::second_end + 1), 3.0);  // the axis point
  EXPECT_DOUBLE_EQ(sc.tubes[1](tube2d::end_time), 2.0);
  EXPECT_DOUBLE_EQ(sc.tubes[2](tube2d::start_time), 2.0);
  EXPECT_NEAR(sc.tubes[1](tube2d::length) + sc.tubes[2](tube2d::length), std::hypot(3.0, 3.0), 1e-12);
  EXPECT_EQ(static_cast<int>(sc.tubes[2](tube2d::ray_number)), 7);
  // One end on the axis: one tube.
  DEPOSIT_CHARGE_TUBE(session, sc, c, q, {0.0, 1.0}, {1.0, 2.0}, 0.5, 0.0, 0.0, 1.0, 1);
  EXPECT_EQ(sc.run.tube_count, 3);
  // Parallel to z and to r: the other difference kept at 1e-6 of the length.
  DEPOSIT_CHARGE_TUBE(session, sc, c, q, {1.0, 1.0}, {1.0, 3.0}, 0.5, 0.0, 0.0, 1.0, 1);
  EXPECT_NEAR(sc.tubes[4](tube2d::second_end) - sc.tubes[4](tube2d::first_end), 2e-6, 1e-12);
  DEPOSIT_CHARGE_TUBE(session, sc, c, q, {1.0, 3.0}, {2.0, 3.0}, 0.5, 0.0, 0.0, 1.0, 1);
  EXPECT_NEAR(sc.tubes[5](tube2d::second_end + 1) - sc.tubes[5](tube2d::first_end + 1), 1e-6, 1e-12);
  // Planar strips have no axis: a strip at negative x stays where it is.
  TubeDeposit2d planar;
  planar.geometry_kind = 'p';
  DEPOSIT_CHARGE_TUBE(session, sc, planar, q, {-2.0, 1.0}, {-1.0, 4.0}, 0.5, 0.0, 0.0, 3.0, 2);
  EXPECT_EQ(sc.run.tube_count, 6);
  EXPECT_DOUBLE_EQ(sc.tubes[6](tube2d::first_end), -2.0);
  EXPECT_DOUBLE_EQ(sc.tubes[6](tube2d::second_end), -1.0);
  // Step ranges: a bound itself selects no range.
  TubeDeposit2d ranges = c;
  ranges.size_option = 1;
  ranges.range_letter = 'z';
  ranges.range_lower = {0.0, 2.0};
  ranges.range_upper = {2.0, 5.0};
  sc.tubes.range_thickness = {0.3, 0.6};
  DEPOSIT_CHARGE_TUBE(session, sc, ranges, q, {1.0, 1.5}, {1.2, 2.5}, 0.5, 0.0, 0.0, 1.0, 1);
  EXPECT_DOUBLE_EQ(sc.tubes[7](tube2d::thickness), 0.1);
  DEPOSIT_CHARGE_TUBE(session, sc, ranges, q, {1.0, 1.0}, {1.2, 1.5}, 0.5, 0.0, 0.0, 1.0, 1);
  EXPECT_DOUBLE_EQ(sc.tubes[8](tube2d::thickness), 0.3);
  // The limit: a crossing step needs two tubes.
  sc.run.tube_count = most_space_charge_members_2d - 1;
  EXPECT_THROW(DEPOSIT_CHARGE_TUBE(session, sc, c, q, {2.0, 1.0}, {-1.0, 4.0}, 0.5, 0.0, 0.0, 3.0, 7), RunAborted);
  EXPECT_NE(ui.error_text().find("Too many trajectory space-charge tubes"), std::string::npos);
}

TEST(SpaceChargeDeposit2d, BeamRadiusOfAUniformDisc) {
  // Rays along z through a disc of radius 2, at equal areas.
  std::vector<StoredRayPoint> points;
  std::vector<int> ends;
  const int N = 400;
  for (int i = 1; i <= N; ++i) {
    const double r = 2.0 * std::sqrt((i - 0.5) / N);
    points.push_back({r, -1.0, 0.0, 0.0});
    points.push_back({r, 1.0, 1.0, 0.0});
    ends.push_back(2 * i);
  }
  EXPECT_NEAR(BEAM_RADIUS(0.3, points, 1.0, N, ends, 1), 2.0, 1e-12);
  EXPECT_NEAR(BEAM_RADIUS(0.3, points, 1.0, N, ends, 0), 2.0 * std::sqrt((N - 0.5) / N), 1e-12);
  EXPECT_EQ(BEAM_RADIUS(5.0, points, 1.0, N, ends, 1), 0.0);
  // A step ending exactly at z is counted by the next step, not by it.
  EXPECT_EQ(BEAM_RADIUS(1.0, points, 1.0, N, ends, 1), 0.0);
}

}  // namespace
}  // namespace tyx::run2d
