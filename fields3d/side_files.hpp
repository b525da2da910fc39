// The direct-access side files of a run: the binary file (unit 8: segments,
// solid electrodes and unit charges), the Inverse matrix (unit 6: the
// factorised or inverted charge matrix) and Ray coordinates (unit 5). Each
// holds one 8-byte real per record, records numbered from 1; whole numbers
// are stored with 0.1 added and read back by truncation. The run driver
// opens the files beside the processed data file (run_file_names.hpp).
#pragma once

#include <functional>
#include <string_view>

#include "common/session.hpp"
#include "common/untrusted_reals.hpp"
#include "fields3d/charge_solution_records.hpp"
#include "geometry3d/solid_electrodes.hpp"
#include "geometry3d/segment_tables.hpp"

namespace tyx {

// Reads (mode beginning "read ") or writes (any other mode) record `record`
// of the direct-access file on `unit`. Read: status 0 and the value, or
// status 1 with `value` unchanged when the record cannot be read (beyond the
// end of the file, a read error). Write: status 0, or 1 when the record
// could not be written (the file is not open for writing, the disk is full).
void READWRITE_BINARY(Session& session, int unit, std::string_view mode, long long record, int& status,
                      double& value);

// The records of the direct-access file on `unit` one after the other from
// record 1, as the source of an untrusted reader: false from the first
// record that cannot be read.
UntrustedReals::Source side_file_source(Session& session, int unit);

// Writes a side file strictly in sequence from record 1. A record that
// cannot be written stops the run with a message naming the file, so that a
// full disk never leaves a truncated file that passes for a complete one.
class SideFileWriter {
 public:
  SideFileWriter(Session& session, int unit) : session_(session), unit_(unit) {}
  void put(double value);
  // Makes sure every record has reached the file; reports a failure.
  void finish();
  long long records_written() const { return next_ - 1; }

 private:
  [[noreturn]] void report_failure();

  Session& session_;
  int unit_;
  long long next_ = 1;
};

// ---- the binary file ----------------------------------------------------------

// The shape of the charge block, which the file itself does not record: the
// reader takes it from the segment summary of the processed data file.
struct BinaryFileShape {
  int segments = 0;           // n, final segments
  int voltages = 0;           // m
  bool imported_charges = false;
  int ordinary_segments = 0;  // n_o (n without imported charges)
};

// The segment records, 84 reals each; `after_segment(i)` runs when segment
// i has been written.
void write_segment_block(SideFileWriter& out, const SegmentTable& segments, int n,
                         const std::function<void(int)>& after_segment);
// The solid-electrode count + 0.1 and the 17 reals of each solid.
void write_solid_block(SideFileWriter& out, const SolidElectrodes& solids);
// The unit charges (plain or import form), the potential offset, the import
// potentials and flags (import form), conductor segments, the linear-charge
// segment count and the ordinary segments (each + 0.1). `after_voltage(v)`
// runs when the charges of voltage number v have been written.
struct ChargeBlock {
  const UnitChargeSets& unit_charges;
  const ImportOptions& import;  // import potentials and voltage flags
  double potential_offset;      // V
  int conductor_segments;
  int linear_charge_segments;
};
void write_charge_block(SideFileWriter& out, const BinaryFileShape& shape, const ChargeBlock& block,
                        const std::function<void(int)>& after_voltage);

// Everything a run with unchanged geometry restores from the binary file.
// The potential offset goes to both its fields of the charge options.
struct BinaryFileContents {
  SegmentTable& segments;
  SolidElectrodes& solids;
  UnitChargeSets& unit_charges;
  ImportOptions& import;
  ChargeOptions& charge_options;
  int& conductor_segments;
  int& linear_charge_segments;
};

// Reads the binary file on unit 8 from record 1 in the order it was
// written, as untrusted (common/untrusted_reals.hpp). Returns ok, or
// end_of_file at the first record that cannot be read or holds a value out
// of its range (the caller reports the fault).
fio::IoStat read_binary_file(Session& session, const BinaryFileShape& shape, BinaryFileContents& contents);

}  // namespace tyx
