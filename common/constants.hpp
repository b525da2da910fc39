// Physical and numerical constants, with the values the programs have always
// used (they decide published numbers, so they are not "improved"). Every
// calculation takes them from here; the user plug-ins, which are built on
// their own, keep copies of the few they need, each marked as such.
#pragma once

namespace tyx {

inline constexpr double pi = 3.14159265358979323846;
inline constexpr double two_pi = 2.0 * pi;

// Coulomb factor 1/(4 pi epsilon0) in V m / C.
inline constexpr double coulomb_factor = 8.987552e9;
// Speed of light in ray tracing, m/s, and its square as the tracer writes
// it, (m/s)^2 (the same number: 299790000.0 squared).
inline constexpr double speed_of_light = 299790000.0;
inline constexpr double speed_of_light_squared = 8.98740441e16;

// Elementary charge, C.
inline constexpr double elementary_charge = 1.602189e-19;
// Rest mass of the electron, kg.
inline constexpr double electron_mass = 9.109534e-31;
// Charge-to-mass ratio of the electron (its magnitude), C/kg.
inline constexpr double electron_charge_to_mass = 1.758805e11;
// Atomic mass unit over electron mass.
inline constexpr double amu_over_electron_mass = 1822.858;
// The electron's mass in atomic mass units, 1 / 1822.858.
inline constexpr double electron_mass_number = 0.0005485890837355406;

}  // namespace tyx
