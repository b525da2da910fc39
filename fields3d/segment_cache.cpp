/*
 * Copies the segment records into parallel arrays, one value per segment, so that loops over many
 * segments can read them side by side. build fills these columns first; the block bounds and
 * groups are then derived from the columns, not from the table. block_has_no_far_field reads only
 * the block bounds, so one distance test can stand for a whole block. Any change to the table
 * needs another build, since the arrays are copies.
 */
#include "fields3d/segment_cache.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "common/whole_numbers.hpp"
#include "fields3d/segment_integrals.hpp"

namespace tyx {

// The moment tensor (Hx Hxy; Hxy Hy) in the segment's frame is diagonal in
// the frame turned by t, tan 2t = 2 Hxy / (Hx - Hy).
PrincipalMoments principal_moments(const SegmentRecord& r) {
  PrincipalMoments p{r.vec(seg::axis1), r.vec(seg::axis2), r(seg::half_x_moment), r(seg::half_y_moment)};
  const double Hxy = half_cross_moment(r);
  // With Hxy = 0 and Hx < Hy, atan2 would return pi and the quarter turn would swap the axes;
  // leaving here keeps the record's axes and moments exactly.
  if (Hxy == 0.0) return p;
  const double Hx = p.hx, Hy = p.hy;
  // atan2 also covers Hx = Hy, where the quotient would divide by zero: Hx = Hy = 2, Hxy = 1 gives
  // t = pi/4 and moments 3 and 1, their sum still 4.
  const double t = 0.5 * std::atan2(2.0 * Hxy, Hx - Hy);
  const double c = std::cos(t), s = std::sin(t);
  const Vec3 u0 = p.u, v0 = p.v;
  p.u = c * u0 + s * v0;
  p.v = c * v0 - s * u0;
  p.hx = c * c * Hx + 2.0 * c * s * Hxy + s * s * Hy;
  p.hy = s * s * Hx - 2.0 * c * s * Hxy + c * c * Hy;
  return p;
}

void SegmentCache::build(const SegmentTable& table, int n) {
  const std::size_t size = static_cast<std::size_t>(n);
  for (std::vector<double>* a : {&cx, &cy, &cz, &s, &hp, &hx, &hy, &mono, &mono3, &quad, &quad5, &qdiv,
                                 &ux, &uy, &uz, &vx, &vy, &vz, &ptlmid, &qhp, &qhx, &qhy, &aux, &auy, &auz,
                                 &avx, &avy, &avz}) {
    a->assign(size, 0.0);
  }
  // Point j of segment i lies at j * n + i, so one slot of consecutive segments is contiguous;
  // with n = 100, slot 2 of segment 3 is entry 203. The lane loops use count as this stride.
  for (std::vector<double>* a : {&qpx, &qpy, &qpz, &qpw}) a->assign(size * max_quadrature_points, 0.0);
  quad_points.assign(size, 0);
  exact_frames.assign(size, ExactSegmentFrame{});
  any_dielectric = false;
  // The table counts segments from 1, the arrays from 0.
  for (int m = 1; m <= n; ++m) {
    const SegmentRecord& r = table[m];
    const std::size_t i = static_cast<std::size_t>(m - 1);
    cx[i] = r(seg::centre);
    cy[i] = r(seg::centre + 1);
    cz[i] = r(seg::centre + 2);
    s[i] = r(seg::radius);
    hp[i] = r(seg::half_polar_moment);
    const PrincipalMoments pm = principal_moments(r);
    hx[i] = pm.hx;
    hy[i] = pm.hy;
    mono[i] = r(seg::monopole_error);
    mono3[i] = 3.0 * r(seg::monopole_error);
    quad[i] = r(seg::quadrupole_error);
    quad5[i] = 5.0 * r(seg::quadrupole_error);
    const int rule = whole(r(seg::quadrature_rule));
    qdiv[i] = static_cast<double>((rule - 1) * (rule - 1));
    ux[i] = pm.u.x;
    uy[i] = pm.u.y;
    uz[i] = pm.u.z;
    vx[i] = pm.v.x;
    vy[i] = pm.v.y;
    vz[i] = pm.v.z;
    ptlmid[i] = r(seg::radius) > 0.0 ? PTLMID(r) : 0.0;
    const std::span<const double> W = quadrature_rule_weights(rule);
    quad_points[i] = static_cast<int>(W.size());
    for (std::size_t j = 0; j < static_cast<std::size_t>(max_quadrature_points); ++j) {
      const std::size_t at = j * size + i;
      // Slots past the rule's points repeat its first point with weight 0, so the record is never
      // asked for a point the rule lacks. The lanes skip these slots by quad_points.
      const bool used = j < W.size();
      const Vec3 q = r.vec(seg::quadrature_point(used ? static_cast<int>(j) + 1 : 1));
      qpx[at] = q.x;
      qpy[at] = q.y;
      qpz[at] = q.z;
      qpw[at] = used ? W[j] : 0.0;
    }
    const QuadraturePointMoments qm = quadrature_point_moments(r);
    qhp[i] = qm.hp;
    qhx[i] = qm.hx;
    qhy[i] = qm.hy;
    exact_frames[i] = exact_segment_frame(r);
    // These are the record's own axes, unlike ux..vz, which may have been turned; the quadrature
    // lanes pair them with qhx and qhy.
    const Vec3 a1 = r.vec(seg::axis1), a2 = r.vec(seg::axis2);
    aux[i] = a1.x;
    auy[i] = a1.y;
    auz[i] = a1.z;
    avx[i] = a2.x;
    avy[i] = a2.y;
    avz[i] = a2.z;
    if (r(seg::voltage1) < 0.0) any_dielectric = true;
  }
  // Both steps take their size from cx and read the finished columns, so they must follow the
  // loop.
  build_block_bounds();
  build_groups();
  count = n;
  valid = true;
}

// Unweighted mean over i0..i1-1; the range must not be empty, as its length is the divisor.
Vec3 SegmentCache::mean_centre(int i0, int i1) const {
  Vec3 G{};
  for (int i = i0; i < i1; ++i) G += Vec3{cx[static_cast<std::size_t>(i)], cy[static_cast<std::size_t>(i)], cz[static_cast<std::size_t>(i)]};
  return (1.0 / (i1 - i0)) * G;
}

void SegmentCache::build_block_bounds() {
  const int n = static_cast<int>(cx.size());
  // Rounded up, so a last, shorter block takes the remainder; no segments give no blocks.
  const int blocks = (n + bound_block - 1) / bound_block;
  block_bounds.assign(static_cast<std::size_t>(blocks), BlockBound{});
  for (int b = 0; b < blocks; ++b) {
    const int i0 = b * bound_block, i1 = std::min(n, i0 + bound_block);
    const Vec3 G = mean_centre(i0, i1);
    BlockBound& bb = block_bounds[static_cast<std::size_t>(b)];
    bb.centre = G;
    bb.point_limit = 1.0e300;
    bb.second_limit = 1.0e300;
    for (int i = i0; i < i1; ++i) {
      const std::size_t I = static_cast<std::size_t>(i);
      bb.radius = std::max(bb.radius, norm(Vec3{cx[I], cy[I], cz[I]} - G));
      // The smallest limits in the block are kept, so a test passed against them is passed for
      // each of its segments.
      bb.point_limit = std::min(bb.point_limit, mono3[I] * hp[I]);
      bb.second_limit = std::min(bb.second_limit, quad5[I] * (hp[I] * hp[I]));
    }
  }
}

void SegmentCache::build_groups() {
  static std::atomic<unsigned long long> builds{0};
  // The counter is shared by all caches and atomic, so each build, even on concurrent threads,
  // gets its own number, from 1 up.
  generation = ++builds;
  const int n = static_cast<int>(cx.size());
  const int count_of_groups = (n + group_size - 1) / group_size;
  groups.assign(static_cast<std::size_t>(count_of_groups), SegmentGroup{});
  for (int g = 0; g < count_of_groups; ++g) {
    const int i0 = g * group_size, i1 = std::min(n, i0 + group_size);
    const Vec3 G = mean_centre(i0, i1);
    SegmentGroup& sg = groups[static_cast<std::size_t>(g)];
    sg.centre = G;
    for (int i = i0; i < i1; ++i) {
      const std::size_t I = static_cast<std::size_t>(i);
      const double d = norm(Vec3{cx[I], cy[I], cz[I]} - G);
      sg.centre_reach = std::max(sg.centre_reach, d);
      // Reach to the segments' outer edges, not just their centres: a centre 3 away with radius 1
      // counts as 4.
      sg.extent = std::max(sg.extent, d + s[I]);
      sg.s_max = std::max(sg.s_max, s[I]);
      // Largest values here, where the block bounds keep the smallest: a distance that clears them
      // clears them for the whole group.
      sg.field_point = std::max(sg.field_point, mono3[I] * hp[I]);
      sg.field_second = std::max(sg.field_second, quad5[I] * (hp[I] * hp[I]));
      sg.potential_point = std::max(sg.potential_point, mono[I] * hp[I]);
      sg.potential_second = std::max(sg.potential_second, quad[I] * (hp[I] * hp[I]));
    }
  }
}

bool SegmentCache::block_has_no_far_field(int b, const Vec3& P, double e) const {
  const BlockBound& bb = block_bounds[static_cast<std::size_t>(b)];
  // The distances of the block's centres are below D, with a margin far
  // above the rounding of the tests that follow the estimates.
  const double D = (norm(P - bb.centre) + bb.radius) * (1.0 + 1.0e-6);
  const double D2 = D * D;
  // Both products grow with distance, so holding at D they hold at every centre in the block. With
  // e = 0.01 and D = 10 they are 1 and 100, so limits of 12 and 150 give true. False only means
  // the block is undecided and its segments need their own tests.
  return e * D2 <= bb.point_limit && e * (D2 * D2) <= bb.second_limit;
}

}  // namespace tyx
