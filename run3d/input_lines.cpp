/*
 * Turns records of the input data file into fixed-width text and fields, and ends the run with a
 * message when input or a file cannot be used. Reading goes from the channel through
 * `read_input_line` to a padded buffer, from which the column helpers cut their fields. The stops
 * share one pattern: blank the caller's message lines, fill them, write to whichever output
 * channels are concerned, and call `STOP_MESSAGE2` last, because control does not come back from
 * it. Only the warning returns to its caller.
 */
#include "run3d/input_lines.hpp"

#include <algorithm>

#include "common/message_lines.hpp"

namespace tyx {

namespace {

constexpr int unit4 = channel::input_data;

// A channel that is not open is skipped silently, so a stop can still reach its message box when
// the ray output file or information box is unavailable.
void write_line_if_open(Session& session, int unit, std::string_view records) {
  if (session.units.is_open(unit)) session.units.write(unit, records);
}

// The line whose read or decoding failed, read again: the last line read
// from the input data file, or, when the file has ended, its last line.
std::string offending_line(Session& session, fio::IoStat status) {
  std::string record;
  // With the channel closed the result is empty, and the stop then shows its heading over an empty
  // line.
  if (!session.units.is_open(unit4)) return record;
  // After a read that found the end of the file the first step back only
  // leaves the end; one more reaches the last line.
  if (status == fio::IoStat::end_of_file) session.units.backspace(unit4);
  session.units.backspace(unit4);
  // A failed second read must not leave partial text in the message; the cleared record becomes 80
  // blanks below.
  if (session.units.read_record(unit4, record) != fio::IoStat::ok) record.clear();
  return fixed_text(record, 80);
}

// Deletes the processed data file and the side files and closes the
// run's other channels, for the two file faults.
void delete_run_files(Session& session, bool imported_file_open) {
  for (int unit : {channel::processed_data, channel::ray_coordinates, channel::inverse_matrix, channel::binary}) {
    session.units.close(unit, fio::CloseStatus::del);
  }
  session.units.close(unit4);
  session.units.close(channel::ray_output);
  if (imported_file_open) session.units.close(channel::imported_potentials);
}

}  // namespace

// The test for c >= 1 comes first because c is unsigned: with c = 0 the index c - 1 would wrap to
// a huge value.
char column(std::string_view line, std::size_t c) { return c >= 1 && c <= line.size() ? line[c - 1] : ' '; }

// Both ends are inclusive, and `first` greater than `last` gives an empty string. Columns 3 to 6
// of "abcd" give "cd" and two blanks.
std::string columns(std::string_view line, std::size_t first, std::size_t last) {
  std::string out;
  for (std::size_t c = first; c <= last; ++c) out += column(line, c);
  return out;
}

std::string first_word(std::string_view line) {
  const std::size_t blank = line.find(' ');
  // Without a blank, `find` returns npos, which `substr` takes as "up to the end", so the whole
  // line is kept.
  return std::string(line.substr(0, blank));
}

std::string fixed_text(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, std::min(width, text.size())));
  out.resize(width, ' ');
  return out;
}

// The four names are neighbouring parameters of one type, so the compiler will not notice two of
// them swapped; keep the order processed, binary, ray coordinates, inverse matrix in the calls.
std::string side_files_report(std::string_view processed, std::string_view binary, std::string_view ray_coordinates,
                              std::string_view inverse_matrix, std::size_t width) {
  return "\"Processed data file\" (will contain the processed data on electrodes):\n" + fixed_text(processed, width) +
         "\n\"Binary file\" (will contain further processed data and\n"
         "charge information, in binary form):\n" +
         fixed_text(binary, width) +
         "\n\nTwo other files might be created and used to save data in binary form:\n"
         "\"Ray coordinates\" :\n" +
         fixed_text(ray_coordinates, width) + "\n\"Inverse matrix\"  :\n" + fixed_text(inverse_matrix, width) + "\n";
}

// A 100-character record read with width 80 loses its last 20 characters and is then padded with
// 40 blanks to 120; with width 128 the result has 128 characters.
std::string as_line_buffer(std::string_view record, std::size_t width) {
  std::string line(record.substr(0, std::min(width, record.size())));
  line.resize(std::max(width, line_buffer_length), ' ');
  return line;
}

VoltageLineFields voltage_line_fields(std::string_view line) {
  constexpr std::size_t value_width = 20;
  constexpr std::size_t text_width = 40;
  std::size_t end = value_width;
  const std::size_t start = line.find_first_not_of(' ');
  if (start != std::string_view::npos && start < value_width) {
    // The word ends at a blank, comma or slash, or at the end of the line when none follows.
    const std::size_t word_end = std::min(line.find_first_of(" ,/", start), line.size());
    double value = 0.0;
    // The field widens only if the word passes column 20 and reads as a number.
    // 1.6666666666666667E+00 from column 1 has 22 characters, so `end` becomes 22 and the text is
    // columns 23 to 62. A long word that is no number keeps the split at column 20.
    if (word_end > value_width && fio::read_list(line.substr(start, word_end - start), value) == fio::IoStat::ok) {
      end = word_end;
    }
  }
  return {columns(line, 1, end), columns(line, end + 1, end + text_width)};
}

// `status` also decides how far the file is stepped back, so it must describe the channel's last
// read. For this reason `read_line_values` passes bad_value whatever its decoding of text in
// memory returned: end_of_file would step back one record too many.
void FORMAT_ERROR_STOP(Session& session, MessageLines& lines, fio::IoStat status, FormatAdvice advice) {
  CLEAR_S(lines);
  lines.set(2, offending_line(session, status));
  lines.set(1, "The following line in the input data file has a format error:");
  std::string ray_output = "A line in the input data file has a format error:";
  int next = 3;
  if (advice == FormatAdvice::ray_symmetries) {
    lines.set(3, "If there is a magnetic field, have you forgotten to add");
    lines.set(4, "the line that gives the reflection symmetries?");
    ray_output += "\nIf there is a magnetic field, have you forgotten to add"
                  "\nthe line that gives the reflection symmetries?";
    next = 5;
  }
  if (status == fio::IoStat::end_of_file) {
    // The line shown is then the last line of the file; say why it is shown.
    lines.set(next, "The input data file ends after this line, but more lines were expected.");
  }
  write_line_if_open(session, channel::ray_output, ray_output);
  STOP_MESSAGE2(session, lines);
}

// The parameter hides the helper function of the same name; the text comes from the caller and the
// input file is not repositioned.
void FORMAT_ERROR_STOP(Session& session, MessageLines& lines, std::string_view offending_line) {
  CLEAR_S(lines);
  lines.set(2, fixed_text(offending_line, 80));
  lines.set(1, "The following line in the input data file has a format error:");
  write_line_if_open(session, channel::ray_output, "A line in the input data file has a format error:");
  STOP_MESSAGE2(session, lines);
}

std::string read_input_line(Session& session, MessageLines& lines, std::size_t width) {
  std::string record;
  const fio::IoStat status = session.units.read_record(unit4, record);
  if (status != fio::IoStat::ok) FORMAT_ERROR_STOP(session, lines, status);
  return as_line_buffer(record, width);
}

// The stop after a fault in the files of a geometry: `text` goes to the ray
// output file and the stop box, and the processed data file and its side
// files are deleted so that the next run solves again.
void stop_after_file_fault(Session& session, MessageLines& lines, std::string_view text, bool imported_file_open) {
  CLEAR_S(lines);
  lines.set_records(1, std::string(text));
  // Must precede `delete_run_files`, which closes the ray output channel; afterwards the text
  // would be skipped.
  write_line_if_open(session, channel::ray_output, text);
  delete_run_files(session, imported_file_open);
  STOP_MESSAGE2(session, lines);
}

std::string coarse_inaccuracy_request_text(std::string_view request_line, double percent) {
  static const fio::Format coarse("('because the inaccuracy in force for them is',1P,E8.1,'percent:')");
  std::string_view line = request_line;
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  return "Potentials and fields cannot be evaluated for the request\n" + std::string(line) + "\n" +
         fio::write(coarse, percent) + "\nan inaccuracy of 100 percent or more evaluates none.";
}

void SECONDARIES_STOP(Session& session, MessageLines& lines, SecondariesMessage message) {
  std::string text;
  // There is no default case, so a new enumerator needs its own text here or the message stays
  // empty.
  switch (message) {
    case SecondariesMessage::A:
      text = "The primary minimum energy, a parameter of the\nsecondaries option, is 0";
      break;
    case SecondariesMessage::B:
      text = "Either the fraction of the primary energy or the constant\n"
             "secondary energy, parameters of the secondaries option, is 0";
      break;
    case SecondariesMessage::C:
      text = "Either the secondary minimum or maximum energy or kT,\n"
             "parameters of the secondaries option, is < 0";
      break;
  }
  // The ray output file first, then the information box.
  write_line_if_open(session, channel::ray_output, text);
  write_line_if_open(session, channel::info_box, text);
  CLEAR_S(lines);
  lines.set_records(1, text);
  STOP_MESSAGE2(session, lines);
}

void stop_with_message(Session& session, MessageLines& lines, std::string_view records) {
  CLEAR_S(lines);
  write_message_everywhere(session, lines, records);
  STOP_MESSAGE2(session, lines);
}

void warn_with_message(Session& session, MessageLines& lines, std::string_view records) {
  CLEAR_S(lines);
  write_message_everywhere(session, lines, records);
  // The pause, unlike `STOP_MESSAGE2`, lets the caller continue, so callers must leave their data
  // usable after the warning.
  PAUSE_MESSAGE(session, lines);
}

void open_failure_stop(Session& session, MessageLines& lines, std::string_view file_name, OpenFailureText text) {
  // Two independent choices: `tyx2d` selects the wording and `advice` the extra lines.
  // tyx3d_user_points sets neither and shows four lines, tyx3d shows five, and tyx2d, which sets
  // both, shows six.
  const bool tyx2d = text == OpenFailureText::tyx2d || text == OpenFailureText::tyx2d_user_points;
  const bool advice = text == OpenFailureText::tyx3d || text == OpenFailureText::tyx2d;
  CLEAR_S(lines);
  lines.set(1, "The program calls the file named");
  lines.set(2, fixed_text(file_name, 80));
  lines.set(3, tyx2d ? "but this does not exist or is in use by another program."
                     : "but this does not exist or is in use by another program");
  lines.set(4, "or has been corrupted.");
  if (advice) lines.set(5, "If it exists the usual solution is to delete it.");
  if (advice && tyx2d) lines.set(6, "Or close, exit and run again.");
  STOP_MESSAGE2(session, lines);
}

}  // namespace tyx
