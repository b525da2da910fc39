// Helpers of the geometry tests: building segment records and curvature
// rows by hand, and comparing vectors.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "common/whole_numbers.hpp"
#include "geometry3d/segment_tables.hpp"

namespace tyx::test {

// A final segment record with its type code, corners, centre (mean of the
// corners) and curvature row set, as the final subdivision leaves it for the
// properties pass.
inline SegmentRecord make_segment(int code, std::initializer_list<Vec3> corners, int row = 1) {
  SegmentRecord s;
  s(seg::type_code) = stored(code);
  int k = 0;
  Vec3 sum;
  for (const Vec3& c : corners) {
    s.set_vec(seg::corner1 + 3 * k, c);
    sum += c;
    ++k;
  }
  const int used = segment_type::corner_count(code);
  Vec3 centre;
  for (int j = 0; j < used; ++j) centre += s.vec(seg::corner1 + 3 * j);
  s.set_vec(seg::centre, centre / used);
  s(seg::curvature_row) = stored(row);
  return s;
}

inline void set_sphere(CurvatureRecord& row, double radius, const Vec3& centre) {
  row(curv::radius_or_angle) = -std::fabs(radius);
  row.set_vec(curv::point1, centre);
}

inline void set_axis(CurvatureRecord& row, double value, const Vec3& p1, const Vec3& p2) {
  row(curv::radius_or_angle) = -std::fabs(value);
  row.set_vec(curv::point1, p1);
  row.set_vec(curv::point2, p2);
}

inline void expect_near_vec(const Vec3& a, const Vec3& b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace tyx::test
