#include "fields2d/focal_properties.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "common/fortran_format.hpp"
#include "fields3d/charge_messages.hpp"

namespace tyx::fields2d {

namespace {

// Relativistic correction of the potential, per volt.
constexpr double relativistic_epsilon = 9.78483e-7;
// Below this change of the parallel ray's emerging height over one step the
// lens is taken as not focusing.
constexpr double parallel_threshold = 1e-10;

// The derivative of the sampled y (points 0..n-1, spacing h) by the
// differences the integrators use: one-sided at the ends, central at the
// second and third points from either end, seven-point inside.
void focal_differences(std::span<const double> y, std::span<double> d, int n, double h) {
  const double h2 = 2.0 * h;
  const double h60 = 60.0 * h;
  d[0] = (y[1] - y[0]) / h;
  for (int i = 1; i < n - 1; ++i) {
    if (i >= 3 && i <= n - 4) {
      d[i] = (45.0 * (y[i + 1] - y[i - 1]) - 9.0 * (y[i + 2] - y[i - 2]) + (y[i + 3] - y[i - 3])) / h60;
    } else {
      d[i] = (y[i + 1] - y[i - 1]) / h2;
    }
  }
  d[n - 1] = (y[n - 1] - y[n - 2]) / h;
}

// The asymptotes of the two rays at the end of the range and the cardinal
// elements; s = Phi_n^(-1/4) turns the reduced rays back into heights.
// Returns false for a lens that does not focus.
bool focal_cardinal_elements(std::span<const double> G, std::span<const double> H, int n, double s, double h,
                             double Z1, std::array<double, 4>& f) {
  const double Z2 = Z1 + h;
  const double Zn1 = Z1 + (n - 2) * h;
  const double rg_n = G[n - 1] * s;
  const double rg_n1 = G[n - 2] * s;
  const double rh_n = H[n - 1] * s;
  const double rh_n1 = H[n - 2] * s;
  const double rg_slope = (rg_n - rg_n1) / h;
  const double delta = rh_n - rh_n1;
  bool focusing = true;
  double w = h / delta;
  if (std::fabs(delta) < parallel_threshold) {
    w = lens_mark;
    focusing = false;
  }
  f[1] = -w;
  f[3] = Zn1 - w * rh_n1;
  f[2] = -(w * rg_slope) - Z2;
  f[0] = rg_n1 - w * rh_n1 * rg_slope;
  return focusing;
}

// g1 = F2^2 cs4 / f1^3, g2 = (cs4 + cs2 + cs0 - cs3 - cs1) / (F2 + F1 + f2 +
// f1), g3 = cs0 / f2; a zero divisor gives the mark instead of Inf.
void focal_figures(const std::array<double, 4>& f, const std::array<double, 5>& cs, std::array<double, 3>& g) {
  const double f1 = f[0], f2 = f[1], F1 = f[2], F2 = f[3];
  const double f1_cubed = f1 * f1 * f1;
  const double sum = F2 + F1 + f2 + f1;
  g[0] = f1_cubed != 0.0 ? F2 * F2 * cs[4] / f1_cubed : lens_mark;
  g[1] = sum != 0.0 ? (cs[4] + cs[2] + cs[0] - cs[3] - cs[1]) / sum : lens_mark;
  g[2] = f2 != 0.0 ? cs[0] / f2 : lens_mark;
}

// Composite Boole weights (times 45/h): 14 at the ends, 28, 64, 24, 64, ...
double boole_weight(int i, int n) {
  if (i == 1 || i == n) return 14.0;
  if (i % 2 == 0) return 64.0;
  return i % 4 == 1 ? 28.0 : 24.0;
}

double simpson_weight(int i, int n) {
  if (i == 1 || i == n) return 1.0 / 3.0;
  return i % 2 == 0 ? 4.0 / 3.0 : 2.0 / 3.0;
}

void write_derivative_table(Session& session, const LensOutputForm& form, const LensAxialTables& tables, int n,
                            double Z1, double h, std::span<const double> D2, std::span<const double> D3) {
  const double Zn = Z1 + (n - 1) * h;
  if (form.output_headers == 1) {
    write_ray_output(session, fio::write("(/,A,A,/,A,I5,A,/,A,1P,E12.4,A,E12.4,A,/,A)",
                                         "Axial potentials and the 1st, 2nd and 3rd ", "derivatives, with respect to z",
                                         "at", n, " equally spaced axial points between", " z = ", 0.001 * Z1, " and ",
                                         0.001 * Zn, ".", "All lengths are in metres."));
  }
  write_information(session, fio::write("(A,A)", "z, potential, 1st, 2nd and 3rd derivatives", ", with respect to z, in m"),
                    form.output_headers == 1);
  const fio::Format row(form.comma_output == 1 ? "(1P,E14.6,4(\",\",E14.6))" : "(1P,E14.6,4E14.6)");
  for (int i = 1; i <= n; ++i) {
    const double Zi = Z1 + (i - 1) * h;
    const double E = tables.LensAxialFields(i, 3);
    write_information(session, fio::write(row, 0.001 * Zi, tables.LensAxialPotentials(i, 3), -1000.0 * E,
                                           1e6 * D2[i - 1], 1e9 * D3[i - 1]),
                      true);
  }
  write_information(session, fio::write("(//)"), true);
}

}  // namespace

void FOCAL_CYL(Session& session, const LensOutputForm& form, LensAxialTables& tables, int n, double z1, double dz,
               std::array<double, 4>& f, std::array<double, 5>& cs, std::array<double, 3>& g,
               std::array<double, 3>& cc, double& ptz, int P) {
  FocalWork& w = tables.work;
  const double sigma = dz >= 0.0 ? 1.0 : -1.0;
  const double h = sigma * dz;
  const double Z1 = sigma * z1;
  const double Z2 = Z1 + h;
  const double eps = relativistic_epsilon;
  std::span<double> G(w.G), H(w.H), T(w.T), Ps(w.U), D2(w.D2), D3(w.D3);

  // 1. The corrected potential and the coefficient of Y'' = -(T/16) Y.
  for (int i = 0; i < n; ++i) {
    const double phi = tables.LensAxialPotentials(i + 1, 3);
    const double E = tables.LensAxialFields(i + 1, 3);
    const double phis = phi * (1.0 + eps * phi);
    const double ratio = E / phis;
    Ps[i] = phis;
    T[i] = (3.0 + 4.0 * eps * phis) * ratio * ratio;
  }
  // 2. The rays: G of unit slope through Z2, H parallel at height 1.
  const double p1 = std::pow(Ps[0], 0.25);
  G[0] = -h * p1;
  G[1] = 0.0;
  H[0] = p1;
  H[1] = p1;
  // 3. Numerov for points 3 to 6.
  const double k = h * h / (16.0 * 12.0);
  for (int i = 2; i < std::min(n, 6); ++i) {
    const double denominator = 1.0 + k * T[i];
    G[i] = (2.0 * G[i - 1] - k * (10.0 * T[i - 1] * G[i - 1] + T[i - 2] * G[i - 2]) - G[i - 2]) / denominator;
    H[i] = (2.0 * H[i - 1] - k * (10.0 * T[i - 1] * H[i - 1] + T[i - 2] * H[i - 2]) - H[i - 2]) / denominator;
  }
  // 4. The seven-point implicit Stormer-Cowell formula for the rest.
  const double K = h * h / 16.0;
  constexpr double c[6] = {-73.0 / 80.0, 7.0 / 80.0, -71.0 / 360.0, 31.0 / 240.0, -11.0 / 240.0, 1.0 / 144.0};
  constexpr double c0 = 49.0 / 720.0;
  for (int i = 6; i < n; ++i) {
    double sg = 0.0;
    double sh = 0.0;
    for (int j = 1; j <= 6; ++j) {
      sg += c[j - 1] * T[i - j] * G[i - j];
      sh += c[j - 1] * T[i - j] * H[i - j];
    }
    const double denominator = 1.0 + c0 * K * T[i];
    G[i] = (2.0 * G[i - 1] - G[i - 2] + K * sg) / denominator;
    H[i] = (2.0 * H[i - 1] - H[i - 2] + K * sh) / denominator;
  }
  // 5, 6. Asymptotes and cardinal elements.
  const double s = std::pow(Ps[n - 1], -0.25);
  const bool focusing = focal_cardinal_elements(G, H, n, s, h, Z1, f);
  if (P <= 0) return;
  const double f1 = f[0], F1 = f[2];
  // 7. Nothing more to compute for a lens that does not focus (or whose
  // object-side focal length vanishes: the ray through the focal point
  // would have no height).
  if (!focusing || f1 == 0.0) {
    cs.fill(lens_mark);
    cc.fill(lens_mark);
    g.fill(lens_mark);
    ptz = lens_mark;
    return;
  }
  // 8. The second and third derivatives of Phi along the travel direction.
  std::span<double> phi_prime(w.Gs);
  for (int i = 0; i < n; ++i) phi_prime[i] = -sigma * tables.LensAxialFields(i + 1, 3);
  focal_differences(phi_prime, D2, n, h);
  focal_differences(D2, D3, n, h);
  // 9. The table of derivatives.
  if (P > 2) write_derivative_table(session, form, tables, n, Z1, h, D2, D3);
  // 10. The aberration integrals.
  double S0 = 0.0, S1 = 0.0, S2 = 0.0, S3 = 0.0, S4 = 0.0;
  double C0 = 0.0, C1 = 0.0, C2 = 0.0, Pt = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double wi = boole_weight(i, n);
    const double a = 1.0 / Ps[i - 1];
    const double q = std::sqrt(std::sqrt(a));
    const double dphi = phi_prime[i - 1];
    const double A = 1.0 + 4.0 * eps * Ps[i - 1];
    const double B = eps * Ps[i - 1];
    const double d2 = D2[i - 1];
    const double d3 = D3[i - 1];
    const double sqrt_a = std::sqrt(a);
    const double sqrt_A = std::sqrt(A);
    const double hr = H[i - 1] * q;
    const double gr = (G[i - 1] * q + hr * (Z2 + F1)) / f1;
    const double dphi2 = dphi * dphi;
    const double S = wi * (a * a * a * dphi2 * dphi2 * (4.0 * A * A + 22.0 * A + 4.0) * sqrt_a +
                           4.0 * (5.0 * B + 3.0) * d2 * d2 * a * sqrt_a -
                           30.0 * (B + 1.0) * a * a * dphi2 * d2 * sqrt_A * sqrt_a -
                           (4.0 * B + 3.0) * d3 * a * sqrt_a * dphi);
    const double gr2 = gr * gr, hr2 = hr * hr;
    S0 += gr2 * gr2 * S;
    S1 -= 4.0 * gr2 * gr * hr * S;
    S2 += 6.0 * gr2 * hr2 * S;
    S3 -= 4.0 * gr * hr2 * hr * S;
    S4 += hr2 * hr2 * S;
    const double C = wi * (2.0 * B + 3.0) * a * a * dphi2 * sqrt_A * sqrt_a;
    C0 += gr2 * C;
    C1 -= 2.0 * gr * hr * C;
    C2 += hr2 * C;
    Pt += wi * d2 * sqrt_A * sqrt_a * a;
  }
  // 11. The coefficients.
  const double root_phi1 = std::sqrt(Ps[0]);
  const double f1_2 = f1 * f1;
  const double spherical = f1_2 * f1_2 / (192.0 * root_phi1) * h / 45.0;
  const std::array<double, 5> sums{S0, S1, S2, S3, S4};
  for (int j = 0; j < 5; ++j) cs[j] = sums[j] * spherical;
  focal_figures(f, cs, g);
  ptz = root_phi1 * Pt * h * 0.125 / 45.0;
  const double chromatic = f1_2 * root_phi1 * 0.125 * h / 45.0;
  cc = {C0 * chromatic, C1 * chromatic, C2 * chromatic};
}

void FOCAL_PLA(LensAxialTables& tables, int n, double z1, double dz, std::array<double, 4>& f,
               std::array<double, 5>& cs, std::array<double, 3>& g, int P) {
  FocalWork& w = tables.work;
  const double sigma = dz >= 0.0 ? 1.0 : -1.0;
  const double h = sigma * dz;
  const double Z1 = sigma * z1;
  const double Z2 = Z1 + h;
  std::span<double> G(w.G), H(w.H), T(w.T), U(w.U), Up(w.D2), Gs(w.Gs), Hs(w.Hs);

  // 1. U = Phi'/Phi and the coefficient of Y'' = -T Y.
  for (int i = 0; i < n; ++i)
    U[i] = -sigma * tables.LensAxialFields(i + 1, 3) / tables.LensAxialPotentials(i + 1, 3);
  focal_differences(U, Up, n, h);
  for (int i = 0; i < n; ++i) T[i] = Up[i] / 4.0 + 7.0 * U[i] * U[i] / 16.0;
  // 2, 3. The rays, by Numerov throughout.
  const double p = std::pow(tables.LensAxialPotentials(1, 3), 0.25);
  G[0] = -h * p;
  G[1] = 0.0;
  H[0] = p;
  H[1] = p;
  const double h12 = h * h / 12.0;
  const double h56 = 5.0 * h * h / 6.0;
  for (int i = 2; i < n; ++i) {
    const double denominator = 1.0 + h12 * T[i];
    G[i] = (G[i - 1] * (2.0 - h56 * T[i - 1]) - G[i - 2] * (1.0 + h12 * T[i - 2])) / denominator;
    H[i] = (H[i - 1] * (2.0 - h56 * T[i - 1]) - H[i - 2] * (1.0 + h12 * T[i - 2])) / denominator;
  }
  // 4. Asymptotes and cardinal elements.
  const double s = std::pow(tables.LensAxialPotentials(n, 3), -0.25);
  const bool focusing = focal_cardinal_elements(G, H, n, s, h, Z1, f);
  // 5.
  if (P <= 0) return;
  if (!focusing) {
    cs.fill(lens_mark);
    g.fill(lens_mark);
    return;
  }
  const double f1 = f[0], F1 = f[2];
  // 6. The slopes of the reduced rays.
  focal_differences(G, Gs, n, h);
  focal_differences(H, Hs, n, h);
  Gs[0] = 1.0;
  Hs[0] = 0.0;
  // 7. The integrals, by Simpson's rule.
  double S0 = 0.0, S1 = 0.0, S2 = 0.0, S3 = 0.0, S4 = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double wi = simpson_weight(i, n);
    const double u = U[i - 1];
    const double up = Up[i - 1];
    const double hq = h / std::sqrt(tables.LensAxialPotentials(i, 3));
    const double u2 = u * u;
    const double K0 = (59.0 * u2 * u2 / 384.0 + 95.0 * up * u2 / 192.0 + up * up / 3.0) * hq;
    const double K1 = (15.0 * u2 * u / 32.0 + 3.0 * up * u / 8.0) * hq;
    const double K2 = (up / 4.0 - u2 / 8.0) * hq;
    const double K3 = u * hq / 2.0;
    const double a = -f1 * H[i - 1];
    const double ap = -f1 * Hs[i - 1];
    const double b = G[i - 1] + (F1 + Z2) * H[i - 1];
    const double bp = Gs[i - 1] + (F1 + Z2) * Hs[i - 1];
    S0 += wi * (K0 * b * b * b * b + K1 * b * b * b * bp + K2 * b * b * bp * bp + K3 * b * bp * bp * bp);
    S1 += wi * (4.0 * K0 * b * b * b * a + K1 * (3.0 * b * b * bp * a + b * b * b * ap) +
                K2 * (2.0 * b * bp * bp * a + 2.0 * b * b * bp * ap) + K3 * (3.0 * b * bp * bp * ap + bp * bp * bp * a));
    S2 += wi * (6.0 * K0 * b * b * a * a + K1 * (3.0 * b * bp * a * a + 3.0 * b * b * a * ap) +
                K2 * (bp * bp * a * a + 4.0 * a * b * ap * bp + b * b * ap * ap) +
                K3 * (3.0 * a * bp * bp * ap + 3.0 * b * bp * ap * ap));
    S3 += wi * (4.0 * K0 * b * a * a * a + K1 * (a * a * a * bp + 3.0 * a * a * ap * b) +
                K2 * (2.0 * a * a * ap * bp + 2.0 * a * b * ap * ap) + K3 * (3.0 * a * ap * ap * bp + b * ap * ap * ap));
    S4 += wi * (K0 * a * a * a * a + K1 * a * a * a * ap + K2 * a * a * ap * ap + K3 * a * ap * ap * ap);
  }
  // 8. The coefficients.
  const double root_phi1 = std::sqrt(tables.LensAxialPotentials(1, 3));
  cs = {root_phi1 * S0, root_phi1 * S1, root_phi1 * S2, root_phi1 * S3, root_phi1 * S4};
  focal_figures(f, cs, g);
}

}  // namespace tyx::fields2d
