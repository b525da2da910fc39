#include "fields3d/segment_cache.hpp"

#include "common/whole_numbers.hpp"
#include "fields3d/segment_integrals.hpp"

namespace tyx {

void SegmentCache::build(const SegmentTable& table, int n) {
  const std::size_t size = static_cast<std::size_t>(n);
  for (std::vector<double>* a : {&cx, &cy, &cz, &s, &hp, &hx, &hy, &hxy, &mono, &mono3, &quad, &quad5, &qdiv,
                                 &ux, &uy, &uz, &vx, &vy, &vz, &ptlmid}) {
    a->assign(size, 0.0);
  }
  any_dielectric = false;
  for (int m = 1; m <= n; ++m) {
    const SegmentRecord& r = table[m];
    const std::size_t i = static_cast<std::size_t>(m - 1);
    cx[i] = r(seg::centre);
    cy[i] = r(seg::centre + 1);
    cz[i] = r(seg::centre + 2);
    s[i] = r(seg::radius);
    hp[i] = r(seg::half_polar_moment);
    hx[i] = r(seg::half_x_moment);
    hy[i] = r(seg::half_y_moment);
    hxy[i] = half_cross_moment(r);
    mono[i] = r(seg::monopole_error);
    mono3[i] = 3.0 * r(seg::monopole_error);
    quad[i] = r(seg::quadrupole_error);
    quad5[i] = 5.0 * r(seg::quadrupole_error);
    const int rule = whole(r(seg::quadrature_rule));
    qdiv[i] = static_cast<double>((rule - 1) * (rule - 1));
    ux[i] = r(seg::axis1);
    uy[i] = r(seg::axis1 + 1);
    uz[i] = r(seg::axis1 + 2);
    vx[i] = r(seg::axis2);
    vy[i] = r(seg::axis2 + 1);
    vz[i] = r(seg::axis2 + 2);
    ptlmid[i] = r(seg::radius) > 0.0 ? PTLMID(r) : 0.0;
    if (r(seg::voltage1) < 0.0) any_dielectric = true;
  }
  count = n;
  valid = true;
}

}  // namespace tyx
