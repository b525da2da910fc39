// Colours and pixel images shared by the drawing areas, the OpenGL views,
// the clipboard and the bitmap files.
#pragma once

#include <cstdint>
#include <vector>

namespace tyx::gui {

// A colour as red, green and blue intensities 0..255.
struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

namespace colour {
inline constexpr Rgb black{0, 0, 0};
inline constexpr Rgb white{255, 255, 255};
inline constexpr Rgb red{255, 0, 0};
inline constexpr Rgb green{0, 255, 0};
inline constexpr Rgb blue{0, 0, 255};
}  // namespace colour

// A pixel position; rows count downward from the top edge (row 0).
struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// An RGB picture of width x height pixels, rows from the top, three bytes per
// pixel (red, green, blue).
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  Image() = default;
  Image(int w, int h, Rgb fill = colour::white);

  Rgb pixel(int x, int y) const;
  void set_pixel(int x, int y, Rgb c);
  bool empty() const { return width <= 0 || height <= 0; }
  // Number of pixels whose colour differs from `c`.
  long long count_not(Rgb c) const;
  friend bool operator==(const Image&, const Image&) = default;
};

}  // namespace tyx::gui
