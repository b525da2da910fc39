#include "fields3d/mesh_method.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "fields3d/field_at_point.hpp"
#include "fields3d/potential_at_point.hpp"
#include "fields3d/wave_form.hpp"
#include "field_system.hpp"
#include "test_segments.hpp"

namespace tyx {
namespace {

constexpr double tight = 3.0e-7;
constexpr SymmetryIntegers no_planes{0, 0, 0, 0};

// An isolated sphere of radius R at 1 V (uniform shell charges: R / r
// outside), its caches reset with mesh size h from a first ray at `start`.
struct MeshSphere {
  test::FieldSystem sys;
  double R = 5.0;

  explicit MeshSphere(double h = 1.0, const Vec3& centre = {}, int level = 3) {
    std::vector<SegmentRecord> segs;
    for (const SegmentRecord& s : test::sphere_segments(R, level))
      segs.push_back(test::flat_triangle(s.vec(seg::corner1) + centre, s.vec(seg::corner2) + centre,
                                         s.vec(seg::corner3) + centre));
    sys.set(segs, test::uniform_shell_charges(segs, R));
    sys.set_inaccuracy(tight);
    sys.records.mesh.h = {h, h, h};
  }
  FieldContext ctx() { return sys.ctx(); }
  void reset(const Vec3& start, const SymmetryIntegers& s = no_planes) {
    auto c = ctx();
    reset_mesh_caches(c, start, sys.charges, sys.n, s, 0);
  }
  double V(char method, const Vec3& p, const SymmetryIntegers& s = no_planes) {
    auto c = ctx();
    return POTENTIAL(c, method, p, sys.n, sys.charges, s, 0);
  }
  Vec3 E(char method, const Vec3& p, const SymmetryIntegers& s = no_planes) {
    auto c = ctx();
    return ELECFIELD(c, method, p, sys.n, sys.charges, s, 0);
  }
  std::size_t potential_nodes() const { return sys.records.potential_mesh.keys.size(); }
};

bool strictly_ascending(const std::vector<std::int32_t>& keys) {
  return std::adjacent_find(keys.begin(), keys.end(), [](auto a, auto b) { return a >= b; }) == keys.end();
}

TEST(MeshMethod, ResetPutsTheOriginOnTheNodeBelowTheFirstRayStart) {
  MeshSphere m(0.5);
  struct Case {
    Vec3 start;
    SymmetryIntegers s;
    Vec3 origin;
  };
  const std::vector<Case> cases{
      {{7.3, -2.2, 0.0}, no_planes, {7.0, -2.5, 0.0}},
      {{-7.3, -2.2, 0.74}, {1, 1, 0, 0}, {7.5, 2.5, 0.5}},       // |o| on the planes' axes
      {{1.2, 6.1, 3.0}, {0, 0, 0, -1}, {6.0, 1.0, 3.0}},          // o1 < o2 exchanged
  };
  for (const Case& c : cases) {
    m.reset(c.start, c.s);
    const auto& o = m.sys.records.mesh.origin;
    EXPECT_DOUBLE_EQ(o[0], c.origin.x);
    EXPECT_DOUBLE_EQ(o[1], c.origin.y);
    EXPECT_DOUBLE_EQ(o[2], c.origin.z);
    const auto& pm = m.sys.records.potential_mesh;
    ASSERT_EQ(pm.keys.size(), 1u);
    EXPECT_EQ(pm.keys[0], 0);
    EXPECT_EQ(pm.multipliers, (std::array<int, 3>{1, 1, 1}));
    EXPECT_EQ(pm.offsets, (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(m.sys.records.field_mesh.keys.size(), 1u);
    EXPECT_NEAR(pm.values[0], m.V('d', c.origin, c.s), 1e-12);
  }
}

// At the nodes the mesh gives the direct values, and both give V R / r.
TEST(MeshMethod, SphereNodesEqualDirectAndAnalyticPotential) {
  MeshSphere m(1.0);
  m.reset({12.2, 3.4, -2.5});
  for (int i = 9; i <= 14; ++i)
    for (int j = -3; j <= 4; j += 7)
      for (int k = -4; k <= 2; k += 3) {
        const Vec3 P{double(i), double(j), double(k)};
        const double r = norm(P);
        const double Vm = m.V('m', P);
        const double Vd = m.V('d', P);
        EXPECT_NEAR(Vm, Vd, 1e-12 * std::fabs(Vd));
        EXPECT_NEAR(Vm, m.R / r, 1e-4 * m.R / r);
        const Vec3 Em = m.E('m', P);
        const Vec3 Ed = m.E('d', P);
        EXPECT_LT(norm(Em - Ed), 1e-12 * norm(Ed));
        EXPECT_LT(norm(Em - (m.R / (r * r * r)) * P), 1e-4 * m.R / (r * r));
      }
}

// Trilinear interpolation errs by h^2 f (1 - f) / 2 times the second
// derivatives: a quarter when the mesh size halves. (At the exact cell
// centre the h^2 term is h^2 / 8 times the Laplacian, zero for a potential
// outside its charges; the points are therefore taken off-centre.)
TEST(MeshMethod, InterpolationErrorFallsFourfoldWhenTheSpacingHalves) {
  const std::vector<Vec3> near{{11.0, 2.0, -1.0}, {-3.0, 10.5, 4.0}, {4.0, -5.0, 9.0}};
  const std::array<double, 3> f{0.5, 0.3, 0.8};
  std::array<double, 2> errV{}, errE{};
  for (int level = 0; level < 2; ++level) {
    const double h = level == 0 ? 0.8 : 0.4;
    MeshSphere m(h);
    m.reset(near[0]);
    for (const Vec3& P : near) {
      Vec3 X;
      for (int a = 0; a < 3; ++a) X[a] = (std::floor(P[a] / h) + f[static_cast<std::size_t>(a)]) * h;
      errV[static_cast<std::size_t>(level)] += std::fabs(m.V('m', X) - m.V('d', X));
      errE[static_cast<std::size_t>(level)] += norm(m.E('m', X) - m.E('d', X));
    }
  }
  EXPECT_GT(errV[0] / errV[1], 3.5);
  EXPECT_LT(errV[0] / errV[1], 4.5);
  EXPECT_GT(errE[0] / errE[1], 3.5);
  EXPECT_LT(errE[0] / errE[1], 4.5);
}

TEST(MeshMethod, NodeAskedForTwiceIsComputedOnce) {
  MeshSphere m(1.0, {}, 1);
  m.reset({8.0, 0.0, 0.0});
  const Vec3 node{9.0, 1.0, 2.0};
  auto ctx = m.ctx();
  const double first = MESH_V(ctx, node, m.sys.charges, m.sys.n, no_planes, 0);
  const Vec3 E1 = MESH_E(ctx, node, m.sys.charges, m.sys.n, no_planes, 0);
  const std::size_t nodes = m.potential_nodes();
  // New charges would give other values: a second request reads the cache.
  for (double& q : m.sys.charges) q *= 2.0;
  EXPECT_EQ(MESH_V(ctx, node, m.sys.charges, m.sys.n, no_planes, 0), first);
  EXPECT_EQ(norm(MESH_E(ctx, node, m.sys.charges, m.sys.n, no_planes, 0) - E1), 0.0);
  EXPECT_EQ(m.potential_nodes(), nodes);
  EXPECT_EQ(m.sys.records.field_mesh.keys.size(), nodes);
  // A reset starts the pass afresh from the new charges.
  m.reset({8.0, 0.0, 0.0});
  EXPECT_NEAR(MESH_V(ctx, node, m.sys.charges, m.sys.n, no_planes, 0), 2.0 * first, 1e-12);
}

// Folded nodes: the cache holds the minimum sector only, and the values at
// mirrored nodes are those of the whole system (all images summed at the
// node itself).
TEST(MeshMethod, FoldedNodesMatchTheFieldOfAllImages) {
  struct Case {
    SymmetryIntegers s;
    Vec3 centre;
    std::vector<Vec3> nodes;
  };
  const std::vector<Case> cases{
      {{1, 0, 0, 0}, {8, 1, 0}, {{-9, 2, 1}, {-7, -1, 3}}},
      {{-1, 0, 0, 0}, {8, 1, 0}, {{-9, 2, 1}, {-7, -1, 3}}},
      {{0, 0, 0, -1}, {10, 2, 1}, {{1, 9, -2}, {-3, 5, 4}}},
      {{0, 0, 0, 1}, {10, 2, 1}, {{1, 9, -2}, {-3, 5, 4}}},
      {{-1, -1, 1, -1}, {15, 7, 6}, {{-2, 10, -3}, {4, -8, -1}}},
  };
  for (const Case& c : cases) {
    MeshSphere m(1.0, c.centre, 1);
    m.sys.geometry.reflection = test::symmetry(c.s);
    m.reset({10.0, 1.0, 1.0}, c.s);
    auto ctx = m.ctx();
    for (const Vec3& P : c.nodes) {
      const double V = CALC_V(ctx, P, m.sys.n, m.sys.charges, 0, 0);
      SCOPED_TRACE(testing::Message() << "s " << c.s[0] << c.s[1] << c.s[2] << c.s[3] << " P " << P.x << " " << P.y << " " << P.z);
      const Vec3 E = CALC_E(ctx, P, m.sys.n, m.sys.charges, 0, 0, 0, 0);
      EXPECT_NEAR(MESH_V(ctx, P, m.sys.charges, m.sys.n, c.s, 0), V, 1e-12 * std::fabs(V) + 1e-15);
      const Vec3 Em = MESH_E(ctx, P, m.sys.charges, m.sys.n, c.s, 0);
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(Em[a], E[a], 1e-10 * norm(E)) << "component " << a;
      // Through the routines of the tracer as well.
      EXPECT_NEAR(m.V('m', P, c.s), V, 1e-12 * std::fabs(V) + 1e-15);
      EXPECT_LT(norm(m.E('m', P, c.s) - E), 1e-10 * norm(E));
    }
  }
}

// The ray space charge enters the stored values from the second tracing
// pass on (counter 1), never in sine mode.
TEST(MeshMethod, RaySpaceChargeEntersFromTheSecondPass) {
  for (int iteration : {0, 1}) {
    MeshSphere m(1.0, {}, 1);
    m.sys.services.spch_v = [](const Vec3&, const SymmetryIntegers&) { return 0.25; };
    m.sys.services.spch_e = [](const Vec3&, const SymmetryIntegers&, int) { return Vec3{0.5, 0.0, 0.0}; };
    auto ctx = m.ctx();
    reset_mesh_caches(ctx, {8.0, 0.0, 0.0}, m.sys.charges, m.sys.n, no_planes, iteration);
    const Vec3 node{9.0, 1.0, 2.0};
    const double V = CALC_V(ctx, node, m.sys.n, m.sys.charges, 0, 0);
    const Vec3 E = CALC_E(ctx, node, m.sys.n, m.sys.charges, 0, 0, 0, 0);
    const double extra = iteration >= 1 ? 1.0 : 0.0;
    EXPECT_NEAR(MESH_V(ctx, node, m.sys.charges, m.sys.n, no_planes, iteration), V + 0.25 * extra, 1e-13);
    EXPECT_LT(norm(MESH_E(ctx, node, m.sys.charges, m.sys.n, no_planes, iteration) - E - Vec3{0.5 * extra, 0, 0}),
              1e-13);
    EXPECT_NEAR(m.sys.records.potential_mesh.values[0],
                CALC_V(ctx, {8, 0, 0}, m.sys.n, m.sys.charges, 0, 0) + 0.25 * extra, 1e-13);
  }
}

TEST(MeshMethod, NegativeIndicesWidenTheOffsetsAndKeepTheTableAscending) {
  MeshSphere m(1.0, {}, 1);
  m.reset({7.0, 6.0, 5.0});
  auto ctx = m.ctx();
  std::vector<Vec3> nodes;
  for (int k = 0; k < 40; ++k)
    nodes.push_back({double((k * 7) % 13 - 6), double((k * 5) % 11 - 9), double((k * 3) % 17 - 12)});
  for (const Vec3& P : nodes) MESH_V(ctx, P, m.sys.charges, m.sys.n, no_planes, 0);
  const auto& pm = m.sys.records.potential_mesh;
  EXPECT_EQ(pm.offsets[0], 13);  // x from -6: index -13 from the origin at 7
  EXPECT_EQ(pm.offsets[1], 15);
  EXPECT_EQ(pm.offsets[2], 17);
  EXPECT_TRUE(strictly_ascending(pm.keys));
  // Every node, the first ones recoded many times, still gives its own value.
  for (const Vec3& P : nodes)
    EXPECT_NEAR(MESH_V(ctx, P, m.sys.charges, m.sys.n, no_planes, 0),
                CALC_V(ctx, P, m.sys.n, m.sys.charges, 0, 0), 1e-13);
  EXPECT_NEAR(MESH_V(ctx, {7, 6, 5}, m.sys.charges, m.sys.n, no_planes, 0),
              CALC_V(ctx, {7, 6, 5}, m.sys.n, m.sys.charges, 0, 0), 1e-13);
}

bool info_box_has(const test::FieldSystem& sys, const std::string& text) {
  return std::any_of(sys.info_box.begin(), sys.info_box.end(),
                     [&](const std::string& r) { return r.find(text) != std::string::npos; });
}

TEST(MeshMethod, CodingLimitsRefuseTheNodeAndKeepTheTable) {
  test::FieldSystem sys;
  MeshCodeTable t;
  t.keys = {0};
  TESTBASE(sys.session, {32766, 0, 0}, t);  // 32767 positions
  EXPECT_EQ(t.multipliers[0], 32767);
  EXPECT_THROW(TESTBASE(sys.session, {32767, 0, 0}, t), RunAborted);
  EXPECT_EQ(t.multipliers[0], 32767);
  EXPECT_TRUE(info_box_has(sys, "The number of mesh points in direction 1 (1,2,3=x,y,z) is too large: 32768"));

  MeshCodeTable u;
  u.keys = {0};
  EXPECT_THROW(TESTBASE(sys.session, {0, 0, -32767}, u), RunAborted);
  EXPECT_TRUE(info_box_has(sys, "direction 3 (1,2,3=x,y,z)"));
  TESTBASE(sys.session, {1000, -1000, 1000}, u);
  EXPECT_EQ(u.multipliers, (std::array<int, 3>{1001, 1001, 1001}));
  EXPECT_EQ(u.offsets, (std::array<int, 3>{0, 1000, 0}));
  EXPECT_EQ(u.keys[0], 1000 * 1001);  // the origin node recoded
  EXPECT_THROW(TESTBASE(sys.session, {32000, -1000, 1000}, u), RunAborted);
  EXPECT_TRUE(info_box_has(sys, "exceed the maximum possible integer, 2**30"));
  EXPECT_EQ(u.multipliers, (std::array<int, 3>{1001, 1001, 1001}));
  EXPECT_EQ(u.keys[0], 1000 * 1001);
}

// A node far beyond the lattice cannot even be indexed: refused as too many
// positions, not taken through an integer overflow.
TEST(MeshMethod, PointFarBeyondTheLatticeIsRefused) {
  MeshSphere m(1e-6, {}, 0);
  m.reset({6.0, 0.0, 0.0});
  EXPECT_THROW(m.V('m', {6.0e4, 0.0, 0.0}), RunAborted);
  EXPECT_EQ(m.potential_nodes(), 1u);
}

// The capacity: 125000 values, 62500 nodes in sine mode; with no segments
// every node is quick to compute.
TEST(MeshMethod, TheLastValueIsAcceptedAndTheNextNodeRefused) {
  for (int sine = 0; sine < 2; ++sine) {
    test::FieldSystem sys;
    sys.records.mesh.h = {1.0, 1.0, 1.0};
    sys.records.sine_mesh_mode = sine;
    auto ctx = sys.ctx();
    reset_mesh_caches(ctx, {0, 0, 0}, sys.charges, 0, no_planes, 0);
    const int nx = sine ? 25 : 50;
    for (int i = 0; i < nx; ++i)
      for (int j = 0; j < 50; ++j)
        for (int k = 0; k < 50; ++k) MESH_V(ctx, {double(i), double(j), double(k)}, sys.charges, 0, no_planes, 0);
    EXPECT_EQ(sys.records.potential_mesh.keys.size(), std::size_t(nx) * 2500);
    EXPECT_THROW(MESH_V(ctx, {double(nx), 0, 0}, sys.charges, 0, no_planes, 0), RunAborted);
    EXPECT_EQ(sys.records.potential_mesh.keys.size(), std::size_t(nx) * 2500);
    EXPECT_TRUE(info_box_has(sys, "Maximum number,  125000, of mesh points exceeded."));
    // A node already present is still served.
    EXPECT_NO_THROW(MESH_V(ctx, {1, 2, 3}, sys.charges, 0, no_planes, 0));
  }
}

TEST(MeshMethod, FieldTableFullAddsTheHelpLine) {
  test::FieldSystem sys;
  sys.records.mesh.h = {1.0, 1.0, 1.0};
  auto ctx = sys.ctx();
  reset_mesh_caches(ctx, {0, 0, 0}, sys.charges, 0, no_planes, 0);
  for (int i = 0; i < 50; ++i)
    for (int j = 0; j < 50; ++j)
      for (int k = 0; k < 50; ++k) MESH_E(ctx, {double(i), double(j), double(k)}, sys.charges, 0, no_planes, 0);
  EXPECT_THROW(MESH_E(ctx, {-1, 0, 0}, sys.charges, 0, no_planes, 0), RunAborted);
  EXPECT_TRUE(info_box_has(sys, "Search for \"maximum...\" in the Help menu."));
  EXPECT_EQ(sys.records.field_mesh.keys.size(), 125000u);
}

// Sine mode: a sphere at 10 + 5 sin(2 pi t / T) V; one cached node serves
// every time.
TEST(MeshMethod, SineModeNodeServesEveryTime) {
  MeshSphere m(1.0);
  FieldRecords& rec = m.sys.records;
  const std::vector<double> q(m.sys.charges.begin(), m.sys.charges.begin() + m.sys.n);
  rec.sine.steady.assign(q.size(), 0.0);
  rec.sine.amplitude.assign(q.size(), 0.0);
  for (std::size_t i = 0; i < q.size(); ++i) {
    rec.sine.steady[i] = 10.0 * q[i];
    rec.sine.amplitude[i] = 5.0 * q[i];
  }
  // The tracer's charges are of no concern to the mesh in sine mode.
  std::fill(m.sys.charges.begin(), m.sys.charges.end(), 0.0);
  rec.sine_mesh_mode = 1;
  const double T = 2e-6;  // ms
  WaveformTable table{};
  table[0] = 1.0;
  table[1] = T;
  table[10] = 1.1;
  rec.general.waveform_table = table;
  m.reset({12.0, 0.0, 0.0});
  const Vec3 node{13.0, 2.0, -1.0};
  const double r = norm(node);
  std::size_t nodes = 0;
  for (double t : {0.0, 0.3e-6, 0.5e-6, 1.1e-6, 1.7e-6}) {
    rec.sine.wave_factor = WAVE_FORM(table, t);
    const double U = 10.0 + 5.0 * std::sin(two_pi * t / T);
    EXPECT_NEAR(m.V('m', node), U * m.R / r, 1e-4 * 15.0 * m.R / r) << "t " << t;
    const Vec3 E = m.E('m', node);
    EXPECT_LT(norm(E - (U * m.R / (r * r * r)) * node), 1e-4 * 15.0 * m.R / (r * r)) << "t " << t;
    if (nodes == 0) nodes = m.potential_nodes();
    EXPECT_EQ(m.potential_nodes(), nodes);  // nothing computed anew
  }
  EXPECT_EQ(rec.potential_mesh.values.size(), 2 * rec.potential_mesh.keys.size());
  EXPECT_EQ(rec.field_mesh.values.size(), 6 * rec.field_mesh.keys.size());
}

}  // namespace
}  // namespace tyx
