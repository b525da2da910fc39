// The test-plane section of tyx2d's input data file: the test-plane line
// (the number of planes, then in column 5 'S' user scattering or 'T' the
// stochastic option, 'm' in column 6 multiple crossings, 'l' in column 7 a
// limit of the displayed beam crossings from columns 9 to 15, 's' in column
// 8 a stop plane on the next line), one line a r + b z = c per plane, and
// with scattering the name of the scattering data file. The stochastic
// option is part of the scattering plug-in's work, so 'T' loads the plug-in
// and reads the file-name line as 'S' does.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "run2d/mainpr_phases_2d.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/option_checks.hpp"
#include "run3d/option_reports.hpp"
#include "geometry3d/format_error_report.hpp"

namespace tyx::run2d {

namespace {

// The displayed beam crossings without the 'l' option.
constexpr int default_crossing_display_limit = 4000;

// To the ray output file and the information box at every printing level
// of `level` or more.
void note_always(Session& session, const Run2DState& state, int level, std::string_view text) {
  if (state.printing_level < level) return;
  write_ray_output(session, text);
  write_info(session, text);
}

void read_option_columns(Session& session, Run2DState& state, const std::string& line) {
  MessageLines& lines = state.message_lines;
  TestPlanes2d& t = state.test_planes;
  const char option = column(line, 5);
  t.scattering_on = option == 'S' || option == 'T' ? 1 : 0;
  t.stochastic_on = option == 'T' ? 1 : 0;
  t.stochastic_start = 0;
  t.stochastic_negative_start = 0;
  if (t.scattering_on == 1) LOADSCAT(state.plugins);
  if (option == 'S') note_always(session, state, 2, "The scattering option is activated");
  if (option == 'T') {
    read_line_values(session, lines, columns(line, 16, 19), t.stochastic_start);
    if (t.stochastic_start < 0) {
      t.stochastic_negative_start = 1;
      t.stochastic_start = 1000;
    }
    if (state.printing_level >= 1) {
      const std::string start = fio::write("('starting at iteration number',I3)", t.stochastic_start);
      write_ray_output(session, state.general.output_headers == 1 ? "The stochastic option is activated.\n" + start
                                                                  : fio::write("(I3)", t.stochastic_start));
      write_info(session, "The stochastic option is activated\n" + start);
    }
  }
  if (column(line, 6) == 'm') note_always(session, state, 2, "The multiple crossing option is activated.");
  t.crossing_display_limit = default_crossing_display_limit;
  if (column(line, 7) == 'l') {
    note_always(session, state, 2,
                "The option to limit the number of displayed beam crossing\n"
                "points is activated.");
    read_line_values(session, lines, columns(line, 9, 15), t.crossing_display_limit);
  }
  t.stop_at_plane = 0;
  t.stop_plane = 0;
  if (column(line, 8) == 's') {
    t.stop_at_plane = 1;
    read_input_values(session, lines, t.stop_plane);
  }
}

// Test plane i with a = b = 0: the message names the plane; the box shows
// the plane line and the line before it.
[[noreturn]] void stop_for_zero_plane(Session& session, Run2DState& state, int i) {
  const std::string text = fio::write("('a and b of test plane',I3,' are both zero.')", i) +
                           "\nSearch for \"test plane...\" in the Help menu.";
  write_info(session, text);
  write_ray_output(session, text);
  MessageLines& lines = state.message_lines;
  CLEAR_S(lines);
  lines.set(1, "a and b of test plane are both zero.");
  lines.set(2, "Search for \"test plane...\" in the Help menu.");
  lines.set(3, "Last 2 data lines are:");
  session.units.backspace(channel::input_data);
  session.units.backspace(channel::input_data);
  for (int k = 4; k <= 5; ++k) {
    std::string record;
    if (session.units.read_record(channel::input_data, record) != fio::IoStat::ok) record.clear();
    lines.set(k, fixed_text(record, 80));
  }
  STOP_MESSAGE2(session, lines);
}

void read_planes(Session& session, Run2DState& state, bool multiple_crossings) {
  MessageLines& lines = state.message_lines;
  TestPlanes2d& t = state.test_planes;
  for (int i = 1; i <= t.count; ++i) {
    std::array<double, TestPlanes2d::plane_values>& p = t.planes[static_cast<std::size_t>(i - 1)];
    if (multiple_crossings) {
      double crossings = 0.0;
      read_input_values(session, lines, p[0], p[1], p[2], crossings);
      p[10] = 0.1 - crossings;
    } else {
      read_input_values(session, lines, p[0], p[1], p[2]);
      p[10] = -0.1;
    }
    limit_data_reals(session, {p[0], p[1], p[2]});
    if (std::fabs(p[0]) + std::fabs(p[1]) < 1.0e-5) stop_for_zero_plane(session, state, i);
  }
}

// The first plane across an axis becomes z = c or r = c.
void set_standard_form(std::array<double, TestPlanes2d::plane_values>& p) {
  const double a = p[0];
  const double b = p[1];
  if (std::fabs(a) < 1.0e-5) {
    p[0] = 0.0;
    p[1] = 1.0;
    p[2] /= b;
  } else if (std::fabs(b) < 1.0e-5) {
    p[1] = 0.0;
    p[0] = 1.0;
    p[2] /= a;
  }
}

void read_scattering_name(Session& session, Run2DState& state) {
  const std::string line = read_input_line(session, state.message_lines, ScatterBlock::name_length);
  ScatterBlock& s = state.scatter_block;
  s.scatter_file_name = fixed_text(first_word(line), ScatterBlock::name_length);
  if (state.printing_level >= 0) {
    mainpr::report_option_file_first(session, state.general.output_headers,
                                     "Scattering version.  File name is \n" + s.scatter_file_name);
  }
}

}  // namespace

void test_planes(Session& session, Run2DState& state) {
  MessageLines& lines = state.message_lines;
  TestPlanes2d& t = state.test_planes;
  const std::string line = read_input_line(session, lines, line_buffer_length);
  read_line_values(session, lines, line, t.count);
  read_option_columns(session, state, line);

  for (auto& p : t.planes) p.fill(0.0);
  t.far_plane = 0;
  std::fill(t.ray_slot_flags.begin(), t.ray_slot_flags.end(), 0);
  if (t.count > TestPlanes2d::max_planes) {
    const std::string text =
        "Maximum allowed number of test planes is 25\n"
        "Search for \"maximum...\" in the Help menu.";
    write_info(session, text);
    if (state.general.output_headers == 1) write_ray_output(session, text);
    CLEAR_S(lines);
    lines.set_records(1, text);
    STOP_MESSAGE2(session, lines);
  }
  if (t.count > 0) {
    read_planes(session, state, column(line, 6) == 'm');
    set_standard_form(t.planes[0]);
    if (state.printing_level >= 0) {
      mainpr::report_option(session, state.general.output_headers,
                            std::string("\nRay data will be given at test planes that have been specified by\n   ") +
                                (state.geometry_kind == 'p' ? "  a*x" : "  a*r") +
                                " + b*z = c\n"
                                "Up to 5 points used to interpolate, but fewer at the beginning of a ray or if\n"
                                "the function is double-valued or has a very large slope\n"
                                "For more accurate interpolated values use a smaller step size.");
    }
    // A first plane far beyond the electrodes marks every ray slot.
    if (t.planes[0][2] > 990000.0) {
      t.far_plane = 1;
      std::fill(t.ray_slot_flags.begin(), t.ray_slot_flags.end(), 1);
    }
  }
  mainpr::check_stop_plane(session, lines, t.stop_at_plane, t.stop_plane, std::max(t.count, 0));
  if (t.scattering_on == 1) read_scattering_name(session, state);
}

}  // namespace tyx::run2d
