// The magnetic section of tyx2d's input data file: uniform fields, current
// hoops, solenoids, the magnetic grid file and user-supplied fields, ended
// by a terminator line that may scale the whole field or its four
// components. The scale factors are also entered as pseudo-voltages behind
// the voltages of the voltage lines, for the focus optimisation.
//
// The section may be missing: a line with "focal" in columns 12 to 16 is
// the lens line that follows it, read again by the lens step.
#include <cmath>
#include <string>
#include <vector>

#include "common/count_limits.hpp"
#include "common/fortran_format.hpp"
#include "fields3d/magnetic_field.hpp"
#include "run2d/mainpr_phases_2d.hpp"
#include "run3d/input_lines.hpp"

namespace tyx::run2d {

namespace {

constexpr int data_unit = channel::input_data;
constexpr int most_items_2d = most_voltages_2d;  // 187 items, 187 voltage places

// The references point into the run state, so values land there as they are read; only count_
// belongs to the reader. One object serves one pass over the section, since count_ starts at 0 and
// is not set back.
class MagneticSection2dReader {
 public:
  MagneticSection2dReader(Session& session, Run2DState& state)
      : session_(session), state_(state), m_(state.magnetic.items), scale_(state.magnetic.scale),
        grid_(state.magnetic.grid) {}

  // A line with 'n' in column 1 or a full item table ends the loop, and close_section follows in
  // both cases, so the flags and the item count are set either way.
  void read() {
    // The field counts as absent until an item shows otherwise; close_section reads this letter to
    // decide on the symmetry check and the flags.
    scale_.magnetic_field_present = 'n';
    state_.magnetic.nonmeridional_flag = 0;
    while (true) {
      std::string line = read_input_line(session_, state_.message_lines, line_buffer_length);
      if (columns(line, 12, 16) == "focal") {
        // Turns the lens line into a plain terminator: column 1 becomes 'n', and the blank in
        // column 3 keeps a letter there from being taken as scaling mode 's' or 'c'. Only this
        // copy changes; the backspace lets lens_step read the line as it stands in the file.
        line.replace(0, 3, "n  ");
        session_.units.backspace(data_unit);
      }
      const char letter = column(line, 1);
      if (letter == 'n') {
        terminator(column(line, 3));
        break;
      }
      read_item(letter, column(line, 2));
      // Tested after the item is stored, so item 187 is still kept.
      if (count_ == most_items_2d) {
        write_info(session_, "No more selections from magnetic field menu allowed");
        if (state_.general.output_headers == 1) {
          write_ray_output(session_, "No more selections from magnetic field menu allowed");
        }
        break;
      }
    }
    close_section();
  }

 private:
  MessageLines& lines() { return state_.message_lines; }

  // A uniform field, hoop or solenoid whose first value is 1e-20 or smaller in size is still
  // stored and counted, but does not by itself switch the magnetic field on.
  bool field_given(double value) const { return std::fabs(value) > 1e-20; }

  // Collects addresses in column k of the item table, so that a single list read fills them
  // directly. The number of turns, when asked for, comes last in that same read.
  void read_values(int k, int count, bool second_row, bool turns = false) {
    std::vector<fio::InTarget> targets;
    for (int j = 1; j <= count; ++j) targets.emplace_back(second_row ? &m_.item_coords(j, k) : &m_.item_values(j, k));
    if (turns) targets.emplace_back(&m_.item_turns(k));
    const fio::IoStat status = fio::read_list(session_.units.source(data_unit), std::span<const fio::InTarget>(targets));
    if (status != fio::IoStat::ok) FORMAT_ERROR_STOP(session_, lines(), status);
  }

  void read_item(char letter, char second) {
    int kind = 0;
    switch (letter) {
      case 'o': kind = magnetic_kind::user; break;
      case 'u': kind = magnetic_kind::uniform; break;
      case 'h': kind = magnetic_kind::hoop; break;
      case 's': kind = magnetic_kind::solenoid; break;
      case 'x': kind = magnetic_kind::grid_2d; break;
      case 'y': kind = magnetic_kind::grid_2d_incomplete; break;
      default: wrong_letter();
    }
    // Raised before use because items are numbered from 1. An unknown letter has already stopped
    // the run, so it takes no place.
    const int k = ++count_;
    m_.item_kind(k) = kind;
    switch (kind) {
      case magnetic_kind::user:
        // Set without looking at the numbers: a user-supplied field counts as present even when
        // all its values are zero.
        scale_.magnetic_field_present = 'y';
        read_values(k, 6, false);
        read_values(k, 6, true);
        break;
      case magnetic_kind::uniform:
        read_values(k, 1, false);
        if (field_given(m_.item_values(1, k))) scale_.magnetic_field_present = 'y';
        break;
      case magnetic_kind::hoop:
        read_values(k, 2, false);
        read_values(k, 1, true);
        if (field_given(m_.item_values(1, k))) scale_.magnetic_field_present = 'y';
        break;
      case magnetic_kind::solenoid:
        read_values(k, 3, false, true);
        read_values(k, 2, true);
        if (field_given(m_.item_values(1, k))) scale_.magnetic_field_present = 'y';
        // Needs the turns, the radius and both coordinates, so it must follow the two reads.
        spacing_check(k);
        break;
      default: read_grid_item(k, letter, second); break;
    }
  }

  // At printing level a: turns spaced more than a tenth of the first-end
  // radius. A solenoid without turns or radius has no spacing to check (the
  // field evaluation refuses it).
  void spacing_check(int k) {
    if (state_.printing_level != 2) return;
    const int turns = m_.item_turns(k);
    const double radius = m_.item_values(2, k);
    if (turns == 0 || radius == 0.0) return;
    // Length over turns gives the spacing, then over radius the ratio. Coordinates 0 and 10 with
    // 20 turns and radius 2 give 10 / 20 / 2 = 0.25, which is reported; 100 turns give 0.05, which
    // is not.
    const double ratio = std::fabs(m_.item_coords(1, k) - m_.item_coords(2, k)) / turns / radius;
    if (ratio > 0.1) {
      const std::string text = fio::write("('Warning -ratio of solenoid spacing to radius is high',F6.2)", ratio);
      write_info(session_, text);
      if (state_.general.output_headers == 1) write_ray_output(session_, text);
    }
  }

  // The grid file is opened for reading only: a missing file, or an empty
  // name, is reported and no file is created.
  void read_grid_item(int k, char letter, char second) {
    // "y" and "xi" both set this flag, but the item kind follows the first letter alone, so "xi"
    // keeps the kind grid_2d.
    grid_.grid_ignore_missing = letter == 'y' || second == 'i' ? 1 : 0;
    grid_.grid_repeat_warned = 0;
    scale_.magnetic_field_present = 'y';
    const std::string name = first_word(read_input_line(session_, lines(), name_width));
    // All grid items share one channel and one grid record, so a file still open there is closed
    // before the new name is opened.
    session_.units.close(channel::magnetic_grid);
    grid_.grid_reread = 1;
    grid_.grid_file_name = name;
    if (name.empty() ||
        session_.units.open(channel::magnetic_grid, name, {fio::OpenStatus::old}) != fio::IoStat::ok) {
      open_failure_stop(session_, lines(), name, OpenFailureText::tyx2d);
    }
    grid_.outside_warned = 0;
    grid_.print_level = state_.printing_level;
    // A grid item has no numbers in the data file, so both of its rows are filled with ones.
    for (int j = 1; j <= 6; ++j) {
      m_.item_values(j, k) = 1.0;
      m_.item_coords(j, k) = 1.0;
    }
  }

  [[noreturn]] void wrong_letter() {
    CLEAR_S(lines());
    const std::string text =
        "An incorrect letter appears in the data file for the type of magnetic field.\n"
        "Has the wrong number of applied voltages been entered by manual editing?";
    write_ray_output(session_, text);
    lines().set_records(1, text);
    STOP_MESSAGE2(session_, lines());
  }

  // The pseudo-voltages must fit behind the voltages of the voltage lines.
  void check_places(int M, int places) {
    // Must run before the factors are stored, as it guards those writes. With 184 voltages one
    // total factor fits (185), but four components would need 188 places and stop the run; 183 is
    // the largest count that leaves room for four.
    if (M + places <= most_voltages_2d) return;
    stop_with_message(session_, lines(),
                      fio::write("('The scale factors of the magnetic field are entered after the ',I3,' voltages',/,"
                                 "'of the voltage lines, but there are only ',I3,' places for voltages.')",
                                 M, most_voltages_2d));
  }

  void log_scaling(const std::string& worded, const std::string& bare) {
    if (state_.printing_level < 0) return;
    write_info(session_, worded);
    write_ray_output(session_, state_.general.output_headers == 1 ? worded : bare);
  }

  void terminator(char mode) {
    AppliedVoltages& a = state_.voltages;
    const int M = a.voltage_line_count;
    std::array<double, 5>& f = scale_.scale_factor;
    // Any mode other than 's' or 'c' leaves these ones in place, which means an unscaled field.
    // Elements 0 to 3 belong to the four components and element 4 to the total.
    f = {1.0, 1.0, 1.0, 1.0, 1.0};
    scale_.total_scaling = 0;
    scale_.quarter_scaling = 0;
    if (mode == 's') {
      read_input_values(session_, lines(), f[4]);
      check_places(M, 1);
      log_scaling(fio::write("(/,'Total magnetic field has been scaled by ',1P,E11.3,/)", f[4]),
                  fio::write("(/,1P,E11.3,/)", f[4]));
      scale_.total_scaling = 1;
      a.voltage(M + 1) = f[4];
      scale_.scale_factor_slot(M + 1) = 1;
      // Slot 1 stands for element 0, as in the component branch, so the total factor has to be
      // there as well as in element 4.
      f[0] = f[4];
    } else if (mode == 'c') {
      read_input_values(session_, lines(), f[0], f[1], f[2], f[3]);
      check_places(M, 4);
      log_scaling(fio::write("(/,'The 4 components (quarters) of the magnetic field ','have been scaled by ',/,1P,"
                             "4E11.3,/)",
                             f[0], f[1], f[2], f[3]),
                  fio::write("(/,1P,4E11.3,/)", f[0], f[1], f[2], f[3]));
      scale_.quarter_scaling = 1;
      for (int j = 1; j <= 4; ++j) {
        // With M = 5 the factors go to voltages 6 to 9 and their slots are 1 to 4. The count of
        // voltage lines itself is not raised.
        scale_.scale_factor_slot(M + j) = j;
        a.voltage(M + j) = f[static_cast<std::size_t>(j - 1)];
      }
    }
  }

  void close_section() {
    MagneticSection2d& magnetic = state_.magnetic;
    if (scale_.magnetic_field_present == 'y') {
      // Tested only when a field is present, so a planar run may still hold items whose values are
      // all zero.
      if (state_.geometry_kind != 'c') {
        stop_with_message(session_, lines(), "2D magnetic field cannot be used with planar symmetry.");
      }
      // A magnetic field can turn particles out of the meridional plane, so its presence alone
      // selects non-meridional motion; meridional_flag is always the opposite.
      magnetic.nonmeridional_flag = 1;
    }
    magnetic.meridional_flag = magnetic.nonmeridional_flag == 0 ? 1 : 0;
    // Assigned after the last item, so that it holds what the final grid item set; the search
    // record goes back to its default state with it.
    magnetic.grid_2d.data = grid_;
    magnetic.grid_2d.search = {};
    magnetic.grid_2d.output_headers = state_.general.output_headers;
    m_.item_count = count_;
    number_items_into_quarters(scale_, count_);
  }

  Session& session_;
  Run2DState& state_;
  MagneticItems& m_;
  MagneticScale& scale_;
  MagneticGridData& grid_;
  int count_ = 0;
};

}  // namespace

void magnetic_section(Session& session, Run2DState& state) { MagneticSection2dReader(session, state).read(); }

}  // namespace tyx::run2d
