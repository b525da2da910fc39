// The size of focus of a traced run: how far the final points of the rays
// lie from their centre of focus (one given point, a given point per group
// of rays, or the centroid of each group), as the mean, rms or largest
// distance, optionally weighted by the ray currents. Distances beyond the
// maximum distance R count with the penalty factor P, up to 5R, so that a
// lost ray counts (1 + 4P) R; final directions beyond an angle limit and
// voltages beyond their limits add penalties. The alternative objective is
// minus the current within a radius of a given centre.
#include <algorithm>
#include <cmath>
#include <vector>

#include "common/fortran_format.hpp"
#include "run3d/focus_size_core.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/run_loop.hpp"

namespace tyx {

double SIZE_FOCUS(Session& session, Run3DState& state, int& call_count) {
  FocusSettings& f = state.focus;
  const RayPassState& p = state.pass;
  const int n = p.deposit_ray_count;
  const int N = f.rays_considered;
  const double R = f.maximum_distance;
  const double P = f.penalty_factor;

  call_count += 1;
  if (n < N) {
    stop_with_message(session, state,
                      fio::write("('Requested number of rays to be included in'/"
                                 "'the optimisation of the focus is ',I5/"
                                 "'which is larger than the total available number ',I5)",
                                 N, n));
  }
  if (f.maximise_current != 0 && f.centre_kind != 's') {
    stop_with_message(session, state,
                      "The option to maximise the current within a given radius\n"
                      "can only be used with a fixed focus.\n"
                      "Search for \"focus...\" in the Help file.");
  }

  const auto arrived = [&](int i) { return p.final_ray_values(1, i) < 1.0e8; };
  const auto distance = [&](int i, double cx, double cy, double cz) {
    const double dx = p.final_ray_values(1, i) - cx;
    const double dy = p.final_ray_values(2, i) - cy;
    const double dz = p.final_ray_values(3, i) - cz;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  };
  const auto centre_distance = [&](int i) {
    return distance(i, f.focus_centres(1, i), f.focus_centres(2, i), f.focus_centres(3, i));
  };

  // Ray weights.
  std::vector<double> w(static_cast<std::size_t>(std::max(n, 0)) + 1, 1.0);
  if (f.current_weighting != 0 || f.maximise_current != 0) {
    const int plane = state.cathode.cathode_kind[cathode::active] != 0 ? 2 : 1;
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) {
      w[static_cast<std::size_t>(i)] = std::abs(state.test_planes.focus_plane_currents(plane, i));
      sum += w[static_cast<std::size_t>(i)];
    }
    if (call_count == 1 && std::abs(sum) < 1.0e-20) {
      stop_with_message(session, state,
                        "It seems that the currents are zero, so therefore\n"
                        "the options to maximise the current within a given radius\n"
                        "or to use the currents as weighting factors cannot be used.\n"
                        "Search for \"focus...\" in the Help file.");
    }
  }
  state.values.constraints_exceeded = 0;

  // Angle penalties, from the direction of each ray's final velocity.
  std::vector<double> a(w.size(), 0.0);
  const double L = std::abs(f.angle_limit);
  const double F = f.angle_factor;
  if (f.angle_limit_count > 0) {
    for (int i = 1; i <= n; ++i) {
      double& ai = a[static_cast<std::size_t>(i)];
      if (!arrived(i)) {
        ai = F * L * 4.0;
      } else {
        const double vx = p.final_ray_values(4, i), vy = p.final_ray_values(5, i), vz = p.final_ray_values(6, i);
        const double speed = std::sqrt(vx * vx + vy * vy + vz * vz);
        const double dot = speed > 0.0 ? (vx * f.angle_direction[0] + vy * f.angle_direction[1] +
                                          vz * f.angle_direction[2]) / speed
                                       : 0.0;
        const double c = std::abs(dot);
        const double angle = c <= 1.0 ? std::acos(c) : 1.57;
        ai = angle > L ? (angle - L) * F : 0.0;
      }
      if (std::abs(ai) > 1.0e-10) state.values.constraints_exceeded = 1;
    }
  }

  // Maximise the current within r1, graded out to r2.
  if (f.maximise_current != 0) {
    const double r1 = f.acceptance_radius;
    const double r2 = f.grading_radius;
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) {
      if (!arrived(i)) continue;
      const double d = centre_distance(i);
      const double wi = w[static_cast<std::size_t>(i)];
      if (d <= r1) {
        sum += wi;
      } else if (d < r2 && std::abs(r2 - r1) > 1.0e-4 * r1 && r2 > r1) {
        sum += wi * (r2 - d) / (r2 - r1);
      }
    }
    return -std::abs(sum);
  }

  if (f.current_weighting != 0) {
    double sum = 0.0;
    for (int i = 1; i <= N; ++i) sum += w[static_cast<std::size_t>(i)];
    if (std::abs(sum) < 1.0e-10) {
      f.current_weighting = 0;
      std::fill(w.begin(), w.end(), 1.0);
    }
  }

  std::vector<FocusRay> rays(static_cast<std::size_t>(std::max(n, 0)));
  for (int i = 1; i <= n; ++i) {
    FocusRay& r = rays[static_cast<std::size_t>(i - 1)];
    r.reached = arrived(i);
    r.point = {p.final_ray_values(1, i), p.final_ray_values(2, i), p.final_ray_values(3, i)};
    r.penalty = a[static_cast<std::size_t>(i)];
    r.weight = w[static_cast<std::size_t>(i)];
  }
  const FocusSizeShape shape{R, P, N, f.size_measure, f.current_weighting == 0};
  double size = 0.0;
  if (f.centre_kind == 's' || f.centre_kind == 'S') {
    for (int i = 1; i <= n; ++i) rays[static_cast<std::size_t>(i - 1)].distance = centre_distance(i);
    size = given_centre_size(rays, shape);
  } else {
    if (f.centre_kind == 'f') {
      f.group_count = 1;
      f.group_first(1) = 1;
      f.group_last(1) = n;
    }
    const double angle_penalty = f.angle_limit_count > 0 ? F * L * 4.0 : 0.0;
    const auto set_centre = [&](int first, int last, const std::array<double, 3>& c) {
      for (int i = first; i <= last; ++i)
        for (int k = 1; k <= 3; ++k) f.focus_centres(k, i) = c[static_cast<std::size_t>(k - 1)];
    };
    for (int g = 1; g <= f.group_count; ++g)
      size += group_centre_size(rays, shape, f.group_first(g), f.group_last(g), angle_penalty, set_centre);
  }

  // Voltage limits.
  if (f.voltage_limit_count > 0) {
    const double penalty = voltage_limit_penalty(f.voltage_limits, f.voltage_limit_count, f.variable_count,
                                                 [&](int k) { return state.voltages.voltage(k); });
    size += penalty;
    if (std::abs(penalty) > 1.0e-10) state.values.constraints_exceeded = 1;
  }
  return size;
}

}  // namespace tyx
