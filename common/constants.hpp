// Physical and numerical constants, with the values the programs have always
// used (they decide published numbers, so they are not "improved").
#pragma once

namespace tyx {

inline constexpr double pi = 3.14159265358979323846;
inline constexpr double two_pi = 2.0 * pi;

// Coulomb factor 1/(4 pi epsilon0) in V m / C.
inline constexpr double coulomb_factor = 8.987552e9;
// Speed of light in ray tracing, m/s.
inline constexpr double speed_of_light = 299790000.0;

}  // namespace tyx
