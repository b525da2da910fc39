// A static bounding-volume tree over balls, for the segment checks.
//
// The overlap and mirrored-segment checks compare every segment with every
// reflection image of every other segment. Only pairs whose balls (a centre
// and a radius in mm that bound everything the test can touch) overlap can
// give a result, so the checks ask this tree for those pairs instead of
// visiting all n (n - 1) / 2 of them.
#pragma once

#include <vector>

#include "common/vec3.hpp"

namespace tyx::checks {

struct Ball {
  Vec3 centre;
  double radius = 0.0;  // mm, not negative
  int id = 0;           // the caller's number of the ball
};

class BallTree {
 public:
  explicit BallTree(std::vector<Ball> balls);

  // Appends to `found` the id of every ball whose centre lies within
  // radius + its own radius of `centre` (in no particular order).
  void overlapping(const Vec3& centre, double radius, std::vector<int>& found) const;

 private:
  struct Node {
    Vec3 lo, hi;    // box enclosing the balls of the node
    int first = 0;  // leaf: balls first .. first + count - 1 of balls_
    int count = 0;  // 0 for an inner node
    int left = -1;  // inner node: children
    int right = -1;
  };

  int build(int first, int count);

  std::vector<Ball> balls_;
  std::vector<Node> nodes_;
};

}  // namespace tyx::checks
