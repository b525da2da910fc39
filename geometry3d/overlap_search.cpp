// The search of the overlap test: touching and crossing pairs of final
// segments, and small segments too near much larger ones.
//
// For i = 1..n and j = i..n, every test line of segment j, in every
// reflection image, is tried against segment i (the unreflected image is
// skipped when j = i). The first line that meets segment i ends the search.
// Line 1 of a pair of different electrodes that does not meet segment i also
// gives the nearness test: with S and s the larger and smaller segment
// radius and D the distance of the centres, the criterion (D / S) / log10(S / s)
// below 0.999 nf marks the small segment as too near; the pair with the
// smallest criterion is kept.
//
// Most pairs lie far apart. A test line of segment j stays within a ball
// about its centre, and a line can meet segment i only inside a ball about
// the centre of i; a pair too near lies within 0.999 nf S log10(Rmax / Rmin)
// of each other. A tree of these balls over all images of all segments gives
// each segment i the few (j, image) pairs that can matter, which are then
// examined in the order of the pairwise search, so that the results are
// exactly those of the pairwise form.
#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry3d/ball_tree.hpp"
#include "geometry3d/segment_check_geometry.hpp"

namespace tyx {

namespace {

using checks::CheckSegment;
using checks::ImageMap;
using checks::TestLines;

struct Prepared {
  std::vector<CheckSegment> segment;  // index i - 1
  std::vector<TestLines> lines;
  std::vector<ImageMap> images;
};

Prepared prepare(const SegmentTable& segments, int n, const OverlapTestSettings& settings) {
  Prepared p;
  p.images = checks::reflection_images(settings.image_count);
  p.segment.reserve(static_cast<std::size_t>(n));
  p.lines.reserve(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    p.segment.push_back(checks::check_segment(segments[i]));
    p.lines.push_back(checks::test_lines(p.segment.back(), settings));
  }
  return p;
}

// The running state of the nearness test.
struct Nearness {
  double nf = 1.0;
  double near = 0.999;
  OverlapFindings* findings = nullptr;
};

void consider_nearness(Nearness& state, const CheckSegment& si, const CheckSegment& sj, int i, int j, double D) {
  const bool i_larger = si.radius > sj.radius;
  const double S = i_larger ? si.radius : sj.radius;
  const double s = i_larger ? sj.radius : si.radius;
  if (S - s <= 1e-10) return;
  const double r = D / S;
  double g = std::log10(S / s);
  if (std::fabs(g) < 1e-6) g = 1e-6;
  const double crit = r / g;
  if (S / s < 4.0 && 2.0 * std::sqrt(S * s) > D) return;
  if (!(crit < state.near)) return;
  OverlapFindings& f = *state.findings;
  f.factor = std::max(1.05, state.nf * g / r);
  state.near = crit;
  f.near_count += 1;
  f.near.large = i_larger ? i : j;
  f.near.small = i_larger ? j : i;
  f.near.large_electrode = i_larger ? si.electrode : sj.electrode;
  f.near.small_electrode = i_larger ? sj.electrode : si.electrode;
  f.near.large_radius = S;
  f.near.small_radius = s;
  f.near.distance = D;
}

// Tries the test lines of segment j, in the images listed, against segment
// i, in the order of the search: line by line, image by image. Returns true
// at the first line that meets segment i (recorded in the findings).
bool examine_pair(const Prepared& p, const OverlapTestSettings& settings, Nearness& state, int i, int j,
                  std::span<const int> image_numbers) {
  const CheckSegment& si = p.segment[static_cast<std::size_t>(i - 1)];
  const CheckSegment& sj = p.segment[static_cast<std::size_t>(j - 1)];
  const TestLines& t = p.lines[static_cast<std::size_t>(j - 1)];
  const double eps = 1e-4 * si.radius;
  const std::span<const Vec3> corners(si.corner.data(), static_cast<std::size_t>(si.corner_count));
  const bool nearness = settings.nearness_checks != 0 && si.electrode != sj.electrode;
  for (int line = 1; line <= t.count; ++line) {
    const int mode = line == 1 ? 1 : 0;
    for (int m : image_numbers) {
      const ImageMap& image = p.images[static_cast<std::size_t>(m)];
      const Vec3 P = checks::image_of(image, t.from[static_cast<std::size_t>(line - 1)]);
      const Vec3 Q = checks::image_of(image, t.to[static_cast<std::size_t>(line - 1)]);
      int hit = 0;
      HIT_SEGMENT2(si.corner_count, corners, si.normal, eps, si.plane_constant, si.axis1, si.axis2, P, Q, hit, mode);
      if (hit == 1) {
        OverlapFindings& f = *state.findings;
        f.i = i;
        f.j = j;
        f.line = line;
        f.line_length = t.half_length;
        return true;
      }
      if (line == 1 && nearness) {
        const double D = distance(si.centre, checks::image_of(image, sj.centre));
        consider_nearness(state, si, sj, i, j, D);
      }
    }
  }
  return false;
}

Nearness start_nearness(const OverlapTestSettings& settings, OverlapFindings& findings) {
  Nearness state;
  state.nf = settings.nearness_factor;
  state.near = 0.999 * settings.nearness_factor;
  state.findings = &findings;
  return state;
}

// The largest distance from the segment's centre at which a line can meet
// it: the corners of the segment widened by the tolerant bounds of the
// crossing test, with a margin for the rounding of the projected solution.
double reach_of_segment(const CheckSegment& s) {
  const double lo = -1e-4;
  const double hi = 1.0001;
  const Vec3& c2 = s.corner[1];
  const Vec3 u = s.corner[2] - c2;
  const Vec3 w = s.corner[0] - c2;
  std::array<std::array<double, 2>, 4> vertex{};
  int count = 0;
  if (s.corner_count == 3) {
    vertex = {{{lo, lo}, {hi - lo, lo}, {lo, hi - lo}, {lo, lo}}};
    count = 3;
  } else {
    vertex = {{{lo, lo}, {hi, lo}, {lo, hi}, {hi, hi}}};
    count = 4;
  }
  double reach = 0.0;
  for (int k = 0; k < count; ++k) {
    const Vec3 v = c2 + vertex[static_cast<std::size_t>(k)][0] * u + vertex[static_cast<std::size_t>(k)][1] * w;
    reach = std::max(reach, distance(v, s.centre));
  }
  return reach + 1e-3 * s.radius;
}

// The largest distance from the centre of segment j reached by its test lines.
double reach_of_lines(const CheckSegment& s, const TestLines& t) {
  double reach = 0.0;
  for (int k = 0; k < t.count; ++k) {
    reach = std::max(reach, distance(t.from[static_cast<std::size_t>(k)], s.centre));
    reach = std::max(reach, distance(t.to[static_cast<std::size_t>(k)], s.centre));
  }
  return reach;
}

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The tree search needs positive radii and finite positions; anything else
// goes to the pairwise form.
bool suits_tree(const Prepared& p) {
  for (std::size_t k = 0; k < p.segment.size(); ++k) {
    const CheckSegment& s = p.segment[k];
    if (!(s.radius > 0.0) || !std::isfinite(s.radius) || !finite(s.centre)) return false;
    for (const Vec3& c : s.corner)
      if (!finite(c)) return false;
    if (!std::isfinite(p.lines[k].half_length)) return false;
  }
  return true;
}

}  // namespace

OverlapFindings find_overlaps_pairwise(const SegmentTable& segments, int n, const OverlapTestSettings& settings,
                                       const std::function<void(int)>& segment_done) {
  OverlapFindings findings;
  const Prepared p = prepare(segments, n, settings);
  Nearness state = start_nearness(settings, findings);
  const int M = static_cast<int>(p.images.size());
  std::vector<int> all(static_cast<std::size_t>(M));
  for (int m = 0; m < M; ++m) all[static_cast<std::size_t>(m)] = m;
  const std::span<const int> all_images(all);
  const std::span<const int> reflected = all_images.subspan(1);
  for (int i = 1; i <= n; ++i) {
    for (int j = i; j <= n; ++j) {
      if (examine_pair(p, settings, state, i, j, j == i ? reflected : all_images)) return findings;
    }
    if (segment_done) segment_done(i);
  }
  return findings;
}

OverlapFindings find_overlaps(const SegmentTable& segments, int n, const OverlapTestSettings& settings,
                              const std::function<void(int)>& segment_done) {
  const Prepared p = prepare(segments, n, settings);
  if (!suits_tree(p)) return find_overlaps_pairwise(segments, n, settings, segment_done);

  OverlapFindings findings;
  Nearness state = start_nearness(settings, findings);
  const int M = static_cast<int>(p.images.size());

  // Reach of the nearness test: a pair too near lies closer than
  // 0.999 nf S G, G the largest log10(S / s) that can occur (at least 1e-6).
  double r_min = std::numeric_limits<double>::max();
  double r_max = 0.0;
  for (const CheckSegment& s : p.segment) {
    r_min = std::min(r_min, s.radius);
    r_max = std::max(r_max, s.radius);
  }
  const double G = std::max(std::log10(r_max / r_min), 1e-6);
  const double near_reach = settings.nearness_checks != 0 ? 0.999 * settings.nearness_factor * G : 0.0;
  constexpr double widen = 1.0 + 1e-7;  // rounding margin of the bounds

  std::vector<checks::Ball> balls;
  balls.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(M));
  for (int j = 1; j <= n; ++j) {
    const CheckSegment& s = p.segment[static_cast<std::size_t>(j - 1)];
    const double reach =
        std::max(reach_of_lines(s, p.lines[static_cast<std::size_t>(j - 1)]), near_reach * s.radius) * widen +
        1e-9 * s.radius;
    for (int m = 0; m < M; ++m) {
      balls.push_back({checks::image_of(p.images[static_cast<std::size_t>(m)], s.centre), reach, (j - 1) * M + m});
    }
  }
  const checks::BallTree tree(std::move(balls));

  std::vector<int> found;
  std::vector<int> image_numbers;
  for (int i = 1; i <= n; ++i) {
    const CheckSegment& s = p.segment[static_cast<std::size_t>(i - 1)];
    const double reach = std::max(reach_of_segment(s), near_reach * s.radius) * widen + 1e-9 * s.radius;
    found.clear();
    tree.overlapping(s.centre, reach, found);
    // Pairs j >= i in the order of the search; ids run over j, then image.
    std::sort(found.begin(), found.end());
    std::size_t k = 0;
    while (k < found.size()) {
      const int j = found[k] / M + 1;
      image_numbers.clear();
      while (k < found.size() && found[k] / M + 1 == j) {
        const int m = found[k] % M;
        if (j > i || (j == i && m != 0)) image_numbers.push_back(m);
        ++k;
      }
      if (j < i || image_numbers.empty()) continue;
      if (examine_pair(p, settings, state, i, j, image_numbers)) return findings;
    }
    if (segment_done) segment_done(i);
  }
  return findings;
}

}  // namespace tyx
