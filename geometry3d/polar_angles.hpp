// Polar angles of a direction: theta from the +z axis, phi from the +x axis
// towards +y, both in radians. Used to set up the local frame of a cone axis
// and of the magnetic elements.
#pragma once

#include "common/vec3.hpp"

namespace tyx {

struct PolarAngles {
  double theta = 0.0;
  double phi = 0.0;
};

// Polar angles of the unit vector v. Near the poles (|vz| > 0.99) theta is
// taken from the arcsine of the transverse part, which keeps small polar
// angles accurate where the arccosine of vz loses them.
PolarAngles THEPHI(const Vec3& v);

// The same with theta = arccos(vz) everywhere (vz clipped to [-1, 1]).
PolarAngles THPDBL(const Vec3& v);

// The local frame of a direction with polar angles (theta, phi): the rows
// e1 = (cos phi cos theta, sin phi cos theta, -sin theta),
// e2 = (-sin phi, cos phi, 0) and e3 = (cos phi sin theta, sin phi sin theta,
// cos theta), which is the direction itself.
struct LocalFrame {
  Vec3 e1;
  Vec3 e2;
  Vec3 e3;
};

LocalFrame local_frame(double sin_theta, double cos_theta, double sin_phi, double cos_phi);

}  // namespace tyx
