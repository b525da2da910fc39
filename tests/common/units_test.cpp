// The channel table: Fortran file behaviour of sequential and direct-access
// units, and sinks.
#include "common/units.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/scratch_dir.hpp"

namespace tyx::fio {
namespace {

using testing::file_text;
using testing::make_file;
using testing::ScratchDir;

// Reads from the current position until the status is no longer ok, so an error ends the list just
// as the end of the file does. The unit is then past the end, which costs a later BACKSPACE one
// extra step.
std::vector<std::string> all_records(Units& units, int unit) {
  std::vector<std::string> records;
  std::string r;
  while (units.read_record(unit, r) == IoStat::ok) records.push_back(r);
  return records;
}

TEST(UnitsOpen, StatusesAsFortranHasThem) {
  ScratchDir dir;
  const std::string path = dir.file("run.dat");
  Units units;
  // OLD on a missing file has no side effects: the unit stays closed and no file appears.
  EXPECT_EQ(units.open(3, path, {OpenStatus::old}), IoStat::bad_value);
  EXPECT_FALSE(units.is_open(3));
  EXPECT_FALSE(file_exists(path));
  EXPECT_EQ(units.open(3, path, {OpenStatus::new_}), IoStat::ok);
  EXPECT_TRUE(units.is_open(3));
  EXPECT_EQ(units.name(3), path);
  units.write(3, "first");
  units.close(3);
  EXPECT_TRUE(file_exists(path));
  // The file now exists, so NEW refuses it; the same call succeeded above.
  EXPECT_EQ(units.open(3, path, {OpenStatus::new_}), IoStat::bad_value);
  // UNKNOWN keeps an existing file; OLD opens it.
  EXPECT_EQ(units.open(3, path, {OpenStatus::unknown}), IoStat::ok);
  EXPECT_EQ(all_records(units, 3), std::vector<std::string>{"first"});
  // Unit 3 is still open on this file and stands at its end. Unit 4 has a position of its own and
  // starts at the first record.
  EXPECT_EQ(units.open(4, path, {OpenStatus::old}), IoStat::ok);
  EXPECT_EQ(all_records(units, 4), std::vector<std::string>{"first"});
  // REPLACE empties it.
  EXPECT_EQ(units.open(4, path, {OpenStatus::replace}), IoStat::ok);
  // Unit 4 was still connected when it was opened again, so a second open has to give up the
  // earlier connection.
  EXPECT_TRUE(all_records(units, 4).empty());
  // A directory is not a file.
  EXPECT_EQ(units.open(5, dir.path.string(), {OpenStatus::old}), IoStat::bad_value);
  EXPECT_EQ(units.open(5, "", {OpenStatus::unknown}), IoStat::bad_value);
}

TEST(UnitsOpen, ScratchFileHasNoNameAndCanBeReadBack) {
  Units units;
  // A scratch unit takes no notice of the path, so no file of that name may appear in the working
  // directory.
  ASSERT_EQ(units.open(17, "ignored", {OpenStatus::scratch}), IoStat::ok);
  EXPECT_EQ(units.name(17), "");
  EXPECT_FALSE(file_exists("ignored"));
  units.write(17, "a\nb");
  // After a write the unit stands behind the last record; without the rewind nothing would be
  // read.
  units.rewind(17);
  EXPECT_EQ(all_records(units, 17), (std::vector<std::string>{"a", "b"}));
}

TEST(UnitsOpen, CloseKeepsOrDeletes) {
  ScratchDir dir;
  Units units;
  units.open(3, dir.file("a.dat"), {OpenStatus::replace});
  // Opening creates the file, so its absence after the close is due to the delete status.
  units.open(8, dir.file("a.yxx"), {OpenStatus::replace, Position::asis, Access::direct});
  units.write(3, "x");
  units.close(3, CloseStatus::keep);
  units.close(8, CloseStatus::del);
  units.close(8, CloseStatus::del);  // a closed unit: nothing happens
  EXPECT_EQ(file_text(dir.file("a.dat")), "x\n");
  EXPECT_FALSE(file_exists(dir.file("a.yxx")));
  EXPECT_FALSE(units.is_open(3));
  EXPECT_EQ(units.name(3), "");
}

TEST(SequentialUnit, WriteAfterRewindEndsTheFile) {
  ScratchDir dir;
  const std::string path = dir.file("processed.dat");
  make_file(path, "line 1\nline 2\nline 3\n");
  Units units;
  units.open(3, path, {OpenStatus::unknown});
  std::string r;
  units.read_record(3, r);
  units.read_record(3, r);
  // The record written after this becomes the last one of the file. The new text is shorter than
  // the old, so the file must also be cut, or parts of the old lines would follow it.
  units.rewind(3);
  EXPECT_EQ(units.write(3, "spoil file"), IoStat::ok);
  units.close(3);
  EXPECT_EQ(file_text(path), "spoil file\n");
}

TEST(SequentialUnit, WriteAfterReadOrBackspaceEndsTheFileAfterTheRecordWritten) {
  ScratchDir dir;
  const std::string path = dir.file("f.txt");
  make_file(path, "one\ntwo\nthree\nfour\n");
  Units units;
  units.open(4, path, {OpenStatus::old});
  std::string r;
  units.read_record(4, r);
  // The unit stands after "one", so this record replaces "two" and drops "three" and "four" as
  // well.
  units.write(4, "new two");
  // No end of file has been met yet, so two steps are enough to pass "new two" and "one" and reach
  // the start.
  units.backspace(4);
  units.backspace(4);
  EXPECT_EQ(all_records(units, 4), (std::vector<std::string>{"one", "new two"}));
  units.backspace(4);  // back before the end of the file
  units.backspace(4);  // and before "new two"
  // The position is now between the two records, so "new two" is cut off and the file ends after
  // "last".
  units.write(4, "last");
  units.close(4);
  EXPECT_EQ(file_text(path), "one\nlast\n");
}

TEST(SequentialUnit, BackspaceStepsBackOneRecordAtATime) {
  ScratchDir dir;
  const std::string path = dir.file("in.dat");
  make_file(path, "a\r\n\nccc\nlast without line end");
  Units units;
  units.open(4, path, {OpenStatus::old});
  EXPECT_EQ(units.backspace(4), IoStat::ok);  // at the start: nothing
  std::string r;
  units.read_record(4, r);
  EXPECT_EQ(r, "a");
  // This reads the empty second line, which is a record like the others.
  units.read_record(4, r);
  units.read_record(4, r);
  EXPECT_EQ(r, "ccc");
  // From behind "ccc" one step goes before "ccc" and the next before the empty line, which is
  // therefore read again.
  units.backspace(4);
  units.backspace(4);
  units.read_record(4, r);
  EXPECT_EQ(r, "");
  units.read_record(4, r);
  EXPECT_EQ(r, "ccc");
  units.read_record(4, r);
  EXPECT_EQ(r, "last without line end");
  EXPECT_EQ(units.read_record(4, r), IoStat::end_of_file);
  // As gfortran: the first BACKSPACE after the end was found steps back over
  // that end only, the next one over the last record.
  units.backspace(4);
  EXPECT_EQ(units.read_record(4, r), IoStat::end_of_file);
  // The failed read above found the end once more, so again one step is spent on the end and the
  // second goes before the last record.
  units.backspace(4);
  units.backspace(4);
  units.read_record(4, r);
  EXPECT_EQ(r, "last without line end");
}

TEST(SequentialUnit, LongRecordsAcrossBuffers) {
  ScratchDir dir;
  const std::string path = dir.file("long.txt");
  // The lengths differ, so a record that is cut or joined at a buffer edge cannot pass for the
  // other one.
  const std::string a(100000, 'a'), b(70000, 'b');
  Units units;
  units.open(7, path, {OpenStatus::replace});
  units.write(7, a);
  units.write(7, b);
  units.rewind(7);
  EXPECT_EQ(all_records(units, 7), (std::vector<std::string>{a, b}));
  // The three steps go over the end, then 70000 characters back to the start of b, then 100000 to
  // the start of a. The search for a line end must work across buffers in that direction too.
  units.backspace(7);
  units.backspace(7);
  units.backspace(7);
  std::string r;
  units.read_record(7, r);
  EXPECT_EQ(r, a);
}

TEST(SequentialUnit, AppendAddsRecordsAtTheEnd) {
  ScratchDir dir;
  const std::string path = dir.file("ray.txt");
  make_file(path, "old run\n");
  const std::string cut = dir.file("cut.txt");
  make_file(cut, "no line end");
  Units units;
  units.open(7, path, {OpenStatus::unknown, Position::append});
  units.write(7, Format("('Ray number',I4)"), 1);
  units.open(8, cut, {OpenStatus::old, Position::append});
  // The missing line end has to be written first, or the file would hold "no line endappended".
  units.write(8, "appended");
  units.close_all();
  EXPECT_EQ(file_text(path), "old run\nRay number   1\n");
  // A last line without its line end stays a record of its own.
  EXPECT_EQ(file_text(cut), "no line end\nappended\n");
}

TEST(SequentialUnit, ManyRecordsAreBufferedAndFlushed) {
  ScratchDir dir;
  const std::string path = dir.file("ray.txt");
  static const Format point("(1P,6E14.6)");
  Units units;
  units.open(7, path, {OpenStatus::replace});
  for (int i = 0; i < 5000; ++i) units.write(7, point, i, 1.0, 2.0, 3.0, 4.0, 5.0);
  // The file is read while the unit is still open, so the buffered records must reach it first.
  units.flush(7);
  const std::string text = file_text(path);
  // A line has six fields of 14 columns and a line end: 6 * 14 + 1 = 85.
  EXPECT_EQ(text.size(), 5000u * 85u);
  EXPECT_EQ(text.substr(0, 85), "  0.000000E+00  1.000000E+00  2.000000E+00  3.000000E+00  4.000000E+00  5.000000E+00\n");
  units.rewind(7);
  EXPECT_EQ(all_records(units, 7).size(), 5000u);
}

TEST(SequentialUnit, ListDirectedReadThroughTheUnitThenBackspaceShowsTheLine) {
  ScratchDir dir;
  const std::string path = dir.file("input.dat");
  make_file(path, "title\n1.0 2.0\n3.0  =three values\nnext\n 4  x  =bad\n");
  Units units;
  units.open(4, path, {OpenStatus::old});
  std::string title;
  units.read_record(4, title);
  double a = 0, b = 0, c = 0;
  // a and b come from one record and c from the next. What follows c on its record is dropped, so
  // the next read starts at "next".
  EXPECT_EQ(read_list(units.source(4), a, b, c), IoStat::ok);
  EXPECT_EQ(c, 3.0);
  std::string r;
  units.read_record(4, r);
  EXPECT_EQ(r, "next");
  int n = 0, m = 0;
  // n takes the 4 and m fails on the x. The failed read has still used up its record, so a single
  // BACKSPACE returns to it.
  EXPECT_EQ(read_list(units.source(4), n, m), IoStat::bad_value);
  // The format-error report steps back and shows the line that failed.
  units.backspace(4);
  units.read_record(4, r);
  EXPECT_EQ(r, " 4  x  =bad");
}

TEST(SequentialUnit, ASecondUnitOnTheSameFileSeesWhatWasWritten) {
  ScratchDir dir;
  const std::string path = dir.file("scratch.tmp");
  Units units;
  units.open(16, path, {OpenStatus::replace});
  units.write(16, "written on 16");
  // Unit 16 is neither flushed nor closed here, so its buffered record has to be in the file by
  // the time unit 17 reads.
  units.open(17, path, {OpenStatus::old});
  std::string r;
  EXPECT_EQ(units.read_record(17, r), IoStat::ok);
  EXPECT_EQ(r, "written on 16");
}

TEST(SequentialUnit, UnitsThatCannotBeUsedSayWhy) {
  Units units;
  std::string r;
  EXPECT_EQ(units.write(40, "x"), IoStat::bad_value);
  EXPECT_EQ(units.read_record(40, r), IoStat::bad_value);
  EXPECT_EQ(units.backspace(40), IoStat::bad_value);
  double v = 0;
  EXPECT_EQ(units.read_real(40, 1, v), IoStat::bad_value);
  int n = 0;
  // Asking for the source of a closed unit is allowed; the error comes from the read, as a status.
  // Nothing opens the unit on the way.
  EXPECT_EQ(read_list(units.source(40), n), IoStat::bad_value);
  EXPECT_FALSE(units.is_open(40));
}

TEST(DirectUnit, OneLittleEndianRealPerRecord) {
  ScratchDir dir;
  const std::string path = dir.file("run.yxx");
  Units units;
  units.open(8, path, {OpenStatus::unknown, Position::asis, Access::direct});
  // Records are numbered from 1 and take eight bytes, so record r starts at byte 8 * (r - 1). They
  // may be written in any order, and 0 is refused.
  EXPECT_EQ(units.write_real(8, 2, 4.1), IoStat::ok);
  EXPECT_EQ(units.write_real(8, 1, -1.5), IoStat::ok);
  EXPECT_EQ(units.write_real(8, 4, 1e300), IoStat::ok);
  EXPECT_EQ(units.write_real(8, 0, 1.0), IoStat::bad_value);
  double v = 7;
  EXPECT_EQ(units.read_real(8, 2, v), IoStat::ok);
  EXPECT_EQ(v, 4.1);
  EXPECT_EQ(units.read_real(8, 3, v), IoStat::ok);  // never written: a hole reads as zero
  EXPECT_EQ(v, 0.0);
  // The marker is set again because the hole stored a zero. It shows that a read past the end
  // leaves the target alone.
  v = 7;
  EXPECT_EQ(units.read_real(8, 5, v), IoStat::end_of_file);
  EXPECT_EQ(v, 7.0);
  units.close(8);
  const std::string bytes = file_text(path);
  // The highest record written is 4, so the size is 4 * 8 bytes: there are no marks between
  // records, and the failed read of record 5 did not extend the file.
  ASSERT_EQ(bytes.size(), 32u);
  double first = 0;
  // The bytes are copied in the order of the machine, so this check holds on a little-endian host.
  std::memcpy(&first, bytes.data(), 8);
  EXPECT_EQ(first, -1.5);
  EXPECT_EQ(static_cast<unsigned char>(bytes[7]), 0xBF);  // little-endian: the sign byte last
}

TEST(DirectUnit, LargeFilesReadBackInAnyOrder) {
  ScratchDir dir;
  const std::string path = dir.file("run.yyy");
  Units units;
  units.open(6, path, {OpenStatus::replace, Position::asis, Access::direct});
  const long long n = 30000;
  for (long long r = 1; r <= n; ++r) units.write_real(6, r, static_cast<double>(r) + 0.1);
  double v = 0;
  bool all = true;
  // The expected value is computed with the same sum as the one written, so exact comparison is
  // right. Going backwards in steps of 7 reads against the order of writing, and the first failure
  // ends the reads, though not the loop.
  for (long long r = n; r >= 1; r -= 7) all = all && units.read_real(6, r, v) == IoStat::ok && v == r + 0.1;
  EXPECT_TRUE(all);
  // A record rewritten after it was read comes back with its new value.
  units.read_real(6, 100, v);
  // The earlier read may have left this record in a buffer, which must not hide the new value.
  units.write_real(6, 100, -5.0);
  units.read_real(6, 100, v);
  EXPECT_EQ(v, -5.0);
  units.close(6);
  // A second table has no buffers in common with the first, so what it reads must have reached the
  // file.
  Units again;
  again.open(6, path, {OpenStatus::old, Position::asis, Access::direct});
  EXPECT_EQ(again.read_real(6, 100, v), IoStat::ok);
  EXPECT_EQ(v, -5.0);
  EXPECT_EQ(again.read_real(6, n, v), IoStat::ok);
  EXPECT_EQ(v, n + 0.1);
  EXPECT_EQ(again.read_real(6, n + 1, v), IoStat::end_of_file);
}

TEST(SinkUnit, OneCallPerRecord) {
  Units units;
  std::vector<std::string> shown;
  units.attach_sink(channel::info_box, [&](std::string_view r) { shown.emplace_back(r); });
  EXPECT_TRUE(units.is_open(channel::info_box));
  EXPECT_EQ(units.name(channel::info_box), "");
  units.write(channel::info_box, "first\nsecond");
  units.write(channel::info_box, Format("(' Number of segments',I6/)"), 12);
  // The final slash ends the record with the number and leaves an empty one, so the second write
  // makes two calls.
  EXPECT_EQ(shown, (std::vector<std::string>{"first", "second", " Number of segments    12", ""}));
  std::string r;
  EXPECT_EQ(units.read_record(channel::info_box, r), IoStat::bad_value);
  units.detach_sink(channel::info_box);
  EXPECT_FALSE(units.is_open(channel::info_box));
  EXPECT_EQ(units.write(channel::info_box, "lost"), IoStat::bad_value);
  // The write after the detach was refused, so the count stays at four.
  EXPECT_EQ(shown.size(), 4u);
}

TEST(SinkUnit, AFileOpenedOnTheUnitReplacesTheSink) {
  ScratchDir dir;
  Units units;
  int calls = 0;
  units.attach_sink(2, [&](std::string_view) { ++calls; });
  units.open(2, dir.file("box.txt"), {OpenStatus::replace});
  units.write(2, "to the file");
  units.close(2);
  // The text went to the file alone: opening it disconnected the sink.
  EXPECT_EQ(calls, 0);
  units.attach_sink(2, [&](std::string_view) { ++calls; });
  units.close_all();  // closes files only
  units.write(2, "shown");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(file_text(dir.file("box.txt")), "to the file\n");
}

}  // namespace
}  // namespace tyx::fio
