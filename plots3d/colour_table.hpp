// The colour table of the program: colour number k (1..50) to red, green
// and blue.
//
// Colours 1 to 16 are the user's base colours (palette.def), 17 to 32 a grey
// ramp from black (17) to 240 (32), and from 32 on the contour ramp of the
// colour maps writes its colours. Entries nothing has written are black;
// `MY_RGB` gives black for any number outside 1..50.
#pragma once

#include <array>

#include "platform/image.hpp"

namespace tyx::plots3d {

inline constexpr int colour_table_size = 50;

struct RgbColourTable {
  // Entry k (1..50) at index k - 1: red, green, blue, 0..255.
  std::array<std::array<int, 3>, colour_table_size> rgb{};
  int white_background = 1;  // 1: the 3D view is cleared to white, 0: to black
};

// The built-in colours 1 to 16 and the white background (palette.def absent).
RgbColourTable default_rgb_colour_table();

// The display colour of colour number k: entry k for 1 <= k <= 50, black
// otherwise. Components outside 0..255 are limited to that range.
gui::Rgb MY_RGB(const RgbColourTable& table, int k);

}  // namespace tyx::plots3d
