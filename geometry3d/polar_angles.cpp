#include "geometry3d/polar_angles.hpp"

#include <algorithm>
#include <cmath>

namespace tyx {

namespace {

// pi/2 and pi with the digits the angle routines have always used.
constexpr double half_pi_as_written = 1.57079632675;
constexpr double pi_as_written = 3.1415926535;

// Azimuth from +x towards +y; 0 on the z axis, whatever the signs of the
// (tiny) transverse components.
double azimuth(const Vec3& v) {
  if (std::fabs(v.x) < 1e-6 && std::fabs(v.y) < 1e-6) return 0.0;
  return std::atan2(v.y, v.x);
}

}  // namespace

PolarAngles THPDBL(const Vec3& v) {
  PolarAngles a;
  a.theta = std::acos(std::clamp(v.z, -1.0, 1.0));
  a.phi = azimuth(v);
  return a;
}

PolarAngles THEPHI(const Vec3& v) {
  PolarAngles a;
  if (std::fabs(v.z) > 0.99) {
    const double s = std::sqrt(v.x * v.x + v.y * v.y) / norm(v);
    a.theta = s >= 1.0 ? half_pi_as_written : std::asin(s);
    if (v.z < 0.0) a.theta = pi_as_written - a.theta;
  } else {
    a.theta = std::acos(v.z);
  }
  a.phi = azimuth(v);
  return a;
}

LocalFrame local_frame(double sin_theta, double cos_theta, double sin_phi, double cos_phi) {
  LocalFrame f;
  f.e1 = {cos_phi * cos_theta, sin_phi * cos_theta, -sin_theta};
  f.e2 = {-sin_phi, cos_phi, 0.0};
  f.e3 = {cos_phi * sin_theta, sin_phi * sin_theta, cos_theta};
  return f;
}

}  // namespace tyx
