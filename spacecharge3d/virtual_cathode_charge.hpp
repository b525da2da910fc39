// The space charge of the outer cathode region: `ADD_VIRTUAL_SPCH` gives the
// outer virtual cathode segments (scaled shells about the reference point
// between `inner_distance` and `outer_distance` from the cathode) the charge
// of one ray while it passes them, and moves the ray's first point of
// ordinary deposition to its last crossing.
//
// Edges: a ray that starts outside the outer boundary contributes nothing
// here and is deposited from its first point; one that never leaves the
// inner boundary contributes nothing here nor to the ordinary deposition;
// one that leaves the region without crossing an outer virtual segment is
// deposited from its last point inside the inner boundary. Every crossing
// counts, however many a ray makes.
#pragma once

#include <array>
#include <functional>
#include <span>

#include "fields3d/neighbour_services.hpp"
#include "geometry3d/segment_tables.hpp"
#include "records3d/cathode_records.hpp"
#include "records3d/ray_plot_records.hpp"

namespace tyx {

// The crossing test of a straight step with a flat segment, as the ray
// tracer's step tests provide it (mode 2: no lower bound on the fraction).
using SegmentCrossingTest = std::function<SegmentHit(const SegmentCorners& corners, const Vec3& normal,
                                                     double tolerance, double plane_constant, int axis1,
                                                     int axis2, const Vec3& A, const Vec3& B, int mode)>;

struct VirtualCathodeRecords {
  const CathodeData& cathode;
  const SegmentTable& segments;  // with the virtual segments behind the real ones
  RayStartData& points;          // the point store of the pass
  SegmentCrossingTest hit_segment;
};

// segment_count: nseg. first_point, last_point: the ray's points in the
// store. end_point (out): where the ordinary deposition continues
// (last_point: nothing more for this ray). virtual_charges (per segment
// number, index 0 is segment 1; coulomb x 1000): added to. ray_current
// (mA). charge_sum: the total that went into outer virtual segments, added
// to. saved_point (out): the stored point this routine overwrites (or the
// point at end_point), for the caller to put back.
void ADD_VIRTUAL_SPCH(VirtualCathodeRecords& r, int segment_count, int first_point, int last_point, int& end_point,
                      std::span<double> virtual_charges, double ray_current, double& charge_sum,
                      std::array<double, ray_point::values>& saved_point);

}  // namespace tyx
