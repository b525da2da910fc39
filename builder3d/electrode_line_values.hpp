// Values of electrode-section lines, read as the solver's electrode reader
// reads them: free format (blanks or a comma between values, the Fortran
// number forms, the comment after the values ignored), one line at a time.
// Reading them the same way keeps the builder's view of every optional value
// (an off-set distance, the direction of a voltage gradient, Neumann field
// numbers) the solver's view.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "common/fortran_format.hpp"

namespace tyx::builder3d {

// The voltage-number line of an interface carries "neumann" in columns 25-31
// when the interfaces of the section are Neumann interfaces.
inline constexpr int neumann_word_column = 25;

// Reads all `targets` from `text`; false when they are not all there.
inline bool read_values_of(std::string_view text, std::span<const fio::InTarget> targets) {
  return fio::read_list(text, targets) == fio::IoStat::ok;
}

template <std::size_t N>
bool read_reals(std::string_view text, std::array<double, N>& values) {
  std::array<fio::InTarget, N> targets;
  for (std::size_t k = 0; k < N; ++k) targets[k] = &values[k];
  return read_values_of(text, targets);
}

// The four integers of a Neumann voltage-number line.
struct NeumannNumbers {
  int volt1 = 0;
  int volt2 = 0;
  std::array<int, 2> field_numbers{};
};

inline bool read_neumann_numbers(std::string_view text, NeumannNumbers& n) {
  return fio::read_list(text, n.volt1, n.volt2, n.field_numbers[0], n.field_numbers[1]) == fio::IoStat::ok;
}

// Whether a line marks the section's interfaces as Neumann interfaces.
inline bool holds_neumann_word(std::string_view line) {
  return line.size() >= neumann_word_column - 1 + 7 && line.substr(neumann_word_column - 1, 7) == "neumann";
}

}  // namespace tyx::builder3d
