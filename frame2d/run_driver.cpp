#include "frame2d/run_driver.hpp"

#include <cmath>

#include "common/fortran_format.hpp"
#include "geometry2d/electrode_ends.hpp"
#include "geometry2d/electrode_section_reader.hpp"
#include "geometry2d/processed_data_file_2d.hpp"
#include "geometry2d/segment_checks_2d.hpp"
#include "geometry2d/segment_options_reader.hpp"
#include "geometry2d/segment_subdivision.hpp"
#include "geometry3d/run_file_names.hpp"

namespace tyx::frame2d {

namespace {

// The first word of a line (a file name of the data file's lines 3 and 4).
std::string first_word(const std::string& line) {
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  return line.substr(start, line.find(' ', start) - start);
}

int printing_level_of(const std::string& line) {
  const char level = line.empty() ? 'p' : line[0];
  if (level == 'n' || level == 'N') return -1;
  if (level == 'p') return 0;
  return level == 'm' ? 1 : 2;
}

void open_or_stop(Session& session, int unit, const std::string& name, fio::OpenStatus status, const char* what) {
  if (session.units.open(unit, name, {.status = status}) == fio::IoStat::ok) return;
  MessageLines lines;
  CLEAR_S(lines);
  lines.set(1, std::string("The ") + what + " " + name);
  lines.set(2, "cannot be opened.");
  STOP_MESSAGE2(session, lines);
}

}  // namespace

std::string segment_dump_line(int i, const geometry2d::SegmentRecord& segment) {
  static const fio::Format straight("(I5,1X,1P,4E12.5)");
  static const fio::Format curved("(I5,1X,1P,6E12.5)");
  if (segment(1) < 1.5) return fio::write(straight, i, segment(2), segment(3), segment(4), segment(5));
  return fio::write(curved, i, segment(2), segment(3), segment(4), segment(5), segment(6), segment(7));
}

void MAINPR(Tyx2dState& s, const std::string& run_file, const std::string& data_file) {
  Session& session = s.session;
  fio::Units& u = session.units;
  geometry2d::ElectrodeInputRecords& records = s.geometry;
  records.prepare_run();
  s.run.ray_count = 0;
  int primary_data_unchanged = 1;

  // Channels 3 and 4 of an earlier run are connected anew.
  u.close(channel::input_data);
  u.close(channel::processed_data);
  open_or_stop(session, channel::input_data, run_file, fio::OpenStatus::old, "input data file");
  std::string lines[5];
  for (std::string& line : lines) u.read_record(channel::input_data, line);
  records.output_headers = lines[0].compare(0, 2, "nh") == 0 ? 0 : 1;
  records.geometry_kind = lines[1].empty() ? 'c' : lines[1][0];
  const std::string processed = first_word(lines[2]);
  const std::string ray_output = first_word(lines[3]);
  const int printing_level = printing_level_of(lines[4]);
  s.run.comma_output = records.output_headers == 0 && lines[0].size() > 2 && lines[0][2] == 'c' ? 1 : 0;
  s.run.ray_printing_level = printing_level;
  if (processed.empty() || ray_output.empty()) {
    MessageLines m;
    CLEAR_S(m);
    m.set(1, "Lines 3 and 4 of the input data file must name the processed");
    m.set(2, "data file and the ray output file.");
    STOP_MESSAGE2(session, m);
  }
  open_or_stop(session, channel::processed_data, processed, fio::OpenStatus::unknown, "processed data file");
  s.run.ray_output_name = ray_output;
  open_or_stop(session, channel::ray_output, ray_output, fio::OpenStatus::replace, "ray output file");
  const SideFileNames side = side_file_names(processed);
  u.open(channel::binary, side.binary, {.status = fio::OpenStatus::unknown});

  try {
    geometry2d::start_processed_data_file(session, records.geometry_kind, primary_data_unchanged);
    int voltage_count = 0;
    double reference_length = 0.0;
    int segment_total = 0;
    int electrode_count = 0;
    geometry2d::ReflectionSigns symmetry{};
    geometry2d::READ_PRIMARY(session, records, printing_level, voltage_count, reference_length,
                             primary_data_unchanged, segment_total, electrode_count, symmetry);
    double system_size = 0.0;
    geometry2d::ENDS(session, records, symmetry, electrode_count, system_size, printing_level);
    const double far_distance = 10.0 * system_size;
    int final_segments = 0;
    int steps = 0;
    double wtchrg = 0.0;
    geometry2d::READ_MORE(session, records, primary_data_unchanged, segment_total, final_segments, steps, wtchrg,
                          voltage_count, symmetry, printing_level);
    s.run.requested_inaccuracy = records.requested_inaccuracy;
    s.run.entered_voltages.assign(static_cast<std::size_t>(voltage_count) + 1, 0.0);
    s.view.view_mirror = {symmetry[0] != 0 ? 1 : 0, symmetry[1] != 0 ? 1 : 0};

    // The first stage of the charge solution's segment steps.
    int n = 0;
    geometry2d::SUBDIV_SEG(session, records, electrode_count, n, far_distance > 0.0 ? far_distance : 100.0);
    geometry2d::CHECK_MIRRORED_SEGS(session, records, n, symmetry);
    if (records.overlap.overlap_test != 0) {
      geometry2d::TEST_OVERLAP(session, records, n, data_file, symmetry, printing_level,
                               s.data_file.builder_holds_data ? 1 : 0);
    }
    s.run.segment_total = n;
    if (s.dump_requested == 1 && s.batch_info.dump_switch == 1 && u.is_open(channel::segment_dump_2d)) {
      for (int i = 1; i <= n; ++i) u.write(channel::segment_dump_2d, segment_dump_line(i, records.segments[i]));
      u.flush(channel::segment_dump_2d);
    }
    u.write(channel::info_box, not_computed_line);
    u.write(channel::ray_output, not_computed_line);
  } catch (const RunAborted&) {
    u.close(channel::ray_output);
    throw;
  }
  u.close(channel::ray_output);
}

}  // namespace tyx::frame2d
