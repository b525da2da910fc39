// The automatic change of subdivision numbers: the Restart message, the
// repeated run through the electrode reader, and the entry of the changed
// numbers in the data file through "scratch2.tmp".
#include "geometry3d/subdivision_rewrite.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "geometry3d/electrode_division.hpp"
#include "geometry3d/electrode_reader.hpp"
#include "geometry3d/electrode_reader_records.hpp"
#include "geometry3d/segment_checks.hpp"
#include "segment_checks_support.hpp"

namespace tyx {
namespace {

using checks_test::CheckSession;
using checks_test::SegmentFixture;
using checks_test::WorkingDirectory;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string text_of(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The change table as the electrode reader leaves it after a repeated run
// of rewrite_cases.dat: the rotational electrodes keep their numbers as read,
// the polygons only the numbers in force.
SubdivisionMemory memory_of_rewrite_cases() {
  SubdivisionMemory m;
  m.restart_letter = 'i';
  m.adjusted_electrode = 3;
  auto set = [&m](int e, int b1, int b2, int c1, int c2) {
    m.changes[e].before_1 = b1;
    m.changes[e].before_2 = b2;
    m.changes[e].current_1 = c1;
    m.changes[e].current_2 = c2;
  };
  set(1, 8, 0, 16, 0);       // sphere, clipped: 8 to 16
  set(2, 3001, 3001, 5, 6);  // "rec" (numbers in the order second, first): 4 3 to 6 5
  set(3, 3001, 0, 16, 0);    // triangle: 8 to 16
  set(4, 10, 20, 12, 24);    // stretched cylinder
  set(5, 4, 8, 5, 10);       // disc whose lines are not in the data builder's form
  set(6, 3001, 3001, 2, 2);  // unchanged rectangle
  set(7, 3001, 0, 8, 0);     // after the last electrode with segments: not entered
  return m;
}

TEST(SubdivisionRewrite, ChangesExactlyTheChangedElectrodes) {
  const std::vector<std::string> old_lines = lines_of(checks_test::fixture_text("rewrite_cases.dat"));
  const SubdivisionRewrite r = rewrite_subdivision_lines(old_lines, memory_of_rewrite_cases(), 6);
  EXPECT_EQ(text_of(r.lines), checks_test::fixture_text("rewrite_cases.expected"));
  const std::vector<std::string> reports{
      "Electrode   1, subdivision numbers changed from    8     to   16",
      "Electrode   2, subdivision numbers changed from    4   3 to    6   5",
      "Electrode   3, subdivision numbers changed from    8     to   16",
      "Electrode   4, subdivision numbers changed from   10  20 to   12  24",
  };
  EXPECT_EQ(r.reports, reports);
  EXPECT_EQ(r.not_entered, std::vector<int>{5});
}

// The application points of two different voltages along z are written
// again as two numbers, in either form of their line; a gradient along x
// keeps its line, which the two-number form would turn into one along z.
TEST(SubdivisionRewrite, ApplicationPointsAlongZAreWrittenAsTwoNumbers) {
  struct Case {
    std::string line;
    std::string expected;
  };
  const Case cases[] = {
      {"3 -2.5 40  dir of voltage gradient,  x or y or z's of application points",
       " -0.250000E+01  0.400000E+02  zs of application points"},
      {"0 100  z's of application points", "  0.000000E+00  0.100000E+03  zs of application points"},
      {"1 0 10  dir of voltage gradient,  x or y or z's of application points",
       "1 0 10  dir of voltage gradient,  x or y or z's of application points"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<std::string> old_lines{"title", "run.pdat", "run.ray", "m  printing level",
                                             "cyl cylinder",
                                             "5.0 0 0 0 radius, first end",
                                             "0 0 10 second end",
                                             " 1  2  numbers of 2 applied voltages (can be same)",
                                             c.line,
                                             "10   20  total nr of subdivs and 0,   or subdivs along and around axis",
                                             "end of electrodes"};
    SubdivisionMemory m;
    m.changes[1].before_1 = 10;
    m.changes[1].before_2 = 20;
    m.changes[1].current_1 = 12;
    m.changes[1].current_2 = 24;
    const SubdivisionRewrite r = rewrite_subdivision_lines(old_lines, m, 1);
    ASSERT_EQ(r.lines.size(), old_lines.size());
    EXPECT_EQ(r.lines[7], "    1    2  numbers of 2 applied voltages");
    EXPECT_EQ(r.lines[8], c.expected);
    EXPECT_EQ(r.lines[9], "  12  24  subdivs in 2 directions");
  }
}

TEST(SubdivisionRewrite, NothingChangedLeavesTheLinesAsTheyAre) {
  const std::vector<std::string> old_lines = lines_of(checks_test::fixture_text("rewrite_cases.dat"));
  SubdivisionMemory m;  // nothing in force
  const SubdivisionRewrite r = rewrite_subdivision_lines(old_lines, m, 6);
  EXPECT_EQ(r.lines, old_lines);
  EXPECT_TRUE(r.reports.empty());
  EXPECT_TRUE(r.not_entered.empty());
}

// ---- the whole cycle: warning, Auto increase, repeated run, rewrite -------------

// One run of the electrode reader on the data file `name` (units 3, 4 open),
// with the stand-in divisions, as the run driver calls it.
void read_electrodes(CheckSession& s, ElectrodeReaderRecords& records, const std::string& name) {
  s.session.units.open(channel::input_data, name, {fio::OpenStatus::old});
  s.session.units.open(channel::processed_data, "run.pdat", {fio::OpenStatus::replace});
  s.session.units.write(channel::processed_data, "copy of the input data\nend of copy");
  std::string line;
  for (int k = 0; k < 4; ++k) s.session.units.read_record(channel::input_data, line);
  GeometryRunState state;
  StandInElectrodeDivision division(records, state);
  int printing_level = 1;
  int voltage_count = 0;
  double reference_length = 1e10;
  SymmetryArray symmetry{};
  READPM(s.session, records, state, division, printing_level, voltage_count, reference_length, symmetry);
}

// The final segments of auto_increase.dat with the subdivision numbers in
// force: a 10 x 10 plate (electrode 1) 3 mm below a 1 x 1 plate (electrode 2).
void plates_in_force(SegmentFixture& f, const SubdivisionMemory& m) {
  f.rectangle({-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, 1, m.changes[1].current_1, m.changes[1].current_2);
  f.rectangle({-0.5, -0.5, 3}, {0.5, -0.5, 3}, {0.5, 0.5, 3}, 2, m.changes[2].current_1, m.changes[2].current_2);
  f.build();
}

TEST(AutomaticSubdivisionChange, AutoIncreaseRewritesTheDataFile) {
  WorkingDirectory dir;
  const std::string original = checks_test::fixture_text("auto_increase.dat");
  checks_test::write_text("run.dat", original);
  CheckSession s;
  s.ui.answers = {1};  // Auto increase
  ElectrodeReaderRecords records;

  // First run: the 10 x 10 plate (radius 7.07) is one segment, 3 mm from the
  // small plate (radius 0.707): r = 0.424, g = 1, F = 2.357, squared 50/9.
  read_electrodes(s, records, "run.dat");
  SubdivisionMemory& memory = records.subdivision_memory;
  {
    SegmentFixture f;
    plates_in_force(f, memory);
    ASSERT_EQ(f.n, 2);
    EXPECT_THROW(TEST_OVERLAP(s.session, f.segments, f.n, "run.dat", OverlapTestSettings{}, memory), RunAborted);
  }
  ASSERT_EQ(s.ui.choices.size(), 1u);
  EXPECT_NE(s.ui.choices[0].text.find("or decreasing the number for electrode    2 by a factor >=  5.56"),
            std::string::npos);
  EXPECT_EQ(memory.restart_letter, 'i');
  EXPECT_EQ(memory.adjusted_electrode, 1);
  EXPECT_NEAR(memory.overlap_factor, 50.0 / 9.0, 1e-9);
  ASSERT_EQ(s.session.flags.quickview_rerun, 1);

  // The Run command repeats the run, keeping the numbers in force; the
  // reader cuts the large plate 2 x 2 (each number times sqrt(50/9), rounded).
  s.session.flags.abort_run = 0;
  read_electrodes(s, records, "run.dat");
  EXPECT_EQ(memory.changes[1].current_1, 2);
  EXPECT_EQ(memory.changes[1].current_2, 2);
  EXPECT_EQ(memory.changes[2].current_1, 1);
  s.info_box.clear();
  s.ray_output.clear();
  {
    SegmentFixture f;
    plates_in_force(f, memory);
    ASSERT_EQ(f.n, 5);
    EXPECT_THROW(TEST_OVERLAP(s.session, f.segments, f.n, "run.dat", OverlapTestSettings{}, memory), RunAborted);
  }
  EXPECT_EQ(s.ui.choices.size(), 1u);  // no second warning
  EXPECT_EQ(checks_test::read_text("run.dat"), checks_test::fixture_text("auto_increase.expected"));
  EXPECT_EQ(checks_test::read_text("scratch2.tmp"), original);

  const std::string report =
      "\n"
      "OVERALL CHANGES TO THE SUBDIVISION NUMBERS,\n"
      "to avoid a large segment being too near a small one,\n"
      "made with the automatic option:\n"
      "Electrode   1, subdivision numbers changed from    1   1 to    2   2\n"
      "(Note that some of these changes might represent changes\n"
      "to the initial subdivision numbers, made by the program.)\n"
      "\n"
      "The above new numbers have been entered in the primary data file.\n";
  EXPECT_EQ(s.info_box, report);
  EXPECT_EQ(s.ray_output, report);
  ASSERT_EQ(s.ui.errors.size(), 1u);
  EXPECT_EQ(s.ui.errors[0],
            "Some of the numbers of subdivisions have been changed automatically.\n"
            "The changes are described in the information box and the\n"
            "ray output file.\n"
            "The new numbers have been entered in the primary data file.");
  // The cycle is over.
  EXPECT_EQ(s.session.flags.quickview_rerun, 0);
  EXPECT_EQ(s.session.flags.abort_run, 1);
  EXPECT_EQ(memory.changes[1].current_1, 0);
  EXPECT_EQ(memory.changes[1].current_2, 0);
  EXPECT_FALSE(s.session.units.is_open(channel::processed_data));
  EXPECT_FALSE(s.session.units.is_open(channel::scratch2));
}

// A repeated run that passes the nearness test, with the numbers of
// electrode 1 changed from 1 x 1 to 2 x 2 in the table.
struct RepeatedRun {
  CheckSession s;
  SegmentFixture f;
  SubdivisionMemory memory;

  RepeatedRun() {
    memory.restart_letter = 'i';
    memory.adjusted_electrode = 1;
    memory.changes[1] = {3001, 3001, 2, 2};
    memory.changes[2] = {3001, 3001, 1, 1};
    plates_in_force(f, memory);
    s.session.flags.quickview_rerun = 1;
  }
  void test_overlap(int builder_holds_data, const std::string& name) {
    OverlapTestSettings settings;
    settings.builder_holds_data = builder_holds_data;
    EXPECT_THROW(TEST_OVERLAP(s.session, f.segments, f.n, name, settings, memory), RunAborted);
  }
};

TEST(AutomaticSubdivisionChange, WithTheDataBuilderTheNamedFileIsRewritten) {
  WorkingDirectory dir;
  const std::string original = checks_test::fixture_text("auto_increase.dat");
  checks_test::write_text("saved.dat", original);
  checks_test::write_text("scratch.tmp", original);
  RepeatedRun run;
  ASSERT_EQ(run.s.session.units.open(channel::input_data, "scratch.tmp", {fio::OpenStatus::old}), fio::IoStat::ok);
  run.test_overlap(1, "saved.dat" + std::string(119, ' '));
  EXPECT_EQ(checks_test::read_text("saved.dat"), checks_test::fixture_text("auto_increase.expected"));
  EXPECT_EQ(checks_test::read_text("scratch.tmp"), original);
  ASSERT_EQ(run.s.ui.errors.size(), 1u);
  EXPECT_EQ(run.s.ui.errors[0],
            "Some of the numbers of subdivisions have been changed automatically.\n"
            "The changes are described in the information box.\n"
            "%tc[red]To confirm these changes please close\n"
            "and then re-open the data file\n"
            "%tc[black](You might have to do this two or more times.)");
  EXPECT_NE(run.s.info_box.find("The above new numbers can be confirmed by closing\n"
                                "and then re-opening the primary data file.\n"
                                "(This might have to be done twice because the changes\n"
                                "are firstly made to the saved file, not to the original\n"
                                "primary data file, so to avoid this start by saving.\n"),
            std::string::npos);
  EXPECT_FALSE(run.s.session.units.is_open(channel::builder_data));
  EXPECT_EQ(run.s.session.flags.quickview_rerun, 0);
}

TEST(AutomaticSubdivisionChange, WorkingFileThatCannotBeWrittenLeavesTheDataFileAlone) {
  WorkingDirectory dir;
  const std::string original = checks_test::fixture_text("auto_increase.dat");
  checks_test::write_text("run.dat", original);
  std::filesystem::create_directory("scratch2.tmp");  // cannot be opened as a file
  RepeatedRun run;
  ASSERT_EQ(run.s.session.units.open(channel::input_data, "run.dat", {fio::OpenStatus::old}), fio::IoStat::ok);
  run.test_overlap(0, "run.dat");
  EXPECT_EQ(checks_test::read_text("run.dat"), original);
  ASSERT_EQ(run.s.ui.errors.size(), 1u);
  EXPECT_EQ(run.s.ui.errors[0].rfind("The working file scratch2.tmp could not be written", 0), 0u);
  // No endless repetition of the run.
  EXPECT_EQ(run.s.session.flags.quickview_rerun, 0);
  EXPECT_EQ(run.memory.changes[1].current_1, 0);
}

TEST(AutomaticSubdivisionChange, DataFileThatCannotBeWrittenIsReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "file permissions do not hold for the super-user";
  WorkingDirectory dir;
  const std::string original = checks_test::fixture_text("auto_increase.dat");
  checks_test::write_text("saved.dat", original);
  ::chmod("saved.dat", 0444);
  checks_test::write_text("scratch.tmp", original);
  RepeatedRun run;
  ASSERT_EQ(run.s.session.units.open(channel::input_data, "scratch.tmp", {fio::OpenStatus::old}), fio::IoStat::ok);
  run.test_overlap(1, "saved.dat");
  EXPECT_EQ(checks_test::read_text("saved.dat"), original);
  EXPECT_EQ(checks_test::read_text("scratch2.tmp"), original);
  ASSERT_EQ(run.s.ui.errors.size(), 1u);
  EXPECT_EQ(run.s.ui.errors[0].rfind("The new numbers of subdivisions could not be written into the data file\n"
                                     "saved.dat\n",
                                     0),
            0u);
  EXPECT_EQ(run.s.session.flags.quickview_rerun, 0);
}

}  // namespace
}  // namespace tyx
