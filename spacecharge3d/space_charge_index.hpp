// The spatial index of the space-charge field sums: a binary tree over the
// members (cells at their charge-weighted centres, tubes at their
// midpoints), each node with its multipole moments up to the fourth order
// about the centre of its absolute charge (a tube counted as its line
// charge), and the radius s of the sphere about that centre that holds its
// members whole (a cell's sphere, a tube's bounding sphere).
//
// A node is taken as one expansion when the field point lies outside its
// sphere and the first term left out, of relative size (w / R)^5 (R the
// distance of the field point from the node's centre, w the spread: the
// fifth root of the node's fifth absolute moment per unit charge), with the
// rest of the series after it (below a factor R / (R - s)), stays below eps
// of the node's share for the potential and eps / 2 for the field. This is
// the measure a tube's own forms are chosen by: its point charge is used
// where its second moment per charge, L^2 / 12, over r^2 stays below eps.
// Otherwise its children are visited, and the members of a leaf take their
// own forms.
#pragma once

#include <array>
#include <vector>

#include "common/vec3.hpp"

namespace tyx {

struct SpaceChargeState;

class SpaceChargeIndex {
 public:
  explicit SpaceChargeIndex(const SpaceChargeState& sc);

  // The order of the expansions: terms up to x^a y^b z^c, a + b + c <= 4.
  static constexpr int expansion_order = 4;

  struct Node {
    Vec3 centre;
    int moments = 0;  // first of its signed moments in `moments`
    double radius = 0.0;
    // (sum |q| rho^(order + 1) / sum |q|)^(1 / (order + 1)): rho the
    // distance of the charge from the centre (along each tube's line).
    double spread = 0.0;
    double spread_power = 0.0;  // spread^(order + 1)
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
  // The tubes' values the field of a leaf reads, one array each, in the
  // same order (midpoint, direction, length and its reciprocal, the square
  // of the bounding radius, radius, charge); `whole` marks the tubes of no length, which
  // take the scalar forms.
  struct TubeArrays {
    std::vector<double> Mx, My, Mz, ux, uy, uz, L, inv_L, Rb2, R, q;
    std::vector<unsigned char> whole;
  } tube_arrays;
  std::vector<Node> nodes;
  // Per node, for each multi-index a of order <= 4 (x first, then y, z):
  // (-1)^|a| sum q x^a / a! about the node's centre.
  std::vector<double> moments;
  int tube_method = 0;

  bool empty() const { return nodes.empty(); }
};

}  // namespace tyx
