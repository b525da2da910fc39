// Stand-in for the mesh method, which is not built yet: a lattice node's
// potential and field are computed directly every time they are asked for,
// as the mesh method computes a node it has not cached, and nothing is
// kept. The interpolation of the potential and field routines over the
// cell corners is therefore exact at the nodes, only slower.
#include <cmath>
#include <utility>

#include "fields3d/field_at_point.hpp"
#include "fields3d/mesh_method.hpp"
#include "fields3d/potential_at_point.hpp"

namespace tyx {

int NEWINT(double x) {
  const int i = static_cast<int>(x);
  return x < 0.0 ? i - 1 : i;
}

double MESH_V(FieldContext& ctx, const Vec3& point, std::span<double> charges, int n, const SymmetryIntegers& s,
              int iteration) {
  FieldRecords& rec = ctx.records;
  Vec3 p = point;
  double factor = 1.0;
  for (int a = 0; a < 3; ++a) {
    if (s[static_cast<std::size_t>(a)] != 0 && p[a] < 0.0) {
      p[a] = -p[a];
      factor *= s[static_cast<std::size_t>(a)];
    }
  }
  if (s[3] != 0 && p.x < p.y) {
    std::swap(p.x, p.y);
    factor *= s[3];
  }
  if (rec.sine_mesh_mode) {
    const double steady = CALC_V(ctx, p, n, rec.sine.steady, 0, 0);
    const double amplitude = CALC_V(ctx, p, n, rec.sine.amplitude, 0, 0);
    return factor * (steady + rec.sine.wave_factor * amplitude);
  }
  double V = CALC_V(ctx, p, n, charges, 0, 0) + rec.charge_options.potential_offset;
  if (iteration >= 1) V += ctx.services.spch_v(p, s);
  return factor * V;
}

Vec3 MESH_E(FieldContext& ctx, const Vec3& point, std::span<double> charges, int n, const SymmetryIntegers& s,
            int iteration) {
  FieldRecords& rec = ctx.records;
  Vec3 p = point;
  std::array<double, 3> sign{1.0, 1.0, 1.0};
  for (int a = 0; a < 3; ++a) {
    const double sa = s[static_cast<std::size_t>(a)];
    if (sa != 0.0 && p[a] < 0.0) {
      p[a] = -p[a];
      for (int b = 0; b < 3; ++b) sign[static_cast<std::size_t>(b)] *= b == a ? -sa : sa;
    }
  }
  bool exchanged = false;
  if (s[3] != 0 && p.x < p.y) {
    std::swap(p.x, p.y);
    exchanged = true;
  }
  Vec3 E;
  if (rec.sine_mesh_mode) {
    E = CALC_E(ctx, p, n, rec.sine.steady, iteration, 0, 0, 0) +
        rec.sine.wave_factor * CALC_E(ctx, p, n, rec.sine.amplitude, iteration, 0, 0, 0);
  } else {
    E = CALC_E(ctx, p, n, charges, iteration, 0, 0, 0);
    if (iteration >= 1) E += ctx.services.spch_e(p, s, iteration);
  }
  // As in the direct field: the exchange multiplies all three components
  // by s(4).
  if (exchanged) E = {s[3] * E.y, s[3] * E.x, s[3] * E.z};
  return {E.x * sign[0], E.y * sign[1], E.z * sign[2]};
}

}  // namespace tyx
