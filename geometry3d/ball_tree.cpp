/*
 * Collects the ids of balls that overlap a query ball without testing each one. The constructor
 * takes over the balls and `build` reorders them in place, so that every node covers one
 * contiguous run of `balls_`; boxes go into `nodes_`, with the root at index 0. `overlapping` then
 * walks down from the root, skips boxes out of reach and tests single balls only in the leaves.
 * After construction the tree is only read.
 */
#include "geometry3d/ball_tree.hpp"

#include <algorithm>
#include <array>

namespace tyx::checks {

namespace {

constexpr int leaf_size = 8;

// Squared distance (mm^2) from p to the box lo..hi; 0 inside.
double box_distance2(const Vec3& p, const Vec3& lo, const Vec3& hi) {
  // Per axis only the part of p outside the box counts: with lo 0 and hi 2, p = 5 adds 9 and p = 1
  // adds nothing.
  double d2 = 0.0;
  for (int k = 0; k < 3; ++k) {
    double d = 0.0;
    if (p[k] < lo[k])
      d = lo[k] - p[k];
    else if (p[k] > hi[k])
      d = p[k] - hi[k];
    d2 += d * d;
  }
  return d2;
}

}  // namespace

BallTree::BallTree(std::vector<Ball> balls) : balls_(std::move(balls)) {
  if (!balls_.empty()) {
    // This is an estimate, not a bound: 36 balls split down to leaves of 4 and 5 and make 15
    // nodes, while 11 are reserved.
    nodes_.reserve(2 * balls_.size() / leaf_size + 2);
    build(0, static_cast<int>(balls_.size()));
  }
}

int BallTree::build(int first, int count) {
  const int index = static_cast<int>(nodes_.size());
  nodes_.emplace_back();
  Vec3 lo = balls_[static_cast<std::size_t>(first)].centre;
  Vec3 hi = lo;
  Vec3 centre_lo = lo;
  Vec3 centre_hi = lo;
  for (int b = first; b < first + count; ++b) {
    const Ball& ball = balls_[static_cast<std::size_t>(b)];
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], ball.centre[k] - ball.radius);
      hi[k] = std::max(hi[k], ball.centre[k] + ball.radius);
      centre_lo[k] = std::min(centre_lo[k], ball.centre[k]);
      centre_hi[k] = std::max(centre_hi[k], ball.centre[k]);
    }
  }
  // The node is addressed by index throughout, because the recursive calls append to `nodes_` and
  // may move it, which would leave a reference dangling.
  nodes_[static_cast<std::size_t>(index)].lo = lo;
  nodes_[static_cast<std::size_t>(index)].hi = hi;
  if (count <= leaf_size) {
    nodes_[static_cast<std::size_t>(index)].first = first;
    nodes_[static_cast<std::size_t>(index)].count = count;
    return index;
  }
  // Split at the median centre along the longest extent of the centres.
  int axis = 0;
  for (int k = 1; k < 3; ++k) {
    if (centre_hi[k] - centre_lo[k] > centre_hi[axis] - centre_lo[axis]) axis = k;
  }
  const int half = count / 2;
  auto begin = balls_.begin() + first;
  // Only the two halves matter, not their inner order. Splitting by count keeps both sides
  // non-empty even when all centres coincide, so the recursion ends.
  std::nth_element(begin, begin + half, begin + count,
                   [axis](const Ball& a, const Ball& b) { return a.centre[axis] < b.centre[axis]; });
  const int left = build(first, half);
  const int right = build(first + half, count - half);
  nodes_[static_cast<std::size_t>(index)].left = left;
  nodes_[static_cast<std::size_t>(index)].right = right;
  return index;
}

void BallTree::overlapping(const Vec3& centre, double radius, std::vector<int>& found) const {
  if (nodes_.empty()) return;
  // Each inner node pops one entry and pushes two, so the stack grows by at most one per level,
  // and halving an int count gives far fewer than 128 levels.
  std::array<int, 128> stack{};
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Node& node = nodes_[static_cast<std::size_t>(stack[--top])];
    if (box_distance2(centre, node.lo, node.hi) > radius * radius) continue;
    if (node.count > 0) {
      for (int b = node.first; b < node.first + node.count; ++b) {
        const Ball& ball = balls_[static_cast<std::size_t>(b)];
        const double reach = radius + ball.radius;
        if (norm2(ball.centre - centre) <= reach * reach) found.push_back(ball.id);
      }
    } else {
      stack[top++] = node.left;
      stack[top++] = node.right;
    }
  }
}

}  // namespace tyx::checks
