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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  const double Rb2 = (0.5 * L + R) * (0.5 * L + R) + R * R;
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

// The multipole expansion of node n at d = X - centre: V = sum over the
// multi-indices a of S_a d^a(1/r), the field minus its gradient, with the
// derivatives of 1/r by the Hermite recursion
//   R(n; 0,0,0) = (-1)^n (2n - 1)!! / r^(2n + 1),
//   R(n; t+1,u,v) = t R(n+1; t-1,u,v) + x R(n+1; t,u,v) (and so for u, v),
// of which only R(0; a) is kept.
void expansion(const SpaceChargeIndex& index, const SpaceChargeIndex::Node& n, char mode, const Vec3& d, double& V,
               Vec3& E) {
  const DerivativeTable& D = derivative_table();
  const int P = mode == 'p' ? expansion_order : DerivativeTable::top;
  const int count = mode == 'p' ? DerivativeTable::term_count : DerivativeTable::count;
  // R[k][i]: R(k; a_i), for k up to P - |a_i|.
  double R[DerivativeTable::top + 1][DerivativeTable::count];
  const double r2 = dot(d, d);
  const double inv_r = 1.0 / std::sqrt(r2);
  const double inv_r2 = inv_r * inv_r;
  double f = inv_r;
  for (int k = 0; k <= P; ++k) {
    R[k][0] = f;
    f *= -(2.0 * k + 1.0) * inv_r2;
  }
  const double x[3] = {d.x, d.y, d.z};
  for (int i = 1; i < count; ++i) {
    const std::size_t I = static_cast<std::size_t>(i);
    const double c = x[D.axis[I]];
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
  const double* S = &index.moments[static_cast<std::size_t>(n.moments)];
  if (mode == 'p') {
    double sum = 0.0;
    for (int a = 0; a < DerivativeTable::term_count; ++a) sum += S[a] * R[0][a];
    V += sum;
  } else {
    double gx = 0.0;
    double gy = 0.0;
    double gz = 0.0;
    for (int a = 0; a < DerivativeTable::term_count; ++a) {
      const auto& up = D.up[static_cast<std::size_t>(a)];
      gx += S[a] * R[0][up[0]];
      gy += S[a] * R[0][up[1]];
      gz += S[a] * R[0][up[2]];
    }
    E -= Vec3{gx, gy, gz};
  }
}

// The field of the tubes first .. first + count - 1 of a leaf at X, two at a
// time: the point charge, the point charge with its quadrupole and the
// line charge of each are formed side by side and the one its distance
// asks for is kept (the forms of `tube_forms`, with fewer divisions). A tube whose
// field point lies on its midpoint or inside it (the solid cylinder), or
// that has no length, takes `tube_forms` itself.
Vec3 leaf_tube_field(const SpaceChargeIndex& index, int first, int count, const Vec3& X, double eps) {
  const SpaceChargeIndex::TubeArrays& T = index.tube_arrays;
  double sx = 0.0;
  double sy = 0.0;
  double sz = 0.0;
  auto scalar = [&](int m) {
    const SpaceChargeIndex::Member& g = index.members[static_cast<std::size_t>(m)];
    const TubeGeom t{g.p1, g.p2, g.M, g.u, g.L, g.R};
    double v = 0.0;
    Vec3 e;
    tube_forms('f', t, X, eps, true, false, v, e);
    sx += g.q * e.x;
    sy += g.q * e.y;
    sz += g.q * e.z;
  };
  int m = first;
  const int end = first + count;
#if defined(__SSE2__)
  const __m128d Xx = _mm_set1_pd(X.x);
  const __m128d Xy = _mm_set1_pd(X.y);
  const __m128d Xz = _mm_set1_pd(X.z);
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d zero = _mm_setzero_pd();
  const __m128d half = _mm_set1_pd(0.5);
  const __m128d two = _mm_set1_pd(2.0);
  const __m128d five = _mm_set1_pd(5.0);
  const __m128d eps2 = _mm_set1_pd(eps);
  const __m128d sign_bit = _mm_set1_pd(-0.0);
  __m128d ax = zero;
  __m128d ay = zero;
  __m128d az = zero;
  auto select = [](__m128d mask, __m128d a, __m128d b) {
    return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
  };
  for (; m + 1 < end; m += 2) {
    const std::size_t i = static_cast<std::size_t>(m);
    const __m128d dx = _mm_sub_pd(Xx, _mm_loadu_pd(&T.Mx[i]));
    const __m128d dy = _mm_sub_pd(Xy, _mm_loadu_pd(&T.My[i]));
    const __m128d dz = _mm_sub_pd(Xz, _mm_loadu_pd(&T.Mz[i]));
    const __m128d ux = _mm_loadu_pd(&T.ux[i]);
    const __m128d uy = _mm_loadu_pd(&T.uy[i]);
    const __m128d uz = _mm_loadu_pd(&T.uz[i]);
    const __m128d L = _mm_loadu_pd(&T.L[i]);
    const __m128d r2 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz));
    const __m128d inv_r = _mm_div_pd(one, _mm_sqrt_pd(r2));
    const __m128d m_ = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(_mm_mul_pd(L, L), inv_r), inv_r), _mm_set1_pd(1.0 / 12.0));
    const __m128d far = _mm_cmpge_pd(r2, _mm_loadu_pd(&T.Rb2[i]));
    const __m128d point = _mm_and_pd(far, _mm_cmplt_pd(m_, eps2));
    const __m128d quad = _mm_andnot_pd(point, _mm_and_pd(far, _mm_cmplt_pd(_mm_mul_pd(m_, m_), eps2)));
    const __m128d inv_r3 = _mm_mul_pd(_mm_mul_pd(inv_r, inv_r), inv_r);
    // The point charge with the quadrupole of the line.
    const __m128d zc = _mm_add_pd(_mm_add_pd(_mm_mul_pd(ux, dx), _mm_mul_pd(uy, dy)), _mm_mul_pd(uz, dz));
    const __m128d c = _mm_mul_pd(zc, inv_r);
    const __m128d k = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(_mm_mul_pd(L, L), inv_r3), inv_r), _mm_set1_pd(0.125));
    const __m128d f1 = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(_mm_mul_pd(five, c), c), one), inv_r);
    const __m128d f2 = _mm_mul_pd(two, c);
    const __m128d qx = _mm_add_pd(_mm_mul_pd(dx, inv_r3), _mm_mul_pd(k, _mm_sub_pd(_mm_mul_pd(f1, dx), _mm_mul_pd(f2, ux))));
    const __m128d qy = _mm_add_pd(_mm_mul_pd(dy, inv_r3), _mm_mul_pd(k, _mm_sub_pd(_mm_mul_pd(f1, dy), _mm_mul_pd(f2, uy))));
    const __m128d qz = _mm_add_pd(_mm_mul_pd(dz, inv_r3), _mm_mul_pd(k, _mm_sub_pd(_mm_mul_pd(f1, dz), _mm_mul_pd(f2, uz))));
    // The line charge, the point mirrored to the side z < 0.
    const __m128d upper = _mm_cmpge_pd(zc, zero);
    const __m128d sgn = select(upper, _mm_set1_pd(-1.0), one);
    const __m128d shift = _mm_and_pd(upper, _mm_mul_pd(two, _mm_andnot_pd(sign_bit, zc)));
    const __m128d ex = _mm_sub_pd(dx, _mm_mul_pd(shift, ux));
    const __m128d ey = _mm_sub_pd(dy, _mm_mul_pd(shift, uy));
    const __m128d ez = _mm_sub_pd(dz, _mm_mul_pd(shift, uz));
    const __m128d z = select(upper, _mm_xor_pd(zc, sign_bit), zc);
    const __m128d hL = _mm_mul_pd(half, L);
    const __m128d hx = _mm_mul_pd(hL, ux);
    const __m128d hy = _mm_mul_pd(hL, uy);
    const __m128d hz = _mm_mul_pd(hL, uz);
    const __m128d pax = _mm_add_pd(ex, hx);
    const __m128d pay = _mm_add_pd(ey, hy);
    const __m128d paz = _mm_add_pd(ez, hz);
    const __m128d pbx = _mm_sub_pd(ex, hx);
    const __m128d pby = _mm_sub_pd(ey, hy);
    const __m128d pbz = _mm_sub_pd(ez, hz);
    const __m128d A = _mm_sqrt_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(pax, pax), _mm_mul_pd(pay, pay)), _mm_mul_pd(paz, paz)));
    const __m128d B = _mm_sqrt_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(pbx, pbx), _mm_mul_pd(pby, pby)), _mm_mul_pd(pbz, pbz)));
    const __m128d rx = _mm_sub_pd(ex, _mm_mul_pd(z, ux));
    const __m128d ry = _mm_sub_pd(ey, _mm_mul_pd(z, uy));
    const __m128d rz = _mm_sub_pd(ez, _mm_mul_pd(z, uz));
    const __m128d rho2 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(rx, rx), _mm_mul_pd(ry, ry)), _mm_mul_pd(rz, rz));
    const __m128d R = _mm_loadu_pd(&T.R[i]);
    const __m128d inside = _mm_andnot_pd(far, _mm_and_pd(_mm_cmple_pd(rho2, _mm_mul_pd(R, R)),
                                                         _mm_cmple_pd(_mm_andnot_pd(sign_bit, z), _mm_add_pd(hL, R))));
    const __m128d A0 = _mm_add_pd(_mm_sub_pd(_mm_xor_pd(hL, sign_bit), z), A);
    const __m128d B0 = _mm_add_pd(_mm_sub_pd(hL, z), B);
    // 1/B - 1/A and 1/(A0 A) - 1/(B0 B), each over one division.
    const __m128d inv_L = _mm_loadu_pd(&T.inv_L[i]);
    const __m128d Ez = _mm_mul_pd(_mm_mul_pd(sgn, _mm_div_pd(_mm_sub_pd(A, B), _mm_mul_pd(A, B))), inv_L);
    const __m128d AA = _mm_mul_pd(A0, A);
    const __m128d BB = _mm_mul_pd(B0, B);
    const __m128d ok = _mm_and_pd(_mm_cmpgt_pd(AA, zero), _mm_cmpgt_pd(BB, zero));
    const __m128d Erho = _mm_and_pd(ok, _mm_mul_pd(_mm_div_pd(_mm_sub_pd(BB, AA), _mm_mul_pd(AA, BB)), inv_L));
    const __m128d lx = _mm_add_pd(_mm_mul_pd(rx, Erho), _mm_mul_pd(ux, Ez));
    const __m128d ly = _mm_add_pd(_mm_mul_pd(ry, Erho), _mm_mul_pd(uy, Ez));
    const __m128d lz = _mm_add_pd(_mm_mul_pd(rz, Erho), _mm_mul_pd(uz, Ez));
    // The lanes that take the scalar forms add nothing here.
    const double w0 = T.whole[i] != 0 ? 1.0 : 0.0;
    const double w1 = T.whole[i + 1] != 0 ? 1.0 : 0.0;
    const __m128d scalar_lane = _mm_or_pd(_mm_or_pd(inside, _mm_cmple_pd(r2, _mm_set1_pd(1.0e-20))),
                                          _mm_cmpgt_pd(_mm_set_pd(w1, w0), zero));
    const __m128d q = _mm_andnot_pd(scalar_lane, _mm_loadu_pd(&T.q[i]));
    const __m128d Fx = select(point, _mm_mul_pd(dx, inv_r3), select(quad, qx, lx));
    const __m128d Fy = select(point, _mm_mul_pd(dy, inv_r3), select(quad, qy, ly));
    const __m128d Fz = select(point, _mm_mul_pd(dz, inv_r3), select(quad, qz, lz));
    ax = _mm_add_pd(ax, _mm_and_pd(_mm_cmpneq_pd(q, zero), _mm_mul_pd(q, Fx)));
    ay = _mm_add_pd(ay, _mm_and_pd(_mm_cmpneq_pd(q, zero), _mm_mul_pd(q, Fy)));
    az = _mm_add_pd(az, _mm_and_pd(_mm_cmpneq_pd(q, zero), _mm_mul_pd(q, Fz)));
    const int lanes = _mm_movemask_pd(scalar_lane);
    if (lanes & 1) scalar(m);
    if (lanes & 2) scalar(m + 1);
  }
  alignas(16) double lx[2], ly[2], lz[2];
  _mm_store_pd(lx, ax);
  _mm_store_pd(ly, ay);
  _mm_store_pd(lz, az);
  sx += lx[0] + lx[1];
  sy += ly[0] + ly[1];
  sz += lz[0] + lz[1];
#endif
  for (; m < end; ++m) scalar(m);
  return {sx, sy, sz};
}

// Whether node n is taken as one expansion at the distance sqrt(R2) of its
// centre (outside its sphere).
bool accepted(const SpaceChargeIndex::Node& n, double R2, double allowed) {
  const double R = std::sqrt(R2);
  double power = R;
  for (int k = 1; k < expansion_order; ++k) power *= R;
  return n.spread_power < allowed * power * (R - n.radius);
}

// The sum with the index: far nodes as one expansion.
void indexed_sum(const SpaceChargeState& sc, const SpaceChargeIndex& index, char mode, const Vec3& X, double& V,
                 Vec3& E) {
  if (index.empty()) return;
  const double eps = sc.field.eps();
  // The first term left out, of the size (spread / R)^(order + 1) of the
  // node's share, and the rest of the series after it (a factor below
  // R / (R - s)), stay below eps / k of the share: k = 1 for the potential,
  // 2 for the field (whose terms grow with their order).
  const double allowed = mode == 'p' ? eps : 0.5 * eps;
  const double a = space_charge::sphere_factor * sc.mesh.cell_size;
  std::array<int, 128> stack{};
  int top = 0;
  stack[static_cast<std::size_t>(top++)] = 0;
  while (top > 0) {
    const SpaceChargeIndex::Node& n = index.nodes[static_cast<std::size_t>(stack[static_cast<std::size_t>(--top)])];
    const Vec3 d = X - n.centre;
    const double R2 = dot(d, d);
    if (n.radius * n.radius < R2 && accepted(n, R2, allowed)) {
      expansion(index, n, mode, d, V, E);
      continue;
    }
    if (n.left < 0) {
      if (index.tube_method != 0 && mode == 'f') {
        E += leaf_tube_field(index, n.first, n.count, X, eps);
        continue;
      }
      for (int m = n.first; m < n.first + n.count; ++m) {
        const SpaceChargeIndex::Member& g = index.members[static_cast<std::size_t>(m)];
        if (index.tube_method == 0) {
          const Vec3 dc = X - g.M;
          const double r2 = dot(dc, dc);
          if (mode == 'p') {
            const double inv_r = reciprocal(r2);
            V += g.q * (inv_r > 1.0 / a ? (3.0 * a * a - r2) / (2.0 * a * a * a) : inv_r);
          } else {
            E += r2 <= a * a ? dc * (g.q / (a * a * a)) : dc * (g.q / (r2 * std::sqrt(r2)));
          }
          continue;
        }
        const TubeGeom t{g.p1, g.p2, g.M, g.u, g.L, g.R};
        double v = 0.0;
        Vec3 e;
        tube_forms(mode, t, X, eps, true, false, v, e);
        V += g.q * v;
        E += g.q * e;
      }
      continue;
    }
    stack[static_cast<std::size_t>(top++)] = n.right;
    stack[static_cast<std::size_t>(top++)] = n.left;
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

constexpr int leaf_size = 16;

int build_node(std::vector<SpaceChargeIndex::Node>& nodes, std::vector<double>& moments,
               const std::vector<MemberGeom>& g_members, std::vector<int>& slot, int first, int count) {
  SpaceChargeIndex::Node n;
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
  n.spread = qa > 0.0 ? std::pow(absolute_moment / qa, 1.0 / (expansion_order + 1)) : n.radius;
  n.spread_power = power(n.spread);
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
    const int left = build_node(nodes, moments, g_members, slot, first, half);
    const int right = build_node(nodes, moments, g_members, slot, first + half, count - half);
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
      e.b = std::sqrt((0.5 * t.L + t.R) * (0.5 * t.L + t.R) + t.R * t.R);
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
  nodes.reserve(2 * g.size() / leaf_size + 2);
  build_node(nodes, moments, g, slot, 0, static_cast<int>(g.size()));
  order.resize(slot.size());
  this->members.resize(slot.size());
  TubeArrays& T = tube_arrays;
  if (tube_method != 0) {
    for (auto* v : {&T.Mx, &T.My, &T.Mz, &T.ux, &T.uy, &T.uz, &T.L, &T.inv_L, &T.Rb2, &T.R, &T.q}) v->resize(slot.size());
    T.whole.resize(slot.size());
  }
  for (std::size_t m = 0; m < slot.size(); ++m) {
    const int i = members[static_cast<std::size_t>(slot[m])];
    order[m] = i;
    Member& e = this->members[m];
    e.q = member_charge(sc, i);
    if (tube_method == 0) {
      e.M = sc.mesh.cell_points[static_cast<std::size_t>(i)];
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
      T.Rb2[m] = (0.5 * t.L + t.R) * (0.5 * t.L + t.R) + t.R * t.R;
      T.R[m] = t.R;
      T.q[m] = e.q;
      T.whole[m] = t.L <= shortest_tube ? 1 : 0;
    }
  }
}

}  // namespace tyx
