// The grouped far expansion of the field and potential sums.
//
// The far forms of a segment are a point charge at its centre, or that
// charge with its second moments: the field of a point quadrupole. Far from
// a group of neighbouring segments (SegmentCache::groups), the expansion of
// the members' point charges and quadrupoles about the group's centre, to
// the octupole, stands for their sum. It is taken only where
//  - every member would take a far form itself (no member within the near
//    zone, and each one's estimate of the point charge or of the second
//    moments below the working inaccuracy e, at the nearest a member centre
//    can be), and
//  - the remainder of the expansion is at most half the single segment's
//    bound: e times the sum over the members of |q| / r^2 (field) or
//    |q| / r (potential), r a member's distance.
// The remainder of the expansion of a charge distribution within distance a
// of the centre, at distance r (t = a / r < 1), is below sum |q| / r^2 times
// sum over n >= 4 of (n + 1) t^n = t^4 (5 - 4t) / (1 - t)^2 for the field,
// and sum |q| / r times t^4 / (1 - t) for the potential; the members'
// distances are at most r + a, so the bound is at least e sum |q| / (r + a)^2
// (or / (r + a)). The group's radius a is the farthest a member reaches
// (centre distance plus segment radius), which holds the members'
// quadrupoles too: the n-th order term of a quadrupole moved by d is below
// that of a charge moved by |d| + s.
//
// The grouped result thus differs from the term-by-term far forms by the
// expansion's remainder and, for members that would take the plain point
// charge, by their own quadrupole term, which their estimate keeps below e
// of their field. Where the inaccuracy leaves no room no group is taken,
// and the sums are the term-by-term ones to the bit.
#pragma once

#include <cmath>
#include <span>

#include "common/vec3.hpp"
#include "fields3d/segment_cache.hpp"
#include "fields3d/segment_hot_values.hpp"

namespace tyx {

// The charge moments of a group about its centre: charge, dipole, the
// quadrupole matrix Q (potential x.Q.x / r^5), the third moments (the
// octupole).
struct GroupMoments {
  double q = 0.0;
  double px = 0.0, py = 0.0, pz = 0.0;
  double qxx = 0.0, qyy = 0.0, qzz = 0.0, qxy = 0.0, qxz = 0.0, qyz = 0.0;
  // The third moments sum q y_i y_j y_k of the members' charges moved to
  // the centre (each member's own second moments moved with it).
  double oxxx = 0.0, oyyy = 0.0, ozzz = 0.0, oxxy = 0.0, oxxz = 0.0, oxyy = 0.0, oyyz = 0.0, oxzz = 0.0,
         oyzz = 0.0, oxyz = 0.0;
};

// The share of the single segment's bound that the expansion's remainder
// may take.
inline constexpr double group_bound_share = 0.5;

// The moments of every whole group for these charges (charges of segments
// 1.. at 0..), formed once per charge set and cache build on each thread
// and kept while both stay the same; a group g is whole when its last
// member lies within the charges given and the cache. The list is the
// calling thread's own: valid until its next call.
std::span<const GroupMoments> group_moments(const SegmentCache& c, std::span<const double> charges);

// Moments of group g formed from charges (for the tests and group_moments).
GroupMoments form_group_moments(const SegmentCache& c, int g, std::span<const double> charges);

// Whether group g may stand for its members in the field sum at P.
// Groups stand for their members only while the charges stay the same from
// one evaluation to the next: with oscillating or user-supplied
// time-dependent voltages ('s', 't') the charges change at every step, and
// forming the groups' moments afresh at every evaluation would cost more
// than the groups save.
inline bool groups_for_voltages(char time_dependence_letter) {
  return time_dependence_letter != 's' && time_dependence_letter != 't';
}

inline bool field_group_accepted(const SegmentCache::SegmentGroup& g, const Vec3& P, const MethodSettings& ms) {
  const double r = norm(P - g.centre);
  if (!(r > 2.0 * g.extent)) return false;
  // The nearest a member centre can be, with a margin far above the
  // rounding of the members' own tests.
  const double D = (r - g.centre_reach) * (1.0 - 1.0e-6);
  if (!(D >= 1.1 * g.s_max)) return false;
  const double e = ms.e;
  const double D2 = D * D;
  const bool far = ms.coarse || e * D2 > g.field_point || e * (D2 * D2) > g.field_second;
  if (!far) return false;
  const double t = g.extent / r;
  const double one_t = 1.0 - t;
  const double t2 = t * t;
  const double remainder = t2 * t2 * (5.0 - 4.0 * t) / (one_t * one_t);
  return remainder * (1.0 + t) * (1.0 + t) <= group_bound_share * e;
}

// Whether group g may stand for its members in the potential sum at P.
inline bool potential_group_accepted(const SegmentCache::SegmentGroup& g, const Vec3& P, const MethodSettings& ms) {
  const double r = norm(P - g.centre);
  if (!(r > 2.0 * g.extent)) return false;
  const double D = (r - g.centre_reach) * (1.0 - 1.0e-6);
  if (!(D >= g.s_max)) return false;
  const double e = ms.e;
  const double D2 = D * D;
  const bool far = ms.coarse || e * D2 > g.potential_point || e * (D2 * D2) > g.potential_second;
  if (!far) return false;
  const double t = g.extent / r;
  const double t2 = t * t;
  return t2 * t2 / (1.0 - t) * (1.0 + t) <= group_bound_share * e;
}

// The terms of a group's expansion at x = P - centre: with r = |x|, the
// potential is q / r + p.x / r^3 + x.Q.x / r^5 + (5/2) O(x,x,x) / r^7
// - (3/2) o.x / r^5, O the third moments and o_k = O_iik their trace.
struct GroupTerms {
  double inv_r, inv_r2, inv_r3, inv_r5, inv_r7;
  Vec3 Qx, Ox, o;  // Q x, O(., x, x), o
  double px, xQx, xOx, ox;
};

inline GroupTerms group_terms(const GroupMoments& m, const Vec3& x) {
  GroupTerms t;
  const double r2 = norm2(x);
  t.inv_r = 1.0 / std::sqrt(r2);
  t.inv_r2 = t.inv_r * t.inv_r;
  t.inv_r3 = t.inv_r * t.inv_r2;
  t.inv_r5 = t.inv_r3 * t.inv_r2;
  t.inv_r7 = t.inv_r5 * t.inv_r2;
  t.Qx = {m.qxx * x.x + m.qxy * x.y + m.qxz * x.z, m.qxy * x.x + m.qyy * x.y + m.qyz * x.z,
          m.qxz * x.x + m.qyz * x.y + m.qzz * x.z};
  const double xx = x.x * x.x, yy = x.y * x.y, zz = x.z * x.z;
  const double xy = x.x * x.y, xz = x.x * x.z, yz = x.y * x.z;
  t.Ox = {m.oxxx * xx + m.oxyy * yy + m.oxzz * zz + 2.0 * (m.oxxy * xy + m.oxxz * xz + m.oxyz * yz),
          m.oxxy * xx + m.oyyy * yy + m.oyzz * zz + 2.0 * (m.oxyy * xy + m.oxyz * xz + m.oyyz * yz),
          m.oxxz * xx + m.oyyz * yy + m.ozzz * zz + 2.0 * (m.oxyz * xy + m.oxzz * xz + m.oyzz * yz)};
  t.o = {m.oxxx + m.oxyy + m.oxzz, m.oxxy + m.oyyy + m.oyzz, m.oxxz + m.oyyz + m.ozzz};
  t.px = m.px * x.x + m.py * x.y + m.pz * x.z;
  t.xQx = dot(x, t.Qx);
  t.xOx = dot(x, t.Ox);
  t.ox = dot(t.o, x);
  return t;
}

// The field (without the Coulomb factor) of a group's expansion at P.
inline Vec3 group_field(const GroupMoments& m, const Vec3& centre, const Vec3& P) {
  const Vec3 x = P - centre;
  const GroupTerms t = group_terms(m, x);
  const Vec3 p{m.px, m.py, m.pz};
  const double inv_r9 = t.inv_r7 * t.inv_r2;
  const double radial = m.q * t.inv_r3 + 3.0 * t.px * t.inv_r5 + 5.0 * t.xQx * t.inv_r7 + 17.5 * t.xOx * inv_r9 -
                        7.5 * t.ox * t.inv_r7;
  return radial * x - t.inv_r3 * p - (2.0 * t.inv_r5) * t.Qx - (7.5 * t.inv_r7) * t.Ox + (1.5 * t.inv_r5) * t.o;
}

// The potential (without the Coulomb factor) of a group's expansion at P.
inline double group_potential(const GroupMoments& m, const Vec3& centre, const Vec3& P) {
  const GroupTerms t = group_terms(m, P - centre);
  return m.q * t.inv_r + t.px * t.inv_r3 + t.xQx * t.inv_r5 + 2.5 * t.xOx * t.inv_r7 - 1.5 * t.ox * t.inv_r5;
}

}  // namespace tyx
