// The compiled limits of the electrode section and the end of a run after an
// error box raised by a check: a clear message, no out-of-range entry, and
// no further box for the same run.
#include <gtest/gtest.h>

#include "electrode_reader_harness.hpp"

namespace tyx::testing {
namespace {

// Builds input data as text, a common header plus repeated electrode records and an end line, and
// checks that the reader accepts a section filled to its limit and refuses one record more. The
// limit tests go through ReaderRun::run_text and compare lines of the first error box. The two
// CheckErrors tests open the units and call READPM themselves, because one needs its own division
// object and the other needs the exit code carried by RunAborted, which ReaderRun catches and
// drops.
std::string header_lines() {
  return "limits\np.dat\nr.dat\np  printing\n  0  0  0  0\n   3\n0.001 5.0\nn\n";
}

std::string repeated(const std::string& record, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += record;
  return text;
}

const std::string flat_triangle = "tri\n0 0 0\n10 0 0\n0 10 0\n1 1\n1\n";
// Differs from the plain cylinder record only in its upper-case type word, which makes it count
// towards the limit of 100 solids.
const std::string solid_cylinder = "CYL\n1.0 0 0 0\n0 0 10\n1 1\n4 12\n";
const std::string user_electrode = "usr\nu     0 1\nv     0 1\n\n\n\n\nu\nv\n0\n1 1\n2 2\n";
const std::string cylinder = "cyl\n1.0 0 0 0\n0 0 10\n1 1\n4 12\n";

struct LimitCase {
  const char* name;
  std::string record;
  int allowed;
  const char* message;
};

class SectionLimit : public ::testing::TestWithParam<LimitCase> {};

// The second text gets a new ReaderRun because records and state carry over between runs of one
// object. For solids, 100 records must pass and 101 must stop with a single box.
TEST_P(SectionLimit, LastAllowedPassesNextIsRefused) {
  const LimitCase& c = GetParam();
  ReaderRun ok;
  EXPECT_TRUE(ok.run_text(header_lines() + repeated(c.record, c.allowed) + "end\n")) << ok.error_text();
  ReaderRun over;
  EXPECT_FALSE(over.run_text(header_lines() + repeated(c.record, c.allowed + 1) + "end\n"));
  ASSERT_EQ(over.ui.errors.size(), 1u);
  EXPECT_EQ(over.error_line(1), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, SectionLimit,
    ::testing::Values(LimitCase{"records", flat_triangle, 3000, "Number of electrodes cannot exceed 3000"},
                      LimitCase{"solids", solid_cylinder, 100, "Maximum number of solid electrodes is 100"},
                      LimitCase{"user_equations", user_electrode, 20,
                                "The maximum number of electrodes defined by users equations is 20."}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// A cancelled cylinder still takes its curvature address, so the addresses
// can run out before the electrode numbers do.
TEST(SectionLimit, CurvatureAddressOutsideTheRangeShowsAddressZero) {
  ReaderRun run;
  const std::string cancelled = "cyl\n1.0 0 0 0\n0 0 10\n1 1\n0 12\n";
  // The 3000 cancelled records use up addresses 1 to 3000, so the cylinder after them gets none
  // and the box shows 0. They take no electrode number, hence number 1 for the 3001st record.
  EXPECT_FALSE(run.run_text(header_lines() + repeated(cancelled, 3000) + cylinder + "end\n"));
  EXPECT_EQ(run.error_line(1), "Electrode number  1:");
  EXPECT_EQ(run.error_line(2), "Address (   0) of curvature information is outside");
  EXPECT_EQ(run.error_line(3), "allowed range 1 to3000");
}

TEST(SectionLimit, CancelledUserElectrodeDoesNotCount) {
  ReaderRun run;
  const std::string cancelled = "usr\nu     0 1\nv     0 1\n\n\n\n\nu\nv\n0\n1 1\n-1 2\n";
  // With the cancelled electrode there are 21 records, which would break the limit of 20 if the
  // one with -1 in its last line were counted.
  EXPECT_TRUE(run.run_text(header_lines() + cancelled + repeated(user_electrode, 20) + "end\n")) << run.error_text();
}

// A check that reports an error ends the reading: nothing of the record is
// handed on and no further box appears.
class FlatTriangleDivision : public RecordingDivision {
 public:
  using RecordingDivision::RecordingDivision;
  void TEST_THINNESS(Session& session, std::array<Vec3, 3>&, double&, double&, int&) override {
    MessageLines lines;
    lines.set(1, "A triangle has been found that is flat or nearly flat.");
    STOP_MESSAGE2(session, lines);
  }
};

TEST(CheckErrors, FlatTriangleEndsTheReadingAtOnce) {
  ReaderRun run;
  FlatTriangleDivision division(run.records, run.state);
  // The bad record after the triangle would raise a second box if reading went on past the failed
  // check.
  const std::string text = header_lines() + flat_triangle + "rec\nbad corner line\n" + "end\n";
  {
    // The inner scope closes the stream, so the text is on disk before the unit opens the file.
    std::ofstream out(run.dir / "flat.dat");
    out << text;
  }
  run.session.units.open(channel::input_data, (run.dir / "flat.dat").string(), {fio::OpenStatus::old});
  run.session.units.open(channel::processed_data, (run.dir / "p.dat").string(), {fio::OpenStatus::replace});
  run.session.units.open(channel::ray_output, (run.dir / "r.out").string(), {fio::OpenStatus::replace});
  std::string line;
  // Skips the title, the two file names and the printing level, since READPM expects the unit to
  // stand at the fifth line.
  for (int i = 0; i < 4; ++i) run.session.units.read_record(channel::input_data, line);
  int level = 0, voltages = 0;
  double reference = 1e10;
  SymmetryArray symmetry{};
  EXPECT_THROW(READPM(run.session, run.records, run.state, division, level, voltages, reference, symmetry), RunAborted);
  EXPECT_EQ(run.ui.errors.size(), 1u);
  EXPECT_TRUE(division.polygon_calls.empty());
}

// In batch mode the run ends with exit code 1 and no box is shown.
TEST(CheckErrors, BatchModeEndsWithExitCodeOne) {
  ReaderRun run;
  run.session.flags.batch_mode = 1;
  const std::string path = fixture_path("err_no_electrodes.dat");
  run.session.units.open(channel::input_data, path, {fio::OpenStatus::old});
  run.session.units.open(channel::processed_data, (run.dir / "p.dat").string(), {fio::OpenStatus::replace});
  std::string line;
  for (int i = 0; i < 4; ++i) run.session.units.read_record(channel::input_data, line);
  int level = 0, voltages = 0;
  double reference = 1e10;
  SymmetryArray symmetry{};
  ::testing::internal::CaptureStderr();
  // Starts at -1 so that a run that ends without RunAborted cannot pass for exit code 1.
  int exit_code = -1;
  try {
    READPM(run.session, run.records, run.state, run.division, level, voltages, reference, symmetry);
  } catch (const RunAborted& e) {
    exit_code = e.exit_code;
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(exit_code, 1);
  EXPECT_TRUE(run.ui.errors.empty());
  EXPECT_NE(err.find("There are no electrodes or segments"), std::string::npos);
}

}  // namespace
}  // namespace tyx::testing
