// How the electrode reader reports: every message is written to the
// information box (unit 2), to the ray output file (unit 7, whatever the
// heading switch says) and into a blanked message buffer, which then goes to
// the error box (the run ends) or the warning box (reading goes on). Some
// error boxes add, below the message, the input lines it is about, read again
// after stepping unit 4 back; those lines go to the box only.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/session.hpp"

namespace tyx::reader {

// An integer right-aligned in `width` columns (Fortran Iw).
std::string int_field(long long value, int width);
// Reals in exponent form with one digit before the point (Fortran 1P,kEw.d).
std::string exp_fields(std::initializer_list<double> values, int width, int decimals);

// Error: the text (records separated by '\n') everywhere, then the error box.
[[noreturn]] void report_error(Session& session, std::string_view text);

// Error with the last `count` input lines below it in the box only: the
// heading ("Last data line is:" or "Last 2 data lines are:") on box line
// `heading_line` and the lines after it. With `lines_everywhere` (tyx2d's
// readers) the heading and the lines also follow the text in the
// information box and the ray output file.
[[noreturn]] void report_error_with_lines(Session& session, std::string_view text, int heading_line, int count,
                                          bool lines_everywhere = false);

// Warning: the text everywhere, then the warning box.
void report_warning(Session& session, std::string_view text);

// The last `count` lines read from unit 4 (first 80 characters each), read
// again after stepping back; the file position is where it was.
std::vector<std::string> last_input_lines(Session& session, int count);

// Writes `text` to the information box and, when `to_ray_output`, to the ray
// output file (units that are not open are skipped).
void write_info(Session& session, std::string_view text, bool to_ray_output);

}  // namespace tyx::reader
