// Everything the potential and field routines read or keep, handed to them
// as one context: the segment table, its structure-of-arrays cache, the
// shared records of the run and the neighbouring subsystems' routines.
#pragma once

#include <span>
#include <vector>

#include "common/session.hpp"
#include "fields3d/dielectric_cache.hpp"
#include "fields3d/field_eval_settings.hpp"
#include "fields3d/imported_grid_records.hpp"
#include "fields3d/mesh_records.hpp"
#include "records3d/general_options.hpp"
#include "fields3d/neighbour_records.hpp"
#include "fields3d/neighbour_services.hpp"
#include "fields3d/reflection_images.hpp"
#include "fields3d/segment_cache.hpp"
#include "fields3d/segment_hot_values.hpp"
#include "geometry3d/geometry_run_state.hpp"
#include "geometry3d/segment_tables.hpp"
#include "geometry3d/solid_electrodes.hpp"

namespace tyx {

// The segment charges for the present voltages (C), one per segment, room
// for the whole segment table; built by the run driver as the superposition
// of the unit-voltage charge sets.
using SegmentCharges = std::vector<double>;
inline SegmentCharges make_segment_charges() { return SegmentCharges(SegmentTable::max_segments, 0.0); }

// The shared records of a run that the field evaluation reads, with the
// little state it keeps between calls. (The reflection symmetry, the
// solid electrodes and the dielectric and near-surface switches are the
// geometry's records; the context refers to them.)
struct FieldRecords {
  GeneralOptions general;
  FieldEvalSettings eval;
  AppliedVoltages voltages;
  ChargeOptions charge_options;
  ImportOptions import;
  MeshParams mesh;
  PotentialMesh potential_mesh;
  FieldMesh field_mesh;
  SineChargeSets sine;
  ImportGrid import_grid;
  CathodeData cathode;  // the run's cathode, which the ray tracer sets up
  UserRoutineBlock user_block;
  DielectricCache dielectric_cache;

  int user_field = 0;      // the user plug-in may supply the electric field
  int sine_mesh_mode = 0;  // mesh method with sine time dependence
  // The number of final segments as the run driver keeps it, and the number
  // of conductor segments (those before the first interface segment).
  int number_of_final_segments = 0;
  int conductor_segments = 0;
  double current_time = 0.0;  // ms, of the ray or output point
};

struct FieldContext {
  Session& session;
  const SegmentTable& segments;
  // The reflection symmetry, dielectric_present and the near-surface
  // switches (near_surface_correction is cleared here while dielectrics are
  // present).
  GeometryRunState& geometry;
  const SolidElectrodes& solids;
  FieldRecords& records;
  SegmentCache& cache;
  const NeighbourServices& services;
};

// Segments are summed in blocks of this many: the far ones of a block in one
// vector pass, the few near ones afterwards one by one.
inline constexpr int segment_block_size = 256;

// Above this working inaccuracy (times the inaccuracy scale) every segment
// is a point charge, or the centre value when the point is within one
// segment radius of its centre.
inline constexpr double coarse_threshold = 0.0999;

// The method-choice settings of one evaluation at working inaccuracy e.
inline MethodSettings method_settings(const FieldContext& ctx, double e) {
  const GeneralOptions& g = ctx.records.general;
  MethodSettings ms;
  ms.e = e;
  ms.coarse = e > coarse_threshold * g.inaccuracy_factor;
  ms.linear_charges = e / g.inaccuracy_factor < ctx.records.eval.recalculation_trigger;
  return ms;
}

}  // namespace tyx
