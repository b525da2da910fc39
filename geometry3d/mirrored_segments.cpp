// The mirrored-segment check: a segment that coincides with a reflection
// image of another (or of itself) would carry the same charge twice over,
// and the charge matrix would be singular.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "geometry3d/ball_tree.hpp"
#include "geometry3d/pair_progress.hpp"
#include "geometry3d/segment_check_geometry.hpp"

namespace tyx {

namespace {

using checks::CheckSegment;
using checks::ImageMap;

// Every coordinate of every corner of a within t of the same corner of the
// image of b.
bool corners_coincide(const CheckSegment& a, const CheckSegment& b, const ImageMap& image, double t) {
  for (int c = 0; c < a.corner_count; ++c) {
    const Vec3 q = checks::image_of(image, b.corner[static_cast<std::size_t>(c)]);
    const Vec3& p = a.corner[static_cast<std::size_t>(c)];
    for (int k = 0; k < 3; ++k) {
      if (!(std::fabs(p[k] - q[k]) <= t)) return false;
    }
  }
  return true;
}

// Segment i is compared neither with itself nor with its pure x=y exchange.
bool compared(int i, int j, const ImageMap& image) { return !(j == i && image.plain_xyz); }

std::vector<CheckSegment> check_segments(const SegmentTable& segments, int n) {
  std::vector<CheckSegment> s;
  s.reserve(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) s.push_back(checks::check_segment(segments[i]));
  return s;
}

Vec3 corner_mean(const CheckSegment& s) {
  Vec3 sum;
  for (int c = 0; c < s.corner_count; ++c) sum += s.corner[static_cast<std::size_t>(c)];
  return sum / static_cast<double>(s.corner_count);
}

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Segments of a different type are passed over, not taken as the end of the
// comparison: a segment that mirrors one further down the table behind
// segments of another type is still found.
std::array<int, 2> find_mirrored_pairwise(const SegmentTable& segments, int n, const ImageCounts& image_count) {
  const std::vector<CheckSegment> s = check_segments(segments, n);
  const std::vector<ImageMap> images = checks::reflection_images(image_count);
  for (int i = 1; i <= n; ++i) {
    const CheckSegment& si = s[static_cast<std::size_t>(i - 1)];
    const double t = 1e-6 * si.radius;
    for (int j = i; j <= n; ++j) {
      const CheckSegment& sj = s[static_cast<std::size_t>(j - 1)];
      if (sj.code != si.code) continue;
      for (const ImageMap& image : images) {
        if (compared(i, j, image) && corners_coincide(si, sj, image, t)) return {i, j};
      }
    }
  }
  return {0, 0};
}

// Coinciding corners put the mean of the corners of the image within t
// (per coordinate) of the mean of the corners of i, so the tree of the
// image means gives the candidates.
std::array<int, 2> find_mirrored(const SegmentTable& segments, int n, const ImageCounts& image_count,
                                 const std::function<void(int)>& segment_done) {
  const std::vector<CheckSegment> s = check_segments(segments, n);
  const std::vector<ImageMap> images = checks::reflection_images(image_count);
  const int M = static_cast<int>(images.size());
  double scale = 0.0;
  for (const CheckSegment& a : s) {
    for (const Vec3& c : a.corner) {
      if (!finite(c)) return find_mirrored_pairwise(segments, n, image_count);
      scale = std::max({scale, std::fabs(c.x), std::fabs(c.y), std::fabs(c.z)});
    }
    if (!std::isfinite(a.radius)) return find_mirrored_pairwise(segments, n, image_count);
  }
  const double rounding = 1e-13 * scale;

  std::vector<checks::Ball> balls;
  balls.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(M));
  for (int j = 1; j <= n; ++j) {
    const Vec3 mean = corner_mean(s[static_cast<std::size_t>(j - 1)]);
    for (int m = 0; m < M; ++m)
      balls.push_back({checks::image_of(images[static_cast<std::size_t>(m)], mean), 0.0, (j - 1) * M + m});
  }
  const checks::BallTree tree(std::move(balls));

  std::vector<int> found;
  for (int i = 1; i <= n; ++i) {
    const CheckSegment& si = s[static_cast<std::size_t>(i - 1)];
    const double t = 1e-6 * si.radius;
    found.clear();
    tree.overlapping(corner_mean(si), std::sqrt(3.0) * std::fabs(t) * (1.0 + 1e-7) + rounding, found);
    std::sort(found.begin(), found.end());
    for (int id : found) {
      const int j = id / M + 1;
      const ImageMap& image = images[static_cast<std::size_t>(id % M)];
      if (j < i) continue;
      const CheckSegment& sj = s[static_cast<std::size_t>(j - 1)];
      if (sj.code != si.code || !compared(i, j, image)) continue;
      if (corners_coincide(si, sj, image, t)) return {i, j};
    }
    if (segment_done) segment_done(i);
  }
  return {0, 0};
}

void CHECK_MIRRORED_SEGS(Session& session, const SegmentTable& segments, int n, const ImageCounts& image_count) {
  if (n <= 1) return;
  checks::PairProgress progress(session, "Checking mirrored segments",
                                "Checking that no segments have mirrored counterparts", n);
  const std::array<int, 2> pair =
      find_mirrored(segments, n, image_count, [&progress](int i) { progress.segment_done(i); });
  if (pair[0] == 0) return;

  const int i = pair[0];
  const int j = pair[1];
  const CheckSegment si = checks::check_segment(segments[i]);
  const CheckSegment sj = checks::check_segment(segments[j]);
  std::string text =
      fio::write("('A ',A,' segment from electrode number ',I4)", checks::type_word(si.code), si.electrode);
  text += '\n';
  text += fio::write("('coincides with a segment from electrode number ',I4)", sj.electrode);
  text +=
      "\nperhaps after reflection in a symmetry plane."
      "\nCoordinates of corners (before reflections) are:";
  checks::append_corner_lines(text, sj);
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, text);
  STOP_MESSAGE2(session, lines);
}

}  // namespace tyx
