// The spatial index of the space-charge field sums: a binary tree over the
// members (cells at their charge-weighted centres, tubes at their
// midpoints), each node with its charge, its dipole and quadrupole moments
// about the centre of its absolute charge, and the radius of the sphere
// about that centre that holds its members whole (a cell's sphere, a tube's
// bounding sphere).
//
// A node is taken as one expansion when (s / R)^3 stays below an eighth of
// eps (R the distance of the field point from the node's centre): the terms
// left out (octupole and beyond, whose field is up to four times their
// potential's share, and more as s / R grows) then stay below eps of the
// node's share, for the potential and the field alike, and every member of it lies far
// enough away that its own form would have been the point charge or the
// point charge with its quadrupole term. Otherwise its children are visited,
// and the members of a leaf take their own forms.
#pragma once

#include <array>
#include <vector>

#include "common/vec3.hpp"

namespace tyx {

struct SpaceChargeState;

class SpaceChargeIndex {
 public:
  explicit SpaceChargeIndex(const SpaceChargeState& sc);

  struct Node {
    Vec3 centre;
    double q = 0.0;
    Vec3 dipole;
    std::array<double, 6> quad{};  // xx, yy, zz, xy, xz, yz (traceless form sum q (3 x x - r^2 I))
    double radius = 0.0;
    int first = 0;  // members first .. first + count - 1 of `order`
    int count = 0;
    int left = -1;
    int right = -1;
  };

  // The members in tree order: cell entries (0..) or tube numbers (1..),
  // and what their own forms read, in the same order (a cell: its point as
  // M and its charge; a tube: its ends, midpoint, direction, length, radius
  // and charge), so that a leaf reads one stretch of memory.
  std::vector<int> order;
  struct Member {
    Vec3 p1, p2, M, u;
    double L = 0.0;
    double R = 0.0;
    double q = 0.0;
  };
  std::vector<Member> members;
  std::vector<Node> nodes;
  int tube_method = 0;

  bool empty() const { return nodes.empty(); }
};

}  // namespace tyx
