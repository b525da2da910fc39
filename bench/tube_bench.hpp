// The electrode system the field benchmarks share: a tube of flat
// rectangles (radius 10 mm, from z = -50 to 50 mm) with charges that vary
// from segment to segment, and the records the field routines work on.
#pragma once

#include <algorithm>
#include <cmath>

#include "common/constants.hpp"
#include "common/session.hpp"
#include "common/whole_numbers.hpp"
#include "fields3d/field_context.hpp"
#include "geometry3d/geometry_run_state.hpp"
#include "geometry3d/segment_properties.hpp"
#include "geometry3d/segment_tables.hpp"
#include "geometry3d/solid_electrodes.hpp"

namespace tyx::bench {

// A flat rectangle of corners c1, c2, c3 (c4 = c1 + c3 - c2).
inline SegmentRecord rectangle(const Vec3& c1, const Vec3& c2, const Vec3& c3) {
  static const CurvatureTable flat;
  SegmentRecord r;
  const Vec3 c4 = c1 + (c3 - c2);
  r(seg::type_code) = stored(segment_type::flat_rectangle);
  r.set_vec(seg::corner1, c1);
  r.set_vec(seg::corner2, c2);
  r.set_vec(seg::corner3, c3);
  r.set_vec(seg::corner4, c4);
  const Vec3 centre = 0.25 * (c1 + c2 + c3 + c4);
  r.set_vec(seg::centre, centre);
  r(seg::curvature_row) = 1.1;
  r(seg::radius) = std::max({distance(centre, c1), distance(centre, c2), distance(centre, c3), distance(centre, c4)});
  r(seg::voltage1) = 1.1;
  r(seg::voltage2) = 1.1;
  r(seg::gradient_direction) = 1.1;
  segment_properties(r, flat);
  return r;
}

// `around` x `along` rectangles, fields at inaccuracy e.
struct TubeBench {
  Session session;
  SegmentTable segments;
  GeometryRunState geometry;
  SolidElectrodes solids;
  FieldRecords records;
  SegmentCache cache;
  NeighbourServices services;
  SegmentCharges charges = make_segment_charges();
  int n = 0;

  TubeBench(int around, int along, double e) {
    const double R = 10.0, z0 = -50.0, z1 = 50.0;
    for (int k = 0; k < along; ++k) {
      const double za = z0 + (z1 - z0) * k / along, zb = z0 + (z1 - z0) * (k + 1) / along;
      for (int i = 0; i < around; ++i) {
        const double a = two_pi * i / around, b = two_pi * (i + 1) / around;
        ++n;
        segments[n] = rectangle({R * std::cos(a), R * std::sin(a), za}, {R * std::cos(b), R * std::sin(b), za},
                                {R * std::cos(b), R * std::sin(b), zb});
        charges[static_cast<std::size_t>(n - 1)] = 1e-12 * (1.0 + 0.5 * std::sin(0.37 * n));
      }
    }
    records.number_of_final_segments = n;
    records.conductor_segments = n;
    records.general.potential_inaccuracy = e;
    records.voltages.voltage_count = 1;
    records.voltages.voltage(1) = 100.0;
    cache.build(segments, n);
  }
  FieldContext ctx() { return {session, segments, geometry, solids, records, cache, services}; }
};

}  // namespace tyx::bench
