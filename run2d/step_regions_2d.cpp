// The lines after tyx2d's step-length line: the step regions (ranges of z,
// time or energy inside which the maximum step changes), the inaccuracy
// line of the ray tracing, and what follows from them: the near-electrode
// switches, the floors and warnings of the inaccuracies, the working
// inaccuracy of the fields with its thresholds, the echo of the applied
// voltages and the accuracy report.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "geometry2d/segment_table.hpp"
#include "run2d/mainpr_phases_2d.hpp"
#include "run2d/voltage_echo_2d.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/option_reports.hpp"
#include "geometry3d/format_error_report.hpp"

namespace tyx::run2d {

namespace {

void report_headed(Session& session, const Run2DState& state, std::string_view text) {
  mainpr::report_option(session, state.general.output_headers, text);
}

// The region lines: one line of six values in the old form "zz", else one
// line of start, end and step per region. The smallest positive step is
// kept; a region with a positive step must not end before it starts.
void read_step_regions(Session& session, Run2DState& state) {
  MessageLines& lines = state.message_lines;
  RayOptions2d& r = state.rays;
  RayAccuracy2d& a = state.accuracy;
  OneBasedTable<double>& t = a.step_regions;
  t.fill(0.0);
  a.smallest_region_step = 1.0e10;
  if (r.old_z_ranges == 1) {
    read_input_values(session, lines, t(1, 1), t(1, 2), t(1, 3), t(2, 1), t(2, 2), t(2, 3));
    r.step_region_letter = 'z';
    for (int i = 1; i <= 2; ++i) {
      if (t(i, 3) > 0.0) a.smallest_region_step = std::min(a.smallest_region_step, t(i, 3));
    }
    return;
  }
  for (int i = 1; i <= r.step_region_count; ++i) {
    read_input_values(session, lines, t(i, 1), t(i, 2), t(i, 3));
    if (!(t(i, 3) > 0.0)) continue;
    a.smallest_region_step = std::min(a.smallest_region_step, t(i, 3));
    if (t(i, 1) > t(i, 2)) {
      const std::string letter(1, r.step_region_letter);
      stop_with_message(session, lines,
                        "One of the region in which the maximum step length is changed\n"
                        "has final " + letter + " < initial " + letter + ".");
    }
  }
}

// A smallest region step below the shortest segment is warned of.
void warn_of_short_region_steps(Session& session, Run2DState& state) {
  const RayOptions2d& r = state.rays;
  if (r.step_is_length != 1 || r.step_region_letter != 'z' || r.step_region_count < 1) return;
  double shortest = 1.0e10;
  const geometry2d::SegmentTable& segments = state.electrodes.segments;
  for (int i = 1; i <= state.geometry.segment_count; ++i) {
    shortest = std::min(shortest, segments[i](geometry2d::el::length));
  }
  if (state.printing_level >= 0 && shortest > state.accuracy.smallest_region_step) {
    warn_with_message(session, state.message_lines, mainpr::small_step_warning_text);
  }
}

// r and p from the inaccuracy line; a line with r alone gives p = |r|.
void read_inaccuracy_line(Session& session, Run2DState& state, double& r, double& p) {
  const std::string line = read_input_line(session, state.message_lines, line_buffer_length);
  if (fio::read_list(line, r, p) != fio::IoStat::ok) {
    read_line_values(session, state.message_lines, line, r);
    p = std::fabs(r);
  }
  limit_inaccuracies(session, {r, p});
}

// A negative r asks for faster computation, less accurate very near the
// electrodes; imported potentials always take the faster form.
void set_near_electrode_switches(Run2DState& state, double& r) {
  RayAccuracy2d& a = state.accuracy;
  GeneralOptions& g = state.general;
  if (r < 0.0) {
    a.accurate_near_electrodes = 0;
    a.faster_near_electrodes = 1;
    r = std::fabs(r);
  } else {
    a.accurate_near_electrodes = 1;
    a.faster_near_electrodes = 0;
  }
  if (a.accurate_near_electrodes == 1 && state.field_records.import_potentials == 1) {
    a.accurate_near_electrodes = 0;
    a.faster_near_electrodes = 1;
    g.potential_inaccuracy = std::fabs(g.potential_inaccuracy);
  }
  state.field_records.near_electrode_correction = a.accurate_near_electrodes;
}

void apply_floors_and_warnings(Session& session, Run2DState& state, double& r, double& p) {
  const double lowest = state.general.smallest_inaccuracy;
  if (r < lowest) {
    r = lowest;
    if (state.printing_level >= 0) {
      report_headed(session, state,
                    fio::write("('Ray inaccuracy has been reset to'/'its lowest allowed value,',F8.6,' percent')",
                               100.0 * lowest));
    }
  }
  if (p < lowest) {
    p = lowest;
    if (state.printing_level >= 1) {
      report_headed(session, state,
                    fio::write("('Inaccuracy for potentials and fields during ray tracing'/"
                               "'has been reset to its lowest allowed value,',F8.6,' percent')",
                               100.0 * lowest));
    }
  }
  if (r > 0.00101 || p > 0.00101) {
    const std::string text =
        "\n"
        "One of the requested ray tracing inaccuracies is greater than 0.1percent\n"
        "Do you really want such an inaccurate calculation?\n";
    report_headed(session, state, text);
    if (state.printing_level >= 0) {
      MessageLines& lines = state.message_lines;
      CLEAR_S(lines);
      lines.set_records(1, text);
      PAUSE_MESSAGE(session, lines);
    }
  }
}

void write_accuracy_report(Session& session, const Run2DState& state) {
  static const fio::Format length_block(
      "('Accuracy of ray tracing will be partly controlled by'/"
      "'the requested maximum step length, ',1P,E12.4,'mm'/"
      "'There will be',I2,' extra interpolated points within each step'/"
      "'Final time=',E10.3/"
      "'Inaccuracy for ray tracing = ',E8.1,' percent'/"
      "'Inaccuracy for potentials and fields = ',E8.1,' percent')");
  static const fio::Format time_block(
      "('Accuracy of ray tracing will be partly controlled by'/"
      "'the requested maximum step time, ',1P,E12.4,'mm'/"
      "'There will be',I2,' extra interpolated points within each step'/"
      "'Final time=',E10.3/"
      "'Inaccuracy for ray tracing = ',E8.1,' percent'/"
      "'Inaccuracy for potentials and fields = ',E8.1,' percent')");
  static const fio::Format region_block(
      "('The maximum step length or time will be changed during the tracing,'/"
      "'according to z (axial position) or t (time) or e (energy).'/"
      "'The range(s) of ',A1,' and the new value(s) are:'/(2(1P,3E11.3)))");
  static const fio::Format legend_block(
      "(/'A * at beginning of a line indicates accurately calculated values'/"
      "'A blank indicates interpolated values')");

  const GeneralOptions& g = state.general;
  const RayOptions2d& r = state.rays;
  const double ray_relative = g.ray_inaccuracy / g.inaccuracy_factor;
  const double potential_relative = g.potential_inaccuracy / g.inaccuracy_factor;
  report_headed(session, state,
                fio::write(r.step_is_length == 1 ? length_block : time_block, r.max_step, r.interpolation_steps,
                           state.ray_limits.final_time, 100.0 * ray_relative, 100.0 * potential_relative));
  if (r.step_region_count != 0) {
    const std::string letter(1, r.step_region_letter);
    fio::OutList items(letter);
    for (int i = 1; i <= r.step_region_count; ++i) {
      for (int j = 1; j <= 3; ++j) items.add(state.accuracy.step_regions(i, j));
    }
    report_headed(session, state, fio::write(region_block, items));
  }
  if (ray_relative < 0.00021 || potential_relative < 0.00021) report_headed(session, state, mainpr::highest_accuracy_advice);
  report_headed(session, state, fio::write(legend_block));
}

}  // namespace

void step_regions_and_inaccuracies(Session& session, Run2DState& state) {
  read_step_regions(session, state);
  warn_of_short_region_steps(session, state);
  RayAccuracy2d& a = state.accuracy;
  GeneralOptions& g = state.general;
  a.requested_max_step = state.rays.max_step;

  double r = 0.0;
  double p = 0.0;
  read_inaccuracy_line(session, state, r, p);
  set_near_electrode_switches(state, r);
  apply_floors_and_warnings(session, state, r, p);
  r *= g.inaccuracy_factor;
  p *= g.inaccuracy_factor;
  if (state.printing_level >= 0 && 0.9999 * g.potential_inaccuracy > r) {
    report_headed(session, state,
                  "\n"
                  "Warning: requested ray inaccuracy is lower than the charge\n"
                  "and potential inaccuracy requested earlier");
  }
  g.charge_inaccuracy_saved = g.potential_inaccuracy;
  g.potential_inaccuracy = p;
  // At high voltages the fields must be a good deal finer than the rays.
  if (state.voltage_section.largest_voltage >= 10000.0) {
    g.potential_inaccuracy = std::max(std::min(g.potential_inaccuracy, 0.1 * r), g.smallest_inaccuracy * g.inaccuracy_factor);
    p = g.potential_inaccuracy;
  }
  a.ray_inaccuracy = r;
  a.potential_inaccuracy = p;
  g.ray_inaccuracy = r;
  g.field_inaccuracy = p;
  fields2d::EVAL_THRESHOLDS(g, state.thresholds);

  if (state.printing_level >= -1) write_first_voltage_echo(session, state);
  if (state.printing_level >= 0) write_accuracy_report(session, state);
}

}  // namespace tyx::run2d
