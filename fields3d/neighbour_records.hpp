// Records of the ray tracer, reduced to what the potential and field
// routines read (the mesh method's own records are in mesh_records.hpp).
// Each is a stand-in until the subsystem that owns it defines the full
// record; the members here keep the names and
// meanings that record will have. The applied voltages, the charge options
// and the import options are the run driver's records (header-only, in
// records3d/); the user routine's block is the plug-in glue's
// (plugin_glue/plugin_records.hpp).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/vec3.hpp"
#include "records3d/general_options.hpp"
#include "records3d/charge_option_records.hpp"
#include "records3d/voltage_records.hpp"
#include "plugin_glue/plugin_records.hpp"

namespace tyx {

// What the field routines read of the ray tracer's cathode state: the
// cathode segments are the first records of the segment table, and while
// virtual cathodes are in use number_of_cathode_segments x
// number_of_cathode_layers virtual segments follow the ordinary ones.
struct CathodeState {
  int cathode_tracing = 0;
  int virtual_cathodes_in_use = 0;
  int number_of_cathode_segments = 0;
  int number_of_cathode_layers = 0;

  int virtual_segment_count() const { return number_of_cathode_segments * number_of_cathode_layers; }
};

}  // namespace tyx
