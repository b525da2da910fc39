// The back half of the size of focus, as both programs compute it once the
// rays' distances, angle penalties and weights are known: the stretch of
// distances beyond the maximum distance R by the penalty factor f up to 5R
// (a ray that missed the focus plane counts (4f + 1) R), the N rays nearest
// their centres (a stable sort, unless current weights are used), the mean,
// rms or largest distance, the centroid groups, and the voltage limits.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "records3d/one_based.hpp"
#include "records3d/ray_option_records.hpp"

namespace tyx {

// One traced ray: whether it reached the focus plane, its point there (mm;
// the unused coordinate 0 in tyx2d), its distance from its given centre
// (mm, for given centres), its angle penalty and its weight.
struct FocusRay {
  bool reached = false;
  std::array<double, 3> point{};
  double distance = 0.0;
  double penalty = 0.0;
  double weight = 1.0;
};

// R, f, the number N of rays that count, the measure ('m' mean, 'r' rms,
// other letters the largest) and whether the nearest N may be sorted out.
struct FocusSizeShape {
  double maximum_distance = 0.0;
  double penalty_factor = 0.0;
  int rays_considered = 0;
  char measure = ' ';
  bool sort_nearest = true;
};

// The distance d capped at 5R and stretched by f beyond R.
double stretched_focus_distance(double d, double R, double f);
// The size counted for a ray that missed the plane: (4f + 1) R.
double lost_focus_distance(double R, double f);

// Given centres: rays 1..n as `rays[0..n-1]`.
double given_centre_size(const std::vector<FocusRay>& rays, const FocusSizeShape& shape);

// Centroid centres, one group of rays first..last (1-based) at a time: the
// centroid of the first N rays of the group that reached the plane is
// handed to `set_centre` for the whole group; `angle_penalty` (4 w A, 0
// without the angle limit) is added for a group with a reaching ray.
double group_centre_size(const std::vector<FocusRay>& rays, const FocusSizeShape& shape, int first, int last,
                         double angle_penalty,
                         const std::function<void(int first, int last, const std::array<double, 3>&)>& set_centre);

// The penalty of the voltage limits, divided by the number of variables:
// for each limit the excess of V(number) over an upper limit, or its
// shortfall below a "lower" one, times the limit's weight.
double voltage_limit_penalty(const OneBasedList<VoltageLimit>& limits, int limit_count, int variable_count,
                             const std::function<double(int number)>& voltage);

}  // namespace tyx
