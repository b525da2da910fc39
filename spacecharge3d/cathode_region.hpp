// The cathode region of a thermionic cathode set: how its virtual cathode
// segments are counted and laid out, and the curvature factors of the
// Child law. The cathode set-up calls these for every pass that reads a
// cathode set.
//
// The virtual segments of cathode segment i are the segment-table records
// nseg + (i - 1) P + p, p = 1 .. P (P = `interpolation_points`), behind the
// nseg real segments; the first `inner_point_count` are inner ones (copies
// of the cathode segment moved along the emission direction into the inner
// region), the others outer ones (copies scaled about the reference point
// into shells between `inner_distance` and `outer_distance`, enlarged by
// 1.1 so that neighbouring shells overlap). Every set-up rewrites them. A
// layout that would need records beyond the table's 3000 is refused with
// the capacity error before anything is written.
#pragma once

#include "common/session.hpp"
#include "common/vec3.hpp"
#include "geometry3d/segment_tables.hpp"
#include "records3d/cathode_records.hpp"

namespace tyx {

// Splits the requested number P0 of interpolation points into inner and
// outer ones (letter 'i' on a curved cathode: a third inside d / 8, two
// thirds in the shells out to d) or puts them all inside d (letter 'o', or
// a flat cathode), and sets the counts and depths in `cathode`. When the
// total differs from the request as the rules say, "Number of interpolation
// points for cathode" / "region has been reset to " goes to the information
// box (and to the ray output file with `output_headers`) at printing level
// 0 or more.
void split_interpolation_points(Session& session, CathodeData& cathode, char letter, bool flat, int requested,
                                double distance, int print_level, int output_headers);

// The number of virtual segments of n cathode segments, after the capacity
// check against the table: the capacity error (a stop) when they and the
// nseg real segments exceed 3000.
int check_virtual_capacity(Session& session, const CathodeData& cathode, int n, int segment_count);

// The virtual segments of cathode segment i, whose rays leave along the unit
// vector N, with their curvature factors (`virtual_child_factors`), and the
// segment's own curvature factor (`segment_child_factors`). Stops with the
// concave-cathode error when the inner region reaches too far towards a
// centre of curvature.
void lay_out_virtual_segments(Session& session, CathodeData& cathode, SegmentTable& segments, int segment_count,
                              int i, const Vec3& N);

// The curvature factor of the Child law at signed distance sd (mm) from a
// segment of type `type_code` with radius of curvature R (mm), for the
// virtual segments (inner = true) or the cathode segment itself; 1.0 for a
// segment flatter than 1000 x `inner_distance`.
double child_curvature_factor(Session& session, int type_code, double sd, double R, double inner_distance,
                              bool inner);

}  // namespace tyx
