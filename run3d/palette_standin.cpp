#include "run3d/palette_standin.hpp"

#include "common/fortran_format.hpp"
#include "run3d/run_state.hpp"

namespace tyx {

namespace {
constexpr int unit9 = channel::palette;
constexpr const char* palette_file = "colour3d.def";
}  // namespace

namespace standin {

// STAND-IN: the working colours of the plots are the palette record itself.
void SET_COLOURS(Run3DState& state) {
  auto& p = state.palette.palette;
  for (int k = 0; k < 16; ++k) {
    p[static_cast<std::size_t>(k)] = k + 1;       // electrode colour rotation
    p[static_cast<std::size_t>(16 + k)] = k + 1;  // ray colour rotation
  }
  for (int k = 0; k < 8; ++k) p[static_cast<std::size_t>(32 + k)] = 4 + k;
  p[40] = 16;
  p[41] = 16;
}

void COPY_TO_PALETTE(Run3DState&) {}
void COPY_FROM_PALETTE(Run3DState&) {}

void SAVE_PALETTE(Session& session, Run3DState& state) {
  session.units.close(unit9);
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
    if (fio::read_list(file, count) == fio::IoStat::ok && count == standin::PaletteSettings::entries) {
      standin::PaletteSettings read;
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
    standin::COPY_TO_PALETTE(state);
  } else {
    standin::SET_COLOURS(state);
    standin::COPY_FROM_PALETTE(state);
    standin::SAVE_PALETTE(session, state);
  }
}

}  // namespace tyx
