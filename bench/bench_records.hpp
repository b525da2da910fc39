// The records of one tracing pass as the benchmarks that trace a pass own
// them (the tests' store), with the ray limits and secondary options of the
// tracer's environment and the settings the benchmarks share.
#pragma once

#include "records3d/ray_option_records.hpp"
#include "tests/support/tracer_record_store.hpp"

namespace tyx::bench {

struct PassRecordStore : testing::TracerRecordStore {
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
};

}  // namespace tyx::bench
