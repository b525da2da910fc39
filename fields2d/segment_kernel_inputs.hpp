// What the ring and strip kernels read besides the point: the segment table,
// the accuracy thresholds of the working inaccuracy, the three-point rule
// with its field cap and, in planar systems, the potential constant H.
// The kernels only read them, so one set serves several threads.
#pragma once

#include "fields2d/accuracy_thresholds.hpp"
#include "fields2d/gauss_three_point_table.hpp"
#include "geometry2d/segment_table.hpp"

namespace tyx::fields2d {

struct SegmentKernelInputs {
  const geometry2d::SegmentTable& segments;
  const AccuracyThresholds& thresholds;
  const GaussThreePointTable& gauss;
  double H = 0.0;  // 2 ln(2G) in a planar system, 0 in rotational symmetry
};

}  // namespace tyx::fields2d
