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

const std::vector<std::array<int, 3>>& multi_indices() {
  static const std::vector<std::array<int, 3>> list = [] {
    std::vector<std::array<int, 3>> l;
    for (int N = 0; N <= expansion_order; ++N) {
      for (int t = N; t >= 0; --t) {
        for (int u = N - t; u >= 0; --u) l.push_back({t, u, N - t - u});
      }
    }
    return l;
  }();
  return list;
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

// The unit-charge forms of one tube (steps 2 to 7 of the tube evaluation).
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
//   R(n; t+1,u,v) = t R(n+1; t-1,u,v) + x R(n+1; t,u,v) (and so for u, v).
void expansion(const SpaceChargeIndex& index, const SpaceChargeIndex::Node& n, char mode, const Vec3& d, double& V,
               Vec3& E) {
  constexpr int P = expansion_order + 1;
  double R[P + 1][P + 1][P + 1][P + 1];
  const double r2 = dot(d, d);
  const double inv_r = 1.0 / std::sqrt(r2);
  const double inv_r2 = inv_r * inv_r;
  double f = inv_r;
  for (int k = 0; k <= P; ++k) {
    R[k][0][0][0] = f;
    f *= -(2.0 * k + 1.0) * inv_r2;
  }
  for (int N = 1; N <= P; ++N) {
    for (int t = N; t >= 0; --t) {
      for (int u = N - t; u >= 0; --u) {
        const int v = N - t - u;
        for (int k = 0; k <= P - N; ++k) {
          double value = 0.0;
          if (t > 0) {
            value = d.x * R[k + 1][t - 1][u][v] + (t > 1 ? (t - 1) * R[k + 1][t - 2][u][v] : 0.0);
          } else if (u > 0) {
            value = d.y * R[k + 1][0][u - 1][v] + (u > 1 ? (u - 1) * R[k + 1][0][u - 2][v] : 0.0);
          } else {
            value = d.z * R[k + 1][0][0][v - 1] + (v > 1 ? (v - 1) * R[k + 1][0][0][v - 2] : 0.0);
          }
          R[k][t][u][v] = value;
        }
      }
    }
  }
  const double* S = &index.moments[static_cast<std::size_t>(n.moments)];
  const auto& terms = multi_indices();
  if (mode == 'p') {
    double sum = 0.0;
    for (std::size_t a = 0; a < terms.size(); ++a) sum += S[a] * R[0][terms[a][0]][terms[a][1]][terms[a][2]];
    V += sum;
  } else {
    Vec3 g;
    for (std::size_t a = 0; a < terms.size(); ++a) {
      const int t = terms[a][0];
      const int u = terms[a][1];
      const int v = terms[a][2];
      g.x += S[a] * R[0][t + 1][u][v];
      g.y += S[a] * R[0][t][u + 1][v];
      g.z += S[a] * R[0][t][u][v + 1];
    }
    E -= g;
  }
}

// The sum with the index: far nodes as one expansion.
void indexed_sum(const SpaceChargeState& sc, const SpaceChargeIndex& index, char mode, const Vec3& X, double& V,
                 Vec3& E) {
  if (index.empty()) return;
  const double eps = sc.field.eps();
  const double accept = std::pow(eps / 16.0, 2.0 / (expansion_order + 1.0));
  const double a = space_charge::sphere_factor * sc.mesh.cell_size;
  std::array<int, 128> stack{};
  int top = 0;
  stack[static_cast<std::size_t>(top++)] = 0;
  while (top > 0) {
    const SpaceChargeIndex::Node& n = index.nodes[static_cast<std::size_t>(stack[static_cast<std::size_t>(--top)])];
    const Vec3 d = X - n.centre;
    const double R2 = dot(d, d);
    if (n.radius * n.radius < accept * R2) {
      expansion(index, n, mode, d, V, E);
      continue;
    }
    if (n.left < 0) {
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

constexpr int leaf_size = 8;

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
  const auto& terms = multi_indices();
  n.moments = static_cast<int>(moments.size());
  moments.resize(moments.size() + terms.size(), 0.0);
  double* S = &moments[static_cast<std::size_t>(n.moments)];
  // A tube's moments are those of its line charge, exact by three-point
  // Gauss-Legendre (polynomials of degree 5 and below).
  const double g = std::sqrt(0.6);
  const double gw[3] = {5.0 / 18.0, 8.0 / 18.0, 5.0 / 18.0};
  for (int m = first; m < first + count; ++m) {
    const MemberGeom& e = g_members[static_cast<std::size_t>(slot[static_cast<std::size_t>(m)])];
    const Vec3 x = e.x - n.centre;
    n.radius = std::max(n.radius, norm(x) + e.b);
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
      for (std::size_t a = 0; a < terms.size(); ++a) {
        const int t = terms[a][0];
        const int u = terms[a][1];
        const int v = terms[a][2];
        const double sign = (t + u + v) % 2 == 0 ? 1.0 : -1.0;
        S[a] += sign * q * px[static_cast<std::size_t>(t)] * py[static_cast<std::size_t>(u)] * pz[static_cast<std::size_t>(v)];
      }
    }
  }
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
    }
  }
}

}  // namespace tyx
