// Test rig of the magnetic field routines: a session with a recording user
// interface (the information box kept as text), the magnetic records of one
// run, and items added in the millimetres and amperes of the input data
// file; plus the full-precision loop field of electromagnetism textbooks and
// central differences for div and curl.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "common/constants.hpp"
#include "common/session.hpp"
#include "fields3d/magnetic_field.hpp"
#include "tests/support/recording_ui.hpp"

namespace tyx::magnetic_testing {

inline constexpr double mu0 = 4.0e-7 * pi;

struct MagneticRig {
  MagneticRig() : session(ui) {
    session.units.attach_sink(channel::info_box, [this](std::string_view record) {
      info_box += record;
      info_box += '\n';
    });
  }
  ~MagneticRig() { session.units.close_all(); }

  MagneticContext ctx() { return {session, items, scale, records, block, 1}; }

  // B (T) or the vector potential (T mm) at a point (mm), without the
  // divergence-and-curl test.
  Vec3 B(const Vec3& p, MagneticQuantity q = MagneticQuantity::flux_density) {
    MagneticContext c = ctx();
    return BFIELD(c, p, 1.0, 10.0, q);
  }

  // A new item of `kind` with values S1.. and coordinates A1.. (mm).
  int add(int kind, std::initializer_list<double> values, std::initializer_list<double> coords, int turns = 0) {
    const int k = ++items.item_count;
    items.item_kind(k) = kind;
    items.item_turns(k) = turns;
    int j = 1;
    for (double v : values) items.item_values(j++, k) = v;
    j = 1;
    for (double a : coords) items.item_coords(j++, k) = a;
    return k;
  }
  int add_hoop(double current, double radius, const Vec3& centre, const Vec3& axis_point) {
    return add(magnetic_kind::hoop, {current, radius},
               {centre.x, centre.y, centre.z, axis_point.x, axis_point.y, axis_point.z});
  }
  int add_piece(double current, const Vec3& a, const Vec3& b) {
    return add(magnetic_kind::straight, {current}, {a.x, a.y, a.z, b.x, b.y, b.z});
  }

  testing::RecordingUserInterface ui;
  Session session;
  std::string info_box;
  MagneticItems items;
  MagneticScale scale;
  MagneticFieldRecords records;
  UserRoutineBlock block;
};

// The loop of radius a (m) and current I in the plane z = 0 about the z
// axis, at distance rho (m) from the axis and height z (m): Brho and Bz from
// the complete elliptic integrals of the standard library (parameter k).
inline std::pair<double, double> loop_field(double I, double a, double rho, double z) {
  const double alpha2 = a * a + rho * rho + z * z - 2.0 * a * rho;
  const double beta2 = a * a + rho * rho + z * z + 2.0 * a * rho;
  const double beta = std::sqrt(beta2);
  const double k = std::sqrt(1.0 - alpha2 / beta2);
  const double K = std::comp_ellint_1(k);
  const double E = std::comp_ellint_2(k);
  const double C = mu0 * I / pi;
  const double r2 = rho * rho + z * z;
  const double Bz = C / (2.0 * alpha2 * beta) * ((a * a - r2) * E + alpha2 * K);
  const double Brho = rho == 0.0 ? 0.0 : C * z / (2.0 * alpha2 * beta * rho) * ((a * a + r2) * E - alpha2 * K);
  return {Brho, Bz};
}

// The derivatives d(a)_j = dF_j/dx_a of a vector field by central
// differences of step h; div and curl from them.
struct Derivatives {
  double div = 0.0;
  Vec3 curl;
};
inline Derivatives central_differences(const std::function<Vec3(const Vec3&)>& F, const Vec3& p, double h) {
  std::array<Vec3, 3> d{};
  for (int a = 0; a < 3; ++a) {
    Vec3 step;
    step[a] = h;
    d[static_cast<std::size_t>(a)] = (F(p + step) - F(p - step)) / (2.0 * h);
  }
  return {d[0].x + d[1].y + d[2].z, {d[1].z - d[2].y, d[2].x - d[0].z, d[0].y - d[1].x}};
}

}  // namespace tyx::magnetic_testing
