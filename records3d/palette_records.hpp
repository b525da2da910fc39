// The working colour numbers of the plots and the palette record of the
// palette file colour3d.def. Header-only: the run driver loads the palette
// early in every run, the ray tracer replaces the ray colours of a run, and
// the plots draw with them.
//
// Colour numbers name entries of the program's colour table (1..50; the
// plots draw any other number black). Electrodes and rays take their colours
// from two rotations of up to 16 colour numbers each; the recycle number says
// how many of the 16 are used before the rotation starts again. Before the
// first palette load both rotations and both recycle numbers are 0. Codes
// below 1 and recycle numbers outside 1..16 stay inside the rotation: the
// recycle number is taken as limited to 1..16 and the position is
// 1 + (code - 1) mod N with a non-negative remainder.
#pragma once

#include <algorithm>
#include <array>

namespace tyx {

struct RayColours {
  static constexpr int rotation_length = 16;

  // Element 0 the electrode recycle number A(0), elements 1..16 the
  // electrode colour rotation A(1..16).
  std::array<int, rotation_length + 1> electrode{};
  // Element 0 the ray recycle number B(0), elements 1..16 the ray colour
  // rotation B(1..16).
  std::array<int, rotation_length + 1> ray{};
  int test_plane = 7;  // the start-up's value; the first palette load replaces it
  int contour = 0;
  int border = 0;
  int background = 0;
  int text = 0;
  int arrow = 0;
  int line = 0;     // colour of the outline being drawn; set by the drawing routines
  int replot = 0;   // rays replotted from an earlier space-charge iteration
  int current = 1;  // colour number handed to the 3D view's colour routine
};

// The position in a rotation of `code` (counted from 1) for the recycle
// number `recycle`.
constexpr int rotation_position(int code, int recycle) {
  const int n = std::clamp(recycle, 1, RayColours::rotation_length);
  int r = (code - 1) % n;
  if (r < 0) r += n;
  return 1 + r;
}

// The colour number of an electrode whose colour code (voltage number,
// electrode number or own colour, by the colouring mode) is `code`.
inline int electrode_colour(const RayColours& c, int code) {
  return c.electrode[static_cast<std::size_t>(rotation_position(code, c.electrode[0]))];
}

// The colour number of the ray or ray set with index k (from 1).
inline int ray_colour(const RayColours& c, int k) {
  return c.ray[static_cast<std::size_t>(rotation_position(k, c.ray[0]))];
}

// The palette record: entries 1..42 of colour3d.def, in the order
// A(1..16), B(1..16), test plane, contour, border, background, text, arrow,
// line, replot, A(0), B(0).
struct PaletteSettings {
  static constexpr int entries = 42;
  std::array<int, entries> palette{};

  int& entry(int k) { return palette[static_cast<std::size_t>(k - 1)]; }
  int entry(int k) const { return palette[static_cast<std::size_t>(k - 1)]; }
};

// The default working colours: both rotations 1..16 with recycle numbers
// 16, test plane 4, contour 5, border 6, background 7, text 8, arrow 9,
// line 10, replot 11, current colour 1.
inline void SET_COLOURS(RayColours& c) {
  for (int i = 1; i <= RayColours::rotation_length; ++i) {
    c.electrode[static_cast<std::size_t>(i)] = i;
    c.ray[static_cast<std::size_t>(i)] = i;
  }
  c.electrode[0] = RayColours::rotation_length;
  c.ray[0] = RayColours::rotation_length;
  c.test_plane = 4;
  c.contour = 5;
  c.border = 6;
  c.background = 7;
  c.text = 8;
  c.arrow = 9;
  c.line = 10;
  c.replot = 11;
  c.current = 1;
}

// The palette record into the working colours. A recycle number of 0 or
// less leaves a rotation of one colour (electrodes A(1) = 1, rays
// B(1) = 2); one above 16 is limited to 16, the length of the rotations.
inline void COPY_TO_PALETTE(const PaletteSettings& p, RayColours& c) {
  for (int i = 1; i <= RayColours::rotation_length; ++i) {
    c.electrode[static_cast<std::size_t>(i)] = p.entry(i);
    c.ray[static_cast<std::size_t>(i)] = p.entry(16 + i);
  }
  c.test_plane = p.entry(33);
  c.contour = p.entry(34);
  c.border = p.entry(35);
  c.background = p.entry(36);
  c.text = p.entry(37);
  c.arrow = p.entry(38);
  c.line = p.entry(39);
  c.replot = p.entry(40);
  c.electrode[0] = std::min(p.entry(41), RayColours::rotation_length);
  c.ray[0] = std::min(p.entry(42), RayColours::rotation_length);
  if (c.electrode[0] <= 0) {
    c.electrode[0] = 1;
    c.electrode[1] = 1;
  }
  if (c.ray[0] <= 0) {
    c.ray[0] = 1;
    c.ray[1] = 2;
  }
}

// The working colours into the palette record, as they are.
inline void COPY_FROM_PALETTE(const RayColours& c, PaletteSettings& p) {
  for (int i = 1; i <= RayColours::rotation_length; ++i) {
    p.entry(i) = c.electrode[static_cast<std::size_t>(i)];
    p.entry(16 + i) = c.ray[static_cast<std::size_t>(i)];
  }
  p.entry(33) = c.test_plane;
  p.entry(34) = c.contour;
  p.entry(35) = c.border;
  p.entry(36) = c.background;
  p.entry(37) = c.text;
  p.entry(38) = c.arrow;
  p.entry(39) = c.line;
  p.entry(40) = c.replot;
  p.entry(41) = c.electrode[0];
  p.entry(42) = c.ray[0];
}

}  // namespace tyx
