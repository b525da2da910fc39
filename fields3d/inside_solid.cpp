#include "fields3d/inside_solid.hpp"

#include <cmath>

#include "common/whole_numbers.hpp"
#include "fields3d/reflection_images.hpp"

namespace tyx {

// Whether point p lies inside solid e (its surface counts as inside). The
// cheap bounding tests come first: within the bounding radius of the axis
// centre and within half the length along the axis.
static bool inside_one_solid(const SolidElectrodeRecord& e, int kind, const Vec3& p) {
  const Vec3 A = e.vec(solid::midpoint);
  const Vec3 axis = e.vec(solid::axis);
  const double L = e(solid::axis_length);
  const double a = dot(p - A, axis);
  if (!(norm(p - A) <= e(solid::enclosing_radius) && std::fabs(a) <= 0.5 * L)) return false;
  if (kind == 1) return norm(p - e.vec(solid::sphere_centre)) / e(solid::sphere_radius) <= 1.0;
  const Vec3 foot = A + a * axis;
  const double rho = norm(p - foot);
  if (kind == 2) return rho / e(solid::end_radius1) <= 1.0;
  // Cone: the radius varies linearly from r1 at A - L/2 to r2 at A + L/2.
  const double tau = a / L;
  const double r = (tau + 0.5) * e(solid::end_radius2) + (0.5 - tau) * e(solid::end_radius1);
  return rho / r <= 1.0;
}

int INSIDE_SOLID(const SolidElectrodes& solids, const ReflectionSymmetry& symmetry, const Vec3& point) {
  if (solids.count <= 0) return 0;
  const ReflectionImages images(symmetry);
  bool in_hollow = false;
  int result = 0;
  for (int s = 1; s <= solids.count; ++s) {
    const SolidElectrodeRecord& e = solids[s];
    const bool hollow = e(solid::kind) <= 0.0;
    const int kind = whole(std::fabs(e(solid::kind)));
    for (int k = 0; k < images.count; ++k) {
      const ReflectionImage& im = images.image[static_cast<std::size_t>(k)];
      if (!inside_one_solid(e, kind, im.point(point))) continue;
      if (hollow) {
        in_hollow = true;
      } else {
        // A later hit replaces an earlier one.
        result = whole(whole(e(solid::voltage_number)) * im.voltage_sign);
      }
    }
  }
  return in_hollow ? 0 : result;
}

}  // namespace tyx
