// How the ray tracer reads the lines of a ray set from `input_unit` (the
// input data file, channel 4, or the user's own ray data file, channel 54),
// and its format-error exit.
//
// Lines are read as text of 120 characters (cut and blank-padded); letters
// are taken from fixed columns (1-based), numbers read in free format from
// the unit or from a field of a line already read. A line that cannot be
// read, the end of the file where a line is expected, or a number that
// cannot be read all leave the pass through `ray_set_format_error`.
#pragma once

#include <string>
#include <string_view>

#include "common/fortran_format.hpp"
#include "common/session.hpp"
#include "records3d/ray_pass_records.hpp"

namespace tyx {

inline constexpr std::size_t ray_line_length = 120;

// Column c (1-based) of a line, blank beyond its end.
char line_column(std::string_view line, std::size_t c);
// Columns first..last (1-based), blank-padded.
std::string line_columns(std::string_view line, std::size_t first, std::size_t last);
// The text of a line up to its first blank, cut to `width` characters.
std::string word_of(std::string_view line, std::size_t width);
// A text cut or blank-padded to `width` characters.
std::string padded_text(std::string_view text, std::size_t width);

// The format-error exit of the tracer. While the run is being stopped
// (`run_stopped`, the rest of a set of individual rays being skipped) it
// only ends the run, without a message. Otherwise the last line read from
// `input_unit` is read again (one step back) and shown under "The following
// line in the input data file has a format error:"; when the file had
// ended, its last line is shown with a note that it ends there. The ray
// output file gets "A line in the input data file has a format error:".
[[noreturn]] void ray_set_format_error(Session& session, const RayPassState& pass, fio::IoStat status);

// A stop of the pass: `records` ('\n'-separated lines) go to the information
// box, the ray output file and the error box.
[[noreturn]] void stop_ray_pass(Session& session, std::string_view records);
// A warning, the same three ways, ending in the pause box; the pass goes on.
void warn_ray_pass(Session& session, std::string_view records);

// The next line of `input_unit` as `width` characters (cut, blank-padded);
// the format-error exit when it cannot be read.
std::string read_ray_set_line(Session& session, const RayPassState& pass, std::size_t width = ray_line_length);

// Free-format values from `input_unit` (they may run over several lines, the
// rest of the last one is ignored); the format-error exit on a failure.
template <fio::InputVariable... T>
void read_ray_set_values(Session& session, const RayPassState& pass, T&... targets) {
  const fio::IoStat status = fio::read_list(session.units.source(pass.input_unit), targets...);
  if (status != fio::IoStat::ok) ray_set_format_error(session, pass, status);
}

// Free-format values from a field of a line already read; a failure takes
// the format-error exit, which shows that line.
template <fio::InputVariable... T>
void read_field_values(Session& session, const RayPassState& pass, std::string_view field, T&... targets) {
  const fio::IoStat status = fio::read_list(field, targets...);
  if (status != fio::IoStat::ok) ray_set_format_error(session, pass, fio::IoStat::bad_value);
}

// The keyword line of a ray set: from the own ray data file once it is in
// use; else from the input data file, where an "own" line switches to the
// file named on the next line (up to its first blank, at most 80
// characters), which must exist and is opened for reading only (it is
// never created); its first line is the keyword line. A file that cannot be
// opened stops the run with the box "The program calls the file named"
// ... "but this does not exist or is in use by " ... (the box only).
std::string read_keyword_line(Session& session, RayPassState& pass);

// After Stop in a set of individual rays: the rest of the set, up to its
// "last of this set of rays" line (the first non-blank character 'l'), is
// passed over, so that the input stands after the set. A file that ends
// first ends the run quietly (the format-error exit while the run is being
// stopped). Returns the number of ray lines passed over.
int skip_rest_of_set(Session& session, const RayPassState& pass);

// "Ray tracing stopped by the user after ray N of M.": N the ray being
// traced when Stop was pressed, M the rays of its set (0: not known, as for
// previously calculated rays; the line then ends after "ray N"). A Stop in
// a later pass of a space-charge iteration names the pass as the status
// line does: "... after ray N of M in space-charge run P of L." (L the
// pass at which the iteration was to end; "in space-charge run P." when
// that is not known). The first pass (P = 0) is not named, as on the status
// line.
std::string user_stop_line(int stopped_after_ray, int stopped_set_rays, int stopped_in_pass = 0,
                           int stopped_pass_limit = ray_pass::no_iteration);

// The line that tells the information box and the ray output file (when
// open) that Stop cut the tracing short, from `stopped_after_ray`,
// `stopped_set_rays`, `stopped_in_pass` and `stopped_pass_limit` of the
// pass.
void report_user_stop(Session& session, const RayPassState& pass);

}  // namespace tyx
