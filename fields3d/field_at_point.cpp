#include "fields3d/field_at_point.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "common/constants.hpp"
#include "common/vector_clones.hpp"
#include "common/whole_numbers.hpp"
#include "fields3d/dielectric_row_field.hpp"
#include "fields3d/grouped_far.hpp"
#include "fields3d/imported_potentials.hpp"
#include "fields3d/inside_solid.hpp"
#include "fields3d/linear_charges.hpp"
#include "fields3d/mesh_method.hpp"
#include "fields3d/quadrature_lanes.hpp"
#include "fields3d/segment_hot_values.hpp"
#include "fields3d/segment_integrals.hpp"

namespace tyx {

namespace {

// A near segment whose exact field is taken once all segments have been
// seen (the least separation allowed follows from the nearest of them).
struct DeferredSegment {
  int segment = 0;
  double dn = 0.0;    // normal distance of the point from the segment's plane
  int position = -1;  // -1 foot outside the segment, 0 inside near an edge, 1 well inside
  double rho = 0.0;
  double s = 0.0;
};

// The field of one segment, or its deferral to the exact field: the
// separation below which that is taken is max(r, s) of the nearest deferred
// segment.
struct SegmentFieldPart {
  Vec3 field{};
  bool deferred = false;
  DeferredSegment later{};
  double smin = 1.0e10;
};

SegmentFieldPart field_part(const Vec3& E) {
  SegmentFieldPart part;
  part.field = E;
  return part;
}

struct NearState {
  std::vector<DeferredSegment> deferred;
  double Smin = 1.0e10;

  Vec3 add(const SegmentFieldPart& part) {
    if (!part.deferred) return part.field;
    deferred.push_back(part.later);
    Smin = std::min(Smin, part.smin);
    return {};
  }
};

// Where the foot F of the perpendicular lies in the segment, in the two
// projection coordinates: F = corner 2 + t (corner 1 - corner 2)
// + u (corner 3 - corner 2).
int foot_position(const SegmentRecord& rec, const Vec3& F, double s, bool triangle) {
  const int j1 = whole(rec(seg::projection_axis1)) - 1;
  const int j2 = whole(rec(seg::projection_axis2)) - 1;
  const Vec3 C1 = rec.vec(seg::corner1), C2 = rec.vec(seg::corner2), C3 = rec.vec(seg::corner3);
  const double eps = 1.0e-4 * s;
  const double f1 = F[j1] - C2[j1], f2 = F[j2] - C2[j2];
  const double a1 = C3[j1] - C2[j1], a2 = C3[j2] - C2[j2];
  const double b1 = C1[j1] - C2[j1], b2 = C1[j2] - C2[j2];
  double t = 0.0;
  double u = 0.0;
  if (std::fabs(a1) < eps) {
    t = f1 / b1;
    if (t <= -1.0e-4 || t >= 1.0001) return -1;
    u = (f2 - t * b2) / a2;
  } else {
    t = (a1 * f2 - a2 * f1) / (a1 * b2 - a2 * b1);
    if (t <= -1.0e-4 || t >= 1.0001) return -1;
    u = (f1 - t * b1) / a1;
  }
  if (u < -1.0e-4 || u > 1.0001) return -1;
  if (triangle && t + u > 1.0001) return -1;
  if (triangle) return (t > 0.025 && u > 0.025 && t + u < 0.975) ? 1 : 0;
  return (0.025 < t && t < 0.975 && 0.025 < u && u < 0.975) ? 1 : 0;
}

// The charge of segment m to use at P; m = 0 is a segment outside the table
// (a piece of a dielectric source), which keeps its uniform charge.
double segment_charge(const FieldContext& ctx, const MethodSettings& ms, const Vec3& P, int m, double rho,
                      double s, double q) {
  return ms.linear_charges && m >= 1 ? USE_LINEAR_CHARGES(ctx, P, m, rho, s, q) : q;
}

// A segment within about one segment radius of the point: just above the
// inside of the segment it acts as an infinite charged sheet, with a
// correction for its edges; otherwise it is deferred to its exact field.
SegmentFieldPart near_segment(const FieldContext& ctx, const SegmentRecord& rec, int m, const Vec3& P, const Vec3& d,
                              double r, double rho, double q, const MethodSettings& ms) {
  const double s = rec(seg::radius);
  const Vec3 normal = rec.vec(seg::normal);
  const double dn = dot(normal, d);
  const auto defer = [&](int position) {
    SegmentFieldPart part;
    part.deferred = true;
    part.later = {m, dn, position, rho, s};
    part.smin = std::max(r, s);
    return part;
  };
  if (r > s) return defer(-1);
  const bool triangle = !is_rectangle_code(whole(rec(seg::type_code)));
  const Vec3 F = P - dn * normal;
  const int position = foot_position(rec, F, s, triangle);
  const double area = rec(seg::area);
  const double Lc = triangle ? s : std::min(s, 0.5 * area / s);
  if (std::fabs(dn) / Lc < 0.5 * std::sqrt(ms.e) && position == 1) {
    double g = 6.28319 / area;
    const double c = triangle ? 1.432 * s / area + 0.551 / s : 2.546 * s / area;
    if (std::fabs(dn) * c > 0.001) g = g * (1.0 - std::fabs(dn) * c);
    const double q1 = segment_charge(ctx, ms, P, m, rho, s, q);
    const double sign = dn < 0.0 ? -1.0 : 1.0;
    return field_part(sign * q1 * g * normal);
  }
  return defer(position);
}

// The way the field of one segment at P is taken, in this order: nothing
// at the segment's own centre, near within 1.1 segment radii, point charge,
// second moments, quadrature, and near treatment where nothing cheaper is
// accurate enough. The error estimates are three (point charge) and five
// (second moments) times those of the potential.
enum class FieldForm { none, near, point, second_moments, quadrature, near_fallback };

struct FieldChoice {
  FieldForm form = FieldForm::none;
  Vec3 d{};  // P - centre
  double r2 = 0.0, r = 0.0, rho = 0.0, H = 0.0;
};

FieldChoice choose_field_form(const SegmentHot& h, const Vec3& P, const MethodSettings& ms) {
  FieldChoice f;
  f.d = P - h.c;
  f.r2 = norm2(f.d);
  f.r = f.r2 > 1.0e-20 ? std::sqrt(f.r2) : 0.0;
  f.rho = f.r / h.s;
  if (f.rho < 1.0e-6) return f;
  f.form = FieldForm::near;
  if (f.rho < 1.1) return f;
  f.H = h.hp / f.r2;
  f.form = FieldForm::point;
  if (ms.coarse || ms.e > h.mono3 * f.H) return f;
  const double m2 = h.quad5 * (f.H * f.H);
  f.form = FieldForm::second_moments;
  if (m2 < ms.e) return f;
  f.form = m2 / h.qdiv < ms.e ? FieldForm::quadrature : FieldForm::near_fallback;
  return f;
}

// Field of segment m carrying charge q at P, without the Coulomb factor, by
// the form choose_field_form picks.
SegmentFieldPart one_segment_field(const FieldContext& ctx, const SegmentRecord& rec, const SegmentHot& h, int m,
                                   const Vec3& P, double q, const MethodSettings& ms) {
  const FieldChoice f = choose_field_form(h, P, ms);
  const Vec3& d = f.d;
  const double r2 = f.r2, r = f.r, H = f.H;
  switch (f.form) {
    case FieldForm::none: return {};
    case FieldForm::point: return field_part(q / (r2 * r) * d);
    case FieldForm::second_moments: {
      // Minus the gradient of the quadrupole potential of the second moments
      // with the cross moment (zero in the principal axes of the cache):
      // M = a^2 hx + b^2 hy + 2 a b hxy, and the gradient of M r^2 along the
      // axes, 2 r (a hx + b hxy, b hy + a hxy).
      const double a = dot(d, h.u) / r;
      const double b = dot(d, h.v) / r;
      const double M = a * a * h.hx + b * b * h.hy + 2.0 * a * b * h.hxy;
      const double c = 3.0 * (5.0 * M / r2 - H);
      const double g = 6.0 * q / (r2 * r2);
      return field_part((q / (r2 * r) * (1.0 + c)) * d - (g * (h.hx * a + h.hxy * b)) * h.u -
                        (g * (h.hy * b + h.hxy * a)) * h.v);
    }
    case FieldForm::quadrature: return field_part(q * FLDQUD(rec, P));
    case FieldForm::near:
    case FieldForm::near_fallback: break;
  }
  return near_segment(ctx, rec, m, P, d, r, f.rho, q, ms);
}

// The far segments of one block of the cache (point charges and second
// moments, the latter in the principal axes of each segment's moments, so
// that the quadrupole needs no cross term); all others are marked in
// `slow` with the form choose_field_form gives them, by its tests on the
// same values: slow_quadrature, slow_exact (beyond the near zone, where
// nothing cheaper is accurate enough) or slow_near (within 1.1 segment
// radii). r_out receives the distances from the segment centres for the
// nearest-segment record. The contributions are summed in eight partial
// sums, segment k into sum k mod 8, each in the order of the table, and the
// eight are then added in a fixed order: the same numbers whatever the
// vector width the loop runs at.
constexpr double slow_quadrature = 1.0, slow_exact = 2.0, slow_near = 3.0;

// Without Sums the loop only marks the forms, for a block in which no
// segment can take a far form (SegmentCache::block_has_no_far_field): its
// marks are the full loop's, and its sum the full loop's sum of zeros.
template <bool Sums>
[[gnu::always_inline]] inline Vec3 far_field_lanes(const SegmentCache& c, const double* q, int i0, int n,
                                                   const Vec3& P, const MethodSettings& ms, double* slow,
                                                   int& slow_count, double* r_out, double& r_min) {
  const double* __restrict cx = c.cx.data() + i0;
  const double* __restrict cy = c.cy.data() + i0;
  const double* __restrict cz = c.cz.data() + i0;
  const double* __restrict s = c.s.data() + i0;
  const double* __restrict hp = c.hp.data() + i0;
  const double* __restrict hx = c.hx.data() + i0;
  const double* __restrict hy = c.hy.data() + i0;
  const double* __restrict mono3 = c.mono3.data() + i0;
  const double* __restrict quad5 = c.quad5.data() + i0;
  const double* __restrict qdiv = c.qdiv.data() + i0;
  const double* __restrict ux = c.ux.data() + i0;
  const double* __restrict uy = c.uy.data() + i0;
  const double* __restrict uz = c.uz.data() + i0;
  const double* __restrict vx = c.vx.data() + i0;
  const double* __restrict vy = c.vy.data() + i0;
  const double* __restrict vz = c.vz.data() + i0;
  const double* __restrict qq = q + i0;
  double* __restrict rr = r_out;
  const double px = P.x, py = P.y, pz = P.z;
  double* __restrict flag = slow;
  const double e = ms.e;
  const bool coarse = ms.coarse;
  constexpr int W = 8;
  double sx[W] = {}, sy[W] = {}, sz[W] = {}, rmin[W], nslow[W] = {};
  for (int j = 0; j < W; ++j) rmin[j] = 1.0e300;
  // Segment k's contribution, added to partial sum j.
  const auto add = [&](int k, int j) __attribute__((always_inline)) {
    const double dx = px - cx[k];
    const double dy = py - cy[k];
    const double dz = pz - cz[k];
    const double r2 = dx * dx + dy * dy + dz * dz;
    const double r = r2 > 1.0e-20 ? std::sqrt(r2) : 0.0;
    const double rho = r / s[k];
    const double H = hp[k] / r2;
    const double m2 = quad5[k] * (H * H);
    // Non-short-circuit logic keeps the loop free of branches.
    const bool none = rho < 1.0e-6;
    const bool point = coarse | (e > mono3[k] * H);
    const bool second = (!point) & (m2 < e);
    const bool fast = (!(rho < 1.1)) & (point | second);
    if constexpr (Sums) {
      // The contributions use one reciprocal; only the method tests divide.
      const double inv_r = 1.0 / r;
      const double inv_r2 = inv_r * inv_r;
      const double a = (dx * ux[k] + dy * uy[k] + dz * uz[k]) * inv_r;
      const double b = (dx * vx[k] + dy * vy[k] + dz * vz[k]) * inv_r;
      const double M = a * a * hx[k] + b * b * hy[k];
      const double cc = second ? 3.0 * (5.0 * M * inv_r2 - H) : 0.0;
      const double g = second ? 6.0 * qq[k] * (inv_r2 * inv_r2) : 0.0;
      const double t = qq[k] * (inv_r2 * inv_r) * (1.0 + cc);
      const double ga = hx[k] * g * a;
      const double gb = hy[k] * g * b;
      sx[j] += fast ? t * dx - ga * ux[k] - gb * vx[k] : 0.0;
      sy[j] += fast ? t * dy - ga * uy[k] - gb * vy[k] : 0.0;
      sz[j] += fast ? t * dz - ga * uz[k] - gb * vz[k] : 0.0;
    }
    const bool is_slow = (!fast) & (!none);
    const bool near = rho < 1.1;
    const bool quadrature = m2 / qdiv[k] < e;
    // The code formed by arithmetic on 0/1 values, which keeps the loop
    // free of branches (nested selections did not).
    const double in_near = near ? 1.0 : 0.0;
    const double by_rule = quadrature ? 1.0 : 0.0;
    const double beyond = slow_exact + (slow_quadrature - slow_exact) * by_rule;
    flag[k] = (is_slow ? 1.0 : 0.0) * (beyond + (slow_near - beyond) * in_near);
    nslow[j] += is_slow ? 1.0 : 0.0;
    rr[k] = r;
    rmin[j] = r < rmin[j] ? r : rmin[j];
  };
  int k0 = 0;
  for (; k0 + W <= n; k0 += W) {
#pragma omp simd
    for (int j = 0; j < W; ++j) add(k0 + j, j);
  }
  for (int j = 0; k0 + j < n; ++j) add(k0 + j, j);
  const auto total = [](const double* v) { return ((v[0] + v[1]) + (v[2] + v[3])) + ((v[4] + v[5]) + (v[6] + v[7])); };
  double least = rmin[0];
  for (int j = 1; j < W; ++j) least = rmin[j] < least ? rmin[j] : least;
  slow_count = static_cast<int>(total(nslow));
  r_min = least;
  return {total(sx), total(sy), total(sz)};
}

TYX_VECTOR_CLONES
Vec3 far_field_block(const SegmentCache& c, const double* q, int i0, int n, const Vec3& P, const MethodSettings& ms,
                     double* slow, int& slow_count, double* r_out, double& r_min) {
  return far_field_lanes<true>(c, q, i0, n, P, ms, slow, slow_count, r_out, r_min);
}

TYX_VECTOR_CLONES
Vec3 slow_field_block(const SegmentCache& c, const double* q, int i0, int n, const Vec3& P, const MethodSettings& ms,
                      double* slow, int& slow_count, double* r_out, double& r_min) {
  return far_field_lanes<false>(c, q, i0, n, P, ms, slow, slow_count, r_out, r_min);
}

static_assert(SegmentCache::bound_block == segment_block_size, "the cache's block bounds are the sums' blocks");

// The nearest-segment record of one point: the segment whose centre is
// nearest (the first of equals), the normal distance to its plane and the
// unit direction towards that plane.
void note_nearest(const SegmentRecord& rec, const Vec3& P, double r, NearestSegmentRecord& nearest) {
  if (r <= 1.0e-10) {
    nearest.image_distance = -1.0;
    nearest.image_direction = {};
  } else {
    const Vec3 normal = rec.vec(seg::normal);
    const double dn = dot(P - rec.vec(seg::centre), normal);
    nearest.image_distance = std::fabs(dn);
    nearest.image_direction = (dn < 0.0 ? 1.0 : -1.0) * normal;
  }
  nearest.image_strength = 1.0;
  if (rec(seg::voltage1) < 0.0) {
    const double a1 = rec(seg::application1);
    const double a2 = rec(seg::application2);
    if (a2 + a1 != 0.0) nearest.image_strength = std::fabs((a2 - a1) / (a2 + a1));
  }
}

// The user routine marked a failure in block(9).
[[noreturn]] void user_field_error(FieldContext& ctx) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(ctx.session, lines,
                           "Stopped because of an error\nin User-supplied electric field routine");
  STOP_MESSAGE2(ctx.session, lines);
}

// The sums over the table have the cache's frames in hand: the exact
// fields of the deferred segments are taken together, a batch at a time,
// and added to E in the order of the table.
void add_table_deferred(FieldContext& ctx, const Vec3& P, std::span<const double> charges, const MethodSettings& ms,
                        const NearState& near, Vec3& E) {
  std::array<const ExactSegmentFrame*, exact_batch_segments> frames{};
  std::array<Vec3, exact_batch_segments> fields;
  const std::size_t count = near.deferred.size();
  for (std::size_t b0 = 0; b0 < count; b0 += exact_batch_segments) {
    const std::size_t m = std::min<std::size_t>(exact_batch_segments, count - b0);
    for (std::size_t j = 0; j < m; ++j)
      frames[j] = &ctx.cache.exact_frames[static_cast<std::size_t>(near.deferred[b0 + j].segment - 1)];
    exact_segment_fields(frames.data(), static_cast<int>(m), P, fields.data());
    for (std::size_t j = 0; j < m; ++j) {
      const DeferredSegment& ds = near.deferred[b0 + j];
      const double q = charges[static_cast<std::size_t>(ds.segment - 1)];
      E += segment_charge(ctx, ms, P, ds.segment, ds.rho, ds.s, q) * fields[j];
    }
  }
}

// The deferred near segments: the exact field of each, minus the gradient of
// its exact potential in closed form. (A numerical derivative of the exact
// potential over a tiny step would divide the potential's rounding noise,
// from logarithms and arc tangents of nearly equal arguments, by the step:
// up to 3e-4 of the field of a needle triangle at 16 segment radii, 860
// times the lowest working inaccuracy.) A segment evaluated
// alone whose inside lies within 2 h, h = 5e-8 Smin, of the point is too
// near to it.
// (This is the sum for one segment taken alone, which takes its record.)
Vec3 deferred_fields(FieldContext& ctx, const Vec3& P, std::span<const double> charges, const MethodSettings& ms,
                     const NearState& near) {
  Vec3 E{};
  if (near.deferred.empty()) return E;
  const double h = 5.0e-8 * near.Smin;
  for (const DeferredSegment& ds : near.deferred) {
    if (std::fabs(ds.dn) < 2.0 * h && ds.position == 1) segments_too_near(ctx.session);
    const double q = charges[static_cast<std::size_t>(ds.segment - 1)];
    const double q1 = segment_charge(ctx, ms, P, ds.segment, ds.rho, ds.s, q);
    E += q1 * exact_segment_field(ctx.segments[ds.segment], P);
  }
  return E;
}

FieldSum field_sum(FieldContext& ctx, const Vec3& P, int count, std::span<const double> charges, int selector,
                   const MethodSettings& ms) {
  FieldSum result;
  const bool tracking = ctx.records.eval.nearest_segment_tracking != 0;
  NearState near;
  Vec3 E{};
  if (selector >= 1) {
    // One segment; the caller's charge of it is used as given.
    const SegmentRecord& rec = ctx.segments[selector];
    const double q = charges[static_cast<std::size_t>(selector - 1)];
    E = near.add(one_segment_field(ctx, rec, hot_from_record(rec), selector, P, q, ms));
    if (tracking) {
      const Vec3 d = P - rec.vec(seg::centre);
      const double r2 = norm2(d);
      note_nearest(rec, P, r2 > 1.0e-20 ? std::sqrt(r2) : 0.0, result.nearest);
    }
  } else if (count >= 1) {
    ctx.cache.ensure(ctx.segments, count);
    const SegmentCache& c = ctx.cache;
    // Room for the exact fields of a block, without growing the list step
    // by step.
    near.deferred.reserve(static_cast<std::size_t>(std::min(count, segment_block_size)));
    Vec3 exact_sum{};
    std::array<double, segment_block_size> slow{};
    std::array<double, segment_block_size> r{};
    // Only the entries a block writes are read: no clearing per call.
    std::array<int, segment_block_size> quadrature_ids;
    std::array<int, segment_block_size> exact_ks;
    std::array<double, segment_block_size> add_x, add_y, add_z;
    // Entries the block leaves unwritten are read (and not used) by the
    // branch-free listing below: cleared once.
    std::array<double, segment_block_size> qfx{}, qfy{}, qfz{};
    double running_min = 1.0e10;
    // Segments i0 .. i0 + n - 1 of block b, term by term.
    const auto sum_terms = [&](int i0, int n, int b) {
      int slow_count = 0;
      double block_min = 0.0;
      const bool no_far = !ms.coarse && c.block_has_no_far_field(b, P, ms.e);
      E += (no_far ? slow_field_block : far_field_block)(c, charges.data(), i0, n, P, ms, slow.data(), slow_count,
                                                         r.data(), block_min);
      if (tracking && block_min < running_min && running_min > -1.0) {
        for (int k = 0; k < n; ++k) {
          if (r[static_cast<std::size_t>(k)] == block_min) {
            note_nearest(ctx.segments[i0 + k + 1], P, block_min, result.nearest);
            break;
          }
        }
        running_min = block_min <= 1.0e-10 ? -1.0 : block_min;
      }
      if (slow_count == 0) return;
      // The exact fields of the block's deferred segments are summed in
      // their own sum, in the order of the table, as one list of them
      // all would be (the least separation, which only a segment taken
      // alone needs, is not formed).
      near.deferred.clear();
      // The slow segments whose form is the quadrature rule are evaluated
      // side by side first; all are then added in the order of the table.
      int quadrature_count = 0;
      for (int k = 0; k < n; ++k) {
        quadrature_ids[static_cast<std::size_t>(quadrature_count)] = i0 + k;
        quadrature_count += slow[static_cast<std::size_t>(k)] == slow_quadrature ? 1 : 0;
      }
      const bool stretch = quadrature_stretch(quadrature_ids.data(), quadrature_count);
      const int stretch_first = quadrature_count > 0 ? quadrature_ids[0] : 0;
      if (stretch) {
        quadrature_fields_range(c, stretch_first,
                                quadrature_ids[static_cast<std::size_t>(quadrature_count - 1)] - stretch_first + 1,
                                P.x, P.y, P.z, qfx.data(), qfy.data(), qfz.data());
      } else {
        quadrature_fields(c, quadrature_ids.data(), quadrature_count, P.x, P.y, P.z, qfx.data(), qfy.data(),
                          qfz.data());
      }
      // The contributions are listed in the order of the table and added
      // in one plain loop after, so that the sum stays in registers. The
      // segments beyond the near zone go to the exact field's list with what
      // near_segment records for them but their normal distance, which only
      // a segment taken alone reads.
      int adds = 0;
      const auto defer_exact = [&](int k) {
        const std::size_t K = static_cast<std::size_t>(k);
        const int i = i0 + k;
        const double s = c.s[static_cast<std::size_t>(i)];
        near.deferred.push_back({i + 1, 0.0, -1, r[K] / s, s});
      };
      // Where most of the block is slow, and no segment lies within the
      // near zone, the entries and the deferred segments are listed
      // without branches (an entry not taken is overwritten by the next);
      // otherwise the slow segments are visited one by one.
      int near_count = 0;
      const bool dense = 2 * slow_count >= n;
      if (dense)
        for (int k = 0; k < n; ++k) near_count += slow[static_cast<std::size_t>(k)] == slow_near ? 1 : 0;
      if (dense && near_count == 0) {
        int next = 0;
        int exact_count = 0;
        for (int k = 0; k < n; ++k) {
          const double form = slow[static_cast<std::size_t>(k)];
          const int i = i0 + k;
          const double q = charges[static_cast<std::size_t>(i)];
          const bool by_rule = form == slow_quadrature;
          const std::size_t l = static_cast<std::size_t>(by_rule ? (stretch ? i - stretch_first : next) : 0);
          const std::size_t at = static_cast<std::size_t>(adds);
          add_x[at] = q * qfx[l];
          add_y[at] = q * qfy[l];
          add_z[at] = q * qfz[l];
          adds += by_rule ? 1 : 0;
          next += by_rule ? 1 : 0;
          exact_ks[static_cast<std::size_t>(exact_count)] = k;
          exact_count += form == slow_exact ? 1 : 0;
        }
        for (int j = 0; j < exact_count; ++j) defer_exact(exact_ks[static_cast<std::size_t>(j)]);
      } else {
        int next = 0;
        for (int k = 0; k < n; ++k) {
          const double form = slow[static_cast<std::size_t>(k)];
          if (form == 0.0) continue;
          const int i = i0 + k;
          const double q = charges[static_cast<std::size_t>(i)];
          if (form == slow_exact) {
            defer_exact(k);
            continue;
          }
          Vec3 v;
          if (form == slow_quadrature) {
            const std::size_t l = static_cast<std::size_t>(stretch ? i - stretch_first : next++);
            v = q * Vec3{qfx[l], qfy[l], qfz[l]};
          } else {
            v = near.add(one_segment_field(ctx, ctx.segments[i + 1], hot_from_cache(c, i), i + 1, P, q, ms));
          }
          const std::size_t at = static_cast<std::size_t>(adds++);
          add_x[at] = v.x;
          add_y[at] = v.y;
          add_z[at] = v.z;
        }
      }
      double Ex = E.x, Ey = E.y, Ez = E.z;
      for (int a = 0; a < adds; ++a) {
        const std::size_t A = static_cast<std::size_t>(a);
        Ex += add_x[A];
        Ey += add_y[A];
        Ez += add_z[A];
      }
      E = {Ex, Ey, Ez};
      add_table_deferred(ctx, P, charges, ms, near, exact_sum);
    };
    // Far from a group of segments its expansion stands for the members
    // (grouped_far.hpp); the other segments are summed term by term in the
    // order of the table, a block at a time when no group of it is taken.
    // The nearest-segment record needs every segment's distance: no groups
    // while it is kept.
    const bool grouping =
        c.grouping && !tracking && groups_for_voltages(ctx.records.voltages.time_dependence_letter);
    const int whole_limit = static_cast<int>(std::min(charges.size(), static_cast<std::size_t>(count)));
    std::span<const GroupMoments> moments;
    for (int i0 = 0; i0 < count; i0 += segment_block_size) {
      const int n = std::min(segment_block_size, count - i0);
      const int b = i0 / segment_block_size;
      if (!grouping) {
        sum_terms(i0, n, b);
        continue;
      }
      int from = i0;
      for (int g0 = i0; g0 + SegmentCache::group_size <= std::min(i0 + n, whole_limit);
           g0 += SegmentCache::group_size) {
        const int g = g0 / SegmentCache::group_size;
        const SegmentCache::SegmentGroup& group = c.groups[static_cast<std::size_t>(g)];
        if (!field_group_accepted(group, P, ms)) continue;
        if (g0 > from) sum_terms(from, g0 - from, b);
        if (moments.empty()) moments = group_moments(c, charges);
        E += group_field(moments[static_cast<std::size_t>(g)], group.centre, P);
        from = g0 + SegmentCache::group_size;
      }
      if (from < i0 + n) sum_terms(from, i0 + n - from, b);
    }
    E += exact_sum;
  }
  if (selector >= 1) E += deferred_fields(ctx, P, charges, ms, near);
  result.field = E;
  return result;
}

// Folding of a point by the symmetry integers, with the sign that each field
// component takes when it is unfolded.
struct FoldedPoint {
  Vec3 p;
  std::array<double, 3> sign{1.0, 1.0, 1.0};
  bool exchanged = false;
  double s4 = 1.0;
};

FoldedPoint fold_for_field(const Vec3& point, const SymmetryIntegers& s) {
  FoldedPoint f;
  f.p = point;
  for (int a = 0; a < 3; ++a) {
    const double sa = s[static_cast<std::size_t>(a)];
    if (sa != 0.0 && f.p[a] < 0.0) {
      f.p[a] = -f.p[a];
      for (int b = 0; b < 3; ++b) {
        f.sign[static_cast<std::size_t>(b)] *= b == a ? -sa : sa;
      }
    }
  }
  if (s[3] != 0 && f.p.x < f.p.y) {
    std::swap(f.p.x, f.p.y);
    f.exchanged = true;
    f.s4 = s[3];
  }
  return f;
}

// The field at the folded point taken back to the point. The exchange of x
// and y multiplies all three components by s(4), as the potential is
// multiplied by it, so that the field stays minus the gradient of the
// potential also in the half-space x < y of an anti-symmetric x=y plane.
Vec3 unfold_field(const FoldedPoint& f, const Vec3& E) {
  Vec3 e = E;
  if (f.exchanged) e = {f.s4 * E.y, f.s4 * E.x, f.s4 * E.z};
  return {e.x * f.sign[0], e.y * f.sign[1], e.z * f.sign[2]};
}

}  // namespace

[[noreturn]] void segments_too_near(Session& session) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines,
                           "2 segments are too near to each other\n"
                           "-almost certainly a dielectric segment and a conducting segment.\n"
                           "Please increase their separation.\n"
                           "The minimum distance allowed by the program is usually\n"
                           "approximately 2E-5*(sqrt of segment area).");
  STOP_MESSAGE2(session, lines);
}

LoneSegmentField lone_segment_field(const FieldContext& ctx, const SegmentRecord& rec, const SegmentHot& h, int m,
                                    const Vec3& P, double q, const MethodSettings& ms) {
  const SegmentFieldPart part = one_segment_field(ctx, rec, h, m, P, q, ms);
  if (!part.deferred) return {part.field, false};
  const DeferredSegment& ds = part.later;
  const double step = 5.0e-8 * part.smin;
  if (std::fabs(ds.dn) < 2.0 * step && ds.position == 1) return {{}, true};
  const double q1 = segment_charge(ctx, ms, P, m, ds.rho, ds.s, q);
  return {q1 * exact_segment_field(rec, P), false};
}

// Minus the gradient of the quadrature potential: each point j gives
// W (d / r^3 (1 + c) - 6 / r^4 (hx a u + hy b v)), c = 3 (5 M - hp) / r^2,
// with the moments hp, hx, hy that the rule's points carry (none for the
// triangle and 3 x 3 rules, the width of the strip for the 5-point rule).
Vec3 FLDQUD(const SegmentRecord& seg, const Vec3& P) {
  const std::span<const double> W = quadrature_rule_weights(whole(seg(seg::quadrature_rule)));
  const QuadraturePointMoments pm = quadrature_point_moments(seg);
  const Vec3 u = seg.vec(seg::axis1);
  const Vec3 v = seg.vec(seg::axis2);
  Vec3 field{};
  for (std::size_t j = 0; j < W.size(); ++j) {
    const Vec3 d = P - seg.vec(seg::quadrature_point(static_cast<int>(j) + 1));
    const double r2 = norm2(d);
    const double inv_r = 1.0 / std::sqrt(r2);
    const double inv_r2 = inv_r * inv_r;
    if (pm.hp == 0.0) {
      field += (W[j] * (inv_r2 * inv_r)) * d;
      continue;
    }
    const double a = dot(d, u) * inv_r;
    const double b = dot(d, v) * inv_r;
    const double M = a * a * pm.hx + b * b * pm.hy;
    const double c = 3.0 * (5.0 * M - pm.hp) * inv_r2;
    const double g = 6.0 * (inv_r2 * inv_r2);
    field += W[j] * (((1.0 + c) * (inv_r2 * inv_r)) * d - (pm.hx * g * a) * u - (pm.hy * g * b) * v);
  }
  return field;
}

FieldSum field_at_inaccuracy(FieldContext& ctx, const Vec3& P, int count, std::span<const double> charges,
                             int selector, double e) {
  return field_sum(ctx, P, count, charges, selector, method_settings(ctx, e));
}

Vec3 FIELD(FieldContext& ctx, double x, double y, double z, int count, std::span<const double> charges,
           int selector) {
  const FieldSum sum = field_at_inaccuracy(ctx, {x, y, z}, count, charges, selector,
                                           ctx.records.general.potential_inaccuracy);
  if (ctx.records.eval.nearest_segment_tracking) ctx.records.eval.nearest = sum.nearest;
  return sum.field;
}

Vec3 CALC_E(FieldContext& ctx, const Vec3& point, int n, std::span<const double> charges, int iteration,
            int selector, int self, int field_point_segment, DielectricRowScratch* scratch) {
  FieldRecords& rec = ctx.records;
  if (field_point_segment >= 1) {
    if (scratch != nullptr)
      return dielectric_row_field(ctx, point, n, charges, iteration, selector, self, field_point_segment, *scratch);
    DielectricRowScratch own;
    const Vec3 E = dielectric_row_field(ctx, point, n, charges, iteration, selector, self, field_point_segment, own);
    report_dielectric_row_fault(ctx.session, own);
    return E;
  }
  if (rec.import.import_potentials) {
    const GridValue g = EGRID(ctx, point, 2);
    if (g.outside == 0) return g.field;
  }
  int count = n;
  if (rec.cathode.cathode_tracing && rec.cathode.virtual_cathodes_in_use && iteration > 1)
    count += rec.cathode.virtual_segment_count();
  // The record is only read while the tracking is on; without it nothing is
  // written, so that charge-matrix rows may be evaluated in parallel.
  if (rec.eval.nearest_segment_tracking != 0) rec.eval.nearest.image_strength = 1.0;
  const bool tracking = rec.eval.nearest_segment_tracking != 0 && selector == 0;
  NearestSegmentRecord best;
  const MethodSettings ms = method_settings(ctx, rec.general.potential_inaccuracy);
  const ReflectionImages images(ctx.geometry.reflection);
  Vec3 field{};
  for (int k = 0; k < images.count; ++k) {
    const ReflectionImage& im = images.image[static_cast<std::size_t>(k)];
    if (im.identity && self == 1) continue;
    const FieldSum sum = field_sum(ctx, im.point(point), count, charges, selector, ms);
    field += im.field_back(sum.field);
    if (tracking && sum.nearest.image_distance < best.image_distance) {
      // The direction is a geometric vector: it is reflected back without
      // the voltage signs of the image, so that it points towards the
      // nearest surface whatever the voltage symmetry.
      best.image_distance = sum.nearest.image_distance;
      best.image_direction = im.direction_back(sum.nearest.image_direction);
      best.image_strength = sum.nearest.image_strength;
    }
  }
  if (tracking) rec.eval.nearest = best;
  return coulomb_factor * field;
}

Vec3 ELECFIELDD(FieldContext& ctx, char method, const Vec3& point, int n, std::span<double> charges,
                const SymmetryIntegers& s, int iteration) {
  FieldRecords& rec = ctx.records;
  if (rec.user_field) {
    UserRoutineBlock& ub = rec.user_block;
    ub.position = point;
    ub.value(1) = rec.voltages.voltage_count + 0.1;
    for (int i = 1; i <= rec.voltages.voltage_count && i + 1 <= UserRoutineBlock::block_length; ++i)
      ub.value(1 + i) = rec.voltages.voltage(i);
    ub.mode = 2;
    ctx.services.user_elec(ub);
    if (ub.value(9) > 1.0e9) user_field_error(ctx);
    // out(1) above 1e9: the routine gives no field at this point.
    if (ub.out[0] <= 1.0e9) return {ub.out[0], ub.out[1], ub.out[2]};
  }
  const FoldedPoint f = fold_for_field(point, s);
  Vec3 E{};
  if (method != 'm') {
    E = CALC_E(ctx, f.p, n, charges, iteration, 0, 0, 0);
    if (iteration >= 1 && ctx.services.spch_e) E += ctx.services.spch_e(f.p, s, iteration);
  } else {
    const MeshParams& mesh = rec.mesh;
    const MeshCell cell = mesh_cell(ctx, f.p);
    const std::array<double, 3>& frac = cell.fraction;
    for (int al = 0; al < 2; ++al)
      for (int be = 0; be < 2; ++be)
        for (int ga = 0; ga < 2; ++ga) {
          const Vec3 node{cell.corner.x + al * mesh.h[0], cell.corner.y + be * mesh.h[1],
                          cell.corner.z + ga * mesh.h[2]};
          const double w =
              (al ? frac[0] : 1.0 - frac[0]) * (be ? frac[1] : 1.0 - frac[1]) * (ga ? frac[2] : 1.0 - frac[2]);
          E += w * MESH_E(ctx, node, charges, n, s, iteration);
        }
  }
  E = unfold_field(f, E);
  const double Emax = std::max({std::fabs(E.x), std::fabs(E.y), std::fabs(E.z)});
  for (int i = 0; i < 3; ++i)
    if (std::fabs(E[i]) < 1.0e-10 * Emax) E[i] = 0.0;
  return E;
}

Vec3 ELECFIELD(FieldContext& ctx, char method, const Vec3& point, int n, std::span<double> charges,
               const SymmetryIntegers& s, int iteration) {
  if (ctx.solids.in_use && INSIDE_SOLID(ctx.solids, ctx.geometry.reflection, point) != 0) return {};
  const ReflectionSymmetry& sym = ctx.geometry.reflection;
  if (sym.six_fold_code == 0) return ELECFIELDD(ctx, method, point, n, charges, s, iteration);
  // The sector angle 2 pi / 6 (the reader sets it with the six-fold code).
  const double W = sym.sector_angle > 0.0 ? sym.sector_angle : two_pi / 6.0;
  const double x = point.x, y = point.y, z = point.z;
  double phi = (std::fabs(x) < 1.0e-10 && std::fabs(y) < 1.0e-10) ? 0.0 : std::atan2(x, y);
  if (-W / 2.0 <= phi && phi <= W / 2.0) {
    Vec3 E = ELECFIELDD(ctx, method, {std::fabs(x), y, z}, n, charges, s, iteration);
    if (x < 0.0) E.x = -E.x;
    return E;
  }
  if (phi < 0.0) phi += two_pi;
  const int sector = static_cast<int>((phi - W / 2.0) / W);
  const int j = sector % 2;
  const double phi0 = phi;
  double phi1 = phi - (sector + 1) * W;
  double sigma = 1.0;
  if (phi1 < 0.0) {
    phi1 = -phi1;
    sigma = -1.0;
  }
  const double rr = x * x + y * y;
  const double r = rr > 0.0 ? std::sqrt(rr) : 0.0;
  Vec3 E = ELECFIELDD(ctx, method, {r * std::sin(phi1), r * std::cos(phi1), z}, n, charges, s, iteration);
  if (sigma < 0.0) {
    E.x = -E.x;
    phi1 = -phi1;
  }
  if (j == 0 && sym.six_fold_code == -6) {
    // This sector's potential is 2 V(0, 0, z) - V(folded point): the
    // transverse components change sign, and Ez = 2 Ez(0, 0, z) - Ez(folded
    // point), so that the field stays minus the gradient of that potential.
    const Vec3 axis = ELECFIELDD(ctx, method, {0.0, 0.0, z}, n, charges, s, iteration);
    E.x = -E.x;
    E.y = -E.y;
    E.z = 2.0 * axis.z - E.z;
  }
  const double a = phi0 - phi1;
  const double ca = std::cos(a), sa = std::sin(a);
  return {ca * E.x + sa * E.y, ca * E.y - sa * E.x, E.z};
}

}  // namespace tyx
