// The program-wide report of a line of the input data file that cannot be
// read in its format.
//
// Every reader of the input data file answers an unreadable line the same
// way: the error box shows "The following line in the input data file has a
// format error:", the line itself (read again after one step back) and the
// reader's hint lines; the ray output file gets a heading and the hint lines
// but not the line; the information box gets nothing. A file that ends
// before the reader has all its lines gets a report of the same form that
// says so. Both end the run through `STOP_MESSAGE2`.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/session.hpp"

namespace tyx {

// `status` is the outcome of the failed read: end_of_file gives the report of
// a file that ends too early, anything else the format-error report. `unit`
// is the channel the line was read from.
[[noreturn]] void report_format_error(Session& session, std::span<const std::string> hint_lines,
                                      fio::IoStat status = fio::IoStat::bad_value,
                                      int unit = channel::input_data);

// The report of a line that reads but holds a number beyond what the run can
// take (a count too large, or below its least value): the error box shows
// "The following line in the input data file holds a number out of range:",
// the line itself (read again after one step back) and `limit_lines`, which
// say what the number may be; the ray output file gets the heading and the
// limit lines. Ends the run through `STOP_MESSAGE2`.
[[noreturn]] void report_number_out_of_range(Session& session, std::span<const std::string> limit_lines,
                                             int unit = channel::input_data);
// The same with the limit lines as one text, '\n' between them.
[[noreturn]] void report_number_out_of_range(Session& session, std::string_view limit_text,
                                             int unit = channel::input_data);

// The limits of common/count_limits.hpp, each tested while the line that
// gave its values is the last line read, and refused with
// `report_number_out_of_range` and the limit's text:
// - reals of a line whose fields have no range of their own (coordinates of
//   field-output points, test-plane coefficients, ray limits): at most
//   `largest_data_real` in magnitude, not a NaN;
void limit_data_reals(Session& session, std::initializer_list<double> values, int unit = channel::input_data);
// - inaccuracies: at most `largest_inaccuracy` in magnitude, not a NaN;
void limit_inaccuracies(Session& session, std::initializer_list<double> values, int unit = channel::input_data);
// - the maximum step of a ray given as a length (mm): at least
//   `least_step_fraction` of `reference_length`, the typical size of the
//   electrodes (mm);
void limit_step_length(Session& session, double max_step, double reference_length, int unit = channel::input_data);
// - the points along a line or an arc: 0 to `most_line_points`;
void limit_line_point_count(Session& session, int count, int unit = channel::input_data);
// - the points of a grid: 0 to `most_grid_points_along_axis` along each
//   axis, `most_grid_points` in all.
void limit_grid_counts(Session& session, std::initializer_list<int> counts, int unit = channel::input_data);

// The hint variants of the electrode reader.
enum class FormatHint {
  plain,         // no hint lines
  voltage_line,  // lines that follow the voltage numbers: subdivision, stretching, interfaces
  clipping,      // the clipping-plane lines
};

// The hint lines of a variant; `electrode_number` is named by the voltage-line hint.
std::vector<std::string> format_hint_lines(FormatHint hint, int electrode_number);

}  // namespace tyx
