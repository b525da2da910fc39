// The segment table of tyx2d and the stretch record that travels with it.
//
// The electrode reader writes one electrode record per accepted electrode,
// in input order; the subdivision later expands each in place into the
// records of its ring segments (rotational symmetry) or strip segments
// (planar symmetry). A record is 25 numbered 8-byte reals, numbered from 1
// as everywhere in the program's files; whole numbers carry +0.1
// (common/whole_numbers.hpp) so that truncation returns them. r stands for
// x in planar symmetry. Lengths in mm.
#pragma once

#include <array>
#include <vector>

#include "common/count_limits.hpp"
#include "geometry3d/segment_tables.hpp"

namespace tyx::geometry2d {

// Type codes (element 1). A users-equation electrode k of the users-equation
// store has the code users_equation_base + k (11.1 for the first).
namespace electrode_type {
inline constexpr double straight = 1.1;
inline constexpr double stretched_arc_segment = 1.5;
inline constexpr double arc = 2.1;
inline constexpr double arc_without_inscribing = 3.1;
inline constexpr double users_equation_base = 10.1;
}  // namespace electrode_type

// Element numbers of an electrode record.
namespace el {
inline constexpr int type_code = 1;
inline constexpr int first_end = 2;        // r, z: elements 2, 3
inline constexpr int second_end = 4;       // r, z: elements 4, 5
inline constexpr int centre = 6;           // r, z of the centre of curvature: 6, 7
inline constexpr int mid_point = 8;        // r, z of the mid-point of the ends: 8, 9
inline constexpr int length = 10;          // distance of the ends as read (parameter range for users equations)
inline constexpr int first_voltage = 11;   // voltage number at the first end
inline constexpr int second_voltage = 12;  // voltage number at the second end
inline constexpr int first_application = 13;   // coordinate where the first voltage applies
inline constexpr int second_application = 14;  // coordinate where the second voltage applies
inline constexpr int position = 15;        // position in the section, cancelled electrodes counted
inline constexpr int subdivisions = 16;    // number of subdivisions
inline constexpr int subdivision_type = 17;
inline constexpr int kernel_constants = 18;  // of a segment: M1 to M4 (rotational), U0, H, U1, 0 (planar): 18 to 21
inline constexpr int unit_vector = 22;     // r, z of the unit vector from the first to the second end: 22, 23
inline constexpr int radius = 24;          // 1.0E10 straight, 1.0 users equation, the radius of an arc
inline constexpr int application_direction = 25;  // 1 r, 2 z, 0 one voltage
}  // namespace el

inline constexpr double straight_radius = 1.0e10;

using SegmentRecord = RealRecord<25>;

struct SegmentTable {
  static constexpr int max_segments = most_segments_2d;

  SegmentTable() : records(static_cast<std::size_t>(max_segments)) {}

  // Record i, 1-based.
  SegmentRecord& operator[](int i) { return records[static_cast<std::size_t>(i - 1)]; }
  const SegmentRecord& operator[](int i) const { return records[static_cast<std::size_t>(i - 1)]; }

  std::vector<SegmentRecord> records;
};

// Stretching of the segments of an electrode along an axis. Entry 0 says
// whether any electrode of the section is stretched; entry n belongs to the
// accepted electrode n. An electrode that is not stretched has the letter
// 'n' and zeros.
struct StretchEntry {
  char stretched = 'n';
  double factor = 0.0;
  std::array<double, 2> axis_unit{};  // r, z from the first to the second end of the axis
  std::array<double, 2> axis_middle{};
};

struct ElectrodeStretch {
  ElectrodeStretch() : entries(static_cast<std::size_t>(most_segments_2d) + 1) {}

  StretchEntry& operator[](int n) { return entries[static_cast<std::size_t>(n)]; }
  const StretchEntry& operator[](int n) const { return entries[static_cast<std::size_t>(n)]; }

  // Every letter back to 'n' (the run driver does this before each run).
  void clear_letters() {
    for (StretchEntry& e : entries) e.stretched = 'n';
  }

  std::vector<StretchEntry> entries;
};

}  // namespace tyx::geometry2d
