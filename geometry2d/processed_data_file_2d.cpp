/*
 * Keeps the compare-or-echo protocol in step for one item at a time, and starts and aborts the
 * file it works on. Lines read back for an item are counted, so a difference can rewind exactly
 * those lines before the caller writes the item afresh. The flag is held by reference, so clearing
 * it in one item switches the items after it to writing.
 */
#include "geometry2d/processed_data_file_2d.hpp"

#include "common/message_lines.hpp"
#include "geometry3d/processed_data_file.hpp"

namespace tyx::geometry2d {

bool ProcessedItem::read(std::string& line) {
  // A failed read counts too, so differ() makes one backspace for it as well.
  ++lines_read_;
  return session_.units.read_record(channel::processed_data, line) == fio::IoStat::ok;
}

void ProcessedItem::differ() {
  for (int i = 0; i < lines_read_; ++i) session_.units.backspace(channel::processed_data);
  // With the count back at zero, a second differ() on the same item steps back over nothing.
  lines_read_ = 0;
  unchanged_ = 0;
}

void start_processed_data_file(Session& session, char geometry_kind, int& primary_data_unchanged) {
  if (session.flags.quickview_rerun != 0) {
    primary_data_unchanged = 0;
    spoil_processed_data_file(session);
  }
  ProcessedItem item(session, primary_data_unchanged);
  std::string line;
  // The line is read even after spoiling: it meets the end of the file, and
  // the geometry line then follows "spoil file".
  const bool readable = item.read(line);
  // The empty test must come before line[0]. A stored "planar symmetry" matches kind 'p' by its
  // first letter.
  if (!readable || line.empty() || line[0] != geometry_kind) {
    item.differ();
    write_processed_lines(session, geometry_kind == 'p' ? planar_geometry_line : rotational_geometry_line);
  }
}

void processed_data_fault(Session& session, const ImportOptions& import) {
  MessageLines lines;
  CLEAR_S(lines);
  const std::string text =
      "A fault has been encountered in reading the processed data file,\n"
      "which has now been deleted.  Please run the program again.\n"
      "Apologies -it has not been possible to tell you before now.\n"
      "Please run again.\n"
      "Have you edited the electrode data but forgotten to change\n"
      "the name of the processed data file?";
  lines.set_records(1, text);
  // This must come before the unit is closed below.
  if (session.units.is_open(channel::ray_output)) session.units.write(channel::ray_output, text);
  session.units.close(channel::processed_data, fio::CloseStatus::del);
  session.units.close(channel::binary, fio::CloseStatus::del);
  session.units.close(channel::inverse_matrix, fio::CloseStatus::del);
  session.units.close(channel::ray_coordinates, fio::CloseStatus::del);
  session.units.close(channel::input_data);
  session.units.close(channel::ray_output);
  if (import.import_file_open != 0 || import.import_potentials != 0) session.units.close(channel::imported_potentials);
  // Stands last because the run ends here: the units have to be closed or deleted first.
  STOP_MESSAGE2(session, lines);
}

}  // namespace tyx::geometry2d
