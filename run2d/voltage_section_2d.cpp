// The voltage section of tyx2d's run driver: the time-dependence letter, the
// voltage lines (constant, oscillating or user-defined), related voltages,
// the antisymmetry warning, the segment charges by superposition with the
// zero-total-charge offset, the capacitance listing and the data file of the
// time-dependence plug-in.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/constants.hpp"
#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "geometry3d/data_line_helpers.hpp"
#include "run2d/mainpr_phases_2d.hpp"
#include "run2d/segment_charges_2d.hpp"
#include "run3d/input_lines.hpp"

namespace tyx::run2d {

namespace {

namespace el = geometry2d::el;

// A voltage entered with a size strictly above this is not a voltage but a mark that the line
// describes a related voltage; 1.1e10 marks, 1.0e10 itself does not.
constexpr double related_marker = 1.0e10;

// Does not return, so the checks below need no else branch: code after a failed check is never
// reached.
[[noreturn]] void stop(Session& session, Run2DState& state, const std::string& text) {
  stop_with_message(session, state.message_lines, text);
}

const std::string related_help = "\nSearch for \"related voltages\" in Help.";

// One oscillating-voltage line (letter 's') for voltage k: the line-section
// form (eleven numbers) or the sine-wave form (four numbers).
void read_oscillating_line(Session& session, Run2DState& state, int k) {
  AppliedVoltages& a = state.voltages;
  a.oscillation(11, k) = 0.1;
  const std::string line = read_input_line(session, state.message_lines, line_buffer_length);
  std::array<double, 11> x{};
  // The same line is tried as eleven numbers first. If that read does not succeed, it is read
  // again below as the four numbers of a sine wave, so the order of the two attempts decides the
  // form.
  const bool long_form = fio::read_list(line, x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], x[8], x[9], x[10]) ==
                         fio::IoStat::ok;
  const std::string invalid = fio::write(
      "('Invalid data entered for oscillating voltage, number ',I4,/,'Note that time-dependent parameters must be "
      "entered',/,'for all the voltages, and that the 9th parameter,',/,'the repeat time, must be non-zero if the "
      "amplitude is ','non-zero.')",
      k);
  if (long_form) {
    a.voltage(k) = x[0];
    for (int s = 1; s <= 10; ++s) a.oscillation(s, k) = x[static_cast<std::size_t>(s)];
    // Slot 11 records the form as a real: 2.1 for line sections, 1.1 for a sine wave. Readers
    // compare it with values in between, such as 1.5 and 2.5 in the echo or 2.0 in the period
    // check below.
    a.oscillation(11, k) = 2.1;
    // A repeat time of zero, or a negative one, is accepted only when slots 1 to 4 are all
    // negligible, that is when the voltage does not really oscillate. It then becomes 1e10, which
    // keeps a usable period and lets the quasi-static check pass.
    if (a.oscillation(9, k) < 1.0e-10) {
      for (int s = 1; s <= 4; ++s)
        if (std::fabs(a.oscillation(s, k)) >= 1.0e-10) stop(session, state, invalid);
      a.oscillation(9, k) = 1.0e10;
    }
  } else {
    double v0 = 0.0, v1 = 0.0, tau = 0.0, phi = 0.0;
    read_line_values(session, state.message_lines, line, v0, v1, tau, phi);
    a.voltage(k) = v0;
    a.oscillation(1, k) = v1;
    a.oscillation(2, k) = tau;
    a.oscillation(3, k) = phi;
    // The sine form uses slots 1 to 3 for amplitude, period and phase; the others are cleared so
    // that no values from an earlier reading remain.
    for (int s = 4; s <= 10; ++s) a.oscillation(s, k) = 0.0;
    a.oscillation(11, k) = 1.1;
    // The same rule as for the repeat time: no period is needed without an amplitude, and a huge
    // one is put in its place.
    if (a.oscillation(2, k) < 1.0e-10) {
      if (std::fabs(a.oscillation(1, k)) >= 1.0e-10) stop(session, state, invalid);
      a.oscillation(2, k) = 1.0e10;
    }
  }
  // Related-voltage marks are larger than 1e10, so they fail here too, which is why the message
  // asks about them. Exactly 1e8 is still accepted.
  if (std::fabs(a.voltage(k)) > 1.0e8 || std::fabs(a.oscillation(1, k)) > 1.0e8) {
    stop(session, state,
         " Voltages greater than 1.E8 are not allowed.\n"
         " Are you combining time dependence with related \n"
         " voltages, which is not possible?");
  }
  // Quasi-static check: the wavelength of the oscillation, light's path in
  // one period (ms) in mm, must be at least 100 times the reference length.
  const double period = a.oscillation(11, k) > 2.0 ? a.oscillation(9, k) : a.oscillation(2, k);
  // For example, a period of 1e-3 ms gives about 3e5 mm, which allows a reference length up to
  // about 3000 mm.
  const double wavelength = speed_of_light * period;
  const double reference = state.geometry.reference_length;
  if (100.0 * reference > wavelength) {
    stop(session, state,
         fio::write("('The period of oscillation of voltage number ',I4,/,'is too small for the quasi-static "
                    "approximation.',/,'The wavelength is ',1P,E9.2,'mm, which is less',/,'than 100 times the "
                    "general reference length',/,'for the present system, ',E9.2,'mm',/,'Search for \"time "
                    "variation...\" in the Help menu.')",
                    k, wavelength, reference));
  }
}

// One constant or 't' voltage line for voltage k.
void read_voltage_line(Session& session, Run2DState& state, int k, int voltage_count) {
  AppliedVoltages& a = state.voltages;
  VoltageSection2d& vs = state.voltage_section;
  const std::string line = read_input_line(session, state.message_lines, line_buffer_length);
  double v = 0.0;
  const VoltageLineFields fields = voltage_line_fields(line);
  read_line_values(session, state.message_lines, fields.value, v);
  a.voltage(k) = v;
  const std::string& remainder = fields.text;
  // The text after the value is kept with the voltage, and is also parsed below: as sources and
  // factors on a related line, and as window fractions on the last line.
  a.voltage_text(k) = remainder;
  if (std::fabs(v) > related_marker) {
    // If this is a later line and no related voltage has been seen yet, the list did not start
    // with one.
    if (k > 1 && a.voltages_related == 0) {
      stop(session, state,
           "The first voltage that is related to others is not the first voltage,\nwhich is not allowed." +
               related_help);
    }
    a.voltages_related = 1;
    if (a.time_dependence_letter == 't') {
      stop(session, state, "Time-dependent voltages cannot be combined with related voltages");
    }
    if (k > 1 && k != vs.derived_voltage_count + 1) {
      stop(session, state,
           "The voltages that are related to others must all be at\n"
           "the beginning of the list of voltages, followed by\n"
           "the source voltages from which they are derived." +
               related_help);
    }
    vs.derived_voltage_count = k;
    int s1 = 0, s2 = 0, s3 = 0;
    double f1 = 0.0, f2 = 0.0, f3 = 0.0;
    // Three source numbers come first, then their three factors. The numbers are checked only in
    // resolve_related_voltages, since the count of derived voltages is not final until the whole
    // list has been read.
    read_line_values(session, state.message_lines, remainder, s1, s2, s3, f1, f2, f3);
    a.source_numbers(1, k) = s1;
    a.source_numbers(2, k) = s2;
    a.source_numbers(3, k) = s3;
    a.source_factors(1, k) = f1;
    a.source_factors(2, k) = f2;
    a.source_factors(3, k) = f3;
  }
  if (k == voltage_count) {
    double w1 = 0.0, w2 = 0.0;
    // The two fractions are optional: when the text after the last voltage does not start with two
    // numbers, both become zero and the run goes on.
    if (fio::read_list(remainder, w1, w2) == fio::IoStat::ok) {
      vs.ray_window_fractions = {w1, w2};
    } else {
      vs.ray_window_fractions = {0.0, 0.0};
    }
  }
}

// Related voltages: voltages 1..D are the sums of three source voltages
// (D+1..M) times their factors; only derived voltages may be applied.
void resolve_related_voltages(Session& session, Run2DState& state) {
  AppliedVoltages& a = state.voltages;
  const int listed = a.voltage_line_count;
  if (state.electrodes.charge.zero_total_charge == 'y') {
    stop(session, state,
         "The option to make the total charge zero cannot\nbe used when voltages are related to each other." +
             related_help);
  }
  // From here on the voltage count means derived voltages only, both in the applied voltages and
  // in the geometry. The source values stay in the same array above D, up to the number of lines
  // read.
  const int D = state.voltage_section.derived_voltage_count;
  a.voltage_count = D;
  state.geometry.voltage_count = D;
  for (int i = 1; i <= D; ++i) {
    // Clears the mark that was entered as the value before the sum is built up.
    a.voltage(i) = 0.0;
    for (int j = 1; j <= 3; ++j) {
      const int r = a.source_numbers(j, i);
      // All three source numbers are checked, whatever their factors. With five lines and D = 2
      // each must be 3, 4 or 5; a term that is not wanted still needs such a number, with a factor
      // of zero. As no derived voltage can be a source, the order of the outer loop does not
      // matter.
      if (r <= D) {
        stop(session, state,
             fio::write("('Voltage number ',I4,' is related to voltage number ',I4)", i, r) +
                 "\nwhich is not a source voltage." + related_help);
      }
      if (r > listed) {
        stop(session, state,
             fio::write("('Voltage number ',I4,' is related to voltage number ',I4)", i, r) +
                 "\n which is out of range." + related_help);
      }
      a.voltage(i) += a.source_factors(j, i) * a.voltage(r);
    }
  }
  const geometry2d::SegmentTable& t = state.electrodes.segments;
  for (int i = 1; i <= state.geometry.segment_count; ++i) {
    const int v1 = static_cast<int>(t[i](el::first_voltage));
    const int v2 = static_cast<int>(t[i](el::second_voltage));
    const int e = static_cast<int>(t[i](el::position));
    // Checking the larger of the segment's two voltage numbers covers both.
    const int larger = std::max(v1, v2);
    if (larger > D) {
      stop(session, state,
           fio::write("('Voltage number ',I4,' is appled to electrode number ',I4)", larger, e) +
               "\nbut this voltage is a source voltage, not a derived voltage,\nwhich is not allowed." +
               related_help);
    }
  }
}

// Also finds the largest voltage in size, for which the loop runs over all the voltages even when
// no warning is due. It must come before form_segment_charges, which shifts the voltages by the
// offset.
void warn_antisymmetry(Session& session, Run2DState& state) {
  VoltageSection2d& vs = state.voltage_section;
  const AppliedVoltages& a = state.voltages;
  vs.largest_voltage = 0.0;
  for (int v = 1; v <= a.voltage_count; ++v) {
    // The range test comes first so that the flag array is not indexed past most_voltages_2d. The
    // warning pauses the run but does not end it, and needs a printing level of at least 1.
    const bool touches = v <= most_voltages_2d && state.electrodes.zero_voltage_flags[static_cast<std::size_t>(v)] == 1;
    if (touches && std::fabs(a.voltage(v)) > 1.0e-10 && state.printing_level >= 1) {
      const std::string text = fio::write(
          "(' WARNING:',/,' Voltage number',I5,' will be applied to a segment that touches',/,' a plane of voltage "
          "antisymmetry',/,' -should it therefore be zero? (it has been entered as ',1P,E11.4,' ).',/,' A non-zero "
          "voltage applied at such a plane will give very large charges',/,' on the segments that are on either "
          "side of the plane,',/,' which will in turn probably give large errors in the computed results.',/,"
          "'Search for \"touching\" or \"avoid\" in Help menu.')",
          v, a.voltage(v));
      MessageLines& lines = state.message_lines;
      CLEAR_S(lines);
      write_info(session, text);
      if (state.general.output_headers == 1) write_ray_output(session, text);
      lines.set_records(1, text);
      PAUSE_MESSAGE(session, lines);
    }
    vs.largest_voltage = std::max(vs.largest_voltage, std::fabs(a.voltage(v)));
  }
}

// The capacitance listing for the applied voltages (printing level 2): the
// ray output file first, then the information box.
void list_segment_charges(Session& session, const Run2DState& state) {
  const bool headed = state.general.output_headers == 1;
  const AppliedVoltages& a = state.voltages;
  // The information box gets these records in either case; only the ray output file depends on the
  // headers setting.
  const auto headed_only = [&](std::string_view records) {
    if (headed) write_ray_output(session, records);
    write_info(session, records);
  };
  headed_only("\n\nFor capacitance calculations\nusing the following specified applied voltages:");
  for (int v = 1; v <= a.voltage_count; ++v) {
    // The values listed have already been shifted by the zero-total-charge offset, because
    // form_segment_charges ran before; the offset itself is printed below.
    const std::string worded = fio::write("('Voltage number',I4,' value',1P,E13.5)", v, a.voltage(v));
    write_ray_output(session, headed ? worded : fio::write("(I4,1P,E13.5)", v, a.voltage(v)));
    write_info(session, worded);
  }
  if (state.electrodes.charge.zero_total_charge == 'y') {
    const double offset = state.voltage_section.offset_voltage;
    const std::string worded = fio::write(
        "('Note that the zero-total-charge option has been chosen',/,'and that the offset voltage is',1P,E13.5)",
        offset);
    write_ray_output(session, headed ? worded : fio::write("(1P,E13.5)", offset));
    write_info(session, worded);
  }
  const geometry2d::ReflectionSigns& s = state.geometry.symmetry;
  // The second sign counts in either geometry, the first only for kind 'p'.
  if (s[1] != 0 || (s[0] != 0 && state.geometry_kind == 'p')) {
    headed_only("Note that planes of reflection symmetry are in use\n"
                "and that only the un-reflected segments are given below.");
  }
  headed_only("Number and middle coordinates of segment, charge, cumulative charge:");
  static const fio::Format row("(I5,2(1P,E11.3),2(E16.7))");
  double C = 0.0;
  for (int i = 1; i <= state.geometry.segment_count; ++i) {
    const geometry2d::SegmentRecord& r = state.electrodes.segments[i];
    // Scaled before it is added, so that the cumulative column has the same unit as the charge
    // column and its last row is the total of the listed segments.
    const double c = state.segment_charges[static_cast<std::size_t>(i)] / 1000.0;
    C += c;
    const std::string line = fio::write(row, i, r(el::mid_point), r(el::mid_point + 1), c, C);
    write_ray_output(session, line);
    write_info(session, line);
  }
  write_ray_output(session, "\n");
  write_info(session, "\n");
}

// The segment charges for the applied voltages, with the zero-total-charge
// offset.
void form_segment_charges(Session& session, Run2DState& state) {
  AppliedVoltages& a = state.voltages;
  const int n = state.geometry.segment_count;
  const int N = a.voltage_count;
  // Segment numbers start at 1 in segment_charges, so the span leaves out element 0 and q[0]
  // belongs to segment 1.
  const std::span<double> q(state.segment_charges.data() + 1, static_cast<std::size_t>(n));
  // This first pass serves to find the total charge for the voltages as entered, from which the
  // offset follows.
  const double total = superpose_unit_charges(state.charge.unit_charges, a, N, q);
  const bool zero_total = state.electrodes.charge.zero_total_charge == 'y';
  double offset = 0.0;
  if (zero_total) {
    const UnitChargeSums sums = unit_charge_sums(state.charge.unit_charges, n, N);
    // Written as a negated "greater than" so that a sum of exactly zero, with a magnitude of zero
    // as well, or a NaN also stops the run before the division.
    if (!(std::fabs(sums.sum) > 1.0e-30 * sums.magnitude)) {
      stop(session, state,
           "The \"zero total charge\" option cannot be used with these electrodes:\n"
           "the charges of the segments for unit voltages sum to zero,\n"
           "so no offset voltage can make the total charge zero.\n"
           "Go to \\databuilder\\segments\\advanced options.");
    }
    // Lowering every voltage by the offset lowers the total by offset times the sum of the unit
    // charges. With a total of 6 and a sum of 3 the offset is 2: voltages 5 and 1 become 3 and -1,
    // and the total becomes zero.
    offset = total / sums.sum;
  }
  // All four copies are written even when the option is off, so that they then hold zero and not a
  // value from before.
  state.voltage_section.offset_voltage = offset;
  state.electrodes.charge.zero_charge_offset = offset;
  state.electrodes.charge.potential_offset = offset;
  state.field_records.potential_offset = offset;
  // Runs over the lines read and not just N, so that source voltages get their entered value
  // recorded too. They are not shifted, since related voltages exclude the zero-total-charge
  // option and the offset is then zero. For a derived voltage the recorded value is its computed
  // sum.
  for (int k = 1; k <= a.voltage_line_count; ++k) {
    a.entered_voltage(k) = a.voltage(k);
    a.voltage(k) -= offset;
  }
  // Repeated with the shifted voltages, so that the stored charges match the voltages now in the
  // table.
  superpose_unit_charges(state.charge.unit_charges, a, N, q);
}

// The data-file line of the time-dependence plug-in (letter 't').
void read_time_dependence_file(Session& session, Run2DState& state) {
  UserRoutineBlock& block = state.user_block;
  const std::string line = fixed_text(read_input_line(session, state.message_lines, name_width), name_width);
  // The name ends at the first blank, so anything after it on the line is ignored.
  const std::size_t blank = line.find(' ');
  std::string name = line.substr(0, blank);
  if (blank == 1) {
    // A one-character word opens the next section (its first line); the
    // plug-in reads its default data file.
    session.units.backspace(channel::input_data);
    name = "clock2d.dat";
  }
  block.user_file_1 = name;
  // The last slot of the block tells a repeated name from a new one: the first "a.dat" is stored
  // and gives 1.1, and the same name in a later call gives -2.0 as long as user_file_2 still holds
  // it.
  if (block.user_file_2_given != 0 && block.user_file_2 == name) {
    block.value(UserRoutineBlock::block_length) = -2.0;
  } else {
    block.user_file_2 = name;
    block.user_file_2_given = 1;
    block.value(UserRoutineBlock::block_length) = 1.1;
  }
}

}  // namespace

// The order of the steps matters: the letter decides how the voltage lines are read, related
// voltages are resolved before anything uses the voltage count, and the charges are formed before
// they are listed.
void voltage_section(Session& session, Run2DState& state) {
  AppliedVoltages& a = state.voltages;
  MessageLines& lines = state.message_lines;
  const bool zero_total = state.electrodes.charge.zero_total_charge == 'y';

  std::string letter_line = read_input_line(session, lines, line_buffer_length);
  std::string rest;
  PARSE_STRING(session, letter_line, 1, rest);
  const char letter = column(letter_line, 1);
  // Any other letter, or none, means constant voltages and is stored as a blank.
  a.time_dependence_letter = (letter == 's' || letter == 't') ? letter : ' ';
  state.field_records.time_letter = a.time_dependence_letter;
  // The offset is worked out once, for the static voltages, and charges_at_time applies none, so
  // it could not keep the total at zero as the voltages change.
  if (a.time_dependence_letter != ' ' && zero_total) {
    stop(session, state,
         "The \"zero total charge\" option must be disabled\n"
         "when the voltages are time dependent.\n"
         "Go to \\databuilder\\segments\\advanced options.");
  }

  // Taken as a local copy because resolve_related_voltages later reduces the member to the number
  // of derived voltages.
  const int voltage_count = state.geometry.voltage_count;
  a.voltage_count = voltage_count;
  if (a.time_dependence_letter == 't') {
    // A missing plug-in, or one without its entry, stops the run here:
    // otherwise the run would go on with voltages the plug-in never gave.
    LOADLIB(state.plugins);
    require_user_routine(session, state.plugins, state.plugins.names.user_routine);
    // The count is passed as a real, 3 as 3.1, so that cutting it to an integer gives 3 again.
    state.user_block.value(2) = voltage_count + 0.1;
  }

  // read_voltage_line compares each related line with this count, so it has to start from zero.
  state.voltage_section.derived_voltage_count = 0;
  for (int k = 1; k <= voltage_count; ++k) {
    if (a.time_dependence_letter == 's') {
      read_oscillating_line(session, state, k);
    } else {
      read_voltage_line(session, state, k, voltage_count);
    }
  }

  // Set before the next two steps need it: it is the upper limit for source numbers, and the range
  // over which entered voltages are recorded.
  a.voltage_line_count = voltage_count;
  if (a.voltages_related != 0) resolve_related_voltages(session, state);
  // Copied after related voltages are resolved, so that the field gets the number of voltages
  // really applied and not the number of lines.
  state.field->voltage_count = a.voltage_count;

  warn_antisymmetry(session, state);
  form_segment_charges(session, state);
  if (state.printing_level == 2) list_segment_charges(session, state);
  // The file name follows the voltage lines in the input, so it can only be read once they have
  // been used up.
  if (a.time_dependence_letter == 't') read_time_dependence_file(session, state);
}

}  // namespace tyx::run2d
