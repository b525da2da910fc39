// The cathode of a tyx2d run: what the ray tracer sets for a cathode set
// (its class switches, the emission constants, the distance-moved option),
// what `CATHODE_TRAJ` lays out (the cathode segments, the reference point,
// the cathode region with its virtual cathode segments, the thermal energy,
// and per segment the normal, tangent, curvatures, shape factors and start
// velocities) and what the emission laws read and keep from call to call.
// Header-only.
//
// Lengths mm, energies eV, current densities mA/mm^2 (mA/mm in planar
// systems), curvatures 1/mm. Every per-segment table has one entry per
// segment record (1500), so no cathode or virtual segment number can exceed
// it; entry k - 1 belongs to segment k. `CATHODE_TRAJ` fills the record anew
// for every cathode set.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "common/count_limits.hpp"
#include "common/session.hpp"

namespace tyx::run2d {

inline constexpr int cathode_table_size = most_segments_2d;
inline constexpr int cathode_max_rays = 3000;

struct CathodeData {
  // Set by the ray tracer before the call (the class of the set).
  int cathode_present = 0;
  int thermionic_cathode = 0;
  int field_emission_cathode = 0;
  int zero_energy_start = 0;
  std::array<double, 4> emission_constants{0.0012, 6830900.0, 0.0015414, 9.7596e-08};
  double moved_distance = 0.0;
  int moved_distance_given = 0;
  double cathode_damping = 0.0;
  double cathode_damping_read = 0.0;
  // The run switches of the user laws (us1, us2), the start velocity a user
  // law gave, and stochastic scattering in the last iteration only.
  int user_thermionic_law = 0;
  int user_field_law = 0;
  int user_start_velocity = 0;
  int stochastic_last_only = 0;

  // Set by `CATHODE_TRAJ`.
  int cathode_segments = 0;
  int cathode_electrodes = 0;
  double initial_current_density = 0.0;
  double cathode_temperature = 0.0;
  double cathode_work_function = 0.0;
  double richardson_constant = 0.0;
  double emission_value = 0.0;
  std::array<double, 2> reference_point{0.0, 0.0};
  double nearest_midpoint_distance = 0.0;
  double cathode_depth = 0.0;
  double start_distance = 0.0;
  int interpolation_points = 0;
  int inner_points = 0;
  int outer_points = 0;
  double thermal_energy = 0.0;
  int thermal_start = 0;
  double cathode_max_radius = 0.0;
  // The side letter ('i' or 'o'), the randomisation letter and the Lambert
  // (cosine-law) option of the thermal line.
  char side_letter = 'i';
  char randomisation_letter = ' ';
  int lambert_option = 0;
  // The largest current density of a cathode iteration (mA/mm^2); the
  // Langmuir law's first pass replaces it by the Child density of the gap.
  double maximum_cathode_current_density = 0.0;

  // Per cathode segment.
  std::vector<std::array<double, 2>> cathode_normals =
      std::vector<std::array<double, 2>>(static_cast<std::size_t>(cathode_max_rays));
  std::vector<std::array<double, 2>> cathode_tangents =
      std::vector<std::array<double, 2>>(static_cast<std::size_t>(cathode_max_rays));
  std::vector<std::array<double, 2>> cathode_curvatures =
      std::vector<std::array<double, 2>>(static_cast<std::size_t>(cathode_table_size));
  std::vector<double> curvature_ratio = std::vector<double>(static_cast<std::size_t>(cathode_table_size), 0.0);
  std::vector<double> start_shape_factor = std::vector<double>(static_cast<std::size_t>(cathode_table_size), 1.0);
  std::vector<std::array<double, 4>> emission_velocities =
      std::vector<std::array<double, 4>>(static_cast<std::size_t>(cathode_max_rays));
  // The current the user law gave each cathode segment at its last call.
  std::vector<double> user_currents = std::vector<double>(static_cast<std::size_t>(cathode_table_size), 0.0);
  // Per virtual cathode segment, by its segment number.
  std::vector<double> layer_shape_factor = std::vector<double>(static_cast<std::size_t>(cathode_table_size), 1.0);
};

// The values handed to and from the user cathode law (`cmuser_cathode` of
// emitter2): 14 inputs, 4 outputs and the user's data file name. Inputs: 1
// law type (1.0 thermionic, 2.0 field emission); 2 the re-read flag (0.0 at
// the first call of a run); 3, 4 a point of the segment (r, z); 5, 6 the ray
// start point; 7 the area; 8, 9 the curvatures (thermionic) or 0.0 and the
// potential at the start point (field emission); 10 the potential
// difference (V) or the normal field (V/mm); 11 charge number; 12 mass
// (kg); 13 iteration + 0.1; 14 J0 or the emission value. Outputs: 1 the
// current (mA); 2 a value the law keeps (field emission); 3, 4 the start
// direction (r, z), 0 to keep the tracer's.
struct CathodeUserBlock2D {
  std::array<double, 14> input{};
  std::array<double, 4> output{};
  std::string name;

  double& in(int k) { return input[static_cast<std::size_t>(k - 1)]; }
  double& out(int k) { return output[static_cast<std::size_t>(k - 1)]; }
};

// How the user law is called: the run binds the plug-in glue's call of
// emitter2's CATHODE. Unbound, the law stops the run with the glue's
// "Unable to call the dll function" box rather than carry on with preset
// outputs.
using UserCathodeCall = std::function<void(Session&, CathodeUserBlock2D&)>;

}  // namespace tyx::run2d
