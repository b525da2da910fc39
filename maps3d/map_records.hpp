// The records of the Contour menu's dialogs that outlive them: the times
// entered for a map, the grid of the grid output, the beam-radius settings
// and the hooks to the run's space charge.
#pragma once

#include "maps3d/number_output.hpp"
#include "maps3d/space_charge_values.hpp"

namespace tyx::maps3d {

struct MapRecords {
  // The time (ms) a map of P, E or D is evaluated at when the applied
  // voltages are time-dependent, and the pulsed-beam time (ms) of the
  // pulsed-beam option.
  double evaluation_time = 0.0;
  double pulsed_time = 0.0;
  GridOutputParameters grid;
  BeamRadiusSettings beam;
  SpaceChargeValues space_charge;
};

}  // namespace tyx::maps3d
