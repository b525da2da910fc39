// The error reports of the final subdivision. Each writes its text to the
// information box, the ray output file and the message lines, shows the error
// box and unwinds the run (STOP_MESSAGE2).
#pragma once

#include <span>
#include <string>

#include "common/session.hpp"
#include "common/vec3.hpp"

namespace tyx {

// The subdivision asks for more final segments than the segment table holds.
[[noreturn]] void report_too_many_segments(Session& session, long long total, int limit);

// An elliptical cylindrical rectangle whose corners 1 and 2 subtend more than
// pi/2 at the axis from `axis1` to `axis2`.
[[noreturn]] void report_elliptical_piece_too_wide(Session& session, const Vec3& corner1, const Vec3& corner2,
                                                   const Vec3& axis1, const Vec3& axis2);

// What is wrong with a segment of an electrode.
enum class SegmentFault {
  no_area,                 // corners coincide or lie on one straight line
  not_a_number,            // a corner is not a number (could not be placed on the surface)
  no_surface_data,         // the curvature row does not exist
  zero_sphere_radius,      // the sphere has no radius
  zero_axis_length,        // the cone or cylinder axis has no length
  corner_on_cylinder_axis, // a corner of a cylindrical rectangle lies on the axis
  bad_triangle_count,      // the subdivision number is not a power of 2 (of 4 when thin)
  bad_rectangle_count,     // a rectangle subdivision number is below 1
};

// A segment (primary or final) of electrode `electrode` with type `code` and
// the given corners cannot be subdivided or used. `n1`, `n2` are the
// subdivision numbers quoted by the two count faults (n2 only for
// rectangles).
[[noreturn]] void report_bad_segment(Session& session, SegmentFault fault, int electrode, int code,
                                     std::span<const Vec3> corners, long long n1 = 0, long long n2 = 0);

}  // namespace tyx
