// The records of one tracing pass, owned by a benchmark as the run driver
// owns them in a run: the benchmarks that trace a pass fill them as their
// case needs and hand `records()` to the tracer.
#pragma once

#include <vector>

#include "records3d/ray_option_records.hpp"
#include "rays3d/tracer_records.hpp"

namespace tyx::bench {

struct PassRecordStore {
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
  RayLimits limits;
  SecondaryOptions secondaries;

  // An electron with kinetic energies, ray inaccuracy 3e-4, field and
  // potential inaccuracies 3e-3, one applied voltage `voltage`, steps of at
  // most 2 mm, the first two ray colours on.
  void electron_pass(double voltage) {
    particle_constants.particle_mass = 9.109534e-31;
    particle_constants.charge_number = -1.0;
    particle.charge_sign = -1.0;
    general.ray_inaccuracy = 3.0e-4;
    general.field_inaccuracy = 3.0e-3;
    general.potential_inaccuracy = 3.0e-3;
    voltages.voltage_count = 1;
    voltages.voltage(1) = voltage;
    ray_options.requested_max_step = 2.0;
    ray_colours.ray[0] = 1;
    ray_colours.ray[1] = 1;
  }

  // Two test planes normal to z, at z = z1 and z = z2.
  void test_planes_along_z(double z1, double z2) {
    test_planes.test_plane_count = 2;
    const double z_planes[] = {z1, z2};
    for (int k = 1; k <= 2; ++k) {
      test_planes.test_planes(3, k) = 1.0;
      test_planes.test_planes(4, k) = z_planes[k - 1];
      test_planes.test_planes(15, k) = -0.1;
    }
  }

  // The seven lower and upper ray limits and the smallest extent of the
  // limits box.
  void limit_box(const double (&lo)[7], const double (&hi)[7], double smallest_extent) {
    for (int k = 1; k <= 7; ++k) {
      limits.limit(k, 1) = lo[k - 1];
      limits.limit(k, 2) = hi[k - 1];
    }
    limits.smallest_extent = smallest_extent;
  }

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

}  // namespace tyx::bench
