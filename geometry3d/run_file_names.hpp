// Names of the files of a run that are derived from, or checked against,
// the names the user gave.
//
// The three direct-access side files of a run (binary file, Inverse matrix,
// Ray coordinates) live beside the processed data file and take its name
// with the four characters from the first '.' of the file's own name (the
// part after the last '/') replaced by ".yxx", ".yyy" or ".yzz"; a name
// without a '.' gets the extension appended. Only those four characters
// change: temp.dat gives temp.yxx, my.run.dat gives my.yxx.dat, a.data gives
// a.yxxa. A '.' in a folder name never counts, so ./runs/temp.dat gives
// ./runs/temp.yxx.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/session.hpp"

namespace tyx {

inline constexpr std::string_view binary_file_extension = ".yxx";
inline constexpr std::string_view inverse_matrix_extension = ".yyy";
inline constexpr std::string_view ray_coordinates_extension = ".yzz";

// The name of a side file with the four-character `extension` beside the
// processed data file `processed_name` (trailing blanks ignored).
std::string side_file_name(std::string_view processed_name, std::string_view extension);

struct SideFileNames {
  std::string binary;           // ".yxx", unit 8
  std::string ray_coordinates;  // ".yzz", unit 5
  std::string inverse_matrix;   // ".yyy", unit 6
};

SideFileNames side_file_names(std::string_view processed_name);

// Whether two names refer to the same file: the same file on disk when both
// exist, otherwise the same absolute path after "." and ".." are resolved.
bool names_same_file(std::string_view a, std::string_view b);

// Refuses a run in which any of `output_names` is the input data file, so
// that the input is never overwritten or deleted: fills the message lines,
// writes them to the information box and shows the error box (throws
// RunAborted). Call it before any file of the run is opened for writing.
void refuse_output_over_input(Session& session, std::string_view input_data_name,
                              std::span<const std::string> output_names);

// The same for a run of the data builder's scratch.tmp: the output names
// may be neither the file run nor the data file it stands for
// (`shown_file_name`, empty when there is none).
void refuse_output_over_run_input(Session& session, std::string_view run_file_name,
                                  std::string_view shown_file_name, std::span<const std::string> output_names);

// Refuses a ray output file that is one of the run's other files (the
// processed data file or a side file): it is written again from its start.
// Call it before the ray output file is opened.
void refuse_ray_output_over_run_files(Session& session, std::string_view ray_output_name,
                                      std::span<const std::string> run_files);

// The input data file of a run is opened as an existing file: a missing one
// is never created empty.
inline constexpr fio::OpenOptions input_data_open_options{fio::OpenStatus::old};

// Whether the printing-level line, the next line of the input data file
// (not yet read), asks for the cumulative ray output file ('c' in column 3
// once the line is squeezed to its first non-blank character). The ray
// output file is opened before that line is read, so it is looked at once
// ahead; the input data file is left where it was.
bool next_line_asks_cumulative(Session& session);

}  // namespace tyx
