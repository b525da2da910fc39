// Primary segments of the electrodes defined by an axis: cylinders ("cyl"),
// cones ("con"), discs and annuli ("dis"), evenly divided discs ("edi") and
// spherical surfaces ("sph").
//
// `DIVIDE` cuts one such electrode, already reduced to the sector that the
// reflection symmetries leave, into primary segments (cylindrical
// rectangles, conical, disc and spherical triangles) and hands each one, as
// soon as it is made, to the primary-segment writer, which adds it to the
// processed data file. On its way every segment is stretched when the
// electrode is stretched, and dropped when it reaches into a clipped side.
// Lengths in mm, angles in radians.
#pragma once

#include <array>
#include <string>

#include "common/session.hpp"
#include "common/vec3.hpp"
#include "geometry3d/clip_table.hpp"
#include "geometry3d/primary_segment_records.hpp"

namespace tyx {

// What the electrode reader holds for the electrode being divided.
struct DivisionSettings {
  double sphere_offset = 0.0;  // mm; in force when above 1e-10 (off-spherical surface)
  int uneven = 0;              // 1: rings of a disc or cone spaced geometrically
  StretchRecord stretch;       // stretching applies when stretch.electrode_stretched is 1
};

// One electrode as the division takes it.
struct AxialElectrode {
  std::array<Vec3, 2> centres;      // C1, C2: centres of the bounding circles (cylinder: axis ends; disc: C1 centre)
  std::array<double, 2> radii{};    // a1, a2 (cylinder: a1)
  Vec3 sphere_centre;               // S
  Vec3 axis;                        // unit vector e from C1 towards C2
  double length = 0.0;              // L = |C2 - C1|
  std::array<Vec3, 2> frame;        // u (angle 0) and v, both perpendicular to e
  std::string kind;                 // "cyl", "con", "dis", "edi", "sph"
  int p = 0;                        // along the axis, rings, or requested count; spheres: count made
  int q = 0;                        // around
  double consistency_error = 0.0;
  int sector_count = 1;             // 1, 2, 4 or 8
  int curvature_row = 0;
  ElectrodeSegmentData data;        // voltages, colour, number: passed on to every segment
  double first_radius = 0.0;        // a1 as read, the size for the tip test
  int inscribing_flag = 0;
  int clipping_count = 0;
  ClipTable clip_table;
  std::array<int, 4> in_plane{};    // x=0, y=0, z=0, x=y: the axis lies in that plane of reflection
  std::array<int, 4> plane_codes{};  // x=0, y=0, z=0, x=y: 0, +1 or -1
};

// Cuts the electrode into primary segments and writes them through `write`.
// May change p (spheres: the number of segments made), the kind and the
// first centre (inscribed spheres). Errors end the run through the error
// box; the one warning (an incomplete sphere cap) goes to the warning box.
void DIVIDE(Session& session, AxialElectrode& electrode, const DivisionSettings& settings,
            const PrimarySegmentSink& write);

}  // namespace tyx
