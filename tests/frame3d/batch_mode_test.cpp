// The command line and the batch run: the split of the command line, the
// segment dump file, and the built tyx3d program run in a scratch directory
// without a display, with its exit codes and its output.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "common/whole_numbers.hpp"
#include "frame3d/batch_mode.hpp"
#include "frame3d/run_driver.hpp"
#include "platform/bitmap_file.hpp"
#include "plots3d/drawing_primitives.hpp"
#include "tests/frame3d/frame_test_support.hpp"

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

// Runs the built tyx3d in the working directory without a display; returns
// the exit code, with standard output and standard error in files.
int run_tyx3d(const std::string& arguments) {
  const std::string program = std::string(TYX_BIN_DIR) + "/tyx3d";
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + program + " " + arguments +
                              " </dev/null >stdout.txt 2>stderr.txt";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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

}  // namespace
}  // namespace tyx::frame3d
