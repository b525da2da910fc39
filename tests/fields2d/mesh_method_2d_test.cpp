// The 2D mesh method: interpolation of cached node values against the
// direct sums, the folding signs, the oscillating two-part entries, and the
// limits of the coding and of the caches.
#include "fields2d/mesh_method_2d.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "charge_run_2d.hpp"

namespace tyx::fields2d {
namespace {

using testing::ChargeRun2d;
using testing::line;

// A tube of radius 2 mm from z = 0 to 10 at 1000 V, solved once.
struct Tube {
  ChargeRun2d run{'c', 1, 0, 1e-5};
  int n = 0;
  std::vector<double> q;
  explicit Tube(int s2 = 0) : run('c', 1, s2, 1e-5) {
    run.add(line(2.0, 0.5, 2.0, 10.0, 12));
    n = run.solve(1);
    q.assign(static_cast<std::size_t>(n), 0.0);
    superpose_unit_charges_2d(run.charge.unit_charges, n, std::vector<double>{1000.0}, q);
  }
  void reset(double h, Point2d start = {0.0, 0.0}, std::array<int, 2> sym = {1, 0}) {
    run.field_records.mesh.h = {h, h};
    reset_mesh_2d(run.field, start, q, n, sym, 0);
  }
};

// Halving the spacing cuts the interpolation error of potential and field
// about fourfold (bilinear, O(h^2)), off the first cell of the axis: at the
// centre of the cell above common nodes.
TEST(MeshMethod2d, InterpolationErrorFallsWithTheSquareOfTheSpacing) {
  Tube t;
  const std::vector<Point2d> nodes{{0.6, 3.4}, {1.2, 5.2}, {1.4, 7.6}, {0.8, 4.0}};
  std::array<double, 2> errV{}, errE{};
  for (int pass = 0; pass < 2; ++pass) {
    const double h = pass == 0 ? 0.2 : 0.1;
    t.reset(h, {0.0, 3.0});
    for (const Point2d& P : nodes) {
      const Point2d p{P[0] + 0.5 * h, P[1] + 0.5 * h};
      const double Vd = CALC_V(t.run.field, p, t.n, t.q, 0);
      const double Vm = POTENTIAL(t.run.field, 'm', p, t.n, t.q, {1, 0}, 0);
      Point2d Ed{}, Em{};
      CALC_E(t.run.field, p, Ed, t.n, t.q, 0);
      ELECFIELD(t.run.field, 'm', p, Em, t.n, t.q, {1, 0}, 0);
      errV[static_cast<std::size_t>(pass)] += std::fabs(Vm - Vd);
      errE[static_cast<std::size_t>(pass)] += std::hypot(Em[0] - Ed[0], Em[1] - Ed[1]);
    }
  }
  EXPECT_GT(errV[0], 0.0);
  EXPECT_NEAR(errV[0] / errV[1], 4.0, 0.6);
  EXPECT_NEAR(errE[0] / errE[1], 4.0, 0.6);
  // Within the bilinear bound h^2/8 (|Vrr| + |Vzz|): well below 1 V here.
  EXPECT_LT(errV[0] / 4, 1.0);
  // On a node the value is the direct one.
  const Point2d node{0.6, 4.0};
  EXPECT_NEAR(POTENTIAL(t.run.field, 'm', node, t.n, t.q, {1, 0}, 0), CALC_V(t.run.field, node, t.n, t.q, 0), 1e-9);
}

// Off the first cell the interpolation is the bilinear combination of the
// four node values; in the first cell of an even axis the weight along that
// axis is f squared (0.3 h above the axis: 0.09).
TEST(MeshMethod2d, BilinearWeightsAndTheSquaredFractionOfAnEvenAxis) {
  Tube t;
  t.reset(0.5, {0.0, 2.0});
  const auto node = [&](double r, double z) { return MESH_V(t.run.field, {r, z}, t.q, t.n, {1, 0}, 0); };
  const double Vm = POTENTIAL(t.run.field, 'm', {0.15, 2.2}, t.n, t.q, {1, 0}, 0);
  const double f = 0.09, g = 0.4;
  const double expect = (1 - f) * (1 - g) * node(0, 2) + f * (1 - g) * node(0.5, 2) + (1 - f) * g * node(0, 2.5) +
                        f * g * node(0.5, 2.5);
  EXPECT_NEAR(Vm, expect, 1e-9);
  const double Vp = POTENTIAL(t.run.field, 'm', {0.65, 2.2}, t.n, t.q, {1, 0}, 0);
  const double f2 = 0.3;
  EXPECT_NEAR(Vp,
              (1 - f2) * (1 - g) * node(0.5, 2) + f2 * (1 - g) * node(1.0, 2) + (1 - f2) * g * node(0.5, 2.5) +
                  f2 * g * node(1.0, 2.5),
              1e-9);
}

// An anti-symmetric z = 0 plane (flag -1): the node at -z is the stored node
// at +z, the potential changes sign, Ez keeps it and Er is negated, as the
// direct sums give at the mirrored point.
TEST(MeshMethod2d, FoldingSignsFollowTheDirectSums) {
  Tube t(-1);
  t.reset(0.25, {0.0, 0.0}, {1, -1});
  const Point2d up{1.0, 2.5}, down{1.0, -2.5};
  const double Vup = MESH_V(t.run.field, up, t.q, t.n, {1, -1}, 0);
  const std::size_t stored = t.run.field_records.mesh.potentials.keys.size();
  const double Vdown = MESH_V(t.run.field, down, t.q, t.n, {1, -1}, 0);
  EXPECT_EQ(t.run.field_records.mesh.potentials.keys.size(), stored);
  EXPECT_EQ(Vdown, -Vup);
  EXPECT_NEAR(Vdown, CALC_V(t.run.field, down, t.n, t.q, 0), 1e-9 * std::fabs(Vup));
  Point2d Eup{}, Edown{}, Ed{};
  MESH_E(t.run.field, up, Eup, t.q, t.n, {1, -1}, 0);
  MESH_E(t.run.field, down, Edown, t.q, t.n, {1, -1}, 0);
  CALC_E(t.run.field, down, Ed, t.n, t.q, 0);
  EXPECT_EQ(Edown[0], -Eup[0]);
  EXPECT_EQ(Edown[1], Eup[1]);
  EXPECT_NEAR(Edown[0], Ed[0], 1e-9 * std::hypot(Ed[0], Ed[1]));
  EXPECT_NEAR(Edown[1], Ed[1], 1e-9 * std::hypot(Ed[0], Ed[1]));
  // r < 0 on the axis of rotation (flag +1): the potential at |r|, Er negated.
  Point2d Eneg{};
  MESH_E(t.run.field, {-1.0, 2.5}, Eneg, t.q, t.n, {1, -1}, 0);
  EXPECT_EQ(MESH_V(t.run.field, {-1.0, 2.5}, t.q, t.n, {1, -1}, 0), Vup);
  EXPECT_EQ(Eneg[0], -Eup[0]);
  EXPECT_EQ(Eneg[1], Eup[1]);
}

// Oscillating voltages of one wave: every node keeps two parts, and its
// value is a-part x w + b-part, the direct sum of the charges a w + b.
TEST(MeshMethod2d, OscillatingEntriesHaveTwoParts) {
  Tube t;
  PointFieldRecords2d& rec = t.run.field_records;
  rec.mesh_oscillating = 1;
  rec.mesh_b = t.q;
  rec.mesh_a.assign(t.q.size(), 0.0);
  for (std::size_t i = 0; i < t.q.size(); ++i) rec.mesh_a[i] = 0.3 * t.q[i] * (1.0 + 0.1 * static_cast<double>(i));
  t.reset(0.25, {0.0, 2.0});
  EXPECT_EQ(rec.mesh.potentials.width, 2);
  for (double w : {0.0, 0.7, -1.0}) {
    rec.mesh_time_factor = w;
    std::vector<double> q(t.q.size());
    for (std::size_t i = 0; i < q.size(); ++i) q[i] = rec.mesh_a[i] * w + rec.mesh_b[i];
    const Point2d p{0.75, 3.5};
    EXPECT_NEAR(MESH_V(t.run.field, p, t.q, t.n, {1, 0}, 0), CALC_V(t.run.field, p, t.n, q, 0), 1e-9 * 1000);
    Point2d Em{}, Ed{};
    MESH_E(t.run.field, p, Em, t.q, t.n, {1, 0}, 0);
    CALC_E(t.run.field, p, Ed, t.n, q, 0);
    EXPECT_NEAR(Em[0], Ed[0], 1e-9 * 1000);
    EXPECT_NEAR(Em[1], Ed[1], 1e-9 * 1000);
  }
}

// The coding: a node below the origin widens the offset and recodes the
// keys in order; too many nodes on an axis or too wide a code range stop the
// run with the 2D texts; a full cache refuses one more node.
TEST(MeshMethod2d, CodingAndCapacityLimits) {
  Tube t;
  t.reset(0.5, {0.5, 2.0});
  MeshCodeTable& p = t.run.field_records.mesh.potentials;
  MESH_V(t.run.field, {0.5, 2.5}, t.q, t.n, {1, 0}, 0);  // (0, 1)
  MESH_V(t.run.field, {1.0, 2.0}, t.q, t.n, {1, 0}, 0);  // (1, 0)
  ASSERT_EQ(p.multipliers[0], 2);
  ASSERT_EQ(p.multipliers[1], 2);
  const std::vector<std::int32_t> before = p.keys;  // 0, 1, 2
  MESH_V(t.run.field, {0.0, 2.0}, t.q, t.n, {1, 0}, 0);  // i1 = -1
  EXPECT_EQ(p.offsets[0], 1);
  EXPECT_EQ(p.multipliers[0], 3);
  EXPECT_EQ(p.keys, (std::vector<std::int32_t>{0, 2, 3, 4}));
  for (std::size_t k = 1; k < p.keys.size(); ++k) EXPECT_LT(p.keys[k - 1], p.keys[k]);
  EXPECT_EQ(before.size(), 3u);

  struct Case {
    std::array<int, 3> i;
    const char* text;  // nullptr: accepted
  };
  const std::vector<Case> cases{
      {{39999, 9, 0}, "The number of mesh points in r direction\nis too large, see Help."},
      {{9, 39999, 0}, "The number of mesh points in z direction\nis too large, see Help."},
      {{32766, 32765, 0}, "the highest number used to code the coordinates of the mesh points will soon\n"
                          "exceed the maximum possible integer, 2**30"},
      {{32765, 32765, 0}, nullptr},
  };
  for (const Case& c : cases) {
    ChargeRun2d run;
    MeshCodeTable table;
    table.keys = {0};
    if (c.text == nullptr) {
      TESTBASE(run.session, c.i, table, mesh_coding_texts_2d());
      EXPECT_EQ(table.multipliers[0], 32766);
      continue;
    }
    EXPECT_THROW(TESTBASE(run.session, c.i, table, mesh_coding_texts_2d()), RunAborted);
    ASSERT_EQ(run.ui.error_texts.size(), 1u);
    EXPECT_EQ(run.ui.error_texts[0], c.text);
    EXPECT_EQ(table.multipliers[0], 1);
  }

  // A full cache: 250000 nodes on one z line, then one more.
  for (int osc = 0; osc < 2; ++osc) {
    Tube f;
    f.run.field_records.mesh_oscillating = osc;
    f.run.field_records.mesh_a = f.q;
    f.run.field_records.mesh_b = f.q;
    f.reset(0.001, {0.0, 2.0});
    MeshCodeTable& m = f.run.field_records.mesh.potentials;
    const int cap = osc != 0 ? 125000 : 250000;
    m.multipliers = {600, 600, 1};
    m.keys.resize(static_cast<std::size_t>(cap - 1));
    for (std::size_t k = 0; k < m.keys.size(); ++k) m.keys[k] = static_cast<std::int32_t>(k);
    m.values.assign(m.keys.size() * static_cast<std::size_t>(m.width), 0.0);
    const auto node_of = [](int key) {
      return Point2d{0.001 * (key / 600) + 1e-6, 2.0 + 0.001 * (key % 600) + 1e-6};
    };
    MESH_V(f.run.field, node_of(cap - 1), f.q, f.n, {1, 0}, 0);
    EXPECT_EQ(static_cast<int>(m.keys.size()), cap);
    EXPECT_EQ(m.keys.back(), cap - 1);
    EXPECT_THROW(MESH_V(f.run.field, node_of(cap), f.q, f.n, {1, 0}, 0), RunAborted);
    ASSERT_EQ(f.run.ui.error_texts.size(), 1u);
    EXPECT_EQ(f.run.ui.error_texts[0],
              (osc != 0 ? std::string("maximum number,  125000, of mesh points exceeded.\n")
                        : std::string("maximum number,  250000, of mesh points exceeded.\n")) +
                  "Search for \"maximum...\" in the Help file.");
  }

  std::vector<std::int32_t> table{0, 5, 9};
  int found = -1, pos = -1;
  FindAddressMemory memory;
  FINDADDRESS<std::int32_t>(7, found, pos, table, 2, memory);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(pos, 2);
}

}  // namespace
}  // namespace tyx::fields2d
