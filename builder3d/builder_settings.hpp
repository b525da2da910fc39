// What the frame and the data builder's bridge pass to each other.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tyx::builder3d {

// Six 32-bit integers owned by the frame, words numbered from 0: word 0 the
// colouring mode of the electrodes (1, 2, 3 for the header letters v, e, i),
// words 1 and 2 set by the frame at start-up, word 3 dielectric or Neumann
// surfaces present in the data last run, word 4 not used by the builder,
// word 5 the view-only-run flag. Each bridge operation works on the caller's
// six integers and leaves the builder's values in them when it returns.
struct BuilderSettings {
  std::array<std::int32_t, 6> word{};
};

inline constexpr int colouring_mode_word = 0;
inline constexpr int dielectric_present_word = 3;
inline constexpr int view_only_run_word = 5;

// The open data file's name as the frame holds it (a 128-character
// blank-padded field) and its length without trailing blanks; the builder
// takes the first `length` characters, exactly as given.
struct CurrentDataFile {
  std::string name;
  int length = 0;
};

}  // namespace tyx::builder3d
