// The charge of the outer virtual cathode segments that one ray crosses.
#include "spacecharge3d/virtual_cathode_charge.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/whole_numbers.hpp"

namespace tyx {

namespace {

using Point = std::array<double, ray_point::values>;

Point stored_point(const RayStartData& store, int p) {
  Point out{};
  for (int k = 1; k <= ray_point::values; ++k) out[static_cast<std::size_t>(k - 1)] = store.value(p, k);
  return out;
}

Vec3 position(const Point& p) { return {p[0], p[1], p[2]}; }

struct Crossing {
  int segment = 0;
  int found = 0;  // order of finding
  Point point{};  // x, y, z, t, vx, vy, vz at the crossing
};

}  // namespace

void ADD_VIRTUAL_SPCH(VirtualCathodeRecords& r, int segment_count, int first_point, int last_point, int& end_point,
                      std::span<double> virtual_charges, double ray_current, double& charge_sum,
                      Point& saved_point) {
  const RayStartData& store = r.points;
  const CathodeData& c = r.cathode;
  if (first_point >= last_point) {
    saved_point = stored_point(store, first_point);
    return;
  }

  // 2. The part of the ray within the cathode region: from its last point
  // inside the inner boundary F to its first point beyond the outer one L.
  const Vec3 P{c.reference_point[0], c.reference_point[1], c.reference_point[2]};
  const double R_in = c.inner_distance + c.reference_distance;
  const double R_out = c.outer_distance + c.reference_distance;
  int F = first_point;
  int L = last_point;
  end_point = last_point;
  for (int k = first_point; k <= last_point; ++k) {
    const double D = distance(position(stored_point(store, k)), P);
    if (D > R_out) {
      if (k == first_point) {
        end_point = first_point;
        saved_point = stored_point(store, first_point);
        return;
      }
      L = k;
      end_point = k;
      break;
    }
    if (D < R_in) {
      if (k == last_point) {
        end_point = last_point;
        saved_point = stored_point(store, last_point);
        return;
      }
      F = k;
    }
  }
  if (F == L) {
    saved_point = stored_point(store, F);
    return;
  }

  // 3. The crossings of the straight steps with the outer virtual segments.
  std::vector<Crossing> crossings;
  for (int k = F; k < L; ++k) {
    const Point a = stored_point(store, k);
    const Point b = stored_point(store, k + 1);
    for (int j = 1; j <= c.cathode_segment_count; ++j) {
      for (int m = 1; m <= c.outer_point_count; ++m) {
        const int v = segment_count + (j - 1) * c.interpolation_points + c.inner_point_count + m;
        const SegmentRecord& s = r.segments[v];
        const int type = whole(s(seg::type_code));
        SegmentCorners corners;
        corners.corner_count = type == 4 || type == 5 ? 4 : 3;
        corners.corner[0] = s.vec(seg::corner1);
        corners.corner[1] = s.vec(seg::corner2);
        corners.corner[2] = s.vec(seg::corner3);
        corners.corner[3] = s.vec(seg::corner4);
        const Vec3 normal = s.vec(seg::normal);
        const SegmentHit hit = r.hit_segment(corners, normal, s(seg::radius) * 0.0001, dot(corners.corner[0], normal),
                                             whole(s(seg::projection_axis1)), whole(s(seg::projection_axis2)),
                                             position(a), position(b), 2);
        if (hit.hit != 1) continue;
        Crossing x;
        x.segment = v;
        x.found = static_cast<int>(crossings.size());
        for (std::size_t e = 0; e < x.point.size(); ++e) x.point[e] = a[e] + (b[e] - a[e]) * hit.fraction;
        crossings.push_back(x);
      }
    }
  }

  // 4. No crossing: the deposition starts from the last point inside.
  if (crossings.empty()) {
    end_point = F;
    saved_point = stored_point(store, F);
    return;
  }

  // 5. In time order; of equal times the one found later first.
  constexpr std::size_t t = ray_point::t - 1;
  std::sort(crossings.begin(), crossings.end(), [](const Crossing& x, const Crossing& y) {
    if (x.point[t] != y.point[t]) return x.point[t] < y.point[t];
    return x.found > y.found;
  });

  // 6. Crossings at or beyond the outer boundary do not count.
  while (!crossings.empty() && distance(position(crossings.back().point), P) >= R_out) {
    crossings.pop_back();
    L = L - 1;
    end_point = L;
  }
  if (crossings.empty()) {
    end_point = F;
    saved_point = stored_point(store, F);
    return;
  }

  // 7. Each segment gets the ray's charge of half the time to its
  // neighbouring crossings; the first also the time from point F.
  const double I = ray_current;
  const double tF = store.value(F, ray_point::t);
  auto charge = [&](int v) -> double& { return virtual_charges[static_cast<std::size_t>(v - 1)]; };
  charge(crossings.front().segment) += 0.001 * (crossings.front().point[t] - tF) * I;
  for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
    const double q = 0.0005 * (crossings[k + 1].point[t] - crossings[k].point[t]) * I;
    charge(crossings[k].segment) += q;
    charge(crossings[k + 1].segment) += q;
  }
  charge_sum += 0.001 * (crossings.back().point[t] - tF) * I;

  // 8. The deposition continues from the last crossing.
  saved_point = stored_point(store, end_point);
  const std::size_t at = static_cast<std::size_t>(end_point - 1) * ray_point::values;
  for (std::size_t e = 0; e < crossings.back().point.size(); ++e) r.points.points[at + e] = crossings.back().point[e];
}

}  // namespace tyx
