// Test harness: the electrode input of tyx2d as the run driver calls it,
// in a fresh temporary directory. Reads the five lines before the
// electrode section (title, geometry kind, file names, printing level),
// compares or writes the geometry line of the processed data file, then
// calls READ_PRIMARY, ENDS and READ_MORE in that order. The processed data
// file stays in the directory from one run to the next, so a second run
// sees what the first wrote; the binary file, Inverse matrix and Ray
// coordinates files are made beside it so that their deletion shows.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "common/session.hpp"
#include "geometry2d/electrode_ends.hpp"
#include "geometry2d/electrode_section_reader.hpp"
#include "geometry2d/processed_data_file_2d.hpp"
#include "geometry2d/segment_options_reader.hpp"
#include "tests/support/recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::geometry2d::test {

using tyx::testing::RecordingUserInterface;

inline std::string fixture_text(const std::string& name) {
  return tyx::testing::file_text(std::string(TYX_TEST_DATA_DIR) + "/geometry2d/" + name);
}

// The text with the first occurrence of `from` replaced by `to` (the test
// fails when `from` is not there).
inline std::string with_change(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

inline constexpr const char* side_files[] = {"run.bin", "run.inv", "run.ray"};

class ElectrodeInputRun {
 public:
  ElectrodeInputRun() : session(ui) {
    session.units.attach_sink(channel::info_box, [this](std::string_view record) {
      info_box += record;
      info_box += '\n';
    });
  }
  ~ElectrodeInputRun() { session.units.close_all(); }

  std::string processed_path() const { return dir.file("processed.pro"); }
  std::string processed_text() { return tyx::testing::file_text(processed_path()); }
  std::string ray_output() { return tyx::testing::file_text(dir.file("ray.out")); }

  // One run on `text`; false when the run was stopped (exit_code then holds
  // the code of the unwinding, 1 in batch mode).
  bool run(const std::string& text) {
    tyx::testing::make_file(dir.file("input.dat"), text);
    return run_again();
  }

  // One run on input.dat as it stands (a run after an automatic change
  // reads the file that the change rewrote).
  bool run_again() {
    info_box.clear();
    session.flags.abort_run = 0;
    exit_code = -1;
    // The Run command clears the numbers in use before every run but an
    // automatic restart.
    if (session.flags.quickview_rerun == 0) records.auto_subdivision.changes.clear_current();
    records.prepare_run();
    primary_data_unchanged = 1;
    fio::Units& u = session.units;
    EXPECT_EQ(u.open(channel::input_data, dir.file("input.dat"), {fio::OpenStatus::old}), fio::IoStat::ok);
    u.open(channel::processed_data, processed_path(), {fio::OpenStatus::unknown});
    u.open(channel::ray_output, dir.file("ray.out"), {fio::OpenStatus::replace});
    u.open(channel::binary, dir.file(side_files[0]), {fio::OpenStatus::unknown});
    u.open(channel::inverse_matrix, dir.file(side_files[1]), {fio::OpenStatus::unknown});
    u.open(channel::ray_coordinates, dir.file(side_files[2]), {fio::OpenStatus::unknown});
    std::string lines[5];
    for (std::string& line : lines) u.read_record(channel::input_data, line);
    records.output_headers = lines[0].compare(0, 2, "nh") == 0 ? 0 : 1;
    records.geometry_kind = lines[1].empty() ? 'c' : lines[1][0];
    const char level = lines[4].empty() ? 'p' : lines[4][0];
    printing_level = (level == 'n' || level == 'N') ? -1 : (level == 'p' ? 0 : (level == 'm' ? 1 : 2));
    bool completed = true;
    try {
      start_processed_data_file(session, records.geometry_kind, primary_data_unchanged);
      READ_PRIMARY(session, records, printing_level, voltage_count, general_reference_length, primary_data_unchanged,
                   segment_total, electrode_count, symmetry);
      ENDS(session, records, symmetry, electrode_count, system_size, printing_level);
      READ_MORE(session, records, primary_data_unchanged, segment_total, final_segments, steps, wtchrg,
                voltage_count, symmetry, printing_level);
      if (after_input) after_input();
    } catch (const RunAborted& e) {
      exit_code = e.exit_code;
      completed = false;
    }
    // The run driver's end of the run: every file closed (and so written out).
    u.close(channel::input_data);
    u.close(channel::processed_data);
    u.close(channel::ray_output);
    u.close(channel::binary);
    u.close(channel::inverse_matrix);
    u.close(channel::ray_coordinates);
    u.close(channel::imported_potentials);
    return completed;
  }

  bool run_fixture(const std::string& name) { return run(fixture_text(name)); }

  std::string input_path() const { return dir.file("input.dat"); }

  std::string error() const { return ui.error_text(ui.errors.empty() ? 0 : ui.errors.size() - 1); }

  tyx::testing::ScratchDir dir;
  RecordingUserInterface ui;
  Session session;
  ElectrodeInputRecords records;
  std::string info_box;

  int printing_level = 0;
  int primary_data_unchanged = 1;
  int voltage_count = 0;
  double general_reference_length = 0.0;
  int segment_total = 0;
  int electrode_count = 0;
  ReflectionSigns symmetry{};
  double system_size = 0.0;
  int final_segments = 0;
  int steps = 0;
  double wtchrg = 0.0;
  int exit_code = -1;
  // What the run driver does after the input, while the input data file is
  // still open (the segment steps of the charge solution).
  std::function<void()> after_input;
};

}  // namespace tyx::geometry2d::test
