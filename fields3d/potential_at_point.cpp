#include "fields3d/potential_at_point.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "common/constants.hpp"
#include "common/whole_numbers.hpp"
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

// The way the potential of one segment at P is taken: the cheapest method
// whose error estimate is below the working inaccuracy, tried in this
// order: centre value for the segment's own centre and for coarse
// inaccuracies inside one segment radius, exact inside one radius, point
// charge, second moments, quadrature, and exact where nothing cheaper is
// accurate enough.
enum class PotentialForm { centre_value, exact, point, second_moments, quadrature };

struct PotentialChoice {
  PotentialForm form = PotentialForm::centre_value;
  Vec3 d{};  // P - centre
  double r2 = 0.0, r = 0.0, rho = 0.0, H = 0.0;
};

PotentialChoice choose_potential_form(const SegmentHot& h, const Vec3& P, const MethodSettings& ms, int self) {
  PotentialChoice f;
  if (self == 1) return f;
  f.d = P - h.c;
  f.r2 = norm2(f.d);
  f.r = std::sqrt(f.r2);
  f.rho = f.r / h.s;
  if (ms.coarse && f.rho < 1.0) return f;
  f.form = PotentialForm::exact;
  if (f.rho < 1.0) return f;
  f.form = PotentialForm::point;
  if (ms.coarse) return f;
  f.H = h.hp / f.r2;
  if (ms.e > h.mono * f.H) return f;
  const double m2 = h.quad * (f.H * f.H);
  f.form = PotentialForm::second_moments;
  if (m2 < ms.e) return f;
  f.form = m2 / h.qdiv < ms.e ? PotentialForm::quadrature : PotentialForm::exact;
  return f;
}

// The charge of segment m to take with its exact potential at P.
double exact_form_charge(const FieldContext& ctx, const MethodSettings& ms, const Vec3& P, int m, double rho,
                         double s, double q) {
  return ms.linear_charges ? USE_LINEAR_CHARGES(ctx, P, m, rho, s, q) : q;
}

// Potential of segment m (record rec, values h) carrying charge q at P,
// without the Coulomb factor, by the form f.
double segment_potential(const FieldContext& ctx, const SegmentRecord& rec, const SegmentHot& h, int m,
                         const Vec3& P, double q, const MethodSettings& ms, const PotentialChoice& f,
                         std::optional<double> centre_value) {
  const Vec3& d = f.d;
  const double r2 = f.r2, r = f.r, H = f.H;
  switch (f.form) {
    case PotentialForm::centre_value: return q * (centre_value ? *centre_value : PTLMID(rec));
    case PotentialForm::point: return q / r;
    case PotentialForm::second_moments: {
      // The quadrupole term of the multipole expansion about the centroid:
      // 3 <(a x + b y)^2> / 2 - <x^2 + y^2> / 2 over r^2, with the cross
      // moment <x y> (zero in the principal axes of the cache).
      const double a = dot(d, h.u) / r;
      const double b = dot(d, h.v) / r;
      const double Mab = a * a * h.hx + b * b * h.hy + 2.0 * a * b * h.hxy;
      return q / r * (1.0 + 3.0 * Mab / r2 - H);
    }
    case PotentialForm::quadrature: return q * PTLQUD(rec, P);
    case PotentialForm::exact: break;
  }
  return exact_form_charge(ctx, ms, P, m, f.rho, h.s, q) * PTLEXA(rec, P.x, P.y, P.z, ms.e);
}

double one_segment_potential(const FieldContext& ctx, const SegmentRecord& rec, const SegmentHot& h, int m,
                             const Vec3& P, double q, const MethodSettings& ms, int self,
                             std::optional<double> centre_value) {
  return segment_potential(ctx, rec, h, m, P, q, ms, choose_potential_form(h, P, ms, self), centre_value);
}

// The far segments of indices i0 .. i0+n-1 of the cache (point charges and
// second moments, chosen exactly as one_segment_potential chooses them; the
// cache holds the moments in their principal axes, so the quadrupole term
// needs no cross moment); every other segment is marked in `slow` and left
// out of the sum.
double far_potential_block(const SegmentCache& c, const double* q, int i0, int n, const Vec3& P,
                           const MethodSettings& ms, double* slow, int& slow_count) {
  const double* __restrict cx = c.cx.data() + i0;
  const double* __restrict cy = c.cy.data() + i0;
  const double* __restrict cz = c.cz.data() + i0;
  const double* __restrict s = c.s.data() + i0;
  const double* __restrict hp = c.hp.data() + i0;
  const double* __restrict hx = c.hx.data() + i0;
  const double* __restrict hy = c.hy.data() + i0;
  const double* __restrict mono = c.mono.data() + i0;
  const double* __restrict quad = c.quad.data() + i0;
  const double* __restrict ux = c.ux.data() + i0;
  const double* __restrict uy = c.uy.data() + i0;
  const double* __restrict uz = c.uz.data() + i0;
  const double* __restrict vx = c.vx.data() + i0;
  const double* __restrict vy = c.vy.data() + i0;
  const double* __restrict vz = c.vz.data() + i0;
  const double* __restrict qq = q + i0;
  const double px = P.x, py = P.y, pz = P.z;
  double* __restrict flag = slow;  // one vector width for every array of the loop
  const double e = ms.e;
  const bool coarse = ms.coarse;
  double sum = 0.0;
  double nslow = 0.0;  // a real counter keeps one vector width for the loop
#pragma omp simd reduction(+ : sum, nslow)
  for (int k = 0; k < n; ++k) {
    const double dx = px - cx[k];
    const double dy = py - cy[k];
    const double dz = pz - cz[k];
    const double r2 = dx * dx + dy * dy + dz * dz;
    const double r = std::sqrt(r2);
    const double rho = r / s[k];
    const double H = hp[k] / r2;
    const double m2 = quad[k] * (H * H);
    // Non-short-circuit logic keeps the loop free of branches.
    const bool point = coarse | (e > mono[k] * H);
    const bool second = (!point) & (m2 < e);
    const bool fast = (!(rho < 1.0)) & (point | second);
    // The contributions use one reciprocal; only the method tests divide.
    const double inv_r = 1.0 / r;
    const double a = (dx * ux[k] + dy * uy[k] + dz * uz[k]) * inv_r;
    const double b = (dx * vx[k] + dy * vy[k] + dz * vz[k]) * inv_r;
    const double Mab = a * a * hx[k] + b * b * hy[k];
    const double v_point = qq[k] * inv_r;
    const double v_second = v_point * (1.0 + 3.0 * Mab * (inv_r * inv_r) - H);
    const double v = second ? v_second : v_point;
    sum += fast ? v : 0.0;
    flag[k] = fast ? 0.0 : 1.0;
    nslow += fast ? 0.0 : 1.0;
  }
  slow_count = static_cast<int>(nslow);
  return sum;
}

// Sum over segments first..last (1-based) at P from the cache.
double cached_potential_sum(FieldContext& ctx, const Vec3& P, std::span<const double> q, int first, int last,
                            int self, const MethodSettings& ms) {
  const SegmentCache& c = ctx.cache;
  double total = 0.0;
  if (self == 1) {
    for (int m = first; m <= last; ++m) total += q[static_cast<std::size_t>(m - 1)] * c.ptlmid[static_cast<std::size_t>(m - 1)];
    return total;
  }
  std::array<double, segment_block_size> slow{};
  // The slow segments' contributions of a block, and those whose form is
  // the exact potential off their planes, which are taken side by side
  // (their charges first, their potentials then).
  std::array<double, segment_block_size> value;
  std::array<int, segment_block_size> exact_at;
  std::array<ExactPotentialSegment, segment_block_size> exact_segs;
  std::array<double, segment_block_size> exact_values;
  std::array<int, segment_block_size> quadrature_at, quadrature_ids;
  std::array<double, segment_block_size> quadrature_values;
  // Segments i0 .. i0 + n - 1, term by term.
  const auto sum_terms = [&](int i0, int n) {
    int slow_count = 0;
    total += far_potential_block(c, q.data(), i0, n, P, ms, slow.data(), slow_count);
    if (slow_count == 0) return;
    int exact_count = 0;
    int quadrature_count = 0;
    for (int k = 0; k < n; ++k) {
      const std::size_t K = static_cast<std::size_t>(k);
      if (slow[K] == 0.0) continue;
      const int i = i0 + k;
      const std::size_t I = static_cast<std::size_t>(i);
      const SegmentHot h = hot_from_cache(c, i);
      const PotentialChoice f = choose_potential_form(h, P, ms, 0);
      const SegmentRecord& rec = ctx.segments[i + 1];
      if (f.form == PotentialForm::exact) {
        const ExactSegmentFrame& frame = c.exact_frames[I];
        const double q1 = exact_form_charge(ctx, ms, P, i + 1, f.rho, h.s, q[I]);
        const double dn = dot(P - frame.G, frame.normal);
        if (!exact_in_plane(frame.s, dn, ms.e)) {
          value[K] = q1;
          exact_at[static_cast<std::size_t>(exact_count)] = k;
          exact_segs[static_cast<std::size_t>(exact_count++)] = exact_potential_segment(frame);
          continue;
        }
        value[K] = q1 * PTLIPL(rec, P.x, P.y, P.z);
        continue;
      }
      if (f.form == PotentialForm::quadrature) {
        value[K] = q[I];
        quadrature_at[static_cast<std::size_t>(quadrature_count)] = k;
        quadrature_ids[static_cast<std::size_t>(quadrature_count++)] = i;
        continue;
      }
      value[K] = segment_potential(ctx, rec, h, i + 1, P, q[I], ms, f, c.ptlmid[I]);
    }
    exact_segment_potentials(exact_segs.data(), exact_count, P, exact_values.data());
    for (int j = 0; j < exact_count; ++j) {
      const std::size_t J = static_cast<std::size_t>(j);
      value[static_cast<std::size_t>(exact_at[J])] *= exact_values[J];
    }
    // The quadrature segments side by side, as one stretch where they fill
    // most of it (quadrature_stretch).
    if (quadrature_stretch(quadrature_ids.data(), quadrature_count)) {
      const int from = quadrature_ids[0];
      quadrature_potentials_range(c, from, quadrature_ids[static_cast<std::size_t>(quadrature_count - 1)] - from + 1,
                                  P.x, P.y, P.z, quadrature_values.data());
      for (int j = 0; j < quadrature_count; ++j) {
        const std::size_t J = static_cast<std::size_t>(j);
        value[static_cast<std::size_t>(quadrature_at[J])] *=
            quadrature_values[static_cast<std::size_t>(quadrature_ids[J] - from)];
      }
    } else {
      quadrature_potentials(c, quadrature_ids.data(), quadrature_count, P.x, P.y, P.z, quadrature_values.data());
      for (int j = 0; j < quadrature_count; ++j) {
        const std::size_t J = static_cast<std::size_t>(j);
        value[static_cast<std::size_t>(quadrature_at[J])] *= quadrature_values[J];
      }
    }
    for (int k = 0; k < n; ++k)
      if (slow[static_cast<std::size_t>(k)] != 0.0) total += value[static_cast<std::size_t>(k)];
  };
  // Far from a group of segments its expansion stands for the members
  // (grouped_far.hpp), a group within the range only; the others are summed
  // term by term in the order of the table, a block at a time when no
  // group of it is taken.
  const int group = SegmentCache::group_size;
  const int whole_limit = static_cast<int>(std::min(q.size(), static_cast<std::size_t>(last)));
  std::span<const GroupMoments> moments;
  const bool grouping = c.grouping && groups_for_voltages(ctx.records.voltages.time_dependence_letter);
  for (int i0 = first - 1; i0 < last; i0 += segment_block_size) {
    const int n = std::min(segment_block_size, last - i0);
    if (!grouping) {
      sum_terms(i0, n);
      continue;
    }
    int from = i0;
    for (int g0 = (i0 + group - 1) / group * group; g0 + group <= std::min(i0 + n, whole_limit); g0 += group) {
      const int g = g0 / group;
      const SegmentCache::SegmentGroup& sg = c.groups[static_cast<std::size_t>(g)];
      if (!potential_group_accepted(sg, P, ms)) continue;
      if (g0 > from) sum_terms(from, g0 - from);
      if (moments.empty()) moments = group_moments(c, q);
      total += group_potential(moments[static_cast<std::size_t>(g)], sg.centre, P);
      from = g0 + group;
    }
    if (from < i0 + n) sum_terms(from, i0 + n - from);
  }
  return total;
}

// The sum over the selected segments at one point, without the Coulomb factor.
double segment_sum(FieldContext& ctx, const Vec3& P, int count, std::span<const double> charges, int selector,
                   int self, const MethodSettings& ms) {
  if (selector >= 1) {
    // One segment, per unit charge: its potential for the charge given,
    // divided by that charge (a segment given no charge is taken with unit
    // charge, so the result is never 0/0).
    const SegmentRecord& rec = ctx.segments[selector];
    const double q = charges[static_cast<std::size_t>(selector - 1)];
    const double q1 = q != 0.0 ? q : 1.0;
    return one_segment_potential(ctx, rec, hot_from_record(rec), selector, P, q1, ms, self, std::nullopt) / q1;
  }
  int first = 1;
  if (selector < 0) {
    const int virtual_count = ctx.records.cathode.virtual_segment_count();
    if (virtual_count <= 0) return 0.0;
    first = std::max(1, count - virtual_count + 1);
  }
  if (count < first) return 0.0;
  ctx.cache.ensure(ctx.segments, count);
  return cached_potential_sum(ctx, P, charges, first, count, self, ms);
}

// The point of the segment's outline nearest to F: on each side from corner
// c to the next, the foot of the perpendicular clamped to the side; the side
// whose point is strictly nearer wins.
Vec3 nearest_outline_point(const SegmentRecord& rec, int corners, const Vec3& F) {
  Vec3 best{};
  double best_d2 = 0.0;
  for (int c = 1; c <= corners; ++c) {
    const Vec3 Vc = rec.vec(seg::corner1 + 3 * (c - 1));
    const Vec3 Vn = rec.vec(seg::corner1 + 3 * (c == corners ? 0 : c));
    const Vec3 side = Vc - Vn;
    const double t = dot(F - Vn, side) / norm2(side);
    const Vec3 X = t > 1.0 ? Vc : (t < 0.0 ? Vn : t * Vc + (1.0 - t) * Vn);
    const double d2 = norm2(X - F);
    if (c == 1 || d2 < best_d2) {
      best = X;
      best_d2 = d2;
    }
  }
  return best;
}

[[noreturn]] void user_voltage_error(FieldContext& ctx) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(ctx.session, lines,
                           "Stopped because of an error in User-supplied\nroutine for time-dependent voltages");
  STOP_MESSAGE2(ctx.session, lines);
}

// Calls the user routine for the voltages at the current time (mode 1);
// block(2 + k) then holds voltage k.
void call_user_voltages(FieldContext& ctx) {
  FieldRecords& rec = ctx.records;
  rec.user_block.mode = 1;
  rec.user_block.value(1) = rec.current_time;
  rec.user_block.value(2) = rec.voltages.voltage_count + 0.1;
  ctx.services.user_volts(rec.user_block);
  if (rec.user_block.value(9) > 1.0e9) user_voltage_error(ctx);
}

double user_voltage(const FieldContext& ctx, int k) {
  const int slot = 2 + k;
  if (slot < 1 || slot > UserRoutineBlock::block_length) return 0.0;
  return ctx.records.user_block.value(slot);
}

bool valid_voltage_number(int k) { return k >= 1 && k <= AppliedVoltages::max_voltages; }

// The surface nearest to a point, within half a segment size, found by the
// near-surface search.
struct NearSurface {
  int segment = 0;
  double dist = 1.0e10;  // from the image point to the surface
  double sign = 1.0;     // voltage sign of the image
  Vec3 P, X, F;          // image point, nearest surface point, foot on the plane
};

// The blend's search for the nearest electrode surface over all segments
// and reflection images of the point. A segment is looked at only when the
// image point lies within 1.5 segment radii of its centre.
std::optional<NearSurface> find_near_surface(FieldContext& ctx, const Vec3& point, int N) {
  const FieldRecords& rec = ctx.records;
  const ReflectionImages images(ctx.geometry.reflection);
  std::array<Vec3, 16> P{};
  for (int k = 0; k < images.count; ++k) P[static_cast<std::size_t>(k)] = images.image[static_cast<std::size_t>(k)].point(point);
  const int first = rec.cathode.cathode_tracing ? rec.cathode.cathode_segment_count + 1 : 1;
  if (N < first) return std::nullopt;
  ctx.cache.ensure(ctx.segments, N);
  const SegmentCache& c = ctx.cache;

  NearSurface best;
  bool found = false;
  std::array<double, segment_block_size> candidate{};
  for (int i0 = first - 1; i0 < N; i0 += segment_block_size) {
    const int n = std::min(segment_block_size, N - i0);
    // Cheap pass: which segment centres lie near some image of the point
    // (with a margin; the exact test follows one by one).
    double any = 0.0;
    for (int k = 0; k < n; ++k) candidate[static_cast<std::size_t>(k)] = 0.0;
    for (int im = 0; im < images.count; ++im) {
      const Vec3 Q = P[static_cast<std::size_t>(im)];
      const double qx = Q.x, qy = Q.y, qz = Q.z;
      const double* __restrict cx = c.cx.data() + i0;
      const double* __restrict cy = c.cy.data() + i0;
      const double* __restrict cz = c.cz.data() + i0;
      const double* __restrict s = c.s.data() + i0;
      double* __restrict cand = candidate.data();
      double hits = 0.0;
#pragma omp simd reduction(+ : hits)
      for (int k = 0; k < n; ++k) {
        const double dx = qx - cx[k], dy = qy - cy[k], dz = qz - cz[k];
        const double lim = 1.5 * s[k];
        const bool near = dx * dx + dy * dy + dz * dz <= lim * lim * (1.0 + 1.0e-12);
        cand[k] += near ? 1.0 : 0.0;
        hits += near ? 1.0 : 0.0;
      }
      any += hits;
    }
    if (any == 0.0) continue;
    for (int k = 0; k < n; ++k) {
      if (candidate[static_cast<std::size_t>(k)] == 0.0) continue;
      const int m = i0 + k + 1;
      const SegmentRecord& sr = ctx.segments[m];
      const Vec3 centre = sr.vec(seg::centre);
      const Vec3 normal = sr.vec(seg::normal);
      const double s = sr(seg::radius);
      const int corners = is_rectangle_code(whole(sr(seg::type_code))) ? 4 : 3;
      SegmentCorners sc;
      sc.corner_count = corners;
      for (int j = 0; j < corners; ++j) sc.corner[static_cast<std::size_t>(j)] = sr.vec(seg::corner1 + 3 * j);
      const double plane_constant = dot(normal, sc.corner[0]);
      for (int im = 0; im < images.count; ++im) {
        const Vec3 Pi = P[static_cast<std::size_t>(im)];
        if (!(norm(Pi - centre) <= 1.5 * s)) continue;
        const double dn = dot(Pi - centre, normal);
        const Vec3 F = Pi - dn * normal;
        const double eps = 1.0e-4 * s;
        Vec3 Q2 = 1.05 * Pi - 0.05 * F;
        Vec3 Q1 = 1.05 * F - 0.05 * Pi;
        if (std::fabs(dn) <= eps) {
          Q2 = Pi + 2.0 * eps * normal;
          Q1 = Pi - 2.0 * eps * normal;
        }
        const SegmentHit hit = ctx.services.hit_segment(sc, normal, eps, plane_constant,
                                                        whole(sr(seg::projection_axis1)),
                                                        whole(sr(seg::projection_axis2)), Q2, Q1, 2);
        const Vec3 X = hit.hit ? Q2 + hit.fraction * (Q1 - Q2) : nearest_outline_point(sr, corners, F);
        const double d2 = norm2(X - Pi);
        const double dist = d2 > 1.0e-20 ? std::sqrt(d2) : d2;
        if (!(dist <= 0.5 * s)) continue;
        found = true;
        bool tie = false;
        double d1 = 0.0, dkept = 0.0;
        if (std::fabs(dist - best.dist) < eps) {
          tie = true;
          d1 = norm(X - F);
          dkept = norm(best.X - best.F);
        }
        if ((dist <= best.dist || tie) && (!tie || dkept > d1)) {
          best.segment = m;
          best.dist = dist;
          best.sign = images.image[static_cast<std::size_t>(im)].voltage_sign;
          best.P = Pi;
          best.X = X;
          best.F = F;
        }
      }
    }
  }
  if (!found) return std::nullopt;
  return best;
}

// The blend itself: within half a segment radius of an electrode the
// direct sum is blended towards the electrode's own surface voltage, which
// the sum of finitely many uniformly charged segments cannot reproduce
// close to the surface.
std::optional<double> near_surface_potential(FieldContext& ctx, const Vec3& point, int N, std::span<double> charges,
                                             const SymmetryIntegers& s, int iteration) {
  FieldRecords& rec = ctx.records;
  const char letter = rec.voltages.time_dependence_letter;
  if (letter == 't') call_user_voltages(ctx);
  const std::optional<NearSurface> near = find_near_surface(ctx, point, N);
  if (!near) return std::nullopt;

  const SegmentRecord& sr = ctx.segments[near->segment];
  const int ka = whole(sr(seg::voltage1));
  const int kb = whole(sr(seg::voltage2));
  if (!valid_voltage_number(ka) || !valid_voltage_number(kb)) return std::nullopt;
  const double offset = rec.charge_options.potential_offset;
  double U1 = rec.voltages.voltage(ka) + offset;
  double U2 = rec.voltages.voltage(kb) + offset;
  if (letter == 's' && !rec.sine_mesh_mode) {
    rec.general.waveform_table = rec.voltages.oscillation_slots_of(ka);
    U1 += ctx.services.wave_form(rec.general.waveform_table, rec.current_time);
    rec.general.waveform_table = rec.voltages.oscillation_slots_of(kb);
    U2 += ctx.services.wave_form(rec.general.waveform_table, rec.current_time);
  } else if (letter == 's') {
    rec.sine.wave_factor = ctx.services.wave_form(rec.general.waveform_table, rec.current_time);
    const std::size_t n = std::min({static_cast<std::size_t>(N), charges.size(), rec.sine.steady.size(),
                                    rec.sine.amplitude.size()});
    for (std::size_t i = 0; i < n; ++i) charges[i] = rec.sine.steady[i] + rec.sine.wave_factor * rec.sine.amplitude[i];
  } else if (letter == 't') {
    U1 = user_voltage(ctx, ka);
    U2 = user_voltage(ctx, kb);
  }
  double Us = U1;
  if (ka != kb) {
    // The applied voltage varies linearly along the gradient direction
    // between the two application points.
    const int g = std::clamp(whole(sr(seg::gradient_direction)), 1, 3);
    const double a1 = sr(seg::application1);
    const double a2 = sr(seg::application2);
    const double Xg = near->X[g - 1];
    Us = a2 != a1 ? U1 + (U2 - U1) * (Xg - a1) / (a2 - a1) : 0.5 * (U1 + U2);
  }

  const double h = sr(seg::radius);
  const double best = near->dist;
  Vec3 Q = near->X;
  if (!(best / h < 0.001)) {
    const Vec3 PX = near->P - near->X;
    const double len = norm(PX);
    if (len > 1.0e-6 * h) Q = near->X + h * PX / len;
  }
  const GeneralOptions& g = rec.general;
  const double e_fine = std::max(0.01 * g.potential_inaccuracy, g.inaccuracy_factor * g.smallest_inaccuracy);
  double VQ = calc_v_at_inaccuracy(ctx, Q, N, charges, 0, 0, e_fine);
  if (iteration >= 1 && ctx.services.spch_v) VQ += ctx.services.spch_v(Q, s);
  VQ += offset;
  const double Vprime = Us + (VQ - Us) * best / h;
  double VP = CALC_V(ctx, near->P, N, charges, 0, 0);
  if (iteration >= 1 && ctx.services.spch_v) VP += ctx.services.spch_v(near->P, s);
  VP += offset;
  const double w = best / (0.5 * h);
  return near->sign * ((1.0 - w) * Vprime + w * VP);
}

// Folds a point into the minimum sector by the symmetry integers; returns
// the factor of the voltage sign.
double fold_point(Vec3& p, const SymmetryIntegers& s) {
  double factor = 1.0;
  for (int a = 0; a < 3; ++a) {
    if (s[static_cast<std::size_t>(a)] != 0 && p[a] < 0.0) {
      p[a] = -p[a];
      factor *= s[static_cast<std::size_t>(a)];
    }
  }
  if (s[3] != 0 && p.x < p.y) {
    std::swap(p.x, p.y);
    factor *= s[3];
  }
  return factor;
}

}  // namespace

double calc_v_at_inaccuracy(FieldContext& ctx, const Vec3& point, int n, std::span<const double> charges,
                            int selector, int self, double e) {
  FieldRecords& rec = ctx.records;
  if (rec.import.import_potentials && selector <= 0) {
    const GridValue g = EGRID(ctx, point, 1);
    if (g.outside == 0) return g.potential;
  }
  int count = n;
  if (rec.cathode.cathode_tracing && rec.cathode.virtual_cathodes_in_use && selector <= 0)
    count += rec.cathode.virtual_segment_count();
  const MethodSettings ms = method_settings(ctx, e);
  const ReflectionImages images(ctx.geometry.reflection);
  double sum = 0.0;
  for (int k = 0; k < images.count; ++k) {
    const ReflectionImage& im = images.image[static_cast<std::size_t>(k)];
    sum += im.voltage_sign * segment_sum(ctx, im.point(point), count, charges, selector, im.identity ? self : 0, ms);
  }
  return coulomb_factor * sum;
}

double CALC_V(FieldContext& ctx, const Vec3& point, int n, std::span<const double> charges, int selector,
              int self) {
  return calc_v_at_inaccuracy(ctx, point, n, charges, selector, self, ctx.records.general.potential_inaccuracy);
}

double CALC_VF(FieldContext& ctx, double x, double y, double z, int count, std::span<const double> charges,
               int selector, int self) {
  const MethodSettings ms = method_settings(ctx, ctx.records.general.potential_inaccuracy);
  return segment_sum(ctx, {x, y, z}, count, charges, selector, self, ms);
}

double POTENTIALL(FieldContext& ctx, char method, const Vec3& point, int n, std::span<double> charges,
                  const SymmetryIntegers& s, int iteration) {
  FieldRecords& rec = ctx.records;
  if (ctx.geometry.dielectric_present && (ctx.geometry.near_surface_correction != 0 || ctx.geometry.near_surface_off != 1)) {
    ctx.geometry.near_surface_correction = 0;
    ctx.geometry.near_surface_off = 1;
  }
  if (method != 'm' && ctx.geometry.near_surface_correction == 1) {
    if (const std::optional<double> v = near_surface_potential(ctx, point, n, charges, s, iteration)) return *v;
  }
  Vec3 p = point;
  const double factor = fold_point(p, s);
  if (method != 'm') {
    double V = factor * CALC_V(ctx, p, n, charges, 0, 0);
    if (iteration >= 1 && ctx.services.spch_v) V += ctx.services.spch_v(p, s);
    return V + rec.charge_options.potential_offset;
  }
  // Mesh method: trilinear interpolation over the corners of the lattice
  // cell that contains the folded point.
  const MeshParams& mesh = rec.mesh;
  const MeshCell cell = mesh_cell(ctx, p);
  const std::array<double, 3>& f = cell.fraction;
  double V = 0.0;
  for (int al = 0; al < 2; ++al)
    for (int be = 0; be < 2; ++be)
      for (int ga = 0; ga < 2; ++ga) {
        const Vec3 node{cell.corner.x + al * mesh.h[0], cell.corner.y + be * mesh.h[1], cell.corner.z + ga * mesh.h[2]};
        const double w = (al ? f[0] : 1.0 - f[0]) * (be ? f[1] : 1.0 - f[1]) * (ga ? f[2] : 1.0 - f[2]);
        V += w * MESH_V(ctx, node, charges, n, s, iteration);
      }
  return factor * V;
}

double POTENTIAL(FieldContext& ctx, char method, const Vec3& point, int n, std::span<double> charges,
                 const SymmetryIntegers& s, int iteration) {
  FieldRecords& rec = ctx.records;
  if (ctx.solids.in_use) {
    int k = INSIDE_SOLID(ctx.solids, ctx.geometry.reflection, point);
    if (std::abs(k) >= 1) {
      const double sigma = k < 0 ? -1.0 : 1.0;
      k = std::abs(k);
      double U = (valid_voltage_number(k) ? rec.voltages.voltage(k) : 0.0) + rec.charge_options.potential_offset;
      if (rec.voltages.time_dependence_letter == 's' && valid_voltage_number(k)) {
        rec.general.waveform_table = rec.voltages.oscillation_slots_of(k);
        U += ctx.services.wave_form(rec.general.waveform_table, rec.current_time);
      } else if (rec.voltages.time_dependence_letter == 't') {
        call_user_voltages(ctx);
        U = user_voltage(ctx, k);
      }
      return sigma * U;
    }
  }
  const ReflectionSymmetry& sym = ctx.geometry.reflection;
  if (sym.six_fold_code == 0) return POTENTIALL(ctx, method, point, n, charges, s, iteration);
  // The sector angle 2 pi / 6 (the reader sets it with the six-fold code).
  const double W = sym.sector_angle > 0.0 ? sym.sector_angle : two_pi / 6.0;
  const double x = point.x, y = point.y, z = point.z;
  double phi = (std::fabs(x) < 1.0e-10 && std::fabs(y) < 1.0e-10) ? 0.0 : std::atan2(x, y);
  if (-W / 2.0 <= phi && phi <= W / 2.0) return POTENTIALL(ctx, method, {std::fabs(x), y, z}, n, charges, s, iteration);
  if (phi < 0.0) phi += two_pi;
  const int sector = static_cast<int>((phi - W / 2.0) / W);
  const int j = sector % 2;
  const double phi1 = std::fabs(phi - (sector + 1) * W);
  const double rr = x * x + y * y;
  const double r = rr > 0.0 ? std::sqrt(rr) : 0.0;
  const Vec3 folded{r * std::sin(phi1), r * std::cos(phi1), z};
  if (j == 1 || sym.six_fold_code == 6) return POTENTIALL(ctx, method, folded, n, charges, s, iteration);
  // Alternate sectors are anti-symmetric about the potential on the axis.
  return 2.0 * POTENTIALL(ctx, method, {0.0, 0.0, z}, n, charges, s, iteration) -
         POTENTIALL(ctx, method, folded, n, charges, s, iteration);
}

}  // namespace tyx
