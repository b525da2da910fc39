// The pair test of two straight segments in the r-z (x-z) plane.
#include <cmath>

#include "geometry2d/segment_checks_2d.hpp"

namespace tyx::geometry2d {

void HIT_SEGMENT2(double xa1, double za1, double xa2, double za2, double xb1, double zb1, double xb2, double zb2,
                  double la, double lb, int& crossing, int& near) {
  crossing = 0;
  near = 0;
  const double mid_ax = 0.5 * (xa1 + xa2);  // mid-point of a
  const double mid_az = 0.5 * (za1 + za2);
  const double mid_bx = 0.5 * (xb1 + xb2);  // mid-point of b
  const double mid_bz = 0.5 * (zb1 + zb2);
  const double m = 0.5 * (la + lb);
  if (std::fabs(mid_ax - mid_bx) > 0.99 * m || std::fabs(mid_az - mid_bz) > 0.99 * m) return;

  const double dax = xa2 - xa1;
  const double daz = za2 - za1;
  const double dbx = xb2 - xb1;
  const double dbz = zb2 - zb1;
  const double det = dbz * dax - dbx * daz;
  if (std::fabs(det) > 0.01 * la * lb) {
    // Where the two lines meet, from each mid-point in units of its
    // end-to-end vector: the ends are at -0.5 and +0.5.
    const double s = ((xb1 - mid_ax) * dbz - (zb1 - mid_az) * dbx) / det;
    const double t = -((xa1 - mid_bx) * daz - (za1 - mid_bz) * dax) / det;
    if (std::fabs(s) <= 0.49 && std::fabs(t) <= 0.49) crossing = 1;
    return;
  }

  // Nearly parallel: the longer segment is the reference.
  const bool a_longer = lb <= la;
  const double L = a_longer ? la : lb;
  const double l = a_longer ? lb : la;
  const double mx = a_longer ? mid_ax : mid_bx;
  const double mz = a_longer ? mid_az : mid_bz;
  const double dx = a_longer ? dax : dbx;
  const double dz = a_longer ? daz : dbz;
  const double e1x = a_longer ? xb1 : xa1;
  const double e1z = a_longer ? zb1 : za1;
  const double e2x = a_longer ? xb2 : xa2;
  const double e2z = a_longer ? zb2 : za2;
  const double p1 = ((e1x - mx) * dx + (e1z - mz) * dz) / L;
  const double p2 = ((e2x - mx) * dx + (e2z - mz) * dz) / L;
  const double across2 = (e1x - mx) * (e1x - mx) + (e1z - mz) * (e1z - mz) - p1 * p1;
  if (std::fabs(0.5 * (p1 + p2)) <= 0.5 * L + 0.4 * l && across2 <= (0.25 * L) * (0.25 * L)) near = 1;
}

std::array<int, 2> image_counts_2d(char geometry_kind, const ReflectionSigns& signs) {
  return {geometry_kind == 'p' && signs[0] != 0 ? 2 : 1, signs[1] != 0 ? 2 : 1};
}

}  // namespace tyx::geometry2d
