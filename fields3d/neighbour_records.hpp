// The records of other subsystems that the potential and field routines
// read: the applied voltages, the charge options, the import options and
// the cathode (`CathodeData`: the cathode segments are the first records of
// the segment table, and while virtual cathodes are in use
// cathode_segment_count x interpolation_points virtual segments follow the
// ordinary ones) are the run driver's records (header-only, in records3d/);
// the user routine's block is the plug-in glue's
// (plugin_glue/plugin_records.hpp). The mesh method's own records are in
// mesh_records.hpp.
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
