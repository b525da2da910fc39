// The closing steps of the geometry phase, the same whichever way the
// segments and charges came about: the segment dump of a batch run, the
// electrode colours of the segments, the electrode palette, the check of
// the zero-total-charge option against time-dependent voltages, the first
// line of the voltage section and the user-routine library.
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "common/whole_numbers.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"
#include "view3d/palette_file.hpp"

namespace tyx::mainpr {

namespace {

constexpr int unit4 = channel::input_data;
constexpr int unit99 = channel::segment_dump_3d;

// Every final segment: its number, then corners 1 to 3 and, for the
// rectangles (type codes 4 and 5), corner 4 (mm).
void write_segment_dump(Session& session, const Run3DState& state) {
  static const fio::Format number("(I6)");
  static const fio::Format corner("(1P,3E12.5)");
  for (int i = 1; i <= state.values.number_of_segments; ++i) {
    const SegmentRecord& s = state.segments[i];
    session.units.write(unit99, number, i);
    const int corners = std::abs(s(seg::type_code) - 4.6) < 0.7 ? 4 : 3;
    for (int k = 0; k < corners; ++k) {
      const int e = seg::corner1 + 3 * k;
      session.units.write(unit99, corner, s(e), s(e + 1), s(e + 2));
    }
  }
}

// With a colouring named on the printing-level line, every segment takes
// the colour of its electrode.
void colour_segments(Run3DState& state) {
  int remembered = 0;
  int colour = 0;
  for (int i = 1; i <= state.values.number_of_segments; ++i) {
    SegmentRecord& s = state.segments[i];
    const int electrode = whole(s(seg::electrode_number));
    if (electrode != remembered) {
      remembered = electrode;
      colour = electrode >= 1 && electrode <= ElectrodeColours::max_electrodes
                   ? whole(state.electrode_records.colours[electrode])
                   : 0;
    }
    s(seg::colour) = colour + 0.1;
  }
}

void skip_to_voltage_section(Session& session, Run3DState& state) {
  for (int k = 0; k < 5; ++k) session.units.backspace(unit4);
  while (true) {
    const std::string line = read_input_line(session, state, 10);
    if (line.compare(0, 10, "end of seg") == 0) return;
  }
}

}  // namespace

void close_geometry_phase(Session& session, Run3DState& state) {
  // The field routines count the segments of the run as the driver keeps
  // them; the conductor segments before the first interface segment came
  // from the solution or the binary file. The permittivity at a point reads
  // both.
  state.field.number_of_final_segments = state.values.number_of_segments;

  // The processed data file and the side files stay open for the run; what
  // the geometry phase wrote is on disk from here on.
  for (int unit : {channel::processed_data, channel::binary, channel::ray_coordinates, channel::inverse_matrix}) {
    session.units.flush(unit);
  }

  if (session.flags.batch_mode != 0 && state.batch_info.segment_dump == 1 && session.units.is_open(unit99)) {
    write_segment_dump(session, state);
  }

  if (state.values.colour_letter_given != 0) colour_segments(state);

  view3d::LOAD_PALETTE(session, state.palette, state.ray_colours);

  const char letter = state.voltages.time_dependence_letter;
  if ((letter == 's' || letter == 't') && state.charge_options.zero_total_charge == 'y' &&
      session.flags.view_only_run == 0) {
    stop_with_message(session, state,
                      "The \"zero total charge\" option must be disabled\n"
                      "when the voltages are time dependent.\n"
                      "Go to \\databuilder\\segments\\advanced options.");
  }

  skip_to_voltage_section(session, state);

  if (letter == 't') {
    state.services->LOADLIB(session, state);
    state.user_block.value(2) = state.values.number_of_voltages + 0.1;
  }
}

}  // namespace tyx::mainpr
