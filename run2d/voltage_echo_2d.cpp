#include "run2d/voltage_echo_2d.hpp"

#include "common/fortran_format.hpp"
#include "run2d/mainpr_phases_2d.hpp"

namespace tyx::run2d {

namespace {

// The formats of one echo for one form of the voltages: the worded table of
// the information box (and of the ray output file with headers), and the
// bare forms of the ray output file, with and without commas.
struct EchoForm {
  const fio::Format* worded;
  const fio::Format* comma;
  const fio::Format* bare;
  int slots;  // oscillation values listed after the voltage
};

enum class EchoKind { constant, sinusoidal, line_sections, none };

EchoKind echo_kind(const AppliedVoltages& a) {
  if (a.time_dependence_letter != 's') return EchoKind::constant;
  const double kind = a.oscillation(11, 1);
  if (kind < 1.5) return EchoKind::sinusoidal;
  return kind < 2.5 ? EchoKind::line_sections : EchoKind::none;
}

fio::OutList echo_items(const AppliedVoltages& a, int slots) {
  fio::OutList items;
  for (int k = 1; k <= a.voltage_count; ++k) {
    items.add(k);
    items.add(a.entered_voltage(k));
    for (int j = 1; j <= slots; ++j) items.add(a.oscillation(j, k));
  }
  return items;
}

// The echo in `forms` (constant, sinusoidal, line-section voltages) to the
// information box and the ray output file (the ray output file first with
// `file_first`): the worded table, in the ray output file only with
// headers (and a line holding one blank after the constant table with
// `blank_after_constant`), else the bare numbers.
void write_echo(Session& session, const Run2DState& state, const EchoForm (&forms)[3], bool file_first,
                bool blank_after_constant) {
  const EchoKind kind = echo_kind(state.voltages);
  if (kind == EchoKind::none) return;
  const EchoForm& form = forms[static_cast<int>(kind)];
  const fio::OutList items = echo_items(state.voltages, form.slots);
  const std::string worded = fio::write(*form.worded, items);
  std::string file_text;
  if (state.general.output_headers == 1) {
    file_text = worded;
    if (blank_after_constant && kind == EchoKind::constant) file_text += "\n ";
  } else {
    file_text = fio::write(state.general.comma_output != 0 ? *form.comma : *form.bare, items);
  }
  if (file_first) write_ray_output(session, file_text);
  write_info(session, worded);
  if (!file_first) write_ray_output(session, file_text);
}

}  // namespace

void write_first_voltage_echo(Session& session, const Run2DState& state) {
  static const fio::Format constant_worded("('Voltages (number and value):'/(2(I5,F17.6)))");
  static const fio::Format constant_comma("(I5,',',F17.6)");
  static const fio::Format constant_bare("(I5,F17.6)");
  static const fio::Format sine_worded("('Oscillatory voltages (number and values):'/(2(I5,2F17.6,E14.6,F7.3)))");
  static const fio::Format sine_comma("(I5,',',F17.6,',',F17.6,',',E13.6,',',F7.3)");
  static const fio::Format sine_bare("(I5,2F17.6,E14.6,F7.3)");
  static const fio::Format sections_worded("('Oscillatory voltages (number and values):'/(2(I5,1P,5E13.5,/,6E13.5)))");
  static const fio::Format sections_comma("(I5,2(',',E12.5))");
  static const fio::Format sections_bare("(I5,1P,5E13.5,/,6E13.5)");
  static const EchoForm forms[] = {{&constant_worded, &constant_comma, &constant_bare, 0},
                                   {&sine_worded, &sine_comma, &sine_bare, 3},
                                   {&sections_worded, &sections_comma, &sections_bare, 10}};
  write_echo(session, state, forms, false, false);
}

void write_second_voltage_echo(Session& session, const Run2DState& state) {
  static const fio::Format constant_worded("('Applied voltages are:'/(2(3(I5,':',1P,E12.4,1X),/)))");
  static const fio::Format constant_comma("(I5,',',1P,E11.4)");
  static const fio::Format constant_bare("(2(I5,':',1P,E12.4,1X),/)");
  static const fio::Format sine_worded("('Oscillatory applied voltages are:'/(2(I5,1P,4E12.4)))");
  static const fio::Format sine_comma("(2(I5,',',1P,E11.4,3(',',E11.4)))");
  static const fio::Format sine_bare("(2(I5,1P,4E12.4))");
  static const fio::Format sections_worded("('Oscillatory applied voltages are:'/(I5,1P,5E12.4,/,6E12.4))");
  static const fio::Format sections_comma("(I5,',',1P,E11.4,2(',',E11.4),/,E11.4,2(',',E11.4))");
  static const fio::Format sections_bare("(I5,1P,5E12.4,/,6E12.4)");
  static const EchoForm forms[] = {{&constant_worded, &constant_comma, &constant_bare, 0},
                                   {&sine_worded, &sine_comma, &sine_bare, 3},
                                   {&sections_worded, &sections_comma, &sections_bare, 10}};
  write_echo(session, state, forms, true, true);
}

}  // namespace tyx::run2d
