// Grouped sums of planar space charge (x-z): the cells (rods) or tubes
// (strips) in a binary tree whose nodes carry the complex multipoles of
// their members' line charges, so that a node far enough from the point
// counts as one expansion and only near members take their own forms.
//
// A node is taken whole when the point lies outside its circle (radius s
// about its centre, every member's ends and rod radius inside) and
// (P + 2) (s / D)^(P + 1) / (1 - s / D)^2 < eps, the bound of the
// expansion's remainder of the field (and of the potential) per unit of
// the node's absolute charge. The walk is the same
// for every point (left before right) and the sum is formed in walk order,
// so the result does not depend on threads.
#pragma once

#include <array>
#include <complex>
#include <vector>

#include "run2d/space_charge_2d.hpp"

namespace tyx::run2d {

// The acceptance of a node of radius s for a point at (dx, dz) from its
// centre: D = |(dx, dz)| > s and (P + 2) x^(P + 1) / (1 - x)^2 < eps with
// x = s / D (P = 12). `exact` forms the test so (hypot, pow); the call
// compares D^2 with s^2 times the bounds take and leave, found once from
// the same formula, beyond which x is at least a relative 1e-6 inside or
// outside the threshold: there the bound (which grows as x^13 at least)
// differs from eps by a relative 1.3e-5, far more than the rounding of
// either form, so both give the same answer. Only the points in the narrow
// band between take the exact test.
class PlanarAcceptance2d {
 public:
  explicit PlanarAcceptance2d(double eps);
  bool exact(double s, double dx, double dz) const;
  bool operator()(double s, double dx, double dz) const {
    const double D2 = dx * dx + dz * dz;
    const double s2 = s * s;
    if (D2 > take_ * s2) return true;
    if (D2 < leave_ * s2) return false;
    return exact(s, dx, dz);
  }

 private:
  double eps_;
  double take_ = 0.0;   // D^2 / s^2 above which the node is taken
  double leave_ = 0.0;  // and below which it is not
};

class PlanarGroups2d {
 public:
  static constexpr int order = 12;

  // Members of the sum `s` (planar; cells or tubes) with charges above
  // 1e-24; eps the acceptance.
  PlanarGroups2d(const SpaceChargeSum2d& s, double eps);

  // The potential or field (per the kernels, without the Coulomb factor)
  // of the members at the point, as the term-by-term sum would give it
  // within eps.
  double potential(const SpaceChargeSum2d& s, const Point2& p) const;
  Point2 field(const SpaceChargeSum2d& s, const Point2& p) const;

 private:
  struct Member {
    Point2 a, b;  // the ends (a cell: its centroid twice)
    double q;
    int index;    // the tube or cell entry
  };
  struct Node {
    Point2 centre{};
    double radius = 0.0;
    double charge = 0.0;      // sum of q
    double abs_charge = 0.0;  // sum of |q|
    int begin = 0, end = 0;   // members [begin, end)
    int left = -1, right = -1;
    std::array<std::complex<double>, order + 1> moments{};
  };
  int build(int begin, int end);
  bool accepted(const Node& n, const Point2& p) const;
  // far(node) for each node taken whole, near(leaf) for each leaf that is
  // not, in walk order.
  template <class Near, class Far>
  void walk(const Point2& p, Near near, Far far) const;
  const TubeRecord2d& tube_of(const Member& m) const {
    return tubes_[static_cast<std::size_t>(&m - members_.data())];
  }

  std::vector<Member> members_;
  std::vector<Node> nodes_;
  std::vector<TubeRecord2d> tubes_;     // tubes only: the members' records, in their order
  PlanarStripColumns2d strips_;         // and the values of them that the field reads
  std::vector<double> charges_;         // the members' charges, in their order
  PlanarAcceptance2d accept_;
  double rod_radius_ = 0.0;
};

}  // namespace tyx::run2d
