// The run header, the files of a run and the printing-level line.
#include <array>
#include <string>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "geometry3d/data_line_helpers.hpp"
#include "geometry3d/run_file_names.hpp"
#include "run3d/file_list.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"

namespace tyx::mainpr {

namespace {

// Takes the opening lines of the input data file in order: title, processed data file, ray output
// file, then printing level and colouring. open_run_files has to run before read_printing_level,
// because it opens the input and ray output units and leaves the cumulative_cancelled flag that
// the later function consults. Names and options land in the shared run state. Reports go to the
// information box at once, but can reach the ray output file only after that has been opened.
constexpr int unit2 = channel::info_box;
constexpr int unit7 = channel::ray_output;
constexpr std::size_t name_width = 128;

void info(Session& session, std::string_view records) { session.units.write(unit2, records); }

// The unit is closed first, so a file still connected to it from an earlier run does not stand in
// the way of the new one.
void open_on_unit(Session& session, Run3DState& state, int unit, const std::string& name, fio::OpenOptions options) {
  session.units.close(unit);
  if (session.units.open(unit, name, options) != fio::IoStat::ok) open_failure_stop(session, state, name);
}

}  // namespace

void write_run_header(Session& session) {
  // Static, so the format is built on the first call and reused by later runs.
  static const fio::Format header(
      "(/,/,/,'Start of a new run of TYX-3D'/"
      "'This program has been compiled with maximum number of segments=',I5/"
      "'(but be very cautious about using a large number -see HELP).'/"
      "'Other maximum numbers are: rays=',I5,', voltages=',I4/"
      "'space-charge tubes or mesh points=',I8/"
      "/'The contents of this \"information box\" are copied into'/"
      "'the \"ray output file\", the name of which is given below'/)");
  session.units.write(unit2, header, limits3d::max_segments, limits3d::max_rays, limits3d::max_voltages,
                      limits3d::max_tubes_or_mesh_points);
}

void open_run_files(Session& session, Run3DState& state, std::string_view run_file_name,
                    std::string_view shown_file_name) {
  const std::string run_name(run_file_name);
  GeneralOptions& g = state.general;
  FileNames& f = state.file_names;

  // The input data file must exist: a missing one is never created empty.
  open_on_unit(session, state, channel::input_data, run_name, input_data_open_options);

  // Line 1, the title: "nh" switches the headings of the ray output file
  // off, "nhc" also separates its numbers by commas.
  const std::string title = read_input_line(session, state, 72);
  // Cut to 72 characters; a shorter title is kept as it is.
  state.values.header_line = title.substr(0, 72);
  // The test is case-sensitive and looks only at the first columns: "nhc beam" gives headers 0 and
  // commas 1, "nh beam" gives 0 and 0, and "NH beam" counts as an ordinary title.
  if (title.compare(0, 2, "nh") == 0) {
    g.output_headers = 0;
    g.comma_output = column(title, 3) == 'c' ? 1 : 0;
  } else {
    g.output_headers = 1;
    g.comma_output = 0;
  }
  // Only the first 11 characters are compared, so a name that starts with scratch.tmp is reported
  // under the shown name, while one with a directory in front is reported unchanged.
  const std::string input_shown = run_name.compare(0, 11, "scratch.tmp") == 0 ? std::string(shown_file_name) : run_name;
  // Kept in a string because the ray output file, which gets the same text further down, is not
  // open yet.
  const std::string input_report = "\"Input data file\" (from which the input data is now being read):\n" +
                                   fixed_text(input_shown, name_width) + "\nThe header line of this file is:\n" +
                                   state.values.header_line;
  info(session, input_report);

  // Line 2: the processed data file, and the three side files named after it.
  f.processed_name = first_word(read_input_line(session, state, name_width));
  const SideFileNames side = side_file_names(f.processed_name);
  f.binary_name = side.binary;
  f.ray_coordinates_name = side.ray_coordinates;
  f.inverse_matrix_name = side.inverse_matrix;
  const std::array<std::string, 4> processed_files{f.processed_name, f.binary_name, f.ray_coordinates_name,
                                                   f.inverse_matrix_name};
  // Checked before any of the four files is opened, so that the run's own input is not opened for
  // output.
  refuse_output_over_run_input(session, run_name, shown_file_name, processed_files);

  open_on_unit(session, state, channel::processed_data, f.processed_name, {fio::OpenStatus::unknown});
  OPEN_FILE_LIST(session, state, channel::processed_data, f.processed_name);
  // Direct access with records of 8 bytes, the size of one double precision real.
  const fio::OpenOptions direct{fio::OpenStatus::unknown, fio::Position::asis, fio::Access::direct, 8};
  // Holds pointers to the names in the run state, not copies, so the names must stay in place
  // during the loop.
  const std::array<std::pair<int, const std::string*>, 3> side_units{
      {{channel::binary, &f.binary_name}, {channel::ray_coordinates, &f.ray_coordinates_name},
       {channel::inverse_matrix, &f.inverse_matrix_name}}};
  for (const auto& [unit, name] : side_units) {
    open_on_unit(session, state, unit, *name, direct);
    OPEN_FILE_LIST(session, state, unit, *name);
  }

  // Line 3: the ray output file, written again from its start, or appended
  // to when the printing-level line asks for a cumulative ray output file.
  f.ray_output_name = first_word(read_input_line(session, state, name_width));
  const std::array<std::string, 1> ray_output{f.ray_output_name};
  refuse_output_over_run_input(session, run_name, shown_file_name, ray_output);
  // Must precede the opening below: replace would empty a processed file that is already in use on
  // another unit.
  refuse_ray_output_over_run_files(session, f.ray_output_name, processed_files);
  // The answer stands on the line that read_printing_level handles later, but it is needed now to
  // choose how the file is opened.
  bool cumulative = next_line_asks_cumulative(session);
  const bool cancel_cumulative = cumulative && session.flags.quickview_rerun != 0;
  if (cancel_cumulative) cumulative = false;
  // Status unknown keeps an existing file so that append can continue at its end; replace discards
  // the old contents.
  open_on_unit(session, state, unit7, f.ray_output_name,
                  {cumulative ? fio::OpenStatus::unknown : fio::OpenStatus::replace,
                   cumulative ? fio::Position::append : fio::Position::asis});
  // The notice waits until here because it is also written to the ray output file, which has just
  // been opened.
  if (cancel_cumulative) {
    const std::string text =
        "For reasons unknown, the option for a cumulative ray output file\n"
        "is not possible with the option for automatic adjustment\n"
        " of subdivision numbers.\n"
        "So this option has been cancelled.";
    session.units.write(unit7, text);
    info(session, text);
    MessageLines& lines = state.values.message_lines;
    CLEAR_S(lines);
    lines.set_records(1, text);
    PAUSE_MESSAGE(session, lines);
  }
  // Set on every call, so a cancellation from an earlier run does not carry over.
  state.values.cumulative_cancelled = cancel_cumulative ? 1 : 0;

  info(session, "\"Ray output file\" (will contain a copy of this information box):\n" +
                    fixed_text(f.ray_output_name, name_width));
  if (g.output_headers == 1) session.units.write(unit7, input_report);
  info(session, side_files_report(f.processed_name, f.binary_name, f.ray_coordinates_name, f.inverse_matrix_name,
                                  name_width));
}

void read_printing_level(Session& session, Run3DState& state) {
  std::string line = read_input_line(session, state, 72);
  std::string rest;
  PARSE_STRING(session, line, 1, rest);

  int level = 0;
  RayOptions& r = state.ray_options;
  r.ray_numbers = 0;
  // Case matters: N gives level -1 like n but also turns ray numbers on, while P, M, A or a blank
  // ends in the error message.
  switch (column(line, 1)) {
    case 'n': level = -1; break;
    case 'N': level = -1; r.ray_numbers = 1; break;
    case 'p': level = 0; break;
    case 'm': level = 1; break;
    case 'a': level = 2; break;
    default: {
      const std::string text =
          "Invalid letter entered (not n/p/m/a) for printing level.\n"
          "Search for \"print...\" in the Help menu.\n"
          "Are you using a 2D data file in a 3D program?";
      MessageLines& lines = state.values.message_lines;
      CLEAR_S(lines);
      info(session, text);
      session.units.write(unit7, text);
      lines.set_records(1, text);
      STOP_MESSAGE2(session, lines);
    }
  }
  state.values.printing_level = level;
  r.print_level = level;
  r.grid_warning_shown = 0;

  // A cumulative option cancelled for an automatic re-run stays cancelled.
  state.file_names.cumulative_output = (state.values.cumulative_cancelled == 0 && column(line, 3) == 'c') ? 1 : 0;

  ElectrodeColours& palette = state.electrode_records.colours;
  int mode = 0;
  switch (column(line, 8)) {
    case 'v': mode = 1; break;
    case 'e': mode = 2; break;
    case 'i': mode = 3; break;
    default: break;  // the colouring of the last run, or of the palette dialogs, stays
  }
  // Exactly one of the three colouring flags ends up 1: mode 2, for example, gives voltage 0,
  // electrode 1, custom 0. Mode 0 skips the block, so colour_letter_given is not touched either.
  if (mode != 0) {
    palette.colour_by_voltage = mode == 1 ? 1 : 0;
    palette.colour_by_electrode = mode == 2 ? 1 : 0;
    state.colour_custom = mode == 3 ? 1 : 0;
    state.builder_settings.word[builder3d::colouring_mode_word] = mode;
    state.values.colour_letter_given = 1;
  }
}

}  // namespace tyx::mainpr
