// STAND-INS for the option sections of the input data file whose readers
// are still to be built: the user time-dependence file name, the magnetic
// field section and the ray-tracing options. Each reads its lines only so
// far as to leave the input data file where the next section begins, and
// stores what the later phases of this run driver test; none
// of them checks, reports or computes what its real reader will.
#include <span>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"

namespace tyx::mainpr {

namespace {

constexpr int unit4 = channel::input_data;

// One free-format read of an item line of the magnetic section: `count`
// values into rows first.. of the item's column (of its coordinates when
// `into_coords`), preceded by the number of turns when `turns` is given.
void read_item_values(Session& session, Run3DState& state, int k, int count, bool into_coords, int first = 1,
                      int* turns = nullptr) {
  MagneticItems& m = state.magnetic_items;
  std::vector<fio::InTarget> targets;
  for (int j = 0; j < count; ++j) {
    targets.emplace_back(into_coords ? &m.item_coords(first + j, k) : &m.item_values(first + j, k));
  }
  if (turns != nullptr) targets.emplace_back(turns);
  const fio::IoStat status = fio::read_list(session.units.source(unit4), std::span<const fio::InTarget>(targets));
  if (status != fio::IoStat::ok) FORMAT_ERROR_STOP(session, state, status);
}

void read_test_line(Session& session, Run3DState& state) {
  MagneticItems& m = state.magnetic_items;
  read_input_values(session, state, m.differentiation_length, m.field_test_tolerance);
}

// A grid item names the magnetic grid file (channel 11), which must exist:
// a missing grid file is never created empty.
void open_grid_file(Session& session, Run3DState& state) {
  const std::string name = first_word(read_input_line(session, state, 128));
  session.units.close(channel::magnetic_grid);
  if (session.units.open(channel::magnetic_grid, name, {fio::OpenStatus::old}) != fio::IoStat::ok) {
    open_failure_stop(session, state, name);
  }
}

}  // namespace

// STAND-IN: a run with user-supplied time dependence may name the data file
// of its user routine ("z" line and a name line); the name is kept in the
// user-routine block, nothing more.
void standin_user_time_dependence_lines(Session& session, Run3DState& state) {
  if (state.voltages.time_dependence_letter != 't') return;
  const std::string line = read_input_line(session, state, 79);
  if (column(line, 1) == 'z') {
    state.user_block.user_file_1 = first_word(read_input_line(session, state, 128));
  } else {
    session.units.backspace(unit4);
    state.user_block.user_file_1 = "clock3d.dat";
  }
}

// STAND-IN: the magnetic field section is read item by item to its
// terminator line (and the ray reflection-symmetries line after it when
// there are items); the items' numbers are kept, but neither checked nor
// adjusted, and the scale factors are not applied.
void standin_magnetic_section(Session& session, Run3DState& state) {
  MagneticItems& m = state.magnetic_items;
  MagneticScale& scale = state.magnetic_scale;
  AppliedVoltages& a = state.voltages;
  int count = 0;
  scale.magnetic_field_present = 'n';
  scale.ray_compounding = 'c';
  while (true) {
    const std::string line = read_input_line(session, state, 120);
    const char letter = column(line, 1);
    if (letter == 'n') {
      const int base = a.voltage_line_count;
      if (column(line, 3) == 's') {
        if (count == 0) {
          read_input_line(session, state, 1);
        } else {
          read_input_values(session, state, scale.scale_factor[4]);
          scale.total_scaling = 1;
          scale.scale_factor[0] = scale.scale_factor[4];
          a.voltage(base + 1) = scale.scale_factor[4];
        }
      } else if (column(line, 3) == 'c') {
        read_input_values(session, state, scale.scale_factor[0], scale.scale_factor[1], scale.scale_factor[2],
                          scale.scale_factor[3]);
        scale.quarter_scaling = 1;
        for (int j = 1; j <= 4; ++j) a.voltage(base + j) = scale.scale_factor[static_cast<std::size_t>(j - 1)];
      }
      if (scale.magnetic_field_present == 'y') {
        std::string record;
        const fio::IoStat status = session.units.read_record(unit4, record);
        std::string compounding;
        auto& r = state.ray_limits.ray_reflection;
        if (status != fio::IoStat::ok ||
            fio::read("(I1,1X,I1,1X,I1,1X,I1,1X,A1)", record, r[0], r[1], r[2], r[3], compounding) !=
                fio::IoStat::ok) {
          FORMAT_ERROR_STOP(session, state, status == fio::IoStat::ok ? fio::IoStat::bad_value : status,
                            FormatAdvice::ray_symmetries);
        }
        scale.ray_compounding = compounding == "n" ? 'n' : 'c';
      }
      break;
    }

    const int k = count + 1;
    switch (letter) {
      case 'o':
        read_item_values(session, state, k, 6, false);
        read_item_values(session, state, k, 6, true);
        read_test_line(session, state);
        m.item_kind(k) = 1;
        break;
      case 'u': case 'h': case 'l': case 'd':
        read_item_values(session, state, k, letter == 'h' ? 2 : 1, false);
        read_item_values(session, state, k, 6, true);
        m.item_kind(k) = letter == 'u' ? 2 : (letter == 'h' ? 3 : (letter == 'l' ? 5 : 6));
        break;
      case 's': case 'c':
        read_item_values(session, state, k, 3, false, 1, &m.item_turns(k));
        read_item_values(session, state, k, 6, true);
        if (letter == 'c') read_item_values(session, state, k, 3, true, 7);
        m.item_kind(k) = letter == 's' ? 4 : 12;
        break;
      case 'a':
        read_item_values(session, state, k, 6, false);
        read_item_values(session, state, k, 6, true);
        m.item_kind(k) = 7;
        break;
      case 'e':
        read_item_values(session, state, k, 6, false);
        m.item_kind(k) = 13;
        break;
      case 'g': case 'i': case 'x': case 'y':
        open_grid_file(session, state);
        read_test_line(session, state);
        m.item_kind(k) = letter == 'g' ? 8 : (letter == 'i' ? 9 : (letter == 'x' ? 10 : 11));
        break;
      default: {
        MessageLines& lines = state.values.message_lines;
        CLEAR_S(lines);
        const std::string text =
            "An incorrect letter appears in the data file for the type of magnetic field.\n"
            "Has the wrong number of applied voltages been entered by manual editing?";
        session.units.write(channel::ray_output, text);
        lines.set_records(1, text);
        STOP_MESSAGE2(session, lines);
      }
    }
    count = k;
    scale.magnetic_field_present = 'y';
    if (count == MagneticItems::max_items) {
      session.units.write(channel::info_box, "No more selections from magnetic field menu allowed");
      if (state.general.output_headers == 1) {
        session.units.write(channel::ray_output, "No more selections from magnetic field menu allowed");
      }
      break;
    }
  }
  m.item_count = count;
}

// STAND-IN: the ray-tracing, test-plane and focus options are not read;
// the search for the particle line passes over their lines.
void standin_ray_tracing_options(Session&, Run3DState&) {}

}  // namespace tyx::mainpr
