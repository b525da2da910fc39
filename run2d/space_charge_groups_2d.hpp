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
  template <class Near, class Far>
  void walk(const Point2& p, Near near, Far far) const;
  const TubeRecord2d& tube_of(const Member& m) const {
    return tubes_[static_cast<std::size_t>(&m - members_.data())];
  }

  std::vector<Member> members_;
  std::vector<Node> nodes_;
  std::vector<TubeRecord2d> tubes_;     // tubes only: the members' records, in their order
  std::vector<PlanarStrip2d> strips_;   // and the values of them that the field reads
  double eps_ = 1.0e-4;
  double rod_radius_ = 0.0;
};

}  // namespace tyx::run2d
