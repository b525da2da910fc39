/*
 * Moves the working colours to and from the flat record of 22 integers that is stored on disk.
 * Copying into the record takes the values as they are, while copying out of it checks them, so a
 * record from the file passes through COPY_TO_PALETTE before drawing uses it. When the file cannot
 * be read the flow turns round: defaults into the working colours, from there into the record, and
 * the record into a new file.
 */
#include "frame2d/plots/palette2d.hpp"

#include <algorithm>

#include "common/fortran_format.hpp"
#include "view3d/palette_file.hpp"

namespace tyx::plots2d {

namespace {
// The fallback itself is not checked: the default of ray 16 is 16, so that entry keeps the value
// 16.
int colour_or(int value, int fallback) { return value >= 0 && value <= 15 ? value : fallback; }
}  // namespace

int WorkingColours::ray_colour(int n) const {
  const int count = std::clamp(ray_colour_count, 1, 16);
  // The second modulo keeps the index from going negative: with count 16, n = 0 gives (-1 + 16) %
  // 16 = 15.
  const int k = ((n - 1) % count + count) % count;
  return ray_colours[static_cast<std::size_t>(k)];
}

void SET_COLOURS(WorkingColours& colours) { colours = WorkingColours{}; }

void COPY_FROM_PALETTE(const WorkingColours& colours, PaletteSettings& palette) {
  auto& r = palette.record;
  for (std::size_t k = 0; k < 16; ++k) r[k] = colours.ray_colours[k];
  r[16] = colours.test_plane_colour;
  r[17] = colours.contour_colour;
  r[18] = colours.electrode_colour;
  r[19] = colours.background_colour;
  r[20] = colours.replot_colour;
  r[21] = colours.ray_colour_count;
}

void COPY_TO_PALETTE(const PaletteSettings& palette, WorkingColours& colours) {
  const WorkingColours defaults;
  const auto& r = palette.record;
  for (std::size_t k = 0; k < 16; ++k) colours.ray_colours[k] = colour_or(r[k], defaults.ray_colours[k]);
  colours.test_plane_colour = colour_or(r[16], defaults.test_plane_colour);
  colours.contour_colour = colour_or(r[17], defaults.contour_colour);
  colours.electrode_colour = colour_or(r[18], defaults.electrode_colour);
  colours.background_colour = colour_or(r[19], defaults.background_colour);
  colours.replot_colour = colour_or(r[20], defaults.replot_colour);
  colours.ray_colour_count = std::min(r[21], 16);
  if (colours.ray_colour_count < 1) {
    colours.ray_colour_count = 1;
    colours.ray_colours[0] = 8;
  }
}

bool SAVE_PALETTE(Session& session, const PaletteSettings& palette) {
  return view3d::write_palette_file(session, view3d::palette_file_2d, palette.record);
}

bool LOAD_PALETTE(Session& session, PaletteSettings& palette, WorkingColours& colours) {
  const bool loaded = view3d::read_palette_file(session, view3d::palette_file_2d, palette.record);
  if (loaded) {
    COPY_TO_PALETTE(palette, colours);
  } else {
    SET_COLOURS(colours);
    // SAVE_PALETTE writes the record, so the defaults must reach it first.
    COPY_FROM_PALETTE(colours, palette);
    SAVE_PALETTE(session, palette);
  }
  return loaded;
}

}  // namespace tyx::plots2d
