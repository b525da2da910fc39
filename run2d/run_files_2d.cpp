// The reset of a run, the run header, the files of a run and the
// printing-level line of tyx2d.
#include <array>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "geometry3d/data_line_helpers.hpp"
#include "geometry3d/run_file_names.hpp"
#include "run2d/mainpr.hpp"
#include "run2d/mainpr_phases_2d.hpp"
#include "run3d/input_lines.hpp"

namespace tyx::run2d {

namespace {

constexpr int info_unit = channel::info_box;
constexpr int ray_unit = channel::ray_output;

void open_on_channel(Session& session, Run2DState& state, int unit, const std::string& name,
                     fio::OpenOptions options) {
  session.units.close(unit);
  if (session.units.open(unit, name, options) != fio::IoStat::ok) {
    open_failure_stop(session, state.message_lines, name, OpenFailureText::tyx2d);
  }
}

// Record `k` of the information box and the ray output file alike, when
// the channel is connected.
void write_if_connected(Session& session, int unit, std::string_view records) {
  if (session.units.is_open(unit)) session.units.write(unit, records);
}

}  // namespace

void write_info(Session& session, std::string_view records) { write_if_connected(session, info_unit, records); }
void write_ray_output(Session& session, std::string_view records) { write_if_connected(session, ray_unit, records); }

void reset_run_state(Session& session, Run2DState& state) {
  state.file_names.cumulative_output = 0;
  state.file_list = FileList{};
  // The scattering plug-in reads its data file when it finds its store
  // cleared, once per run.
  state.scatter_block = ScatterBlock{};

  geometry2d::ElectrodeInputRecords& e = state.electrodes;
  e.prepare_run();
  for (geometry2d::StretchEntry& s : e.stretch.entries) {
    s.factor = 0.0;
    s.axis_unit = {};
    s.axis_middle = {};
  }
  e.import.import_potentials = 0;
  e.import.import_charges = 0;
  e.charge.zero_charge_offset = 0.0;
  e.charge.potential_offset = 0.0;
  e.charge.tracing_switches = {0, 0};

  state.voltages.voltages_related = 0;
  for (int k = 1; k <= AppliedVoltages::max_slots; ++k) state.voltages.voltage(k) = 1.0;
  std::fill(state.segment_charges.begin(), state.segment_charges.end(), 0.0);
  state.voltage_section.antisymmetry_touch.fill(0);
  state.voltage_section.derived_voltage_count = 0;
  state.voltage_section.largest_voltage = 0.0;
  state.voltage_section.offset_voltage = 0.0;
  state.user_block.value(UserRoutineBlock::block_length) = 1.1;

  state.geometry = GeometryPhase2d{};
  state.gauss = fields2d::GaussThreePointTable{};
  state.general.smallest_inaccuracy = geometry2d::lowest_inaccuracy_at_start;
  state.general.inaccuracy_factor = 3.0;
  state.charge.inverse_ready = 0;
  state.field_records.potential_offset = 0.0;
  state.field_records.near_electrode_correction = 0;
  state.field_records.import_potentials = 0;
  state.field_records.cathode = fields2d::CathodeCounts2d{};
  state.field_records.time_letter = ' ';
  state.field_records.time = 0.0;
  state.ray_numbers = 0;
  // No ray space charge before this run's rays: the field output before
  // the rays, the lens properties and the plots of a run without rays
  // leave out the space charge of an earlier run.
  state.iteration_counter = 0;
  state.fields_after_rays = 0;
  state.repeat_after_run = 0;
  state.cathode_present = 0;
  state.focus_active = 0;
  session.flags.charge_progress = 1.1;
  state.bind_session(session);
}

void reconnect_ray_output(Session& session, Run2DState& state) {
  if (state.file_names.ray_output_opened != 1) return;
  // Nothing is written here; the file is kept as it is (appended to) until
  // this run's own ray output line decides how its file is opened.
  open_on_channel(session, state, ray_unit, state.file_names.ray_output_name,
                  {fio::OpenStatus::unknown, fio::Position::append});
}

void write_run_header(Session& session) {
  static const fio::Format header(
      "(/,/,/,'Start of a new run of TYX-2D or TYX-2DS'/"
      "'This program has been compiled with maximum number of segments=',I5/"
      "'(but be very cautious about using a large number -see HELP).'/"
      "'Other maximum numbers are: rays=',I5,', voltages=',I4/"
      "'space-charge tubes or mesh points=',I8/"
      "/'The contents of this \"information box\" are copied into'/"
      "'the \"ray output file\", the name of which is given below'/)");
  session.units.write(info_unit, header, most_segments_2d, 3000, most_voltages_2d, 250000);
}

void open_run_files(Session& session, Run2DState& state, std::string_view run_file_name,
                    std::string_view shown_file_name) {
  const std::string run_name(run_file_name);
  MessageLines& lines = state.message_lines;
  GeneralOptions& g = state.general;
  FileNames& f = state.file_names;

  open_on_channel(session, state, channel::input_data, run_name, input_data_open_options);

  // Line 1, the title: "nh" switches the headings of the ray output file
  // off, "nhc" also separates its numbers by commas.
  const std::string title = read_input_line(session, lines, line_buffer_length);
  state.title = title.substr(0, 72);
  if (title.compare(0, 2, "nh") == 0) {
    g.output_headers = 0;
    g.comma_output = column(title, 3) == 'c' ? 1 : 0;
  } else {
    g.output_headers = 1;
    g.comma_output = 0;
  }
  state.electrodes.output_headers = g.output_headers;
  const std::string input_shown =
      run_name.compare(0, 11, "scratch.tmp") == 0 ? std::string(shown_file_name) : run_name;
  const std::string input_report = "\"Input data file\" (from which the input data is now being read):\n" +
                                   fixed_text(input_shown, name_width) + "\nThe header line of this file is:\n" +
                                   state.title;
  write_info(session, input_report);

  // Line 2, the symmetry letter (checked after the file-name lines).
  std::string symmetry_line = read_input_line(session, lines, line_buffer_length);
  std::string rest;
  PARSE_STRING(session, symmetry_line, 1, rest);
  state.geometry_kind = column(symmetry_line, 1);

  // Line 3: the processed data file and its three side files. None of them
  // may be the input data file: the processed data file is rewritten and
  // all four are deleted after a fault.
  const std::string processed_line = read_input_line(session, lines, name_width);
  f.processed_name = first_word(processed_line);
  const SideFileNames side = side_file_names(f.processed_name);
  f.binary_name = side.binary;
  f.ray_coordinates_name = side.ray_coordinates;
  f.inverse_matrix_name = side.inverse_matrix;
  const std::array<std::string, 4> run_files{f.processed_name, f.binary_name, f.ray_coordinates_name,
                                             f.inverse_matrix_name};
  refuse_output_over_run_input(session, run_name, shown_file_name, run_files);

  const fio::OpenOptions direct{fio::OpenStatus::unknown, fio::Position::asis, fio::Access::direct, 8};
  const std::array<std::pair<int, const std::string*>, 3> side_units{
      {{channel::binary, &f.binary_name},
       {channel::ray_coordinates, &f.ray_coordinates_name},
       {channel::inverse_matrix, &f.inverse_matrix_name}}};
  for (const auto& [unit, name] : side_units) {
    open_on_channel(session, state, unit, *name, direct);
    OPEN_FILE_LIST(session, state, unit, *name);
  }

  // Line 4: the ray output file, which may be neither the input data file
  // nor one of the run's other files. It is written again from its start, or
  // appended to when this run's printing-level line asks for a cumulative
  // ray output file.
  // The name is kept (and reconnected by the next run) only once it has
  // passed these checks.
  const std::string ray_line = read_input_line(session, lines, name_width);
  const std::array<std::string, 1> ray_output{first_word(ray_line)};
  refuse_output_over_run_input(session, run_name, shown_file_name, ray_output);
  refuse_ray_output_over_run_files(session, ray_output[0], run_files);
  f.ray_output_name = ray_output[0];
  bool cumulative = next_line_asks_cumulative(session);
  const bool cancel_cumulative = cumulative && session.flags.quickview_rerun != 0;
  if (cancel_cumulative) cumulative = false;
  open_on_channel(session, state, ray_unit, f.ray_output_name,
                  {cumulative ? fio::OpenStatus::unknown : fio::OpenStatus::replace,
                   cumulative ? fio::Position::append : fio::Position::asis});
  f.ray_output_opened = 1;
  f.cumulative_output = cumulative ? 1 : 0;
  if (cancel_cumulative) {
    const std::string text =
        "For reasons unknown, the option for a cumulative ray output file\n"
        "is not possible with the option for automatic adjustment\n"
        " of subdivision numbers.\n"
        "So this option has been cancelled.";
    write_ray_output(session, text);
    write_info(session, text);
    CLEAR_S(lines);
    lines.set_records(1, text);
    PAUSE_MESSAGE(session, lines);
  }
  write_info(session, "\"Ray output file (will contain a copy of this information box):\n" +
                          fixed_text(f.ray_output_name, name_width));
  if (g.output_headers == 1) write_ray_output(session, input_report);

  open_on_channel(session, state, channel::processed_data, f.processed_name, {fio::OpenStatus::unknown});
  OPEN_FILE_LIST(session, state, channel::processed_data, f.processed_name);

  write_info(session, side_files_report(f.processed_name, f.binary_name, f.ray_coordinates_name,
                                        f.inverse_matrix_name, name_width));

  if (state.geometry_kind == 'c') {
    write_info(session, "System cylindrically symmetric about z axis");
  } else if (state.geometry_kind == 'p') {
    write_info(session,
               "Planar symmetric system, infinite in y direction\n"
               "x and z are transverse and longitudinal directions");
  } else {
    const std::string text =
        "Letter for symmetry must be c or p.\n"
        "Search for \"symmetries\" in Help menu.\n"
        "Are you using a 3D data file on a 2D program?";
    write_info(session, text);
    write_ray_output(session, text);
    CLEAR_S(lines);
    lines.set(1, "Letter for symmetry must be c or p.");
    lines.set(2, "Search for \"symmetries\" in Help menu");
    lines.set(3, "Last 2 data lines are:");
    lines.set(4, fixed_text(processed_line, 80));
    lines.set(5, fixed_text(ray_line, 80));
    lines.set(7, "Are you using a 3D data file on a 2D program?");
    STOP_MESSAGE2(session, lines);
  }
  state.electrodes.geometry_kind = state.geometry_kind;
  state.field_records.geometry_kind = state.geometry_kind;
}

void read_printing_level(Session& session, Run2DState& state) {
  const std::string line = read_input_line(session, state.message_lines, line_buffer_length);
  int level = 0;
  switch (column(line, 1)) {
    case 'n': level = -1; break;
    case 'N': level = -1; state.ray_numbers = 1; break;
    case 'p': level = 0; break;
    case 'm': level = 1; break;
    case 'a': level = 2; break;
    default: {
      const std::string text =
          "Invalid letter entered (not n/p/m/a) for printing level.\n"
          "Search for \"print...\" in the Help menu.";
      write_info(session, text);
      write_ray_output(session, text);
      MessageLines& lines = state.message_lines;
      CLEAR_S(lines);
      lines.set(1, "Invalid letter entered (not n/p/m/a) for printing level");
      lines.set(2, "Search for \"print...\" in the Help menu.");
      lines.set(3, "Last data line is:");
      lines.set(4, fixed_text(line, 80));
      STOP_MESSAGE2(session, lines);
    }
  }
  state.printing_level = level;
  // The ray output file was opened by this letter, read ahead; a cumulative
  // option cancelled for an automatic re-run stays cancelled.
  if (column(line, 3) != 'c') state.file_names.cumulative_output = 0;
}

void OPEN_FILE_LIST(Session& session, Run2DState& state, int channel_number, std::string_view name) {
  FileList& list = state.file_list;
  if (channel_number >= 1) {
    register_background_file(list, channel_number, name);
    return;
  }
  if (state.focus_active != 0 || state.cathode_present != 0) return;
  const auto both = [&session](std::string_view records) {
    write_info(session, records);
    write_ray_output(session, records);
  };
  both("The following 'background' files have been re-used or created:\n  size(bits)    name");
  for (int k = 0; k < list.file_count; ++k) {
    const std::string& file = list.file_name[static_cast<std::size_t>(k)];
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // A file that cannot be examined counts as empty and is left out.
    if (error || size == 0) continue;
    both(fio::write("(I10,4X,A128)", static_cast<long long>(size), fixed_text(file, name_width)));
  }
  both("Remember to delete these later, after the present simulation has been finished.");
}

}  // namespace tyx::run2d
