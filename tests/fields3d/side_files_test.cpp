#include "fields3d/side_files.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "charge_test_support.hpp"

namespace tyx {
namespace {

fio::OpenOptions direct_access() {
  fio::OpenOptions o;
  o.access = fio::Access::direct;
  o.record_length = 8;
  return o;
}

// Records written are read back exactly, in any order; a record beyond the
// end of the file reads with status 1 and leaves the value unchanged; the
// mode is compared in its first five characters.
TEST(SideFiles, ReadwriteBinaryRoundTrip) {
  test::TemporaryDirectory dir;
  test::ChargeRun r;
  Session& s = r.session;
  ASSERT_EQ(s.units.open(channel::binary, dir.file("run.yxx"), direct_access()), fio::IoStat::ok);
  const double values[] = {1.1, -2.5e-300, 3.0e300, 0.0, -0.0, 1.0 / 3.0, 84.1, std::nextafter(1.0, 2.0)};
  int status = -1;
  for (int k = 0; k < 8; ++k) {
    double v = values[k];
    READWRITE_BINARY(s, channel::binary, k % 2 == 0 ? "write" : "write ", k + 1, status, v);
    EXPECT_EQ(status, 0);
  }
  s.units.close(channel::binary);
  ASSERT_EQ(s.units.open(channel::binary, dir.file("run.yxx"), direct_access()), fio::IoStat::ok);
  for (int k = 7; k >= 0; --k) {
    double v = 99.0;
    READWRITE_BINARY(s, channel::binary, "read ", k + 1, status, v);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::memcmp(&v, &values[k], sizeof v), 0) << k;
  }
  double v = 42.0;
  READWRITE_BINARY(s, channel::binary, "read", 9, status, v);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(v, 42.0);
  // "reading" is not "read " in its first five characters: it writes.
  v = 5.5;
  READWRITE_BINARY(s, channel::binary, "reading", 9, status, v);
  EXPECT_EQ(status, 0);
  v = 0.0;
  READWRITE_BINARY(s, channel::binary, "read ", 9, status, v);
  EXPECT_EQ(v, 5.5);
}

// A side file that cannot be written (a full disk, a unit that is not open)
// stops the run with a message naming it, instead of leaving a truncated file.
TEST(SideFiles, FailedWritesAreReported) {
  {
    test::ChargeRun r;
    ASSERT_EQ(r.session.units.open(channel::binary, "/dev/full", direct_access()), fio::IoStat::ok);
    SideFileWriter out(r.session, channel::binary);
    EXPECT_THROW(
        {
          for (int k = 0; k < 100000; ++k) out.put(k + 0.5);
          out.finish();
        },
        RunAborted);
    ASSERT_EQ(r.ui.error_texts.size(), 1u);
    EXPECT_EQ(r.ui.error_texts[0],
              "The program could not write to the file named\n/dev/full\n"
              "Is the disk full, or has the file been removed or made read-only?");
  }
  {
    test::ChargeRun r;
    SideFileWriter out(r.session, channel::inverse_matrix);
    EXPECT_THROW(out.put(1.0), RunAborted);
    ASSERT_EQ(r.ui.error_texts.size(), 1u);
    EXPECT_NE(r.ui.error_texts[0].find("(unit 6, which is not open)"), std::string::npos);
  }
}

// The binary file in both forms: segments, solids, charges and the closing
// records are read back as written; a file cut short is a read fault.
TEST(SideFiles, BinaryFileRoundTripPlainAndImportForms) {
  test::TemporaryDirectory dir;
  for (const bool imported : {false, true}) {
    SCOPED_TRACE(imported);
    test::ChargeRun w;
    const int n = 7, m = 3;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= 84; ++j) w.segments[i](j) = i * 100.0 + j + 0.25;
    w.solids.count = 2;
    for (int k = 1; k <= 2; ++k)
      for (int j = 1; j <= 17; ++j) w.solids[k](j) = -k * 10.0 - j;
    for (int v = 1; v <= m + 1; ++v)
      for (int i = 1; i <= n; ++i) w.charge.unit_charges(i, v) = std::sin(i * 7.0 + v);
    w.records.import.import_corrections = {0.5, 0.0, 0.0, 0.0, -0.25};
    w.records.import.import_voltage_flags(2) = 1;
    const BinaryFileShape shape{n, m, imported, imported ? 5 : n};
    const std::string name = dir.file(imported ? "i.yxx" : "p.yxx");
    ASSERT_EQ(w.session.units.open(channel::binary, name, direct_access()), fio::IoStat::ok);
    SideFileWriter out(w.session, channel::binary);
    int segments_seen = 0, voltages_seen = 0;
    write_segment_block(out, w.segments, n, [&](int) { ++segments_seen; });
    write_solid_block(out, w.solids);
    const ChargeBlock block{w.charge.unit_charges, w.records.import, 0.75, 6, 5};
    write_charge_block(out, shape, block, [&](int) { ++voltages_seen; });
    out.finish();
    EXPECT_EQ(segments_seen, n);
    EXPECT_EQ(voltages_seen, m);
    const long long expected = 84 * n + 1 + 2 * 17 + (imported ? (m + 1) * 5 + (n - 5) : m * n) + 1 +
                               (imported ? 5 + m : 0) + 3;
    EXPECT_EQ(out.records_written(), expected);
    w.session.units.close(channel::binary);

    test::ChargeRun r;
    ASSERT_EQ(r.session.units.open(channel::binary, name, direct_access()), fio::IoStat::ok);
    int conductors = 0;
    int linear = 0;
    BinaryFileContents c{r.segments,  r.solids, r.charge.unit_charges, r.records.import, r.records.charge_options,
                         conductors, linear};
    ASSERT_EQ(read_binary_file(r.session, shape, c), fio::IoStat::ok);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(r.segments[i].v, w.segments[i].v);
    EXPECT_EQ(r.solids.count, 2);
    EXPECT_EQ(r.solids[2].v, w.solids[2].v);
    for (int v = 1; v <= m + (imported ? 1 : 0); ++v)
      for (int i = 1; i <= (imported && v <= m ? 5 : n); ++i)
        EXPECT_EQ(r.charge.unit_charges(i, v), w.charge.unit_charges(i, v)) << i << " " << v;
    EXPECT_EQ(r.records.charge_options.potential_offset, 0.75);
    EXPECT_EQ(r.records.charge_options.zero_charge_offset, 0.75);
    EXPECT_EQ(conductors, 6);
    EXPECT_EQ(linear, 5);
    EXPECT_EQ(r.records.import.ordinary_segments, imported ? 5 : n);
    if (imported) {
      ASSERT_EQ(r.records.import.import_corrections.size(), 5u);
      EXPECT_EQ(r.records.import.import_corrections[4], -0.25);
      EXPECT_EQ(r.records.import.import_voltage_flags(1), 0);
      EXPECT_EQ(r.records.import.import_voltage_flags(2), 1);
    }
    // One voltage more than the file holds: the reader meets its end.
    BinaryFileShape longer = shape;
    longer.voltages = m + 2;
    EXPECT_NE(read_binary_file(r.session, longer, c), fio::IoStat::ok);
  }
}

// The binary file is read back as untrusted: a real that is not a finite
// number within 1e30, or a count out of its table, is a fault of the file,
// like a record beyond its end.
TEST(SideFiles, BinaryFileValuesOutOfTheirRangeAreFaultsOfTheFile) {
  test::TemporaryDirectory dir;
  const int n = 2, m = 1;
  const BinaryFileShape shape{n, m, false, n};
  // 84 n segment reals, the solid count, n m charges, the offset, 3 counts.
  const long long solid_count = 84 * n + 1;
  const long long last = solid_count + n * m + 1 + 3;
  struct Damage {
    long long record;
    double value;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Record 0: the file as written, which reads back.
  const std::vector<Damage> damages{
      {0, 0.0},       {60, 1.0e306},  {18, 1.0e200}, {1, nan}, {solid_count, 1.0e200}, {solid_count, -1.1},
      {solid_count + 1, -std::numeric_limits<double>::infinity()},       {last, n + 1.1},  {last - 2, 1.0e12}};
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.record);
    test::ChargeRun w;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= 84; ++j) w.segments[i](j) = i + j * 0.5;
    w.charge.unit_charges(1, 1) = 1.0e-12;
    w.charge.unit_charges(2, 1) = -2.0e-12;
    const std::string name = dir.file("d.yxx");
    ASSERT_EQ(w.session.units.open(channel::binary, name, direct_access()), fio::IoStat::ok);
    SideFileWriter out(w.session, channel::binary);
    write_segment_block(out, w.segments, n, {});
    write_solid_block(out, w.solids);
    write_charge_block(out, shape, ChargeBlock{w.charge.unit_charges, w.records.import, 0.0, 2, 0}, {});
    out.finish();
    ASSERT_EQ(out.records_written(), last);
    if (d.record > 0) {
      int status = 0;
      double value = d.value;
      READWRITE_BINARY(w.session, channel::binary, "write", d.record, status, value);
      ASSERT_EQ(status, 0);
    }
    w.session.units.close(channel::binary);

    test::ChargeRun r;
    ASSERT_EQ(r.session.units.open(channel::binary, name, direct_access()), fio::IoStat::ok);
    int conductors = 0;
    int linear = 0;
    BinaryFileContents c{r.segments,  r.solids, r.charge.unit_charges, r.records.import, r.records.charge_options,
                         conductors, linear};
    EXPECT_EQ(read_binary_file(r.session, shape, c) == fio::IoStat::ok, d.record == 0);
    r.session.units.close(channel::binary);
  }
}

}  // namespace
}  // namespace tyx
