// The grouped planar sums against the member-by-member sums of the same
// beam, in and beside it, for cells and tubes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "bench/space_charge_beam_2d.hpp"
#include "run2d/space_charge_groups_2d.hpp"
#include "tests/run2d/space_charge_tubes_2d.hpp"

namespace tyx::run2d {
namespace {

// Cells are point rods, so the groups' multipoles are exact and only the
// truncation (eps) is left; a tube's own kernel is good to the working
// inaccuracy (3e-4), so the grouped tubes agree to that. Two acceptances:
// a strict one and the tubes' working inaccuracy (1e-4), which the run uses.
TEST(SpaceChargeGroups2d, GroupedEqualsMemberByMember) {
  for (const double eps : {1.0e-7, 1.0e-4}) {
    for (const bool tubes : {false, true}) {
      const bench2d::Beam2d beam('p', tubes);
      SpaceChargeSum2d s = beam.sum();
      s.images_1 = 2;
      s.images_z = 2;
      const PlanarGroups2d groups(s, eps);
      SpaceChargeSum2d grouped = s;
      grouped.groups = &groups;
      const double field_tol = tubes ? 3.0e-4 + eps : 1.0e-5 + eps;
      const double pot_tol = tubes ? 3.0e-4 + eps : 1.0e-6 + eps;
      for (const Point2& q : bench2d::Beam2d::field_points()) {
        for (const Point2 p : {q, Point2{-q[0], q[1]}, Point2{q[0] + 20.0, q[1] + 30.0}}) {
          Point2 E{}, G{};
          SPCH_E(s, p, E);
          SPCH_E(grouped, p, G);
          const double scale = std::hypot(E[0], E[1]);
          EXPECT_NEAR(G[0], E[0], field_tol * scale) << eps << " " << tubes << " " << p[0] << " " << p[1];
          EXPECT_NEAR(G[1], E[1], field_tol * scale) << eps << " " << tubes << " " << p[0] << " " << p[1];
          const double V = SPCH_V(s, p);
          EXPECT_NEAR(SPCH_V(grouped, p), V, pot_tol * std::abs(V)) << eps << " " << tubes << " " << p[0] << " " << p[1];
        }
      }
    }
  }
}

// A near leaf's tubes a block at a time (FIELD_PLA_TUBES, as the grouped
// field takes them) are the tube-by-tube kernel's fields to the bit: strips
// of no length, short and long, of many slopes and thicknesses, at points
// on them, beside them within and beyond the rods' reach, at and past their
// ends, far, at negative x and across z = 0; blocks of 1 to all the tubes
// (more than one pass of lanes), several inaccuracies.
TEST(SpaceChargeGroups2d, PlanarTubeBlocksAreTheTubeByTubeFields) {
  std::vector<TubeRecord2d> tubes;
  auto add = [&](double x1, double z1, double x2, double z2, double d) {
    tubes.push_back(test_records::planar_tube(x1, z1, x2, z2, d));
  };
  for (int i = 0; i < 90; ++i) {
    const double L = i % 11 == 0 ? 0.0 : 0.002 + 0.05 * ((i * 7) % 23) * ((i * 7) % 23) / 23.0;
    const double angle = 0.37 * i;
    const double x = -1.5 + 0.04 * i;
    const double z = 0.6 * std::sin(0.5 * i);
    add(x, z, x + L * std::sin(angle), z + L * std::cos(angle), 0.01 + 0.02 * (i % 7));
  }
  add(0.2, -0.3, 0.2, 0.3, 0.05);     // along z
  add(-0.4, 0.1, 0.4, 0.1, 0.05);     // along x
  add(0.0, -0.2, 1e-9, 0.4, 0.1);     // nearly along z, as the beam's steps
  std::vector<Point2> points = {{0.0, 0.0}, {0.2, 0.0}, {0.2, 0.3}, {0.2, 0.31}, {0.23, -0.299}, {0.0, 0.1},
                                {0.4, 0.1}, {0.41, 0.1}, {-0.4, 0.12}, {3.0, 2.0}, {-25.0, 40.0}, {1e-9, 0.1}};
  for (std::size_t t = 0; t < tubes.size(); t += 7) {
    const TubeRecord2d& b = tubes[t];
    const double x1 = b(tube2d::first_end), z1 = b(tube2d::first_end + 1);
    const double x2 = b(tube2d::second_end), z2 = b(tube2d::second_end + 1);
    const double xm = 0.5 * (x1 + x2), zm = 0.5 * (z1 + z2);
    const double d = b(tube2d::thickness);
    points.push_back({xm, zm});
    points.push_back({-xm, zm});
    points.push_back({xm, -zm});
    points.push_back({xm + 0.3 * d, zm - 0.2 * d});
    points.push_back({x2, z2});
    points.push_back({x1 + 1e-3 * (x1 - x2), z1 + 1e-3 * (z1 - z2)});
    points.push_back({0.75 * x1 + 0.25 * x2 + 2.0 * d, 0.75 * z1 + 0.25 * z2});
  }
  PlanarStripColumns2d strips;
  for (const TubeRecord2d& t : tubes) strips.add(t);
  for (double e : {1.0e-2, 3.0e-4, 1.0e-6}) {
    SpaceChargeKernels2d k;
    k.geometry_kind = 'p';
    k.thresholds = fields2d::accuracy_thresholds(e, 1.0e-7);
    const double a = cell_effective_radius('p', 0.05);
    k.system_size = 100.0;
    k.planar_constant = 2.0 * std::log(2.0 * k.system_size);
    k.rod_radius_sq = a * a;
    k.log_rod_radius_sq = std::log(a * a);
    for (const Point2& p : points) {
      std::vector<Point2> one(tubes.size());
      for (std::size_t t = 0; t < tubes.size(); ++t) {
        double unused = 0.0;
        POTFIELD_PLA_TUBE(k, 'f', p, tubes[t], unused, one[t]);
      }
      for (const int size : {1, 5, 32, static_cast<int>(tubes.size())}) {
        std::vector<Point2> block(tubes.size());
        for (int first = 0; first < static_cast<int>(tubes.size()); first += size) {
          const int n = std::min(size, static_cast<int>(tubes.size()) - first);
          FIELD_PLA_TUBES(k, p, strips, first, n, &block[static_cast<std::size_t>(first)]);
        }
        for (std::size_t t = 0; t < tubes.size(); ++t) {
          EXPECT_EQ(std::memcmp(&one[t], &block[t], sizeof(Point2)), 0)
              << "e " << e << " block " << size << " tube " << t << " at " << p[0] << " " << p[1] << ": "
              << one[t][0] << " " << one[t][1] << " against " << block[t][0] << " " << block[t][1];
        }
      }
    }
  }
}

// The acceptance from the squared distance decides as the exact test
// (hypot, pow) does: for acceptances from loose to strict, node radii from
// none to large, points in every direction from inside the node to far,
// densely about the threshold (down to relative steps of 1e-9, across the
// band where the exact test is taken), and points at infinity or not a
// number.
TEST(SpaceChargeGroups2d, AcceptanceFromTheSquaredDistanceIsTheExactTest) {
  for (const double eps : {0.3, 1.0e-2, 1.0e-4, 1.0e-7, 1.0e-12}) {
    const PlanarAcceptance2d accept(eps);
    // The threshold of x = s / D, by the exact test at s = 1.
    double lo = 1.0, hi = 1.0e6;
    for (int i = 0; i < 200; ++i) {
      const double mid = 0.5 * (lo + hi);
      (accept.exact(1.0, mid, 0.0) ? hi : lo) = mid;
    }
    int exact_band = 0;
    for (const double s : {0.0, 1.0e-3, 0.7, 30.0}) {
      std::vector<double> ratios;  // D / s
      for (int i = 0; i <= 400; ++i) ratios.push_back(0.5 + 0.01 * i);
      for (double r = 5.0; r < 1.0e4; r *= 1.3) ratios.push_back(r);
      for (int i = -2000; i <= 2000; ++i) ratios.push_back(hi * (1.0 + 1.0e-9 * i));
      for (int i = -200; i <= 200; ++i) ratios.push_back(hi * (1.0 + 1.0e-7 * i));
      for (const double r : ratios) {
        for (const double angle : {0.0, 0.4, 1.3, 2.9, -2.2}) {
          const double D = s > 0.0 ? r * s : r * 1.0e-3;
          const double dx = D * std::cos(angle), dz = D * std::sin(angle);
          EXPECT_EQ(accept(s, dx, dz), accept.exact(s, dx, dz)) << eps << " " << s << " " << r << " " << angle;
          const double D2 = dx * dx + dz * dz;
          if (s > 0.0 && std::abs(D2 / (s * s) / (hi * hi) - 1.0) < 2.0e-6) ++exact_band;
        }
      }
    }
    EXPECT_GT(exact_band, 0) << eps;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Point2& d : {Point2{inf, 0.0}, Point2{0.0, -inf}, Point2{nan, 1.0}, Point2{1.0e200, 1.0e200},
                            Point2{1.0e-200, 0.0}, Point2{0.0, 0.0}}) {
      for (const double s : {0.0, 1.0, 1.0e200, inf}) {
        EXPECT_EQ(accept(s, d[0], d[1]), accept.exact(s, d[0], d[1])) << eps << " " << s << " " << d[0] << " " << d[1];
      }
    }
  }
}

}  // namespace
}  // namespace tyx::run2d
