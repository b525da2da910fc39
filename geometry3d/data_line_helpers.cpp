/*
 * Handles data lines as fixed-width text: one routine packs leading characters together, the other
 * copies the record just read to a second unit. Both give up through a stop box when the input
 * does not fit.
 */
#include "geometry3d/data_line_helpers.hpp"

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"

namespace tyx {

namespace {
constexpr std::size_t data_line_length = 120;
}

// With n = 2, "1  2 3  4.5" becomes "12 3  4.5" and the remainder is " 3  4.5". n must be at least
// 1, since the count is compared only after a character has been found.
void PARSE_STRING(Session& session, std::string& line, int n, std::string& remainder) {
  line.resize(data_line_length, ' ');
  std::string work;
  int found = 0;
  for (std::size_t i = 0; i + 1 < data_line_length; ++i) {  // columns 1 to 119
    if (line[i] == ' ') continue;
    work += line[i];
    if (++found == n) {
      work += line.substr(i + 1);
      work.resize(data_line_length, ' ');
      line = work;
      remainder = work.substr(static_cast<std::size_t>(n));
      remainder.resize(data_line_length, ' ');
      return;
    }
  }

  MessageLines lines;
  CLEAR_S(lines);
  lines.set(1, "The following line in the input data file does not have");
  lines.set(2, fio::write("(I1)", n) + " non-blank characters:");
  lines.set(3, line.substr(0, 80));
  if (found == 0) {
    lines.set(4, "Perhaps the program been looking for   n n n");
    lines.set(5, "and has reached the end of the file");
  }
  if (session.units.is_open(channel::ray_output))
    session.units.write(channel::ray_output, "A line in the input data file has a format error:");
  STOP_MESSAGE2(session, lines);
}

void BACK_SPACE(Session& session, int input_unit, int output_unit) {
  std::string record;
  // Stepping back and reading again leaves the input unit where it stood on entry.
  session.units.backspace(input_unit);
  if (session.units.read_record(input_unit, record) != fio::IoStat::ok) {
    const std::string text = " Program terminating due to format error in input data file";
    if (session.units.is_open(channel::ray_output)) session.units.write(channel::ray_output, text);
    // Both units are closed first, because the stop box ends the run.
    session.units.close(input_unit);
    session.units.close(output_unit);
    MessageLines lines;
    CLEAR_S(lines);
    lines.set(1, text);
    STOP_MESSAGE(session, lines);
  }
  record.resize(80, ' ');
  session.units.write(output_unit, record);
}

}  // namespace tyx
