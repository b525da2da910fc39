/*
 * Turns a bad line of the input data into an error box, a note in the ray output file and the end
 * of the run. The limit checks compare values just read with their bounds and return silently when
 * these hold; otherwise they pass a limit text on, which is split into lines and joined with the
 * offending line. That line is fetched by stepping the unit back, so a check or report has to come
 * before anything else is read from the unit.
 */
#include "geometry3d/format_error_report.hpp"

#include <cmath>

#include "common/count_limits.hpp"
#include "common/message_lines.hpp"

namespace tyx {

namespace {

// Steps `unit` back over the line last read and reads it again: the first
// 80 characters of the line that failed (blank when it cannot be had).
std::string line_read_again(Session& session, int unit, fio::IoStat status) {
  std::string record;
  // A unit that is not open gives a blank line instead of a further error, so the report itself
  // still goes out.
  if (!session.units.is_open(unit)) return record;
  session.units.backspace(unit);
  if (session.units.read_record(unit, record) != fio::IoStat::ok) {
    // At the end of the file the first step back may only leave the end
    // condition; one more reaches the last line.
    record.clear();
    session.units.backspace(unit);
    // The failed second read has met the end condition again, so after end_of_file two steps are
    // needed: one back over the end, one over the last line. Other failures need only the one step
    // to the same line.
    if (status == fio::IoStat::end_of_file) session.units.backspace(unit);
    if (session.units.read_record(unit, record) != fio::IoStat::ok) record.clear();
  }
  if (record.size() > 80) record.resize(80);
  return record;
}

}  // namespace

void report_format_error(Session& session, std::span<const std::string> hint_lines, fio::IoStat status,
                         int unit) {
  MessageLines lines;
  CLEAR_S(lines);
  const std::string offending = line_read_again(session, unit, status);
  std::string ray_output;
  if (status == fio::IoStat::end_of_file) {
    lines.set(1, "The input data file ends too early. Its last line is:");
    lines.set(2, offending);
    lines.set(3, "More lines were expected after it: are some lines missing,");
    lines.set(4, "or is the line that ends the section missing?");
    ray_output = "The input data file ends too early.";
  } else {
    lines.set(1, "The following line in the input data file has a format error:");
    lines.set(2, offending);
    int k = 3;
    for (const std::string& hint : hint_lines) lines.set(k++, hint);
    ray_output = "A line in the input data file has a format error:";
    for (const std::string& hint : hint_lines) ray_output += "\n" + hint;
  }
  // Written before STOP_MESSAGE2, which does not come back.
  if (session.units.is_open(channel::ray_output)) session.units.write(channel::ray_output, ray_output);
  STOP_MESSAGE2(session, lines);
}

void report_number_out_of_range(Session& session, std::span<const std::string> limit_lines, int unit) {
  MessageLines lines;
  CLEAR_S(lines);
  lines.set(1, "The following line in the input data file holds a number out of range:");
  // The line was read successfully and only its value is refused, so ok is passed and the
  // additional step for the end of the file is not taken.
  lines.set(2, line_read_again(session, unit, fio::IoStat::ok));
  int k = 3;
  std::string ray_output = "A line in the input data file holds a number out of range:";
  for (const std::string& limit : limit_lines) {
    lines.set(k++, limit);
    ray_output += "\n" + limit;
  }
  if (session.units.is_open(channel::ray_output)) session.units.write(channel::ray_output, ray_output);
  STOP_MESSAGE2(session, lines);
}

void report_number_out_of_range(Session& session, std::string_view limit_text, int unit) {
  std::vector<std::string> lines;
  // For "a\nb" the first pass takes "a" and sets start to 2; the second finds no further break,
  // takes "b" and leaves the loop. An empty text still gives one empty line.
  for (std::size_t start = 0;;) {
    const std::size_t end = limit_text.find('\n', start);
    lines.emplace_back(limit_text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  report_number_out_of_range(session, lines, unit);
}

void limit_data_reals(Session& session, std::initializer_list<double> values, int unit) {
  for (const double x : values) {
    if (!data_reals_in_range(x)) report_number_out_of_range(session, std::string_view(data_real_limit_text), unit);
  }
}

void limit_inaccuracies(Session& session, std::initializer_list<double> values, int unit) {
  for (const double x : values) {
    // Written as a negated <= because comparisons with a NaN are false: a plain > would let a NaN
    // through.
    if (!(std::fabs(x) <= largest_inaccuracy))
      report_number_out_of_range(session, std::string_view(inaccuracy_limit_text), unit);
  }
}

void limit_step_length(Session& session, double max_step, double reference_length, int unit) {
  // A step exactly at the limit is accepted. Each slash in the format below starts a new line,
  // which the text overload then splits into separate box lines.
  if (!(max_step < least_step_fraction * reference_length)) return;
  report_number_out_of_range(session,
                             fio::write("('The maximum step length can be no shorter than a millionth of the',/,"
                                        "'typical size of the electrodes,',1P,E10.3,' mm: a ray would take more',/,"
                                        "'than a million steps to cross them.')",
                                        reference_length),
                             unit);
}

void limit_line_point_count(Session& session, int count, int unit) {
  if (count < 0 || count > most_line_points)
    report_number_out_of_range(session, std::string_view(line_points_limit_text), unit);
}

void limit_grid_counts(Session& session, std::initializer_list<int> counts, int unit) {
  // The product needs the wider type: three axes of 2000 points make 8,000,000,000, beyond a
  // 32-bit int. Each count is checked before it is multiplied in, so a negative one never reaches
  // the total.
  long long total = 1;
  for (const int n : counts) {
    if (n < 0 || n > most_grid_points_along_axis)
      report_number_out_of_range(session, std::string_view(grid_axis_limit_text), unit);
    total *= n;
  }
  // Tested after the loop because a later axis with 0 points brings the total back to 0, which is
  // accepted.
  if (total > most_grid_points) report_number_out_of_range(session, std::string_view(grid_total_limit_text), unit);
}

std::vector<std::string> format_hint_lines(FormatHint hint, int electrode_number) {
  switch (hint) {
    case FormatHint::plain:
      return {};
    case FormatHint::voltage_line:
      return {"Are the 2 voltage numbers different and the extra line with",
              "z values of points of application has not been entered?",
              "This is electrode number " + fio::write("(I5)", electrode_number)};
    case FormatHint::clipping:
      return {"Do the lines that specify the clipping planes have the wrong format?",
              "The 1st line should have the number of planes, N, and the following",
              "N lines should either (1) start with xmin or xmax or ymin etc",
              "followed by the minimum or maximum value of x or y or z, or",
              "(2) start with min or max and then a, b, c and d of the planes.",
              "Look for \"clipping\" in Help."};
  }
  // Reached only by a value that is none of the enumerators; it then gets no hints, like plain.
  return {};
}

}  // namespace tyx
