// The particle of a run, from the particle section of the input data file.
// Header-only: the field evaluation, the ray tracer and the cathode laws
// read it.
#pragma once

#include "common/constants.hpp"

namespace tyx {

// Fixed constants of the particle calculations, in this order, and the two
// values of the particle of the run.
struct ParticleConstants {
  double electron_charge_to_mass = tyx::electron_charge_to_mass;  // e/m, C/kg
  double coulomb_factor = tyx::coulomb_factor;                    // 1/(4 pi epsilon0), V m/C
  double pi_value = 3.1415926535;
  double electron_mass = tyx::electron_mass;        // kg
  double electron_charge = tyx::elementary_charge;  // C
  double particle_mass = 0.0;                       // kg
  double charge_number = 0.0;                       // in units of the elementary charge
};

struct ParticleSettings {
  double charge_to_mass = 0.0;  // C/kg, with its sign
  double mass_number = 0.0;     // atomic mass units
  int variable_mass = 0;        // 1 for the electron of variable mass ("va")
  double charge_sign = 0.0;     // +1 or -1
  int image_forces = 0;         // mirror-image forces in the ray tracing
  double cathode_factor_1 = 0.0;
  double cathode_factor_2 = 0.0;
  double cathode_factor_3 = 0.0;
  double cathode_factor_4 = 0.0;
  // The potential (V) of the total-energy form of the energy line; 1e10
  // with kinetic energies.
  double energy_potential = 1.0e10;
  // 1 when the energy line asks that rays of a too small kinetic energy
  // after their first step go on ('x' in its column 3); set or cleared
  // from the energy line of every run.
  int energy_check_off = 0;
  double primary_mass_number = 0.0;
  double primary_charge_number = 0.0;
};

}  // namespace tyx
