/*
 * Fixed-column access to the text of a ray set, and the exits taken when a line cannot be used.
 * Every read goes through `input_unit` of the pass, so `read_keyword_line` redirects the later
 * lines of a set simply by changing that unit. `read_ray_set_line` either returns a full-width
 * line or leaves through `ray_set_format_error`, so its callers test no status. The stop and
 * warning helpers share one message path and differ in whether control comes back.
 */
#include "rays3d/ray_set_lines.hpp"

#include <algorithm>

namespace tyx {

// The range test covers both ends: column 0 and columns past the text give a blank, so callers may
// test a letter on a short or empty line without checking its length.
char line_column(std::string_view line, std::size_t c) { return c >= 1 && c <= line.size() ? line[c - 1] : ' '; }

std::string line_columns(std::string_view line, std::size_t first, std::size_t last) {
  std::string out;
  for (std::size_t c = first; c <= last; ++c) out += line_column(line, c);
  return out;
}

std::string word_of(std::string_view line, std::size_t width) {
  // Without a blank, `find` gives npos and `min` turns that into the whole line. A line that
  // begins with a blank gives an empty word: "beam.dat x" gives "beam.dat", " beam.dat" gives "".
  const std::string_view word = line.substr(0, std::min(line.find(' '), line.size()));
  return std::string(word.substr(0, std::min(width, word.size())));
}

std::string padded_text(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, std::min(width, text.size())));
  out.resize(width, ' ');
  return out;
}

void ray_set_format_error(Session& session, const RayPassState& pass, fio::IoStat status) {
  // Stop was pressed and the rest of a set was being skipped: the run ends
  // quietly.
  if (pass.run_stopped == 1) abort_run_now(session);

  const int unit = pass.input_unit;
  std::string record;
  // A unit that is not open leaves `record` empty, and the box then shows a blank second line.
  if (session.units.is_open(unit)) {
    // After a read that found the end of the file the first step back only
    // leaves the end; one more reaches the last line.
    if (status == fio::IoStat::end_of_file) session.units.backspace(unit);
    session.units.backspace(unit);
    if (session.units.read_record(unit, record) != fio::IoStat::ok) record.clear();
  }
  MessageLines lines;
  CLEAR_S(lines);
  lines.set(2, padded_text(record, 80));
  lines.set(1, "The following line in the input data file has a format error:");
  if (status == fio::IoStat::end_of_file) {
    lines.set(3, unit == channel::own_ray_data
                     ? "The users own ray data file ends after this line, but more lines were expected."
                     : "The input data file ends after this line, but more lines were expected.");
  }
  // Written before STOP_MESSAGE2, because control does not come back from there.
  if (session.units.is_open(channel::ray_output)) {
    session.units.write(channel::ray_output, "A line in the input data file has a format error:");
  }
  STOP_MESSAGE2(session, lines);
}

void stop_ray_pass(Session& session, std::string_view records) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, records);
  STOP_MESSAGE2(session, lines);
}

void warn_ray_pass(Session& session, std::string_view records) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, records);
  PAUSE_MESSAGE(session, lines);
}

std::string read_ray_set_line(Session& session, const RayPassState& pass, std::size_t width) {
  std::string record;
  const fio::IoStat status = session.units.read_record(pass.input_unit, record);
  if (status != fio::IoStat::ok) ray_set_format_error(session, pass, status);
  return padded_text(record, width);
}

namespace {

[[noreturn]] void own_file_stop(Session& session, const std::string& name) {
  MessageLines lines;
  CLEAR_S(lines);
  lines.set(1, "The program calls the file named");
  lines.set(2, name);
  lines.set(3, "which should contain the users own ray data");
  lines.set(4, "but this does not exist or is in use by ");
  lines.set(5, "another program, or has been corrupted.");
  STOP_MESSAGE2(session, lines);
}

}  // namespace

std::string read_keyword_line(Session& session, RayPassState& p) {
  // Once the own file is active it stays so for later sets: `input_unit` is left alone and the
  // input data file is not looked at again here.
  if (p.own_file_active == 1) return read_ray_set_line(session, p);
  p.input_unit = channel::input_data;
  const std::string line = read_ray_set_line(session, p);
  if (line_columns(line, 1, 3) != "own") {
    p.own_file_active = 0;
    return line;
  }
  p.own_file_active = 1;
  // The name must be read while `input_unit` is still the input data file; the switch comes only
  // after the open has succeeded.
  p.own_file_name = word_of(read_ray_set_line(session, p), 80);
  // An earlier own file may still be attached to this channel, so it is closed before the new one
  // is opened.
  session.units.close(channel::own_ray_data);
  if (session.units.open(channel::own_ray_data, p.own_file_name, {.status = fio::OpenStatus::old}) !=
      fio::IoStat::ok) {
    own_file_stop(session, p.own_file_name);
  }
  p.input_unit = channel::own_ray_data;
  return read_ray_set_line(session, p);
}

int skip_rest_of_set(Session& session, const RayPassState& pass) {
  int lines = 0;
  while (true) {
    const std::string line = read_ray_set_line(session, pass);
    const std::size_t k = line.find_first_not_of(' ');
    // The closing 'l' line is consumed but not counted, while blank lines are: two ray lines, a
    // blank line and "last" return 3.
    if (k != std::string::npos && line[k] == 'l') return lines;
    ++lines;
  }
}

// The pass is named only from 1 on, and its limit only when known: 12, 40, 2, 5 gives "after ray
// 12 of 40 in space-charge run 2 of 5."
std::string user_stop_line(int stopped_after_ray, int stopped_set_rays, int stopped_in_pass,
                           int stopped_pass_limit) {
  std::string text = "Ray tracing stopped by the user after ray " + std::to_string(stopped_after_ray);
  if (stopped_set_rays > 0) text += " of " + std::to_string(stopped_set_rays);
  if (stopped_in_pass >= 1) {
    text += " in space-charge run " + std::to_string(stopped_in_pass);
    if (stopped_pass_limit != ray_pass::no_iteration) text += " of " + std::to_string(stopped_pass_limit);
  }
  return text + ".";
}

void report_user_stop(Session& session, const RayPassState& pass) {
  const std::string text =
      user_stop_line(pass.stopped_after_ray, pass.stopped_set_rays, pass.stopped_in_pass, pass.stopped_pass_limit);
  if (session.units.is_open(channel::ray_output)) session.units.write(channel::ray_output, text);
  session.units.write(channel::info_box, text);
}

}  // namespace tyx
