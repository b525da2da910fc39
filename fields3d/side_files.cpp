/*
 * Moves reals to and from numbered one-value records, with writing and reading walking the same
 * sequence. The write functions push every value through SideFileWriter::put, which keeps the
 * record counter and stops the run on failure; read_binary_file pulls the values back through a
 * checking reader fed by side_file_source. The segment, solid and charge blocks must be written in
 * that order from record 1, with finish last. The layout holds no markers, so a change on one side
 * needs the same change on the other.
 */
#include "fields3d/side_files.hpp"

#include <cmath>
#include <string>


namespace tyx {

void READWRITE_BINARY(Session& session, int unit, std::string_view mode, long long record, int& status,
                      double& value) {
  // The mode is compared in its first five characters, a shorter one as if
  // padded with blanks.
  std::string first5(mode.substr(0, 5));
  first5.resize(5, ' ');
  if (first5 == "read ") {
    double v = value;
    status = session.units.read_real(unit, record, v) == fio::IoStat::ok ? 0 : 1;
    if (status == 0) value = v;
    return;
  }
  status = session.units.write_real(unit, record, value) == fio::IoStat::ok ? 0 : 1;
}

void SideFileWriter::put(double value) {
  int status = 0;
  READWRITE_BINARY(session_, unit_, "write", next_, status, value);
  // report_failure does not return, so next_ moves on only past records that were written.
  if (status != 0) report_failure();
  ++next_;
}

void SideFileWriter::finish() {
  // A record accepted by put may still be buffered, so a full disk can show up here first.
  if (session_.units.flush(unit_) != fio::IoStat::ok) report_failure();
}

void SideFileWriter::report_failure() {
  MessageLines lines;
  CLEAR_S(lines);
  std::string name = session_.units.name(unit_);
  if (name.empty()) name = "(unit " + std::to_string(unit_) + ", which is not open)";
  write_message_everywhere(session_, lines,
                           "The program could not write to the file named\n" + name.substr(0, 80) +
                               "\nIs the disk full, or has the file been removed or made read-only?");
  STOP_MESSAGE2(session_, lines);
}

// ---- the binary file ----------------------------------------------------------

void write_segment_block(SideFileWriter& out, const SegmentTable& segments, int n,
                         const std::function<void(int)>& after_segment) {
  for (int i = 1; i <= n; ++i) {
    const SegmentRecord& s = segments[i];
    for (int j = 1; j <= SegmentTable::record_length; ++j) out.put(s(j));
    if (after_segment) after_segment(i);
  }
}

void write_solid_block(SideFileWriter& out, const SolidElectrodes& solids) {
  // The added 0.1 protects the count against truncation of a slightly low value: 3 solids are
  // stored as 3.1 and read back as 3.
  out.put(solids.count + 0.1);
  for (int k = 1; k <= solids.count; ++k)
    for (int j = 1; j <= SolidElectrodeRecord::size; ++j) out.put(solids[k](j));
}

void write_charge_block(SideFileWriter& out, const BinaryFileShape& shape, const ChargeBlock& block,
                        const std::function<void(int)>& after_voltage) {
  const UnitChargeSets& U = block.unit_charges;
  const int n = shape.segments;
  const int m = shape.voltages;
  const int no = shape.imported_charges ? shape.ordinary_segments : n;
  if (!shape.imported_charges) {
    for (int v = 1; v <= m; ++v) {
      for (int i = 1; i <= n; ++i) out.put(U(i, v));
      if (after_voltage) after_voltage(v);
    }
  } else {
    // Sets 1 to m + 1 cover just the ordinary segments; the imported ones follow once, from set m
    // + 1 alone. With n = 10, no = 8 and m = 2 that makes 3 * 8 + 2 = 26 records.
    for (int v = 1; v <= m + 1; ++v) {
      for (int i = 1; i <= no; ++i) out.put(U(i, v));
      if (after_voltage && v <= m) after_voltage(v);
    }
    for (int i = no + 1; i <= n; ++i) out.put(U(i, m + 1));
  }
  out.put(block.potential_offset);
  if (shape.imported_charges) {
    const std::vector<double>& s = block.import.import_corrections;
    // The reader expects exactly `no` values here, so a shorter list is filled up with zeros;
    // otherwise all later records would shift.
    for (int i = 1; i <= no; ++i) out.put(i <= static_cast<int>(s.size()) ? s[static_cast<std::size_t>(i - 1)] : 0.0);
    for (int v = 1; v <= m; ++v) out.put(block.import.import_voltage_flags(v) != 0 ? 1.0 : 0.0);
  }
  out.put(block.conductor_segments + 0.1);
  out.put(block.linear_charge_segments + 0.1);
  out.put(no + 0.1);
}

UntrustedReals::Source side_file_source(Session& session, int unit) {
  // The record number lives in the closure, so each new source starts at record 1. The session is
  // held by reference and must outlive the source.
  return [&session, unit, record = 1LL](double& value) mutable {
    int status = 0;
    READWRITE_BINARY(session, unit, "read ", record, status, value);
    if (status != 0) return false;
    ++record;
    return true;
  };
}

// Values go straight into the caller's tables, so a fault leaves them partly overwritten; the
// contents are complete only when ok is returned.
fio::IoStat read_binary_file(Session& session, const BinaryFileShape& shape, BinaryFileContents& c) {
  UntrustedReals in(side_file_source(session, channel::binary));
  const auto fault = fio::IoStat::end_of_file;
  const int n = shape.segments;
  const int m = shape.voltages;
  for (int i = 1; i <= n; ++i) {
    SegmentRecord& s = c.segments[i];
    for (int j = 1; j <= SegmentTable::record_length; ++j)
      if (!in.real(s(j))) return fault;
  }
  int solids = 0;
  if (!in.whole(0, SolidElectrodes::max_solids, solids)) return fault;
  c.solids.count = solids;
  for (int k = 1; k <= solids; ++k)
    for (int j = 1; j <= SolidElectrodeRecord::size; ++j)
      if (!in.real(c.solids[k](j))) return fault;
  UnitChargeSets& U = c.unit_charges;
  // The layout has to come from `shape`, because the file's own count of ordinary segments is its
  // last record.
  const int no = shape.imported_charges ? shape.ordinary_segments : n;
  if (!shape.imported_charges) {
    for (int v = 1; v <= m; ++v)
      for (int i = 1; i <= n; ++i)
        if (!in.real(U(i, v))) return fault;
  } else {
    for (int v = 1; v <= m + 1; ++v)
      for (int i = 1; i <= no; ++i)
        if (!in.real(U(i, v))) return fault;
    for (int i = no + 1; i <= n; ++i)
      if (!in.real(U(i, m + 1))) return fault;
  }
  double offset = 0.0;
  if (!in.real(offset)) return fault;
  c.charge_options.zero_charge_offset = offset;
  c.charge_options.potential_offset = offset;
  if (shape.imported_charges) {
    c.import.import_corrections.assign(static_cast<std::size_t>(no), 0.0);
    for (double& s : c.import.import_corrections)
      if (!in.real(s)) return fault;
    for (int v = 1; v <= m; ++v)
      if (!in.whole(0, 1, c.import.import_voltage_flags(v))) return fault;
  }
  if (!in.whole(0, n, c.conductor_segments)) return fault;
  if (!in.whole(0, n, c.linear_charge_segments)) return fault;
  if (!in.whole(0, n, c.import.ordinary_segments)) return fault;
  return fio::IoStat::ok;
}

}  // namespace tyx
