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
#include "run3d/input_lines.hpp"
#include "run3d/run_loop.hpp"

namespace tyx {

namespace {

struct Pair {
  double e;
  double a;
};

}  // namespace

double SIZE_FOCUS(Session& session, Run3DState& state, int& call_count) {
  FocusSettings& f = state.focus;
  const RayPassState& p = state.pass;
  const int n = p.deposit_ray_count;
  const int N = f.rays_considered;
  const double R = f.maximum_distance;
  const double P = f.penalty_factor;
  const double lost = (1.0 + 4.0 * P) * R;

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
  const auto scaled = [&](double d) {
    double D = std::min(d, 5.0 * R);
    if (D > R) D = R + (D - R) * P;
    return D;
  };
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

  const char measure = f.size_measure;
  double size = 0.0;
  if (f.centre_kind == 's' || f.centre_kind == 'S') {
    std::vector<Pair> pairs(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
      const double wi = w[static_cast<std::size_t>(i)];
      const double e = arrived(i) ? wi * scaled(centre_distance(i)) : wi * lost;
      pairs[static_cast<std::size_t>(i - 1)] = {e, wi * a[static_cast<std::size_t>(i)]};
    }
    // The N rays nearest their centres; a pair passes an earlier one only
    // when that one is strictly farther.
    if (n > N && f.current_weighting == 0) {
      std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.e < y.e; });
    }
    double W = 0.0, s1 = 0.0, s2 = 0.0;
    for (int i = 1; i <= N; ++i) {
      const Pair& q = pairs[static_cast<std::size_t>(i - 1)];
      W += w[static_cast<std::size_t>(i)];
      if (measure == 'm') {
        s1 += q.a + q.e;
      } else if (measure == 'r') {
        s1 += q.e * q.e;
        s2 += q.a;
      } else {
        s1 = std::max(s1, q.a + q.e);
      }
    }
    if (measure == 'm') {
      size = s1 / W;
    } else if (measure == 'r') {
      size = std::sqrt(s1 / W) + s2 / W;
    } else {
      size = s1;
    }
  } else {
    if (f.centre_kind == 'f') {
      f.group_count = 1;
      f.group_first(1) = 1;
      f.group_last(1) = n;
    }
    for (int g = 1; g <= f.group_count; ++g) {
      const int first = f.group_first(g);
      const int last = f.group_last(g);
      const int q = std::min(last - first + 1, N);
      std::vector<int> taken;
      for (int i = first; i <= last && static_cast<int>(taken.size()) < N; ++i)
        if (arrived(i)) taken.push_back(i);
      const int k = static_cast<int>(taken.size());
      if (k == 0) {
        size += lost * q;
        continue;
      }
      double cx = 0.0, cy = 0.0, cz = 0.0;
      for (int i : taken) {
        cx += p.final_ray_values(1, i);
        cy += p.final_ray_values(2, i);
        cz += p.final_ray_values(3, i);
      }
      cx /= k;
      cy /= k;
      cz /= k;
      for (int i = first; i <= last; ++i) {
        f.focus_centres(1, i) = cx;
        f.focus_centres(2, i) = cy;
        f.focus_centres(3, i) = cz;
      }
      double s1 = 0.0, s2 = 0.0;
      for (int i : taken) {
        const double d = scaled(distance(i, cx, cy, cz));
        const double ai = a[static_cast<std::size_t>(i)];
        if (measure == 'm') {
          s1 += ai + d;
        } else if (measure == 'r') {
          s1 += d * d;
          s2 += ai;
        } else {
          s1 = std::max(s1, ai + d);
        }
      }
      if (measure == 'm') {
        size += s1 / q;
      } else if (measure == 'r') {
        size += std::sqrt(s1 / q) + s2 / q;
      } else {
        size += s1;
      }
      if (k < q) size += lost * (q - k);
      if (f.angle_limit_count > 0) size += F * L * 4.0;
    }
  }

  // Voltage limits.
  if (f.voltage_limit_count > 0) {
    double penalty = 0.0;
    for (int l = 1; l <= f.voltage_limit_count; ++l) {
      const VoltageLimit& limit = f.voltage_limits(l);
      const int number = static_cast<int>(limit.voltage);
      double e = state.voltages.voltage(number) - limit.limit;
      if (limit.kind == "lower") e = -e;
      if (e > 0.0) penalty += limit.penalty * e;
    }
    penalty /= f.variable_count;
    size += penalty;
    if (std::abs(penalty) > 1.0e-10) state.values.constraints_exceeded = 1;
  }
  return size;
}

}  // namespace tyx
