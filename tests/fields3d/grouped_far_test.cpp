// The grouped far expansion against the term-by-term sums: round concentric
// spheres and a two-tube lens, at random points from inside the electrodes
// to far outside, for the potential and the field at requested
// inaccuracies 1e-3 to 1e-7. Where groups are taken the difference must lie
// within the single segment's bound summed over the members the groups
// stand for (e sum |q| / r^2, e sum |q| / r); where none is taken the sums
// must be the term-by-term ones to the bit.
#include "fields3d/grouped_far.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <span>
#include <vector>

#include "common/constants.hpp"
#include "fields3d/field_at_point.hpp"
#include "fields3d/potential_at_point.hpp"
#include "tests/fields3d/field_system.hpp"
#include "tests/fields3d/test_segments.hpp"

namespace tyx {
namespace {

// Concentric spheres of 10 and 20 mm (1280 triangles each), the inner one
// charged as at 1 V, the outer with the opposite charge; and a two-tube
// lens (tubes of 5 mm radius, 1 mm apart, 29 mm long, 1856 rectangles),
// its charges varying along the tubes and of opposite signs on the two.
struct GroupFixture {
  const char* name;
  std::vector<SegmentRecord> segs;
  std::vector<double> q;
  double size;  // the points lie within this distance of the origin
};

GroupFixture concentric_spheres() {
  GroupFixture f{"concentric spheres", test::sphere_segments(10.0, 3), {}, 60.0};
  f.q = test::uniform_shell_charges(f.segs, 10.0);
  const std::vector<SegmentRecord> outer = test::sphere_segments(20.0, 3, 2);
  const std::vector<double> qo = test::uniform_shell_charges(outer, 10.0);
  for (std::size_t i = 0; i < outer.size(); ++i) {
    f.segs.push_back(outer[i]);
    f.q.push_back(-qo[i]);
  }
  return f;
}

GroupFixture two_tube_lens() {
  GroupFixture f{"two-tube lens", test::tube_segments(5.0, -30.0, -1.0, 32, 29, 1), {}, 90.0};
  for (const SegmentRecord& r : test::tube_segments(5.0, 1.0, 30.0, 32, 29, 2)) f.segs.push_back(r);
  for (const SegmentRecord& r : f.segs) {
    const double z = r(seg::centre + 2);
    const double sign = z < 0.0 ? 1.0 : -0.6;
    f.q.push_back(sign * 1.0e-11 * r(seg::area) * (1.0 + 2.0 * std::exp(-std::fabs(z))));
  }
  return f;
}

// The bound on the difference at P: e times the sum of the members' |q| / r^2
// (field) or |q| / r (potential) over the groups taken there, and whether
// any was taken.
struct GroupBound {
  double field = 0.0, potential = 0.0;
  bool field_groups = false, potential_groups = false;
};

GroupBound bound_at(const SegmentCache& c, std::span<const double> q, const Vec3& P, const MethodSettings& ms) {
  GroupBound b;
  for (int g = 0; (g + 1) * SegmentCache::group_size <= c.count; ++g) {
    const SegmentCache::SegmentGroup& sg = c.groups[static_cast<std::size_t>(g)];
    const bool field = field_group_accepted(sg, P, ms);
    const bool potential = potential_group_accepted(sg, P, ms);
    b.field_groups |= field;
    b.potential_groups |= potential;
    for (int i = g * SegmentCache::group_size; i < (g + 1) * SegmentCache::group_size; ++i) {
      const std::size_t I = static_cast<std::size_t>(i);
      const double r = norm(P - Vec3{c.cx[I], c.cy[I], c.cz[I]});
      if (field) b.field += ms.e * std::fabs(q[I]) / (r * r);
      if (potential) b.potential += ms.e * std::fabs(q[I]) / r;
    }
  }
  return b;
}

TEST(GroupedFarSums, WithinTheSingleSegmentBoundOfTheTermByTermSums) {
  for (GroupFixture f : {concentric_spheres(), two_tube_lens()}) {
    auto sys = std::make_unique<test::FieldSystem>();
    sys->set(f.segs, f.q);
    FieldContext ctx = sys->ctx();
    const std::span<const double> q(sys->charges.data(), static_cast<std::size_t>(sys->n));
    sys->cache.build(sys->segments, sys->n);
    std::mt19937_64 gen(53);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_real_distribution<double> unit_interval(0.0, 1.0);
    const std::vector<double> requested{1e-3, 3e-4, 1e-4, 1e-5, 1e-6, 1e-7};
    const int per_inaccuracy = 10000 / static_cast<int>(requested.size()) + 1;
    for (const double req : requested) {
      const double e = 3.0 * req;
      const MethodSettings ms = method_settings(ctx, e);
      double worst_field = 0.0, worst_potential = 0.0;
      int field_points = 0, potential_points = 0;
      for (int p = 0; p < per_inaccuracy; ++p) {
        // Directions uniform, distances from the origin spread over
        // 0.05 to 1 of the fixture's size, more of them far out.
        Vec3 d{u(gen), u(gen), u(gen)};
        while (norm2(d) > 1.0 || norm2(d) < 1e-4) d = {u(gen), u(gen), u(gen)};
        const Vec3 P = f.size * (0.05 + 0.95 * std::sqrt(unit_interval(gen))) * unit(d);
        const GroupBound b = bound_at(sys->cache, q, P, ms);
        sys->cache.grouping = true;
        const Vec3 Eg = field_at_inaccuracy(ctx, P, sys->n, q, 0, e).field;
        const double Vg = calc_v_at_inaccuracy(ctx, P, sys->n, q, 0, 0, e);
        sys->cache.grouping = false;
        const Vec3 Et = field_at_inaccuracy(ctx, P, sys->n, q, 0, e).field;
        const double Vt = calc_v_at_inaccuracy(ctx, P, sys->n, q, 0, 0, e);
        if (b.field_groups) {
          ++field_points;
          const double ratio = norm(Eg - Et) / b.field;
          worst_field = std::max(worst_field, ratio);
          ASSERT_LE(ratio, 1.0) << f.name << " field at " << P.x << " " << P.y << " " << P.z << " e " << e;
        } else {
          ASSERT_TRUE(Eg == Et) << f.name << " field without groups at " << P.x << " " << P.y << " " << P.z;
        }
        if (b.potential_groups) {
          ++potential_points;
          const double ratio = std::fabs(Vg - Vt) / (coulomb_factor * b.potential);
          worst_potential = std::max(worst_potential, ratio);
          ASSERT_LE(ratio, 1.0) << f.name << " potential at " << P.x << " " << P.y << " " << P.z << " e " << e;
        } else {
          ASSERT_EQ(Vg, Vt) << f.name << " potential without groups at " << P.x << " " << P.y << " " << P.z;
        }
      }
      std::printf("%s, inaccuracy %.0e: field groups at %d of %d points, worst ratio %.3g; potential groups at %d, "
                  "worst ratio %.3g\n",
                  f.name, req, field_points, per_inaccuracy, worst_field, potential_points, worst_potential);
      // The groups are taken at the loose inaccuracies.
      if (req >= 3e-4) {
        EXPECT_GT(field_points, per_inaccuracy / 20) << f.name << " " << req;
        EXPECT_GT(potential_points, per_inaccuracy / 20) << f.name << " " << req;
      }
    }
  }
}

// With oscillating voltages the charges change at every step, so no group
// stands for its members: the sums are the term-by-term ones to the bit at
// points where constant voltages take groups.
TEST(GroupedFarSums, OscillatingVoltagesKeepTheTermByTermSums) {
  GroupFixture f = two_tube_lens();
  auto sys = std::make_unique<test::FieldSystem>();
  sys->set(f.segs, f.q);
  FieldContext ctx = sys->ctx();
  const std::span<const double> q(sys->charges.data(), static_cast<std::size_t>(sys->n));
  sys->cache.build(sys->segments, sys->n);
  const double e = 3.0e-3;
  const MethodSettings ms = method_settings(ctx, e);
  int grouped_points = 0;
  for (int k = 0; k < 40; ++k) {
    const double a = 0.157 * k;
    const Vec3 P{85.0 * std::cos(a), 85.0 * std::sin(a) * 0.6, 85.0 * std::sin(a) * 0.8};
    if (!bound_at(sys->cache, q, P, ms).field_groups) continue;
    ++grouped_points;
    struct Sums {
      Vec3 E;
      double V;
    };
    const auto sums = [&](char letter, bool grouping) {
      sys->records.voltages.time_dependence_letter = letter;
      sys->cache.grouping = grouping;
      return Sums{field_at_inaccuracy(ctx, P, sys->n, q, 0, e).field, calc_v_at_inaccuracy(ctx, P, sys->n, q, 0, 0, e)};
    };
    const Sums terms = sums(' ', false), constant = sums(' ', true), oscillating = sums('s', true);
    EXPECT_FALSE(constant.E == terms.E) << "groups taken at " << P.x << " " << P.y << " " << P.z;
    EXPECT_TRUE(oscillating.E == terms.E) << P.x << " " << P.y << " " << P.z;
    EXPECT_EQ(oscillating.V, terms.V) << P.x << " " << P.y << " " << P.z;
  }
  sys->records.voltages.time_dependence_letter = ' ';
  EXPECT_GT(grouped_points, 5);
}

TEST(GroupedFarSums, OneGroupsExpansionIsItsMembersFarForms) {
  // A group far away against its members' second-moment forms summed: the
  // expansion's remainder falls as (a / r)^4 times the field. The members'
  // second moments are a true quadrupole (half polar moment = hx + hy),
  // which the octupole moves with them.
  auto sys = std::make_unique<test::FieldSystem>();
  const std::vector<SegmentRecord> segs = test::sphere_segments(10.0, 3);
  sys->set(segs, test::uniform_shell_charges(segs, 10.0));
  SegmentCache& c = sys->cache;
  c.build(sys->segments, sys->n);
  const std::span<const double> q(sys->charges.data(), static_cast<std::size_t>(sys->n));
  const int g = 7;
  const SegmentCache::SegmentGroup& sg = c.groups[static_cast<std::size_t>(g)];
  for (int i = 0; i < c.count; ++i) {
    const std::size_t I = static_cast<std::size_t>(i);
    ASSERT_NEAR(c.hp[I], c.hx[I] + c.hy[I], 1e-12 * c.hp[I]) << i;
  }
  const GroupMoments m = form_group_moments(c, g, q);
  double previous = 0.0;
  for (const double distance : {40.0, 80.0, 160.0, 320.0}) {
    const Vec3 P = sg.centre + distance * unit(Vec3{0.3, -0.5, 0.8});
    Vec3 E{};
    double V = 0.0;
    for (int i = g * SegmentCache::group_size; i < (g + 1) * SegmentCache::group_size; ++i) {
      const std::size_t I = static_cast<std::size_t>(i);
      const Vec3 d = P - Vec3{c.cx[I], c.cy[I], c.cz[I]};
      const double r = norm(d);
      const Vec3 un{c.ux[I], c.uy[I], c.uz[I]}, vn{c.vx[I], c.vy[I], c.vz[I]};
      const double a = dot(d, un) / r, b = dot(d, vn) / r;
      const double M = a * a * c.hx[I] + b * b * c.hy[I];
      const double H = c.hp[I] / (r * r);
      V += q[I] / r * (1.0 + 3.0 * M / (r * r) - H);
      const double cc = 3.0 * (5.0 * M / (r * r) - H), gg = 6.0 * q[I] / (r * r * r * r);
      E += q[I] / (r * r * r) * (1.0 + cc) * d - (c.hx[I] * gg * a) * un - (c.hy[I] * gg * b) * vn;
    }
    const Vec3 Eg = group_field(m, sg.centre, P);
    const double Vg = group_potential(m, sg.centre, P);
    const double t = sg.extent / distance;
    EXPECT_LE(norm(Eg - E), norm(E) * 5.0 * t * t * t * t) << distance;
    EXPECT_LE(std::fabs(Vg - V), std::fabs(V) * t * t * t * t) << distance;
    // The relative difference falls by about 2^4 to 2^5 a doubling.
    const double rel = norm(Eg - E) / norm(E);
    if (previous > 0.0) {
      EXPECT_LT(rel, previous / 12.0) << distance;
    }
    previous = rel;
  }
}

TEST(GroupedFarSums, ThreadsGiveTheSameBits) {
  auto sys = std::make_unique<test::FieldSystem>();
  const GroupFixture f = two_tube_lens();
  sys->set(f.segs, f.q);
  sys->cache.build(sys->segments, sys->n);
  const std::span<const double> q(sys->charges.data(), static_cast<std::size_t>(sys->n));
  std::vector<Vec3> points;
  for (int i = 0; i < 64; ++i) points.push_back({40.0 + i, 25.0 - 0.7 * i, 30.0 * std::sin(0.3 * i)});
  std::vector<Vec3> one(points.size()), eight(points.size());
  std::vector<double> v1(points.size()), v8(points.size());
  for (int threads : {1, 8}) {
    std::vector<Vec3>& E = threads == 1 ? one : eight;
    std::vector<double>& V = threads == 1 ? v1 : v8;
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1)
    for (int i = 0; i < static_cast<int>(points.size()); ++i) {
      FieldContext ctx = sys->ctx();
      E[static_cast<std::size_t>(i)] = field_at_inaccuracy(ctx, points[static_cast<std::size_t>(i)], sys->n, q, 0, 3e-3).field;
      V[static_cast<std::size_t>(i)] = calc_v_at_inaccuracy(ctx, points[static_cast<std::size_t>(i)], sys->n, q, 0, 0, 3e-3);
    }
  }
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_TRUE(one[i] == eight[i]) << i;
    EXPECT_EQ(v1[i], v8[i]) << i;
  }
}

}  // namespace
}  // namespace tyx
