// What one tracing pass works out at its start and keeps for its rays:
// `PassSettings`, the values every ray of the pass reads and none changes;
// `PassTables`, the per-ray result tables made afresh at every pass (every
// crossing value 1.0e10, every count and flag 0) and discarded at its end;
// and `TracedRay`, the state of the one ray being traced.
//
// The tables are large (the test-plane crossings alone are 25 planes x 8000
// rays x 9 values, 14.4 MB) and live on the heap for the pass. Ray numbers
// and plane numbers count from 1.
#pragma once

#include <cstddef>
#include <vector>

#include "common/constants.hpp"
#include "records3d/one_based.hpp"
#include "records3d/ray_pass_records.hpp"

namespace tyx {

namespace ray_pass {
inline constexpr int max_test_planes = 25;
inline constexpr int crossing_values = 9;  // x, y, z, vx, vy, vz, E, V, time at a crossing
inline constexpr int hit_values = 9;       // x, y, z, vx, vy, vz, E, V, time at the end of a ray
}  // namespace ray_pass

struct PassSettings {
  // Charge-to-mass ratio of the particle at rest (C/kg); rays of variable
  // particles set their own.
  double rest_charge_to_mass = 0.0;
  double speed_of_light = tyx::speed_of_light;
  // The largest |V| of the applied voltages (V), and the energy error (eV)
  // that the field inaccuracy allows at that voltage: the scale of the
  // first-step energy checks and of the test for a start from rest.
  double largest_voltage = 0.0;
  double expected_energy_error = 0.0;
  // 's' or 't' when time-dependent voltages are evaluated at every
  // derivative evaluation (fine ray accuracy), 'n' once per step.
  char per_derivative_time = 'n';
  // Marks the lines of accurate steps in the ray output file ('*' at
  // printing level a, blank below it).
  char accurate_step_marker = ' ';
};

struct PassTables {
  PassTables()
      : plane_crossing_values(static_cast<std::size_t>(ray_pass::max_test_planes) * ray_pass::max_set_rays *
                                  ray_pass::crossing_values,
                              ray_pass::no_value),
        crossing_counts(ray_pass::max_test_planes, ray_pass::max_set_rays, 0),
        hit_points(ray_pass::hit_values, ray_pass::max_set_rays, ray_pass::no_value),
        plane_currents(ray_pass::max_test_planes, ray_pass::max_set_rays, 0.0),
        ray_flags(ray_pass::max_set_rays, 0),
        multiplied_currents(ray_pass::max_set_rays, 0.0) {}

  // Value k (1..9) of the crossing of test plane `plane` by ray `ray`.
  double& crossing(int plane, int ray, int k) { return plane_crossing_values[index(plane, ray, k)]; }
  double crossing(int plane, int ray, int k) const { return plane_crossing_values[index(plane, ray, k)]; }

  std::vector<double> plane_crossing_values;
  OneBasedTable<int> crossing_counts;  // (plane, ray)
  OneBasedTable<double> hit_points;    // (value, ray): where each ray ended
  OneBasedTable<double> plane_currents;  // (plane, ray): the ray's current where it crossed the plane (mA)
  OneBasedList<int> ray_flags;
  // Per ray: its present current after its last multiplication by
  // secondaries (mA).
  OneBasedList<double> multiplied_currents;

 private:
  static std::size_t index(int plane, int ray, int k) {
    return (static_cast<std::size_t>(ray - 1) * ray_pass::max_test_planes + static_cast<std::size_t>(plane - 1)) *
               ray_pass::crossing_values +
           static_cast<std::size_t>(k - 1);
  }
};

struct TracedRay {
  int ray = 0;  // its number in the set
  // The longest step and the first step (mm, or ms when steps are times),
  // reset for every ray from the run's maximum step.
  double maximum_step = 0.0;
  double initial_step = 0.0;
  // 0 once the ray has ended (Stop ends it at once).
  int alive = 1;
};

}  // namespace tyx
