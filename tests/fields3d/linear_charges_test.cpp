#include "fields3d/linear_charges.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "charge_test_support.hpp"
#include "field_system.hpp"
#include "test_segments.hpp"

namespace tyx {
namespace {

SegmentRecord triangle_of(const Vec3& a, const Vec3& b, const Vec3& c, int electrode, bool interface) {
  SegmentRecord r = test::flat_triangle(a, b, c);
  r(seg::electrode_number) = stored(electrode);
  if (interface) {
    r(seg::voltage1) = stored(-1);
    r(seg::voltage2) = stored(-2);
  }
  return r;
}

struct Neighbour {
  int segment;
  ImageIndices image;
};

std::vector<Neighbour> neighbours_of(const NeighbourTable& t, int i) {
  std::vector<Neighbour> out;
  for (int a = 1; a <= NeighbourTable::entries_per_segment; ++a) {
    const NeighbourEntry& e = t.entry(i, a);
    if (e.distance < 1.0e9) out.push_back({e.segment, e.image});
  }
  return out;
}

// Five triangles in the plane z = 0 with the plane x = 0 of symmetry:
//  1 conductor (electrode 1) and 2 interface (electrode 2) share a side;
//  3 interface (electrode 3) has a side on x = 0, where its image touches it;
//  4 interface, the same electrode 3, far from 3;
//  5 interface (electrode 4) shares a side with 3 and a corner with 3's image.
// Segment 3's neighbours, nearer first: 5, its own image, the image of 5,
// then 4 and 4's image, which count as touching because they belong to its
// electrode. A conductor is never an interface segment's neighbour: 1 and
// 2 share a side, but each has only its own image, of its own electrode.
TEST(LinearCharges, NeighboursTouchOrShareTheElectrode) {
  test::FieldSystem sys;
  sys.geometry.reflection = test::symmetry({1, 0, 0, 0});
  sys.set({triangle_of({2, 0, 0}, {3, 0, 0}, {2, 1, 0}, 1, false),
           triangle_of({3, 0, 0}, {2, 1, 0}, {3, 1, 0}, 2, true),
           triangle_of({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 3, true),
           triangle_of({0.5, 5, 0}, {1.5, 5, 0}, {0.5, 6, 0}, 3, true),
           triangle_of({1, 0, 0}, {0, 1, 0}, {1, 1, 0}, 4, true)});
  NeighbourTable table;
  SETUP_NEIGHBOURS(sys.session, sys.segments, sys.geometry.reflection, 5, table);
  const ImageIndices own{1, 1, 1, 1}, mirrored{2, 1, 1, 1};
  for (const int i : {1, 2}) {
    const std::vector<Neighbour> list = neighbours_of(table, i);
    ASSERT_EQ(list.size(), 1u) << i;
    EXPECT_EQ(list[0].segment, i);
    EXPECT_EQ(list[0].image, mirrored);
  }
  const std::vector<Neighbour> n3 = neighbours_of(table, 3);
  ASSERT_EQ(n3.size(), 5u);
  const std::vector<Neighbour> expected{{5, own}, {3, mirrored}, {5, mirrored}, {4, own}, {4, mirrored}};
  for (std::size_t a = 0; a < expected.size(); ++a) {
    EXPECT_EQ(n3[a].segment, expected[a].segment) << a;
    EXPECT_EQ(n3[a].image, expected[a].image) << a;
  }
  EXPECT_NEAR(table.entry(3, 1).distance, std::sqrt(2.0) / 3.0, 1e-12);
  EXPECT_NEAR(table.entry(3, 2).distance, 2.0 / 3.0, 1e-12);
  // Touching is mutual; 5 and 2 do not touch.
  const std::vector<Neighbour> n5 = neighbours_of(table, 5);
  ASSERT_FALSE(n5.empty());
  EXPECT_EQ(n5[0].segment, 3);
  for (const Neighbour& nb : n5) EXPECT_NE(nb.segment, 2);
}

// Whether two segments of different electrodes touch does not depend on the
// unit of length: a shared side touches, a gap of a tenth of a side does
// not, for segments of 1 m, 1 mm and 10 micrometres. (A test of the
// squared cross product over the distance, a length cubed against a
// length, would call the small ones touching across the gap.)
TEST(LinearCharges, TouchingDoesNotDependOnTheScale) {
  for (const double L : {1000.0, 1.0, 0.01}) {
    SCOPED_TRACE(L);
    test::FieldSystem sys;
    sys.set({triangle_of({0, 0, 0}, {L, 0, 0}, {0, L, 0}, 1, true),
             triangle_of({L, 0, 0}, {0, L, 0}, {L, L, 0}, 2, true),
             triangle_of({0.6 * L, 0.6 * L, 0}, {1.6 * L, 0.6 * L, 0}, {0.6 * L, 1.6 * L, 0}, 3, true)});
    const ImageIndices own{1, 1, 1, 1};
    EXPECT_EQ(COMMON_SIDE(sys.segments, 3, 1, 2, own), 1);
    EXPECT_EQ(COMMON_SIDE(sys.segments, 3, 2, 1, own), 1);
    EXPECT_EQ(COMMON_SIDE(sys.segments, 3, 1, 3, own), 0);
    EXPECT_EQ(COMMON_SIDE(sys.segments, 3, 3, 1, own), 0);
    // Beyond the model's segments nothing touches.
    EXPECT_EQ(COMMON_SIDE(sys.segments, 1, 1, 2, own), 0);
  }
}

// The lists are found side by side: one thread and eight give the same.
TEST(LinearCharges, NeighbourListsDoNotDependOnTheThreads) {
  test::ChargeRun r;
  r.set_planes({1, 1, 1, 0});
  const int n = r.sphere(3.0, 256, true);
  NeighbourTable one, eight;
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  SETUP_NEIGHBOURS(r.session, r.segments, r.geometry.reflection, n, one);
  omp_set_num_threads(8);
  SETUP_NEIGHBOURS(r.session, r.segments, r.geometry.reflection, n, eight);
  omp_set_num_threads(threads);
  ASSERT_EQ(one.entries.size(), eight.entries.size());
  for (std::size_t k = 0; k < one.entries.size(); ++k) {
    EXPECT_EQ(one.entries[k].segment, eight.entries[k].segment);
    EXPECT_EQ(one.entries[k].image, eight.entries[k].image);
    EXPECT_EQ(one.entries[k].distance, eight.entries[k].distance);
  }
  // Every segment of the sphere has its ten nearest.
  for (int i = 1; i <= n; ++i) EXPECT_LT(one.entry(i, 10).distance, 1.0e9) << i;
  ASSERT_EQ(r.ui.windows.size(), 3u);  // "Subdividing", then the two searches
  EXPECT_EQ(r.ui.windows[1].caption, "Improving dielectric calculation");
  EXPECT_EQ(r.ui.windows[1].statuses[0], "Finding neighbours of dielectric segments");
  EXPECT_DOUBLE_EQ(r.ui.windows[1].fractions.back(), 1.0);
  EXPECT_TRUE(r.ui.windows[1].closed);
}

// Densities sigma0 + g . x sampled at the centres of a symmetric patch (a
// triangle cut into four, and 3 x 3 squares) give the central segment the
// gradient g along its axes; a segment without neighbours gets none, as
// every segment of a table without neighbours.
TEST(LinearCharges, SymmetricPatchGivesTheGradient) {
  const Vec3 g{0.3, -0.7, 0.0};
  const double sigma0 = 2.0;
  const auto charges_for = [&](const test::FieldSystem& sys) {
    std::vector<double> q(SegmentTable::max_segments, 0.0);
    for (int i = 1; i <= sys.n; ++i)
      q[static_cast<std::size_t>(i - 1)] =
          sys.segments[i](seg::area) * (sigma0 + dot(g, sys.segments[i].vec(seg::centre)));
    return q;
  };
  const Vec3 A{0, 0, 0}, B{2, 0, 0}, C{1, std::sqrt(3.0), 0};
  const Vec3 AB = 0.5 * (A + B), BC = 0.5 * (B + C), CA = 0.5 * (C + A);
  test::FieldSystem four;
  four.set({test::flat_triangle(AB, BC, CA), test::flat_triangle(A, AB, CA), test::flat_triangle(AB, B, BC),
            test::flat_triangle(CA, BC, C)});
  std::vector<SegmentRecord> squares;
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j)
      squares.push_back(test::flat_rectangle({i - 0.5, j - 0.5, 0.0}, {i + 0.5, j - 0.5, 0.0}, {i + 0.5, j + 0.5, 0.0}));
  std::swap(squares[0], squares[4]);  // the centre first
  test::FieldSystem nine;
  nine.set(squares);
  for (test::FieldSystem* sys : {&four, &nine}) {
    NeighbourTable neighbours;
    SETUP_NEIGHBOURS(sys->session, sys->segments, sys->geometry.reflection, sys->n, neighbours);
    const std::vector<double> q = charges_for(*sys);
    LinearChargeTable table;
    SETUP_LINEAR_CHARGES(sys->segments, sys->geometry.reflection, sys->n, q, neighbours, table);
    const SegmentRecord& c = sys->segments[1];
    const LinearDensity& d = table.of(1);
    EXPECT_NEAR(d.sigma0, sigma0 + dot(g, c.vec(seg::centre)), 1e-12);
    EXPECT_NEAR(d.gradient1, dot(g, c.vec(seg::axis1)), 1e-12);
    EXPECT_NEAR(d.gradient2, dot(g, c.vec(seg::axis2)), 1e-12);

    const NeighbourTable none;
    LinearChargeTable uniform;
    SETUP_LINEAR_CHARGES(sys->segments, sys->geometry.reflection, sys->n, q, none, uniform);
    EXPECT_EQ(uniform.of(1).gradient1, 0.0);
    EXPECT_EQ(uniform.of(1).gradient2, 0.0);
    EXPECT_NEAR(uniform.of(1).sigma0, d.sigma0, 1e-15);
  }
}

// A reflected neighbour carries the voltage sign of its image: across an
// anti-symmetric plane the density changes sign, which is a slope.
TEST(LinearCharges, ImageOfAnAntiSymmetricPlaneCarriesTheOppositeDensity) {
  test::FieldSystem sys;
  sys.geometry.reflection = test::symmetry({-1, 0, 0, 0});
  sys.set({test::flat_rectangle({0, 0, 0}, {1, 0, 0}, {1, 1, 0})});
  NeighbourTable neighbours;
  // A single segment has no neighbours to look for.
  SETUP_NEIGHBOURS(sys.session, sys.segments, sys.geometry.reflection, 1, neighbours);
  EXPECT_EQ(neighbours.entry(1, 1).segment, 0);
  neighbours.entry(1, 1) = NeighbourEntry{1, {2, 1, 1, 1}, 1.0};
  std::vector<double> q(SegmentTable::max_segments, 0.0);
  q[0] = 1.0;
  LinearChargeTable table;
  SETUP_LINEAR_CHARGES(sys.segments, sys.geometry.reflection, 1, q, neighbours, table);
  // From +1 at x = 0.5 to -1 at x = -0.5.
  EXPECT_NEAR(table.of(1).gradient1, 2.0, 1e-12);
  EXPECT_NEAR(table.of(1).gradient2, 0.0, 1e-12);
}

// The charge of a square of side 2 with density 1 + 0.25 x (x from its
// centre along its first axis), at points above and beside it: the model's
// charge where the normal through the point meets the square (or at the
// nearest edge point) up to twice the segment size, blended with the
// uniform charge beyond, half and half at three times, the uniform charge
// from four times on; the uniform charge throughout with the model off.
TEST(LinearCharges, ModelHoldsToTwiceTheSegmentSizeAndFadesByFour) {
  test::FieldSystem sys;
  sys.set({test::flat_rectangle({-1, -1, 0}, {1, -1, 0}, {1, 1, 0})});
  FieldEvalSettings& eval = sys.records.eval;
  eval.linear_charges.segment_count = 1;
  eval.linear_charges.density = {LinearDensity{1.0, 0.25, 0.0}};
  const double s = sys.segments[1](seg::radius);
  const double q_in = 7.0;
  auto ctx = sys.ctx();
  const auto charge = [&](const Vec3& P) { return USE_LINEAR_CHARGES(ctx, P, 1, norm(P) / s, s, q_in); };
  eval.linear_charges_on = 0;
  EXPECT_EQ(charge({0.5, 0.2, 0.3}), q_in);
  eval.linear_charges_on = 1;
  const double area = 4.0;
  const double at_half = area * (1.0 + 0.25 * 0.5);
  EXPECT_NEAR(charge({0.5, 0.2, 0.0}), at_half, 1e-12);      // on the square
  EXPECT_NEAR(charge({0.5, 0.2, 1.0 * s}), at_half, 1e-12);  // above it
  EXPECT_NEAR(charge({0.5, 0.2, 2.0 * s}), at_half, 1e-12);
  EXPECT_NEAR(charge({0.5, 0.2, 3.0 * s}), 0.5 * at_half + 0.5 * q_in, 1e-12);
  EXPECT_NEAR(charge({0.5, 0.2, 4.0 * s}), q_in, 1e-12);
  EXPECT_EQ(charge({0.5, 0.2, 4.5 * s}), q_in);
  // Beside the square in its plane: the nearest edge point, x = 1.
  const double at_edge = area * (1.0 + 0.25 * 1.0);
  const Vec3 beside{1.0 + 0.5 * s, 0.0, 0.0};
  EXPECT_NEAR(charge(beside), at_edge, 1e-12);
  const Vec3 farther{3.0 * s, 0.0, 0.0};
  EXPECT_NEAR(charge(farther), 0.5 * at_edge + 0.5 * q_in, 1e-12);
  EXPECT_EQ(charge({4.5 * s, 0.0, 0.0}), q_in);
  // A segment the model does not cover keeps its charge.
  EXPECT_EQ(USE_LINEAR_CHARGES(ctx, {0.5, 0.2, 0.0}, 2, 0.0, s, q_in), q_in);
}

}  // namespace
}  // namespace tyx
