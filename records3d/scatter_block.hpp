// The record of the scattering plug-in deflex3, filled by the ray tracer
// before every call and by the run driver (the data file's name, the store's
// stochastic switch). Header-only.
//
// Ray data (1-based): x, y, z (mm), vx, vy, vz (m/s), kinetic energy (eV),
// potential (V), time (ms), current (mA), charge number, mass (kg), then the
// data of the stochastic option; entry 133 is 1.0 while the ray is alive (a
// plug-in may set it again to revive the ray). Step end: x, y, z, vx, vy,
// vz, kinetic energy, potential, time at the end of the step. Out: x, y, z,
// vx, vy, vz, time, current, charge, mass as the plug-in returns them. The
// store is the plug-in's own memory of 10000 reals, kept between calls and
// cleared by the run driver at the start of a run (with ends and event); its
// second element 1.0 asks for fully stochastic interactions. The name of
// the user's scattering control data file is kept blank-padded to 128
// characters, as the run driver reads it.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace tyx {

struct ScatterBlock {
  static constexpr int ray_data_length = 150;
  static constexpr int step_end_length = 9;
  static constexpr int out_length = 10;
  static constexpr int store_length = 10000;
  static constexpr int alive_entry = 133;
  static constexpr std::size_t name_length = 128;

  int ends = 0;   // set to 1 by the plug-in when the ray must stop
  int event = 0;  // set to 1 by the plug-in when a scattering event took place
  std::array<double, ray_data_length> ray_data{};
  std::array<double, step_end_length> step_end{};
  std::array<double, out_length> out{};
  std::vector<double> store = std::vector<double>(store_length, 0.0);
  std::string scatter_file_name = std::string(name_length, ' ');

  double& ray(int k) { return ray_data[static_cast<std::size_t>(k - 1)]; }
  double ray(int k) const { return ray_data[static_cast<std::size_t>(k - 1)]; }
  // Store element k (1-based).
  double& store_value(int k) { return store[static_cast<std::size_t>(k - 1)]; }
  double store_value(int k) const { return store[static_cast<std::size_t>(k - 1)]; }
};

}  // namespace tyx
