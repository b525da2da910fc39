// Electrodes of tyx2d given as curves by users equations: r (or x) and z as
// functions of one variable over a range, with up to four named parameters.
//
// The electrode reader fills the work copy from the six lines of such an
// electrode and copies it into the slot numbered by the running count; the
// subdivision and the expression evaluation read the slots. A cancelled
// electrode gives its slot back, so the next one reuses it.
#pragma once

#include <array>
#include <string>

namespace tyx::geometry2d {

struct UserEquationCurve {
  std::array<double, 2> range{};        // start and end of the variable
  std::array<std::string, 5> names{};   // the variable, then parameters 2 to 5 (6 characters, blank padded)
  std::array<double, 5> values{};       // value 1 is the variable's, supplied at evaluation; 2 to 5 the parameters
  std::array<std::string, 2> equations{};  // r (or x) and z, 100 characters each
};

struct UserEquationStore {
  static constexpr int max_electrodes = 20;
  static constexpr int name_length = 6;
  static constexpr int equation_length = 100;

  // Slot j, 1-based.
  UserEquationCurve& operator[](int j) { return slots[static_cast<std::size_t>(j - 1)]; }
  const UserEquationCurve& operator[](int j) const { return slots[static_cast<std::size_t>(j - 1)]; }

  int count = 0;  // users-equation electrodes accepted in the section
  int current = 0;  // the slot of the electrode being subdivided (for USER_RANDZ)
  UserEquationCurve work;  // the electrode just read
  std::array<UserEquationCurve, max_electrodes> slots{};
};

}  // namespace tyx::geometry2d
