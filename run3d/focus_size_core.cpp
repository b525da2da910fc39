/*
 * Reduces the distances, penalties and weights of traced rays to one number for the size of a
 * focus, and computes a separate penalty for voltages beyond their limits. The given-centre and
 * the group calculation both stretch the distances, form pairs and pass them to one shared
 * measure. They differ in where the centre comes from and in how rays that missed the plane are
 * counted. No state is kept between calls; the group calculation hands its centroid out through a
 * callback.
 */
#include "run3d/focus_size_core.hpp"

#include <algorithm>
#include <cmath>

namespace tyx {

namespace {

struct FocusPair {
  double e;  // weighted distance
  double a;  // weighted penalty
  // Summed into the divisor for given centres; groups set it to 1 and divide by their ray count
  // instead.
  double w;
};

// The mean, rms or largest of the first `count` pairs, divided by `W`.
double focus_measure(const std::vector<FocusPair>& pairs, int count, char measure, double W) {
  double s1 = 0.0, s2 = 0.0;
  for (int i = 0; i < count; ++i) {
    const FocusPair& q = pairs[static_cast<std::size_t>(i)];
    if (measure == 'm') {
      s1 += q.a + q.e;
    } else if (measure == 'r') {
      // Only the distances are squared; the penalties are averaged separately and added outside
      // the root.
      s1 += q.e * q.e;
      s2 += q.a;
    } else {
      s1 = std::max(s1, q.a + q.e);
    }
  }
  if (measure == 'm') return s1 / W;
  if (measure == 'r') return std::sqrt(s1 / W) + s2 / W;
  return s1;
}

}  // namespace

double stretched_focus_distance(double d, double R, double f) {
  // With R = 2 and f = 3, d = 5 gives 2 + 3 * 3 = 11. Any d of 10 or more gives 2 + 8 * 3 = 26,
  // which equals the lost distance, so a reaching ray counts no more than a lost one when f is not
  // negative.
  double D = std::min(d, 5.0 * R);
  if (D > R) D = R + (D - R) * f;
  return D;
}

double lost_focus_distance(double R, double f) { return (1.0 + 4.0 * f) * R; }

double given_centre_size(const std::vector<FocusRay>& rays, const FocusSizeShape& shape) {
  const double R = shape.maximum_distance;
  const double f = shape.penalty_factor;
  const int n = static_cast<int>(rays.size());
  const int N = shape.rays_considered;
  std::vector<FocusPair> pairs(rays.size());
  for (std::size_t i = 0; i < rays.size(); ++i) {
    const FocusRay& r = rays[i];
    const double d = r.reached ? stretched_focus_distance(r.distance, R, f) : lost_focus_distance(R, f);
    pairs[i] = {r.weight * d, r.weight * r.penalty, r.weight};
  }
  // The N rays nearest their centres; a pair passes an earlier one only
  // when that one is strictly farther.
  if (n > N && shape.sort_nearest) {
    std::stable_sort(pairs.begin(), pairs.end(), [](const FocusPair& x, const FocusPair& y) { return x.e < y.e; });
  }
  // Without the sort these are the first N rays in list order, and the divisor sums the weights of
  // just the rays counted.
  const int count = std::min(N, n);
  double W = 0.0;
  for (int i = 0; i < count; ++i) W += pairs[static_cast<std::size_t>(i)].w;
  return focus_measure(pairs, count, shape.measure, W);
}

double group_centre_size(const std::vector<FocusRay>& rays, const FocusSizeShape& shape, int first, int last,
                         double angle_penalty,
                         const std::function<void(int, int, const std::array<double, 3>&)>& set_centre) {
  const double R = shape.maximum_distance;
  const double f = shape.penalty_factor;
  const int N = shape.rays_considered;
  const int n = static_cast<int>(rays.size());
  // The rays the group should supply. It stays the divisor even when fewer reach the plane: for
  // rays 1 to 5 with N = 4 and three reaching, q = 4 and k = 3, so one lost distance is added
  // below.
  const int q = std::min(last - first + 1, N);
  const double lost = lost_focus_distance(R, f);
  std::vector<int> taken;
  for (int i = first; i <= last && i <= n && static_cast<int>(taken.size()) < N; ++i)
    if (rays[static_cast<std::size_t>(i - 1)].reached) taken.push_back(i);
  const int k = static_cast<int>(taken.size());
  // Without a reaching ray there is no centroid to divide out, so the callback is not called and
  // the angle penalty is left out.
  if (k == 0) return lost * q;
  std::array<double, 3> c{0.0, 0.0, 0.0};
  for (int i : taken)
    for (std::size_t j = 0; j < 3; ++j) c[j] += rays[static_cast<std::size_t>(i - 1)].point[j];
  for (double& x : c) x /= k;
  set_centre(first, last, c);
  std::vector<FocusPair> pairs;
  pairs.reserve(taken.size());
  for (int i : taken) {
    const FocusRay& r = rays[static_cast<std::size_t>(i - 1)];
    const double dx = r.point[0] - c[0], dy = r.point[1] - c[1], dz = r.point[2] - c[2];
    pairs.push_back({stretched_focus_distance(std::sqrt(dx * dx + dy * dy + dz * dz), R, f), r.penalty, 1.0});
  }
  double size = focus_measure(pairs, k, shape.measure, static_cast<double>(q));
  if (k < q) size += lost * (q - k);
  return size + angle_penalty;
}

double voltage_limit_penalty(const OneBasedList<VoltageLimit>& limits, int limit_count, int variable_count,
                             const std::function<double(int)>& voltage) {
  double penalty = 0.0;
  for (int l = 1; l <= limit_count; ++l) {
    const VoltageLimit& limit = limits(l);
    // Positive e means a violated limit once a "lower" one has its sign turned. A lower limit of
    // 100 with 90 V gives e = 10; with penalty 2 and 4 variables the result is 20 / 4 = 5. The
    // variable count must not be zero.
    double e = voltage(static_cast<int>(limit.voltage)) - limit.limit;
    if (limit.kind == "lower") e = -e;
    if (e > 0.0) penalty += limit.penalty * e;
  }
  return penalty / variable_count;
}

}  // namespace tyx
