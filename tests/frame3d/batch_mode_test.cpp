// The command line and the batch run: the split of the command line, the
// segment dump file, and the built tyx3d program run in a scratch directory
// without a display, with its exit codes and its output.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "common/whole_numbers.hpp"
#include "frame3d/batch_mode.hpp"
#include "frame3d/run_driver.hpp"
#include "platform/bitmap_file.hpp"
#include "plots3d/colour_table.hpp"
#include "plots3d/drawing_primitives.hpp"
#include "rays3d/ray_tracer.hpp"
#include "tests/frame3d/frame_test_support.hpp"
#include "tests/support/program_run.hpp"

namespace tyx::frame3d {
namespace {

using testing::StartedFrame;
using testing::WorkingDirectory;
using tyx::testing::file_text;
using tyx::testing::make_file;

TEST(CommandLine, SplitIntoDataFileDumpFileAndSwitch) {
  struct Case {
    std::string command_line;
    int batch;
    std::string data_file;
    std::string dump_file;
    int dump_switch;
  };
  const std::string long_word(119, 'a');
  const std::vector<Case> cases{
      {"a.dat", 1, "a.dat", "", 0},
      {"a.dat seg.txt 1", 1, "a.dat", "seg.txt", 1},
      {"a.dat   seg.txt   1", 1, "a.dat", "seg.txt", 1},
      {"a.dat seg.txt 0 extra", 1, "a.dat", "seg.txt", 0},
      {"a.dat seg.txt", 1, "a.dat", "seg.txt", 0},       // no switch: no dump
      {"a.dat seg.txt yes", 1, "a.dat", "seg.txt", 0},   // not a number: no dump
      {"runs/My Lens.dat", 1, "runs/My", "Lens.dat", 0},  // no quoting: blanks separate words
      {long_word, 0, long_word, "", 0},                   // 119 characters without a blank
      {long_word + "b c 1", 0, long_word, "", 0},         // beyond character 119 nothing is looked at
      {std::string(118, 'a') + " x", 1, std::string(118, 'a'), "", 0},
  };
  for (const Case& c : cases) {
    const BatchCommand b = parse_batch_command(c.command_line);
    EXPECT_EQ(b.batch_mode, c.batch) << c.command_line;
    EXPECT_EQ(b.info.data_file_name, c.data_file) << c.command_line;
    EXPECT_EQ(b.info.dump_file_name, c.dump_file) << c.command_line;
    EXPECT_EQ(b.info.dump_switch, c.dump_switch) << c.command_line;
  }
  // In the three-word case the command line is left holding the data file only.
  EXPECT_EQ(parse_batch_command("a.dat seg.txt 1").command_line, "a.dat");
}

TEST(CommandLine, ThreeWordsOpenTheDumpFile) {
  WorkingDirectory dir;
  StartedFrame f(testing::test_day, "missing.dat seg.txt 1");
  f.start();
  EXPECT_EQ(f.s().session.flags.batch_mode, 1);
  EXPECT_EQ(f.s().batch_info.dump_switch, 1);
  EXPECT_TRUE(std::filesystem::exists("seg.txt"));  // created when missing
  // A dump file that cannot be opened is passed over.
  WorkingDirectory other;
  StartedFrame g(testing::test_day, "missing.dat no/such/dir/seg.txt 1");
  g.start();
  EXPECT_EQ(g.s().session.flags.batch_mode, 1);
  EXPECT_FALSE(g.s().session.units.is_open(channel::segment_dump_3d));
}

using tyx::testing::run_tyx3d;

TEST(BatchRun, MissingDataFileIsReportedWithExitCode1) {
  WorkingDirectory dir;
  EXPECT_EQ(run_tyx3d("missing.dat"), 1);
  const std::string errors = file_text("stderr.txt");
  EXPECT_NE(errors.find("The file missing.dat was not opened"), std::string::npos) << errors;
  // The counters still advance; the completion flags are reset.
  EXPECT_TRUE(std::filesystem::exists("splash.ini"));
  EXPECT_TRUE(std::filesystem::exists("splash3.ini"));
  EXPECT_FALSE(std::filesystem::exists("scratch.tmp"));
}

TEST(BatchRun, DataFileGoesThroughTheDataBuilderToTheRunDriver) {
  WorkingDirectory dir;
  std::filesystem::copy_file(testing::fixture("sphere.dat"), "Sphere.dat");
  const int code = run_tyx3d("Sphere.dat");
  const std::string errors = file_text("stderr.txt");
  EXPECT_EQ(code, 0) << errors;
  // The data builder read the file (backup.tmp) and the Run command wrote
  // scratch.tmp for the run driver, under the name as given.
  EXPECT_TRUE(std::filesystem::exists("backup.tmp"));
  EXPECT_EQ(file_text("scratch.tmp"), file_text("Sphere.dat"));
  // The information box went to standard output; the run wrote its files.
  const std::string output = file_text("stdout.txt");
  EXPECT_NE(output.find("Reading information on new electrodes"), std::string::npos) << output;
  EXPECT_TRUE(std::filesystem::exists("sphere.ray"));
  EXPECT_TRUE(std::filesystem::exists("sphere.pro"));
  EXPECT_EQ(file_text("splash3.ini").find('1'), std::string::npos);
}

// Every data file in the data builder's own form reaches the run driver as
// an identical scratch.tmp: the front-section options of the builder's
// fixtures and the multi-electrode examples.
TEST(BatchRun, RunDriverReadsAnIdenticalScratchFileOfEveryBuilderFile) {
  const std::filesystem::path data(TYX_TEST_DATA_DIR);
  const std::filesystem::path examples = std::filesystem::path(TYX_SOURCE_DIR) / "examples";
  const std::vector<std::filesystem::path> files{
      data / "builder3d" / "front_constant.dat",   data / "builder3d" / "front_sinusoidal.dat",
      data / "builder3d" / "front_user.dat",       examples / "parallel_plates.dat",
      examples / "coaxial_cylinders.dat",          examples / "sphere_in_sphere.dat",
      examples / "isolated_sphere.dat",
  };
  for (const std::filesystem::path& file : files) {
    WorkingDirectory dir;
    std::filesystem::copy_file(file, "case.dat");
    StartedFrame f(testing::test_day, "case.dat");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    f.start();
    ::testing::internal::GetCapturedStdout();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(f.s().exit_code, 0) << file << errors;
    ASSERT_EQ(f.driver.calls.size(), 1u) << file << errors;
    EXPECT_EQ(f.driver.calls[0].run_name, "scratch.tmp") << file;
    EXPECT_EQ(file_text("scratch.tmp"), file_text("case.dat")) << file;
  }
}

TEST(BatchRun, InformationBoxTextGoesToStandardOutput) {
  WorkingDirectory dir;
  std::filesystem::copy_file(testing::fixture("sphere.dat"), "sphere.dat");
  StartedFrame f(testing::test_day, "sphere.dat");
  std::string written;
  f.driver.during_run = [](Tyx3dState& s) { s.session.units.write(channel::info_box, " Run of the batch test"); };
  ::testing::internal::CaptureStdout();
  f.start();
  written = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(f.s().exit_code, 0);
  ASSERT_EQ(f.driver.calls.size(), 1u);
  EXPECT_EQ(f.driver.calls[0].run_name, "scratch.tmp");
  EXPECT_EQ(f.driver.calls[0].shown_name, "sphere.dat");
  EXPECT_TRUE(f.driver.calls[0].run_file_existed);
  EXPECT_NE(written.find(" Run of the batch test"), std::string::npos);
  EXPECT_TRUE(f.s().gui.windows().empty());
}

TEST(BatchRun, ErrorBoxOfTheRunEndsWithExitCode1) {
  WorkingDirectory dir;
  std::filesystem::copy_file(testing::fixture("sphere.dat"), "sphere.dat");
  StartedFrame f(testing::test_day, "sphere.dat");
  f.driver.errors_to_show = 1;
  ::testing::internal::CaptureStderr();
  f.start();
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(f.s().exit_code, 1);
  EXPECT_NE(errors.find("A recorded error of the run"), std::string::npos);
  EXPECT_TRUE(f.s().gui.windows().empty());
  EXPECT_TRUE(f.s().gui.modal_log().empty());
  EXPECT_EQ(f.s().plot.plot2d_calls, 0);  // nothing drawn after the error
}

TEST(BatchRun, RestartChoiceEndsWithExitCode1) {
  WorkingDirectory dir;
  std::filesystem::copy_file(testing::fixture("sphere.dat"), "sphere.dat");
  StartedFrame f(testing::test_day, "sphere.dat");
  f.driver.restarts_to_ask = 1;
  f.start();
  EXPECT_EQ(f.s().exit_code, 1);
  EXPECT_EQ(f.driver.calls.size(), 1u);
}

// The whole program from the command line: an isolated sphere of radius
// 10 mm at 100 V, solved for its charges, with potentials along a line and
// an arc, grids, user points and the force on its upper half. Outside the
// sphere the potential is V R / r; the pressure sigma^2 / 2 eps0 on the
// upper half adds up to pi eps0 V^2 / 2 along +z, which the faceted sphere
// (96 segments a half) approaches from below.
TEST(BatchRun, SolvedSphereWritesItsAnalyticPotentialAndForce) {
  WorkingDirectory dir;
  std::filesystem::copy_file(std::filesystem::path(TYX_TEST_DATA_DIR) / "run3d" / "fieldout" / "sphere_requests.dat",
                             "sphere.dat");
  make_file("points.txt", "15 0 0\n0 0 -30\n");
  ASSERT_EQ(run_tyx3d("sphere.dat"), 0) << file_text("stderr.txt");
  std::vector<std::string> ray;
  {
    std::istringstream in(file_text("sphere.ray"));
    for (std::string line; std::getline(in, line);) ray.push_back(line);
  }
  const auto find = [&ray](const std::string& start) {
    for (std::size_t i = 0; i < ray.size(); ++i)
      if (ray[i].rfind(start, 0) == 0) return static_cast<int>(i);
    return -1;
  };
  const auto rows = [&ray](int first, int count) {
    std::vector<std::vector<double>> out;
    for (int i = first; i < first + count && i < static_cast<int>(ray.size()); ++i) {
      std::istringstream in(ray[static_cast<std::size_t>(i)]);
      std::vector<double> row;
      for (double x = 0.0; in >> x;) row.push_back(x);
      out.push_back(row);
    }
    return out;
  };
  const double R = 10.0, V = 100.0;
  const auto potential_outside = [&](const std::vector<double>& row) {
    return V * R / std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
  };

  int h = find("Potentials (volts) and coordinates at    8 equally spaced points between");
  ASSERT_GE(h, 0);
  for (const auto& row : rows(h + 5, 8)) {
    ASSERT_EQ(row.size(), 4u);
    EXPECT_NEAR(row[3], potential_outside(row), 1e-3 * potential_outside(row));
  }
  h = find("Potentials (volts) and coordinates at    3 equally spaced points between");
  ASSERT_GE(h, 0);
  for (const auto& row : rows(h + 6, 3)) EXPECT_NEAR(row[3], V * R / 20.0, 1e-3 * V * R / 20.0);
  h = find("Spacings:");
  ASSERT_GE(h, 0);
  for (const auto& row : rows(h + 2, 24)) {
    ASSERT_EQ(row.size(), 7u);
    EXPECT_NEAR(row[3], potential_outside(row), 1e-3 * potential_outside(row));
  }

  h = find("on segments     1 to   96");
  ASSERT_GE(h, 0);
  const auto force = rows(h + 2, 1)[0];
  ASSERT_EQ(force.size(), 3u);
  const double eps0 = 1.0 / (4.0 * pi * coulomb_factor);
  const double ideal = pi * eps0 * V * V / 2.0;
  EXPECT_NEAR(force[0], 0.0, 1e-3 * ideal);
  EXPECT_NEAR(force[1], 0.0, 1e-3 * ideal);
  EXPECT_GT(force[2], 0.85 * ideal);
  EXPECT_LT(force[2], ideal);
}

// An isolated sphere at 100 V with a rectangular wave of line sections:
// +19 V for the first half of every millisecond, -19 V for the second. The
// potential at its centre, at a time in each half period, is that of 119 V
// and of 81 V (to the 0.3 % by which its 192 flat segments fall short of a
// sphere, the same at both times).
TEST(BatchRun, SphereWithARectangularWaveIsAtItsVoltageOfEachHalfPeriod) {
  WorkingDirectory dir;
  std::filesystem::copy_file(std::filesystem::path(TYX_TEST_DATA_DIR) / "run3d" / "fieldout" / "sphere_wave.dat",
                             "sphere.dat");
  ASSERT_EQ(run_tyx3d("sphere.dat"), 0) << file_text("stderr.txt");
  std::vector<std::string> ray;
  {
    std::istringstream in(file_text("sphere.ray"));
    for (std::string line; std::getline(in, line);) ray.push_back(line);
  }
  // The potentials (V) of each request, in the order of the requests, and
  // the time line of each.
  std::vector<std::vector<double>> potentials;
  std::vector<std::string> times;
  for (std::size_t i = 0; i < ray.size(); ++i) {
    if (ray[i].rfind("Potentials (volts) and coordinates at", 0) != 0) continue;
    potentials.emplace_back();
    for (std::size_t j = i + 1; j < ray.size() && !ray[j].empty(); ++j) {
      if (ray[j].rfind("Time =", 0) == 0) times.push_back(ray[j]);
      std::istringstream in(ray[j]);
      std::vector<double> row;
      for (double x = 0.0; in >> x;) row.push_back(x);
      if (row.size() == 4) potentials.back().push_back(row[3]);
    }
  }
  ASSERT_EQ(potentials.size(), 2u);
  ASSERT_EQ(times.size(), 2u);
  EXPECT_EQ(times[0], "Time =  2.50000E-01ms");
  EXPECT_EQ(times[1], "Time =  7.50000E-01ms");
  for (std::size_t k = 0; k < 2; ++k) {
    ASSERT_EQ(potentials[k].size(), 3u);
    const double V = k == 0 ? 100.0 + 19.0 : 100.0 - 19.0;
    for (const double p : potentials[k]) EXPECT_NEAR(p, V, 0.005 * V) << k;
  }
  EXPECT_NEAR(potentials[0][1] / potentials[1][1], 119.0 / 81.0, 2e-5);
}

// A sphere of radius 10 mm whose voltage the user routine custom3d gives
// ('t' time dependence), with a line of potentials at 2 ms. The test
// routine in the working directory gives 100 (1 + t) V, so the line holds
// 300 R / r; without the library the run stops (exit code 1) and says that
// usercode of custom3d cannot be called, rather than going on with
// voltages it does not have.
TEST(BatchRun, UserTimeDependenceTakesTheVoltageOfTheUserRoutine) {
  WorkingDirectory dir;
  std::filesystem::copy_file(testing::fixture("user_time_sphere.dat"), "sphere.dat");
  ASSERT_EQ(run_tyx3d("sphere.dat"), 1);
  const std::string errors = file_text("stderr.txt");
  EXPECT_NE(errors.find("Error message and advice for restarting:\nUnable to call the dll function\n"
                        "usercode of custom3d: no custom3d.so in the directories searched:\n" +
                        std::string(TYX_BIN_DIR).substr(0, 80)),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find(std::filesystem::current_path().string().substr(0, 80)), std::string::npos) << errors;

  std::filesystem::copy_file(TYX_TEST_CUSTOM3D, "custom3d.so");
  ASSERT_EQ(run_tyx3d("sphere.dat"), 0) << file_text("stderr.txt");
  std::vector<std::string> ray;
  {
    std::istringstream in(file_text("sphere.ray"));
    for (std::string line; std::getline(in, line);) ray.push_back(line);
  }
  std::size_t h = 0;
  while (h < ray.size() && ray[h].rfind("Potentials (volts) and coordinates at    8 equally spaced", 0) != 0) ++h;
  ASSERT_LT(h + 13, ray.size());
  EXPECT_EQ(ray[h + 4], "Time =  2.00000E+00ms");
  const double R = 10.0;
  const double V = 100.0 * (1.0 + 2.0);
  for (std::size_t i = h + 6; i < h + 14; ++i) {
    std::istringstream in(ray[i]);
    double x = 0, y = 0, z = 0, potential = 0;
    ASSERT_TRUE(in >> x >> y >> z >> potential) << ray[i];
    const double expected = V * R / std::sqrt(x * x + y * y + z * z);
    EXPECT_NEAR(potential, expected, 1e-3 * expected) << ray[i];
  }
}

// A current hoop of 1000 A and radius 25 mm about the z axis: along its
// axis Bz = mu0 I a^2 / (2 (a^2 + z^2)^1.5), written with 5 digits along a
// line and with 6 digits at user-supplied points.
TEST(BatchRun, HoopWritesTheLoopFieldAlongItsAxis) {
  WorkingDirectory dir;
  std::filesystem::copy_file(std::filesystem::path(TYX_TEST_DATA_DIR) / "frame3d" / "hoop_axis.dat", "hoop.dat");
  make_file("axis.txt", "0 0 -75\n0 0 -10\n0 0 0\n0 0 3.5\n0 0 40\n0 0 250\n");
  ASSERT_EQ(run_tyx3d("hoop.dat"), 0) << file_text("stderr.txt");
  std::vector<std::string> ray;
  {
    std::istringstream in(file_text("hoop.ray"));
    for (std::string line; std::getline(in, line);) ray.push_back(line);
  }
  const auto loop = [](double z_mm) {
    const double a = 0.025, z = z_mm * 1e-3;
    return 4e-7 * pi * 1000.0 * a * a / (2.0 * std::pow(a * a + z * z, 1.5));
  };
  const auto values = [&ray](std::size_t i) {
    std::istringstream in(ray[i]);
    std::vector<double> row;
    for (double x = 0.0; in >> x;) row.push_back(x);
    return row;
  };
  std::size_t h = 0;
  while (h < ray.size() && ray[h].rfind("Magnetic field (teslas) at   13 equally spaced points between", 0) != 0) ++h;
  ASSERT_LT(h + 4 + 13, ray.size());
  for (std::size_t j = 0; j < 13; ++j) {
    const std::vector<double> row = values(h + 4 + j);
    ASSERT_EQ(row.size(), 6u);
    EXPECT_NEAR(row[5], loop(row[2]), 5e-5 * loop(row[2])) << row[2];
    EXPECT_EQ(row[3], 0.0);
    EXPECT_EQ(row[4], 0.0);
  }
  std::size_t u = 0;
  while (u < ray.size() && ray[u] != "Magnetic fields at user-supplied points") ++u;
  ASSERT_LT(u + 6, ray.size());
  int points = 0;
  for (std::size_t i = u + 1; i < ray.size() && points < 6; ++i) {
    const std::vector<double> row = values(i);
    if (row.size() != 6) continue;
    EXPECT_NEAR(row[5], loop(row[2]), 5e-6 * loop(row[2])) << row[2];
    ++points;
  }
  EXPECT_EQ(points, 6);
  EXPECT_EQ(file_text("stdout.txt").find("not yet evaluated"), std::string::npos);
}

// A user-supplied magnetic field item: the run loads custom3d from the
// working directory and takes B from its user routine. The test routine
// gives B = (x i1, y i2, z i3) T for the item's integers 1, -1, 0, a field
// without divergence or curl, so the field test passes and the line across
// the axis at y = 2 mm holds B = (x, -2, 0). Without the library the run
// stops naming the entry and the library.
TEST(BatchRun, UserMagneticFieldComesFromTheUserRoutine) {
  WorkingDirectory dir;
  std::filesystem::copy_file(std::filesystem::path(TYX_TEST_DATA_DIR) / "frame3d" / "user_field.dat", "userb.dat");
  ASSERT_EQ(run_tyx3d("userb.dat"), 1);
  EXPECT_NE(file_text("stderr.txt").find("Unable to call the dll function\nusercode of custom3d"), std::string::npos)
      << file_text("stderr.txt");

  std::filesystem::copy_file(TYX_TEST_CUSTOM3D, "custom3d.so");
  ASSERT_EQ(run_tyx3d("userb.dat"), 0) << file_text("stderr.txt");
  std::vector<std::string> ray;
  {
    std::istringstream in(file_text("userb.ray"));
    for (std::string line; std::getline(in, line);) ray.push_back(line);
  }
  std::size_t h = 0;
  while (h < ray.size() && ray[h].rfind("Magnetic field (teslas) at    3 equally spaced points between", 0) != 0) ++h;
  ASSERT_LE(h + 4 + 3, ray.size()) << file_text("userb.ray");
  for (std::size_t j = 0; j < 3; ++j) {
    std::istringstream in(ray[h + 4 + j]);
    std::vector<double> row;
    for (double x = 0.0; in >> x;) row.push_back(x);
    ASSERT_EQ(row.size(), 6u) << ray[h + 4 + j];
    EXPECT_NEAR(row[3], row[0], 1e-9) << ray[h + 4 + j];
    EXPECT_NEAR(row[4], -2.0, 1e-9) << ray[h + 4 + j];
    EXPECT_EQ(row[5], 0.0) << ray[h + 4 + j];
  }
}

// Two plates 0.1 mm apart: the segment checks before the charge solution
// find them too close; batch mode writes the box (without its colour and
// bold codes) to standard error and ends with exit code 1.
TEST(BatchRun, ElectrodesTooCloseEndTheRunWithExitCode1) {
  WorkingDirectory dir;
  std::string text = file_text(std::string(TYX_SOURCE_DIR) + "/examples/parallel_plates.dat");
  const std::string upper = "10  z value of plane";
  ASSERT_NE(text.find(upper), std::string::npos);
  text.replace(text.find(upper), upper.size(), "0.1  z value of plane");
  make_file("plates.dat", text);
  EXPECT_EQ(run_tyx3d("plates.dat"), 1);
  const std::string errors = file_text("stderr.txt");
  EXPECT_EQ(errors.rfind("Error message and advice for restarting:\n"
                         "A rectangular segment of electrode    1\n"
                         " is too close to a rectangular segment of electrode    2\n",
                         0),
            0u)
      << errors;
  EXPECT_NE(errors.find("\nDo the 2 electrodes cross, or are they close and parallel,\n"
                        "or do they converge with a small angle between them?\n"),
            std::string::npos)
      << errors;
  EXPECT_EQ(errors.find("%bf"), std::string::npos);
}

// Two plates with rays: the ray-option lines are read and reported, and
// the run reaches the particle line and the ray set after it. An x, y or z
// spacing of the mesh method that is zero ends the run with exit code 1.
TEST(BatchRun, RunWithRaysReachesTheParticleLine) {
  WorkingDirectory dir;
  const std::filesystem::path data = std::filesystem::path(TYX_TEST_DATA_DIR) / "run3d" / "plates_rays.dat";
  std::filesystem::copy_file(data, "plates.dat");
  // The set of individual rays after the particle line is traced and the
  // run ends normally.
  ASSERT_EQ(run_tyx3d("plates.dat"), 0) << file_text("stderr.txt");
  EXPECT_EQ(file_text("stderr.txt").find("Error message"), std::string::npos) << file_text("stderr.txt");
  const std::string ray = file_text("plates.ray");
  EXPECT_NE(ray.find("\n  boundary limits are:    xmin=-1.0000E+01,   xmax= 1.0000E+01\n"), std::string::npos) << ray;
  EXPECT_NE(ray.find("rhomin=-0.1414E+02"), std::string::npos);
  EXPECT_NE(ray.find("\nFinal time =  1.000E+00. Inaccuracy for ray tracing =  1.0E-01percent\n"), std::string::npos);

  std::string text = file_text(data.string());
  const std::string direct = "d      direct (d), or mesh (m) method and mesh spacing";
  ASSERT_NE(text.find(direct), std::string::npos);
  text.replace(text.find(direct), direct.size(), "m 0.5 0 0.5  direct (d), or mesh (m) method and spacing in x,y and z directions");
  make_file("plates.dat", text);
  EXPECT_EQ(run_tyx3d("plates.dat"), 1);
  EXPECT_NE(file_text("stderr.txt").find("Mesh size (for ray tracing) is too small,   0.00E+00"), std::string::npos)
      << file_text("stderr.txt");
}

// Two plates with two test planes and automatic focusing on a centre of the
// first plane: the run reports its test planes and its applied voltages and
// reaches the particle line and the ray set after it. A stop plane that is
// not one of the test planes ends the run with exit code 1.
TEST(BatchRun, RunWithTestPlanesAndFocusingReachesTheParticleLine) {
  WorkingDirectory dir;
  const std::filesystem::path data = std::filesystem::path(TYX_TEST_DATA_DIR) / "run3d" / "plates_focus.dat";
  std::filesystem::copy_file(data, "plates.dat");
  // The set of individual rays is traced and the run ends normally.
  ASSERT_EQ(run_tyx3d("plates.dat"), 0) << file_text("stderr.txt");
  EXPECT_EQ(file_text("stderr.txt").find("Error message"), std::string::npos) << file_text("stderr.txt");
  const std::string ray = file_text("plates.ray");
  EXPECT_NE(ray.find("\nRay data will be given at test planes that have been specified\n"), std::string::npos) << ray;
  EXPECT_NE(ray.find("\nApplied voltages are:\n"), std::string::npos);

  std::string text = file_text(data.string());
  const std::string option = "2    r        nr test planes";
  ASSERT_NE(text.find(option), std::string::npos);
  text.replace(text.find(option), option.size(),
               "2    r      s nr test planes,mult cross,iter foc,phase spc,scatt,quant,stp_tst\n"
               "3   number of test plane at which rays are stopped");
  make_file("plates.dat", text);
  EXPECT_EQ(run_tyx3d("plates.dat"), 1);
  const std::string errors = file_text("stderr.txt");
  EXPECT_NE(errors.find("The test plane at which rays are to be stopped, number   3,\n"
                        "is not one of the  2 test planes."),
            std::string::npos)
      << errors;
}

// Per-ray stages for the runs in this process that must end normally: the
// ray lines are counted and no ray makes a step.
class RaysNotTraced : public RayTracer {
 public:
  void read_ray_line(Session&, TracerRecords& r, int ray, const std::string&, const std::string&) override {
    r.pass.set_ray_count = ray;
  }
  void trace_ray(Session&, TracerRecords&, const PassSettings&, PassTables&, TracedRay&, RunControlPoll&) override {}
  bool read_previous_ray(Session&, TracerRecords&, const PassSettings&, PassTables&, TracedRay&,
                         RunControlPoll&) override {
    return false;
  }
  void finish_pass(Session&, TracerRecords&, const PassSettings&, PassTables&) override {}
};

// A view keyword of the field-of-view lines replaces the projection of the
// Run menu item; the run's field of view reaches the Run command.
TEST(BatchRun, ViewKeywordOfTheRunChoosesTheProjection) {
  WorkingDirectory dir;
  std::string text = file_text((std::filesystem::path(TYX_TEST_DATA_DIR) / "run3d" / "plates_rays.dat").string());
  const std::string z_line = "0 50    minimum and maximum z ";
  ASSERT_NE(text.find(z_line), std::string::npos);
  text.replace(text.find(z_line), z_line.size(), "0 50    min, max z  view=zx file=run1.bmp");
  // Time markers every 0.1 ms (the letter m in column 12).
  const std::string time_line = "1   final time (ms) ";
  ASSERT_NE(text.find(time_line), std::string::npos);
  text.replace(text.find(time_line), time_line.size(), "1          m 0.1 final time (ms), add time marker, at (ms) ");
  make_file("plates.dat", text);
  {
    // The program's tracer traces the set of individual rays into the ZX
    // view and the run ends normally.
    StartedFrame f(testing::test_day, "plates.dat");
    f.s().run_driver = mainpr_run_driver();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    f.start();
    ::testing::internal::GetCapturedStdout();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(f.s().exit_code, 0) << errors;
    EXPECT_GT(f.s().run.ray_start_data.point_count(), 1);
    EXPECT_EQ(f.s().view.view_projection, (std::array<int, 4>{0, 0, 1, 0}));
    EXPECT_EQ(f.s().run.output.save_picture, 1);
  }
  // With per-ray stages that trace nothing in place of the tracer, the run
  // ends normally and its field of view and projection reach the Run command.
  StartedFrame f(testing::test_day, "plates.dat");
  f.s().run_driver = mainpr_run_driver();
  f.s().run.ray_tracer = std::make_unique<RaysNotTraced>();
  ::testing::internal::CaptureStdout();
  f.start();
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(f.s().exit_code, 0);
  EXPECT_EQ(f.s().view.view_projection, (std::array<int, 4>{0, 0, 1, 0}));
  EXPECT_EQ(f.s().menu.check_zx, 1);
  EXPECT_EQ(f.s().run_results.field_of_view.limits, (std::array<double, 6>{-10, 10, -10, 10, 0, 50}));
  EXPECT_EQ(f.s().run.output.save_picture, 1);
  // The final view takes the run's ray options: the interpolation points of
  // the step line, the time markers and the picture file.
  const plots3d::RunForPlots& p = f.s().plot.run;
  EXPECT_EQ(p.interpolation_points, 3);
  EXPECT_EQ(p.time_marker_switch, 1);
  EXPECT_DOUBLE_EQ(p.time_marker_interval, 0.1);
  EXPECT_EQ(p.ray_symmetry_letter, 'c');  // no magnetic section: compounded
  EXPECT_EQ(p.save_picture, 1);
  EXPECT_EQ(p.picture_file, "run1.bmp");
}

// A batch run whose field-of-view line asks for a picture ("file=NAME").
// The picture is the final view, which the Run command draws after a run
// that ends normally, as the traced run of individual rays does.
TEST(BatchRun, PictureFileOfTheFieldOfViewLines) {
  WorkingDirectory dir;
  std::string text = file_text((std::filesystem::path(TYX_TEST_DATA_DIR) / "run3d" / "plates_rays.dat").string());
  const std::string z_line = "0 50    minimum and maximum z ";
  ASSERT_NE(text.find(z_line), std::string::npos);
  text.replace(text.find(z_line), z_line.size(), "0 50    min, max z  view=zx file=final.bmp");
  make_file("plates.dat", text);
  EXPECT_EQ(run_tyx3d("plates.dat"), 0) << file_text("stderr.txt");
  EXPECT_TRUE(std::filesystem::exists("final.bmp"));
  std::filesystem::remove("final.bmp");

  // With per-ray stages that trace nothing, the final ZX view of the two
  // plates alone is written to the file the line names, as the Graphics
  // window shows it.
  StartedFrame f(testing::test_day, "plates.dat");
  f.s().run_driver = mainpr_run_driver();
  f.s().run.ray_tracer = std::make_unique<RaysNotTraced>();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  f.start();
  ::testing::internal::GetCapturedStdout();
  const std::string errors = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(f.s().exit_code, 0) << errors;
  EXPECT_EQ(f.s().run_results.picture_file, "final.bmp");
  EXPECT_EQ(f.s().view.view_axes[3], 3);  // the ZX view
  const std::optional<gui::Image> picture = gui::read_bmp("final.bmp");
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->width, 873);  // 0.7 x 0.65 x the screen width of 1920
  // The plates, edge-on in the ZX view (z across, x upwards), are two
  // upright lines in the colours of their voltages, the lower plate (z = 0)
  // left of the upper one (z = 5).
  const plots3d::RgbColourTable& rgb = f.s().plot.rgb_colours;
  const RayColours& colours = f.s().run.ray_colours;
  const gui::Rgb lower = plots3d::MY_RGB(rgb, electrode_colour(colours, 1));
  const gui::Rgb upper = plots3d::MY_RGB(rgb, electrode_colour(colours, 2));
  ASSERT_NE(lower, upper);
  std::array<int, 2> columns{-1, -1};
  for (int x = 0; x < picture->width; ++x) {
    int count_lower = 0, count_upper = 0;
    for (int y = 0; y < picture->height; ++y) {
      count_lower += picture->pixel(x, y) == lower ? 1 : 0;
      count_upper += picture->pixel(x, y) == upper ? 1 : 0;
    }
    if (count_lower > picture->height / 2 && columns[0] < 0) columns[0] = x;
    if (count_upper > picture->height / 2 && columns[1] < 0) columns[1] = x;
  }
  ASSERT_GE(columns[0], 0);
  ASSERT_GE(columns[1], 0);
  EXPECT_LT(columns[0], columns[1]);
}

// The ray-option lines of the fixture with rays, from the method line to
// the test planes, each with its line end.
std::string ray_option_lines() {
  const std::string text = file_text((std::filesystem::path(TYX_TEST_DATA_DIR) / "run3d" / "plates_rays.dat").string());
  const std::size_t first = text.find("d      direct");
  const std::size_t particle = text.find("\nel ");
  return text.substr(first, particle + 1 - first);
}

// The ray section names the user's own ray data file, which does not
// exist: the run ends with the own-file message on standard error and exit
// code 1, and no such file is created.
TEST(BatchRun, MissingOwnRayDataFileEndsTheRunWithExitCode1) {
  WorkingDirectory dir;
  std::string text = file_text(std::string(TYX_SOURCE_DIR) + "/examples/parallel_plates.dat");
  const std::string no_rays = "no ray information\n";
  ASSERT_NE(text.find(no_rays), std::string::npos);
  text.replace(text.find(no_rays), no_rays.size(),
               "start of ray information\n" + ray_option_lines() +
                   "el   electrons\n"
                   "k    kinetic energies\n"
                   "own  rays from the user's own ray data file\n"
                   "beam.rays\n");
  make_file("plates.dat", text);
  EXPECT_EQ(run_tyx3d("plates.dat"), 1);
  const std::string errors = file_text("stderr.txt");
  EXPECT_NE(errors.find("Error message and advice for restarting:\n"
                        "The program calls the file named\n"
                        "beam.rays\n"
                        "which should contain the users own ray data\n"
                        "but this does not exist or is in use by\n"
                        "another program, or has been corrupted.\n"),
            std::string::npos)
      << errors;
  EXPECT_FALSE(std::filesystem::exists("beam.rays"));
}

}  // namespace
}  // namespace tyx::frame3d

namespace tyx::frame3d {
namespace {

// The run driver of the program, with the picture file asked for as the
// field-of-view lines ask for it.
RunDriver driver_asking_for_picture(std::string name) {
  return [name](Tyx3dState& s, const std::string& run_name, const std::string& shown_name) {
    mainpr_run_driver()(s, run_name, shown_name);
    s.run_results.save_picture = 1;
    s.run_results.picture_file = name;
  };
}

// A batch run of the concentric spheres writes the final ZY view as a
// bitmap: the electrodes coloured by electrode number (inner sphere red and
// green, outer sphere blue and yellow), each within its radius (the
// segments' corners, a little outside the spheres after the inscribing
// correction) and reaching it.
TEST(BatchRun, PictureFileHoldsTheFinalView) {
  WorkingDirectory dir;
  std::filesystem::copy_file(std::filesystem::path(TYX_SOURCE_DIR) / "examples" / "sphere_in_sphere.dat",
                             "spheres.dat");
  StartedFrame f(testing::test_day, "spheres.dat");
  f.s().run_driver = driver_asking_for_picture("spheres.bmp");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  f.start();
  ::testing::internal::GetCapturedStdout();
  const std::string errors = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(f.s().exit_code, 0) << errors;
  const std::optional<gui::Image> picture = gui::read_bmp("spheres.bmp");
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->width, 873);  // 0.7 x 0.65 x the screen width of 1920
  EXPECT_EQ(f.s().view.view_axes[3], 1);  // all three views end in the ZY view
  gui::Canvas area(picture->width, picture->height);
  plots3d::RgbColourTable rgb = f.s().plot.rgb_colours;
  plots3d::Drawing d(f.s().plot.graphics, area, rgb, f.s().run.ray_colours);
  d.SELECT_WINDOW(1);
  const double cx = static_cast<int>(d.SCALEX(0.0));
  const double cy = picture->height - static_cast<int>(d.SCALEY(0.0));
  const double per_mm = d.SCALEX(1.0) - d.SCALEX(0.0);
  // The largest distance of the corners from the x axis (the ZY view's
  // centre) for the inner (electrodes 1, 2) and outer sphere.
  std::array<double, 2> corner_max{0.0, 0.0};
  for (int i = 1; i <= f.s().run.values.number_of_segments; ++i) {
    const SegmentRecord& seg = f.s().run.segments[i];
    const std::size_t outer = whole(seg(seg::electrode_number)) >= 3 ? 1 : 0;
    for (int k = 0; k < 3; ++k) {
      const Vec3 c = seg.vec(seg::corner1 + 3 * k);
      corner_max[outer] = std::max(corner_max[outer], std::hypot(c.y, c.z));
    }
  }
  struct Sphere {
    gui::Rgb a, b;
    double radius;
    double corners;
  };
  const Sphere spheres[] = {{{255, 0, 0}, {0, 255, 0}, 10.0, corner_max[0]},
                            {{0, 0, 255}, {255, 255, 0}, 20.0, corner_max[1]}};
  for (const Sphere& sphere : spheres) {
    double farthest = 0.0;
    for (int y = 0; y < picture->height; ++y) {
      for (int x = 0; x < picture->width; ++x) {
        const gui::Rgb p = picture->pixel(x, y);
        if (p == sphere.a || p == sphere.b) farthest = std::max(farthest, std::hypot(x - cx, y - cy));
      }
    }
    EXPECT_GT(farthest, sphere.radius * per_mm) << sphere.radius;
    EXPECT_LE(farthest, sphere.corners * per_mm + 1.0) << sphere.radius;
  }
}

TEST(BatchRun, PictureFileThatCannotBeWrittenEndsWithExitCode1) {
  WorkingDirectory dir;
  std::filesystem::copy_file(std::filesystem::path(TYX_SOURCE_DIR) / "examples" / "sphere_in_sphere.dat",
                             "spheres.dat");
  StartedFrame f(testing::test_day, "spheres.dat");
  f.s().run_driver = driver_asking_for_picture("no such directory/spheres.bmp");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  f.start();
  const std::string output = ::testing::internal::GetCapturedStdout();
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(f.s().exit_code, 1);
  EXPECT_NE(errors.find("The picture file no such directory/spheres.bmp could not be written."), std::string::npos)
      << errors;
  EXPECT_EQ(output.find("could not be written"), std::string::npos);
  // The name of the input data file is refused: the file stays as it was.
  WorkingDirectory other;
  std::filesystem::copy_file(std::filesystem::path(TYX_SOURCE_DIR) / "examples" / "sphere_in_sphere.dat",
                             "spheres.dat");
  const std::string data = file_text("spheres.dat");
  StartedFrame g(testing::test_day, "spheres.dat");
  g.s().run_driver = driver_asking_for_picture("spheres.dat");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  g.start();
  ::testing::internal::GetCapturedStdout();
  const std::string refused = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(g.s().exit_code, 1);
  EXPECT_NE(refused.find("The picture file spheres.dat could not be written."), std::string::npos) << refused;
  EXPECT_EQ(file_text("spheres.dat"), data);
}

// A picture named like one of the run's side files is refused too, through
// the whole program: the Ray coordinates file that a later run re-uses is
// left as the run wrote it.
TEST(BatchRun, PictureNamedLikeASideFileIsRefused) {
  for (const std::string side : {"lens.yzz", "lens.yxx", "lens.yyy"}) {
    WorkingDirectory dir;
    std::string text = file_text(std::filesystem::path(TYX_SOURCE_DIR) / "examples" / "two_tube_lens.dat");
    const std::string picture = "file=lens.bmp";
    ASSERT_NE(text.find(picture), std::string::npos);
    text.replace(text.find(picture), picture.size(), "file=" + side);
    {
      std::ofstream out("lens.dat");
      out << text;
    }
    EXPECT_EQ(run_tyx3d("lens.dat"), 1) << side;
    EXPECT_NE(file_text("stderr.txt").find("The picture file " + side + " could not be written."), std::string::npos)
        << file_text("stderr.txt");
    // What the file holds is the run's, not a bitmap.
    EXPECT_NE(file_text(side).rfind("BM", 0), 0u) << side;
  }
}

}  // namespace
}  // namespace tyx::frame3d

namespace tyx::frame3d {
namespace {

// The whole program on a dielectric problem: a conducting sphere of radius
// a = 10 mm at V = 100 V in a concentric shell of permittivity 4 out to
// b = 20 mm, its charges recalculated with the linear charge model (a
// dielectric inaccuracy of 1e-11). With Q / (4 pi eps0) = V / ((1/4)(1/a -
// 1/b) + 1/b), the potential along a radial line is Q / (4 pi eps0 r) beyond
// the shell and Q / (4 pi eps0) ((1/(4 r) - 1/(4 b)) + 1/b) inside it.
TEST(BatchRun, DielectricShellWritesTheClosedFormPotentials) {
  WorkingDirectory dir;
  std::filesystem::copy_file(std::filesystem::path(TYX_TEST_DATA_DIR) / "run3d" / "fieldout" / "dielectric_shell.dat",
                             "shell.dat");
  ASSERT_EQ(run_tyx3d("shell.dat"), 0) << file_text("stderr.txt");
  // The solution and the recalculation, each with its time.
  const std::string info = file_text("stdout.txt");
  int times = 0;
  for (std::size_t at = info.find("Total time for calculating surface charges is"); at != std::string::npos;
       at = info.find("Total time for calculating surface charges is", at + 1))
    ++times;
  EXPECT_EQ(times, 2);
  std::vector<std::string> ray;
  {
    std::istringstream in(file_text("shell.ray"));
    for (std::string line; std::getline(in, line);) ray.push_back(line);
  }
  int h = -1;
  for (std::size_t i = 0; i < ray.size() && h < 0; ++i)
    if (ray[i].rfind("Potentials (volts) and coordinates at    9 equally spaced points between", 0) == 0)
      h = static_cast<int>(i);
  ASSERT_GE(h, 0);
  const double a = 10.0, b = 20.0, eps = 4.0, V = 100.0;
  const double Q = V / ((1.0 / eps) * (1.0 / a - 1.0 / b) + 1.0 / b);
  int rows = 0;
  for (std::size_t i = static_cast<std::size_t>(h) + 1; i < ray.size() && rows < 9; ++i) {
    std::istringstream in(ray[i]);
    std::vector<double> row;
    for (double x = 0.0; in >> x;) row.push_back(x);
    if (row.size() != 4) continue;
    ++rows;
    const double r = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
    const double exact = r >= b ? Q / r : Q * ((1.0 / r - 1.0 / b) / eps + 1.0 / b);
    EXPECT_NEAR(row[3], exact, 0.003 * exact) << "r = " << r;
  }
  EXPECT_EQ(rows, 9);
}

}  // namespace
}  // namespace tyx::frame3d
