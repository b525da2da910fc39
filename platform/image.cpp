/*
 * Keeps a picture as one flat byte array, row after row, so the accessors share one index formula;
 * positions outside the picture read as black and ignore writes.
 */
#include "platform/image.hpp"

#include <cstddef>

namespace tyx::gui {

Image::Image(int w, int h, Rgb fill) : width(w > 0 ? w : 0), height(h > 0 ? h : 0) {
  rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = fill.r;
    rgb[i + 1] = fill.g;
    rgb[i + 2] = fill.b;
  }
}

Rgb Image::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  // In a picture 10 pixels wide, (2, 1) starts at byte (1 * 10 + 2) * 3 = 36.
  const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

void Image::set_pixel(int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
  rgb[i] = c.r;
  rgb[i + 1] = c.g;
  rgb[i + 2] = c.b;
}

long long Image::count_not(Rgb c) const {
  long long n = 0;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    if (rgb[i] != c.r || rgb[i + 1] != c.g || rgb[i + 2] != c.b) ++n;
  }
  return n;
}

}  // namespace tyx::gui
