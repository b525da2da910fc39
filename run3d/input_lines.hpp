// How the run driver reads the input data file (channel 4) and how it stops
// a run when a line cannot be read, when the processed data file or the
// binary file kept from an earlier run cannot be read back, or when the
// secondaries parameters are refused.
//
// Every line is read as text of the width its layout gives (A72, A79, A80,
// A120, A128), cut to that width and blank-padded to the 120-character line
// buffer (a wider field keeps its width). Letters are then taken from fixed
// columns (1-based) and numbers read from the text in free format.
//
// Every stop below fills the run driver's own message lines and ends in
// `STOP_MESSAGE2`, which unwinds the run (RunAborted); `MAINPR` closes the
// ray output file on the way out.
//
// The routines take the message lines of the run driver, so that both run
// drivers (tyx3d and tyx2d) share them (library run3d_core, on common
// only). tyx3d's driver calls them with its `Run3DState`; those overloads
// live in the run3d library.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "common/session.hpp"

namespace tyx {

struct Run3DState;

inline constexpr std::size_t line_buffer_length = 120;

// Column c (1-based) of a line, blank beyond its end.
char column(std::string_view line, std::size_t c);
// Columns first..last (1-based), blank-padded.
std::string columns(std::string_view line, std::size_t first, std::size_t last);
// The text of a line up to (not including) its first blank; the whole text
// when it holds none. A line that begins with a blank gives "".
std::string first_word(std::string_view line);
// A text cut or blank-padded to `width` characters (a fixed-length field).
std::string fixed_text(std::string_view text, std::size_t width);
// The lines of the information box that name the run's side files (the
// processed data file, the binary file, the Ray coordinates and Inverse
// matrix files), each name a fixed field of `width` characters; both run
// drivers write them.
std::string side_files_report(std::string_view processed, std::string_view binary, std::string_view ray_coordinates,
                              std::string_view inverse_matrix, std::size_t width);
// A record as read into the line buffer: cut to `width`, padded to
// max(width, 120).
std::string as_line_buffer(std::string_view record, std::size_t width);

// The two fields of a constant voltage line (both run drivers): the voltage
// in columns 1 to 20 and the text of the 40 columns after them (a comment,
// or the source voltages and factors of a derived voltage). A number that
// stands first on the line and runs on past column 20, as the data builder
// writes a voltage that needs all its digits (1.6666666666666667E+00), is
// taken whole, with the 40 columns after it as the text: cut at column 20
// it would be no number, or another one (3.333333333333333E-0 for a third).
struct VoltageLineFields {
  std::string value;
  std::string text;
};
VoltageLineFields voltage_line_fields(std::string_view line);

// The advice lines of the format-error stop: none, or the reminder of the
// ray reflection-symmetries line after magnetic field items.
enum class FormatAdvice { none, ray_symmetries };

// The format-error stop. `status` is the outcome of the failed read
// (end_of_file when the input data file ended). Shows "The following line
// in the input data file has a format error:" with the line whose read or
// decoding failed (the last line read, read again after one step back) and
// writes "A line in the input data file has a format error:" to the ray
// output file.
[[noreturn]] void FORMAT_ERROR_STOP(Session& session, MessageLines& lines, fio::IoStat status,
                                    FormatAdvice advice = FormatAdvice::none);
[[noreturn]] void FORMAT_ERROR_STOP(Session& session, Run3DState& state, fio::IoStat status,
                                    FormatAdvice advice = FormatAdvice::none);

// The same stop for a field of a line read earlier, whose value is decoded
// after the lines that follow it were read: `offending_line` is shown.
[[noreturn]] void FORMAT_ERROR_STOP(Session& session, MessageLines& lines, std::string_view offending_line);
[[noreturn]] void FORMAT_ERROR_STOP(Session& session, Run3DState& state, std::string_view offending_line);

// Reads the next line of the input data file as text of `width` into the
// line buffer; a line that cannot be read (the file has ended) takes the
// format-error stop.
std::string read_input_line(Session& session, MessageLines& lines, std::size_t width);
std::string read_input_line(Session& session, Run3DState& state, std::size_t width);

// Free-format read straight from the input data file: the values may run
// over several lines, the rest of the last line is ignored. A failure takes
// the format-error stop.
template <class Owner, fio::InputVariable... T>
void read_input_values(Session& session, Owner& owner, T&... targets) {
  const fio::IoStat status = fio::read_list(session.units.source(channel::input_data), targets...);
  if (status != fio::IoStat::ok) FORMAT_ERROR_STOP(session, owner, status);
}

// Free-format read from a line (or a field of it) already in memory; a
// failure takes the format-error stop, which shows the line last read.
template <class Owner, fio::InputVariable... T>
void read_line_values(Session& session, Owner& owner, std::string_view text, T&... targets) {
  const fio::IoStat status = fio::read_list(text, targets...);
  if (status != fio::IoStat::ok) FORMAT_ERROR_STOP(session, owner, fio::IoStat::bad_value);
}

// The processed-data-file fault: the processed data file and the three side
// files are deleted (so that the next run subdivides again), channels 4, 7
// and 21 closed, and the run ends.
[[noreturn]] void PROCESSED_FILE_FAULT(Session& session, Run3DState& state);

// The binary-file fault: the same clean-up for a value of the binary file
// that cannot be read back.
[[noreturn]] void BINARY_FILE_FAULT(Session& session, Run3DState& state);

// The clean-up of both faults with the text of a driver: `text` goes to the
// ray output file and the error box; channels 3, 5, 6 and 8 are closed with
// deletion of their files, channels 4 and 7 closed, and channel 21 when
// `imported_file_open`; the run ends.
[[noreturn]] void stop_after_file_fault(Session& session, MessageLines& lines, std::string_view text,
                                        bool imported_file_open);

// The three refusals of the secondaries parameter line.
enum class SecondariesMessage { A, B, C };
[[noreturn]] void SECONDARIES_STOP(Session& session, MessageLines& lines, SecondariesMessage message);
[[noreturn]] void SECONDARIES_STOP(Session& session, Run3DState& state, SecondariesMessage message);

// A message of the run driver that goes to the information box, to the ray
// output file and into the error box (after the message lines are blanked),
// and ends the run. `records` are '\n'-separated.
[[noreturn]] void stop_with_message(Session& session, MessageLines& lines, std::string_view records);
[[noreturn]] void stop_with_message(Session& session, Run3DState& state, std::string_view records);

// The same three ways for a warning, which ends in the pause box; the run
// goes on.
void warn_with_message(Session& session, MessageLines& lines, std::string_view records);
void warn_with_message(Session& session, Run3DState& state, std::string_view records);

// Why a request of the potentials-and-fields section evaluates nothing when
// the inaccuracy in force for its potentials and fields (`percent`) is 100
// percent or more: "Potentials and fields cannot be evaluated for the
// request", the request line without its trailing blanks, and the reason.
std::string coarse_inaccuracy_request_text(std::string_view request_line, double percent);

// The lines of the open-failure box after "The program calls the file
// named" and the file's name (its first 80 characters): "but this does
// not exist or is in use by another program", with a full stop in tyx2d,
// "or has been corrupted.", then, but for the user-points files of the
// field output, "If it exists the usual solution is to delete it." and in
// tyx2d "Or close, exit and run again.".
enum class OpenFailureText { tyx3d, tyx3d_user_points, tyx2d, tyx2d_user_points };

// The open-failure box of a file of the run, shown in the error box only;
// ends the run.
[[noreturn]] void open_failure_stop(Session& session, MessageLines& lines, std::string_view file_name,
                                    OpenFailureText text = OpenFailureText::tyx3d);
[[noreturn]] void open_failure_stop(Session& session, Run3DState& state, std::string_view file_name,
                                    OpenFailureText text = OpenFailureText::tyx3d);

}  // namespace tyx
