/*
 * Prepares the geometry that the segment checks work on. Plane codes become image counts, and
 * these become a list of reflection maps; a table record becomes a CheckSegment, from which the
 * test lines and the corner lines of messages are made. The functions keep no state between calls
 * apart from one constant output format.
 */
#include "geometry3d/segment_check_geometry.hpp"

#include <cmath>

#include "common/fortran_format.hpp"
#include "common/whole_numbers.hpp"

namespace tyx {

ImageCounts image_counts_of_planes(const std::array<int, 4>& plane_codes) {
  ImageCounts counts{};
  // Symmetric and anti-symmetric planes reflect points alike, so the sign is dropped: codes {1, 0,
  // -1, 0} give counts {2, 1, 2, 1}.
  for (int p = 0; p < 4; ++p)
    counts[static_cast<std::size_t>(p)] = plane_codes[static_cast<std::size_t>(p)] == 0 ? 1 : 2;
  return counts;
}

namespace checks {

std::vector<ImageMap> reflection_images(const ImageCounts& image_count) {
  std::vector<ImageMap> images;
  for (int ix = 1; ix <= image_count[0]; ++ix) {
    for (int iy = 1; iy <= image_count[1]; ++iy) {
      for (int iz = 1; iz <= image_count[2]; ++iz) {
        for (int ixy = 1; ixy <= image_count[3]; ++ixy) {
          ImageMap m;
          m.sign = {ix == 2 ? -1.0 : 1.0, iy == 2 ? -1.0 : 1.0, iz == 2 ? -1.0 : 1.0};
          m.exchange_xy = ixy == 2;
          // Stays true for the pure x=y exchange: counts {2, 1, 1, 2} give four images, of which
          // the first two are plain.
          m.plain_xyz = ix == 1 && iy == 1 && iz == 1;
          images.push_back(m);
        }
      }
    }
  }
  return images;
}

CheckSegment check_segment(const SegmentRecord& r) {
  CheckSegment s;
  s.code = whole(r(seg::type_code));
  s.corner_count = segment_type::corner_count(s.code);
  // Four corners are read for triangles too; corner_count tells how many of them to use.
  for (int k = 0; k < 4; ++k) s.corner[static_cast<std::size_t>(k)] = r.vec(seg::corner1 + 3 * k);
  s.centre = r.vec(seg::centre);
  s.radius = r(seg::radius);
  s.normal = r.vec(seg::normal);
  s.area = r(seg::area);
  s.electrode = whole(r(seg::electrode_number));
  s.axis1 = whole(r(seg::projection_axis1));
  s.axis2 = whole(r(seg::projection_axis2));
  s.plane_constant = dot(s.normal, s.corner[0]);
  return s;
}

TestLines test_lines(const CheckSegment& s, const OverlapTestSettings& settings) {
  TestLines t;
  // With a dielectric and an inaccuracy of 0.001, L is about 0.032 radius; otherwise an area of 4
  // and a radius of 2 give 0.4. The second form divides by the radius, which must not be zero.
  const double L =
      settings.dielectric_present != 0 ? std::sqrt(settings.dielectric_inaccuracy) * s.radius : 0.2 * s.area / s.radius;
  t.half_length = L;
  const Vec3& c = s.centre;
  t.from[0] = c - L * s.normal;
  t.to[0] = c + L * s.normal;
  const std::array<Vec3, 4>& k = s.corner;
  if (s.corner_count == 3) {
    t.count = 4;
    for (int m = 0; m < 3; ++m) {
      t.from[static_cast<std::size_t>(m + 1)] = c;
      // Ends at 80 percent of the way to the corner, so that a neighbour sharing the corner is not
      // reached there.
      t.to[static_cast<std::size_t>(m + 1)] = 0.8 * k[static_cast<std::size_t>(m)] + 0.2 * c;
    }
  } else {
    t.count = 3;
    // Each diagonal loses a fifth at both ends, which leaves its middle 60 percent.
    t.from[1] = 0.8 * k[0] + 0.2 * k[2];
    t.to[1] = 0.8 * k[2] + 0.2 * k[0];
    t.from[2] = 0.8 * k[1] + 0.2 * k[3];
    t.to[2] = 0.8 * k[3] + 0.2 * k[1];
  }
  return t;
}

const char* type_word(int code) { return segment_type::is_rectangle(code) ? "rectangular" : "triangular "; }

void append_corner_lines(std::string& text, const CheckSegment& s) {
  static const fio::Format corner_line("(3E12.3)");
  for (int c = 0; c < s.corner_count; ++c) {
    const Vec3& p = s.corner[static_cast<std::size_t>(c)];
    // The line break comes first, so the text passed in should not end with one, and the result
    // does not either.
    text += '\n';
    text += fio::write(corner_line, p.x, p.y, p.z);
  }
}

}  // namespace checks
}  // namespace tyx
