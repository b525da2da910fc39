// A complete set of records for the potential and field routines: segments,
// charges, the shared records of a run and the neighbouring services.
#pragma once

#include <string>
#include <vector>

#include "common/constants.hpp"
#include "common/session.hpp"
#include "fields3d/field_context.hpp"
#include "geometry3d/geometry_run_state.hpp"
#include "geometry3d/reflection_symmetry.hpp"
#include "geometry3d/segment_tables.hpp"
#include "geometry3d/solid_electrodes.hpp"

namespace tyx::test {

// The reflection record for plane codes (x=0, y=0, z=0, x=y) and a six-fold
// code, as the electrode reader sets it.
inline ReflectionSymmetry symmetry(const std::array<int, 4>& codes, int six_fold = 0) {
  ReflectionSymmetry r;
  for (int p = 0; p < 4; ++p) r.set_plane(p, codes[static_cast<std::size_t>(p)]);
  r.six_fold_code = six_fold;
  if (six_fold != 0) {
    r.full_turn = two_pi;
    r.sector_angle = two_pi / 6.0;
  }
  return r;
}

struct FieldSystem {
  Session session;
  SegmentTable segments;
  GeometryRunState geometry;
  SolidElectrodes solids;
  FieldRecords records;
  SegmentCache cache;
  NeighbourServices services;
  SegmentCharges charges = make_segment_charges();
  int n = 0;
  std::vector<std::string> info_box;  // records written to the information box

  FieldSystem() {
    geometry.near_surface_correction = 0;
    solids.in_use = 0;
    records.voltages.voltage_count = 2;
    session.units.attach_sink(channel::info_box, [this](std::string_view r) { info_box.emplace_back(r); });
  }

  FieldContext ctx() { return {session, segments, geometry, solids, records, cache, services}; }

  // Sets the segments and their charges (C x 1e-3 per mm, so that the
  // Coulomb factor gives volts).
  void set(const std::vector<SegmentRecord>& recs, const std::vector<double>& q) {
    n = static_cast<int>(recs.size());
    for (int i = 0; i < n; ++i) {
      segments[i + 1] = recs[static_cast<std::size_t>(i)];
      charges[static_cast<std::size_t>(i)] = q[static_cast<std::size_t>(i)];
    }
    cache.invalidate();
    records.number_of_final_segments = n;
    records.conductor_segments = n;
  }
  void set(const std::vector<SegmentRecord>& recs, double q_each = 1.0e-10) {
    set(recs, std::vector<double>(recs.size(), q_each));
  }
  void set_inaccuracy(double e) { records.general.potential_inaccuracy = e; }
};

}  // namespace tyx::test
