/*
 * Writes and reads palette files on one shared channel, which is closed before each open so that a
 * file left open there is not in the way. SAVE_PALETTE and LOAD_PALETTE apply the general pair to
 * colour3d.def. After a load the record and the working colours agree: a good file passes from
 * record to colours, a bad one is replaced by passing default colours to the record and then to
 * disk.
 */
#include "view3d/palette_file.hpp"

#include <algorithm>
#include <vector>

#include "common/fortran_format.hpp"

namespace tyx::view3d {

namespace {
constexpr int unit9 = channel::palette;
}  // namespace

bool write_palette_file(Session& session, const std::string& name, std::span<const int> values) {
  session.units.close(unit9);
  bool ok = session.units.open(unit9, name, {fio::OpenStatus::replace}) == fio::IoStat::ok;
  if (ok) {
    static const fio::Format value("(I12)");
    ok = session.units.write(unit9, value, static_cast<int>(values.size())) == fio::IoStat::ok;
    for (int v : values) ok = ok && session.units.write(unit9, value, v) == fio::IoStat::ok;
    // The flush stands left of && so that it runs even after a failed write.
    ok = session.units.flush(unit9) == fio::IoStat::ok && ok;
    session.units.close(unit9);
  }
  if (!ok) session.units.write(channel::info_box, "The palette file " + name + " could not be written.");
  return ok;
}

bool SAVE_PALETTE(Session& session, const PaletteSettings& palette) {
  return write_palette_file(session, palette_file_3d, palette.palette);
}

bool read_palette_file(Session& session, const std::string& name, std::span<int> values) {
  bool loaded = false;
  session.units.close(unit9);
  if (session.units.open(unit9, name, {fio::OpenStatus::old}) == fio::IoStat::ok) {
    fio::RecordSource& file = session.units.source(unit9);
    int count = 0;
    if (fio::read_list(file, count) == fio::IoStat::ok && count == static_cast<int>(values.size())) {
      // Collected here first, so a file that ends after 30 of 42 values leaves the caller's values
      // untouched.
      std::vector<int> read(values.size());
      loaded = true;
      for (int& v : read) {
        if (fio::read_list(file, v) != fio::IoStat::ok) {
          loaded = false;
          break;
        }
      }
      if (loaded) std::copy(read.begin(), read.end(), values.begin());
    }
    session.units.close(unit9);
  }
  return loaded;
}

bool LOAD_PALETTE(Session& session, PaletteSettings& palette, RayColours& colours) {
  const bool loaded = read_palette_file(session, palette_file_3d, palette.palette);
  if (loaded) {
    COPY_TO_PALETTE(palette, colours);
  } else {
    SET_COLOURS(colours);
    COPY_FROM_PALETTE(colours, palette);
    SAVE_PALETTE(session, palette);
  }
  // False means defaults are in use, even if writing them back succeeded.
  return loaded;
}

}  // namespace tyx::view3d
