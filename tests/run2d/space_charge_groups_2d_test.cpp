// The grouped planar sums against the member-by-member sums of the same
// beam, in and beside it, for cells and tubes.
#include <gtest/gtest.h>

#include <cmath>

#include "bench/space_charge_beam_2d.hpp"
#include "run2d/space_charge_groups_2d.hpp"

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

}  // namespace
}  // namespace tyx::run2d
