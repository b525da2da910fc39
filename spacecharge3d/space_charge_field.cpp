// Potential and field of the ray space charge (cells as uniform spheres,
// tubes as uniform solid cylinders) with the images in the ray symmetry
// planes, summed with the spatial index of the last deposit.
//
// An image of the charges is evaluated by mirroring the field point into
// the stored frame (the inverse of the image map) and mapping the field
// back, so that no record is rewritten and every routine here is read-only.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "common/vector_clones.hpp"
#include "spacecharge3d/space_charge.hpp"
#include "spacecharge3d/space_charge_index.hpp"

namespace tyx {

namespace {

using space_charge::coulomb_factor;

// Charges at or below this are left out of the sums.
constexpr double smallest_charge = 1.0e-24;
// Below this length (mm) a tube has no direction: it is a point charge.
constexpr double shortest_tube = 1.0e-10;

// The ray being traced, as one evaluation sees it (pulsed beams): whether
// its own tubes are left out, its number, and the present time of the ray
// while the tracing is active.
struct OwnRay {
  bool exclude = false;
  int ray = 0;
  double time = 0.0;
};

// The order of the expansions of the index, and its multi-indices
// (t, u, v), t + u + v <= order, with 1 / (t! u! v!) and (-1)^(t+u+v).
constexpr int expansion_order = SpaceChargeIndex::expansion_order;

// The multi-indices of the derivatives of 1/r up to the order one above the
// expansions' (the field needs the gradient of every term), in the order of
// increasing total order (x first, then y, z); the first `term_count` are
// the expansions' terms. For each: the axis of its recursion (the first of
// x, y, z with a non-zero index), the entries one and two steps down that
// axis, the index on that axis less one, and the entries one step up each
// axis (for the gradient of the terms).
struct DerivativeTable {
  static constexpr int top = expansion_order + 1;
  static constexpr int count = (top + 1) * (top + 2) * (top + 3) / 6;
  static constexpr int term_count = (expansion_order + 1) * (expansion_order + 2) * (expansion_order + 3) / 6;
  std::array<std::array<int, 3>, count> index{};
  std::array<int, count> order{};
  std::array<int, count> axis{};
  std::array<int, count> down1{};
  std::array<int, count> down2{};
  std::array<double, count> factor{};
  std::array<std::array<int, 3>, term_count> up{};
};

const DerivativeTable& derivative_table() {
  static const DerivativeTable table = [] {
    DerivativeTable d;
    int n = 0;
    for (int N = 0; N <= DerivativeTable::top; ++N) {
      for (int t = N; t >= 0; --t) {
        for (int u = N - t; u >= 0; --u) d.index[static_cast<std::size_t>(n++)] = {t, u, N - t - u};
      }
    }
    auto find = [&](const std::array<int, 3>& a) {
      for (int i = 0; i < DerivativeTable::count; ++i) {
        if (d.index[static_cast<std::size_t>(i)] == a) return i;
      }
      return -1;
    };
    for (int i = 0; i < DerivativeTable::count; ++i) {
      const std::size_t I = static_cast<std::size_t>(i);
      const std::array<int, 3>& a = d.index[I];
      d.order[I] = a[0] + a[1] + a[2];
      d.axis[I] = -1;
      d.down1[I] = -1;
      d.down2[I] = -1;
      for (int k = 0; k < 3 && d.order[I] > 0; ++k) {
        if (a[static_cast<std::size_t>(k)] == 0) continue;
        std::array<int, 3> b = a;
        --b[static_cast<std::size_t>(k)];
        d.axis[I] = k;
        d.down1[I] = find(b);
        d.factor[I] = a[static_cast<std::size_t>(k)] - 1;
        if (b[static_cast<std::size_t>(k)] > 0) {
          --b[static_cast<std::size_t>(k)];
          d.down2[I] = find(b);
        }
        break;
      }
      if (i < DerivativeTable::term_count) {
        for (int k = 0; k < 3; ++k) {
          std::array<int, 3> b = a;
          ++b[static_cast<std::size_t>(k)];
          d.up[I][static_cast<std::size_t>(k)] = find(b);
        }
      }
    }
    return d;
  }();
  return table;
}

struct TubeGeom {
  Vec3 p1, p2, M, u;
  double L = 0.0;
  double R = 0.0;
};

TubeGeom geom_of(const SpaceChargeTubes& t, int k) {
  TubeGeom g;
  g.p1 = t.vec(k, tube::start);
  g.p2 = t.vec(k, tube::end);
  g.M = t.vec(k, tube::mid);
  g.u = t.vec(k, tube::direction);
  g.L = t.value(k, tube::length);
  g.R = t.value(k, tube::radius);
  return g;
}

// The square of the radius of the sphere about a tube's midpoint that holds
// the tube whole: beyond it the tube may take its far forms. The vector
// loops' arrays and the index keep it as `tube_forms` tests it.
double bounding_radius2(double L, double R) { return (0.5 * L + R) * (0.5 * L + R) + R * R; }

// The reciprocal distance, 1.0e10 on the point itself.
double reciprocal(double r2) { return r2 <= 1.0e-20 ? 1.0e10 : 1.0 / std::sqrt(r2); }

// A point charge at M, inside a tube of no length: the uniform sphere of the
// tube's radius, so that no singular value reaches the tracer.
void point_charge(char mode, const Vec3& M, double R, const Vec3& X, double& V, Vec3& E) {
  const Vec3 d = X - M;
  const double r2 = dot(d, d);
  if (R > 0.0 && r2 < R * R) {
    if (mode == 'p') {
      V = (3.0 * R * R - r2) / (2.0 * R * R * R);
    } else {
      E = d / (R * R * R);
    }
    return;
  }
  const double inv_r = reciprocal(r2);
  if (mode == 'p') {
    V = inv_r;
  } else {
    E = d * (inv_r * inv_r * inv_r);
  }
}

// The unit-charge forms of one tube.
// rings: the ring subdivision may be used (not for its own sub-tubes).
void tube_forms(char mode, const TubeGeom& g, const Vec3& X, double eps, bool rings, bool pulsed_tracing,
                double& V, Vec3& E);

void ring_subdivision(char mode, const TubeGeom& g, const Vec3& X, double eps, double n_f, const Vec3& rho_vec,
                      double rho, double& V, Vec3& E) {
  constexpr double pi = 3.1415926535;
  V = 0.0;
  E = Vec3{};
  const Vec3& u = g.u;
  Vec3 e1;
  if (rho > 1.0e-4 * g.L) {
    e1 = rho_vec / rho;
  } else {
    int j = 0;
    for (int k = 1; k < 3; ++k) {
      if (std::abs(u[k]) > std::abs(u[j])) j = k;
    }
    const int jp = (j + 1) % 3;
    const int jpp = (j + 2) % 3;
    const double s = std::sqrt(u[jp] * u[jp] + u[j] * u[j]);
    e1[j] = u[jp] / s;
    e1[jp] = -u[j] / s;
    e1[jpp] = 0.0;
  }
  const Vec3 e2 = cross(u, e1);
  // The ring weights add up to the whole charge only for an odd count, so
  // an even count is raised by one.
  int N = std::max(3, std::min(static_cast<int>(n_f), static_cast<int>(1.0e-5 - std::log(eps))));
  if (N % 2 == 0) ++N;
  const double dr = g.R / N;
  for (int n = 0; n <= N / 2; ++n) {
    const double rho_n = 2.0 * n * dr;
    const int n_phi = n == 0 ? 1 : static_cast<int>(rho_n * pi / (2.0 * dr) + 0.5);
    const double weight = n == 0 ? (dr / g.R) * (dr / g.R) : 4.0 * rho_n * dr / (n_phi * g.R * g.R);
    for (int l = 1; l <= n_phi; ++l) {
      const double phi = n == 0 ? 0.0 : (l - 0.5) * pi / n_phi;
      const Vec3 shift = rho_n * (std::cos(phi) * e1 + std::sin(phi) * e2);
      TubeGeom sub = g;
      sub.p1 = g.p1 + shift;
      sub.p2 = g.p2 + shift;
      sub.M = g.M + shift;
      sub.R = dr;
      double v = 0.0;
      Vec3 e;
      tube_forms(mode, sub, X, 10.0 * eps, false, false, v, e);
      V += weight * v;
      E += weight * e;
    }
  }
  E -= e2 * dot(e2, E);
}

void tube_forms(char mode, const TubeGeom& g, const Vec3& X, double eps, bool rings, bool pulsed_tracing,
                double& V, Vec3& E) {
  V = 0.0;
  E = Vec3{};
  if (g.L <= shortest_tube) {
    point_charge(mode, g.M, g.R, X, V, E);
    return;
  }
  const double L = g.L;
  const double R = g.R;
  const Vec3& u = g.u;
  Vec3 d = X - g.M;
  const double r2 = dot(d, d);
  const double Rb2 = bounding_radius2(L, R);
  const double inv_r = reciprocal(r2);
  if (r2 >= Rb2) {
    const double m = L * L * inv_r * inv_r / 12.0;
    if (m < eps) {
      if (mode == 'p') {
        V = inv_r;
      } else {
        E = d * (inv_r * inv_r * inv_r);
      }
      return;
    }
    if (m * m < eps) {
      // The point charge with the quadrupole of the line, and its gradient.
      const double c = dot(u, d) * inv_r;
      if (mode == 'p') {
        V = (1.0 + 0.5 * m * (3.0 * c * c - 1.0)) * inv_r;
      } else {
        const double inv_r3 = inv_r * inv_r * inv_r;
        const double k = L * L * inv_r3 * inv_r / 8.0;
        E = d * inv_r3 + k * ((5.0 * c * c - 1.0) * inv_r * d - 2.0 * c * u);
      }
      return;
    }
  }
  // The point on the side z < 0 of the mid-plane.
  double z = dot(u, d);
  double sgn = 1.0;
  if (z >= 0.0) {
    sgn = -1.0;
    d = d - (2.0 * std::abs(z)) * u;
    z = -z;
  }
  double A = norm(d + (0.5 * L) * u);
  double B = norm(d - (0.5 * L) * u);
  const Vec3 rho_vec = d - z * u;
  const double rho = norm(rho_vec);
  double q0 = 0.0;
  if (r2 < Rb2 && rho <= R && std::abs(z) <= 0.5 * L + R) {
    if (pulsed_tracing) return;
    const double n_f = (2.0 * R / L) * std::pow(eps, -0.25);
    if (rings && n_f >= 1.0) {
      ring_subdivision(mode, g, X, eps, n_f, rho_vec, rho, V, E);
      return;
    }
    if (eps <= 0.0101) {
      double out1 = 0.0;
      double out2 = 0.0;
      AXIS_TUBE(mode, rho, std::abs(z), R, L, eps, out1, out2);
      if (mode == 'p') {
        V = out1;
      } else {
        E = (-out2 * sgn) * u;
        if (rho > 1.0e-4 * L) E += rho_vec * (out1 / rho);
      }
      return;
    }
    A = std::sqrt((0.5 * L + z) * (0.5 * L + z) + R * R);
    B = std::sqrt((0.5 * L - z) * (0.5 * L - z) + R * R);
    if (mode == 'p') q0 = (1.0 - (rho / R) * (rho / R)) / L;
  }
  // The line charge.
  const double a = -0.5 * L - z;
  const double b = 0.5 * L - z;
  const double A0 = a + A;
  const double B0 = b + B;
  if (mode == 'p') {
    V = (A0 != 0.0 && B0 / A0 > 0.0) ? std::log(B0 / A0) / L + q0 : 0.0;
  } else {
    const double Ez = sgn * (1.0 / B - 1.0 / A) / L;
    const double Erho = (A0 * A > 0.0 && B0 * B > 0.0) ? (1.0 / (A0 * A) - 1.0 / (B0 * B)) / L : 0.0;
    E = rho_vec * Erho + u * Ez;
  }
}

// The window of a pulsed beam: the part of tube g (times t1, t2) inside it.
// False when none is; w the fraction of the tube kept.
bool clip_to_window(const SpaceChargeFieldSettings& f, double ray_time, double t1, double t2, TubeGeom& g,
                    double& w) {
  w = 1.0;
  const double t_now = f.tracing_active != 0 ? ray_time : f.plot_time;
  const double tA = std::max(t_now - 0.5 * f.pulse_length, 0.0);
  const double tB = t_now + 0.5 * f.pulse_length;
  const double c1 = std::max(t1, tA);
  const double c2 = std::min(t2, tB);
  if (c2 < c1) return false;
  const double span = t2 - t1;
  if (std::abs(span) <= 1.0e-30) return true;  // a step of no duration: a point charge, not split
  if (c1 == t1 && c2 == t2) return true;
  const double f1 = (c1 - t1) / span;
  const double f2 = (t2 - c2) / span;
  w = (c2 - c1) / span;
  const Vec3 s = f1 * g.p2 + (1.0 - f1) * g.p1;
  const Vec3 e = (1.0 - f2) * g.p2 + f2 * g.p1;
  g.p1 = s;
  g.p2 = e;
  g.M = 0.5 * (s + e);
  g.L = g.L * w;
  return true;
}

// One tube of unit charge at X in the stored frame. own: the ray being
// traced, whose tubes are left out when own.exclude is set, and its time
// (pulsed beams only).
void unit_tube(const SpaceChargeState& sc, char mode, const Vec3& X, int k, const OwnRay& own, double& V, Vec3& E) {
  V = 0.0;
  E = Vec3{};
  const SpaceChargeFieldSettings& f = sc.field;
  TubeGeom g = geom_of(sc.tubes, k);
  double w = 1.0;
  const bool pulsed = f.pulsed_beam != 0;
  if (pulsed) {
    if (own.exclude && f.tracing_active != 0 && sc.tubes.ray_of(k) == own.ray) return;
    const double t1 = sc.tubes.value(k, tube::t_start);
    const double t2 = sc.tubes.value(k, tube::t_end);
    if (!clip_to_window(f, own.time, t1, t2, g, w)) return;
    if (std::abs(t2 - t1) <= 1.0e-30) g.L = 0.0;
  }
  tube_forms(mode, g, X, f.eps(), true, pulsed && f.tracing_active != 0, V, E);
  if (w != 1.0) {
    V *= w;
    E = E * w;
  }
}

// The images in the order x = 0 outermost, then y = 0, z = 0, x = y.
struct Image {
  double s1, s2, s3;
  bool swap;
  bool mirror;  // some index 2
  // From the field point to the stored frame, and a field back.
  Vec3 to_stored(const Vec3& P) const {
    return swap ? Vec3{s2 * P.y, s1 * P.x, s3 * P.z} : Vec3{s1 * P.x, s2 * P.y, s3 * P.z};
  }
  Vec3 to_field(const Vec3& v) const {
    return swap ? Vec3{s1 * v.y, s2 * v.x, s3 * v.z} : Vec3{s1 * v.x, s2 * v.y, s3 * v.z};
  }
};

int images_of(const SymmetryIntegers& S, std::array<Image, 16>& out) {
  int n = 0;
  for (int i1 = 1; i1 <= (S[0] == 1 ? 2 : 1); ++i1) {
    for (int i2 = 1; i2 <= (S[1] == 1 ? 2 : 1); ++i2) {
      for (int i3 = 1; i3 <= (S[2] == 1 ? 2 : 1); ++i3) {
        for (int i4 = 1; i4 <= (S[3] == 1 ? 2 : 1); ++i4) {
          out[static_cast<std::size_t>(n++)] =
              Image{i1 == 1 ? 1.0 : -1.0, i2 == 1 ? 1.0 : -1.0, i3 == 1 ? 1.0 : -1.0, i4 == 2,
                    i1 == 2 || i2 == 2 || i3 == 2 || i4 == 2};
        }
      }
    }
  }
  return n;
}

// The field or potential of one member (cell entry or tube) at X in the
// stored frame.
void member(const SpaceChargeState& sc, char mode, const Vec3& X, int i, const OwnRay& own, double& V, Vec3& E) {
  if (sc.run.tube_method == 0) {
    const double a = space_charge::sphere_factor * sc.mesh.cell_size;
    const double Q = sc.mesh.space_charges[static_cast<std::size_t>(i)];
    const Vec3 d = X - sc.mesh.cell_points[static_cast<std::size_t>(i)];
    const double r2 = dot(d, d);
    if (mode == 'p') {
      const double inv_r = reciprocal(r2);
      V = Q * (inv_r > 1.0 / a ? (3.0 * a * a - r2) / (2.0 * a * a * a) : inv_r);
    } else {
      E = r2 <= a * a ? d * (Q / (a * a * a)) : d * (Q / (r2 * std::sqrt(r2)));
    }
    return;
  }
  unit_tube(sc, mode, X, i, own, V, E);
  const double Q = sc.mesh.space_charges[static_cast<std::size_t>(i)];
  V *= Q;
  E = E * Q;
}

double member_charge(const SpaceChargeState& sc, int i) { return sc.mesh.space_charges[static_cast<std::size_t>(i)]; }

int member_count(const SpaceChargeState& sc) {
  return sc.run.tube_method == 0 ? sc.mesh.highest_cell + 1 : std::min(sc.run.tube_count, sc.tubes.count());
}
int first_member(const SpaceChargeState& sc) { return sc.run.tube_method == 0 ? 0 : 1; }

// The sum over the members of the stored frame at X, term by term.
void plain_sum(const SpaceChargeState& sc, char mode, const Vec3& X, const OwnRay& own, double& V, Vec3& E) {
  const int first = first_member(sc);
  const int last = first + member_count(sc) - 1;
  for (int i = first; i <= last; ++i) {
    if (std::abs(member_charge(sc, i)) <= smallest_charge) continue;
    double v = 0.0;
    Vec3 e;
    member(sc, mode, X, i, own, v, e);
    V += v;
    E += e;
  }
}

// The vector loops below are compiled for the wider vectors of the
// processor in hand as well (TYX_VECTOR_CLONES): each member's or node's
// value goes to an entry of its own, and the entries are summed in order
// afterwards, so every choice of vectors gives the same numbers.

using Node = SpaceChargeIndex::Node;

// Whether each of the nodes ids[0 .. n-1] is taken as one expansion at X:
// outside its sphere, and the first term left out with the rest of the
// series after it, spread^5 / (R^4 (R - s)), below `allowed`.
TYX_VECTOR_CLONES
void test_nodes(const Node* __restrict nodes, const int* __restrict ids, int n, double Xx, double Xy, double Xz,
                double allowed, int* __restrict accept) {
#pragma omp simd
  for (int i = 0; i < n; ++i) {
    const Node& nd = nodes[ids[i]];
    const double dx = Xx - nd.x;
    const double dy = Xy - nd.y;
    const double dz = Xz - nd.z;
    const double R2 = dx * dx + dy * dy + dz * dz;
    const double R = std::sqrt(R2);
    const double power = R * R * R * R;
    accept[i] = static_cast<int>(nd.radius2 < R2) & static_cast<int>(nd.spread_power < allowed * power * (R - nd.radius));
  }
}

// Nodes whose expansions are evaluated side by side: eight lanes of GCC's
// vector type, which the compiler carries out as one AVX-512 operation,
// two AVX2 or four SSE2 ones, each lane with the same operations.
constexpr int expansion_lanes = 8;
typedef double Lanes __attribute__((vector_size(expansion_lanes * sizeof(double))));

// The expansions of `expansion_lanes` nodes, lane l for node l: its point
// d = X - centre and the first of its moments in; its potential (out[0])
// or field (out[0..2]) out.
struct ExpansionBatch {
  Lanes dx, dy, dz;
  alignas(64) int first[expansion_lanes];
  Lanes out[3];
};

// The multipole expansion of each lane: V = sum over the multi-indices a of
// S_a d^a(1/r), the field minus its gradient, with the derivatives of 1/r
// by the Hermite recursion
//   R(n; 0,0,0) = (-1)^n (2n - 1)!! / r^(2n + 1),
//   R(n; t+1,u,v) = t R(n+1; t-1,u,v) + x R(n+1; t,u,v) (and so for u, v),
// of which only R(0; a) is kept.
TYX_VECTOR_CLONES
void expansions(const DerivativeTable& D, char mode, const double* __restrict moments, ExpansionBatch& b) {
  constexpr int W = expansion_lanes;
  Lanes S[DerivativeTable::term_count];
  for (int a = 0; a < DerivativeTable::term_count; ++a) {
    for (int l = 0; l < W; ++l) S[a][l] = moments[b.first[l] + a];
  }
  const int P = mode == 'p' ? expansion_order : DerivativeTable::top;
  const int count = mode == 'p' ? DerivativeTable::term_count : DerivativeTable::count;
  // R[k][i]: R(k; a_i) of each lane, for k up to P - |a_i|.
  Lanes R[DerivativeTable::top + 1][DerivativeTable::count];
  const Lanes r2 = b.dx * b.dx + b.dy * b.dy + b.dz * b.dz;
  Lanes r;
  for (int l = 0; l < W; ++l) r[l] = std::sqrt(r2[l]);
  const Lanes inv_r = 1.0 / r;
  const Lanes inv_r2 = inv_r * inv_r;
  Lanes f = inv_r;
  for (int k = 0; k <= P; ++k) {
    R[k][0] = f;
    f *= -(2.0 * k + 1.0) * inv_r2;
  }
  const Lanes* x[3] = {&b.dx, &b.dy, &b.dz};
  for (int i = 1; i < count; ++i) {
    const std::size_t I = static_cast<std::size_t>(i);
    const Lanes c = *x[D.axis[I]];
    const int j1 = D.down1[I];
    const int j2 = D.down2[I];
    const int kmax = P - D.order[I];
    if (j2 < 0) {
      for (int k = 0; k <= kmax; ++k) R[k][i] = c * R[k + 1][j1];
    } else {
      const double g = D.factor[I];
      for (int k = 0; k <= kmax; ++k) R[k][i] = c * R[k + 1][j1] + g * R[k + 1][j2];
    }
  }
  if (mode == 'p') {
    Lanes sum = {};
    for (int a = 0; a < DerivativeTable::term_count; ++a) sum += S[a] * R[0][a];
    b.out[0] = sum;
    return;
  }
  Lanes gx = {};
  Lanes gy = {};
  Lanes gz = {};
  for (int a = 0; a < DerivativeTable::term_count; ++a) {
    const auto& up = D.up[static_cast<std::size_t>(a)];
    gx += S[a] * R[0][up[0]];
    gy += S[a] * R[0][up[1]];
    gz += S[a] * R[0][up[2]];
  }
  b.out[0] = gx;
  b.out[1] = gy;
  b.out[2] = gz;
}

// The arrays of the members first.. of a stretch.
struct MemberSpan {
  const double* __restrict Mx;
  const double* __restrict My;
  const double* __restrict Mz;
  const double* __restrict ux;
  const double* __restrict uy;
  const double* __restrict uz;
  const double* __restrict L;
  const double* __restrict inv_L;
  const double* __restrict Rb2;
  const double* __restrict R;
  const double* __restrict q;
};

MemberSpan span_of(const SpaceChargeIndex::MemberArrays& A, int first, bool tubes) {
  const std::size_t f = static_cast<std::size_t>(first);
  if (!tubes) return {&A.Mx[f], &A.My[f], &A.Mz[f], nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &A.q[f]};
  return {&A.Mx[f], &A.My[f], &A.Mz[f], &A.ux[f], &A.uy[f], &A.uz[f], &A.L[f], &A.inv_L[f], &A.Rb2[f], &A.R[f],
          &A.q[f]};
}

// The member loops below take the members in blocks of eight, one vector
// or several whatever the processor's vectors, with no scalar remainder:
// the arrays they read hold `member_lanes` entries past the last member,
// and the entries they write past a stretch are not read.
constexpr int member_lanes = 8;

// A tube's line charge seen from the field point d = X - M (zc = u . d, hL
// half its length), as `tube_forms` forms it: the point mirrored to the
// side z < 0 of the mid-plane, at z along the axis, its distances A and B
// from the ends at -hL and +hL, and its offset r from the axis. Inlined
// into the vector loops, which stay one body each.
struct LineView {
  double z, A, B, rx, ry, rz;
};

[[gnu::always_inline]] inline LineView line_view(double dx, double dy, double dz, double ux, double uy, double uz,
                                                 double zc, double hL) {
  const bool upper = zc >= 0.0;
  const double shift = upper ? 2.0 * std::abs(zc) : 0.0;
  const double px = dx - shift * ux;
  const double py = dy - shift * uy;
  const double pz = dz - shift * uz;
  const double z = upper ? -zc : zc;
  const double hx = hL * ux;
  const double hy = hL * uy;
  const double hz = hL * uz;
  const double pax = px + hx;
  const double pay = py + hy;
  const double paz = pz + hz;
  const double pbx = px - hx;
  const double pby = py - hy;
  const double pbz = pz - hz;
  return {z,
          std::sqrt(pax * pax + pay * pay + paz * paz),
          std::sqrt(pbx * pbx + pby * pby + pbz * pbz),
          px - z * ux,
          py - z * uy,
          pz - z * uz};
}

// The field of each tube of a stretch at X times its charge: the point
// charge, the point charge with its quadrupole and the line charge formed
// side by side and the one its distance asks for kept (the forms of
// `tube_forms`, with fewer divisions). (Forming the two far forms alone
// first, for the blocks of eight, or the leaves, that need no more, about
// half of the blocks of a beam's opened leaves, measured no faster.)
// scalar[i] is set to 1 (and the entry to 0) for a tube whose field point
// lies on its midpoint or inside it (the solid cylinder), or that has no
// length: it takes `tube_forms` itself. Returns the number of those tubes
// (of the whole blocks).
TYX_VECTOR_CLONES
int tube_fields(const MemberSpan& T, int n, double Xx, double Xy, double Xz, double eps, double* __restrict ex,
                double* __restrict ey, double* __restrict ez, double* __restrict scalar) {
  const double* __restrict Mx = T.Mx;
  const double* __restrict My = T.My;
  const double* __restrict Mz = T.Mz;
  const double* __restrict Ux = T.ux;
  const double* __restrict Uy = T.uy;
  const double* __restrict Uz = T.uz;
  const double* __restrict Ls = T.L;
  const double* __restrict inv_Ls = T.inv_L;
  const double* __restrict Rb2 = T.Rb2;
  const double* __restrict Rs = T.R;
  const double* __restrict qs = T.q;
  int own_count = 0;
  for (int block = 0; block < n; block += member_lanes) {
#pragma omp simd
    for (int j = 0; j < member_lanes; ++j) {
      const int i = block + j;
      const double dx = Xx - Mx[i];
      const double dy = Xy - My[i];
      const double dz = Xz - Mz[i];
      const double ux = Ux[i];
      const double uy = Uy[i];
      const double uz = Uz[i];
      const double L = Ls[i];
      const double r2 = dx * dx + dy * dy + dz * dz;
      const double inv_r = 1.0 / std::sqrt(r2);
      const double m = L * L * inv_r * inv_r * (1.0 / 12.0);
      const bool far = r2 >= Rb2[i];
      const bool point = far & (m < eps);
      const bool quad = (!point) & far & (m * m < eps);
      const double inv_r3 = inv_r * inv_r * inv_r;
      // The point charge with the quadrupole of the line.
      const double zc = ux * dx + uy * dy + uz * dz;
      const double c = zc * inv_r;
      const double k = L * L * inv_r3 * inv_r * 0.125;
      const double f1 = (5.0 * c * c - 1.0) * inv_r;
      const double f2 = 2.0 * c;
      const double qx = dx * inv_r3 + k * (f1 * dx - f2 * ux);
      const double qy = dy * inv_r3 + k * (f1 * dy - f2 * uy);
      const double qz = dz * inv_r3 + k * (f1 * dz - f2 * uz);
      // The line charge.
      const double sgn = zc >= 0.0 ? -1.0 : 1.0;
      const double hL = 0.5 * L;
      const LineView w = line_view(dx, dy, dz, ux, uy, uz, zc, hL);
      const double rho2 = w.rx * w.rx + w.ry * w.ry + w.rz * w.rz;
      const double R = Rs[i];
      const bool inside = (!far) & (rho2 <= R * R) & (std::abs(w.z) <= hL + R);
      const double A0 = (-hL - w.z) + w.A;
      const double B0 = (hL - w.z) + w.B;
      // 1/B - 1/A and 1/(A0 A) - 1/(B0 B), each over one division.
      const double inv_L = inv_Ls[i];
      const double Ez = sgn * ((w.A - w.B) / (w.A * w.B)) * inv_L;
      const double AA = A0 * w.A;
      const double BB = B0 * w.B;
      const bool ok = (AA > 0.0) & (BB > 0.0);
      const double Erho_line = (BB - AA) / (AA * BB) * inv_L;
      const double Erho = ok ? Erho_line : 0.0;
      const double lx = w.rx * Erho + ux * Ez;
      const double ly = w.ry * Erho + uy * Ez;
      const double lz = w.rz * Erho + uz * Ez;
      // The lanes that take the scalar forms add nothing here.
      const bool own = inside | (r2 <= 1.0e-20) | (inv_L == 0.0);
      const double q = own ? 0.0 : qs[i];
      const bool keep = q != 0.0;
      const double Fx = point ? dx * inv_r3 : (quad ? qx : lx);
      const double Fy = point ? dy * inv_r3 : (quad ? qy : ly);
      const double Fz = point ? dz * inv_r3 : (quad ? qz : lz);
      ex[i] = keep ? q * Fx : 0.0;
      ey[i] = keep ? q * Fy : 0.0;
      ez[i] = keep ? q * Fz : 0.0;
      scalar[i] = own ? 1.0 : 0.0;
    }
    for (int j = 0; j < member_lanes; ++j) own_count += static_cast<int>(scalar[block + j] != 0.0);
  }
  return own_count;
}

// The potential of each tube of a stretch at X times its charge, with the
// forms of `tube_forms`. kind[i]: 0 the entry is the potential, 2 the
// tube is a line charge whose potential is log(v[i]) / L times its charge
// (the logarithm is taken afterwards, one at a time), 1 the tube takes
// `tube_forms` itself (on its midpoint, inside it, no length).
TYX_VECTOR_CLONES
void tube_potentials(const MemberSpan& T, int n, double Xx, double Xy, double Xz, double eps, double* __restrict v,
                     double* __restrict kind) {
  const double* __restrict Mx = T.Mx;
  const double* __restrict My = T.My;
  const double* __restrict Mz = T.Mz;
  const double* __restrict Ux = T.ux;
  const double* __restrict Uy = T.uy;
  const double* __restrict Uz = T.uz;
  const double* __restrict Ls = T.L;
  const double* __restrict inv_Ls = T.inv_L;
  const double* __restrict Rb2 = T.Rb2;
  const double* __restrict Rs = T.R;
  const double* __restrict qs = T.q;
  for (int block = 0; block < n; block += member_lanes) {
#pragma omp simd
    for (int j = 0; j < member_lanes; ++j) {
      const int i = block + j;
      const double dx = Xx - Mx[i];
      const double dy = Xy - My[i];
      const double dz = Xz - Mz[i];
      const double ux = Ux[i];
      const double uy = Uy[i];
      const double uz = Uz[i];
      const double L = Ls[i];
      const double r2 = dx * dx + dy * dy + dz * dz;
      const double inv_r = 1.0 / std::sqrt(r2);
      const bool far = r2 >= Rb2[i];
      const double m = L * L * inv_r * inv_r / 12.0;
      const bool point = far & (m < eps);
      const bool quad = (!point) & far & (m * m < eps);
      const double zc = ux * dx + uy * dy + uz * dz;
      const double c = zc * inv_r;
      const double Vq = (1.0 + 0.5 * m * (3.0 * c * c - 1.0)) * inv_r;
      // The line charge.
      const double hL = 0.5 * L;
      const LineView w = line_view(dx, dy, dz, ux, uy, uz, zc, hL);
      const double rho = std::sqrt(w.rx * w.rx + w.ry * w.ry + w.rz * w.rz);
      const double R = Rs[i];
      const bool inside = (!far) & (rho <= R) & (std::abs(w.z) <= hL + R);
      const double A0 = (-hL - w.z) + w.A;
      const double B0 = (hL - w.z) + w.B;
      const double ratio = B0 / A0;
      const bool line = (!point) & (!quad) & (A0 != 0.0) & (ratio > 0.0);
      const bool own = inside | (r2 <= 1.0e-20) | (inv_Ls[i] == 0.0);
      const double q = qs[i];
      v[i] = own ? 0.0 : (point ? q * inv_r : (quad ? q * Vq : (line ? ratio : 0.0)));
      kind[i] = own ? 1.0 : (line ? 2.0 : 0.0);
    }
  }
}

// The field of each cell of a stretch at X times its charge (a uniform
// sphere of radius a).
TYX_VECTOR_CLONES
void cell_fields(const MemberSpan& T, int n, double Xx, double Xy, double Xz, double a, double* __restrict ex,
                 double* __restrict ey, double* __restrict ez) {
  const double* __restrict Mx = T.Mx;
  const double* __restrict My = T.My;
  const double* __restrict Mz = T.Mz;
  const double* __restrict qs = T.q;
  const double a3 = a * a * a;
  const double a2 = a * a;
  for (int block = 0; block < n; block += member_lanes) {
#pragma omp simd
    for (int j = 0; j < member_lanes; ++j) {
      const int i = block + j;
      const double dx = Xx - Mx[i];
      const double dy = Xy - My[i];
      const double dz = Xz - Mz[i];
      const double r2 = dx * dx + dy * dy + dz * dz;
      const double s = r2 <= a2 ? qs[i] / a3 : qs[i] / (r2 * std::sqrt(r2));
      ex[i] = dx * s;
      ey[i] = dy * s;
      ez[i] = dz * s;
    }
  }
}

// The potential of each cell of a stretch at X times its charge.
TYX_VECTOR_CLONES
void cell_potentials(const MemberSpan& T, int n, double Xx, double Xy, double Xz, double a, double* __restrict v) {
  const double* __restrict Mx = T.Mx;
  const double* __restrict My = T.My;
  const double* __restrict Mz = T.Mz;
  const double* __restrict qs = T.q;
  const double inside = 3.0 * a * a;
  const double over = 2.0 * a * a * a;
  const double inv_a = 1.0 / a;
  for (int block = 0; block < n; block += member_lanes) {
#pragma omp simd
    for (int j = 0; j < member_lanes; ++j) {
      const int i = block + j;
      const double dx = Xx - Mx[i];
      const double dy = Xy - My[i];
      const double dz = Xz - Mz[i];
      const double r2 = dx * dx + dy * dy + dz * dz;
      const double inv_r = r2 <= 1.0e-20 ? 1.0e10 : 1.0 / std::sqrt(r2);
      v[i] = qs[i] * (inv_r > inv_a ? (inside - r2) / over : inv_r);
    }
  }
}

// Members whose own forms are formed at one time.
constexpr int member_chunk = 256;

// `near_member_forms` for at most member_chunk members.
void member_chunk_forms(const SpaceChargeState& sc, const SpaceChargeIndex& index, char mode, const Vec3& X,
                        int first, int count, double* v, double* ex, double* ey, double* ez) {
  const double eps = sc.field.eps();
  const bool tubes = index.tube_method != 0;
  const MemberSpan T = span_of(index.arrays, first, tubes);
  if (!tubes) {
    const double a = space_charge::sphere_factor * sc.mesh.cell_size;
    if (mode == 'p') {
      cell_potentials(T, count, X.x, X.y, X.z, a, v);
    } else {
      cell_fields(T, count, X.x, X.y, X.z, a, ex, ey, ez);
    }
    return;
  }
  alignas(64) double kind[member_chunk];
  if (mode == 'p') {
    tube_potentials(T, count, X.x, X.y, X.z, eps, v, kind);
  } else if (tube_fields(T, count, X.x, X.y, X.z, eps, ex, ey, ez, kind) == 0) {
    return;
  }
  for (int i = 0; i < count; ++i) {
    if (kind[i] == 0.0) continue;
    const SpaceChargeIndex::Member& g = index.members[static_cast<std::size_t>(first + i)];
    if (kind[i] == 2.0) {
      v[i] = g.q * (std::log(v[i]) / g.L);
      continue;
    }
    const TubeGeom t{g.p1, g.p2, g.M, g.u, g.L, g.R};
    double vs = 0.0;
    Vec3 e;
    tube_forms(mode, t, X, eps, true, false, vs, e);
    if (mode == 'p') {
      v[i] = g.q * vs;
    } else {
      ex[i] = g.q * e.x;
      ey[i] = g.q * e.y;
      ez[i] = g.q * e.z;
    }
  }
}

// The scratch of one walk, one per thread (nothing shared is written).
struct Walk {
  std::vector<int> level, next, accept, accepted;
  std::vector<std::array<int, 2>> leaves, merged;  // first member, count
};

// Sums of a stretch of entries in eight logical lanes: entry i of the
// stretch goes to lane i % 8 (the same additions, one vector or several,
// whatever the vectors of the processor), and the lanes are added in a
// fixed order at the end.
constexpr int sum_lanes = 8;

void add_to_lanes(double* __restrict lanes, const double* __restrict v, int n) {
  int i = 0;
  for (; i + sum_lanes <= n; i += sum_lanes) {
#pragma omp simd
    for (int k = 0; k < sum_lanes; ++k) lanes[k] += v[i + k];
  }
  for (int k = 0; i + k < n; ++k) lanes[k] += v[i + k];
}

double lane_total(const double* lanes) {
  return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
}

Walk& walk_of_thread() {
  thread_local Walk walk;
  return walk;
}

// The sum with the index: far nodes as one expansion, in the order the
// walk accepts them, then the members of the opened leaves in tree order.
void indexed_sum(const SpaceChargeState& sc, const SpaceChargeIndex& index, char mode, const Vec3& X, double& V,
                 Vec3& E) {
  if (index.empty()) return;
  const double eps = sc.field.eps();
  // The first term left out, of the size (spread / R)^(order + 1) of the
  // node's share, and the rest of the series after it (a factor below
  // R / (R - s)), stay below eps / k of the share: k = 1 for the potential,
  // 2 for the field (whose terms grow with their order).
  const double allowed = mode == 'p' ? eps : 0.5 * eps;
  Walk& w = walk_of_thread();
  // Every list holds at most one entry per node.
  const std::size_t node_count = index.nodes.size();
  if (w.level.size() < node_count + 1) {
    for (auto* v : {&w.level, &w.next, &w.accept, &w.accepted}) v->resize(node_count + 1);
    w.leaves.resize(node_count + 1);
    w.merged.resize(node_count + 1);
  }
  int* level = w.level.data();
  int* next = w.next.data();
  int* accepted = w.accepted.data();
  std::array<int, 2>* leaves = w.leaves.data();
  int level_count = 1;
  int accepted_count = 0;
  int leaf_count = 0;
  level[0] = 0;
  while (level_count > 0) {
    test_nodes(index.nodes.data(), level, level_count, X.x, X.y, X.z, allowed, w.accept.data());
    // Each node goes to one list, written without branches (which node
    // goes where is not foreseeable); the moments of an accepted node are
    // fetched ahead of its expansion.
    const int leaves_before = leaf_count;
    int next_count = 0;
    for (int i = 0; i < level_count; ++i) {
      const int id = level[i];
      const Node& nd = index.nodes[static_cast<std::size_t>(id)];
      const int take = w.accept[static_cast<std::size_t>(i)];
      const int leaf = (1 - take) & static_cast<int>(nd.child < 0);
      const int open = (1 - take) & (1 - leaf);
      accepted[accepted_count] = id;
      accepted_count += take;
      leaves[leaf_count] = {nd.first, nd.count};
      leaf_count += leaf;
      next[next_count] = nd.child;
      next[next_count + 1] = nd.child + 1;
      next_count += 2 * open;
      if (take != 0) __builtin_prefetch(&index.moments[static_cast<std::size_t>(nd.moments)]);
    }
    // The leaves of a level come in tree order; they join those of the
    // levels above in tree order.
    if (leaves_before > 0 && leaf_count > leaves_before) {
      std::merge(leaves, leaves + leaves_before, leaves + leaves_before, leaves + leaf_count, w.merged.data());
      std::swap(w.leaves, w.merged);
      leaves = w.leaves.data();
    }
    std::swap(level, next);
    level_count = next_count;
  }
  const DerivativeTable& D = derivative_table();
  ExpansionBatch b;
  for (int s = 0; s < accepted_count; s += expansion_lanes) {
    const int lanes = std::min(expansion_lanes, accepted_count - s);
    // Unused lanes repeat the first node.
    for (int l = 0; l < expansion_lanes; ++l) {
      const Node& nd = index.nodes[static_cast<std::size_t>(accepted[s + (l < lanes ? l : 0)])];
      b.dx[l] = X.x - nd.x;
      b.dy[l] = X.y - nd.y;
      b.dz[l] = X.z - nd.z;
      b.first[l] = nd.moments;
    }
    expansions(D, mode, index.moments.data(), b);
    for (int l = 0; l < lanes; ++l) {
      if (mode == 'p') {
        V += b.out[0][l];
      } else {
        E -= Vec3{b.out[0][l], b.out[1][l], b.out[2][l]};
      }
    }
  }
  // The members of the opened leaves in tree order, the leaves joined
  // where they meet.
  alignas(64) double sums[3][sum_lanes] = {};
  alignas(64) double v[member_chunk];
  alignas(64) double ex[member_chunk];
  alignas(64) double ey[member_chunk];
  alignas(64) double ez[member_chunk];
  int k = 0;
  while (k < leaf_count) {
    const int first = leaves[k][0];
    int end = first + leaves[k][1];
    for (++k; k < leaf_count && leaves[k][0] == end; ++k) end += leaves[k][1];
    for (int m = first; m < end; m += member_chunk) {
      const int count = std::min(member_chunk, end - m);
      member_chunk_forms(sc, index, mode, X, m, count, v, ex, ey, ez);
      if (mode == 'p') {
        add_to_lanes(sums[0], v, count);
      } else {
        add_to_lanes(sums[0], ex, count);
        add_to_lanes(sums[1], ey, count);
        add_to_lanes(sums[2], ez, count);
      }
    }
  }
  if (mode == 'p') {
    V += lane_total(sums[0]);
  } else {
    E += Vec3{lane_total(sums[0]), lane_total(sums[1]), lane_total(sums[2])};
  }
}

void sum_over_images(const SpaceChargeState& sc, char mode, const Vec3& point, const SymmetryIntegers& S,
                     const SpaceChargeRay* traced, double& V, Vec3& E) {
  V = 0.0;
  E = Vec3{};
  std::array<Image, 16> images{};
  const int n = images_of(S, images);
  const bool pulsed = sc.run.tube_method == 1 && sc.field.pulsed_beam != 0;
  const bool plain = pulsed || sc.field.plain_sum != 0 || !sc.index;
  for (int i = 0; i < n; ++i) {
    const Image& im = images[static_cast<std::size_t>(i)];
    const Vec3 X = im.to_stored(point);
    double v = 0.0;
    Vec3 e;
    if (plain) {
      // While a mirror image is evaluated the tubes of the traced ray count.
      const OwnRay own{sc.field.exclude_own_tubes != 0 && !im.mirror,
                       traced != nullptr ? traced->ray : sc.field.traced_ray,
                       traced != nullptr ? traced->time : sc.field.pulse_start_time};
      plain_sum(sc, mode, X, own, v, e);
    } else {
      indexed_sum(sc, *sc.index, mode, X, v, e);
    }
    V += v;
    E += im.to_field(e);
  }
}

}  // namespace

void AXIS_TUBE(char mode, double rho, double z, double R, double L, double eps, double& out1, double& out2) {
  const int N_r = static_cast<int>(0.1 - std::log(eps));
  const double dz = 0.01 * L;
  auto V0 = [&](double zc) {
    const double zA = zc - 0.5 * L;
    const double zB = zc + 0.5 * L;
    double sum = 0.0;
    for (int n = 1; n <= N_r; ++n) {
      const double rho_n = (n - 0.5) * R / N_r;
      sum += rho_n * std::log((std::sqrt(zA * zA + rho_n * rho_n) - zA) / (std::sqrt(zB * zB + rho_n * rho_n) - zB));
    }
    return 2.0 / (N_r * L * R) * sum;
  };
  out1 = 0.0;
  out2 = 0.0;
  double Vm = 0.0;
  double Vc = 0.0;
  double Vp = 0.0;
  if (mode == 'f') {
    const double s = 4.0 * L * rho / (R * R);
    Vm = V0(z - dz);
    Vp = V0(z + dz);
    out2 = -(Vp - Vm) / (2.0 * dz);
    if (s <= eps) return;
    Vc = V0(z);
  } else {
    const double s = 2.0 * rho * rho / (R * R);
    Vc = V0(z);
    if (s * s <= eps) {
      out1 = Vc;
      return;
    }
    Vm = V0(z - dz);
    Vp = V0(z + dz);
  }
  double Erho = 0.5 * rho * (Vm + Vp - 2.0 * Vc) / (dz * dz);
  double V = Vc - 0.5 * rho * Erho;
  if (std::abs(z) <= 0.501 * L) {
    const double w = std::abs(z) < 0.499 * L ? 1.0 : (0.501 * L - std::abs(z)) / (0.002 * L);
    if (mode == 'p') {
      V -= w * std::min(rho * rho, R * R) / (L * R * R);
    } else if (rho * rho < R * R) {
      Erho += 2.0 * rho * w / (L * R * R);
    }
  }
  out1 = mode == 'p' ? V : Erho;
}

void POTFIELD_TUBE(const SpaceChargeState& sc, char mode, const Vec3& point, int k, double& V, Vec3& E) {
  unit_tube(sc, mode, point, k, OwnRay{sc.field.exclude_own_tubes != 0, sc.field.traced_ray, sc.field.pulse_start_time},
            V, E);
}

void POTFIELD_TUBE2(const SpaceChargeState& sc, char mode, const Vec3& point, int k, double& V, Vec3& E,
                    double radius) {
  TubeGeom g = geom_of(sc.tubes, k);
  g.R = radius;
  tube_forms(mode, g, point, 10.0 * sc.field.eps(), false, false, V, E);
}

double SPCH_V(const SpaceChargeState& sc, const Vec3& point, const SymmetryIntegers& S,
              const SpaceChargeRay* traced) {
  double V = 0.0;
  Vec3 E;
  sum_over_images(sc, 'p', point, S, traced, V, E);
  return V * coulomb_factor;
}

Vec3 SPCH_E(const SpaceChargeState& sc, const Vec3& point, const SymmetryIntegers& S, int pass,
            const SpaceChargeRay* traced) {
  if (sc.run.full_stochastic != 0 && pass >= sc.run.stochastic_start_pass) return {};
  double V = 0.0;
  Vec3 E;
  sum_over_images(sc, 'f', point, S, traced, V, E);
  return E * coulomb_factor;
}

void bind_space_charge_field(NeighbourServices& services, const SpaceChargeState& sc,
                             std::function<SpaceChargeRay()> traced) {
  const SpaceChargeState* p = &sc;
  if (!traced) {
    services.spch_v = [p](const Vec3& point, const SymmetryIntegers& s) { return SPCH_V(*p, point, s); };
    services.spch_e = [p](const Vec3& point, const SymmetryIntegers& s, int pass) { return SPCH_E(*p, point, s, pass); };
    return;
  }
  services.spch_v = [p, traced](const Vec3& point, const SymmetryIntegers& s) {
    const SpaceChargeRay ray = traced();
    return SPCH_V(*p, point, s, &ray);
  };
  services.spch_e = [p, traced](const Vec3& point, const SymmetryIntegers& s, int pass) {
    const SpaceChargeRay ray = traced();
    return SPCH_E(*p, point, s, pass, &ray);
  };
}

// ---- the index ------------------------------------------------------------------

namespace {

struct MemberGeom {
  Vec3 x;        // centre
  double q = 0.0;
  double b = 0.0;  // bounding radius
  Vec3 u;        // tube direction
  double L2 = 0.0;  // tube length squared (0 for cells)
};

// The most members of a leaf: tubes, whose own forms cost more, in smaller
// leaves than cells (the sizes that gave the fastest sums of the
// benchmark's beam).
constexpr int tube_leaf_size = 32;
constexpr int cell_leaf_size = 64;

// A node as it is built (depth first), before the nodes are laid out level
// by level.
struct BuiltNode {
  Vec3 centre;
  double radius = 0.0;
  double spread_power = 0.0;
  int first = 0;
  int count = 0;
  int left = -1;
  int right = -1;
  int moments = 0;
};

int build_node(std::vector<BuiltNode>& nodes, std::vector<double>& moments, const std::vector<MemberGeom>& g_members,
               std::vector<int>& slot, int first, int count, int leaf_size) {
  BuiltNode n;
  n.first = first;
  n.count = count;
  double qa = 0.0;
  Vec3 cq;
  Vec3 lo{1e300, 1e300, 1e300};
  Vec3 hi{-1e300, -1e300, -1e300};
  for (int m = first; m < first + count; ++m) {
    const MemberGeom& e = g_members[static_cast<std::size_t>(slot[static_cast<std::size_t>(m)])];
    qa += std::abs(e.q);
    cq += std::abs(e.q) * e.x;
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], e.x[k]);
      hi[k] = std::max(hi[k], e.x[k]);
    }
  }
  n.centre = qa > 0.0 ? cq / qa : 0.5 * (lo + hi);
  const auto& terms = derivative_table().index;
  n.moments = static_cast<int>(moments.size());
  moments.resize(moments.size() + DerivativeTable::term_count, 0.0);
  double* S = &moments[static_cast<std::size_t>(n.moments)];
  // A tube's moments are those of its line charge, exact by three-point
  // Gauss-Legendre (polynomials of degree 5 and below).
  const double g = std::sqrt(0.6);
  const double gw[3] = {5.0 / 18.0, 8.0 / 18.0, 5.0 / 18.0};
  // The absolute moment of the order of the first term left out, of the
  // line charges by five-point Gauss-Legendre.
  const double g5[5] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831, 0.9061798459386640};
  const double w5[5] = {0.2369268850561891 / 2, 0.4786286704993665 / 2, 0.5688888888888889 / 2,
                        0.4786286704993665 / 2, 0.2369268850561891 / 2};
  double absolute_moment = 0.0;
  auto power = [](double r) {
    double p = r;
    for (int k = 0; k < expansion_order; ++k) p *= r;
    return p;
  };
  for (int m = first; m < first + count; ++m) {
    const MemberGeom& e = g_members[static_cast<std::size_t>(slot[static_cast<std::size_t>(m)])];
    const Vec3 x = e.x - n.centre;
    n.radius = std::max(n.radius, norm(x) + e.b);
    if (e.L2 > 0.0) {
      const double half_length = 0.5 * std::sqrt(e.L2);
      for (int k = 0; k < 5; ++k) {
        absolute_moment += std::abs(e.q) * w5[k] * power(norm(x + (g5[k] * half_length) * e.u));
      }
    } else {
      absolute_moment += std::abs(e.q) * power(norm(x));
    }
    const int samples = e.L2 > 0.0 ? 3 : 1;
    const double half = 0.5 * std::sqrt(e.L2);
    for (int k = 0; k < samples; ++k) {
      const Vec3 p = samples == 1 ? x : x + ((k - 1) * g * half) * e.u;
      const double q = samples == 1 ? e.q : e.q * gw[k];
      std::array<double, expansion_order + 1> px{}, py{}, pz{};
      px[0] = py[0] = pz[0] = 1.0;
      for (int j = 1; j <= expansion_order; ++j) {
        px[static_cast<std::size_t>(j)] = px[static_cast<std::size_t>(j - 1)] * p.x / j;
        py[static_cast<std::size_t>(j)] = py[static_cast<std::size_t>(j - 1)] * p.y / j;
        pz[static_cast<std::size_t>(j)] = pz[static_cast<std::size_t>(j - 1)] * p.z / j;
      }
      for (std::size_t a = 0; a < static_cast<std::size_t>(DerivativeTable::term_count); ++a) {
        const int t = terms[a][0];
        const int u = terms[a][1];
        const int v = terms[a][2];
        const double sign = (t + u + v) % 2 == 0 ? 1.0 : -1.0;
        S[a] += sign * q * px[static_cast<std::size_t>(t)] * py[static_cast<std::size_t>(u)] * pz[static_cast<std::size_t>(v)];
      }
    }
  }
  const double spread = qa > 0.0 ? std::pow(absolute_moment / qa, 1.0 / (expansion_order + 1)) : n.radius;
  n.spread_power = power(spread);
  const int index = static_cast<int>(nodes.size());
  nodes.push_back(n);
  if (count > leaf_size) {
    int axis = 0;
    for (int k = 1; k < 3; ++k) {
      if (hi[k] - lo[k] > hi[axis] - lo[axis]) axis = k;
    }
    const int half = count / 2;
    auto b = slot.begin() + first;
    std::nth_element(b, b + half, b + count, [&](int i, int j) {
      const double xi = g_members[static_cast<std::size_t>(i)].x[axis];
      const double xj = g_members[static_cast<std::size_t>(j)].x[axis];
      return xi < xj || (xi == xj && i < j);
    });
    const int left = build_node(nodes, moments, g_members, slot, first, half, leaf_size);
    const int right = build_node(nodes, moments, g_members, slot, first + half, count - half, leaf_size);
    nodes[static_cast<std::size_t>(index)].left = left;
    nodes[static_cast<std::size_t>(index)].right = right;
  }
  return index;
}

}  // namespace

SpaceChargeIndex::SpaceChargeIndex(const SpaceChargeState& sc) {
  tube_method = sc.run.tube_method;
  std::vector<MemberGeom> g;
  std::vector<int> members;
  const int first = first_member(sc);
  const int last = first + member_count(sc) - 1;
  const double a = space_charge::sphere_factor * sc.mesh.cell_size;
  for (int i = first; i <= last; ++i) {
    const double q = member_charge(sc, i);
    if (std::abs(q) <= smallest_charge) continue;
    MemberGeom e;
    e.q = q;
    if (tube_method == 0) {
      e.x = sc.mesh.cell_points[static_cast<std::size_t>(i)];
      e.b = a;
    } else {
      const TubeGeom t = geom_of(sc.tubes, i);
      e.x = t.M;
      e.b = std::sqrt(bounding_radius2(t.L, t.R));
      if (t.L > shortest_tube) {
        e.u = t.u;
        e.L2 = t.L * t.L;
      }
    }
    g.push_back(e);
    members.push_back(i);
  }
  if (g.empty()) return;
  std::vector<int> slot(g.size());
  std::iota(slot.begin(), slot.end(), 0);
  std::vector<BuiltNode> built;
  std::vector<double> built_moments;
  const int leaf_size = tube_method != 0 ? tube_leaf_size : cell_leaf_size;
  built.reserve(2 * g.size() / leaf_size + 2);
  build_node(built, built_moments, g, slot, 0, static_cast<int>(g.size()), leaf_size);
  // Level by level from the root, the children of a node side by side, and
  // the moments in the same order.
  std::vector<int> level_order{0};
  level_order.reserve(built.size());
  nodes.resize(built.size());
  moments.resize(built_moments.size());
  for (std::size_t k = 0; k < level_order.size(); ++k) {
    const BuiltNode& b = built[static_cast<std::size_t>(level_order[k])];
    Node& n = nodes[k];
    n.x = b.centre.x;
    n.y = b.centre.y;
    n.z = b.centre.z;
    n.radius = b.radius;
    n.radius2 = b.radius * b.radius;
    n.spread_power = b.spread_power;
    n.first = b.first;
    n.count = b.count;
    n.moments = static_cast<int>(k) * DerivativeTable::term_count;
    std::copy_n(&built_moments[static_cast<std::size_t>(b.moments)], DerivativeTable::term_count,
                &moments[static_cast<std::size_t>(n.moments)]);
    if (b.left >= 0) {
      n.child = static_cast<int>(level_order.size());
      level_order.push_back(b.left);
      level_order.push_back(b.right);
    }
  }
  order.resize(slot.size());
  this->members.resize(slot.size());
  // The vector loops read whole blocks: zeros follow the last member.
  MemberArrays& T = arrays;
  const std::size_t padded = slot.size() + member_lanes;
  for (auto* v : {&T.Mx, &T.My, &T.Mz, &T.q}) v->resize(padded, 0.0);
  if (tube_method != 0) {
    for (auto* v : {&T.ux, &T.uy, &T.uz, &T.L, &T.inv_L, &T.Rb2, &T.R}) v->resize(padded, 0.0);
  }
  for (std::size_t m = 0; m < slot.size(); ++m) {
    const int i = members[static_cast<std::size_t>(slot[m])];
    order[m] = i;
    Member& e = this->members[m];
    e.q = member_charge(sc, i);
    T.q[m] = e.q;
    if (tube_method == 0) {
      e.M = sc.mesh.cell_points[static_cast<std::size_t>(i)];
      T.Mx[m] = e.M.x;
      T.My[m] = e.M.y;
      T.Mz[m] = e.M.z;
    } else {
      const TubeGeom t = geom_of(sc.tubes, i);
      e.p1 = t.p1;
      e.p2 = t.p2;
      e.M = t.M;
      e.u = t.u;
      e.L = t.L;
      e.R = t.R;
      T.Mx[m] = t.M.x;
      T.My[m] = t.M.y;
      T.Mz[m] = t.M.z;
      T.ux[m] = t.u.x;
      T.uy[m] = t.u.y;
      T.uz[m] = t.u.z;
      T.L[m] = t.L;
      T.inv_L[m] = t.L > shortest_tube ? 1.0 / t.L : 0.0;
      T.Rb2[m] = bounding_radius2(t.L, t.R);
      T.R[m] = t.R;
    }
  }
}

void near_member_forms(const SpaceChargeState& sc, char mode, const Vec3& X, int first, int count, double* v,
                       double* ex, double* ey, double* ez) {
  const SpaceChargeIndex& index = *sc.index;
  alignas(64) double cv[member_chunk];
  alignas(64) double cx[member_chunk];
  alignas(64) double cy[member_chunk];
  alignas(64) double cz[member_chunk];
  for (int m = 0; m < count; m += member_chunk) {
    const int n = std::min(member_chunk, count - m);
    member_chunk_forms(sc, index, mode, X, first + m, n, cv, cx, cy, cz);
    if (mode == 'p') {
      std::copy_n(cv, n, v + m);
    } else {
      std::copy_n(cx, n, ex + m);
      std::copy_n(cy, n, ey + m);
      std::copy_n(cz, n, ez + m);
    }
  }
}

}  // namespace tyx
