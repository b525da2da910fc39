/*
 * Builds message texts and sends them to the output units and a message box. Each report clears
 * its own buffer, passes the text to write_message_everywhere and raises the box last. Errors end
 * in STOP_MESSAGE2 and do not return, while a warning ends in PAUSE_MESSAGE and the caller goes
 * on.
 */
#include "geometry3d/reader_messages.hpp"

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"

namespace tyx::reader {

std::string int_field(long long value, int width) {
  return fio::write("(I" + std::to_string(width) + ")", value);
}

// The repeat count is the number of values: three values with width 10 and 2 decimals give the
// format "(1P,3E10.2)".
std::string exp_fields(std::initializer_list<double> values, int width, int decimals) {
  fio::OutList list;
  for (double v : values) list.add(v);
  const std::string format = "(1P," + std::to_string(values.size()) + "E" + std::to_string(width) + "." +
                             std::to_string(decimals) + ")";
  return fio::write(fio::Format(format), list);
}

void report_error(Session& session, std::string_view text) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, text);
  STOP_MESSAGE2(session, lines);
}

void report_error_with_lines(Session& session, std::string_view text, int heading_line, int count,
                             bool lines_everywhere) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, text);
  const std::string heading = count == 1 ? "Last data line is:" : "Last " + std::to_string(count) + " data lines are:";
  lines.set(heading_line, heading);
  const std::vector<std::string> data = last_input_lines(session, count);
  for (std::size_t i = 0; i < data.size(); ++i) lines.set(heading_line + 1 + static_cast<int>(i), data[i]);
  if (lines_everywhere) {
    std::string appendix = heading;
    for (const std::string& line : data) appendix += "\n" + line;
    write_info(session, appendix, true);
  }
  STOP_MESSAGE2(session, lines);
}

void report_warning(Session& session, std::string_view text) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, text);
  PAUSE_MESSAGE(session, lines);
}

std::vector<std::string> last_input_lines(Session& session, int count) {
  std::vector<std::string> result;
  const int unit = channel::input_data;
  // Stepping back over all the lines before reading any returns them oldest first and leaves the
  // unit where it stood.
  for (int i = 0; i < count; ++i) session.units.backspace(unit);
  for (int i = 0; i < count; ++i) {
    std::string record;
    // A failed read yields a blank entry, so the result still has count elements.
    if (session.units.read_record(unit, record) != fio::IoStat::ok) record.clear();
    if (record.size() > 80) record.resize(80);
    result.push_back(record);
  }
  return result;
}

void write_info(Session& session, std::string_view text, bool to_ray_output) {
  if (session.units.is_open(channel::info_box)) session.units.write(channel::info_box, text);
  if (to_ray_output && session.units.is_open(channel::ray_output)) session.units.write(channel::ray_output, text);
}

}  // namespace tyx::reader
