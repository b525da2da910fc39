// Geometry shared by the segment checks: reflection images of points, the
// values of a final segment that the checks use, and the test lines of the
// overlap test.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/vec3.hpp"
#include "geometry3d/segment_checks.hpp"
#include "geometry3d/segment_tables.hpp"

namespace tyx::checks {

// One reflection image: x, y and z multiplied by `sign`, then x and y
// exchanged when `exchange_xy`.
struct ImageMap {
  std::array<double, 3> sign{1.0, 1.0, 1.0};
  bool exchange_xy = false;
  bool plain_xyz = true;  // the x, y and z indices are all 1 (at most the x=y exchange)
};

inline Vec3 image_of(const ImageMap& m, const Vec3& p) {
  const Vec3 q{m.sign[0] * p.x, m.sign[1] * p.y, m.sign[2] * p.z};
  return m.exchange_xy ? Vec3{q.y, q.x, q.z} : q;
}

// All images in the order of the checks (x index outermost, x=y innermost);
// the first is the point itself.
std::vector<ImageMap> reflection_images(const ImageCounts& image_count);

// The values of a final segment that the checks use (lengths in mm).
struct CheckSegment {
  int code = 0;
  int corner_count = 3;
  std::array<Vec3, 4> corner;
  Vec3 centre;
  double radius = 0.0;
  Vec3 normal;
  double area = 0.0;
  int electrode = 0;
  int axis1 = 1;
  int axis2 = 2;
  double plane_constant = 0.0;  // normal . corner 1
};

CheckSegment check_segment(const SegmentRecord& record);

// The test lines of segment j: line 1 along the normal through the centre,
// of half length `half_length`; then three lines from the centre towards the
// corners (triangles) or the two shortened diagonals (rectangles).
struct TestLines {
  int count = 0;
  std::array<Vec3, 4> from;
  std::array<Vec3, 4> to;
  double half_length = 0.0;
};

TestLines test_lines(const CheckSegment& s, const OverlapTestSettings& settings);

// The 11-character type word of the messages: "triangular " or "rectangular".
const char* type_word(int code);

// Appends the corners of the segment to a message, one corner to a line,
// x, y and z in E12.3 each.
void append_corner_lines(std::string& text, const CheckSegment& s);

}  // namespace tyx::checks
