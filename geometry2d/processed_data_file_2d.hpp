// The processed data file of tyx2d (unit 3): a copy, item by item, of the
// electrode section and the segment information as last read, so that a
// run can tell cheaply whether the geometry changed since the last one.
//
// From the top: an optional "spoil file" line, the geometry line
// ("cylindrical symmetry" or "planar symmetry"), the records of the
// electrode section (reflection signs, voltages, reading inaccuracy, one
// group per accepted electrode, the end marker, reference length, stretch
// line and zero-voltage flags), the records of the segment information, and
// the segment summary of the charge solution (never read back).
//
// Compare or echo. While `primary_data_unchanged` is 1 every reader reads
// its item back and compares it with what it has just read from the input
// data file; at the first difference it steps back over the lines of the
// item read so far, clears the flag and from then on writes its items, so
// that the file again mirrors the input. A line that cannot be read back
// is a difference, except where the file must be readable (the electrode
// position number, and the records after a matching end marker): that is
// the processed-data-file fault, which deletes the file and its side files
// and ends the run. Values read back are never trusted as indices: one out
// of its range is that fault too.
#pragma once

#include <string>
#include <string_view>

#include "common/session.hpp"
#include "records3d/charge_option_records.hpp"

namespace tyx::geometry2d {

inline constexpr std::string_view rotational_geometry_line = "cylindrical symmetry";
inline constexpr std::string_view planar_geometry_line = "planar symmetry";

// One item of the compare-or-echo protocol.
class ProcessedItem {
 public:
  ProcessedItem(Session& session, int& primary_data_unchanged)
      : session_(session), unchanged_(primary_data_unchanged) {}

  // True while the item is being compared (the file is still in step).
  bool comparing() const { return unchanged_ == 1; }
  // Reads the next line back; false when it cannot be read (the end of the
  // file included).
  bool read(std::string& line);
  // The item differs: steps back over the lines read for it and clears the
  // flag, so that the item and everything after it are written.
  void differ();
  // Compares: when `same` is false, differ(). Returns `same`.
  bool expect(bool same) {
    if (!same) differ();
    return same;
  }

 private:
  Session& session_;
  int& unchanged_;
  int lines_read_ = 0;
};

// The run driver's part before the electrode section: in a quick-view
// re-run the file is spoilt; then the geometry line is compared (its first
// letter with `geometry_kind`) or written.
void start_processed_data_file(Session& session, char geometry_kind, int& primary_data_unchanged);

// The processed-data-file fault: the message (error box, ray output file),
// the processed data file, binary file, Inverse matrix and Ray coordinates
// deleted, the input data file, the ray output file and an open imported
// potentials file closed; the run ends.
[[noreturn]] void processed_data_fault(Session& session, const ImportOptions& import);

// A list-directed read of a line read back; false when it does not hold the values.
template <class... T>
bool read_back(const std::string& line, T&... targets) {
  return fio::read_list(line, targets...) == fio::IoStat::ok;
}

}  // namespace tyx::geometry2d
