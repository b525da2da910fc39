// What the ray tracer keeps of the traced rays for the plots: the stored
// points of every ray, and the first test plane with the points where the
// rays crossed it. Header-only: the tracer writes them while it traces (or
// the run reads them with previously calculated rays); the final projection
// view, the 3D view and the beam-radius output read them after the run.
//
// Points are records of 7 reals numbered from 1 (x, y, z in mm, the time t
// in ms, whose magnitude grows along a ray, and vx, vy, vz). The points of
// ray r run from the last point of ray r - 1 plus one to the last point of
// ray r; a ray without points has the same last point as the ray before.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace tyx {

namespace ray_point {
inline constexpr int values = 7;
inline constexpr int x = 1;
inline constexpr int y = 2;
inline constexpr int z = 3;
inline constexpr int t = 4;
inline constexpr int vx = 5;
inline constexpr int vy = 6;
inline constexpr int vz = 7;
}  // namespace ray_point

struct RayStartData {
  std::vector<double> points;   // 7 reals per stored point, in ray order
  int ray_count = 0;            // rays stored
  std::vector<int> last_point;  // per ray r (index r - 1): its last point, from 1

  // Value k (1..7) of point p (from 1).
  double value(int p, int k) const {
    return points[static_cast<std::size_t>(p - 1) * ray_point::values + static_cast<std::size_t>(k - 1)];
  }
  int point_count() const { return static_cast<int>(points.size() / ray_point::values); }
  int first_point_of(int r) const { return r == 1 ? 1 : last_point[static_cast<std::size_t>(r - 2)] + 1; }
  int last_point_of(int r) const { return last_point[static_cast<std::size_t>(r - 1)]; }

  void clear() {
    points.clear();
    last_point.clear();
    ray_count = 0;
  }
  // Stores the next point of the ray being traced.
  void add_point(const std::array<double, ray_point::values>& p) { points.insert(points.end(), p.begin(), p.end()); }
  // Ends the ray being traced at the last point stored.
  void end_ray() {
    last_point.push_back(point_count());
    ++ray_count;
  }
};

// The first test plane of the run: its four corners (x, y, z in mm) and the
// points where rays crossed it, 7 reals per point (x, y, z first).
struct TestPlaneCrossings {
  std::array<std::array<double, 3>, 4> corners{};
  std::vector<double> points;

  int crossing_count() const { return static_cast<int>(points.size() / ray_point::values); }
  // Value k (1..7) of crossing point p (from 1).
  double value(int p, int k) const {
    return points[static_cast<std::size_t>(p - 1) * ray_point::values + static_cast<std::size_t>(k - 1)];
  }
  void clear() {
    corners = {};
    points.clear();
  }
};

}  // namespace tyx
