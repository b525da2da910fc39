// Electrodes whose surface is given by user equations x(u,v), y(u,v), z(u,v).
//
// The electrode reader fills the current electrode from a "usr" record (two
// variables with their ranges, up to four named parameters, three equation
// texts) and copies it into the table under the running count of such
// electrodes, with the clip table of the electrode in hand; the
// user-equation division reads this same record: it takes the electrode
// numbered by the count, compiles its equations and cuts its (u, v)
// rectangle into primary triangles.
#pragma once

#include <array>
#include <string>

#include "geometry3d/clip_table.hpp"

namespace tyx {

// One user-equation electrode. Names are 6 characters, equations 100, blank
// padded. Index 0 is the first variable (u), 1 the second (v), 2 to 5 the
// parameters (blank names when unused). Values 0 and 1 take u and v at each
// evaluation; values 2 to 5 are the parameter values.
struct UserEquationElectrode {
  std::array<double, 2> u_range{};  // lower and upper limit of u
  std::array<double, 2> v_range{};  // lower and upper limit of v
  std::array<std::string, 6> user_names{};
  std::array<double, 6> user_values{};
  std::array<std::string, 3> user_equations{};  // x, y, z
};

struct UserEquationElectrodes {
  static constexpr int max_electrodes = 20;
  static constexpr int name_length = 6;
  static constexpr int equation_length = 100;

  // Entry n, 1-based (1 to user_electrode_count).
  UserEquationElectrode& operator[](int n) { return table[static_cast<std::size_t>(n - 1)]; }
  const UserEquationElectrode& operator[](int n) const { return table[static_cast<std::size_t>(n - 1)]; }

  UserEquationElectrode current;  // the electrode in hand
  std::array<UserEquationElectrode, max_electrodes> table{};
  int user_electrode_count = 0;
  // 1 while the section holds at least one user-equation electrode.
  int user_equations_present = 0;

  // The clipping planes of the electrode in hand (a copy of the clip table
  // it was read with) and whether they apply (1) or not (0).
  ClipTable clip_table;
  int clipping_on = 0;
};

}  // namespace tyx
