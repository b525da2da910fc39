// The space charge of the outer cathode region of a 2D cathode:
// `ADD_VIRTUAL_SPCH` gives the outer virtual cathode segments (the shells
// scaled about the reference point between `start_distance` and
// `cathode_depth` from the cathode) the charge of one ray while it passes
// them, and tells the deposit from which stored point the ordinary deposit
// continues.
//
// Edges: a ray whose first point lies beyond the outer boundary gets no
// virtual charge and is deposited from its first point; one whose last point
// lies within the inner boundary deposits nothing more. Every crossing
// counts, however many a ray makes; crossings beyond the outer boundary are
// dropped, and the point from which the deposit continues never moves
// before the ray's last point inside the inner boundary, so no charge is
// taken from the ray before it.
#pragma once

#include <array>
#include <functional>
#include <span>

#include "geometry2d/segment_table.hpp"
#include "run2d/cathode_records_2d.hpp"

namespace tyx::run2d {

// The crossing test of a ray step P1-P2 (length L) with a segment S1-S2
// (length Ls), as the ray tracer's `HIT_SEGMENT` provides it: hit 1 and the
// fraction of the step at the crossing.
using SegmentCrossingTest = std::function<void(const double P1[2], const double P2[2], const double S1[2],
                                               const double S2[2], double L, double Ls, double& fraction, int& hit)>;

struct VirtualChargeRecords2D {
  const CathodeData& cathode;
  const geometry2d::SegmentTable& segments;  // with the virtual segments behind the ordinary ones
  std::span<std::array<double, 4>> points;   // the stored ray points: r or x, z, time (ms), unused
  SegmentCrossingTest hit_segment;
};

// segment_count: the ordinary segments. first, last: the ray's points (from
// 1). new_first (out): where the ordinary deposit continues. charges (by
// segment number, entry k - 1 for segment k): added to. current: the
// ray's emission-law current (mA). ray_total: the charge that went into the
// outer virtual segments, added to. saved_point (out): the first three
// values of point new_first as they were, for the caller to put back.
void ADD_VIRTUAL_SPCH(VirtualChargeRecords2D& r, int segment_count, int first, int last, int& new_first,
                      std::span<double> charges, double current, double& ray_total,
                      std::array<double, 3>& saved_point);

}  // namespace tyx::run2d
