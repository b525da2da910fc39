// Records of the ray tracer and the mesh method, reduced to what the
// potential and field routines read. Each is a stand-in until the subsystem
// that owns it defines the full record; the members here keep the names and
// meanings that record will have. The applied voltages, the charge options,
// the import options and the cathode (`CathodeData`: the cathode segments
// are the first records of the segment table, and while virtual cathodes
// are in use cathode_segment_count x interpolation_points virtual segments
// follow the ordinary ones) are the run driver's records (header-only, in
// records3d/); the user routine's block is the plug-in glue's
// (plugin_glue/plugin_records.hpp).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/vec3.hpp"
#include "records3d/cathode_records.hpp"
#include "records3d/general_options.hpp"
#include "records3d/charge_option_records.hpp"
#include "records3d/voltage_records.hpp"
#include "plugin_glue/plugin_records.hpp"

namespace tyx {

// Stand-in for the mesh method's parameters: the mesh sizes (mm) and the
// lattice origin (mm) that the ray tracer sets at each reset.
struct MeshParams {
  std::array<double, 3> h{0.0, 0.0, 0.0};
  std::array<double, 3> origin{0.0, 0.0, 0.0};
};

// Stand-in for the charge sets of the mesh method with sine time dependence:
// the steady and amplitude charges of every segment and the wave factor (the
// sine wave form at the current ray time).
struct SineChargeSets {
  std::vector<double> steady;
  std::vector<double> amplitude;
  double wave_factor = 0.0;
};

}  // namespace tyx
