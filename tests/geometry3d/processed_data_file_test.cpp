/*
 * Checks the text that goes into and comes out of a run's processed data file, against a stored
 * fixture and against literal lines. A RunFile opens a scratch file on the processed_data channel;
 * a test then writes through the session and compares the text once the unit is closed, or puts
 * known text in place and lets the reading routines walk through it. The unit's file position is
 * state that the calls share, so the order of positioning, reading and writing matters.
 */
#include "geometry3d/processed_data_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "geometry_test_support.hpp"

namespace tyx {
namespace {

using testing::file_text;
using testing::RecordedSession;
using testing::make_file;
using testing::kProcfileFixtures;

// Member order matters: session refers into recorded and processed needs dir, so both come after
// what they use. The constructor body runs last, when the path is known, and leaves the unit open
// for the test.
struct RunFile {
  testing::ScratchDir dir;
  RecordedSession recorded;
  Session& session = recorded.session;
  std::string processed = dir.file("run.dat");

  RunFile() { open(); }
  void open() { EXPECT_EQ(session.units.open(channel::processed_data, processed), fio::IoStat::ok); }
  // Closes the unit first, so that buffered records are in the file when it is read. A test that
  // goes on with the file calls open() again, as the round-trip test does.
  std::string contents() {
    session.units.close(channel::processed_data);
    return file_text(processed);
  }
  void holds(const std::string& text) {
    session.units.close(channel::processed_data);
    make_file(processed, text);
    open();
  }
};

// Lines first..last (1-based) of a text, each with its line end.
std::string lines_of(const std::string& text, int first, int last) {
  std::string out;
  int number = 1;
  std::size_t at = 0;
  while (at < text.size() && number <= last) {
    // The line end counts as part of the line, hence the + 1 in the length and in the next start.
    // For a, b, c on three lines with first = 2 and last = 3, the pass at 0 copies nothing and the
    // passes at 2 and 4 copy two characters each.
    const std::size_t end = text.find('\n', at);
    if (number >= first) out += text.substr(at, end - at + 1);
    at = end + 1;
    ++number;
  }
  return out;
}

// The fixture: 6 copied lines, the marker, 3 header lines, 49 record lines,
// 4 trailer lines, 12 summary lines.
constexpr int kMarker = 7;
// Follows from the counts above: header 8 to 10, records 11 to 59, trailer 60 to 63, summary 64 to
// 75. One more record line in the fixture shifts these three constants by one.
constexpr int kTrailerFirst = 60;
constexpr int kSummaryFirst = 64;
constexpr int kSummaryLast = 75;

TEST(ProcessedDataFile, InputDataIsCopiedFromItsFifthLineToTheSegmentTerminator) {
  RunFile run;
  const std::string input = run.dir.file("input.dat");
  std::filesystem::copy_file(kProcfileFixtures + "multi_electrode_input.dat", input);
  ASSERT_EQ(run.session.units.open(channel::input_data, input), fio::IoStat::ok);
  // copy_input_data has to start the file afresh: this record left at the front would break the
  // comparison below.
  run.session.units.write(channel::processed_data, "an older file that must go");
  copy_input_data(run.session);
  const std::string fixture = file_text(kProcfileFixtures + "multi_electrode.prc");
  EXPECT_EQ(run.contents(), lines_of(fixture, 1, kMarker));
}

TEST(ProcessedDataFile, LongInputLinesAreCopiedInTheirFirst79Characters) {
  RunFile run;
  const std::string input = run.dir.file("input.dat");
  // "tri" and 76 dashes fill columns 1 to 79, so the tail is dropped. The terminator line has 36
  // characters and is padded with 43 blanks to the same 79. It is recognised by its beginning
  // although more text follows, and "rays" after it is not copied.
  const std::string long_line = "tri" + std::string(76, '-') + "beyond column 79";
  testing::make_file(input, "1\n2\n3\n4\n" + long_line + "\nend of segment information, and more\nrays\n");
  ASSERT_EQ(run.session.units.open(channel::input_data, input), fio::IoStat::ok);
  copy_input_data(run.session);
  EXPECT_EQ(run.contents(), long_line.substr(0, 79) + "\n" + std::string("end of segment information, and more").append(43, ' ') +
                                "\nend of copy of input data file, start of processed data\n");
}

TEST(ProcessedDataFile, InputWithoutSegmentTerminatorIsRefused) {
  // The first text has a fifth line but no terminator; the second ends before its fifth line. A
  // new RunFile per text keeps the error count at one.
  for (const char* text : {"1\n2\n3\n4\nsph\nend of data\n", "1\n2\n"}) {
    RunFile run;
    const std::string input = run.dir.file("input.dat");
    make_file(input, text);
    ASSERT_EQ(run.session.units.open(channel::input_data, input), fio::IoStat::ok);
    EXPECT_THROW(copy_input_data(run.session), RunAborted);
    ASSERT_EQ(run.recorded.ui.errors.size(), 1u);
    EXPECT_EQ(run.recorded.ui.error_text(0),
              "Program cannot find a line that starts with:\n"
              "\"end of segment information\"\n"
              "Search for \"segment information...\" in the Help menu.");
  }
}

TEST(ProcessedDataFile, MarkerPositionsTheFileAtTheElectrodeHeader) {
  RunFile run;
  run.holds(file_text(kProcfileFixtures + "multi_electrode.prc"));
  ASSERT_EQ(position_after_marker(run.session), fio::IoStat::ok);
  std::string line;
  ASSERT_EQ(run.session.units.read_record(channel::processed_data, line), fio::IoStat::ok);
  EXPECT_EQ(line, "  1  0 -1  0   =reflection symmetries");
  run.holds("spoil file\n");
  EXPECT_EQ(position_after_marker(run.session), fio::IoStat::end_of_file);
}

TEST(ProcessedDataFile, SpoilingLeavesTheSingleLine) {
  RunFile run;
  run.holds(file_text(kProcfileFixtures + "multi_electrode.prc"));
  // Moves into the middle of the file first: spoiling has to discard the text before the position
  // as well as the text after it.
  position_after_marker(run.session);
  spoil_processed_data_file(run.session);
  EXPECT_EQ(run.contents(), "spoil file\n");
}

TEST(ProcessedDataFile, HeaderAndTrailerLayouts) {
  RunFile run;
  ElectrodeHeaderEcho header;
  header.plane_codes = {1, 0, -1, 0};
  header.number_of_voltages = 3;
  header.time_dependence = 's';
  header.consistency_error = 1e-3;
  header.max_aspect_ratio = 20.0;
  write_electrode_header(run.session, header);
  // General reference length, stretched flag, inscribing flag. The length is written with four
  // decimals, 12.3456 as 1.2346E+01, which is why fixture_summary holds 12.346.
  write_segments_trailer(run.session, {12.3456, 1, 0});
  // The header object is reused, so the 3 voltages, 's' and 1e-3 carry over into the second block.
  header.six_fold_letter = 'H';
  header.plane_codes = {-1, 1, 0, 1};
  header.allow_outside = 1;
  header.max_aspect_ratio = -7.5;
  write_electrode_header(run.session, header);
  write_segments_trailer(run.session, {0.5, 0, 1});
  const std::string fixture = file_text(kProcfileFixtures + "multi_electrode.prc");
  EXPECT_EQ(run.contents(), lines_of(fixture, kMarker + 1, kMarker + 3) +
                                lines_of(fixture, kTrailerFirst, kTrailerFirst + 3) +
                                " -1  1  0  1 H =reflection symmetries\n"
                                "   3 s  =number of voltages, time dependence\n"
                                "  1.00E-03 -7.50E+00  1 =max fract inacc for reading lengths,"
                                " max ratio of sides, allow outside zs\n"
                                "end of segments\n"
                                "  5.0000E-01 =general reference length\n"
                                "no, no segments have been stretched\n"
                                "yes, at least 1 inscribing correction\n");
}

// Used both to write the fixture's summary lines and to check what is read from them. The values
// agree among themselves: 30 ordinary and 3 selected segments make 33, and there is one
// zero-voltage flag for each of the 3 voltages.
SegmentSummary fixture_summary() {
  SegmentSummary s;
  s.plane_codes = {1, 0, -1, 0};
  s.relative_inaccuracy = 1e-3;
  s.zero_total_charge = 'y';
  s.improve_inverse = 'i';
  s.import_choice = 'q';
  s.keep_matrix = 'x';
  s.dielectric_inaccuracy = 1e-3;
  s.ordinary_segments = 30;
  s.selected_segments = 3;
  s.import_scale = 0.25;
  s.import_file_name = "charges.dat";
  s.number_of_segments = 33;
  s.general_reference_length = 12.346;
  s.electrodes_stretched = 1;
  s.inscribing_used = 0;
  s.number_of_voltages = 3;
  s.time_dependence = 's';
  s.zero_voltage_flags = {0, 1, 0};
  return s;
}

// A field takes part only if it is named here; dielectric_inaccuracy is not. The doubles match
// after a trip through text because the tests choose values that the written digits hold in full.
void expect_same_summary(const SegmentSummary& a, const SegmentSummary& b) {
  EXPECT_EQ(a.plane_codes, b.plane_codes);
  EXPECT_EQ(a.six_fold_code, b.six_fold_code);
  EXPECT_DOUBLE_EQ(a.relative_inaccuracy, b.relative_inaccuracy);
  EXPECT_EQ(a.zero_total_charge, b.zero_total_charge);
  EXPECT_EQ(a.improve_inverse, b.improve_inverse);
  EXPECT_EQ(a.import_choice, b.import_choice);
  EXPECT_EQ(a.keep_matrix, b.keep_matrix);
  EXPECT_EQ(a.ordinary_segments, b.ordinary_segments);
  EXPECT_EQ(a.selected_segments, b.selected_segments);
  EXPECT_DOUBLE_EQ(a.import_scale, b.import_scale);
  EXPECT_EQ(a.import_file_name, b.import_file_name);
  EXPECT_EQ(a.number_of_segments, b.number_of_segments);
  EXPECT_DOUBLE_EQ(a.general_reference_length, b.general_reference_length);
  EXPECT_EQ(a.electrodes_stretched, b.electrodes_stretched);
  EXPECT_EQ(a.inscribing_used, b.inscribing_used);
  EXPECT_EQ(a.number_of_voltages, b.number_of_voltages);
  EXPECT_EQ(a.time_dependence, b.time_dependence);
  EXPECT_EQ(a.zero_voltage_flags, b.zero_voltage_flags);
}

TEST(ProcessedDataFile, SummaryIsWrittenInItsLayout) {
  RunFile run;
  const SegmentSummary summary = fixture_summary();
  write_summary_head(run.session, summary);
  write_summary_middle(run.session, summary);
  write_summary_flags(run.session, summary);
  const std::string fixture = file_text(kProcfileFixtures + "multi_electrode.prc");
  EXPECT_EQ(run.contents(), lines_of(fixture, kSummaryFirst, kSummaryLast));
}

TEST(ProcessedDataFile, SummaryIsFoundAfterTheTrailerAndReadBack) {
  RunFile run;
  run.holds(file_text(kProcfileFixtures + "multi_electrode.prc"));
  // Reading starts right after the marker, so read_segment_summary has to pass over header,
  // records and trailer itself.
  ASSERT_EQ(position_after_marker(run.session), fio::IoStat::ok);
  SegmentSummary read;
  ASSERT_EQ(read_segment_summary(run.session, read), fio::IoStat::ok);
  expect_same_summary(read, fixture_summary());
}

TEST(ProcessedDataFile, SummaryRoundTripsWithoutImportsAndWithSixFoldSymmetry) {
  // The sign selects letter and wording: -6 gives h and anti-symmetry, 6 gives H and symmetry.
  // Fields not set below keep their defaults and must read back as such.
  for (int six_fold : {-6, 6}) {
    RunFile run;
    SegmentSummary summary;
    summary.plane_codes = {0, 0, 1, 0};
    summary.six_fold_code = six_fold;
    summary.relative_inaccuracy = 2.5e-4;
    summary.zero_total_charge = 'n';
    summary.number_of_segments = 1234;
    summary.general_reference_length = 3.5;
    summary.number_of_voltages = 2;
    summary.time_dependence = 'n';
    summary.zero_voltage_flags = {1, 1};
    run.session.units.write(channel::processed_data, "end of segments");
    write_summary_head(run.session, summary);
    write_summary_middle(run.session, summary);
    write_summary_flags(run.session, summary);
    const std::string text = run.contents();
    EXPECT_EQ(lines_of(text, 2, 3),
              six_fold < 0 ? "  0  0  1  0 h =reflection symms, forced 6-fold anti-symmetry\n"
                             "  2.5000E-04  n      1.00E-03 =inacc of charges" + std::string(37, ' ') + "\n"
                           : "  0  0  1  0 H =reflection symms, forced 6-fold symmetry\n"
                             "  2.5000E-04  n      1.00E-03 =inacc of charges" + std::string(37, ' ') + "\n");
    run.open();
    SegmentSummary read;
    ASSERT_EQ(read_segment_summary(run.session, read), fio::IoStat::ok);
    expect_same_summary(read, summary);
  }
}

TEST(ProcessedDataFile, IncompleteSummaryIsReportedAsEndOfFile) {
  RunFile run;
  const std::string fixture = file_text(kProcfileFixtures + "multi_electrode.prc");
  // The cuts leave none, 6 and 11 of the 12 summary lines.
  for (int last : {kSummaryFirst - 1, kSummaryFirst + 5, kSummaryLast - 1}) {
    run.holds(lines_of(fixture, 1, last));
    ASSERT_EQ(position_after_marker(run.session), fio::IoStat::ok);
    SegmentSummary read;
    EXPECT_EQ(read_segment_summary(run.session, read), fio::IoStat::end_of_file) << last;
  }
}

TEST(ProcessedDataFile, FailedWriteStopsTheRun) {
  // On Linux /dev/full opens normally and refuses data with a disk-full error, which makes the
  // failure repeatable.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  RecordedSession recorded;
  ASSERT_EQ(recorded.session.units.open(channel::processed_data, "/dev/full"), fio::IoStat::ok);
  const std::string line(100, 'x');
  EXPECT_THROW(
      {
        for (int i = 0; i < 10000; ++i) write_processed_lines(recorded.session, line);
      },
      RunAborted);
  ASSERT_EQ(recorded.ui.errors.size(), 1u);
  EXPECT_EQ(recorded.ui.error_text(0),
            "The processed data file could not be written:\n/dev/full\n"
            "Is the disk full, or is the file in use by another program?");
  recorded.session.units.close(channel::processed_data);
}

}  // namespace
}  // namespace tyx
