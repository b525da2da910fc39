// The records of one tracing pass, owned as the run driver owns them in a
// run: the tests and benchmarks that call the tracer fill them as their
// case needs and hand `records()` to it.
#pragma once

#include <vector>

#include "rays3d/tracer_records.hpp"

namespace tyx::testing {

struct TracerRecordStore {
  RayPassState pass;
  RayStartData ray_start_data;
  CathodeData cathode;
  RayOptions ray_options;
  TestPlaneOptions test_planes;
  FocusSettings focus;
  GeneralOptions general;
  ParticleConstants particle_constants;
  ParticleSettings particle;
  AppliedVoltages voltages;
  RunSwitches switches;
  RayColours ray_colours;
  CathodeUserBlock cathode_user;
  std::vector<double> segment_charges = std::vector<double>(3000, 0.0);
  int stochastic_start = 0;

  // The records with `segment_count` real segments, in an electrode system
  // 10 mm across.
  TracerRecords records(int segment_count) {
    return TracerRecords{.pass = pass,
                         .ray_start_data = ray_start_data,
                         .cathode = cathode,
                         .ray_options = ray_options,
                         .test_planes = test_planes,
                         .focus = focus,
                         .general = general,
                         .particle_constants = particle_constants,
                         .particle = particle,
                         .voltages = voltages,
                         .switches = switches,
                         .ray_colours = ray_colours,
                         .cathode_user = cathode_user,
                         .segment_charges = segment_charges,
                         .segment_count = segment_count,
                         .general_reference_length = 10.0,
                         .stochastic_start = stochastic_start};
  }
};

}  // namespace tyx::testing
