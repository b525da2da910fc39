// The reports written after the inaccuracy line, before the run option
// line: the table of the applied voltages in force, and the accuracy of the
// ray tracing with the legend of the ray printout.
#include <string>

#include "common/fortran_format.hpp"
#include "run3d/mainpr_phases.hpp"
#include "run3d/option_reports.hpp"

namespace tyx::mainpr {

namespace {

// Tests the unit first, so callers can offer a table to a channel that may not be in use in this
// run; records for a closed unit are dropped without a message.
void write_if_open(Session& session, int unit, const std::string& records) {
  if (session.units.is_open(unit)) session.units.write(unit, records);
}

// The voltage table: one statement with its title for the information box
// (and the ray output file with headers), one statement per voltage for the
// bare forms of the ray output file.
void write_voltage_table(Session& session, const Run3DState& state) {
  // In the titled formats the title is used once and the last parenthesised group is then taken
  // again for each further voltage, on a new record each time. One statement can therefore print a
  // table of any length.
  static const fio::Format constant_titled("('Voltages (number and value):'/(I5,F17.6))");
  static const fio::Format constant_plain("(I5,F17.6)");
  static const fio::Format constant_comma("(I5,',',F17.6)");
  static const fio::Format sine_titled("('Oscillatory voltages (number and values):'/(I5,2F17.6,E14.6,F7.3))");
  static const fio::Format sine_plain("(I5,2F17.6,E14.6,F7.3)");
  static const fio::Format sine_comma("(I5,',',F17.6,',',F17.6,',',E13.6,',',F7.3)");
  // Each voltage takes twelve items over two records: the number and five values, then six values.
  // The comma form puts all twelve on one record.
  static const fio::Format sections_titled("('Oscillatory voltages (number and values):'/(I5,1P,5E13.5/6E13.5))");
  static const fio::Format sections_plain("(I5,1P,5E13.5/6E13.5)");
  static const fio::Format sections_comma("(I5,11(',',1P,E12.5))");

  const AppliedVoltages& a = state.voltages;
  const VoltageTableForm form = voltage_table_form(a);
  // The oscillation slots listed after the voltage: none, 1 to 3 or 1 to 10.
  const int slots = form == VoltageTableForm::constant ? 0 : (form == VoltageTableForm::sinusoidal ? 3 : 10);
  const fio::Format& titled =
      form == VoltageTableForm::constant ? constant_titled
                                         : (form == VoltageTableForm::sinusoidal ? sine_titled : sections_titled);
  const bool comma = state.general.comma_output != 0;
  const fio::Format& bare =
      form == VoltageTableForm::constant
          ? (comma ? constant_comma : constant_plain)
          : (form == VoltageTableForm::sinusoidal ? (comma ? sine_comma : sine_plain)
                                                  : (comma ? sections_comma : sections_plain));

  // Voltage k: its number, the voltage as entered and its listed slots.
  const auto add_items = [&](fio::OutList& items, int k) {
    items.add(k);
    items.add(a.entered_voltage(k));
    for (int j = 1; j <= slots; ++j) items.add(a.oscillation(j, k));
  };
  // The titled table is written from a single list of all voltages, since the title would
  // otherwise be printed again for each of them.
  fio::OutList all;
  for (int k = 1; k <= a.voltage_count; ++k) add_items(all, k);
  const std::string table = fio::write(titled, all);
  write_if_open(session, channel::info_box, table);
  if (state.general.output_headers != 0) {
    write_if_open(session, channel::ray_output, table);
  } else {
    // Without headers the ray output file gets no title, and every voltage is written by its own
    // statement through the bare format, with commas if the run asks for them.
    for (int k = 1; k <= a.voltage_count; ++k) {
      fio::OutList one;
      add_items(one, k);
      write_if_open(session, channel::ray_output, fio::write(bare, one));
    }
  }
}

void write_accuracy_report(Session& session, const Run3DState& state) {
  // This block and the next take the same five items in the same order and differ in the wording
  // and unit of the step, so one write call serves both. The I2 field is wide enough because the
  // step line limits the interpolated points to 20.
  static const fio::Format length_block(
      "('Accuracy of ray tracing will be partly controlled by'/"
      "'the requested maximum step length, ',1P,E12.4,'mm'/"
      "'There will be',I2,' extra interpolated points within each ','step'/"
      "'Final time = ',E10.3,'. Inaccuracy for ray tracing = ',E8.1,'percent'/"
      "'Inaccuracy for potentials and fields = ',E8.1,'percent')");
  static const fio::Format time_block(
      "('Accuracy of ray tracing will be partly controlled by'/"
      "'the requested maximum step time, ',1P,E12.4,'ms'/"
      "'There will be',I2,' extra interpolated points within each ','step'/"
      "'Final time = ',E10.3,'. Inaccuracy for ray tracing = ',E8.1,'percent'/"
      "'Inaccuracy for potentials and fields = ',E8.1,'percent')");
  static const fio::Format region_block(
      "('The maximum step length or time will be changed during',' the tracing,'/"
      "'according to z (axial position) or t (time) or e (energy).'/"
      "'The range(s) of ',A1,' and the new value(s) are:'/(1P,3E11.3))");
  static const fio::Format legend_block(
      "(/'A * at beginning of a line indicates accurately calculated ','values'/"
      "'A blank indicates interpolated values.')");

  const GeneralOptions& g = state.general;
  const RayOptions& r = state.ray_options;
  // The stored inaccuracies carry the inaccuracy factor, which is divided out here to get back
  // relative values. A stored value of 0.0001 times the factor gives 0.0001 and is printed as 0.01
  // percent.
  const double ray_relative = g.ray_inaccuracy / g.inaccuracy_factor;
  const double potential_relative = g.potential_inaccuracy / g.inaccuracy_factor;

  report_option(session, state,
                fio::write(r.step_is_length == 1 ? length_block : time_block, state.values.max_step,
                           state.ray_limits.interpolation_points, state.values.final_time, 100.0 * ray_relative,
                           100.0 * potential_relative));
  // A count of zero means no step regions, and the block is left out. Otherwise the region letter
  // comes first in the list, followed by three numbers per region: initial value, final value and
  // new maximum step.
  if (r.step_region_count != 0) {
    const std::string letter(1, r.step_region_variable);
    fio::OutList items(letter);
    for (int i = 1; i <= r.step_region_count; ++i) {
      for (int j = 1; j <= 3; ++j) items.add(r.step_region(i, j));
    }
    report_option(session, state, fio::write(region_block, items));
  }
  // Either inaccuracy is enough to bring the advice. The limit lies just above 0.0002, so a
  // request of 0.0002 is included and one of 0.0003 is not.
  if (ray_relative < 0.00021 || potential_relative < 0.00021) report_option(session, state, highest_accuracy_advice);
  report_option(session, state, fio::write(legend_block));
}

}  // namespace

// Any letter but 's' gives the constant form, 't' included. For 's', slot 11 of the first voltage
// decides for the whole table: 1.0 gives the sinusoidal form and 2.0 the line sections. The slot
// is a real number, hence the comparison with a value halfway between.
VoltageTableForm voltage_table_form(const AppliedVoltages& a) {
  if (a.time_dependence_letter != 's') return VoltageTableForm::constant;
  return a.oscillation(11, 1) < 1.5 ? VoltageTableForm::sinusoidal : VoltageTableForm::line_sections;
}

// The two reports have separate thresholds, -1 for the voltages and 0 for the accuracy. The step,
// interpolation and region values must already have been read, as they are printed as they stand
// in the state.
void report_voltages_and_accuracy(Session& session, Run3DState& state) {
  if (reports_at(state, -1)) write_voltage_table(session, state);
  if (reports_at(state, 0)) write_accuracy_report(session, state);
}

}  // namespace tyx::mainpr
