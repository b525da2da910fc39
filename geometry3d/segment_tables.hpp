// The segment tables of tyx3d.
//
// Primary segments (what an electrode is first cut into), their curved
// surfaces, and the final segments whose charges the charge solution finds.
// Each record keeps the layout of numbered 8-byte reals that the side files
// and the processed data file use; the element numbers below are 1-based, as
// they are numbered everywhere in the program's files and messages. Whole
// numbers are stored with a fraction added (common/whole_numbers.hpp).
// Lengths in mm, angles in radians.
#pragma once

#include <array>
#include <vector>

#include "common/vec3.hpp"

namespace tyx {

// Segment type codes (element 1 of primary and final records).
namespace segment_type {
inline constexpr int flat_triangle = 1;         // "tri"
inline constexpr int spherical_triangle = 2;    // "str"
inline constexpr int conical_triangle = 3;      // "ctr"
inline constexpr int flat_rectangle = 4;        // "rec"
inline constexpr int cylindrical_rectangle = 5; // "cre", "ecr"
inline constexpr int end_spherical_triangle = 6;// "est"
inline constexpr int end_conical_triangle = 7;  // "ect"
inline constexpr int end_disc_triangle = 8;     // "edt"

// Rectangles (codes 4, 5) have four corners, all other codes three.
constexpr bool is_rectangle(int code) { return code == flat_rectangle || code == cylindrical_rectangle; }
constexpr int corner_count(int code) { return is_rectangle(code) ? 4 : 3; }

// End triangles (codes 6 to 8): side 1, corner 1 to corner 2, is an arc of
// the circle whose centre is stored as the fourth point.
constexpr bool is_end_triangle(int code) { return code >= end_spherical_triangle; }

// The code of the same surface without the arc side: 6 becomes 2, 7 becomes
// 3, 8 becomes 1; every other code stays as it is.
constexpr int plain_code(int code) {
  switch (code) {
    case end_spherical_triangle: return spherical_triangle;
    case end_conical_triangle: return conical_triangle;
    case end_disc_triangle: return flat_triangle;
    default: return code;
  }
}

// Codes whose surface is described by a row of the curvature table.
constexpr bool is_curved(int code) {
  return code == spherical_triangle || code == conical_triangle || code == cylindrical_rectangle ||
         code == end_spherical_triangle || code == end_conical_triangle;
}
}  // namespace segment_type

// A record of N reals addressed by 1-based element numbers.
template <int N>
struct RealRecord {
  static constexpr int size = N;
  std::array<double, N> v{};

  double& operator()(int k) { return v[static_cast<std::size_t>(k - 1)]; }
  double operator()(int k) const { return v[static_cast<std::size_t>(k - 1)]; }
  // The three elements k, k+1, k+2 as a point or vector.
  Vec3 vec(int k) const { return {(*this)(k), (*this)(k + 1), (*this)(k + 2)}; }
  void set_vec(int k, const Vec3& p) {
    (*this)(k) = p.x;
    (*this)(k + 1) = p.y;
    (*this)(k + 2) = p.z;
  }
};

// ---- final segments ---------------------------------------------------------

// Element numbers of a final segment record (84 reals).
namespace seg {
inline constexpr int type_code = 1;
inline constexpr int corner1 = 2;
inline constexpr int corner2 = 5;
inline constexpr int corner3 = 8;
inline constexpr int corner4 = 11;  // or the circle centre of an end triangle
inline constexpr int centre = 14;
inline constexpr int curvature_row = 17;
inline constexpr int radius = 18;
inline constexpr int voltage1 = 19;
inline constexpr int voltage2 = 20;
inline constexpr int application1 = 21;
inline constexpr int application2 = 22;
inline constexpr int axis1 = 23;
inline constexpr int axis2 = 26;
inline constexpr int normal = 29;
inline constexpr int quadrature_points = 32;  // point q (1..9) at 29 + 3q
inline constexpr int local_x1 = 59;
inline constexpr int local_x2 = 60;
inline constexpr int local_x3 = 61;
inline constexpr int local_y1 = 62;  // corner 2 has the same local y
inline constexpr int local_y3 = 63;
inline constexpr int area = 64;
inline constexpr int quadrature_rule = 65;
inline constexpr int colour = 66;
inline constexpr int half_polar_moment = 67;
inline constexpr int half_x_moment = 68;
inline constexpr int half_y_moment = 69;
inline constexpr int monopole_error = 70;
inline constexpr int quadrupole_error = 71;
inline constexpr int projection_axis1 = 72;
inline constexpr int projection_axis2 = 73;
inline constexpr int plane_constant = 74;
inline constexpr int curvature_radius = 75;
inline constexpr int electrode_number = 76;
inline constexpr int thinness_sign = 77;
inline constexpr int reference_point = 78;
inline constexpr int field_number1 = 81;
inline constexpr int field_number2 = 82;
inline constexpr int sphere_offset = 83;
inline constexpr int gradient_direction = 84;
// The 1-based element number of the first coordinate of quadrature point q.
constexpr int quadrature_point(int q) { return 29 + 3 * q; }
}  // namespace seg

using SegmentRecord = RealRecord<84>;

// The final segments: 3000 records; the number in use is held by the
// charge-solution driver and handed to every reader.
struct SegmentTable {
  static constexpr int max_segments = 3000;
  static constexpr int record_length = 84;

  SegmentTable() : records(max_segments) {}

  // Segment i, 1-based.
  SegmentRecord& operator[](int i) { return records[static_cast<std::size_t>(i - 1)]; }
  const SegmentRecord& operator[](int i) const { return records[static_cast<std::size_t>(i - 1)]; }

  std::vector<SegmentRecord> records;
};

// ---- primary segments -------------------------------------------------------

// Element numbers of a primary segment record (30 reals).
namespace prim {
inline constexpr int type_code = 1;
inline constexpr int corner1 = 2;
inline constexpr int corner2 = 5;
inline constexpr int corner3 = 8;
inline constexpr int corner4 = 11;  // or the circle centre of an end triangle
inline constexpr int voltage1 = 14;
inline constexpr int voltage2 = 15;
inline constexpr int application1 = 16;  // or the first dielectric constant
inline constexpr int application2 = 17;  // or the second dielectric constant
inline constexpr int subdivision_code = 18;
inline constexpr int curvature_row = 19;
inline constexpr int colour = 20;
inline constexpr int curvature_radius = 21;
inline constexpr int electrode_number = 22;
inline constexpr int thinness_sign = 23;
inline constexpr int reference_point = 24;
inline constexpr int field_number1 = 27;
inline constexpr int field_number2 = 28;
inline constexpr int sphere_offset = 29;
inline constexpr int gradient_direction = 30;
}  // namespace prim

using PrimarySegmentRecord = RealRecord<30>;

struct PrimarySegmentTable {
  static constexpr int max_segments = 3000;
  static constexpr int record_length = 30;

  PrimarySegmentTable() : records(max_segments) {}

  PrimarySegmentRecord& operator[](int i) { return records[static_cast<std::size_t>(i - 1)]; }
  const PrimarySegmentRecord& operator[](int i) const { return records[static_cast<std::size_t>(i - 1)]; }

  std::vector<PrimarySegmentRecord> records;
};

// ---- curved surfaces --------------------------------------------------------

// Element numbers of a curvature row (7 reals): a sphere (radius stored as
// -|R|, centre), a cone (half-angle stored as -|angle|, apex, a point on the
// axis towards the opening) or a cylinder (radius with its sign inverted,
// two points on the axis).
namespace curv {
inline constexpr int radius_or_angle = 1;
inline constexpr int point1 = 2;  // sphere centre, cone apex, first axis point
inline constexpr int point2 = 5;  // cone or cylinder: second axis point
}  // namespace curv

using CurvatureRecord = RealRecord<7>;

// Rows 1 to 3000; row 0 means "flat" and is never stored. Rows read from the
// processed data file are given from 3000 downwards.
struct CurvatureTable {
  static constexpr int max_rows = 3000;
  static constexpr int record_length = 7;

  CurvatureTable() : rows(max_rows) {}

  CurvatureRecord& operator[](int a) { return rows[static_cast<std::size_t>(a - 1)]; }
  const CurvatureRecord& operator[](int a) const { return rows[static_cast<std::size_t>(a - 1)]; }

  std::vector<CurvatureRecord> rows;
};

}  // namespace tyx
