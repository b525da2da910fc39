#include "fields3d/magnetic_elements.hpp"

#include <algorithm>
#include <cmath>

namespace tyx {

namespace {

// mu0 / 4 pi and mu0 / pi (T m / A).
constexpr double mu0_over_4pi = 1e-07;
constexpr double mu0_over_pi = 4e-07;
// pi / 4 and pi as the hoop's near-axis series have always written them.
constexpr double quarter_pi_series = 0.785398;
constexpr double pi_series = 3.14159;
constexpr double two_pi_helix = 6.283185307179586;
constexpr double half_pi_arc = 1.5707963267948966;
// The vector potential is given in T mm.
constexpr double vector_potential_factor = 1000.0;

// A count given as a real: the integer part of x + 0.001, kept within
// [low, high] before it is converted.
int count_of(double x, int low, int high) {
  const double c = std::clamp(x + 0.001, static_cast<double>(low), static_cast<double>(high));
  return static_cast<int>(c);
}

// A local vector (components along e1, e2, e3) in global axes.
Vec3 turned_back(const LocalFrame& f, double l1, double l2, double l3) { return f.e1 * l1 + f.e2 * l2 + f.e3 * l3; }

LocalFrame frame_of(const PolarAngles& a) {
  return local_frame(std::sin(a.theta), std::cos(a.theta), std::sin(a.phi), std::cos(a.phi));
}

}  // namespace

double ELLIP1(double m1) { return ELLIP1(m1, -std::log(1.0 / m1)); }
double ELLIP2(double m1) { return ELLIP2(m1, -std::log(1.0 / m1)); }

// ---- element constants ------------------------------------------------------

HoopElement hoop_element(double current, double radius, const Vec3& centre, const Vec3& axis_point) {
  const Vec3 d = axis_point - centre;
  const Vec3 u = d / norm(d);
  return {centre, frame_of(THPDBL(u)), radius, current};
}

StraightElement straight_element(double current, const Vec3& first_end, const Vec3& second_end) {
  const Vec3 d = second_end - first_end;
  const double length = norm(d);
  return {first_end, frame_of(THEPHI(d / length)), length, current};
}

DipoleElement dipole_element(double strength, const Vec3& point, const Vec3& axis_point) {
  const Vec3 d = axis_point - point;
  return {point, d / norm(d), strength};
}

Vec3 uniform_element(double strength, const Vec3& first, const Vec3& second) {
  const Vec3 d = second - first;
  return strength * d / norm(d);
}

// Hoop k (1..N) is centred at first end + (k - 1)(second end - first end)/(N
// - 1) with radius R1 + (k - 1)(R2 - R1)/(N - 1); every hoop's axis points
// at Q = 2 (second end) - (first end), beyond the last hoop.
void append_solenoid_hoops(std::vector<HoopElement>& hoops, double current, double R1, double R2, const Vec3& first_end,
                           const Vec3& second_end, int N) {
  const Vec3 Q = 2.0 * second_end - first_end;
  const Vec3 step = second_end - first_end;
  for (int k = 1; k <= N; ++k) {
    const double f = static_cast<double>(k - 1) / (N - 1);
    const Vec3 centre = first_end + step * f;
    const double radius = R1 + (R2 - R1) * f;
    hoops.push_back(hoop_element(current, radius, centre, Q));
  }
}

// With U and V the two ends seen from the centre of curvature, c = U.V/|U|^2
// the cosine of the arc angle alpha (alpha = pi/2 when c <= 0), the hoop at
// angle beta from U is at C + (U sin(alpha - beta) + V sin beta)/sin alpha,
// its axis along the tangent (V cos beta - U cos(alpha - beta))/sin alpha.
void append_coiled_solenoid_hoops(std::vector<HoopElement>& hoops, double current, double R1, double R2,
                                  const Vec3& first_end, const Vec3& second_end, const Vec3& centre, int N) {
  const Vec3 U = first_end - centre;
  const Vec3 V = second_end - centre;
  const double c = dot(U, V) / norm2(U);
  double alpha = half_pi_arc;
  double s = 1.0;
  if (c > 0.0) {
    alpha = std::acos(c);
    s = std::sqrt(1.0 - c * c);
  }
  for (int k = 1; k <= N; ++k) {
    const double beta = (k - 0.5) * alpha / N;
    const Vec3 hoop_centre = centre + (U * std::sin(alpha - beta) + V * std::sin(beta)) / s;
    const Vec3 axis_point = hoop_centre + (V * std::cos(beta) - U * std::cos(alpha - beta)) / s;
    const double radius = R1 + (k - 0.5) * (R2 - R1) / N;
    hoops.push_back(hoop_element(current, radius, hoop_centre, axis_point));
  }
}

// The polygon through (R cos k dphi, R sin k dphi, z1 + k dz), k = 0..n:
// n_c = max(1, coils) turns, n = max(pieces, 8 n_c) pieces, dphi = 2 pi n_c
// / n, dz = (z2 - z1) / n.
void append_helix_pieces(std::vector<StraightElement>& pieces, double current, double R, double coils,
                         double pieces_given, double z1, double z2) {
  constexpr int most = 1 << 30;
  const int nc = std::max(1, count_of(coils, 0, most / 8));
  const int n = std::max(count_of(pieces_given, 0, most), 8 * nc);
  const double total_angle = nc * two_pi_helix;
  const double dphi = total_angle / n;
  const double dz = (z2 - z1) / n;
  Vec3 previous{R, 0.0, z1};
  for (int k = 1; k <= n; ++k) {
    const Vec3 next{R * std::cos(k * dphi), R * std::sin(k * dphi), z1 + k * dz};
    pieces.push_back(straight_element(current, previous, next));
    previous = next;
  }
}

// With U, V the ends seen from the centre, c = U.V/R^2 and theta = arccos c,
// the points Q_j = C + [(cos j d - c cos(theta - j d)) U + (cos(theta - j d)
// - c cos j d) V]/(1 - c^2), d = theta/n, run along the circle from the
// first end (j = 0) to the second (j = n); the arc is the n chords between
// them.
void append_arc_pieces(std::vector<StraightElement>& pieces, double current, double R, double pieces_given,
                       const Vec3& centre, const Vec3& first_end, const Vec3& second_end) {
  const Vec3 U = first_end - centre;
  const Vec3 V = second_end - centre;
  const double c = dot(U, V) / (R * R);
  const double theta = std::acos(c);
  const int n = count_of(pieces_given, 5, 50);
  const double delta = theta / n;
  const auto point = [&](int j) {
    const double a = std::cos(j * delta);
    const double b = std::cos(theta - j * delta);
    return centre + ((a - c * b) * U + (b - c * a) * V) / (1.0 - c * c);
  };
  Vec3 previous = point(0);
  for (int j = 1; j <= n; ++j) {
    const Vec3 next = point(j);
    pieces.push_back(straight_element(current, previous, next));
    previous = next;
  }
}

// ---- values at a point --------------------------------------------------------

// The field of a circular loop of radius R and current I at a point whose
// distance from the centre is r and whose direction from the centre makes
// the angle theta' with the axis (azimuth phi' about it): with a = R r sin
// theta' (R times the distance from the axis), D = R^2 + r^2 + 2a and the
// elliptic parameter m = 4a/D, the field has a radial component B_r (along
// the direction from the centre) and a polar one B_theta. Near the axis
// (m < 1e-6) a series in a replaces the elliptic integrals.
//
// The sines and cosines of theta' and phi' are formed from the local
// coordinates directly; phi' = 0 when the direction is within 1e-6 of the
// axis, and both angles are 0 within 1e-8 R of the centre.
Vec3 hoop_value(const HoopElement& hoop, const Vec3& P, MagneticQuantity quantity) {
  const LocalFrame& f = hoop.frame;
  const Vec3 w = P - hoop.centre;
  const double L1 = dot(f.e1, w);
  const double L2 = dot(f.e2, w);
  const double L3 = dot(f.e3, w);
  const double R = hoop.radius;
  const double I = hoop.current;
  const double rho = std::sqrt(L1 * L1 + L2 * L2);
  const double r = std::sqrt(L1 * L1 + L2 * L2 + L3 * L3);

  double cos_t = 1.0;
  double sin_t = 0.0;
  double cos_p = 1.0;
  double sin_p = 0.0;
  if (!(r < 1e-8 * std::fabs(R))) {
    cos_t = std::clamp(L3 / r, -1.0, 1.0);
    sin_t = rho / r;
    if (!(std::fabs(L1 / r) < 1e-6 && std::fabs(L2 / r) < 1e-6)) {
      cos_p = L1 / rho;
      sin_p = L2 / rho;
    }
  }

  const double a = R * r * sin_t;
  const double D = R * R + r * r + 2.0 * a;
  const double m = 4.0 * a / D;
  if (std::fabs(m - 1.0) < 1e-8) return {};  // on the wire
  const double sqrt_D = std::sqrt(D);
  const double D_3_2 = D * sqrt_D;

  if (quantity == MagneticQuantity::vector_potential) {
    double A_phi = 0.0;
    if (m < 1e-6) {
      A_phi = mu0_over_4pi * I * pi_series * R * a / D_3_2;
    } else {
      const double m1 = std::max(1.0 - m, 1e-10);
      const double K = ELLIP1(m1);
      const double E = ELLIP2(m1);
      A_phi = mu0_over_4pi * I * 4.0 * R * ((2.0 - m) * K - 2.0 * E) / (sqrt_D * m);
    }
    return turned_back(f, -A_phi * sin_p, A_phi * cos_p, 0.0) * vector_potential_factor;
  }

  double B_r = 0.0;
  double B_theta = 0.0;
  if (m < 1e-6) {
    const double D_5_2 = D * D_3_2;
    B_r = mu0_over_pi * I * R * R * cos_t * quarter_pi_series * (2.0 * r * r + 2.0 * R * R + a) / D_5_2;
    B_theta = -mu0_over_pi * I * R * R * sin_t * quarter_pi_series * (2.0 * R * R + a - r * r) / D_5_2;
  } else {
    const double m1 = std::max(1.0 - m, 1e-10);
    const double K = ELLIP1(m1);
    const double E = ELLIP2(m1);
    const double k = std::sqrt(m);
    const double k3 = k * k * k;
    const double F = ((2.0 - m) * K - 2.0 * E) / m;
    const double G = (m - 4.0) * K / k3 + (4.0 - 3.0 * m) * E / ((1.0 - m) * k3);
    const double D2_k_sqrtD = D * D * k * sqrt_D;
    B_r = mu0_over_pi * I * R *
          (cos_t * F / (sqrt_D * r * sin_t) +
           (-cos_t * r * R * F / D_3_2 + 2.0 * (r * r + R * R) * cos_t * r * R * G / D2_k_sqrtD) / r);
    B_theta = mu0_over_pi * I * R *
              (-2.0 * (R * R - r * r) * sin_t * R * G / D2_k_sqrtD + (r + R * sin_t) * F / D_3_2 - F / (sqrt_D * r));
  }

  double b1 = B_r * sin_t * cos_p;
  double b2 = B_r * sin_t * sin_p;
  double b3 = B_r * cos_t;
  if (rho > 1e-8) {
    b1 += B_theta * cos_t * L1 / rho;
    b2 += B_theta * cos_t * L2 / rho;
    b3 += -B_theta * sin_t * (L1 * cos_p + L2 * sin_p) / rho;
  }
  return turned_back(f, b1, b2, b3);
}

// Biot-Savart for a straight piece of length d along the local z axis from
// z = 0, at a point at distance rho from its line and height z:
// B_phi = mu0 I / 4 pi [z / sqrt(z^2 + rho^2) - (z - d) / sqrt((z - d)^2 +
// rho^2)] / rho around the piece; A_z = mu0 I / 4 pi ln((s2 + d - z) / (s1 -
// z)) along it, s1 and s2 the distances from the two ends, taken on the
// nearer half so that s1 - z keeps its digits.
Vec3 straight_value(const StraightElement& piece, const Vec3& P, MagneticQuantity quantity) {
  const LocalFrame& f = piece.frame;
  const Vec3 w = P - piece.first_end;
  const double L1 = dot(f.e1, w);
  const double L2 = dot(f.e2, w);
  double z = dot(f.e3, w);
  const double d = piece.length;
  const double I = piece.current;
  const double rho = std::sqrt(L1 * L1 + L2 * L2);

  if (quantity == MagneticQuantity::vector_potential) {
    if (1e-6 * d > rho && -1e-6 * d < z && z < d + 1e-6 * d) return {};  // on the piece
    if (z > 0.5 * d) z = d - z;
    const double s1 = std::sqrt(z * z + rho * rho);
    const double s2 = std::sqrt((z - d) * (z - d) + rho * rho);
    const double A_z = -std::log(std::max((s1 - z) / (s2 + d - z), 1e-6)) * mu0_over_4pi * I;
    return f.e3 * (vector_potential_factor * A_z);
  }

  if (1e-6 * d > rho) return {};  // on the line of the piece
  const double B_phi =
      mu0_over_4pi * I * (z / std::sqrt(z * z + rho * rho) - (z - d) / std::sqrt((z - d) * (z - d) + rho * rho)) / rho;
  return f.e1 * (-B_phi * L2 / rho) + f.e2 * (B_phi * L1 / rho);
}

// B = mu0/4pi m (3 (a.r) r - a) / |r|^3 and A = mu0/4pi m (a x r) / |r|^2,
// a the unit axis and r the unit vector from the dipole to the point.
Vec3 dipole_value(Session& session, MessageLines& lines, const DipoleElement& dipole, const Vec3& P,
                  MagneticQuantity quantity) {
  const Vec3 rv = P - dipole.point;
  const double r = norm(rv);
  if (r < 1e-8) {
    CLEAR_S(lines);
    write_message_everywhere(session, lines,
                             "Point for evaluation of magnetic field is at centre\nof a point magnetic dipole");
    STOP_MESSAGE2(session, lines);
  }
  const Vec3 r_hat = rv / r;
  const Vec3& a_hat = dipole.axis;
  const double m = dipole.strength;
  if (quantity == MagneticQuantity::vector_potential) {
    return vector_potential_factor * mu0_over_4pi * m * cross(a_hat, r_hat) / (r * r);
  }
  return mu0_over_4pi * m * (3.0 * dot(a_hat, r_hat) * r_hat - a_hat) / (r * r * r);
}

Vec3 uniform_value(const Vec3& B, const Vec3& P, MagneticQuantity quantity) {
  if (quantity == MagneticQuantity::vector_potential) return 0.5 * cross(B, P) * vector_potential_factor;
  return B;
}

Vec3 hoops_value(std::span<const HoopElement> hoops, const Vec3& P, MagneticQuantity quantity) {
  Vec3 sum;
  for (const HoopElement& h : hoops) sum += hoop_value(h, P, quantity);
  return sum;
}

Vec3 straights_value(std::span<const StraightElement> pieces, const Vec3& P, MagneticQuantity quantity) {
  Vec3 sum;
  for (const StraightElement& s : pieces) sum += straight_value(s, P, quantity);
  return sum;
}

// ---- the elements in one call ---------------------------------------------------

Vec3 UNIFB(const Vec3& P, double strength, const Vec3& first, const Vec3& second, MagneticQuantity quantity) {
  return uniform_value(uniform_element(strength, first, second), P, quantity);
}

Vec3 HOOPB(const Vec3& P, double current, double radius, const Vec3& centre, const Vec3& axis_point,
           MagneticQuantity quantity) {
  return hoop_value(hoop_element(current, radius, centre, axis_point), P, quantity);
}

Vec3 SOLENB_1(const Vec3& P, double current, double R1, double R2, const Vec3& first_end, const Vec3& second_end, int N,
              MagneticQuantity quantity) {
  std::vector<HoopElement> hoops;
  append_solenoid_hoops(hoops, current, R1, R2, first_end, second_end, N);
  return hoops_value(hoops, P, quantity);
}

Vec3 SOLENC(const Vec3& P, double current, double R1, double R2, const Vec3& first_end, const Vec3& second_end,
            const Vec3& centre, int N, MagneticQuantity quantity) {
  std::vector<HoopElement> hoops;
  append_coiled_solenoid_hoops(hoops, current, R1, R2, first_end, second_end, centre, N);
  return hoops_value(hoops, P, quantity);
}

Vec3 SOLENB_2(const Vec3& P, double current, double radius_mm, double coils, double pieces, double z1_mm, double z2_mm,
              MagneticQuantity quantity) {
  std::vector<StraightElement> helix;
  append_helix_pieces(helix, current, 0.001 * radius_mm, coils, pieces, 0.001 * z1_mm, 0.001 * z2_mm);
  return straights_value(helix, P, quantity);
}

Vec3 LENGTB(const Vec3& P, double current, const Vec3& first_end, const Vec3& second_end, MagneticQuantity quantity) {
  return straight_value(straight_element(current, first_end, second_end), P, quantity);
}

Vec3 DIPOLB(Session& session, MessageLines& lines, const Vec3& P, double strength, const Vec3& point,
            const Vec3& axis_point, MagneticQuantity quantity) {
  return dipole_value(session, lines, dipole_element(strength, point, axis_point), P, quantity);
}

}  // namespace tyx
