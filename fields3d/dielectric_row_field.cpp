#include "fields3d/dielectric_row_field.hpp"

#include <algorithm>
#include <cmath>

#include "common/constants.hpp"
#include "common/fortran_format.hpp"
#include "common/vector_clones.hpp"
#include "common/whole_numbers.hpp"
#include "fields3d/field_at_point.hpp"
#include "fields3d/linear_charges.hpp"
#include "fields3d/reflection_images.hpp"
#include "fields3d/segment_cache.hpp"
#include "fields3d/segment_integrals.hpp"

namespace tyx {

namespace {

// Pieces a source is cut into at most: the room the segment table would
// need for them, which the largest number of segments leaves.
constexpr int piece_room = DielectricPieces::most;
// A quadrature point whose field exceeds this many times the field at the
// rule's centre lies by the edge of a neighbouring interface source.
constexpr double edge_outlier_ratio = 4.25;

// Far pairs, by the working inaccuracy e and the distance over D's size.
bool far_pair(double e, double rho) {
  return (e > 0.1 && rho > 1.0) || (e > 0.01 && rho > 4.0) || (e > 0.001 && rho > 10.0) ||
         (e > 1.0e-4 && rho > 50.0) || (e > 1.0e-5 && rho > 100.0);
}

// Two segments of one type in one plane: parallel within 0.9999 and the
// centre of k within 1e-4 mm of the plane of D.
bool coplanar(const SegmentRecord& D, const SegmentRecord& k) {
  if (whole(D(seg::type_code)) != whole(k(seg::type_code))) return false;
  const Vec3 N = D.vec(seg::normal);
  if (!(std::fabs(dot(N, k.vec(seg::normal))) > 0.9999)) return false;
  return std::fabs(dot(D.vec(seg::centre) - k.vec(seg::centre), N)) < 1.0e-4;
}

bool room_for_pieces(int count, DielectricRowScratch& scratch) {
  if (count + piece_room < SegmentTable::max_segments) return true;
  scratch.fault = DielectricRowFault::too_many_segments;
  scratch.fault_count = count;
  return false;
}

// The centres of the pieces of a source, in the order they are placed.
struct PiecePlacement {
  int count = 0;
  int na = 0, nb = 0;
  std::array<Vec3, DielectricPieces::most> centre{};
  std::array<bool, DielectricPieces::most> inverted{};
  double radius = 0.0;  // of every piece
};

// A rectangle with corners X1..X4 in na x nb nearly square pieces, na + nb =
// 6 (3 x 3, 2 x 4 or 1 x 5), na along the side X1 X2. These are exactly
// na nb pieces, each 1/na by 1/nb of the source, which they tile.
PiecePlacement rectangle_pieces(const SegmentRecord& s) {
  PiecePlacement out;
  const Vec3 X1 = s.vec(seg::corner1), X2 = s.vec(seg::corner2), X3 = s.vec(seg::corner3);
  const Vec3 c = s.vec(seg::centre);
  const double a = distance(X1, X2);
  const double b = distance(X2, X3);
  const double len = (a + b) / 6.0;
  int na = std::max(1, static_cast<int>(a / len + 0.5));
  int nb = std::max(1, static_cast<int>(b / len + 0.5));
  if (na + nb != 6) {
    if (b < a) {
      na = 6 - nb;
    } else {
      nb = 6 - na;
    }
  }
  const Vec3 ea = (X2 - X1) / static_cast<double>(na);
  const Vec3 eb = (X3 - X2) / static_cast<double>(nb);
  for (int ia = 1; ia <= na; ++ia)
    for (int ib = 1; ib <= nb; ++ib)
      out.centre[static_cast<std::size_t>(out.count++)] = c + (ia - na / 2.0 - 0.5) * ea + (ib - nb / 2.0 - 0.5) * eb;
  out.na = na;
  out.nb = nb;
  out.radius = 0.5 * std::max(norm(ea + eb), norm(ea - eb));
  return out;
}

// A triangle with corners X1, X2, X3 in the nine triangles of its 3 x 3
// subdivision, row by row from the side X2 X3, upright and inverted ones
// alternately. An inverted one is the source shrunk to a third and turned
// half a turn: the nine then tile the source exactly, so that with equal
// shares their field is that of the source. (Upright copies in the inverted
// places have the same area, centroid and second moments but not the same
// outline: half a segment size from the source their field is 0.5 percent
// off.)
PiecePlacement triangle_pieces(const SegmentRecord& s) {
  PiecePlacement out;
  const Vec3 X1 = s.vec(seg::corner1), X2 = s.vec(seg::corner2), X3 = s.vec(seg::corner3);
  const Vec3 e1 = (X3 - X2) / 3.0;
  const Vec3 e2 = (X1 - X2) / 3.0;
  const Vec3 Ga = (7.0 * X2 + X3 + X1) / 9.0;
  const Vec3 Gb = (5.0 * X2 + 2.0 * X3 + 2.0 * X1) / 9.0;
  for (int r = 1; r <= 3; ++r) {
    for (int p = 1; p <= 2 * (3 - r) + 1; ++p) {
      const bool upright = p % 2 == 1;
      const Vec3 centre = upright ? Ga + ((p - 1) / 2) * e1 + (r - 1) * e2 : Gb + (p / 2 - 1) * e1 + (r - 1) * e2;
      out.inverted[static_cast<std::size_t>(out.count)] = !upright;
      out.centre[static_cast<std::size_t>(out.count++)] = centre;
    }
  }
  out.na = 3;
  out.nb = 3;
  out.radius = s(seg::radius) / 3.0;
  return out;
}

// The shares of the pieces of source k in its charge, by the linear charge
// model at each piece's centre, kept per source for the model in force.
// Shares that sum to nothing (a source that had no charge in the solution
// the model was made from) leave the charge uniform.
const double* piece_shares(const FieldContext& ctx, int k, const PiecePlacement& place, DielectricRowScratch& scratch) {
  const FieldEvalSettings& eval = ctx.records.eval;
  const std::uint64_t model = 2 * eval.linear_charges.generation + (eval.linear_charges_on != 0 ? 1 : 0) + 1;
  if (scratch.share_model.size() < static_cast<std::size_t>(k)) {
    const std::size_t sources =
        static_cast<std::size_t>(std::max(k, std::min(ctx.records.number_of_final_segments, SegmentTable::max_segments)));
    scratch.share_model.resize(sources, 0);
    scratch.share.resize(sources * DielectricPieces::most, 0.0);
  }
  double* share = scratch.share.data() + static_cast<std::size_t>(k - 1) * DielectricPieces::most;
  std::uint64_t& made_for = scratch.share_model[static_cast<std::size_t>(k - 1)];
  if (made_for == model) return share;
  const double s = ctx.segments[k](seg::radius);
  double sum = 0.0;
  double size = 0.0;
  for (int j = 0; j < place.count; ++j) {
    const double c = USE_LINEAR_CHARGES(ctx, place.centre[static_cast<std::size_t>(j)], k, 0.0, s, 1.0) / place.count;
    share[j] = c;
    sum += c;
    size += std::fabs(c);
  }
  const bool uniform = !(std::fabs(sum) > 1.0e-12 * size);
  for (int j = 0; j < place.count; ++j) share[j] = uniform ? 1.0 / place.count : share[j] / sum;
  made_for = model;
  return share;
}

void set_part(DielectricPieces& pc, int p, const Vec3& centre, double s, double hp, const PrincipalMoments& pm,
              double hx, double hy, const SegmentRecord& src, double charge) {
  const std::size_t i = static_cast<std::size_t>(p);
  pc.centre[i] = centre;
  pc.cx[i] = centre.x;
  pc.cy[i] = centre.y;
  pc.cz[i] = centre.z;
  pc.s[i] = s;
  pc.hp[i] = hp;
  pc.hx[i] = hx;
  pc.hy[i] = hy;
  pc.mono3[i] = 3.0 * src(seg::monopole_error);
  pc.quad5[i] = 5.0 * src(seg::quadrupole_error);
  const int rule = whole(src(seg::quadrature_rule));
  pc.qdiv[i] = static_cast<double>((rule - 1) * (rule - 1));
  pc.ux[i] = pm.u.x;
  pc.uy[i] = pm.u.y;
  pc.uz[i] = pm.u.z;
  pc.vx[i] = pm.v.x;
  pc.vy[i] = pm.v.y;
  pc.vz[i] = pm.v.z;
  pc.charge[i] = charge;
  pc.record_made[i] = false;
}

// The parts of source k carrying charge q: its pieces, or the segment.
const DielectricPieces& prepare_parts(const FieldContext& ctx, int k, double q, bool in_pieces,
                                      DielectricRowScratch& scratch) {
  DielectricPieces& pc = scratch.pieces;
  const FieldEvalSettings& eval = ctx.records.eval;
  if (pc.source == k && pc.source_charge == q && pc.in_pieces == in_pieces &&
      (!in_pieces || (pc.model_on == eval.linear_charges_on && pc.model_generation == eval.linear_charges.generation)))
    return pc;
  const SegmentRecord& src = ctx.segments[k];
  const PrincipalMoments pm = principal_moments(src);
  if (!in_pieces) {
    pc.count = 1;
    pc.na = pc.nb = 1;
    pc.table_segment = k;
    set_part(pc, 0, src.vec(seg::centre), src(seg::radius), src(seg::half_polar_moment), pm, pm.hx, pm.hy, src, q);
    pc.inverted[0] = false;
  } else {
    const PiecePlacement place =
        is_rectangle_code(whole(src(seg::type_code))) ? rectangle_pieces(src) : triangle_pieces(src);
    const double* share = piece_shares(ctx, k, place, scratch);
    const double na = place.na, nb = place.nb;
    // Each side shrinks by na or nb: so do the second moments by their
    // squares (the polar one with them; all by 9 for 3 x 3 pieces).
    const double hx_frame = src(seg::half_x_moment) / (na * na);
    const double hy_frame = src(seg::half_y_moment) / (nb * nb);
    const double hp = place.na == place.nb ? src(seg::half_polar_moment) / (na * nb) : hx_frame + hy_frame;
    pc.count = place.count;
    pc.na = place.na;
    pc.nb = place.nb;
    pc.table_segment = 0;
    for (int j = 0; j < place.count; ++j) {
      const std::size_t p = static_cast<std::size_t>(j);
      set_part(pc, j, place.centre[p], place.radius, hp, pm, pm.hx / (na * na), pm.hy / (nb * nb), src,
               share[j] * q);
      pc.inverted[p] = place.inverted[p];
    }
  }
  pc.source = k;
  pc.source_charge = q;
  pc.in_pieces = in_pieces;
  pc.model_on = eval.linear_charges_on;
  pc.model_generation = eval.linear_charges.generation;
  return pc;
}

// The whole record of piece p: a copy of the source, shrunk by na along its
// first axis and by nb along its second about the piece's centre (and
// turned half a turn there when inverted).
void make_piece_record(const SegmentRecord& src, DielectricPieces& pc, int p) {
  const std::size_t i = static_cast<std::size_t>(p);
  SegmentRecord& r = pc.record[i];
  r = src;
  const double na = pc.na, nb = pc.nb;
  const Vec3 c = src.vec(seg::centre);
  const Vec3 u = src.vec(seg::axis1);
  const Vec3 v = src.vec(seg::axis2);
  const Vec3 centre = pc.centre[i];
  const double turn = pc.inverted[i] ? -1.0 : 1.0;
  const auto place_point = [&](const Vec3& x) {
    const Vec3 d = x - c;
    return centre + (turn * dot(d, u) / na) * u + (turn * dot(d, v) / nb) * v;
  };
  r.set_vec(seg::centre, centre);
  const int corners = is_rectangle_code(whole(src(seg::type_code))) ? 4 : 3;
  for (int q = 0; q < corners; ++q) r.set_vec(seg::corner1 + 3 * q, place_point(src.vec(seg::corner1 + 3 * q)));
  const int points = static_cast<int>(quadrature_rule_weights(whole(src(seg::quadrature_rule))).size());
  for (int q = 1; q <= points; ++q) r.set_vec(seg::quadrature_point(q), place_point(src.vec(seg::quadrature_point(q))));
  r(seg::radius) = pc.s[i];
  r(seg::local_x1) = turn * src(seg::local_x1) / na;
  r(seg::local_x2) = turn * src(seg::local_x2) / na;
  r(seg::local_x3) = turn * src(seg::local_x3) / na;
  r(seg::local_y1) = turn * src(seg::local_y1) / nb;
  r(seg::local_y3) = turn * src(seg::local_y3) / nb;
  r(seg::area) = src(seg::area) / (na * nb);
  r(seg::half_polar_moment) = pc.hp[i];
  r(seg::half_x_moment) = src(seg::half_x_moment) / (na * na);
  r(seg::half_y_moment) = src(seg::half_y_moment) / (nb * nb);
  pc.hot[i] = hot_from_record(r);
  pc.record_made[i] = true;
}

// The record of part p, for the near and quadrature methods.
const SegmentRecord& part_record(const FieldContext& ctx, DielectricPieces& pc, int p) {
  const std::size_t i = static_cast<std::size_t>(p);
  if (!pc.record_made[i]) {
    if (pc.table_segment != 0) {
      pc.record[i] = ctx.segments[pc.table_segment];
      pc.hot[i] = hot_from_record(pc.record[i]);
      pc.record_made[i] = true;
    } else {
      make_piece_record(ctx.segments[pc.source], pc, p);
    }
  }
  return pc.record[i];
}

// The vector loops below are compiled for the wider vectors of the
// processor in hand as well (TYX_VECTOR_CLONES).

// One part's values for the vector loops.
struct PartValues {
  double cx, cy, cz;
  double none_r, near_r;  // 1e-6 and 1.1 segment radii
  double hp, hx, hy, mono3, quad5, qdiv;
  double ux, uy, uz, vx, vy, vz;
  double q;
};

// The field of one part at the points 0..count-1 where it is a point charge
// or a second-moment expansion, added to the sums (ex, ey, ez); `method`
// receives 0 there (and where the point is at the part's centre), 1 where
// the part's quadrature rule serves, 2 where it is near. The choice is that
// of FIELD: nothing within 1e-6 segment radii of the centre, near within
// 1.1, then the first of point charge, second moments and quadrature whose
// error estimate is below the working inaccuracy e, else near.
TYX_VECTOR_CLONES
void far_part_fields(const PartValues& v, double e, bool coarse, int count, const double* __restrict px,
                     const double* __restrict py, const double* __restrict pz, double* __restrict ex,
                     double* __restrict ey, double* __restrict ez, double* __restrict method) {
  const double cx = v.cx, cy = v.cy, cz = v.cz;
  const double none_r = v.none_r, near_r = v.near_r;
  const double hp = v.hp, hx = v.hx, hy = v.hy, mono3 = v.mono3, quad5 = v.quad5, qdiv = v.qdiv;
  const double ux = v.ux, uy = v.uy, uz = v.uz, vx = v.vx, vy = v.vy, vz = v.vz;
  const double q = v.q;
#pragma omp simd
  for (int t = 0; t < count; ++t) {
    const double dx = px[t] - cx;
    const double dy = py[t] - cy;
    const double dz = pz[t] - cz;
    const double r2 = dx * dx + dy * dy + dz * dz;
    const double r = r2 > 1.0e-20 ? std::sqrt(r2) : 0.0;
    const double inv_r = 1.0 / r;
    const double inv_r2 = inv_r * inv_r;
    const double H = hp * inv_r2;
    const double m2 = quad5 * (H * H);
    // Non-short-circuit logic keeps the loop free of branches.
    const bool none = r < none_r;
    const bool near = r < near_r;
    const bool point = coarse | (e > mono3 * H);
    const bool second = (!point) & (m2 < e);
    const bool fast = (!near) & (point | second);
    const bool quadrature = (!near) & (!point) & (!second) & (m2 < e * qdiv);
    const double a = (dx * ux + dy * uy + dz * uz) * inv_r;
    const double b = (dx * vx + dy * vy + dz * vz) * inv_r;
    const double M = a * a * hx + b * b * hy;
    const double cc = second ? 3.0 * (5.0 * M * inv_r2 - H) : 0.0;
    const double g = second ? 6.0 * q * (inv_r2 * inv_r2) : 0.0;
    const double tt = q * (inv_r2 * inv_r) * (1.0 + cc);
    const double ga = hx * g * a;
    const double gb = hy * g * b;
    ex[t] += fast ? tt * dx - ga * ux - gb * vx : 0.0;
    ey[t] += fast ? tt * dy - ga * uy - gb * vy : 0.0;
    ez[t] += fast ? tt * dz - ga * uz - gb * vz : 0.0;
    method[t] = (fast | none) ? 0.0 : (quadrature ? 1.0 : 2.0);
  }
}

// One quadrature point of a part: position, weight, and the second moments
// it carries (those of the 5-point rule of long rectangles; none else).
struct RulePoint {
  double x, y, z, w;
};

// FLDQUD of one part at the points 0..count-1, added to (fx, fy, fz) per
// unit charge.
TYX_VECTOR_CLONES
void quadrature_part_fields(const RulePoint* rule, int points, const QuadraturePointMoments& pm, const Vec3& u,
                            const Vec3& v, int count, const double* __restrict px, const double* __restrict py,
                            const double* __restrict pz, double* __restrict fx, double* __restrict fy,
                            double* __restrict fz) {
  const bool moments = pm.hp != 0.0;
  const double mhp = pm.hp, mhx = pm.hx, mhy = pm.hy;
  const double ux = u.x, uy = u.y, uz = u.z, vx = v.x, vy = v.y, vz = v.z;
  for (int j = 0; j < points; ++j) {
    const double qx = rule[j].x, qy = rule[j].y, qz = rule[j].z, W = rule[j].w;
#pragma omp simd
    for (int t = 0; t < count; ++t) {
      const double dx = px[t] - qx;
      const double dy = py[t] - qy;
      const double dz = pz[t] - qz;
      const double r2 = dx * dx + dy * dy + dz * dz;
      const double inv_r = 1.0 / std::sqrt(r2);
      const double inv_r2 = inv_r * inv_r;
      const double a = (dx * ux + dy * uy + dz * uz) * inv_r;
      const double b = (dx * vx + dy * vy + dz * vz) * inv_r;
      const double M = a * a * mhx + b * b * mhy;
      const double c = moments ? 3.0 * (5.0 * M - mhp) * inv_r2 : 0.0;
      const double g = moments ? 6.0 * (inv_r2 * inv_r2) : 0.0;
      const double k = (1.0 + c) * (inv_r2 * inv_r);
      const double ga = mhx * g * a;
      const double gb = mhy * g * b;
      fx[t] += W * (k * dx - ga * ux - gb * vx);
      fy[t] += W * (k * dy - ga * uy - gb * vy);
      fz[t] += W * (k * dz - ga * uz - gb * vz);
    }
  }
}

// Adds the field (without the Coulomb factor) of every part at the points
// 0..points-1 of the scratch to the sums there, each part's field at each
// point by the method FIELD chooses for a segment alone: point charges,
// second moments and quadrature in vector passes over the points, near
// parts (sheet or exact field) one by one. False when a point lies too near
// the inside of a part.
bool add_part_fields(const FieldContext& ctx, DielectricRowScratch& scratch, int points, const MethodSettings& ms) {
  DielectricPieces& pc = scratch.pieces;
  DielectricRowScratch& sc = scratch;
  for (int p = 0; p < pc.count; ++p) {
    const std::size_t i = static_cast<std::size_t>(p);
    const PartValues v{pc.cx[i], pc.cy[i], pc.cz[i], 1.0e-6 * pc.s[i], 1.1 * pc.s[i], pc.hp[i], pc.hx[i],
                       pc.hy[i], pc.mono3[i], pc.quad5[i], pc.qdiv[i], pc.ux[i], pc.uy[i], pc.uz[i],
                       pc.vx[i], pc.vy[i], pc.vz[i], pc.charge[i]};
    far_part_fields(v, ms.e, ms.coarse, points, sc.px.data(), sc.py.data(), sc.pz.data(), sc.ex.data(),
                    sc.ey.data(), sc.ez.data(), sc.slow.data());
    // The points where the part is evaluated by its quadrature rule,
    // gathered for one more vector pass.
    int nquad = 0;
    bool any_near = false;
    for (int t = 0; t < points; ++t) {
      const double m = sc.slow[static_cast<std::size_t>(t)];
      if (m == 1.0) {
        const std::size_t l = static_cast<std::size_t>(nquad++);
        sc.list[l] = t;
        sc.qx[l] = sc.px[static_cast<std::size_t>(t)];
        sc.qy[l] = sc.py[static_cast<std::size_t>(t)];
        sc.qz[l] = sc.pz[static_cast<std::size_t>(t)];
        sc.fx[l] = sc.fy[l] = sc.fz[l] = 0.0;
      } else if (m == 2.0) {
        any_near = true;
      }
    }
    if (nquad == 0 && !any_near) continue;
    const SegmentRecord& rec = part_record(ctx, pc, p);
    if (nquad > 0) {
      const std::span<const double> W = quadrature_rule_weights(whole(rec(seg::quadrature_rule)));
      std::array<RulePoint, 9> rule{};
      for (std::size_t j = 0; j < W.size(); ++j) {
        const Vec3 Q = rec.vec(seg::quadrature_point(static_cast<int>(j) + 1));
        rule[j] = {Q.x, Q.y, Q.z, W[j]};
      }
      quadrature_part_fields(rule.data(), static_cast<int>(W.size()), quadrature_point_moments(rec),
                             rec.vec(seg::axis1), rec.vec(seg::axis2), nquad, sc.qx.data(), sc.qy.data(),
                             sc.qz.data(), sc.fx.data(), sc.fy.data(), sc.fz.data());
      const double q = pc.charge[i];
      for (int l = 0; l < nquad; ++l) {
        const std::size_t t = static_cast<std::size_t>(sc.list[static_cast<std::size_t>(l)]);
        sc.ex[t] += q * sc.fx[static_cast<std::size_t>(l)];
        sc.ey[t] += q * sc.fy[static_cast<std::size_t>(l)];
        sc.ez[t] += q * sc.fz[static_cast<std::size_t>(l)];
      }
    }
    if (!any_near) continue;
    for (int t = 0; t < points; ++t) {
      if (sc.slow[static_cast<std::size_t>(t)] != 2.0) continue;
      const std::size_t k = static_cast<std::size_t>(t);
      const LoneSegmentField f =
          lone_segment_field(ctx, rec, pc.hot[i], pc.table_segment, {sc.px[k], sc.py[k], sc.pz[k]}, pc.charge[i], ms);
      if (f.too_near) return false;
      sc.ex[k] += f.field.x;
      sc.ey[k] += f.field.y;
      sc.ez[k] += f.field.z;
    }
  }
  return true;
}

}  // namespace

const DielectricPieces& make_dielectric_pieces(const FieldContext& ctx, int k, double charge,
                                               DielectricRowScratch& scratch) {
  DielectricPieces& pc = const_cast<DielectricPieces&>(prepare_parts(ctx, k, charge, true, scratch));
  for (int p = 0; p < pc.count; ++p) part_record(ctx, pc, p);
  return pc;
}

Vec3 FIELD_DIELECTRIC(FieldContext& ctx, double x, double y, double z, int count, std::span<const double> charges,
                      int k, DielectricRowScratch& scratch) {
  if (!room_for_pieces(count, scratch)) return {};
  prepare_parts(ctx, k, charges[static_cast<std::size_t>(k - 1)], true, scratch);
  scratch.px[0] = x;
  scratch.py[0] = y;
  scratch.pz[0] = z;
  scratch.ex[0] = scratch.ey[0] = scratch.ez[0] = 0.0;
  if (!add_part_fields(ctx, scratch, 1, method_settings(ctx, ctx.records.general.potential_inaccuracy))) {
    scratch.fault = DielectricRowFault::segments_too_near;
    return {};
  }
  return {scratch.ex[0], scratch.ey[0], scratch.ez[0]};
}

Vec3 dielectric_row_field(FieldContext& ctx, const Vec3& point, int n, std::span<const double> charges, int,
                          int k, int self, int D, DielectricRowScratch& scratch) {
  const FieldRecords& rec = ctx.records;
  const GeneralOptions& g = rec.general;
  // The inaccuracy of dielectric fields, for this evaluation only.
  const MethodSettings ms =
      method_settings(ctx, g.inaccuracy_factor * std::max(g.dielectric_inaccuracy, g.smallest_inaccuracy));
  const bool in_pieces = rec.charge_options.dielectric_recalculation != 0;
  if (in_pieces && !room_for_pieces(n, scratch)) return {};

  const SegmentRecord& src = ctx.segments[k];
  const SegmentRecord& row = ctx.segments[D];
  const double q = charges[static_cast<std::size_t>(k - 1)];
  const Vec3 ck = src.vec(seg::centre);
  const double sD = row(seg::radius);
  const bool interface_source = k > rec.conductor_segments;
  const bool same_plane = interface_source && coplanar(row, src);
  const std::span<const double> W = quadrature_rule_weights(whole(row(seg::quadrature_rule)));
  const int nq = static_cast<int>(W.size());
  const auto too_near = [&scratch] {
    scratch.fault = DielectricRowFault::segments_too_near;
    return Vec3{};
  };

  // Far images give the field at D's centre; the quadrature points of D in
  // every other image are gathered for one evaluation of the parts.
  const ReflectionImages images(ctx.geometry.reflection);
  std::array<int, 16> near_image{};
  std::array<bool, 16> next_to_interface{};
  int near_count = 0;
  Vec3 field{};
  for (int i = 0; i < images.count; ++i) {
    const ReflectionImage& im = images.image[static_cast<std::size_t>(i)];
    if (im.identity && self == 1) continue;
    const Vec3 P = im.point(point);
    const double d2 = norm2(P - ck);
    const double dist = d2 > 1.0e-20 ? std::sqrt(d2) : d2;
    const double rho = dist / sD;
    if (far_pair(ms.e, rho)) {
      const LoneSegmentField f = lone_segment_field(ctx, src, hot_from_record(src), k, P, q, ms);
      if (f.too_near) return too_near();
      field += im.field_back(f.field);
      continue;
    }
    if (im.identity && rho < 10.0 && same_plane) continue;
    const std::size_t b = static_cast<std::size_t>(near_count);
    near_image[b] = i;
    next_to_interface[b] = rho < 2.0 && interface_source;
    for (int j = 0; j < nq; ++j) {
      const Vec3 Q = im.point(row.vec(seg::quadrature_point(j + 1)));
      const std::size_t t = b * static_cast<std::size_t>(nq) + static_cast<std::size_t>(j);
      scratch.px[t] = Q.x;
      scratch.py[t] = Q.y;
      scratch.pz[t] = Q.z;
      scratch.ex[t] = scratch.ey[t] = scratch.ez[t] = 0.0;
    }
    ++near_count;
  }
  if (near_count > 0) {
    prepare_parts(ctx, k, q, in_pieces, scratch);
    if (!add_part_fields(ctx, scratch, near_count * nq, ms)) return too_near();
  }
  for (int b = 0; b < near_count; ++b) {
    const ReflectionImage& im = images.image[static_cast<std::size_t>(near_image[static_cast<std::size_t>(b)])];
    const bool drop_outliers = next_to_interface[static_cast<std::size_t>(b)];
    Vec3 sum{};
    double centre_magnitude = 0.0;
    for (int j = 0; j < nq; ++j) {
      const std::size_t t = static_cast<std::size_t>(b * nq + j);
      const Vec3 E{scratch.ex[t], scratch.ey[t], scratch.ez[t]};
      const double magnitude = norm(E);
      if (j == 0) centre_magnitude = magnitude;
      if (drop_outliers && magnitude > edge_outlier_ratio * centre_magnitude) continue;
      sum += W[static_cast<std::size_t>(j)] * E;
    }
    field += im.field_back(sum);
  }
  return coulomb_factor * field;
}

void report_dielectric_row_fault(Session& session, const DielectricRowScratch& scratch) {
  switch (scratch.fault) {
    case DielectricRowFault::none:
      return;
    case DielectricRowFault::segments_too_near:
      segments_too_near(session);
    case DielectricRowFault::too_many_segments: {
      MessageLines lines;
      CLEAR_S(lines);
      write_message_everywhere(session, lines,
                               fio::write("(A,I6,A,/,A,I2,A,/,A)", "The total number of segments", scratch.fault_count,
                                          " is too near to the maximum allowed",
                                          "so there is not enough space for the ", piece_room,
                                          " extra temporary segment", "needed for the dielectric calculation"));
      STOP_MESSAGE2(session, lines);
    }
  }
}

}  // namespace tyx
