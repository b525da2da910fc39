/*
 * Evaluates the potential and the field at a point from the segment charges, in rotational or
 * planar geometry. POTENTIAL and ELECFIELD choose by method letter between direct sums and
 * interpolation between mesh nodes. The direct path runs over the reflection images in CALC_V and
 * CALC_E, which use imported potentials instead when these cover the point, and adds the ray space
 * charge if asked; potentials can also be corrected close to electrodes. For building a matrix,
 * matrix_points_2d prepares the image points once and unit_charge_column_2d then uses them for one
 * segment after another.
 */
#include "fields2d/point_field_2d.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/whole_numbers.hpp"
#include "fields2d/imported_potentials_2d.hpp"
#include "fields2d/mesh_method_2d.hpp"
#include "fields2d/ring_segment_kernels.hpp"
#include "fields2d/strip_segment_kernels.hpp"
#include "fields3d/charge_messages.hpp"
#include "fields3d/wave_form.hpp"
#include "plugin_glue/plugin_glue.hpp"
#include "records3d/voltage_records.hpp"

namespace tyx::fields2d {

namespace {

namespace el = geometry2d::el;

// At most this many segment images enter the near-electrode correction.
constexpr int most_near_images = 200;
// A segment image is near when the point lies within this many segment
// lengths of its middle.
constexpr double near_reach = 1.5;
// A field component below this fraction of the larger one is taken as 0.
constexpr double negligible_component = 1.0e-10;
// The user routine reports a failure by a time above this.
constexpr double user_routine_failure = 1.0e9;

// The space charge of the rays is bound by the run loop before a pass that
// uses it; a sum asked for it unbound is stopped rather than left out.
[[noreturn]] void space_charge_unbound(Session& session, const char* what) {
  charge_error(session, std::string(what) + "\nhas not been formed for this evaluation, so this run cannot go on.");
}

// The number of segments a sum covers: with the virtual cathode segments
// while they are in use.
int summed_count(const FieldContext2d& ctx, int nseg, bool with_virtual) {
  const CathodeCounts2d& c = ctx.records.cathode;
  return with_virtual && c.virtual_in_use() ? nseg + c.virtual_count() : nseg;
}

// The applied voltage (V) of voltage number k at the present time, as the
// near-electrode correction compares it with the segment sums.
double electrode_voltage(FieldContext2d& ctx, int k, std::span<const double> user_voltages) {
  // User voltages are looked up by position in the routine's block, and a number outside it gives
  // 0. Otherwise a number outside the table gives just the potential offset. The offset is
  // included here because uncorrected_potential, with which the result is compared, contains it
  // too.
  const PointFieldRecords2d& rec = ctx.records;
  if (rec.time_letter == 't') {
    const std::size_t slot = static_cast<std::size_t>(k + 1);  // block(3) is voltage 1
    return k >= 1 && slot < user_voltages.size() ? user_voltages[slot] : 0.0;
  }
  if (ctx.voltages == nullptr || k < 1 || k > AppliedVoltages::max_voltages) return rec.potential_offset;
  double U = ctx.voltages->voltage(k) + rec.potential_offset;
  if (rec.time_letter == 's' && rec.mesh_oscillating == 0) U += WAVE_FORM(ctx.voltages->oscillation_slots_of(k), rec.time);
  return U;
}

// The voltages of the user routine at the present time (mode 1 of usercode);
// a failure reported by the routine stops the run.
std::span<const double> user_routine_voltages(FieldContext2d& ctx) {
  Session& session = ctx.session;
  if (ctx.plugins == nullptr || ctx.user_block == nullptr) {
    charge_error(session, "Stopped because of an error in User-supplied\nroutine for time-dependent voltages");
  }
  // The first value carries the time in and the failure signal out, so it must be set before every
  // call. The added 0.1 keeps a truncation to a whole number at the right count, 5.1 giving 5. The
  // returned span views the block itself and changes with the next call.
  UserRoutineBlock& block = *ctx.user_block;
  block.mode = 1;
  block.value(1) = ctx.records.time;
  block.value(2) = ctx.voltage_count + 0.1;
  glue2d::USERVOLTS(session, *ctx.plugins, block);
  if (block.value(1) > user_routine_failure) {
    charge_error(session, "Stopped because of an error in User-supplied\nroutine for time-dependent voltages");
  }
  return block.block;
}

// The potential at the point as the segment sums give it, with the space
// charge and the potential offset.
double uncorrected_potential(FieldContext2d& ctx, const Point2d& p, int nseg, std::span<const double> q,
                             int sc_switch) {
  double V = CALC_V(ctx, p, nseg, q, 0);
  if (sc_switch >= 1) V += SPCH_V(ctx, p);
  return V + ctx.records.potential_offset;
}

// One accepted segment image. The foot is the point of the image nearest to the evaluation point,
// and D is the electrode voltage there minus the summed potential there.
struct NearImage {
  double R = 0.0;  // the reach 1.5 L of the image
  double d = 0.0;  // distance of the point from the image
  double D = 0.0;  // deficit of the segment sum at the foot
  Point2d foot{};
};

// Measures how far the segment sums miss the electrode voltage at the nearest point of each close
// segment image, then adds a weighted part of these deficits to the sum at p. The charges are not
// const because with oscillating mesh voltages they are rewritten for the present time, and the
// caller's array keeps the new values.
double corrected_potential(FieldContext2d& ctx, const Point2d& p, int nseg, std::span<double> q, int sc_switch) {
  PointFieldRecords2d& rec = ctx.records;
  const geometry2d::SegmentTable& segments = ctx.kernels.segments;
  const ReflectionImages2d& im = rec.images;
  std::span<const double> user_voltages;
  if (rec.time_letter == 't') user_voltages = user_routine_voltages(ctx);

  std::array<NearImage, most_near_images> near{};
  int K = 0;
  double P0 = 0.0;
  // Cathode segments are passed over when the cathode flag is set. In rotational geometry two
  // radial images are examined whatever n_x is, since a ring cuts the r-z plane on both sides of
  // the axis.
  const int first = rec.cathode.cathode_flag != 0 ? rec.cathode.cathode_segments + 1 : 1;
  const int n_r = rec.geometry_kind == 'c' ? 2 : im.n_x;
  for (int i = first; i <= nseg && K < most_near_images; ++i) {
    const geometry2d::SegmentRecord& s = segments[i];
    const double L = s(el::length);
    const double R = near_reach * L;
    for (int ix = 0; ix < n_r && K < most_near_images; ++ix) {
      for (int iz = 0; iz < im.n_z && K < most_near_images; ++iz) {
        const double tr = im.T[static_cast<std::size_t>(ix)];
        const double tz = im.T[static_cast<std::size_t>(iz)];
        const double Mr = tr * s(el::mid_point), Mz = tz * s(el::mid_point + 1);
        if (!(std::hypot(p[0] - Mr, p[1] - Mz) < R)) continue;
        const double Ar = tr * s(el::first_end), Az = tz * s(el::first_end + 1);
        const double Br = tr * s(el::second_end), Bz = tz * s(el::second_end + 1);
        // h is the distance from the line through the segment, and t the position along it
        // measured from the first end. With L = 2, t = 3 and h = 0 the point lies beyond the
        // second end, so d = 1 and the foot is that end.
        const double h = std::fabs((Br - Ar) * (p[1] - Mz) - (Bz - Az) * (p[0] - Mr)) / L;
        const double t = ((Bz - Az) * (p[1] - Az) + (Br - Ar) * (p[0] - Ar)) / L;
        NearImage n;
        n.R = R;
        if (t > L) {
          n.d = std::sqrt(h * h + (t - L) * (t - L));
          n.foot = {Br, Bz};
        } else if (t < 0.0) {
          n.d = std::sqrt(h * h + t * t);
          n.foot = {Ar, Az};
        } else {
          n.d = h;
          n.foot = {Ar + (t / L) * (Br - Ar), Az + (t / L) * (Bz - Az)};
        }
        // A foot shared with an earlier near image (the common end of two
        // neighbouring segments) counts once.
        bool shared = false;
        // The tolerance scales with the earlier image's reach: for L = 2 the reach is 3, and feet
        // closer than 0.003 are the same. Without this test the deficit at a common end would be
        // added twice.
        for (int j = 0; j < K && !shared; ++j) {
          const NearImage& e = near[static_cast<std::size_t>(j)];
          shared = std::hypot(n.foot[0] - e.foot[0], n.foot[1] - e.foot[1]) < 0.001 * e.R;
        }
        if (shared) continue;

        // The electrode potential at the foot.
        const int ka = whole(s(el::first_voltage));
        const int kb = whole(s(el::second_voltage));
        double U1 = electrode_voltage(ctx, ka, user_voltages);
        double U2 = electrode_voltage(ctx, kb, user_voltages);
        // The charges are combined from their two parts before the sums below, so that P0 and the
        // deficits belong to the present time. The shortest of the lengths bounds the loop.
        if (rec.time_letter == 's' && rec.mesh_oscillating != 0) {
          const double w = WAVE_FORM(rec.mesh_waveform, rec.time);
          rec.mesh_time_factor = w;
          const std::size_t m = std::min({static_cast<std::size_t>(nseg), q.size(), rec.mesh_a.size(),
                                          rec.mesh_b.size()});
          for (std::size_t k = 0; k < m; ++k) q[k] = rec.mesh_a[k] * w + rec.mesh_b[k];
        }
        const int direction = whole(s(el::application_direction));
        double p1 = s(el::first_application), p2 = s(el::second_application);
        // A mirrored image carries the voltages times the symmetry sign. Its application
        // coordinates change sign only if they run along the mirrored axis, so that they match the
        // mirrored foot.
        if (ix == 1) {
          U1 *= im.S[0][1];
          U2 *= im.S[0][1];
          if (direction == 1) {
            p1 = -p1;
            p2 = -p2;
          }
        }
        if (iz == 1) {
          U1 *= im.S[1][1];
          U2 *= im.S[1][1];
          if (direction == 2) {
            p1 = -p1;
            p2 = -p2;
          }
        }
        double Uf = U1;
        // Two different voltage numbers mean a linear variation between the application points.
        // With 100 V at 0 and 200 V at 4, a foot at coordinate 1 gets 125 V.
        if (ka != kb) {
          const double c = direction == 1 ? n.foot[0] : n.foot[1];
          Uf = U1 + (U2 - U1) * (c - p1) / (p2 - p1);
        }
        // The sum at p is needed once only. It waits for the first near image, after the charges
        // may have been refreshed, and is not formed twice when there is none.
        if (K == 0) P0 = uncorrected_potential(ctx, p, nseg, q, sc_switch);
        n.D = Uf - uncorrected_potential(ctx, n.foot, nseg, q, sc_switch);
        near[static_cast<std::size_t>(K++)] = n;
      }
    }
  }
  if (K == 0) return uncorrected_potential(ctx, p, nseg, q, sc_switch);

  double sum_ln_R = 0.0;
  for (int k = 0; k < K; ++k) sum_ln_R += std::log(near[static_cast<std::size_t>(k)].R);
  // G is the geometric mean of the reaches times e^(1/K); a single image gives e R, and two of
  // reach 3 give about 4.95. It sets the distance scale of the weights.
  const double G = std::exp((1.0 + sum_ln_R) / K);
  std::array<double, most_near_images> b{};
  double B = 0.0;
  for (int k = 0; k < K; ++k) {
    // The weight grows as the point approaches the foot: d = 0.1 G gives a = 0.9 and b = 0.075 x 3
    // = 0.225, while d = 0 gives about 23.7. The two lower bounds keep the root real and the
    // division finite.
    const double a = std::max(1.0 - near[static_cast<std::size_t>(k)].d / G, 1.0e-6);
    b[static_cast<std::size_t>(k)] = 0.075 * std::sqrt(a / std::max(1.0 - a, 1.0e-5));
    B += b[static_cast<std::size_t>(k)];
  }
  // Weights summing to more than 1 are scaled back to 1. For a point on an electrode with one near
  // image, the result is then P0 + D, which is exactly the electrode voltage; a smaller sum
  // corrects only in part.
  if (B > 1.0)
    for (int k = 0; k < K; ++k) b[static_cast<std::size_t>(k)] /= B;
  double V = P0;
  for (int k = 0; k < K; ++k) V += b[static_cast<std::size_t>(k)] * near[static_cast<std::size_t>(k)].D;
  return V;
}

}  // namespace

// For k > 0 this is the potential of segment k with unit charge, and q is not read. k = 0 sums the
// segments 1 to count, and k < 0 only the virtual cathode segments, which stand last: with count
// 110 and 10 virtual ones the sum starts at 101. The Coulomb factor is left to the caller.
double CALC_VF(const FieldContext2d& ctx, double a, double b, int count, std::span<const double> q, int k) {
  const SegmentKernelInputs& in = ctx.kernels;
  if (ctx.records.geometry_kind == 'c') {
    const double s = a * a;
    if (k > 0) return POT_CYL(in, a, b, s, k);
    double V = 0.0;
    const int from = k < 0 ? count - ctx.records.cathode.virtual_count() + 1 : 1;
    if (k < 0 && ctx.records.cathode.virtual_count() < 1) return 0.0;
    // A block of segments at a time, summed in the segments' order.
    std::array<double, ring_field_block> P;
    for (int i0 = from; i0 <= count; i0 += ring_field_block) {
      const int n = std::min(ring_field_block, count - i0 + 1);
      ring_potentials_at_point(in, a, b, s, i0, n, P.data());
      for (int j = 0; j < n; ++j) V += q[static_cast<std::size_t>(i0 + j - 1)] * P[static_cast<std::size_t>(j)];
    }
    return V;
  }
  if (k > 0) return POT_PLA(in, a, b, k);
  double V = 0.0;
  const int from = k < 0 ? count - ctx.records.cathode.virtual_count() + 1 : 1;
  if (k < 0 && ctx.records.cathode.virtual_count() < 1) return 0.0;
  for (int i = from; i <= count; ++i) V += q[static_cast<std::size_t>(i - 1)] * POT_PLA(in, a, b, i);
  return V;
}

MatrixPoints2d matrix_points_2d(const FieldContext2d& ctx, int n) {
  const ReflectionImages2d& im = ctx.records.images;
  MatrixPoints2d p;
  p.n = n;
  for (int i = 1; i <= n; ++i) {
    const geometry2d::SegmentRecord& s = ctx.kernels.segments[i];
    p.middles.push_back({s(el::mid_point), s(el::mid_point + 1)});
  }
  // The points of image m fill the places m n to m n + n - 1 of r, z and s, with one sign per
  // image. The z image runs fastest, as in CALC_V, and unit_charge_column_2d relies on this
  // layout.
  for (int ix = 0; ix < im.n_x; ++ix)
    for (int iz = 0; iz < im.n_z; ++iz) {
      p.sign.push_back(im.S[0][static_cast<std::size_t>(ix)] * im.S[1][static_cast<std::size_t>(iz)]);
      for (const Point2d& m : p.middles) {
        const double a = im.T[static_cast<std::size_t>(ix)] * m[0];
        p.r.push_back(a);
        p.z.push_back(im.T[static_cast<std::size_t>(iz)] * m[1]);
        p.s.push_back(a * a);
      }
    }
  return p;
}

// Fills V with the potentials at the n segment middles from a unit charge on segment j, counted
// from 1. Both V and work need n places and must not overlap, as the loops promise the compiler.
// In planar geometry the empty charge span is harmless because CALC_V does not read charges for j
// > 0.
void unit_charge_column_2d(const FieldContext2d& ctx, const MatrixPoints2d& points, int j, std::span<double> V,
                           std::span<double> work) {
  const int n = points.n;
  if (ctx.records.geometry_kind != 'c') {
    for (int i = 0; i < n; ++i)
      V[static_cast<std::size_t>(i)] = CALC_V(ctx, points.middles[static_cast<std::size_t>(i)], n, {}, j);
    return;
  }
  // CALC_V's sum at each middle, from 0 and the images in its order, times
  // the Coulomb factor (in the pass of the last image).
  const std::size_t images = points.sign.size();
  for (std::size_t m = 0; m < images; ++m) {
    const std::size_t at = m * static_cast<std::size_t>(n);
    ring_potentials_of_segment(ctx.kernels, j, points.r.data() + at, points.z.data() + at, points.s.data() + at, n,
                               work.data());
    const double sign = points.sign[m];
    double* __restrict v = V.data();
    const double* __restrict w = work.data();
    const bool last = m + 1 == images;
    // First and last image are handled apart so that one pass both adds and scales. Starting from
    // 0.0 repeats CALC_V's arithmetic, where a negative zero term becomes a positive zero.
    if (m == 0 && last) {
      for (int i = 0; i < n; ++i) v[i] = coulomb_factor_2d * (0.0 + sign * w[i]);
    } else if (m == 0) {
      for (int i = 0; i < n; ++i) v[i] = 0.0 + sign * w[i];
    } else if (last) {
      for (int i = 0; i < n; ++i) v[i] = coulomb_factor_2d * (v[i] + sign * w[i]);
    } else {
      for (int i = 0; i < n; ++i) v[i] += sign * w[i];
    }
  }
}

double CALC_V(const FieldContext2d& ctx, const Point2d& point, int nseg, std::span<const double> q, int k) {
  const PointFieldRecords2d& rec = ctx.records;
  // Imported potentials replace the sum only for k < 1; a unit-charge potential has to come from
  // the segment kernel. A status other than 0 falls through to the segment sum.
  if (rec.import_potentials != 0 && k < 1) {
    double V = 0.0;
    Point2d E{};
    int status = 1;
    EGRID(const_cast<FieldContext2d&>(ctx), point, V, E, status, 1);
    if (status == 0) return V;
  }
  const int count = summed_count(ctx, nseg, k <= 0);
  const ReflectionImages2d& im = rec.images;
  double sum = 0.0;
  for (int ix = 0; ix < im.n_x; ++ix)
    for (int iz = 0; iz < im.n_z; ++iz)
      sum += im.S[0][static_cast<std::size_t>(ix)] * im.S[1][static_cast<std::size_t>(iz)] *
             CALC_VF(ctx, im.T[static_cast<std::size_t>(ix)] * point[0], im.T[static_cast<std::size_t>(iz)] * point[1],
                     count, q, k);
  return coulomb_factor_2d * sum;
}

void CALC_E(const FieldContext2d& ctx, const Point2d& point, Point2d& E, int nseg, std::span<const double> q,
            int flag) {
  const PointFieldRecords2d& rec = ctx.records;
  if (rec.import_potentials != 0) {
    double V = 0.0;
    int status = 1;
    EGRID(const_cast<FieldContext2d&>(ctx), point, V, E, status, 2);
    if (status == 0) return;
  }
  // The virtual cathode segments enter the field only for flag >= 2, whereas CALC_V includes them
  // for k <= 0 whenever they are in use. ELECFIELD passes its space charge switch as this flag.
  const int count = summed_count(ctx, nseg, flag >= 2);
  const SegmentKernelInputs& in = ctx.kernels;
  const ReflectionImages2d& im = rec.images;
  const bool rotational = rec.geometry_kind == 'c';
  double r = point[0];
  const double s = r * r;
  // The rotational sum is formed at |r|, and the radial component is reversed at the end for a
  // negative r. One s serves the images, since a reflection does not change r squared.
  if (rotational) r = std::fabs(r);
  double E1 = 0.0, E2 = 0.0;
  std::array<double, 2> Ei{};
  for (int ix = 0; ix < im.n_x; ++ix) {
    for (int iz = 0; iz < im.n_z; ++iz) {
      const double a = im.T[static_cast<std::size_t>(ix)] * r;
      const double b = im.T[static_cast<std::size_t>(iz)] * point[1];
      const double F1 = im.F[0][static_cast<std::size_t>(ix)][static_cast<std::size_t>(iz)];
      const double F2 = im.F[1][static_cast<std::size_t>(ix)][static_cast<std::size_t>(iz)];
      if (rotational) {
        // The ring fields a block at a time, summed in the segments' order.
        std::array<double, ring_field_block> Er, Ez;
        for (int i0 = 1; i0 <= count; i0 += ring_field_block) {
          const int n = std::min(ring_field_block, count - i0 + 1);
          ring_fields_at_point(in, a, b, s, i0, n, Er.data(), Ez.data());
          for (int k = 0; k < n; ++k) {
            const double qi = q[static_cast<std::size_t>(i0 + k - 1)];
            E1 += F1 * qi * Er[static_cast<std::size_t>(k)];
            E2 += F2 * qi * Ez[static_cast<std::size_t>(k)];
          }
        }
        continue;
      }
      for (int i = 1; i <= count; ++i) {
        FIELD_PLA(in, a, b, Ei, i);
        const double qi = q[static_cast<std::size_t>(i - 1)];
        E1 += F1 * qi * Ei[0];
        E2 += F2 * qi * Ei[1];
      }
    }
  }
  E = {coulomb_factor_2d * E1, coulomb_factor_2d * E2};
  if (rotational && point[0] < 0.0) E[0] = -E[0];
}

namespace {

// The mesh cell that holds the point: its lower node and the fractions.
struct Cell2d {
  Point2d node{};
  Point2d f{};
};

// With spacing 0.5, origin 0 and coordinate 1.2 the node index is 2, the node lies at 1.0 and the
// fraction is 0.4.
Cell2d mesh_cell_2d(const FieldContext2d& ctx, const Point2d& p) {
  const MeshStore2d& m = ctx.records.mesh;
  Cell2d c;
  for (std::size_t k = 0; k < 2; ++k) {
    const int i = mesh_node_index_2d(ctx, p[k], static_cast<int>(k));
    c.node[k] = i * m.h[k] + m.origin[k];
    c.f[k] = (p[k] - c.node[k]) / m.h[k];
  }
  return c;
}

// Weights the four corner potentials of the cell. An even potential starts out as a constant plus
// a term in the square of the distance, so halfway through the first cell from the axis the outer
// node gets weight 0.25 instead of 0.5.
double mesh_potential(FieldContext2d& ctx, const Point2d& p, int nseg, std::span<const double> q,
                      const std::array<int, 2>& symflags, int sc_switch) {
  const MeshStore2d& m = ctx.records.mesh;
  Cell2d c = mesh_cell_2d(ctx, p);
  // Even about an axis: quadratic in the first cell.
  for (std::size_t k = 0; k < 2; ++k)
    if (symflags[k] == 1 && std::fabs(p[k]) < m.h[k]) c.f[k] *= c.f[k];
  double V = 0.0;
  for (int a = 0; a < 2; ++a) {
    for (int b = 0; b < 2; ++b) {
      const Point2d node{c.node[0] + a * m.h[0], c.node[1] + b * m.h[1]};
      const double w = (a == 0 ? 1.0 - c.f[0] : c.f[0]) * (b == 0 ? 1.0 - c.f[1] : c.f[1]);
      V += MESH_V(ctx, node, q, nseg, symflags, sc_switch) * w;
    }
  }
  return V;
}

// Uses the plain fractions throughout, without the squaring of mesh_potential: a field component
// that vanishes on a symmetry axis grows linearly from it, which linear interpolation already
// follows.
void mesh_field(FieldContext2d& ctx, const Point2d& p, Point2d& E, int nseg, std::span<const double> q,
                const std::array<int, 2>& symflags, int sc_switch) {
  const MeshStore2d& m = ctx.records.mesh;
  const Cell2d c = mesh_cell_2d(ctx, p);
  Point2d sum{0.0, 0.0};
  for (int a = 0; a < 2; ++a) {
    for (int b = 0; b < 2; ++b) {
      const Point2d node{c.node[0] + a * m.h[0], c.node[1] + b * m.h[1]};
      const double w = (a == 0 ? 1.0 - c.f[0] : c.f[0]) * (b == 0 ? 1.0 - c.f[1] : c.f[1]);
      Point2d En{};
      MESH_E(ctx, node, En, q, nseg, symflags, sc_switch);
      sum[0] += w * En[0];
      sum[1] += w * En[1];
    }
  }
  E = sum;
}

}  // namespace

// The near-electrode correction applies to the direct method only. A method letter other than 'm'
// or 'd' gives 0, whereas ELECFIELD then leaves E as it was.
double POTENTIAL(FieldContext2d& ctx, char method, const Point2d& point, int nseg, std::span<double> q,
                 const std::array<int, 2>& symflags, int sc_switch) {
  if (method == 'm') return mesh_potential(ctx, point, nseg, q, symflags, sc_switch);
  if (method != 'd') return 0.0;
  if (ctx.records.near_electrode_correction == 0) return uncorrected_potential(ctx, point, nseg, q, sc_switch);
  return corrected_potential(ctx, point, nseg, q, sc_switch);
}

void ELECFIELD(FieldContext2d& ctx, char method, const Point2d& point, Point2d& E, int nseg,
               std::span<const double> q, const std::array<int, 2>& symflags, int sc_switch) {
  if (method == 'm') {
    mesh_field(ctx, point, E, nseg, q, symflags, sc_switch);
  } else if (method != 'd') {
    return;
  } else {
    CALC_E(ctx, point, E, nseg, q, sc_switch);
  }
  // Only the direct method adds the space charge field here. The mesh method has passed the switch
  // on to MESH_E, so adding it again would count it twice.
  if (method == 'd' && sc_switch >= 1) {
    Point2d Es{};
    SPCH_E(ctx, point, Es);
    E[0] += Es[0];
    E[1] += Es[1];
  }
  // Clears rounding residue: beside a component of 5000 V/mm, one below 5e-7 becomes exactly 0.
  // The strict comparison leaves a zero field unchanged.
  const double larger = std::max(std::fabs(E[0]), std::fabs(E[1]));
  for (double& c : E)
    if (std::fabs(c) < negligible_component * larger) c = 0.0;
}

// The space charge object must be bound in the context before a sum asks for it; without it the
// run stops. It is evaluated at the context's space_charge_time, which has to be set along with
// it.
double SPCH_V(FieldContext2d& ctx, const Point2d& point) {
  if (ctx.space_charge == nullptr) space_charge_unbound(ctx.session, "The potential of the ray space charge");
  return ctx.space_charge->potential(point, ctx.space_charge_time);
}

void SPCH_E(FieldContext2d& ctx, const Point2d& point, Point2d& E) {
  if (ctx.space_charge == nullptr) space_charge_unbound(ctx.session, "The field of the ray space charge");
  E = ctx.space_charge->field(point, ctx.space_charge_time);
}

}  // namespace tyx::fields2d
