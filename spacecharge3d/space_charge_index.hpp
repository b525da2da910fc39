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
//
// An evaluation walks the tree a level at a time: the nodes of a level are
// tested side by side (vector lanes), the accepted ones are evaluated
// several at a time (the recursion of the expansion is the same for every
// node), and the members of the leaves that are opened, which lie in
// stretches of the member arrays, take their own forms side by side.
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

  // What the walk reads of a node, in one cache line.
  struct alignas(64) Node {
    double x = 0.0;  // the centre
    double y = 0.0;
    double z = 0.0;
    double radius2 = 0.0;  // radius * radius
    double radius = 0.0;
    // spread^(order + 1), the spread being
    // (sum |q| rho^(order + 1) / sum |q|)^(1 / (order + 1)): rho the
    // distance of the charge from the centre (along each tube's line).
    double spread_power = 0.0;
    int first = 0;  // members first .. first + count - 1 of `order`
    int count = 0;
    int child = -1;  // the first of its two children (the second follows it); -1 for a leaf
    int moments = 0;  // first of its signed moments in `moments`
  };
  // The nodes level by level from the root (node 0), the two children of a
  // node side by side.
  std::vector<Node> nodes;
  // Per node, for each multi-index a of order <= 4 (x first, then y, z):
  // (-1)^|a| sum q x^a / a! about the node's centre.
  std::vector<double> moments;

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
  // The values the vector loops read, one array each, in the same order:
  // a cell's point (M) and charge; a tube's midpoint, direction, length
  // and its reciprocal (0 for a tube of no length, which takes the scalar
  // forms), the square of its bounding radius, its radius and charge.
  struct MemberArrays {
    std::vector<double> Mx, My, Mz, ux, uy, uz, L, inv_L, Rb2, R, q;
  } arrays;
  int tube_method = 0;

  bool empty() const { return nodes.empty(); }
};

// The own forms of the members first .. first + count - 1 (in tree order)
// of the index of `sc` at X in the stored frame, as the grouped sums take
// them: per member its potential ('p', into v) or field ('f', into ex, ey,
// ez) times its charge, in charge units (no Coulomb factor).
void near_member_forms(const SpaceChargeState& sc, char mode, const Vec3& X, int first, int count, double* v,
                       double* ex, double* ey, double* ez);

}  // namespace tyx
