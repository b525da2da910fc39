// The voltage section of the input data file: one line per applied voltage,
// directly after the line "end of segment information". With oscillating
// voltages (letter s) every line holds the steady voltage and its wave
// form; otherwise a voltage and a 40-character text, which for a derived
// voltage names three source voltages and their factors.
#include <cmath>
#include <string>

#include "common/constants.hpp"
#include "common/fortran_format.hpp"
#include "common/whole_numbers.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"

namespace tyx::mainpr {

namespace {

// A value above this in magnitude marks a derived voltage.
constexpr double derived_voltage_marker = 1e10;
// Periods and repeat times below this are taken as not given (ms).
constexpr double smallest_period = 1e-10;
constexpr double largest_voltage = 1e8;  // V

std::string help_related() { return "Search for \"related voltages\" in Help."; }

void stop_invalid_oscillation(Session& session, Run3DState& state, int k) {
  stop_with_message(session, state,
                    fio::write("('Invalid data entered for oscillating voltage, number ',I4/"
                               "'Note that time-dependent parameters must be entered'/"
                               "'for all the voltages, and that the 9th parameter,'/"
                               "'the repeat time, must be non-zero if the amplitude is ','non-zero.')",
                               k));
}

// The line of voltage k with oscillating voltages: the steady voltage and
// ten wave-form values (line sections), or the steady voltage, amplitude,
// period (ms) and phase (rad) of a sine.
void read_oscillating_line(Session& session, Run3DState& state, int k) {
  AppliedVoltages& a = state.voltages;
  a.oscillation(11, k) = 0.1;
  const std::string line = read_input_line(session, state, 120);
  double v = 0.0;
  std::array<double, 10> slot{};
  if (fio::read_list(line, v, slot[0], slot[1], slot[2], slot[3], slot[4], slot[5], slot[6], slot[7], slot[8],
                     slot[9]) == fio::IoStat::ok) {
    a.oscillation(11, k) = 2.1;
    if (slot[8] < smallest_period) {
      const bool level_given = std::abs(slot[0]) >= smallest_period || std::abs(slot[1]) >= smallest_period ||
                               std::abs(slot[2]) >= smallest_period || std::abs(slot[3]) >= smallest_period;
      if (level_given) stop_invalid_oscillation(session, state, k);
      slot[8] = 1e10;
    }
  } else {
    slot = {};
    read_line_values(session, state, line, v, slot[0], slot[1], slot[2]);
    a.oscillation(11, k) = 1.1;
    if (slot[1] < smallest_period) {
      if (std::abs(slot[0]) >= smallest_period) stop_invalid_oscillation(session, state, k);
      slot[1] = 1e10;
    }
  }
  a.voltage(k) = v;
  for (int j = 1; j <= 10; ++j) a.oscillation(j, k) = slot[static_cast<std::size_t>(j - 1)];

  if (std::abs(v) > largest_voltage || std::abs(slot[0]) > largest_voltage) {
    stop_with_message(session, state,
                      "Voltages greater than 1.E8 are not allowed.\n"
                      " Are you combining time dependence with related \n"
                      " voltages, which is not possible?");
  }

  // Quasi-static check: the wavelength of the oscillation must exceed 100
  // times the size of the system. Periods are in ms, so the speed of light
  // is 299790000 m/s = 2.9979e8 mm/ms.
  const double period = a.oscillation(11, k) > 2.0 ? a.oscillation(9, k) : a.oscillation(2, k);
  const double wavelength = period * speed_of_light;  // mm
  const double reference_length = state.values.general_reference_length;
  if (100.0 * reference_length > wavelength) {
    stop_with_message(session, state,
                      fio::write("('The period of oscillation of voltage number ',I4/"
                                 "'is too small for the quasi-static approximation.'/"
                                 "'The wavelength is ',1P,E9.2,'mm, which is less'/"
                                 "'than 100 times the general reference length'/"
                                 "'for the present system, ',E9.2,'mm'/"
                                 "'Search for \"time variation...\" in the Help menu.')",
                                 k, wavelength, reference_length));
  }
}

// The line of voltage k otherwise: a voltage in columns 1 to 20 and a text
// in columns 21 to 60 (after a voltage written with all its digits, the 40
// columns after it). `derived_count` is the number of the last derived
// voltage so far.
void read_constant_line(Session& session, Run3DState& state, int k, int& derived_count) {
  AppliedVoltages& a = state.voltages;
  std::string record;
  const fio::IoStat status = session.units.read_record(channel::input_data, record);
  if (status != fio::IoStat::ok) FORMAT_ERROR_STOP(session, state, status);
  const VoltageLineFields fields = voltage_line_fields(record);
  a.voltage_text(k) = fields.text;
  read_line_values(session, state, fields.value, a.voltage(k));

  if (std::abs(a.voltage(k)) > derived_voltage_marker) {
    if (k != 1 && a.voltages_related == 0) {
      stop_with_message(session, state,
                        "The first voltage that is related to others is not the first voltage,\n"
                        "which is not allowed.\n" +
                            help_related());
    }
    a.voltages_related = 1;
    if (a.time_dependence_letter == 't') {
      stop_with_message(session, state, "Time-dependent voltages cannot be combined with related voltages");
    }
    if (k != 1 && k != derived_count + 1) {
      stop_with_message(session, state,
                        "The voltages that are related to others must all be at\n"
                        "the beginning of the list of voltages, followed by\n"
                        "the source voltages from which they are derived.\n" +
                            help_related());
    }
    derived_count = k;
    read_line_values(session, state, a.voltage_text(k), a.source_numbers(1, k), a.source_numbers(2, k),
                     a.source_numbers(3, k), a.source_factors(1, k), a.source_factors(2, k), a.source_factors(3, k));
  }

  // The last line may place the "Ray tracing" window (fractions of the screen).
  if (k == a.voltage_count) {
    OutputOptions& o = state.output;
    if (fio::read_list(a.voltage_text(k), o.tracing_window_x, o.tracing_window_y) != fio::IoStat::ok) {
      o.tracing_window_x = 0.0;
      o.tracing_window_y = 0.0;
    }
  }
}

// Derived voltages: each is the sum of three source voltages times their
// factors; only derived voltages may be applied to electrodes.
void apply_related_voltages(Session& session, Run3DState& state, int derived_count) {
  AppliedVoltages& a = state.voltages;
  if (state.charge_options.zero_total_charge != 'n') {
    stop_with_message(session, state,
                      "The option to make the total charge zero cannot\n"
                      "be used when voltages are related to each other.\n" +
                          help_related());
  }
  const int R = derived_count;
  const int N = a.voltage_line_count;
  a.voltage_count = R;
  for (int i = 1; i <= R; ++i) {
    a.voltage(i) = 0.0;
    for (int j = 1; j <= 3; ++j) {
      const int n = a.source_numbers(j, i);
      if (n <= R) {
        stop_with_message(session, state,
                          fio::write("('Voltage number ',I4,' is related to voltage number ',I4/"
                                     "'which is not a source voltage.'/"
                                     "'Search for \"related voltages\" in Help.')",
                                     i, n));
      }
      if (n > N) {
        stop_with_message(session, state,
                          fio::write("('Voltage number ',I4,' is related to voltage number ',I4/"
                                     "' which is out of range.'/"
                                     "'Search for \"related voltages\" in Help.')",
                                     i, n));
      }
      a.voltage(i) += a.source_factors(j, i) * a.voltage(n);
    }
  }
  // No electrode may carry a source voltage. Interface segments come last.
  for (int s = 1; s <= state.values.number_of_segments; ++s) {
    const SegmentRecord& seg_record = state.segments[s];
    const int first = whole(seg_record(seg::voltage1));
    if (first < 0) break;
    const int larger = std::max(first, whole(seg_record(seg::voltage2)));
    if (larger > R) {
      stop_with_message(session, state,
                        fio::write("('Voltage number ',I4,' is appled to electrode number ',I4/"
                                   "'but this voltage is a source voltage, not a derived',' voltage,'/"
                                   "'which is not allowed.'/"
                                   "'Search for \"related voltages\" in Help.')",
                                   larger, whole(seg_record(seg::electrode_number))));
    }
  }
}

}  // namespace

void read_voltage_section(Session& session, Run3DState& state) {
  AppliedVoltages& a = state.voltages;
  const int count = a.voltage_count;
  int derived_count = 0;
  for (int k = 1; k <= count; ++k) {
    if (a.time_dependence_letter == 's') {
      read_oscillating_line(session, state, k);
    } else {
      read_constant_line(session, state, k, derived_count);
    }
  }

  a.voltage_line_count = a.voltage_count;
  if (a.voltages_related == 1) apply_related_voltages(session, state, derived_count);

  // A re-run with the voltages edited after the last run takes them in
  // place of the lines' values, when the file still has as many.
  const VoltageEditFlags& edit = state.voltage_edit_flags;
  if (edit.rerun_request == 1 && static_cast<int>(edit.edited_voltages.size()) == a.voltage_count) {
    for (int k = 1; k <= a.voltage_count; ++k) a.voltage(k) = edit.edited_voltages[static_cast<std::size_t>(k - 1)];
    session.units.write(channel::info_box, "The applied voltages are those edited after the last run.");
  }

  RayOptions& r = state.ray_options;
  r.max_abs_voltage = 0.0;
  for (int k = 1; k <= a.voltage_count; ++k) {
    const double v = a.voltage(k);
    if (state.charge.zero_voltage_flag(k) == 1 && std::abs(v) > 1e-10 && state.values.printing_level >= 1) {
      warn_with_message(session, state,
                        fio::write("(' WARNING:'/'Voltage number',I5,' is non-zero (',1P,E11.4,') and is'/"
                                   "'applied to a segment that touches a plane of voltage'/"
                                   "'antisymmetry. So there is the danger of very large'/"
                                   "'charges on segments near to the plane, perhaps leading'/"
                                   "'to large errors.'/"
                                   "'Search for \"touching electrodes...\" in the Help menu')",
                                   k, v));
    }
    r.max_abs_voltage = std::max(r.max_abs_voltage, std::abs(v));
  }
}

}  // namespace tyx::mainpr
