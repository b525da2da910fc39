// The exchange records through which the calculation code talks to the user
// plug-ins. The callers fill a record, call the glue function with it
// (plugin_glue.hpp) and read the results back from it; they never call a
// plug-in themselves. Values numbered in the records (block values, ray data
// entries, cathode inputs) are addressed 1-based, as the plug-ins' documents
// number them; the arrays themselves are 0-based.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "common/vec3.hpp"
#include "records3d/scatter_block.hpp"

namespace tyx {

// The record of the user routine `usercode` of the library custom3d, shared
// by its three callers: mode 0 the user magnetic field (USERBC), mode 1 the
// time-dependent voltages (USERVOLTS), mode 2 the user electric field
// (USERELEC).
//
// Block values: mode 1 block(1) the time (ms), block(2) the number of
// applied voltages + 0.1, and on return block(3), block(4), ... the voltages
// (V); mode 0 block(1..9) the 9 parameters of the user magnetic item; mode 2
// block(1) the number of voltages + 0.1 and block(2), ... the voltages. In
// every mode a block(9) above 1e9 on return means the routine failed.
// block(752) is set by the run driver: 1.1 when the data file name changed
// since the previous run, -2.0 when not.
struct UserRoutineBlock {
  static constexpr int block_length = 752;

  int mode = 0;
  Vec3 position{};                           // the point (mm), modes 0 and 2
  std::array<double, 3> out{0.0, 0.0, 0.0};  // the result: B (T) in mode 0, E (V/mm) in mode 2
  std::array<double, block_length> block{};
  std::array<int, 3> integers{0, 0, 0};  // the three integers of a user magnetic item (mode 0)
  // name1: the data file of the user routine (clock3d.dat by default for
  // time dependence, the first near-axis file); name2: the name of the
  // previous user time-dependence run (kept from run to run), or the second
  // near-axis file. Handed to the routine as 128 characters.
  // Names are held without the blanks that pad them to 128 characters; an
  // all-blank name is "".
  std::string user_file_1;
  std::string user_file_2;
  // 1 once a user time-dependence run has put its name into user_file_2 (an
  // all-blank name is a name, but user_file_2 holds none at program start).
  int user_file_2_given = 0;

  double& value(int k) { return block[static_cast<std::size_t>(k - 1)]; }
  double value(int k) const { return block[static_cast<std::size_t>(k - 1)]; }
};

// The record of the user cathode plug-in emitter3 (entry cmuser_cathode),
// filled by the Child-law and field-emission routines. Input (1-based): 1 the
// law (1.0 thermionic, 2.0 field emission); 2 the re-read switch (0.0 at the
// start of a run, 1.0 after each call); 3-5 the centre of the ray's cathode
// segment (mm); 6-8 the starting point (mm); 9 the segment area (mm^2); 10
// 0.0, or the potential at the starting point (V) for field emission; 11 the
// potential difference (V), or the normal field (V/mm) for field emission;
// 12 the charge number; 13 the particle mass (kg); 14 the pass count + 0.1;
// 15 J0 (mA/mm^2), or the emission parameter for field emission. Output: 1
// the ray's current (mA); 2 the emission scale for field emission; 3-5 a
// starting velocity (m/s).
struct CathodeUserBlock {
  static constexpr int input_length = 15;
  static constexpr int output_length = 5;

  std::array<double, input_length> input{};
  std::array<double, output_length> output{};
  std::string name;  // the user cathode data file

  double& input_value(int k) { return input[static_cast<std::size_t>(k - 1)]; }
  double input_value(int k) const { return input[static_cast<std::size_t>(k - 1)]; }
  double& output_value(int k) { return output[static_cast<std::size_t>(k - 1)]; }
  double output_value(int k) const { return output[static_cast<std::size_t>(k - 1)]; }
};

// The records of tyx2d's scattering and cathode plug-ins (deflex2 and
// emitter2). Scattering (entry deflex2): `before` the ray at the start of
// the step (r or x, z, vr or vx, vz, kinetic energy, potential, time,
// current, charge number, mass, 0), `after` the end of the step (r, z, vr,
// vz, kinetic energy, potential, time), `out` what the plug-in returns (r,
// z, vr, vz, time, current, charge number, mass), the store of 10000 reals
// kept between calls, the scattering switch (handed by value), `ends` (1:
// the ray stops) and `event` (1: `out` replaces the step end).
struct ScatterBlock2D {
  static constexpr int before_length = 11;
  static constexpr int after_length = 7;
  static constexpr int out_length = 8;
  static constexpr int store_length = 10000;

  int scatter_switch = 0;
  int ends = 0;
  int event = 0;
  std::array<double, before_length> before{};
  std::array<double, after_length> after{};
  std::array<double, out_length> out{};
  std::vector<double> store = std::vector<double>(store_length, 0.0);
  std::string name;  // the user's scattering control data file
};

// Cathode (entry cmuser_cathode of emitter2): 14 input reals and 4 output
// reals, numbered as the emission routines fill and read them.
struct CathodeUserBlock2D {
  static constexpr int input_length = 14;
  static constexpr int output_length = 4;

  std::array<double, input_length> input{};
  std::array<double, output_length> output{};
  std::string name;  // the user cathode data file

  double& input_value(int k) { return input[static_cast<std::size_t>(k - 1)]; }
  double output_value(int k) const { return output[static_cast<std::size_t>(k - 1)]; }
};

}  // namespace tyx
