/*
 * Derives the side file names from the processed data file's name and stops a run whose output
 * names collide with its other files. Trailing blanks are dropped before a name is changed,
 * compared or shown. The refusal routines rest on names_same_file, which compares files on disk
 * where it can and resolved paths otherwise; on a match they fill the message lines and hand them
 * to STOP_MESSAGE2. The look-ahead for the cumulative file stands apart: it reads one record of
 * the input data unit and steps back.
 */
#include "geometry3d/run_file_names.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/message_lines.hpp"

namespace tyx {

namespace {

// Strips blanks but not tabs. An all-blank name gives an empty view; the result points into the
// caller's characters and lasts no longer than they do.
std::string_view trim_right(std::string_view s) {
  const auto last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : s.substr(0, last + 1);
}

// Made absolute first: a relative path none of whose parts exists would
// otherwise stay relative, while "./name" became absolute through ".".
std::filesystem::path absolute_normal(const std::filesystem::path& p) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(p, error).lexically_normal();
  // Resolves links in the part of the path that exists and normalises the rest, so a file not yet
  // written can still be compared.
  std::filesystem::path full = std::filesystem::weakly_canonical(absolute, error);
  if (error) full = absolute;
  return full;
}

}  // namespace

std::string side_file_name(std::string_view processed_name, std::string_view extension) {
  std::string name(trim_right(processed_name));
  const std::size_t slash = name.rfind('/');
  const std::size_t own_start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t point = name.find('.', own_start);
  const std::size_t at = point == std::string::npos ? name.size() : point;
  // The four characters from `at` are replaced; a shorter rest is covered.
  const std::size_t replaced = std::min(extension.size(), name.size() - at);
  // For a.b the point is at 1 with two characters left, so two are replaced and the result is
  // a.yxx; without a point nothing is replaced and the extension is appended.
  name.replace(at, replaced, extension);
  return name;
}

SideFileNames side_file_names(std::string_view processed_name) {
  // The order follows the fields of SideFileNames, not that of the extension constants; all three
  // are strings, so a swap would still compile.
  return {side_file_name(processed_name, binary_file_extension),
          side_file_name(processed_name, ray_coordinates_extension),
          side_file_name(processed_name, inverse_matrix_extension)};
}

bool names_same_file(std::string_view a, std::string_view b) {
  const std::filesystem::path pa{std::string(trim_right(a))};
  const std::filesystem::path pb{std::string(trim_right(b))};
  // A blank name matches nothing, not even another blank one, so an output left unnamed is not
  // refused.
  if (pa.empty() || pb.empty()) return false;
  std::error_code error;
  // Identity on disk also catches two names joined by a hard link, which have different paths. If
  // the query fails, the paths decide.
  if (std::filesystem::exists(pa, error) && std::filesystem::exists(pb, error)) {
    const bool same = std::filesystem::equivalent(pa, pb, error);
    if (!error) return same;
  }
  return absolute_normal(pa) == absolute_normal(pb);
}

void refuse_output_over_input(Session& session, std::string_view input_data_name,
                              std::span<const std::string> output_names) {
  for (const std::string& output : output_names) {
    if (!names_same_file(output, input_data_name)) continue;
    MessageLines lines;
    CLEAR_S(lines);
    write_message_everywhere(session, lines,
                             "The output file named\n" + std::string(trim_right(output)) +
                                 "\nis the input data file itself, which would be overwritten or deleted."
                                 "\nPlease give the output files names of their own.");
    STOP_MESSAGE2(session, lines);
  }
}

void refuse_output_over_run_input(Session& session, std::string_view run_file_name,
                                  std::string_view shown_file_name, std::span<const std::string> output_names) {
  refuse_output_over_input(session, run_file_name, output_names);
  if (!trim_right(shown_file_name).empty()) refuse_output_over_input(session, shown_file_name, output_names);
}

void refuse_ray_output_over_run_files(Session& session, std::string_view ray_output_name,
                                      std::span<const std::string> run_files) {
  for (const std::string& other : run_files) {
    if (!names_same_file(ray_output_name, other)) continue;
    MessageLines lines;
    CLEAR_S(lines);
    write_message_everywhere(session, lines,
                             "The ray output file named\n" + std::string(trim_right(ray_output_name)) +
                                 "\nis also one of the processed data files of the run.\n"
                                 "Please give the ray output file a name of its own.");
    STOP_MESSAGE2(session, lines);
  }
}

bool next_line_asks_cumulative(Session& session) {
  std::string record;
  const fio::IoStat status = session.units.read_record(channel::input_data, record);
  // Steps back before the status is tested, so the failing path does it too.
  session.units.backspace(channel::input_data);
  if (status != fio::IoStat::ok) return false;
  // The line as the printing-level reader sees it: its first 72 columns,
  // squeezed to the first non-blank character.
  const std::string_view line = std::string_view(record).substr(0, std::min<std::size_t>(record.size(), 72));
  const std::size_t first = line.find_first_not_of(' ');
  // With "  1 c" first is 2 and column index 4 holds the c, giving true; "10 c" has a blank at
  // index 2 and gives false.
  return first != std::string_view::npos && first + 2 < line.size() && line[first + 2] == 'c';
}

}  // namespace tyx
