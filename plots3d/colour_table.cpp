/*
 * Supplies the built-in palette and turns colour numbers, which count from 1, into display
 * colours. The lookup accepts any number and any component value, so callers need not check them
 * first.
 */
#include "plots3d/colour_table.hpp"

#include <algorithm>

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
  // Fills indices 0 to 15 only; the remaining entries keep the zeros they were initialised with,
  // which is black.
  for (std::size_t k = 0; k < base.size(); ++k) t.rgb[k] = base[k];
  t.white_background = 1;
  return t;
}

gui::Rgb MY_RGB(const RgbColourTable& table, int k) {
  // Tested before the index is formed: k = 0 would otherwise become a huge unsigned index.
  if (k < 1 || k > colour_table_size) return gui::colour::black;
  const std::array<int, 3>& c = table.rgb[static_cast<std::size_t>(k - 1)];
  // Limits before narrowing to 8 bits, where 300 would wrap to 44; here it gives 255.
  auto component = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
  return {component(c[0]), component(c[1]), component(c[2])};
}

}  // namespace tyx::plots3d
