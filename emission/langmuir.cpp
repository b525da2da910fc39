// The Langmuir solution package: xi(eta) from the table and its asymptotic
// forms, the inverse eta(xi) and the second derivative d^2|eta|/d xi^2.
#include "emission/langmuir.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"

namespace tyx {

namespace {

constexpr double sqrt2 = 1.4142135623730951;
constexpr double inverse_sqrt_pi = 0.5641895835558192;
// xi at the potential minimum's far cathode side: the limit of XI_APPROX1.
constexpr double cathode_limit = -2.55389;
// The lowest xi the inverse is taken at (a minimum over 19 kT deep).
constexpr double lowest_xi = -2.5538;

// Ends the run with `text` in the error box (and, for the inversion, in the
// information box and the ray output file).
[[noreturn]] void package_stop(Session& session, const std::string& text) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, text);
  STOP_MESSAGE2(session, lines);
}

// The smooth step 3u^2 - 2u^3 on 0..1, 0 below and 1 above.
double smooth_step(double u) {
  u = std::clamp(u, 0.0, 1.0);
  return u * u * (3.0 - 2.0 * u);
}

// The five-point interpolation about centre row k (1-based): rows k-2..k+2.
double row_polynomial(const LangmuirPackage& package, int k, double eta) {
  const auto first = static_cast<std::size_t>(k - 3);
  double y = 0.0;
  double dy = 0.0;
  POLINT2(package.eta_rows.subspan(first, 5), package.xi_rows.subspan(first, 5), 5, eta, y, dy);
  return y;
}

// How the centre row is chosen within one range of eta: k = trunc((eta -
// base) x scale + 0.5) + offset, limited to first_row .. last_row. The row
// changes where (eta - base) x scale + 0.5 passes a whole number, halfway
// between two rows.
struct CentreRule {
  double lower;  // the range is lower < eta < upper
  double upper;
  double base;
  double scale;  // rows per unit of eta
  int offset;
  int first_row;
  int last_row;
};

constexpr CentreRule centre_rules[] = {
    {-2.99, -1.2, -3.0, 5.0, 3, 3, 10},  {-1.2, -0.5, -1.2, 10.0, 12, 14, 17},
    {-0.5, 0.5, -0.5, 20.0, 19, 21, 37}, {0.5, 1.2, 0.5, 10.0, 39, 41, 44},
    {1.2, 4.0, 1.2, 5.0, 46, 48, 58},    {4.0, 8.0, 4.0, 2.0, 60, 62, 66},
};

// Half the width, in rows, of the window over which the polynomials of two
// neighbouring centre rows are blended: a quarter of the row spacing on each
// side of the change, so that every table row lies outside the windows and
// the curve passes through it.
constexpr double blend_half_width = 0.25;

// xi from the rows, blending the two centre-row polynomials near each
// change of centre row. Without the blend the curve jumps where the row
// changes (by up to 0.017 at |eta| = 0.025, 0.075 and 0.125, where xi grows
// like the square root of |eta|) and has no inverse there.
double interpolate_rows(const LangmuirPackage& package, const CentreRule& rule, double eta) {
  const double u = (eta - rule.base) * rule.scale + 0.5;
  const int k = std::clamp(static_cast<int>(std::trunc(u)) + rule.offset, rule.first_row, rule.last_row);
  const double whole = std::round(u);
  const double d = u - whole;  // rows from the nearest change of centre row
  const int below = static_cast<int>(whole) - 1 + rule.offset;
  const int above = below + 1;
  if (std::abs(d) < blend_half_width && below >= rule.first_row && above <= rule.last_row) {
    const double w = smooth_step((d + blend_half_width) / (2.0 * blend_half_width));
    return (1.0 - w) * row_polynomial(package, below, eta) + w * row_polynomial(package, above, eta);
  }
  return row_polynomial(package, k, eta);
}

// The windows over which the table joins the asymptotic forms.
constexpr double cathode_join_start = -3.09;  // XI_APPROX1 alone below
constexpr double cathode_join_end = -2.99;
constexpr double anode_join_start = 7.875;
constexpr double anode_join_end = 8.0;  // XI_APPROX2 alone from here on

// A root of XI_ETA(eta) = xi between eta_low and eta_high, whose xi bracket
// it, by false position with the Illinois modification (the retained end's
// residual halved when the same end is kept twice), falling back to the
// midpoint when a step leaves the bracket.
double invert_between(const LangmuirPackage& package, double xi, double eta_low, double eta_high,
                      double tol) {
  double f_low = XI_ETA(package, eta_low) - xi;
  double f_high = XI_ETA(package, eta_high) - xi;
  int kept = 0;
  double eta = 0.5 * (eta_low + eta_high);
  for (int iteration = 0; iteration < 200; ++iteration) {
    eta = eta_high - f_high * (eta_high - eta_low) / (f_high - f_low);
    if (!(eta > eta_low && eta < eta_high)) eta = 0.5 * (eta_low + eta_high);
    const double f = XI_ETA(package, eta) - xi;
    if (std::abs(f) < tol) return eta;
    if (f < 0.0) {
      eta_low = eta;
      f_low = f;
      if (kept == -1) f_high *= 0.5;
      kept = -1;
    } else {
      eta_high = eta;
      f_high = f;
      if (kept == 1) f_low *= 0.5;
      kept = 1;
    }
    if (eta_high - eta_low <= 1e-15 * (1.0 + std::abs(eta))) return eta;
  }
  return eta;
}

[[noreturn]] void inversion_fails(const LangmuirPackage& package, double xi) {
  package_stop(package.session, fio::write("('eta_xi function fails, xi = ',1P,E9.2)", xi));
}

// The inverse far from the minimum, where the asymptotic closed forms are good
// first guesses: the guess is bracketed and refined on XI_ETA itself, so
// the inverse is of the same curve as everywhere else (the closed forms
// alone differ from it by up to 0.09 in eta at xi = -2.0).
double invert_from_guess(const LangmuirPackage& package, double xi, double guess, double tol) {
  double step = 0.25 + 0.05 * std::abs(guess);
  double low = guess - step;
  double high = guess + step;
  for (int n = 0; XI_ETA(package, low) > xi; ++n) {
    if (n == 100) inversion_fails(package, xi);
    low -= step;
    step *= 2.0;
  }
  step = 0.25 + 0.05 * std::abs(guess);
  for (int n = 0; XI_ETA(package, high) < xi; ++n) {
    if (n == 100) inversion_fails(package, xi);
    high += step;
    step *= 2.0;
  }
  return invert_between(package, xi, low, high, tol);
}

}  // namespace

void POLINT2(std::span<const double> xa, std::span<const double> ya, int n, double x, double& y,
             double& dy) {
  double c[5];
  double d[5];
  int ns = 0;
  double closest = std::abs(x - xa[0]);
  for (int i = 0; i < n; ++i) {
    const double distance = std::abs(x - xa[static_cast<std::size_t>(i)]);
    if (distance < closest) {
      ns = i;
      closest = distance;
    }
    c[i] = ya[static_cast<std::size_t>(i)];
    d[i] = ya[static_cast<std::size_t>(i)];
  }
  y = ya[static_cast<std::size_t>(ns)];
  // From here ns is the 1-based index of the last tableau entry on the path
  // (the closest point's 1-based index minus one), which is the 0-based
  // index of the closest point: C(ns+1) is c[ns] and D(ns) is d[ns - 1].
  dy = 0.0;
  for (int m = 1; m <= n - 1; ++m) {
    for (int j = 0; j < n - m; ++j) {
      const double ho = xa[static_cast<std::size_t>(j)] - x;
      const double hp = xa[static_cast<std::size_t>(j + m)] - x;
      const double f = (c[j + 1] - d[j]) / (ho - hp);
      d[j] = hp * f;
      c[j] = ho * f;
    }
    if (2 * ns < n - m) {
      dy = c[ns];
    } else {
      dy = d[ns - 1];
      ns = ns - 1;
    }
    y += dy;
  }
}

double XI_APPROX1(const LangmuirPackage& package, double eta) {
  if (eta > -2.5) package_stop(package.session, "eta.gt.-2.5");
  const double a = std::abs(eta);
  const double e = std::exp(-a / 2.0);
  return -2.55389 + sqrt2 * e + (1.0 + std::sqrt(a / 3.141592654)) * e * e * e / (3.0 * sqrt2) -
         0.0123 * e * e;
}

double XI_APPROX2(const LangmuirPackage& package, double eta) {
  if (eta < 7.5) package_stop(package.session, "eta.lt.7.5");
  const double s = std::sqrt(eta);
  constexpr double c[] = {1.2552, 1.66854, -0.1677, 0.1441, -0.0145, -0.069, 0.036, 0.083};
  double series = c[7];
  for (int k = 6; k >= 0; --k) series = series / s + c[k];
  return std::pow(eta, 0.75) * series - 0.5088;
}

double XI_ETA(const LangmuirPackage& package, double eta) {
  if (eta < cathode_join_start) return XI_APPROX1(package, eta);
  if (eta < cathode_join_end) {
    const double w = smooth_step((eta - cathode_join_start) / (cathode_join_end - cathode_join_start));
    return (1.0 - w) * XI_APPROX1(package, eta) + w * row_polynomial(package, 3, eta);
  }
  if (eta >= anode_join_end) return XI_APPROX2(package, eta);
  // The ends of the ranges are table rows: the value is the row's own.
  constexpr int boundary_rows[] = {12, 19, 39, 46, 60};  // eta -1.2, -0.5, 0.5, 1.2, 4.0
  for (int row : boundary_rows) {
    const auto r = static_cast<std::size_t>(row - 1);
    if (std::abs(eta - package.eta_rows[r]) < 1e-10) return package.xi_rows[r];
  }
  if (eta >= anode_join_start) {
    const double w = smooth_step((eta - anode_join_start) / (anode_join_end - anode_join_start));
    return (1.0 - w) * row_polynomial(package, 66, eta) + w * XI_APPROX2(package, eta);
  }
  for (const CentreRule& rule : centre_rules) {
    if (eta < rule.upper) return interpolate_rows(package, rule, eta);
  }
  return row_polynomial(package, 66, eta);
}

double ETA_XI(const LangmuirPackage& package, double xi) {
  const double tol = 1e-7 * (std::abs(xi) + 0.1);
  if (std::abs(xi) < 1e-7) return 0.0;

  if (xi < -2.0) {
    // Far cathode side: the one-term asymptotic form as the guess.
    const double x = std::max(xi, lowest_xi);
    const double t = x - cathode_limit;
    const double guess = 2.0 * std::log((0.00615 * t + 1.0) * t * 0.7071);
    return invert_from_guess(package, x, guess, 1e-7 * (std::abs(x) + 0.1));
  }

  if (xi >= -2.0 && xi < 0.0) {
    // Cathode side: bracket [a, b] with xi(b) = 0, then false position
    // with a halving of b every tenth iteration.
    double a = -1.0;
    double b = 0.0;
    double xb = 0.0;
    double xa = 0.0;
    bool bracketed = false;
    for (int n = 0; n < 100; ++n) {
      xa = XI_ETA(package, a);
      if (xi > xa) {
        bracketed = true;
        break;
      }
      a = 2.0 * a;
    }
    if (!bracketed) inversion_fails(package, xi);
    for (int iteration = 1; iteration <= 100; ++iteration) {
      if (std::abs(xb - xa) < tol) return a;
      a = (xi - xa) * (b - a) / (xb - xa) + a;
      xa = XI_ETA(package, a);
      if (std::abs(xi - xa) < tol) return a;
      if (iteration % 10 == 0) {
        for (int halving = 0; halving < 10; ++halving) {
          const double b_new = (b + a) / 2.0;
          const double xb_new = XI_ETA(package, b_new);
          if (xi > xb_new) break;
          b = b_new;
          xb = xb_new;
          if (std::abs(xi - xb) < tol) return b;
        }
      }
    }
    return a;
  }

  if (xi > 50.0) {
    // Far anode side: the closed form of the asymptotic solution as the guess.
    const double t = xi + 0.5088;
    const double guess = 0.7386 * std::pow(t, 1.3333) - 1.5232 * std::pow(t, 0.6667);
    return invert_from_guess(package, xi, guess, tol);
  }

  // Anode side (and an xi that is not a number, which no bracket holds):
  // bracket [a, b] with xi(a) = 0, then false position with a halving of a
  // every tenth iteration.
  double a = 0.0;
  double xa = 0.0;
  double b = 1.0;
  double xb = 0.0;
  bool bracketed = false;
  for (int n = 0; n < 100; ++n) {
    xb = XI_ETA(package, b);
    if (xi < xb) {
      bracketed = true;
      break;
    }
    b = 2.0 * b;
  }
  if (!bracketed) inversion_fails(package, xi);
  for (int iteration = 1; iteration <= 100; ++iteration) {
    b = (xi - xa) * (b - a) / (xb - xa) + a;
    xb = XI_ETA(package, b);
    if (std::abs(xi - xb) < tol) return b;
    if (iteration % 10 == 0) {
      for (int halving = 0; halving < 10; ++halving) {
        const double a_new = (b + a) / 2.0;
        const double xa_new = XI_ETA(package, a_new);
        if (xi < xa_new) break;
        a = a_new;
        xa = xa_new;
        if (std::abs(xi - xa) < tol) return a;
      }
    }
  }
  return b;
}

double DEL_ETA_XI(const LangmuirPackage& package, double xi) {
  if (xi < -2.2) {
    // Far cathode side: -x''/x'^3 with x(a) = XI_APPROX1 as a function of a = |eta|.
    const double a = std::abs(ETA_XI(package, xi));
    const double e = std::exp(-a / 2.0);
    const double e3 = e * e * e;
    const double h = (0.5 / std::sqrt(a) - 1.5 * std::sqrt(a)) * inverse_sqrt_pi - 1.5;
    const double d1 = 0.0123 * e * e + e3 / (3.0 * sqrt2) * h - e / sqrt2;
    const double d2 = e / (2.0 * sqrt2) +
                      e3 / (3.0 * sqrt2) * (-0.75 / std::sqrt(a) - 0.25 * std::pow(a, -1.5)) * inverse_sqrt_pi -
                      1.5 * e3 / (3.0 * sqrt2) * h - 0.0123 * e * e;
    return -d2 / (d1 * d1 * d1);
  }
  if (xi > 8.1) {
    // Far anode side: the same with x = XI_APPROX2.
    const double eta = ETA_XI(package, xi);
    const double s = std::sqrt(eta);
    const double s2 = s * s;
    const double s3 = s2 * s;
    const double s4 = s3 * s;
    const double s5 = s4 * s;
    const double s6 = s5 * s;
    const double s7 = s6 * s;
    const double d1 = (3.7656 + 1.66854 / s + 0.1677 / s2 - 0.4323 / s3 + 0.0725 / s4 + 0.483 / s5 -
                       0.324 / s6 - 0.913 / s7) /
                      (4.0 * std::pow(eta, 0.25));
    const double d2 = (-3.7656 - 5.00562 / s - 0.8385 / s2 + 3.0261 / s3 - 0.6525 / s4 - 5.313 / s5 +
                       4.212 / s6 + 13.695 / s7) /
                      (16.0 * std::pow(eta, 1.25));
    return -d2 / (d1 * d1 * d1);
  }
  const double near_minimum = 0.51 - 0.285 * xi;
  if (std::abs(xi) < 0.6) return near_minimum;

  // Five-point second difference of |eta(xi)|. On the cathode side the
  // curvature grows tenfold between xi = -1.5 and -2.25, and a step of 0.5
  // would misstate it by up to 5 %; the step there is 0.1.
  double h = xi < 0.0 ? 0.1 : 0.5;
  if (xi - 2.0 * h < -2.3) h = (xi + 2.3) / 2.0;
  double f[5];
  for (int k = -2; k <= 2; ++k) f[k + 2] = std::abs(ETA_XI(package, xi + k * h));
  const double d = (-f[0] + 16.0 * f[1] - 30.0 * f[2] + 16.0 * f[3] - f[4]) / (12.0 * h * h);
  if (std::abs(xi) > 1.0) return d;
  const double w = (std::abs(xi) - 0.6) / 0.4;
  return w * d + (1.0 - w) * near_minimum;
}

}  // namespace tyx
