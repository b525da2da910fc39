// The records of the run that a tracing pass reads and writes, handed to
// `TRAJINT` by the run loop. They belong to the run driver and the run loop;
// the tracer holds references for the length of one pass.
//
// `TracerRecords` refers to each record once; the pass-level values that
// `TRAJINT` works out at its entry, and the tables it makes afresh for every
// pass, are `PassSettings` and `PassTables` (ray_pass_tables.hpp).
#pragma once

#include <vector>

#include "plugin_glue/plugin_records.hpp"
#include "records3d/cathode_records.hpp"
#include "records3d/general_options.hpp"
#include "records3d/palette_records.hpp"
#include "records3d/particle_records.hpp"
#include "records3d/ray_option_records.hpp"
#include "records3d/ray_pass_records.hpp"
#include "records3d/ray_plot_records.hpp"
#include "records3d/run_switches.hpp"
#include "records3d/voltage_records.hpp"

namespace tyx {

struct TracerRecords {
  RayPassState& pass;
  // The point store of the pass, which the plots redraw.
  RayStartData& ray_start_data;
  CathodeData& cathode;
  RayOptions& ray_options;
  TestPlaneOptions& test_planes;
  FocusSettings& focus;
  GeneralOptions& general;
  ParticleConstants& particle_constants;
  ParticleSettings& particle;
  AppliedVoltages& voltages;
  RunSwitches& switches;
  // The working colours of the plots: a colour line replaces the ray colours.
  RayColours& ray_colours;
  // The user cathode's plug-in record: a us1 or us2 line names its data file.
  CathodeUserBlock& cathode_user;
  // The segment charges (one per segment, room for the virtual cathode
  // segments behind the real ones) and the number of real segments.
  std::vector<double>& segment_charges;
  int segment_count;
  // The length scale of the electrode system (mm).
  double general_reference_length;
  // The pass from which the stochastic option acts (set by an ite line
  // under the special stochastic option).
  int& stochastic_start;
};

}  // namespace tyx
