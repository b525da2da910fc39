// The user's base colours: colours 1 to 16 of the colour table and the
// white-background flag of the 3D view, kept in the plain-text file
// palette.def of the working directory and edited in the "3D Colours"
// dialog (opengl_colours_dialog.hpp).
//
// palette.def holds 17 lines: red, green and blue of colours 1 to 16, each
// right-aligned in three columns with one blank between ("%3u %3u %3u"),
// then the flag ("%u"). Reading stops at the first value that is missing or
// not a number; the values read before it are taken and the rest keep the
// values they had. Components above 255 are taken as 255, so no colour
// outside 0..255 reaches the table or the file. The loader also lays down
// the grey ramp of colours 17 to 32: (k - 17) x 16 for colour k.
#pragma once

#include <array>
#include <string>

#include "plots3d/colour_table.hpp"

namespace tyx::view3d {

inline constexpr const char* base_colours_file = "palette.def";
inline constexpr int base_colour_count = 16;

// The editable colours (one set per program).
struct OpenGLColours {
  std::array<std::array<int, 3>, base_colour_count> rgb{};
  int white_background = 1;
};

// The built-in colours (palette.def absent).
OpenGLColours default_opengl_colours();

// Reads palette.def, when it exists, into `editable`, then copies the
// editable colours and flag into the table and lays down the grey ramp.
void READ_OPENGL_COLOURS(plots3d::RgbColourTable& table, OpenGLColours& editable);

// The 17 lines of palette.def for these colours.
std::string base_colours_text(const OpenGLColours& c);
// Writes palette.def; false when it cannot be created or written.
bool write_base_colours(const OpenGLColours& c);

// Colours 1 to 16 and the flag of the table from the editable colours.
void apply_base_colours(plots3d::RgbColourTable& table, const OpenGLColours& c);

}  // namespace tyx::view3d
