// Consistency check of a polygon electrode against its declared shape.
//
// The corners of a flat or curved triangle or rectangle, as read from the
// input data file, need not fit the declared surface exactly. Within the
// consistency error e (a fraction of a length of the electrode) the check
// moves the corners exactly onto the surface (and for end triangles the
// read-in centre onto the axis), so that every later routine can rely on
// exact geometry; beyond it the run stops with a message that names the
// electrode and shows the numbers. It also gives the size of the electrode
// (the square root of a triangle's area; twice the geometric mean of a
// rectangle's half-diagonals) and keeps the smallest size met. Lengths in mm,
// cone half-angles in radians.
#pragma once

#include <array>
#include <string>

#include "common/session.hpp"
#include "common/vec3.hpp"
#include "geometry3d/segment_tables.hpp"

namespace tyx {

// `type_word`: "tri", "rec", "str", "ctr", "cre", "ecr", "est", "ect" or
// "edt". `curvature` is the row of the curved surface ("str", "est": radius
// and centre of the sphere; "ctr", "ect": cone half-angle, cone point and a
// second axis point; "cre", "ecr": radius and two axis points); its signs
// are ignored. `end_point` is the read-in centre of the bounding circle
// ("est", "edt") or bounding plane ("ect") and may be moved onto the axis.
void CHECK(Session& session, const std::string& type_word, double consistency_error,
           const CurvatureRecord& curvature, std::array<Vec3, 4>& corners, double& smallest_size,
           double& electrode_size, Vec3& end_point, int electrode_number, int printing_level);

}  // namespace tyx
