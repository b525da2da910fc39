// The working colours of tyx2d and the palette file colour2d.def.
//
// colour2d.def (channel 9, working directory) holds the count 22 on its
// first line and then the 22 values of `PaletteRecord`, one per line: the 16
// ray colours, the test-plane, contour, electrode, background and replot
// colours and the ray colour count. A file that is missing, short, not
// numeric or that does not start with 22 gives the default colours, and the
// file is written anew with them. A count above 16 is taken as 16, one below
// 1 as 1 with the first ray colour 8, and a colour outside 0..15 is replaced
// by its default. A file that cannot be written leaves the colours in use
// and says so in one information-box line.
#pragma once

#include <array>

#include "common/session.hpp"

namespace tyx::plots2d {

inline constexpr int palette_record_size = 22;

struct WorkingColours {
  int ray_colour_count = 16;
  std::array<int, 16> ray_colours{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  int test_plane_colour = 9;
  int contour_colour = 2;
  int electrode_colour = 1;
  int background_colour = 5;
  int replot_colour = 10;
  int vector_colour = 3;

  // The colour of ray n (1-based) in the rotation.
  int ray_colour(int n) const;
};

struct PaletteSettings {
  std::array<int, palette_record_size> record{};  // PaletteRecord
  std::array<int, palette_record_size> dialog_values{};
};

// The defaults of every working colour.
void SET_COLOURS(WorkingColours& colours);
void COPY_FROM_PALETTE(const WorkingColours& colours, PaletteSettings& palette);
// The record into the working colours, with the count limited to 1..16 (a
// count below 1 becomes 1 with the first ray colour 8) and colours outside
// 0..15 replaced by their defaults.
void COPY_TO_PALETTE(const PaletteSettings& palette, WorkingColours& colours);
// Writes colour2d.def from the record; false when it could not be written.
bool SAVE_PALETTE(Session& session, const PaletteSettings& palette);
// Reads colour2d.def (see above); true when the file was read.
bool LOAD_PALETTE(Session& session, PaletteSettings& palette, WorkingColours& colours);

}  // namespace tyx::plots2d
