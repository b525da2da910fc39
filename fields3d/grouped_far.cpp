/*
 * Sums the charge, dipole, second and third moments of groups of consecutive segments about each
 * group's centre, for the far expansion to use in place of the members. group_moments is the way
 * in: it compares the cache build and the charges with those of the calling thread's last call and
 * has form_group_moments work through the groups again only when either differs. The charges are
 * compared by content, so a caller may change them in place without announcing it.
 */
#include "fields3d/grouped_far.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tyx {

// Members are the consecutive cache entries from g * group_size on, cut at c.count. The length of
// charges is not checked, so it must reach the last member.
GroupMoments form_group_moments(const SegmentCache& c, int g, std::span<const double> charges) {
  const SegmentCache::SegmentGroup& sg = c.groups[static_cast<std::size_t>(g)];
  const int i0 = g * SegmentCache::group_size;
  const int i1 = std::min(c.count, i0 + SegmentCache::group_size);
  GroupMoments m;
  for (int i = i0; i < i1; ++i) {
    const std::size_t I = static_cast<std::size_t>(i);
    const double q = charges[I];
    const Vec3 d = Vec3{c.cx[I], c.cy[I], c.cz[I]} - sg.centre;
    const Vec3 u{c.ux[I], c.uy[I], c.uz[I]}, v{c.vx[I], c.vy[I], c.vz[I]};
    m.q += q;
    m.px += q * d.x;
    m.py += q * d.y;
    m.pz += q * d.z;
    // The point charge moved by d: q (3 d d - |d|^2 I) / 2; the member's
    // own second moments: q (3 hx u u + 3 hy v v - hp I).
    const double dd = 0.5 * norm2(d) + c.hp[I];
    // With q = 1, d = (2, 0, 0) and hx, hy, hp all 0, a is 1.5 and dd is 2: qxx gains 4 while qyy
    // and qzz lose 2 each, leaving the trace at 0.
    const double a = 1.5 * q, bx = 3.0 * q * c.hx[I], by = 3.0 * q * c.hy[I];
    m.qxx += a * d.x * d.x + bx * u.x * u.x + by * v.x * v.x - q * dd;
    m.qyy += a * d.y * d.y + bx * u.y * u.y + by * v.y * v.y - q * dd;
    m.qzz += a * d.z * d.z + bx * u.z * u.z + by * v.z * v.z - q * dd;
    m.qxy += a * d.x * d.y + bx * u.x * u.y + by * v.x * v.y;
    m.qxz += a * d.x * d.z + bx * u.x * u.z + by * v.x * v.z;
    m.qyz += a * d.y * d.z + bx * u.y * u.z + by * v.y * v.z;
    // Third moments: q (d_i d_j d_k + d_i S_jk + d_j S_ik + d_k S_ij), S
    // the member's second-moment tensor 2 hx u u + 2 hy v v.
    const double sx = 2.0 * c.hx[I], sy = 2.0 * c.hy[I];
    const auto S = [&](double ui, double vi, double uj, double vj) { return sx * ui * uj + sy * vi * vj; };
    const double Sxx = S(u.x, v.x, u.x, v.x), Syy = S(u.y, v.y, u.y, v.y), Szz = S(u.z, v.z, u.z, v.z);
    const double Sxy = S(u.x, v.x, u.y, v.y), Sxz = S(u.x, v.x, u.z, v.z), Syz = S(u.y, v.y, u.z, v.z);
    // Equal products are folded into the factors 3 and 2. The traces stay in these moments;
    // group_terms takes them out through its vector o.
    m.oxxx += q * (d.x * d.x * d.x + 3.0 * d.x * Sxx);
    m.oyyy += q * (d.y * d.y * d.y + 3.0 * d.y * Syy);
    m.ozzz += q * (d.z * d.z * d.z + 3.0 * d.z * Szz);
    m.oxxy += q * (d.x * d.x * d.y + d.y * Sxx + 2.0 * d.x * Sxy);
    m.oxxz += q * (d.x * d.x * d.z + d.z * Sxx + 2.0 * d.x * Sxz);
    m.oxyy += q * (d.x * d.y * d.y + d.x * Syy + 2.0 * d.y * Sxy);
    m.oyyz += q * (d.y * d.y * d.z + d.z * Syy + 2.0 * d.y * Syz);
    m.oxzz += q * (d.x * d.z * d.z + d.x * Szz + 2.0 * d.z * Sxz);
    m.oyzz += q * (d.y * d.z * d.z + d.y * Szz + 2.0 * d.z * Syz);
    m.oxyz += q * (d.x * d.y * d.z + d.x * Syz + d.y * Sxz + d.z * Sxy);
  }
  return m;
}

namespace {

// One thread's moments, with the charges and the cache build they were
// formed from.
struct GroupMomentStore {
  unsigned long long generation = 0;
  std::vector<double> charges;
  std::vector<GroupMoments> moments;
};

}  // namespace

std::span<const GroupMoments> group_moments(const SegmentCache& c, std::span<const double> charges) {
  thread_local GroupMomentStore store;
  // Charges beyond the cache, or cache entries beyond the charges, are left out.
  const std::size_t used = std::min(charges.size(), static_cast<std::size_t>(c.count));
  const std::span<const double> q = charges.first(used);
  // The sizes are compared before the bytes, so memcmp stays inside both arrays. Being bitwise, it
  // takes 0.0 and -0.0 as different, which costs only a fresh forming.
  const bool same = store.generation == c.generation && store.charges.size() == used &&
                    (used == 0 || std::memcmp(store.charges.data(), q.data(), used * sizeof(double)) == 0);
  if (!same) {
    store.generation = c.generation;
    store.charges.assign(q.begin(), q.end());
    // The division drops an incomplete last group, so the list can be shorter than c.groups.
    const int whole_groups = static_cast<int>(used) / SegmentCache::group_size;
    store.moments.resize(static_cast<std::size_t>(whole_groups));
    for (int g = 0; g < whole_groups; ++g) store.moments[static_cast<std::size_t>(g)] = form_group_moments(c, g, q);
  }
  return store.moments;
}

}  // namespace tyx
