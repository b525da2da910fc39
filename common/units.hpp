// The channel table: files and sinks by Fortran unit number.
//
// Every file of a run stays on one fixed channel for the whole program
// (`channel` below). Sequential formatted files behave as Fortran files do:
// records are lines; a write after a read, a REWIND or a BACKSPACE ends the
// file after the record written; BACKSPACE steps back one record so that it
// can be read again. Direct-access files hold one 8-byte real per record.
//
// A unit can instead be attached to a sink (the information box on unit 2):
// every record written to it goes to the sink's function; a sink cannot be
// read.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "common/fortran_format.hpp"

namespace tyx {

// The fixed channel numbers of both programs.
namespace channel {
inline constexpr int info_box = 2;
inline constexpr int processed_data = 3;
inline constexpr int input_data = 4;
inline constexpr int ray_coordinates = 5;
inline constexpr int inverse_matrix = 6;
inline constexpr int ray_output = 7;
inline constexpr int binary = 8;
inline constexpr int palette = 9;
inline constexpr int magnetic_grid = 11;
inline constexpr int manual_dat = 12;
inline constexpr int builder_data = 16;
inline constexpr int scratch2 = 17;
inline constexpr int splash2_ini = 18;
inline constexpr int splash_ini = 19;
inline constexpr int splash3_ini = 20;
inline constexpr int imported_potentials = 21;
inline constexpr int user_points = 30;
inline constexpr int maxlines_dat = 32;
inline constexpr int own_ray_data = 54;
inline constexpr int segment_dump_2d = 90;
inline constexpr int segment_dump_3d = 99;
inline constexpr int select_file = 931;
}  // namespace channel

namespace fio {

enum class OpenStatus {
  old,      // the file must exist
  new_,     // the file must not exist; it is created
  unknown,  // opened if it exists, created if not
  replace,  // created, replacing any file of that name
  scratch,  // a nameless file deleted when closed
};

enum class Position { asis, rewind, append };
enum class Access { sequential, direct };
enum class CloseStatus { keep, del };

struct OpenOptions {
  OpenStatus status = OpenStatus::unknown;
  Position position = Position::asis;
  Access access = Access::sequential;
  int record_length = 8;  // bytes per record of a direct-access file
};

class Unit;

class Units {
 public:
  Units();
  ~Units();
  Units(const Units&) = delete;
  Units& operator=(const Units&) = delete;

  // Opens `path` on `unit`, closing (and keeping) whatever the unit held.
  // Returns bad_value when the file cannot be opened as asked (missing for
  // old, present for new_, no permission); the unit is then closed.
  IoStat open(int unit, const std::string& path, const OpenOptions& options = {});
  // True for a unit with an open file or a sink.
  bool is_open(int unit) const;
  // The path the unit was opened with ("" when closed or a sink).
  std::string name(int unit) const;
  // Closing a unit that is not open does nothing.
  void close(int unit, CloseStatus status = CloseStatus::keep);
  // Closes (and keeps) every file; sinks stay attached.
  void close_all();

  // Sequential output: writes `records` (split at '\n', each part one record;
  // "" writes one empty record). Returns bad_value when the unit is not open
  // for writing or the file system refused the data. Output is buffered: it
  // reaches the file at close, flush, a read or positioning of the unit, or
  // when the buffer fills.
  IoStat write(int unit, std::string_view records);
  // Formatted output straight into the unit's buffer (the ray output file's
  // hot path): the records of fio::write(format, values).
  IoStat write(int unit, const Format& format, const OutList& values);
  template <class... T>
  IoStat write(int unit, const Format& format, const T&... values) {
    return write(unit, format, OutList(values...));
  }

  // Sequential input: the next record without its line end (a trailing '\r'
  // is dropped). end_of_file when no record is left; bad_value for a unit
  // that is closed, a sink or a direct-access file.
  IoStat read_record(int unit, std::string& record);
  // The unit as a record source for formatted and list-directed reads. The
  // reference stays valid for the life of the table and always reads what is
  // currently open on the unit.
  RecordSource& source(int unit);
  // BACKSPACE: back to the start of the record before the current position
  // (nothing at the start of the file; after a read found the end of the
  // file, back to before that end). REWIND: back to the first record.
  IoStat backspace(int unit);
  IoStat rewind(int unit);
  // Flushes buffered output to the file system. Returns bad_value when
  // some buffered output of the unit could not be written.
  IoStat flush(int unit);

  // Direct access: record numbers start at 1; record n is the native
  // (little-endian) 8-byte real at byte offset (n-1)*record_length. Reading a
  // record beyond the end of the file is end_of_file and leaves `value`
  // unchanged; a record inside the file that was never written reads as 0.0.
  IoStat write_real(int unit, long long record, double value);
  IoStat read_real(int unit, long long record, double& value);

  // Attaches a sink to `unit`: records written to it go to `sink`, one call per
  // record. A sink replaces any file on the unit.
  void attach_sink(int unit, std::function<void(std::string_view record)> sink);
  void detach_sink(int unit);

 private:
  Unit& unit(int number);
  const Unit* find(int number) const;

  std::map<int, std::unique_ptr<Unit>> units_;
};

// INQUIRE(FILE=path, EXIST=...).
bool file_exists(const std::string& path);

}  // namespace fio
}  // namespace tyx
