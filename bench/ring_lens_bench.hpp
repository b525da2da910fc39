// A lens of 1500 ring (or strip) segments for the 2D benchmarks: a sphere
// of radius 10 about z = -20 (500 segments) and two tubes of radius 5 (500
// each), with the kernel constants the segment subdivision would give.
#pragma once

#include <cmath>
#include <numbers>
#include <vector>

#include "fields2d/accuracy_thresholds.hpp"
#include "fields2d/gauss_three_point_table.hpp"
#include "fields2d/planar_reference_length.hpp"
#include "fields2d/segment_kernel_inputs.hpp"
#include "geometry2d/segment_subdivision.hpp"
#include "ring_segments_2d.hpp"

namespace tyx::bench2d {

using namespace tyx::fields2d;

struct Lens {
  geometry2d::SegmentTable table;
  AccuracyThresholds thresholds = accuracy_thresholds(1e-4, 1e-7);
  GaussThreePointTable gauss;
  PlanarReferenceLength reference = planar_reference_length(70.0, true);
  int n = 0;
  std::vector<double> mid_r, mid_z;

  // A sphere of radius 10 about z = -20 (500 segments) and two tubes of
  // radius 5 (500 each), or the same outline as strips.
  explicit Lens(bool planar) {
    const double pi = std::numbers::pi;
    auto add = [&](double r1, double z1, double r2, double z2) {
      put_segment(table, ++n, r1, z1, r2, z2, planar, reference.G);
      mid_r.push_back(0.5 * (r1 + r2));
      mid_z.push_back(0.5 * (z1 + z2));
    };
    for (int k = 0; k < 500; ++k) {
      const double a0 = pi * k / 500.0 - 0.5 * pi, a1 = pi * (k + 1) / 500.0 - 0.5 * pi;
      add(10.0 * std::cos(a0), -20.0 + 10.0 * std::sin(a0), 10.0 * std::cos(a1), -20.0 + 10.0 * std::sin(a1));
    }
    for (int k = 0; k < 500; ++k) add(5.0, 0.0 + 0.06 * k, 5.0, 0.06 * (k + 1));
    for (int k = 0; k < 500; ++k) add(5.0, 32.0 + 0.06 * k, 5.0, 32.0 + 0.06 * (k + 1));
  }
  SegmentKernelInputs inputs() const { return {table, thresholds, gauss, reference.H}; }
};

}  // namespace tyx::bench2d
