#include <algorithm>

#include "builder3d/data_builder.hpp"
#include "builder3d/electrode_list.hpp"
#include "builder3d/text_files.hpp"

namespace tyx::builder3d {

namespace {

// A refused file leaves the builder holding no file and its defaults.
int refuse(DataBuilder& b) {
  b.reading = false;
  initialise(b);
  b.file_open = false;
  b.partial_read = false;
  b.read_incomplete = false;
  return 0;
}

}  // namespace

void initialise(DataBuilder& b) {
  b.voltages.list.clear();
  b.magnets.list.clear();
  b.alongline.list.clear();

  b.header = header_info{};
  clear_electrodes(b.electrodes);
  // Every segment setting starts afresh, so that nothing of the file opened
  // before reaches a file whose reading stops early.
  b.segment = segment_info{};
  b.segment_extras = SegmentSectionSettings{};
  b.voltages.shown = voltages{};
  b.voltages.header_count = 0;
  b.voltages.mode = TimeDependence::constant;
  b.voltages.timedata_file = default_timedata_file;
  b.magnets.shown = magnets{};
  b.magnets.scaling = false;
  b.magnets.scale_total = true;
  b.magnets.scale_factor = 1.0;
  b.magnets.scale_factors = {1.0, 1.0, 1.0, 1.0};
  b.nearaxis = NearAxisLines{};
  b.alongline.shown = alongline{};
  // The ray information returns to "no ray information"; the footnote of
  // the file opened before is not carried into the next one.
  b.tail = RayInformationTail{};
  b.no_save = false;
}

int FILEOPEN(DataBuilder& b) {
  initialise(b);
  b.output_name = backup_file;
  b.file_open = false;
  b.partial_read = false;
  b.read_incomplete = false;
  // What the sections' readers note of this file alone.
  b.electrode_reading.lines_passed_over = false;
  b.electrode_reading.lines_misread = false;
  b.voltages.lines_misread = false;

  std::string error;
  const auto content = load_text_file(b.data_file_name, error);
  if (!content) {
    b.ui.warning("The file " + b.data_file_name + " was not opened:\n" + error);
    return refuse(b);
  }

  b.reading = true;
  LineCursor cursor(*content);
  ReadResult result = ReadResult::ok;
  int full_capacity = 0;
  const auto ok = [&]() { return result == ReadResult::ok; };
  try {
    result = read_header(cursor, b.header, b.symmetry, b.voltages, b.settings, b.ui);
    if (ok()) {
      result = read_electrodes(cursor, b.electrodes, b.header, b.voltages.header_count, b.electrode_reading, b.ui);
    }
    if (ok()) result = read_segment_info(cursor, b.segment, b.segment_extras, b.symmetry.plane_value, b.ui);
    if (ok()) {
      result = b.voltages.read_voltages(cursor, b.ui);
      if (result == ReadResult::list_full) full_capacity = b.voltages.list.capacity();
    }
    if (ok() && b.voltages.shown.user_defined) read_timedata_filename(cursor, b.voltages);
    if (ok()) {
      result = b.magnets.read_magnet(cursor, b.ui);
      if (result == ReadResult::list_full) full_capacity = b.magnets.list.capacity();
    }
    if (ok() && b.magnets.list.number() > 0) {
      FileLine line;
      if (cursor.next(line)) read_symmetries(line, b.symmetry, true);
    }
    if (ok()) read_nearaxis_lines(cursor, b.nearaxis);
    if (ok()) {
      const bool time_dependent = b.voltages.mode != TimeDependence::constant;
      result = b.alongline.read_alongline(cursor, time_dependent, b.settings, b.segment_extras.net_force, b.ui);
      if (result == ReadResult::list_full) full_capacity = b.alongline.list.capacity();
    }
    if (ok()) read_ray_information_tail(cursor, b.tail, b.segment_extras, b.ui);
  } catch (const UnreadableNumber& unreadable) {
    if (unreadable.reason.empty()) {
      b.ui.warning(c_format("Error, a number cannot be read from line %d of the data file %s:\n%s\nThe file has not "
                            "been opened.",
                            unreadable.line.number, b.data_file_name.c_str(), unreadable.line.text.c_str()));
    } else {
      b.ui.warning(c_format("Error, line %d of the data file %s cannot be read:\n%s\n%s\nThe file has not been opened.",
                            unreadable.line.number, b.data_file_name.c_str(), unreadable.line.text.c_str(),
                            unreadable.reason.c_str()));
    }
    return refuse(b);
  }

  if (result == ReadResult::list_full) {
    full_list_stop(b, full_list_text(full_capacity, false));
    return refuse(b);
  }
  b.reading = false;
  b.file_open = true;
  // Electrode lines passed over count as not read, like an early stop.
  b.partial_read = result == ReadResult::stopped || b.electrode_reading.lines_passed_over;
  b.read_incomplete = b.partial_read || b.electrode_reading.lines_misread || b.voltages.lines_misread;
  // The first electrode is the current one.
  show_electrode(b.electrodes, 0, b.ui);
  // backup.tmp holds the data as opened (after an early stop: what was read,
  // with the later sections at their defaults).
  b.output_name = backup_file;
  save_callback(b);
  return 1;
}

}  // namespace tyx::builder3d
