// The electrode palette file colour3d.def: the 42 palette entries (the two
// colour rotations, the colours of the other objects and the two recycle
// numbers, records3d/palette_records.hpp) kept from one start of the
// program to the next.
//
// The file is plain text in the working directory, read and written on
// channel 9: the count 42 on the first line, then one integer per line.
// Reading takes one value from each line and passes over the rest of the
// line. A file that is missing, empty, whose first value is not 42, which
// holds a value that is not an integer or which ends before 42 values is
// replaced, silently, by the default colours. A file that cannot be written
// leaves the working colours as they are and says so in one line of the
// information box.
#pragma once

#include <span>
#include <string>

#include "common/session.hpp"
#include "records3d/palette_records.hpp"

namespace tyx::view3d {

inline constexpr const char* palette_file_3d = "colour3d.def";
inline constexpr const char* palette_file_2d = "colour2d.def";
inline constexpr int palette_entries_2d = 22;

// Writes `name` on channel 9: the count of `values`, then one value per
// line. False (and one information-box line) when it cannot be written.
bool write_palette_file(Session& session, const std::string& name, std::span<const int> values);

// Reads `name` on channel 9 into `values`: the first value must be the
// count of `values`, then one value per line. False, and `values`
// unchanged, when the file is missing, starts otherwise, ends early or holds
// a value that is not an integer.
bool read_palette_file(Session& session, const std::string& name, std::span<int> values);

// Writes colour3d.def from the palette record.
bool SAVE_PALETTE(Session& session, const PaletteSettings& palette);

// Reads colour3d.def into the palette record and the working colours
// (`COPY_TO_PALETTE`); an unusable file gives the default colours
// (`SET_COLOURS`, `COPY_FROM_PALETTE`), which are written back.
// True when the file was read.
bool LOAD_PALETTE(Session& session, PaletteSettings& palette, RayColours& colours);

}  // namespace tyx::view3d
