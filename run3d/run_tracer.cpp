#include "run3d/run_tracer.hpp"

#include "rays3d/trajint.hpp"
#include "run3d/run_state.hpp"

namespace tyx {

TracerRecords tracer_records(Run3DState& s) {
  return TracerRecords{.pass = s.pass,
                       .ray_start_data = s.ray_start_data,
                       .cathode = s.cathode,
                       .ray_options = s.ray_options,
                       .test_planes = s.test_planes,
                       .focus = s.focus,
                       .general = s.general,
                       .particle_constants = s.particle_constants,
                       .particle = s.particle,
                       .voltages = s.voltages,
                       .switches = s.switches,
                       .ray_colours = s.ray_colours,
                       .cathode_user = s.cathode_user_block,
                       .segment_charges = s.values.segment_charges,
                       .segment_count = s.values.number_of_segments,
                       .general_reference_length = s.values.general_reference_length,
                       .stochastic_start = s.field.eval.stochastic_start};
}

void trace_pass(Session& session, Run3DState& state) {
  TracerRecords records = tracer_records(state);
  TRAJINT(session, records, *state.tracer_frame, *state.ray_set_sources, *state.ray_tracer);
}

}  // namespace tyx
