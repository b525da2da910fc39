#include "plots3d/colour_table.hpp"

#include <algorithm>
#include <cstdio>

namespace tyx::plots3d {

RgbColourTable default_rgb_colour_table() {
  RgbColourTable t;
  const std::array<std::array<int, 3>, 16> base{{{255, 0, 0},
                                                 {0, 255, 0},
                                                 {0, 0, 255},
                                                 {255, 255, 0},
                                                 {255, 0, 255},
                                                 {0, 255, 255},
                                                 {100, 100, 100},
                                                 {255, 75, 25},
                                                 {100, 100, 255},
                                                 {255, 255, 100},
                                                 {255, 100, 255},
                                                 {255, 150, 50},
                                                 {50, 255, 150},
                                                 {130, 130, 130},
                                                 {0, 0, 0},
                                                 {255, 255, 255}}};
  for (std::size_t k = 0; k < base.size(); ++k) t.rgb[k] = base[k];
  t.white_background = 1;
  return t;
}

void READ_OPENGL_COLOURS(RgbColourTable& table) {
  RgbColourTable read = default_rgb_colour_table();
  if (std::FILE* f = std::fopen("palette.def", "r")) {
    bool ok = true;
    for (int k = 0; k < 16 && ok; ++k) {
      unsigned r = 0, g = 0, b = 0;
      ok = std::fscanf(f, "%3u %3u %3u", &r, &g, &b) == 3;
      if (ok) read.rgb[static_cast<std::size_t>(k)] = {static_cast<int>(r), static_cast<int>(g), static_cast<int>(b)};
    }
    unsigned white = 0;
    if (ok && std::fscanf(f, "%u", &white) == 1) read.white_background = static_cast<int>(white);
    std::fclose(f);
  }
  // Grey ramp: colour 16 + k has all three components 16 (k - 1).
  for (int k = 1; k <= 16; ++k) {
    const int grey = 16 * (k - 1);
    read.rgb[static_cast<std::size_t>(15 + k)] = {grey, grey, grey};
  }
  table = read;
}

gui::Rgb MY_RGB(const RgbColourTable& table, int k) {
  if (k < 1 || k > colour_table_size) return gui::colour::black;
  const std::array<int, 3>& c = table.rgb[static_cast<std::size_t>(k - 1)];
  auto component = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
  return {component(c[0]), component(c[1]), component(c[2])};
}

}  // namespace tyx::plots3d
