// The applied voltages reported once more before the particle line, and at
// the highest printing level the note that the ray printout carries the
// fields. The ray output file gets its copy first.
#include <string>

#include "common/fortran_format.hpp"
#include "run3d/mainpr_phases.hpp"
#include "run3d/option_reports.hpp"

namespace tyx::mainpr {

namespace {

// A unit that is not open is skipped silently, so either copy of the report can be absent without
// affecting the other.
void write_if_open(Session& session, int unit, const std::string& records) {
  if (session.units.is_open(unit)) session.units.write(unit, records);
}

}  // namespace

// Builds one item list and writes it through two formats. The information box gets a titled table
// whatever the options, while the ray output file's layout follows the header and comma options.
void report_applied_voltages(Session& session, const Run3DState& state) {
  if (!reports_at(state, 0)) return;
  static const fio::Format constant_titled("('Applied voltages are:'/(4(I5,':',1P,E12.4,1X)/))");
  static const fio::Format constant_plain("(I5,1P,E12.4)");
  static const fio::Format constant_comma("(I5,',',1P,E11.4)");
  static const fio::Format sine_titled_file("('Oscillatory applied voltages are:'/(I5,1P,4E12.4/))");
  // Unlike the file version, this has no slash at the end of its group, so no blank line follows
  // each electrode.
  static const fio::Format sine_titled_box("('Oscillatory applied voltages are:'/(I5,1P,4E12.4))");
  static const fio::Format sine_plain("(I5,1P,4E12.4)");
  static const fio::Format sine_comma("((I5,4(',',1P,E11.4)))");
  static const fio::Format sections_titled("('Oscillatory applied voltages are:'/I5,1P,5E12.4/6E12.4)");
  static const fio::Format sections_plain("(I5,1P,5E12.4/6E12.4)");
  static const fio::Format sections_comma("((I5,5(',',1P,E11.4)/6(',',E11.4)))");

  const AppliedVoltages& a = state.voltages;
  const GeneralOptions& g = state.general;
  const VoltageTableForm form = voltage_table_form(a);
  // The slots must match the formats: a sinusoidal electrode adds its number, voltage and 3
  // values, filling I5 and 4E12.4; with line sections the 11 reals split 5 and 6 over two lines.
  const int slots = form == VoltageTableForm::constant ? 0 : (form == VoltageTableForm::sinusoidal ? 3 : 10);
  fio::OutList items;
  for (int k = 1; k <= a.voltage_count; ++k) {
    items.add(k);
    items.add(a.entered_voltage(k));
    for (int j = 1; j <= slots; ++j) items.add(a.oscillation(j, k));
  }

  const bool comma = g.comma_output != 0;
  // Both pointers are dereferenced after the switch, so a new table form needs a case that sets
  // both.
  const fio::Format* file_form = nullptr;
  const fio::Format* box_form = nullptr;
  switch (form) {
    case VoltageTableForm::constant:
      box_form = &constant_titled;
      // Headers take precedence: the comma option counts only when they are off.
      file_form = g.output_headers != 0 ? &constant_titled : (comma ? &constant_comma : &constant_plain);
      break;
    case VoltageTableForm::sinusoidal:
      box_form = &sine_titled_box;
      file_form = g.output_headers != 0 ? &sine_titled_file : (comma ? &sine_comma : &sine_plain);
      break;
    case VoltageTableForm::line_sections:
      box_form = &sections_titled;
      file_form = g.output_headers != 0 ? &sections_titled : (comma ? &sections_comma : &sections_plain);
      break;
  }
  write_if_open(session, channel::ray_output, fio::write(*file_form, items));
  write_if_open(session, channel::info_box, fio::write(*box_form, items));

  // The header option governs both copies here, so turning it off also removes the note from the
  // information box.
  if (reports_at(state, 3) && g.output_headers != 0) {
    const std::string note =
        "The fields in V/mm will also be output:\n"
        "x,y,z components, then total;  electric followed by magnetic.";
    write_if_open(session, channel::ray_output, note);
    write_if_open(session, channel::info_box, note);
  }
}

}  // namespace tyx::mainpr
