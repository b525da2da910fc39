// The switches of the segment checks that the segment-information lines set
// for the charge solution.
#pragma once

namespace tyx::geometry2d {

struct OverlapOptions {
  int overlap_test = 1;   // 1: the charge solution runs the overlap test
  int nearness_test = 1;  // 1: the overlap test includes the too-near test
  double nearness_factor = 1.0;  // scale of the too-near test
};

}  // namespace tyx::geometry2d
