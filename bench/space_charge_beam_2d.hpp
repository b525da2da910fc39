// The beam of the 2D space-charge benchmarks: 1000 rays of 40 steps in a
// beam of radius 3 along z from 0 to 60 (a slowly widening, slightly
// converging bundle), deposited as 40000 tubes of thickness 0.1 or as cells
// of side 0.1, in either symmetry; and points inside and beside it.
#pragma once

#include <cmath>
#include <vector>

#include "common/session.hpp"
#include "run2d/space_charge_deposit_2d.hpp"

namespace tyx::bench2d {

using namespace tyx::run2d;

struct Beam2d {
  char kind;
  bool tubes;
  SpaceChargeState2d sc;
  SpaceChargeKernels2d kernels;
  std::vector<StoredRayPoint> points;
  std::vector<int> ends;

  Beam2d(char geometry_kind, bool use_tubes, double e = 3.0e-4) : kind(geometry_kind), tubes(use_tubes) {
    const int rays = 1000, steps = 40;
    for (int i = 0; i < rays; ++i) {
      // Radii at equal areas (rotational) or equal widths (planar), two
      // slopes a ray.
      const double f = (i + 0.5) / rays;
      const double r0 = kind == 'c' ? 3.0 * std::sqrt(f) : 3.0 * (2.0 * f - 1.0);
      const double slope = 0.01 * std::sin(7.0 * i);
      for (int j = 0; j <= steps; ++j) {
        const double z = 60.0 * j / steps;
        points.push_back({r0 * (1.0 + 0.002 * z) + slope * z, z, 1.0e-6 * z, 0.0});
      }
      ends.push_back(static_cast<int>(points.size()));
    }
    sc.mesh.spacing = 0.1;
    set_kernel_constants(kind, sc.mesh, sc.run);
    kernels.geometry_kind = kind;
    kernels.thresholds = fields2d::accuracy_thresholds(e, 1.0e-7);
    kernels.kernel_quarter_sq = sc.run.kernel_quarter_sq;
    kernels.kernel_fourth_power = sc.run.kernel_fourth_power;
    kernels.system_size = 700.0;
    kernels.planar_constant = 2.0 * std::log(2.0 * kernels.system_size);
    kernels.rod_radius_sq = sc.mesh.effective_radius_sq;
    kernels.log_rod_radius_sq = sc.mesh.log_effective_radius_sq;
    sc.mesh.origin = {-1.0e-7, -1.0e-7};
    RayDeposit2d d;
    d.points = points;
    d.ends = ends;
    d.ray_count = rays;
    d.use_tubes = tubes;
    d.tubes.geometry_kind = kind;
    d.tubes.inaccuracy = e / 3.0;
    d.current = [](int) { return -0.01; };
    Session session;
    DepositPieces2d pieces;
    deposit_rays_2d(session, sc, d, pieces);
  }

  SpaceChargeSum2d sum() const { return {kernels, sc.mesh, sc.run, sc.tubes, tubes, 1, 1}; }

  // Points inside the beam, at its edge and beside it.
  static std::vector<Point2> field_points() {
    std::vector<Point2> p;
    for (int k = 0; k < 64; ++k) p.push_back({0.05 + 4.5 * ((k * 37) % 64) / 64.0, 1.0 + 58.0 * k / 64.0});
    return p;
  }
};

}  // namespace tyx::bench2d
