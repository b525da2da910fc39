/*
 * Smooths the radial field held in the mesh field cache near the axis, one plane of constant z at
 * a time. In a plane, MESH_E first brings the nodes into the cache and supplies their fields, fit
 * solves the normal equations from the accumulated sums, and the resulting polynomial is written
 * back over the cached values. The order matters, because field_node_slot_2d finds only nodes that
 * are already stored. Later interpolation from this cache then uses the fitted values.
 */
#include "fields2d/paraxial_improvement_2d.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "fields2d/mesh_method_2d.hpp"
#include "fields3d/charge_messages.hpp"

namespace tyx::fields2d {

namespace {

std::string e92(double x) { return fio::write("(1P,E9.2)", x); }

void to_both(Session& session, const std::string& records) {
  write_ray_output(session, records);
  write_information(session, records, false);
}

// The least-squares coefficients of Er = a r + b r^3 (+ c r^5).
struct Fit {
  double a = 0.0, b = 0.0, c = 0.0;
};

double det3(const std::array<std::array<double, 3>, 3>& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Solves the normal equations, with B[k] the sum of r^(2k+1) Er. The two-term case is written out
// directly, with numerator and denominator both of reversed sign; the three-term case uses
// Cramer's rule.
Fit fit(const std::array<double, 6>& S, const std::array<double, 3>& B, bool three) {
  // S[k] = sum of r^(2k+2) for k = 0..4 (S2, S4, S6, S8, S10).
  Fit f;
  if (!three) {
    const double D = S[1] * S[1] - S[0] * S[2];
    f.a = (B[1] * S[1] - B[0] * S[2]) / D;
    f.b = (B[0] * S[1] - B[1] * S[0]) / D;
    return f;
  }
  const std::array<std::array<double, 3>, 3> M{{{S[0], S[1], S[2]}, {S[1], S[2], S[3]}, {S[2], S[3], S[4]}}};
  const double D = det3(M);
  std::array<double, 3> x{};
  // Column j of the matrix is replaced by B, and the ratio of determinants gives unknown j. Mj is
  // a fresh copy each time, so M stays intact for the next column.
  for (std::size_t j = 0; j < 3; ++j) {
    auto Mj = M;
    for (std::size_t i = 0; i < 3; ++i) Mj[i][j] = B[i];
    x[j] = det3(Mj) / D;
  }
  f.a = x[0], f.b = x[1], f.c = x[2];
  return f;
}

}  // namespace

void PARAXIAL_IMPROVEMENT(FieldContext2d& ctx, std::span<const double> q, int n, const std::array<int, 2>& sym,
                          int print, const GeneralOptions& general) {
  Session& session = ctx.session;
  MeshStore2d& m = ctx.records.mesh;
  ++m.pass_counter;
  m.record_counter = 1;
  const double dr = m.h[0];
  const double dz = m.h[1];
  // Rounded to the nearest whole spacing: a radius of 0.6 with dr = 0.1 gives N = 6 and m0 = 3.
  // The radii 3 to 6 are then four, enough for the r^5 term; N = 5 leaves three and drops it.
  const int N = static_cast<int>(m.improve_radius / dr + 0.5);
  const int m0 = (N + 1) / 2;
  const bool three = N - m0 + 1 >= 4;

  if (print > 0) {
    if (general.output_headers != 0) {
      to_both(session, three ? "Improvement of paraxial radial fields:\n"
                               "Values of z and coefficients a, b and c in expansion\n"
                               "Er = a*r + b*r**3 + c*r**5"
                             : "Improvement of paraxial radial fields:\n"
                               "Values of z and coefficients a and b in the expansion\n"
                               "Er = a*r + b*r**3");
    }
    to_both(session, "Improvement will use fields from r = " + e92(m0 * dr) + " to " + e92(N * dr));
  }
  // Local copies, so the swap and the folding below leave the stored range as it was read for the
  // next pass.
  double z1 = m.improve_z1;
  double z2 = m.improve_z2;
  const auto window = session.ui->open_progress(
      "Least squares improvement of radial mesh fields",
      "Improve: r = 0 to " + e92(N * dr) + ", z = " + e92(z1) + " to " + e92(z2) + ", spacing = " + e92(dr) +
          ", using r = " + e92(m0 * dr) + " to " + e92(N * dr),
      [] { return 0; });
  if (window) window->set_fraction(0.0);

  if (z1 > z2) std::swap(z1, z2);
  const bool symmetric_z = sym[1] != 0;
  // A range across the symmetry plane is folded: -3 to 5 becomes 0 to 5, and no plane is fitted
  // twice.
  if (symmetric_z && z1 < 0.0 && z2 > 0.0) {
    z2 = std::max(std::fabs(z1), z2);
    z1 = 0.0;
  }
  const long k1 = std::lround(z1 / dz);
  const long k2 = std::lround(z2 / dz);
  if (k2 - k1 < 2) {
    charge_error(session,
                 "Range of z values must be greater than 2 mesh spacings when\n"
                 "near-axis fields are to be improved.\n"
                 "Search for \"near-axis...\" in the Help file.");
  }

  // Gives roughly 25 progress steps on a long range. The lower bound of 1 keeps the modulo below
  // from dividing by zero when the range has fewer than 25 spacings.
  const long every = std::max(1L, (k2 - k1) / 25);
  MeshCodeTable& table = m.fields;
  for (long k = k1; k <= k2; ++k) {
    double z = static_cast<double>(k) * dz;
    if (symmetric_z) z = std::fabs(z);
    std::array<double, 6> S{};
    std::array<double, 3> B{};
    for (int i = 0; i <= N; ++i) {
      const double r = i * dr;
      Point2d E{};
      MESH_E(ctx, {r, z}, E, q, n, sym, 0);
      // The inner radii are left out of the sums, but the MESH_E call above is still needed for
      // them: it puts their nodes into the cache, where the fit later overwrites them.
      if (i < m0) continue;
      const double r2 = r * r;
      double p = r2;
      for (double& s : S) {
        s += p;
        p *= r2;
      }
      B[0] += r * E[0];
      B[1] += r * r2 * E[0];
      B[2] += r * r2 * r2 * E[0];
    }
    const Fit f = fit(S, B, three);
    const int iz = mesh_node_index_2d(ctx, z, 1);
    // With oscillating voltages a stored field has two parts; the fit is of
    // the plain field only.
    if (table.sine == 0) {
      // Starts at 1, so the axis node keeps its value. The index slot x width addresses the first
      // value of a node, its radial component; the z component after it is untouched.
      for (int i = 1; i <= N; ++i) {
        const double r = i * dr;
        const int slot = field_node_slot_2d(ctx, mesh_node_index_2d(ctx, r, 0), iz);
        if (slot < 0) continue;
        const double r2 = r * r;
        table.values[static_cast<std::size_t>(slot) * static_cast<std::size_t>(table.width)] =
            f.a * r + f.b * r * r2 + (three ? f.c * r * r2 * r2 : 0.0);
      }
    }
    if (print > 0) {
      std::string unit7;
      std::string unit2;
      if (three) {
        unit2 = fio::write("(1P,4E13.4)", z, f.a, f.b, f.c);
        unit7 = general.comma_output != 0 ? fio::write("(1P,E11.4,3(\",\",E11.4))", z, f.a, f.b, f.c) : unit2;
      } else {
        unit2 = fio::write("(1P,3E13.4)", z, f.a, f.b);
        unit7 = general.comma_output != 0 ? fio::write("(1P,E11.4,2(\",\",E11.4))", z, f.a, f.b) : unit2;
      }
      write_ray_output(session, unit7);
      write_information(session, unit2, false);
    }
    if (window && ((k - k1) % every == 0 || k == k2))
      window->set_fraction(static_cast<double>(k - k1) / static_cast<double>(k2 - k1));
  }
  m.record_limit = m.record_counter;
}

}  // namespace tyx::fields2d
