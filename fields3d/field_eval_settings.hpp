// Settings of the field evaluation shared with the ray tracer and the linear
// charge model, and the nearest-segment record that the field routines leave
// for the image-force term of the equations of motion.
#pragma once

#include "common/vec3.hpp"
#include "fields3d/linear_charge_tables.hpp"

namespace tyx {

// The segment nearest to the last field point (by distance to its centre),
// as the mirror-image force of the equations of motion reads it: the field
// routines write it while `nearest_segment_tracking` is on (the image-force
// option of the particle line), with the direct sum only; the user field, the
// mesh method, the imported potentials and a point inside a solid electrode
// leave it as it was.
struct NearestSegmentRecord {
  // Normal distance (mm) from the point to the plane of that segment; -1 when
  // the point is at a segment centre; 1e10 before any segment was seen.
  double image_distance = 1.0e10;
  // Unit vector from the point towards that plane (0 when the distance is -1).
  Vec3 image_direction{};
  // 1.0 for a conductor; |(eps2 - eps1) / (eps2 + eps1)| when that segment is
  // a dielectric interface.
  double image_strength = 1.0;
};

struct FieldEvalSettings {
  // Below this requested inaccuracy the linear charge model of dielectric
  // problems is used.
  double recalculation_trigger = 2.0e-10;
  // The linear charge model: switched on by the dielectric recalculation
  // while it rebuilds the rows of the charge matrix, and by the output
  // evaluations below the recalculation trigger; cleared at the start of
  // every run with the rest of these settings.
  int linear_charges_on = 0;
  NeighbourTable neighbours;
  LinearChargeTable linear_charges;
  // Set by the run driver when the ray tracer needs the nearest segment.
  int nearest_segment_tracking = 0;
  NearestSegmentRecord nearest;
  // The stochastic interactions of the scattering option (run option
  // line): on; on fully; the space-charge iteration from which they act
  // (1000: from the last cathode iteration; an ite line sets it under the
  // special stochastic option); with simulated lens action, in every
  // iteration. Quantised (discrete) charges. All 0 at the start of a run.
  int stochastic_on = 0;
  int full_stochastic = 0;
  int stochastic_start = 0;
  int stochastic_lens_action = 0;
  int quantised_charges = 0;
};

}  // namespace tyx
