/*
 * Fills the palette record and the working colours one from the other: a usable file sets the
 * record first, otherwise the default colours come first and the record is taken from them and
 * saved.
 */
#include "run3d/palette_standin.hpp"

#include "common/fortran_format.hpp"
#include "run3d/run_state.hpp"

namespace tyx {

namespace {
constexpr int unit9 = channel::palette;
constexpr const char* palette_file = "colour3d.def";
}  // namespace

namespace standin {

void SAVE_PALETTE(Session& session, Run3DState& state) {
  session.units.close(unit9);
  // A failed open is passed over silently, and the run keeps the colours in memory.
  if (session.units.open(unit9, palette_file, {fio::OpenStatus::replace}) != fio::IoStat::ok) return;
  static const fio::Format value("(I12)");
  session.units.write(unit9, value, PaletteSettings::entries);
  for (int v : state.palette.palette) session.units.write(unit9, value, v);
  session.units.close(unit9);
}

}  // namespace standin

void load_electrode_palette(Session& session, Run3DState& state) {
  bool loaded = false;
  session.units.close(unit9);
  if (session.units.open(unit9, palette_file, {fio::OpenStatus::old}) == fio::IoStat::ok) {
    fio::RecordSource& file = session.units.source(unit9);
    int count = 0;
    // A first value of 41, say, rejects the file before any colour is read.
    if (fio::read_list(file, count) == fio::IoStat::ok && count == PaletteSettings::entries) {
      // Read into a local copy, so a file that ends after 10 values leaves the state's record
      // untouched.
      PaletteSettings read;
      loaded = true;
      for (int& v : read.palette) {
        if (fio::read_list(file, v) != fio::IoStat::ok) {
          loaded = false;
          break;
        }
      }
      if (loaded) state.palette = read;
    }
    session.units.close(unit9);
  }
  if (loaded) {
    COPY_TO_PALETTE(state.palette, state.ray_colours);
  } else {
    SET_COLOURS(state.ray_colours);
    COPY_FROM_PALETTE(state.ray_colours, state.palette);
    standin::SAVE_PALETTE(session, state);
  }
}

}  // namespace tyx
