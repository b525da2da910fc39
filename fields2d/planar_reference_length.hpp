// The zero of the logarithmic potential of planar systems. A line charge has
// zero potential at the distance 2G, G ten times the extent of the electrode
// system (the largest end-point coordinate, doubled across a plane of
// reflection symmetry); H = 2 ln(2G) goes with it. In rotational symmetry
// H is 0. Set by the run driver before the segments are subdivided.
#pragma once

#include <cmath>

namespace tyx::fields2d {

struct PlanarReferenceLength {
  double G = 0.0;  // mm
  double H = 0.0;
};

// From the extent of the electrode ends (mm); `planar` for an x-z system.
inline PlanarReferenceLength planar_reference_length(double extent, bool planar) {
  PlanarReferenceLength p;
  p.G = 10.0 * extent;
  p.H = planar ? 2.0 * std::log(2.0 * p.G) : 0.0;
  return p;
}

}  // namespace tyx::fields2d
