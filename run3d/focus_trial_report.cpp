/*
 * Composes the text of one focus trial and sends it to the ray output file, when that is open, and
 * to the information box. The box gets the worded form whatever the switches say, while the file
 * gets either that form or bare numbers, depending on the header switch. An introduction comes
 * first on the first report, then the variables, then the size line. The variable texts are built
 * completely before they are written, so each goes out as one record.
 */
#include "run3d/focus_trial_report.hpp"

#include <string>

#include "common/fortran_format.hpp"

namespace tyx {

namespace {

void trial_to_file(Session& session, const std::string& text) {
  if (session.units.is_open(channel::ray_output)) session.units.write(channel::ray_output, text);
}
void trial_to_box(Session& session, const std::string& text) { session.units.write(channel::info_box, text); }

void write_first_trial(Session& session, const FocusTrialReport& r, char mode) {
  const std::string optimising =
      fio::write("('Optimising',I4,' rays,',I4,' voltages')", r.rays_considered, r.variable_count);
  std::string measure;
  if (r.size_measure == 'm') {
    measure = "The User has chosen to define size = mean distance from the centre";
  } else if (r.size_measure == 'r') {
    measure = "The User has chosen to define size = rms distance from the centre";
  } else {
    measure = "The User has chosen to define size = maximum distance from the centre";
  }
  measure += "\n(see Help)\n";
  const std::string weights = "Ray currents will be used as weighting factors\n(see Help)\n";
  if (r.output_headers != 0) {
    trial_to_file(session, optimising);
    trial_to_file(session, measure);
    // The file mentions the weights only in mode 's', whereas the box does so in either mode.
    if (mode == 's' && r.current_weights) trial_to_file(session, weights);
  } else {
    trial_to_file(session, r.comma_output != 0 ? fio::write("(I4,',',I4)", r.rays_considered, r.variable_count)
                                               : fio::write("(2I4)", r.rays_considered, r.variable_count));
  }
  trial_to_box(session, optimising);
  trial_to_box(session, measure);
  if (r.current_weights) trial_to_box(session, weights);
}

}  // namespace

void write_focus_trial_report(Session& session, const FocusTrialReport& r, char mode, const OneBasedList<double>& z,
                              double size, bool best) {
  const bool H = r.output_headers != 0;
  const bool C = r.comma_output != 0;
  const int nv = r.voltage_variables;
  // The pointer is followed without a test, so the caller must set it, with an entry for every
  // variable up to variable_count.
  const OneBasedList<int>& numbers = *r.variable_numbers;

  if (r.first_report) write_first_trial(session, r, mode);

  // The offset applies to the worded number alone: counter 5 with offset -1 reads 4 here and 5 in
  // the plain form.
  std::string worded =
      fio::write("('The number of the above focus iteration was',I4)", r.trial_counter + r.shown_number_offset) +
      "\nThe voltages used were:";
  std::string plain = fio::write("(I4)", r.trial_counter);
  for (int i = 1; i <= r.variable_count; ++i) {
    // Only voltages get the offset back; scale factors are shown as the search holds them.
    const double shown = i <= nv ? z(i) + r.voltage_offset : z(i);
    worded += "\n" + fio::write("('voltage number',I4,4X,F13.6)", numbers(i), shown);
    plain +=
        "\n" + (C ? fio::write("(I4,',',F13.6)", numbers(i), shown) : fio::write("(I4,4X,F13.6)", numbers(i), shown));
  }
  std::string file_magnetic, box_magnetic;
  for (int i = nv + 1; i <= r.variable_count; ++i) {
    const int number = numbers(i);
    // Counts from 0 at the first scale factor: with nv = 2, variable 3 reads entry 0. A list that
    // is too short gives component 0 instead of a read past its end.
    const std::size_t k = static_cast<std::size_t>(i - nv - 1);
    const int component = k < r.magnetic_components.size() ? r.magnetic_components[k] : 0;
    const std::string component_line =
        "\n" + fio::write("('Voltage number',I4,' is the scale factor of magnetic field component ','number ',I1)",
                          number, component);
    // The component ends in column 8 in mode 's' and in column 36 otherwise.
    plain +=
        "\n" + (mode == 's' ? fio::write("(I5,I3)", number, component) : fio::write("(I5,I31)", number, component));
    // One factor for the whole field is named once, at the first magnetic variable. The file and
    // box wordings differ by one word, hence the two strings. In mode 's' with neither scaling
    // flag set, no such line is added to the worded text, though the plain form still has its
    // numbers.
    if (mode == 's' && r.whole_field_scaling && !r.per_component_scaling) {
      if (i == nv + 1) {
        file_magnetic += "\n" + fio::write("('Voltage number',I4,' is the scale factor of magnetic field.')", number);
        box_magnetic +=
            "\n" + fio::write("('Voltage number',I4,' is the scale factor of the magnetic field.')", number);
      }
    } else if (mode == 'g' || r.per_component_scaling) {
      file_magnetic += component_line;
      box_magnetic += component_line;
    }
  }
  trial_to_file(session, H ? worded + file_magnetic : plain);
  trial_to_box(session, worded + box_magnetic);

  // The size line.
  const std::string label = r.maximise_current ? "max current =    " : "size of focus =  ";
  const std::string head = label + fio::write("(1P,E10.3)", size);
  const std::string next = "\n\nNext focus iteration:\n";
  const bool at_limit = r.last_trial_form && mode == 's' && r.trial_counter >= r.trial_limit;
  std::string file_line, box_line;
  // Tested before the trial limit, so a last trial with exceeded constraints still carries the
  // "Next focus iteration" lines.
  if (r.constraints_exceeded) {
    file_line = head + (best ? " =best so far (constraints exceeded)" : " (constraints exceeded)") + next;
    box_line = file_line;
  } else if (at_limit) {
    // At the limit only the file drops the announcement of a next iteration; the box keeps it.
    file_line = head + (best ? " = best so far" : "");
    box_line = head + (best ? " =best so far" : "") + next;
  } else {
    file_line = head + (best ? " =best so far" : "") + next;
    box_line = file_line;
  }
  if (H) {
    trial_to_file(session, file_line);
  } else {
    // The plain form gives the size alone, without the best or constraint remarks: in exponent
    // form for mode 's', otherwise with six decimals.
    trial_to_file(session, (mode == 's' ? fio::write("(1P,E10.3)", size) : fio::write("(F13.6)", size)) + "\n\n");
  }
  trial_to_box(session, box_line);
}

}  // namespace tyx
