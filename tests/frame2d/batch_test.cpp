// tyx2d run from the command line without a display: the run, the segment
// dump, the exit codes, the names as given, and the faults of the command
// line.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "frame2d/plots/rz_drawing.hpp"
#include "frame2d/run_driver.hpp"
#include "platform/bitmap_file.hpp"
#include "tests/frame2d/frame2d_test_support.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/drift_lines.hpp"
#include "tests/support/text_lines.hpp"

namespace tyx::frame2d {
namespace {

using tyx::testing::line_beside;
using tyx::testing::numbers_of;

using testing::copy_fixture_2d;
using testing::Frame2D;
using testing::WorkingDirectory2D;
using tyx::testing::file_text;
using tyx::testing::run_program;

int count_lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST(Batch2D, DataFileWithDumpRunsWithoutADisplayAndKeepsItsSpelling) {
  WorkingDirectory2D dir;
  copy_fixture_2d("Lens2D.dat", "Lens2D.dat");
  ASSERT_EQ(run_program("tyx2d", "Lens2D.dat Dump.txt 1"), 0) << file_text("stderr.txt");
  // The names of the data file's lines are taken as written.
  EXPECT_TRUE(std::filesystem::exists("Lens2D.pro"));
  EXPECT_TRUE(std::filesystem::exists("Lens2D.out"));
  const std::string dump = file_text("Dump.txt");
  EXPECT_EQ(count_lines(dump), 24);
  // The first segment of the straight electrode from (5, 0) to (5, 10) in 10 parts.
  EXPECT_EQ(dump.substr(0, dump.find('\n')), "    1  5.00000E+00 0.00000E+00 5.00000E+00 1.00000E+00");
  EXPECT_NE(file_text("stdout.txt").find(rays_not_traced_line), std::string::npos);
}

// The cumulative charge (C) of the last row of the capacitance listing whose
// segment number is `segment`.
double cumulative_charge_at(const std::string& listing, int segment) {
  std::istringstream in(listing);
  std::string line;
  bool in_rows = false;
  double found = NAN;
  while (std::getline(in, line)) {
    if (line.find("Number and middle coordinates of segment") != std::string::npos) {
      in_rows = true;
      continue;
    }
    if (!in_rows) continue;
    std::istringstream row(line);
    int k = 0;
    double r = 0, z = 0, c = 0, cumulative = 0;
    if (!(row >> k >> r >> z >> c >> cumulative)) {
      in_rows = false;
      continue;
    }
    if (k == segment) found = cumulative;
  }
  return found;
}

// Concentric spheres of radii 5 mm (1 V) and 10 mm (0 V): the charge of the
// inner sphere (its 80 segments) is the capacitance 4 pi eps0 r1 r2/(r2 - r1).
TEST(Batch2D, ConcentricSpheresRunListsTheSphericalCapacitorsCharge) {
  WorkingDirectory2D dir;
  copy_fixture_2d("spheres.dat", "spheres.dat");  // with the sections the data builder reads after the voltages
  ASSERT_EQ(run_program("tyx2d", "spheres.dat"), 0) << file_text("stderr.txt");
  constexpr double eps0 = 8.8541878128e-12;  // F/m
  constexpr double pi = 3.14159265358979323846;
  const double r1 = 0.005, r2 = 0.010;
  const double exact = 4.0 * pi * eps0 * r1 * r2 / (r2 - r1);
  const std::string out = file_text("spheres.out");
  EXPECT_NEAR(cumulative_charge_at(out, 80) / exact, 1.0, 1e-3) << out;
  // The run says where it ends, in the ray output file and the information box.
  EXPECT_NE(out.find(rays_not_traced_line), std::string::npos);
  EXPECT_NE(file_text("stdout.txt").find(rays_not_traced_line), std::string::npos);
}

TEST(Batch2D, DumpSwitchZeroCreatesAnEmptyDump) {
  WorkingDirectory2D dir;
  copy_fixture_2d("Lens2D.dat", "Lens2D.dat");
  ASSERT_EQ(run_program("tyx2d", "Lens2D.dat dump.txt 0"), 0) << file_text("stderr.txt");
  EXPECT_TRUE(std::filesystem::exists("dump.txt"));
  EXPECT_EQ(file_text("dump.txt"), "");
}

TEST(Batch2D, BadElectrodeLineEndsWithItsMessageAndExitCode1) {
  WorkingDirectory2D dir;
  copy_fixture_2d("bad_electrode.dat", "bad_electrode.dat");
  EXPECT_EQ(run_program("tyx2d", "bad_electrode.dat"), 1);
  const std::string err = file_text("stderr.txt");
  // The data builder refuses the line before anything is run.
  EXPECT_NE(err.find("Error, a number cannot be read from line 12 of the data file bad_electrode.dat"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("5.0 abc"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists("Lens2D.out"));
  // The counters advanced and splash3.ini was reset all the same.
  EXPECT_TRUE(std::filesystem::exists("splash3.ini"));
}

TEST(Batch2D, MissingDataFileAndRefusedNames) {
  WorkingDirectory2D dir;
  EXPECT_EQ(run_program("tyx2d", "nothing.dat"), 1);
  EXPECT_NE(file_text("stderr.txt").find("nothing.dat"), std::string::npos);
  copy_fixture_2d("Lens2D.dat", "Lens2D.dat");
  EXPECT_EQ(run_program("tyx2d", "Lens2D.dat colour2d.def 1"), 1);
  EXPECT_NE(file_text("stderr.txt").find("tyx2d: the segment dump file colour2d.def"), std::string::npos);
  EXPECT_EQ(run_program("tyx2d", "--help"), 0);
  EXPECT_NE(file_text("stdout.txt").find("tyx2d DATAFILE [DUMPFILE SWITCH]"), std::string::npos);
}

TEST(Batch2D, UnopenableDumpFileClearsTheRequest) {
  WorkingDirectory2D dir;
  copy_fixture_2d("Lens2D.dat", "Lens2D.dat");
  std::filesystem::create_directory("adir");
  testing::Frame2D f(testing::test_day_2d, "Lens2D.dat adir 1");
  ::testing::internal::CaptureStderr();
  f.start();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(f.s().dump_requested, 0);
  EXPECT_NE(err.find("adir cannot be opened"), std::string::npos) << err;
  EXPECT_EQ(f.s().exit_code, 0);  // the run went on
  EXPECT_EQ(f.s().data_file_name, "Lens2D.dat");
}

TEST(Batch2D, CommandLineWords) {
  // Word 1 alone is the run file; a second word asks for a dump.
  struct Case {
    std::string line;
    int dump_requested;
    int dump_switch;
  };
  const std::vector<Case> cases{{"a.dat", 0, 0}, {"a.dat   ", 0, 0}, {"a.dat d.txt 1", 1, 1}, {"a.dat d.txt", 1, 0}};
  for (const Case& c : cases) {
    WorkingDirectory2D dir;
    copy_fixture_2d("Lens2D.dat", "a.dat");  // the data builder reads it first
    testing::Frame2D f(testing::test_day_2d, c.line);
    f.s().run_driver = [](Tyx2dState&, const std::string&, const std::string&) {};
    f.start();
    EXPECT_EQ(f.s().session.flags.batch_mode, 1) << c.line;
    EXPECT_EQ(f.s().dump_requested, c.dump_requested) << c.line;
    EXPECT_EQ(f.s().batch_info.dump_switch, c.dump_switch) << c.line;
    EXPECT_EQ(f.s().data_file_name, "a.dat") << c.line;
    EXPECT_EQ(f.s().batch_data_file, "a.dat") << c.line;
    EXPECT_EQ(f.s().exit_code, 0) << c.line;
  }
}

// Two coaxial cylinders (r = 2 and r = 8, z 0 to 20) whose second view line
// names "file=view.bmp", the view r -10 to 10: the batch run writes the
// picture, and the column through z = 10 crosses the electrode colour four
// times, at rows symmetric about the axis whose spacing follows the radii:
// the outer pair 8 / 2 = 4 times as far apart as the inner pair.
TEST(Batch2D, PictureNamedByTheViewLinesShowsBothCylindersAndTheirImages) {
  WorkingDirectory2D dir;
  copy_fixture_2d("two_cylinders_picture.dat", "cylinders.dat");
  ASSERT_EQ(run_program("tyx2d", "cylinders.dat"), 0) << file_text("stderr.txt");
  const auto picture = gui::read_bmp("view.bmp");
  ASSERT_TRUE(picture.has_value());
  const gui::Rgb electrode = plots2d::vga_rgb(1);
  const int column = picture->width / 2;  // z = 10 of the view's z -2 to 22
  std::vector<double> centres;
  for (int y = 0; y < picture->height;) {
    if (picture->pixel(column, y) != electrode) {
      ++y;
      continue;
    }
    const int first = y;
    while (y < picture->height && picture->pixel(column, y) == electrode) ++y;
    centres.push_back(0.5 * (first + y - 1));
  }
  ASSERT_EQ(centres.size(), 4u);
  EXPECT_NEAR(centres[0] + centres[3], centres[1] + centres[2], 2.0);
  EXPECT_NEAR((centres[3] - centres[0]) / (centres[2] - centres[1]), 4.0, 0.1);
}

// The same spheres run twice from the command line: the second run reads
// the segments and charges back ("Segment information read from processed
// data files") and lists the same charge; with the binary file then cut in
// half the run takes the binary-file fault: exit code 1, the four files of
// the geometry gone, the data file as it was.
TEST(Batch2D, SecondRunReusesTheChargesAndADamagedBinaryFileEndsWithExitCode1) {
  WorkingDirectory2D dir;
  copy_fixture_2d("spheres.dat", "spheres.dat");
  const std::string data = file_text("spheres.dat");
  ASSERT_EQ(run_program("tyx2d", "spheres.dat"), 0) << file_text("stderr.txt");
  const double first = cumulative_charge_at(file_text("spheres.out"), 80);
  ASSERT_EQ(run_program("tyx2d", "spheres.dat"), 0) << file_text("stderr.txt");
  EXPECT_NE(file_text("stdout.txt").find("Segment information read from processed data files"), std::string::npos);
  EXPECT_EQ(cumulative_charge_at(file_text("spheres.out"), 80), first);

  std::filesystem::resize_file("spheres.yxx", std::filesystem::file_size("spheres.yxx") / 2);
  EXPECT_EQ(run_program("tyx2d", "spheres.dat"), 1);
  for (const char* name : {"spheres.pro", "spheres.yxx", "spheres.yyy", "spheres.yzz"}) {
    EXPECT_FALSE(std::filesystem::exists(name)) << name;
  }
  EXPECT_EQ(file_text("spheres.dat"), data);
  EXPECT_NE(file_text("stderr.txt").find("Some information is missing or has been corrupted"), std::string::npos)
      << file_text("stderr.txt");
}


// A 10 eV electron drifting 70 mm through a field-free region in steps of
// at most 0.001 mm (about 70000 steps) is a real ray: the batch run traces
// it to its z limit, as the desktop does, at the speed of 10 eV,
// crossing the test line z = 60 mm at 60 mm / v and ending on the first
// step beyond z = 70 mm; the desktop's lines of the crossing and the end
// are the batch run's.
TEST(Batch2D, ARayOfSeventyThousandStepsEndsAsOnTheDesktop) {
  WorkingDirectory2D dir;
  copy_fixture_2d("drift_70mm.dat", "drift.dat");
  ASSERT_EQ(run_program("tyx2d", "drift.dat"), 0) << file_text("stderr.txt");
  const std::string batch = file_text("drift.out");
  const std::string stopped = "Ray   1 is stopped because     z is higher than upper limit";
  const std::string crossing = line_beside(batch, "crossing number  1:", true);
  const std::string end = line_beside(batch, stopped, false);
  // The speed of 10 eV, relativistic: sqrt(2 e V / m) sqrt(1 + k/2) / (1 + k), k = e V / (m c^2).
  const double k = elementary_charge * 10.0 / (electron_mass * speed_of_light_squared);
  const double v = std::sqrt(2.0 * elementary_charge * 10.0 / electron_mass) * std::sqrt(1.0 + 0.5 * k) / (1.0 + k);
  EXPECT_DOUBLE_EQ(numbers_of(crossing).at(0), 1.0) << batch;
  tyx::testing::expect_drift_lines(crossing, end, {.values = 7, .z = 1, .t = 6}, 60.0, 70.0, 0.001, v);

  std::filesystem::remove("drift.out");
  Frame2D f;
  f.start();
  f.open_and_run("drift.dat");
  ASSERT_EQ(f.s().session.flags.abort_run, 0);
  const std::string desktop = file_text("drift.out");
  EXPECT_EQ(line_beside(desktop, "crossing number  1:", true), crossing) << desktop;
  EXPECT_EQ(line_beside(desktop, stopped, false), end) << desktop;
}

}  // namespace
}  // namespace tyx::frame2d
