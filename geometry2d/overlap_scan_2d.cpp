// The scans of the overlap test and of the mirrored-segment check.
//
// The overlap scan takes, for i = 1 to n, each reflection image of segment
// i against the segments j = i to n (not the unreflected image against
// itself). A pair can give a finding only when its mid-points are close: the
// pair test needs them within 0.99 of the mean length in each coordinate
// (so within 0.7 (la + lb)), and a nearness finding needs the distance d
// below 0.999 nf L log10(L / l) <= 0.999 nf G (la + lb), G the largest
// log10(L / l) of the system. A ball about every mid-point with the larger
// of these reaches times its segment's length therefore overlaps the ball
// of every partner that matters; the tree hands those partners over, and
// they are examined in the order of the pairwise scan.
#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "common/whole_numbers.hpp"
#include "geometry2d/segment_checks_2d.hpp"
#include "geometry3d/ball_tree.hpp"

namespace tyx::geometry2d {

namespace {

struct ScanSegment {
  double r1 = 0.0, z1 = 0.0, r2 = 0.0, z2 = 0.0;
  double length = 0.0;
  int electrode = 0;
  int type = 0;
};

struct ScanImage {
  double sr = 1.0;
  double sz = 1.0;
};

std::vector<ScanSegment> scan_table(const SegmentTable& segments, int n) {
  std::vector<ScanSegment> rows;
  rows.reserve(static_cast<std::size_t>(std::max(n, 0)));
  for (int i = 1; i <= n; ++i) {
    const SegmentRecord& r = segments[i];
    rows.push_back({r(el::first_end), r(el::first_end + 1), r(el::second_end), r(el::second_end + 1), r(el::length),
                    whole(r(el::position)), whole(r(el::type_code))});
  }
  return rows;
}

// The images in the order of the scans: r (x) outer, z inner; image 0 is the
// segment itself.
std::vector<ScanImage> scan_images(const std::array<int, 2>& count) {
  std::vector<ScanImage> out;
  for (int ir = 0; ir < count[0]; ++ir)
    for (int iz = 0; iz < count[1]; ++iz) out.push_back({ir == 0 ? 1.0 : -1.0, iz == 0 ? 1.0 : -1.0});
  return out;
}

ScanSegment reflected_image(const ScanSegment& s, const ScanImage& m) {
  ScanSegment out = s;
  out.r1 *= m.sr;
  out.r2 *= m.sr;
  out.z1 *= m.sz;
  out.z2 *= m.sz;
  return out;
}

Vec3 mid_point_of(const ScanSegment& s) { return {0.5 * (s.r1 + s.r2), 0.5 * (s.z1 + s.z2), 0.0}; }

struct OverlapScanState {
  const std::vector<ScanSegment>& rows;
  const OverlapScan2d& scan;
  double worst = 0.0;
  OverlapFindings2d findings;
};

// The pair test of image a of segment i against segment j and, when it finds
// nothing, the nearness test. True at a crossing or too-close pair.
bool examine_overlap_pair(OverlapScanState& st, int i, const ScanSegment& a, int j) {
  const ScanSegment& b = st.rows[static_cast<std::size_t>(j - 1)];
  int crossing = 0;
  int near = 0;
  HIT_SEGMENT2(a.r1, a.z1, a.r2, a.z2, b.r1, b.z1, b.r2, b.z2, a.length, b.length, crossing, near);
  if (crossing != 0 || near != 0) {
    OverlapFindings2d& f = st.findings;
    f.i = i;
    f.j = j;
    f.near = near != 0;
    f.image_ends = {a.r1, a.z1, a.r2, a.z2};
    return true;
  }
  if (st.scan.nearness_test == 0 || a.electrode == b.electrode || a.length == b.length) return false;
  const Vec3 ma = mid_point_of(a);
  const Vec3 mb = mid_point_of(b);
  const double d = std::hypot(ma.x - mb.x, ma.y - mb.y);
  const bool i_larger = a.length > b.length;
  const double L = i_larger ? a.length : b.length;
  const double l = i_larger ? b.length : a.length;
  const double g = std::log10(L / l);
  const double x = (d / L) / g;
  if (!(x < st.worst)) return false;
  OverlapFindings2d& f = st.findings;
  st.worst = x;
  f.near_count += 1;
  f.change_factor = std::max(st.scan.nearness_factor * g / (d / L), 1.05);
  f.large = i_larger ? i : j;
  f.small = i_larger ? j : i;
  f.large_electrode = i_larger ? a.electrode : b.electrode;
  f.small_electrode = i_larger ? b.electrode : a.electrode;
  f.large_length = L;
  f.small_length = l;
  f.distance = d;
  return false;
}

bool usable_for_tree(const std::vector<ScanSegment>& rows) {
  for (const ScanSegment& s : rows) {
    if (!(s.length > 0.0) || !std::isfinite(s.length)) return false;
    if (!std::isfinite(s.r1) || !std::isfinite(s.z1) || !std::isfinite(s.r2) || !std::isfinite(s.z2)) return false;
  }
  return true;
}

// Of the pair test: mid-points within 0.99 m in each coordinate lie within
// 0.99 sqrt(2) / 2 (la + lb) of each other.
constexpr double hit_reach = 0.71;
constexpr double reach_widening = 1.0 + 1e-7;  // for the rounding of the bounds

// The segments j >= run start ... of one type after i: the last j of the run
// of equal integer types that begins at i.
std::vector<int> type_run_ends(const std::vector<ScanSegment>& rows) {
  const int n = static_cast<int>(rows.size());
  std::vector<int> last(static_cast<std::size_t>(n));
  for (int i = n; i >= 1; --i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    const bool continues = i < n && rows[k + 1].type == rows[k].type;
    last[k] = continues ? last[k + 1] : i;
  }
  return last;
}

bool ends_coincide(const ScanSegment& a, const ScanSegment& b, double tolerance) {
  return std::fabs(a.r1 - b.r1) <= tolerance && std::fabs(a.z1 - b.z1) <= tolerance &&
         std::fabs(a.r2 - b.r2) <= tolerance && std::fabs(a.z2 - b.z2) <= tolerance;
}

}  // namespace

OverlapFindings2d find_overlaps_2d_pairwise(const SegmentTable& segments, int n, const OverlapScan2d& scan) {
  const std::vector<ScanSegment> rows = scan_table(segments, n);
  const std::vector<ScanImage> images = scan_images(scan.image_count);
  OverlapScanState st{rows, scan, 0.999 * scan.nearness_factor, {}};
  for (int i = 1; i <= n; ++i) {
    for (std::size_t m = 0; m < images.size(); ++m) {
      const ScanSegment a = reflected_image(rows[static_cast<std::size_t>(i - 1)], images[m]);
      for (int j = m == 0 ? i + 1 : i; j <= n; ++j) {
        if (examine_overlap_pair(st, i, a, j)) return st.findings;
      }
    }
  }
  return st.findings;
}

OverlapFindings2d find_overlaps_2d(const SegmentTable& segments, int n, const OverlapScan2d& scan,
                                   const std::function<void(int)>& segment_done) {
  const std::vector<ScanSegment> rows = scan_table(segments, n);
  if (!usable_for_tree(rows)) {
    OverlapFindings2d f = find_overlaps_2d_pairwise(segments, n, scan);
    if (segment_done) segment_done(n);
    return f;
  }
  const std::vector<ScanImage> images = scan_images(scan.image_count);
  OverlapScanState st{rows, scan, 0.999 * scan.nearness_factor, {}};

  double shortest = std::numeric_limits<double>::max();
  double longest = 0.0;
  for (const ScanSegment& s : rows) {
    shortest = std::min(shortest, s.length);
    longest = std::max(longest, s.length);
  }
  const double G = longest > shortest ? std::log10(longest / shortest) : 0.0;
  const double near_reach = scan.nearness_test != 0 ? 0.999 * scan.nearness_factor * G : 0.0;
  const double reach = std::max(hit_reach, near_reach) * reach_widening;

  std::vector<checks::Ball> balls;
  balls.reserve(rows.size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    balls.push_back({mid_point_of(rows[k]), reach * rows[k].length + 1e-9 * rows[k].length, static_cast<int>(k) + 1});
  }
  const checks::BallTree tree(std::move(balls));

  std::vector<int> found;
  for (int i = 1; i <= n; ++i) {
    const ScanSegment& s = rows[static_cast<std::size_t>(i - 1)];
    for (std::size_t m = 0; m < images.size(); ++m) {
      const ScanSegment a = reflected_image(s, images[m]);
      found.clear();
      tree.overlapping(mid_point_of(a), reach * a.length + 1e-9 * a.length, found);
      std::sort(found.begin(), found.end());
      const int first = m == 0 ? i + 1 : i;
      for (const int j : found) {
        if (j < first) continue;
        if (examine_overlap_pair(st, i, a, j)) return st.findings;
      }
    }
    if (segment_done) segment_done(i);
  }
  return st.findings;
}

std::array<int, 2> find_mirrored_2d_pairwise(const SegmentTable& segments, int n,
                                             const std::array<int, 2>& image_count) {
  const std::vector<ScanSegment> rows = scan_table(segments, n);
  const std::vector<ScanImage> images = scan_images(image_count);
  for (int i = 1; i <= n; ++i) {
    const ScanSegment& a = rows[static_cast<std::size_t>(i - 1)];
    const double tolerance = 1.0e-6 * a.length;
    for (int j = i; j <= n && rows[static_cast<std::size_t>(j - 1)].type == a.type; ++j) {
      for (std::size_t m = j == i ? 1 : 0; m < images.size(); ++m) {
        const ScanSegment image = reflected_image(rows[static_cast<std::size_t>(j - 1)], images[m]);
        if (ends_coincide(a, image, tolerance)) return {i, j};
      }
    }
  }
  return {0, 0};
}

std::array<int, 2> find_mirrored_2d(const SegmentTable& segments, int n, const std::array<int, 2>& image_count,
                                    const std::function<void(int)>& segment_done) {
  const std::vector<ScanSegment> rows = scan_table(segments, n);
  if (!usable_for_tree(rows)) {
    const std::array<int, 2> pair = find_mirrored_2d_pairwise(segments, n, image_count);
    if (segment_done) segment_done(n);
    return pair;
  }
  const std::vector<ScanImage> images = scan_images(image_count);
  const int M = static_cast<int>(images.size());
  const std::vector<int> run_end = type_run_ends(rows);
  // Coincident ends put the mid-points within sqrt(2) of the tolerance.
  std::vector<checks::Ball> balls;
  balls.reserve(rows.size() * images.size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    for (int m = 0; m < M; ++m) {
      balls.push_back({mid_point_of(reflected_image(rows[k], images[static_cast<std::size_t>(m)])), 0.0,
                       static_cast<int>(k) * M + m});
    }
  }
  const checks::BallTree tree(std::move(balls));
  std::vector<int> found;
  for (int i = 1; i <= n; ++i) {
    const ScanSegment& a = rows[static_cast<std::size_t>(i - 1)];
    const double tolerance = 1.0e-6 * a.length;
    found.clear();
    tree.overlapping(mid_point_of(a), 1.5 * tolerance * reach_widening, found);
    std::sort(found.begin(), found.end());
    for (const int id : found) {
      const int j = id / M + 1;
      const int m = id % M;
      if (j < i || j > run_end[static_cast<std::size_t>(i - 1)] || (j == i && m == 0)) continue;
      if (ends_coincide(a, reflected_image(rows[static_cast<std::size_t>(j - 1)], images[static_cast<std::size_t>(m)]),
                   tolerance)) {
        return {i, j};
      }
    }
    if (segment_done) segment_done(i);
  }
  return {0, 0};
}

}  // namespace tyx::geometry2d
