// The potential and field of a straight ring piece (a conical ring strip of
// unit charge, line density proportional to the radius) at a point close
// to it, where the ring integrand has the logarithmic singularity of the
// strip's own line. The singular part, the same for every ring near the
// point (the planar strip: -ln d for the potential, (P - X) / d^2 for the
// field, with the constant weight 1 / (pi l a_m)), is integrated in closed
// form; the rest, at most logarithmic, by Gauss-Legendre panels graded
// towards the foot of the perpendicular on both sides of it.
#pragma once

#include <array>

namespace tyx::fields2d {

// The piece from (r1, z1) to (r2, z2) (r >= 0 on it).
struct RingNearPiece {
  double r1, z1, r2, z2;
};

// The panel counts per side of the foot that meet working inaccuracy e
// for the potential and for the field (pieces away from the axis: both end
// radii at least a tenth of the length).
int ring_near_potential_panels(double e);
int ring_near_field_panels(double e);

// The potential at (r, z), r >= 0, of the piece with unit charge (1/mm).
double ring_near_potential(const RingNearPiece& p, double r, double z, int panels);

// The field (Er, Ez) at (r, z), r >= 0, of the piece with unit charge
// (1/mm^2). On the piece's line within the piece the normal part is the mean
// of its two sides.
std::array<double, 2> ring_near_field(const RingNearPiece& p, double r, double z, int panels);

}  // namespace tyx::fields2d
