// The charge of the outer virtual cathode segments that one 2D ray crosses.
#include "run2d/cathode_virtual_2d.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tyx::run2d {

namespace el = geometry2d::el;

namespace {

struct VirtualCrossing {
  int segment = 0;
  int found = 0;                 // order of finding
  std::array<double, 3> point{};  // r, z, time at the crossing
};

}  // namespace

void ADD_VIRTUAL_SPCH(VirtualChargeRecords2D& r, int segment_count, int first, int last, int& new_first,
                      std::span<double> charges, double current, double& ray_total,
                      std::array<double, 3>& saved_point) {
  const CathodeData& c = r.cathode;
  auto point = [&](int p) -> std::array<double, 4>& { return r.points[static_cast<std::size_t>(p - 1)]; };
  auto save = [&](int p) { saved_point = {point(p)[0], point(p)[1], point(p)[2]}; };
  const double Q0 = c.reference_point[0];
  const double Q1 = c.reference_point[1];
  auto distance = [&](double x, double z) { return std::hypot(x - Q0, z - Q1); };
  const double R_in = c.nearest_midpoint_distance + c.start_distance;
  const double R_out = c.nearest_midpoint_distance + c.cathode_depth;

  // 1. The part of the ray within the cathode region: from its last point
  // inside the inner boundary (lo) to its first point beyond the outer one.
  int lo = first;
  int hi = last;
  new_first = last;
  for (int j = first; j <= last; ++j) {
    const double D = distance(point(j)[0], point(j)[1]);
    if (D > R_out) {
      if (j == first) {
        new_first = first;
        save(first);
        return;
      }
      hi = j;
      new_first = j;
      break;
    }
    if (D < R_in) {
      if (j == last) {
        new_first = last;
        save(last);
        return;
      }
      lo = j;
    }
  }
  // 2.
  if (lo == hi) {
    save(lo);
    return;
  }

  // 3. The crossings of the steps with the outer virtual segments.
  std::vector<VirtualCrossing> hits;
  for (int j = lo; j < hi; ++j) {
    const double P1[2] = {point(j)[0], point(j)[1]};
    const double P2[2] = {point(j + 1)[0], point(j + 1)[1]};
    const double L = std::hypot(P2[0] - P1[0], P2[1] - P1[1]);
    for (int a = 1; a <= c.cathode_segments; ++a) {
      for (int b = 1; b <= c.outer_points; ++b) {
        const int s = segment_count + c.inner_points + (a - 1) * c.interpolation_points + b;
        const geometry2d::SegmentRecord& v = r.segments[s];
        const double S1[2] = {v(el::first_end), v(el::first_end + 1)};
        const double S2[2] = {v(el::second_end), v(el::second_end + 1)};
        double fraction = 0.0;
        int hit = 0;
        r.hit_segment(P1, P2, S1, S2, L, v(el::length), fraction, hit);
        if (hit != 1) continue;
        VirtualCrossing x;
        x.segment = s;
        x.found = static_cast<int>(hits.size());
        for (std::size_t e = 0; e < 3; ++e) x.point[e] = point(j)[e] + (point(j + 1)[e] - point(j)[e]) * fraction;
        hits.push_back(x);
      }
    }
  }
  // 4. No crossing: the ray is deposited as it stands.
  if (hits.empty()) {
    new_first = first;
    save(first);
    return;
  }
  // 5. In time order; of equal times the one found later first.
  std::sort(hits.begin(), hits.end(), [](const VirtualCrossing& x, const VirtualCrossing& y) {
    if (x.point[2] != y.point[2]) return x.point[2] < y.point[2];
    return x.found > y.found;
  });
  // 6. Crossings beyond the outer boundary do not count; the point from
  // which the deposit continues moves back with each, but never before lo
  // (points before it belong to the cathode region or to the previous ray).
  while (!hits.empty() && distance(hits.back().point[0], hits.back().point[1]) > R_out) {
    hits.pop_back();
    --new_first;
  }
  new_first = std::clamp(new_first, lo, last);
  // 7.
  if (hits.empty()) {
    new_first = lo;
    save(lo);
    return;
  }
  // 8. Each segment gets the ray's charge of half the time to its
  // neighbouring crossings; the first also the time from point lo.
  const double I = current;
  const double t_lo = point(lo)[2];
  auto charge = [&](int s) -> double& { return charges[static_cast<std::size_t>(s - 1)]; };
  charge(hits.front().segment) += 0.001 * (hits.front().point[2] - t_lo) * I;
  for (std::size_t k = 0; k + 1 < hits.size(); ++k) {
    const double q = 0.0005 * (hits[k + 1].point[2] - hits[k].point[2]) * I;
    charge(hits[k].segment) += q;
    charge(hits[k + 1].segment) += q;
  }
  save(new_first);
  for (std::size_t e = 0; e < 3; ++e) point(new_first)[e] = hits.back().point[e];
  ray_total += 0.001 * (hits.back().point[2] - t_lo) * I;
}

}  // namespace tyx::run2d
