// Records of the run driver, the ray tracer, the mesh method and the
// charge-solution options, reduced to what the potential and field routines
// read. Each is a stand-in until the subsystem that owns it defines the full
// record; the members here keep the names and meanings that record will have.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/vec3.hpp"
#include "fields3d/general_options.hpp"

namespace tyx {

// Stand-in for the run driver's applied voltages: V(k) in volts, the 11
// oscillation parameters of every voltage and the time-dependence letter
// (' ' none, 's' wave forms, 't' user-supplied voltages).
struct AppliedVoltages {
  static constexpr int max_voltages = 500;

  int number_of_voltages = 0;
  std::vector<double> V = std::vector<double>(max_voltages, 0.0);
  std::vector<std::array<double, GeneralOptions::wave_form_slot_count>> oscillation_parameters =
      std::vector<std::array<double, GeneralOptions::wave_form_slot_count>>(max_voltages);
  char time_dependence = ' ';

  // Voltage k, 1-based.
  double voltage(int k) const { return V[static_cast<std::size_t>(k - 1)]; }
  double& voltage(int k) { return V[static_cast<std::size_t>(k - 1)]; }
  const std::array<double, GeneralOptions::wave_form_slot_count>& parameters(int k) const {
    return oscillation_parameters[static_cast<std::size_t>(k - 1)];
  }
};

// Options of the segment-information inaccuracy line (the charge-solution
// driver fills them); the field routines read only the potential offset, the
// zero-total-charge constant added to every potential (V).
struct ChargeOptions {
  int zero_total_charge = 0;
  int improve_inverse = 0;
  int keep_matrix = 0;
  int recalc_dielectric = 0;
  double potential_offset = 0.0;
};

// Stand-in for the imported-potentials options: while import_potentials is
// set, the potential and field are taken from the imported grid where it
// covers the point.
struct ImportOptions {
  int import_potentials = 0;
  int import_charges = 0;
  int import_file_open = 0;
  std::string import_file_name;
};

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

// Stand-in for the block that the plug-in glue copies to and from the user
// routine: mode (0 magnetic field, 1 time-dependent voltages, 2 electric
// field), position (mm), the output triple and 752 reals addressed 1-based.
struct UserRoutineBlock {
  static constexpr int block_length = 752;

  int mode = 0;
  Vec3 position{};
  std::array<double, 3> out{0.0, 0.0, 0.0};
  std::array<double, block_length> block{};

  double& value(int k) { return block[static_cast<std::size_t>(k - 1)]; }
  double value(int k) const { return block[static_cast<std::size_t>(k - 1)]; }
};

}  // namespace tyx
