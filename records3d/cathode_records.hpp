// The cathode of a run: what the keyword and iteration lines of a cathode
// set (the, us1, fie, us2, ext, zer, ite) leave for the cathode set-up, the
// emission laws, the ray start and the run loop. Header-only.
//
// `MAINPR` clears the record at the start of every run; a later set changes
// the fields it names, the others keep their values from pass to pass. The
// cathode set-up adds its own fields (segments, reference point, virtual
// segments) as it is built.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/vec3.hpp"
#include "records3d/compiled_limits.hpp"

namespace tyx {

namespace cathode {
// The entries of `cathode_kind`.
inline constexpr std::size_t active = 0;      // a cathode set is active
inline constexpr std::size_t thermionic = 1;  // the, us1, zer
inline constexpr std::size_t field = 2;       // fie, us2 (ext sets neither kind)
// The entries of `user_cathode_law`.
inline constexpr std::size_t thermionic_law = 0;  // us1
inline constexpr std::size_t field_law = 1;       // us2
}  // namespace cathode

// A sub-key of a keyword line with its number: switched on, and the value.
struct KeyedValue {
  int on = 0;
  double value = 0.0;
};

// The per-ray tables of the cathode rays (index 0 is ray 1): filled by the
// cathode set-up and the cathode start loop, read at every cathode ray's
// start, and kept from pass to pass for the damping of an iteration.
struct CathodeRayTables {
  static constexpr std::size_t rays = static_cast<std::size_t>(limits3d::max_rays);
  std::vector<double> start_potentials = std::vector<double>(rays, 0.0);    // V at the start point
  std::vector<double> surface_potentials = std::vector<double>(rays, 0.0);  // V at the segment centre
  std::vector<double> emission_values = std::vector<double>(4 * rays, 0.0); // 4 per ray
  std::vector<double> emission_scales = std::vector<double>(rays, 0.0);
  // Unit normal of the ray's segment towards its start side.
  std::vector<Vec3> segment_normals = std::vector<Vec3>(rays);
  std::vector<double> start_times = std::vector<double>(rays, 0.0);  // ms
  std::vector<double> previous_currents = std::vector<double>(rays, 0.0);  // mA, the pass before
  std::vector<double> earlier_currents = std::vector<double>(rays, 0.0);   // mA, two passes before
};

struct CathodeData {
  std::array<int, 3> cathode_kind{0, 0, 0};
  std::array<int, 2> user_cathode_law{0, 0};
  // 1 after a zer set (rays started with zero kinetic energy).
  int zero_energy_set = 0;
  // 1 while the small-current-density start tests are on (from the second
  // pass on, a cathode ray of too small a current density is not started);
  // every run starts with them on.
  int density_tests_on = 1;

  // Current densities (mA/mm^2): of the cathode as set up (signed with the
  // particle's charge), and the largest an iteration allows.
  double cathode_current_density = 0.0;
  double maximum_current_density = 0.0;
  // Richardson mode of a thermionic cathode: temperature (K), work function
  // (eV) and constant (A/(cm^2 K^2)); the temperature is 0 when the current
  // density is given directly.
  double cathode_temperature = 0.0;
  double richardson_work_function = 0.0;
  double richardson_constant = 0.0;

  // Damping of the cathode currents from one iteration to the next (0..0.98).
  double damping_constant = 0.0;
  // Constants of the field-emission and Schottky laws.
  std::array<double, 4> emission_constants{0.0, 0.0, 0.0, 0.0};

  // Sub-keys of a fie or ext keyword line: "xm" the distance (mm) from its
  // segment at which every ray starts; "xa" an energy (eV) added to the
  // starting energy of every ray; "xs" the starting energy of every ray (eV).
  KeyedValue field_distance_option;
  KeyedValue added_start_energy;
  KeyedValue fixed_start_energy;

  // What the cathode set-up lays out and the emission laws read.
  // Cathode segments: the first `cathode_segment_count` segments, one ray
  // each. kT of the emitted particles (eV); 1 for cosine-law directions.
  int cathode_segment_count = 0;
  double thermal_energy = 0.0;
  int lambert_emission = 0;
  // Reference point (mm) and its least distance to a cathode segment centre.
  std::array<double, 3> reference_point{0.0, 0.0, 0.0};
  double reference_distance = 0.0;
  // Virtual cathode segments per cathode segment, the inner and outer share
  // of them, and the depths (mm) of the inner region (where thermionic rays
  // start) and of the whole cathode region.
  int interpolation_points = 0;
  int inner_point_count = 0;
  int outer_point_count = 0;
  double inner_distance = 0.0;
  double outer_distance = 0.0;
  // The second value of the count line of a fie, us2 or ext set: the work
  // function (eV) of the built-in laws, a factor of the user law.
  double emission_parameter = 0.0;
  // Curvature factors of the Child law: of every virtual cathode segment and
  // of every cathode segment, by segment number (index 0 is segment 1).
  std::vector<double> virtual_child_factors = std::vector<double>(limits3d::max_segments, 1.0);
  std::vector<double> segment_child_factors = std::vector<double>(limits3d::max_segments, 1.0);
  // The currents (mA) the user laws gave each ray on the last pass (index 0
  // is ray 1), and whether the user law set the starting velocity.
  std::vector<double> user_cathode_currents = std::vector<double>(limits3d::max_rays, 0.0);
  int user_start_velocity = 0;

  // Flags of the ray tracer that the field evaluation reads: cathode rays
  // are being traced (the cathode segments are then skipped where a ray
  // point's nearest segment is sought), and the virtual cathode segments are
  // in use (their charges then join the potential and field).
  int cathode_tracing = 0;
  int virtual_cathodes_in_use = 0;

  // The cathode rays' tables, and the values of the last start loop: the
  // total emitting area (mm^2), the mean emitted density (mA/mm^2), the mean
  // brightness (mA/(mm^2 sr)) and the largest emitted density (mA/mm^2).
  CathodeRayTables rays;
  double emitting_area = 0.0;
  double average_emission_density = 0.0;
  double average_brightness = 0.0;
  double maximum_emitted_density = 0.0;

  // The virtual cathode segments behind the real ones.
  int virtual_segment_count() const { return cathode_segment_count * interpolation_points; }
};

}  // namespace tyx
