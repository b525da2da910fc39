// The ray table of the ray-tracing window: 20 lines of 40 characters that
// show the state of the ray being traced. `PRNT_TRJ` writes the method line
// and the ten values of a ray; `PRNT_TRJ2`, during the trials of the focus
// optimisation, the position and velocity and the focus parameters.
//
// A value of the ray state goes into a field of 28 characters: right-justified
// in the first 14 in exponent form (1P,E14.4) when |v| < 1 or |v| >= 100, else
// in fixed form (F14.4). A line is a 10-character label and the field.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>

#include "frame3d/frame_core.hpp"
#include "frame3d/frame_records.hpp"

namespace tyx::frame3d {

inline constexpr int max_focus_parameters = 20;
// A potential above this is not shown (the particle's potential is unknown).
inline constexpr double unknown_potential = 9.0e9;

// The ray state: x, y, z (mm), vx, vy, vz (m/s), kinetic energy (eV),
// potential (V), radius (mm), time of flight (ms).
using RayState = std::array<double, 10>;

// How the ray information asks for the ray to be shown.
struct RayTableSettings {
  char method_letter = 'd';  // d direct method, m mesh method
  char radius_letter = 'c';  // s: the radius is the distance from the origin
};

// The focus parameters of the optimisation: their count, their numbers
// (voltage numbers first, then the numbers of magnetic scale factors), how
// many of them (the last ones) are magnetic, and the run's voltage offset.
struct FocusParameters {
  int count = 0;
  std::array<int, max_focus_parameters> number{};
  int magnetic_count = 0;
  double voltage_offset = 0.0;
};

// Writes lines 1 to 11; `line` ends at 12.
void PRNT_TRJ(RayTable& table, const RayState& state, const RayTableSettings& settings);

// Writes the position and velocity lines and the focus block. `voltages` is
// indexed by voltage number (element 0 unused); `magnetic_scale` gives the
// scale factor a magnetic parameter's number designates. The block stays
// within the 20 lines of the table.
void PRNT_TRJ2(RayTable& table, const RayState& state, std::span<const double> voltages,
               const FocusParameters& focus, const std::function<double(int)>& magnetic_scale);

}  // namespace tyx::frame3d
