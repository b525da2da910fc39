// Batch runs that once ended with NaN in their results and exit code 0, in
// undefined behaviour, a crash in the loader or a run that never ended, each
// the smallest input that showed it: side files damaged between two runs
// (the binary file, the Inverse matrix), counts far beyond their range,
// values too large to compute with, and plug-ins that
// are cut short, export data under their entry's name or hand back values
// that are not numbers. Each now ends with exit code 1 and a message that
// says why, with no NaN or infinity in the information box or the ray output
// file; a damaged side file is deleted, so that the next run makes it again.
// Rays that never ended (an orbit between two spheres, a ray flying off to
// limits far away) are stopped by the batch run's guard, and a real ray of
// more than 50000 steps is traced to its end (exit code 0), as the desktop
// traces it.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "frame3d/plot_commands.hpp"
#include "frame3d/run_driver.hpp"
#include "tests/frame3d/bad_input_fixtures.hpp"
#include "tests/frame3d/frame_test_support.hpp"
#include "tests/support/batch_run_checks.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/drift_lines.hpp"
#include "tests/support/text_lines.hpp"

namespace tyx::frame3d {
namespace {

using testing::WorkingDirectory;
using tyx::testing::damage_side_file;
using tyx::testing::file_text;
using tyx::testing::line_beside;
using tyx::testing::SideFileDamage;

// The plug-in a case puts into the working directory: a built test library
// copied under its plug-in name, and cut short to `keep_bytes` when that is
// above zero.
struct Plugin {
  const char* library;
  const char* name;
  long long keep_bytes = 0;
};

struct BatchFault {
  const char* label;
  // Copied from the fixtures into the working directory under their own
  // names; the first is run.
  std::vector<const char*> files;
  std::optional<SideFileDamage> damage{};  // after a first run that must succeed
  std::optional<Plugin> plugin{};
  std::vector<const char*> phrases{};  // each of them stands on standard error
  std::vector<const char*> deleted{};  // side files that the faulty run deletes
  int exit_code = 1;
  // What else the run must have written, checked in the working directory.
  std::function<void()> check{};
};

void put_plugin(const Plugin& p) {
  const std::string file = std::string(p.name) + ".so";
  std::filesystem::copy_file(p.library, file);
  if (p.keep_bytes > 0) std::filesystem::resize_file(file, static_cast<std::uintmax_t>(p.keep_bytes));
}

// The lines of the information box and of every ray output file that hold
// a NaN or an infinity.
std::string lines_not_numbers() {
  std::vector<std::filesystem::path> files = tyx::testing::files_with_extensions({".ray"});
  files.insert(files.begin(), "stdout.txt");
  return tyx::testing::lines_not_numbers(files);
}

class BatchFaults : public ::testing::TestWithParam<BatchFault> {};

TEST_P(BatchFaults, EndWithTheirExitCodeAndTheirCauseAndNoNaN) {
  const BatchFault& c = GetParam();
  WorkingDirectory dir;
  for (const char* file : c.files) std::filesystem::copy_file(bad_input(file), std::filesystem::path(file).filename());
  if (c.plugin) put_plugin(*c.plugin);
  const std::string data_file = std::filesystem::path(c.files.front()).filename().string();
  const tyx::testing::ProgramRunOptions options{.time_limit_seconds = 120};
  if (c.damage) {
    ASSERT_EQ(tyx::testing::run_tyx3d(data_file, options), 0) << c.label << ": " << file_text("stderr.txt");
    damage_side_file(*c.damage);
  }
  EXPECT_EQ(tyx::testing::run_tyx3d(data_file, options), c.exit_code) << c.label << ": " << file_text("stderr.txt");
  const std::string errors = file_text("stderr.txt");
  for (const char* phrase : c.phrases) EXPECT_NE(errors.find(phrase), std::string::npos) << c.label << ": " << errors;
  // Under the sanitizer build: no report of either sanitizer.
  EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << c.label << ": " << errors;
  EXPECT_EQ(errors.find("runtime error:"), std::string::npos) << c.label << ": " << errors;
  EXPECT_EQ(lines_not_numbers(), "") << c.label;
  for (const char* file : c.deleted) EXPECT_FALSE(std::filesystem::exists(file)) << c.label << ": " << file;
  if (c.check) c.check();
  // The data files are the user's: a run never changes them.
  for (const char* file : c.files) {
    const std::filesystem::path copy = std::filesystem::path(file).filename();
    EXPECT_EQ(file_text(copy.string()), file_text(bad_input(file).string())) << c.label << ": " << file;
  }
}

// Runs of two plates with rays that run out of memory: the data builder's
// lists cannot be allocated (once exit code 1 and not a word), and the work
// buffer of the BLAS library does not fit beside the run's data (once
// retried for ever: the run never ended). Not under the address sanitizer,
// whose shadow memory lies far beyond such a limit.
class OutOfMemory : public ::testing::TestWithParam<tyx::testing::OutOfMemoryRun> {};

TEST_P(OutOfMemory, EndsWithItsMessageAndExitCode1) {
  WorkingDirectory dir;
  std::filesystem::copy_file(bad_input("plates_rays.dat"), "plates_rays.dat");
  tyx::testing::expect_out_of_memory_end("tyx3d", "plates_rays.dat", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Limits, OutOfMemory,
                         ::testing::Values(tyx::testing::OutOfMemoryRun{"ListsOfTheDataBuilder", 30000},
                                           tyx::testing::OutOfMemoryRun{"WorkBufferOfTheChargeSolution", 100000}),
                         [](const auto& info) { return std::string(info.param.label); });

// A 10 eV electron drifting from z = 0 through a field-free region at
// steps of at most 0.001 mm crosses the test plane z = 50 mm at 50 mm / v
// and ends on the first step beyond its z limit of 55 mm (some 55000
// steps), v the speed of 10 eV, sqrt(2 e V / m) (tyx3d corrects speeds for
// relativity above 3e6 m/s only); the desktop traces it to the same end,
// with the same lines of the crossing and the end.
void expect_the_drift_to_its_end() {
  const std::string stopped = "Ray is stopped because     z is higher than upper limit";
  const std::string batch = file_text("drift.ray");
  const std::string crossing = line_beside(batch, "crossing number  1:", true);
  const std::string end = line_beside(batch, stopped, false);
  const double v = std::sqrt(2.0 * elementary_charge * 10.0 / electron_mass);
  tyx::testing::expect_drift_lines(crossing, end, {.values = 10, .z = 2, .t = 9}, 50.0, 55.0, 0.001, v);

  std::filesystem::remove("drift.ray");
  testing::StartedFrame f;
  f.start();
  Tyx3dState& s = f.s();
  s.run_driver = mainpr_run_driver();
  s.data_file.run_file_name = "drift_55mm.dat";
  ::testing::internal::CaptureStdout();
  ZXVIEW_CALLBACK(s);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(s.session.flags.abort_run, 0);
  const std::string desktop = file_text("drift.ray");
  EXPECT_EQ(line_beside(desktop, "crossing number  1:", true), crossing) << desktop;
  EXPECT_EQ(line_beside(desktop, stopped, false), end) << desktop;
}

constexpr const char* binary_fault = "A fault has been encountered in reading one of the binary output files.";
constexpr const char* out_of_range = "holds a number out of range";
constexpr const char* data_real_limit = "A coordinate, coefficient or field value can be at most 1E+30 in magnitude.";
constexpr const char* inaccuracy_limit = "An inaccuracy is a fraction (0.001 is 0.1 percent): it can be at most 1";
constexpr const char* not_a_number = "handed back\na value that is not a finite number:";

INSTANTIATE_TEST_SUITE_P(
    Reproducers, BatchFaults,
    ::testing::Values(
        // A segment value of the binary file far beyond any length.
        BatchFault{.label = "BinaryFileHugeValue",
                   .files = {"plates_rays.dat"},
                   .damage = SideFileDamage{"plates.yxx", 60, 1.0e306},
                   .phrases = {binary_fault},
                   .deleted = {"plates.yxx", "plates.pro"}},
        // A segment radius that no conversion may see.
        BatchFault{.label = "BinaryFileSegmentSize",
                   .files = {"plates_rays.dat"},
                   .damage = SideFileDamage{"plates.yxx", 18, 1.0e200},
                   .phrases = {binary_fault},
                   .deleted = {"plates.yxx", "plates.pro"}},
        // A radius within the reals of a side file, but not a length of a
        // geometry.
        BatchFault{.label = "BinaryFileSegmentRadius",
                   .files = {"plates_rays.dat"},
                   .damage = SideFileDamage{"plates.yxx", 18, 1.0e29},
                   .phrases = {binary_fault},
                   .deleted = {"plates.yxx", "plates.pro"}},
        // The pivot index of row 44 of the Inverse matrix.
        BatchFault{.label = "InverseMatrixPivot",
                   .files = {"drift_tube_beam.dat"},
                   .damage = SideFileDamage{"drift.yyy", 19052, 1.0e308},
                   .phrases = {"or has been corrupted in the Inverse matrix file"},
                   .deleted = {"drift.yyy", "drift.yxx", "drift.pro"}},
        BatchFault{.label = "FocusTrialLimit",
                   .files = {"plates_focus_intmin.dat"},
                   .phrases = {"line 54 of the data file plates_focus_intmin.dat",
                               "The maximum number of focus iterations can be from 0 to 99999."}},
        BatchFault{.label = "FieldEmissionCathodeCount",
                   .files = {"fie_count_intmin.dat"},
                   .phrases = {"line 53 of the data file fie_count_intmin.dat", "at most 3000 segments"}},
        BatchFault{.label = "ThermionicCathodeCount",
                   .files = {"the_count_intmin.dat"},
                   .phrases = {"line 53 of the data file the_count_intmin.dat", "at most 3000 segments"}},
        // The iterations of a cathode set, whose last pass would pass the
        // mark of a set without iterations (and overflow).
        BatchFault{.label = "CathodeIterations",
                   .files = {"child_diode_iterations_intmax.dat"},
                   .phrases = {"line 60 of the data file child_diode_iterations_intmax.dat",
                               "The number of iterations of a set of rays can be from 0 to 9000."}},
        BatchFault{.label = "TestPlaneCoefficient",
                   .files = {"helix_plane_1e308.dat"},
                   .phrases = {"holds a number out of range", "1e+308 0 1 24.8205", "at most 1E+30 in magnitude"}},
        BatchFault{.label = "ArcEnd",
                   .files = {"field_arc_1e300.dat"},
                   .phrases = {"holds a number out of range", "at most 1E+30 in magnitude"}},
        // Inaccuracies beyond 100 percent and a field of view to 1e308: the
        // box and the ray output file said "Infinitypercent" or "rhomin=
        // -Infinity", with exit code 0. (The line shown is the data
        // builder's copy, which the run reads.)
        BatchFault{.label = "ChargeInaccuracy1e308",
                   .files = {"charge_inaccuracy_1e308.dat"},
                   .phrases = {out_of_range, "1e+308        n     0.001      Q inacc", inaccuracy_limit}},
        BatchFault{.label = "RayInaccuracy1e308",
                   .files = {"ray_inaccuracy_1e308.dat"},
                   .phrases = {out_of_range, "1e+308 0.0001  fractional inaccuracies", inaccuracy_limit}},
        BatchFault{.label = "FieldInaccuracy1e308",
                   .files = {"field_inaccuracy_1e308.dat"},
                   .phrases = {out_of_range, "0.001 1e+308  fractional inaccuracies", inaccuracy_limit}},
        BatchFault{.label = "RayInaccuracies5",
                   .files = {"ray_inaccuracies_5.dat"},
                   .phrases = {out_of_range, "5 5  fractional inaccuracies", inaccuracy_limit}},
        BatchFault{.label = "LineOfPotentialsInaccuracy1e308",
                   .files = {"evaluation_inaccuracy_1e308.dat"},
                   .phrases = {out_of_range, "1e+308    inaccuracy of evaluation", inaccuracy_limit}},
        BatchFault{.label = "FieldOfView1e308",
                   .files = {"view_1e308.dat"},
                   .phrases = {out_of_range, "-10 1e+308    minimum and maximum y", data_real_limit}},
        // A step of 1e-10 mm took 50000 steps over a minute; ray limits of
        // 1e308 mm let a ray fly on to that bound.
        BatchFault{.label = "MaximumStepOf1eMinus10",
                   .files = {"max_step_1e-10.dat"},
                   .phrases = {out_of_range, "1e-10       3           =max step length",
                               "The maximum step length can be no shorter than a millionth of the"}},
        BatchFault{.label = "RayLimits1e308",
                   .files = {"ray_limits_1e308.dat"},
                   .phrases = {out_of_range, "-1e+308 1e+308     minimum and maximum x(mm) of rays", data_real_limit}},
        // A real ray of some 55000 steps: once stopped at step 50001 in
        // batch runs and on the desktop.
        BatchFault{.label = "RayOfFiftyFiveThousandSteps",
                   .files = {"drift_55mm.dat"},
                   .exit_code = 0,
                   .check = expect_the_drift_to_its_end},
        // An electron on its orbit between two spheres with a final time
        // of 2147483648 ms (once minutes to the bound of 50000 steps): the
        // batch run stops it once it has travelled twenty times its
        // system, the stop written once.
        BatchFault{.label = "OrbitBetweenTwoSpheres",
                   .files = {"analyser_held.dat"},
                   .phrases = {"Ray number    1 has travelled", "steps, twenty\ntimes the size of its system"},
                   .check = [] { tyx::testing::expect_written_once("has travelled", "analyser.ray"); }},
        // Ray limits of 1e29 mm and a final time of 1e20 ms: the electron
        // leaves the lens and flies on (once 50000 steps, 20 s); once it is
        // four sizes of the electrodes from their centre the batch run
        // stops it, the stop written once.
        BatchFault{.label = "RayFlyingAwayToLimitsOf1e29",
                   .files = {"lens_ray_limits_1e29.dat"},
                   .phrases = {"Ray number    1 has flown", "flies\non: their fields there are too weak to turn it back"},
                   .check = [] { tyx::testing::expect_written_once("has flown", "lens.ray"); }},
        BatchFault{.label = "SecondariesMultiplication",
                   .files = {"secondaries_mult_2147483648.dat"},
                   .phrases = {"has grown beyond any number", "Is the multiplication factor far too large?"}},
        BatchFault{.label = "PluginEntryIsData",
                   .files = {"thin_lens.dat", "lens.dat"},
                   .plugin = Plugin{TYX_TEST_DATA_ENTRY_DEFLEX3, "deflex3"},
                   .phrases = {"Unable to call the dll function", "the entry deflex3 of the library is not a function"}},
        BatchFault{.label = "PluginCutShort",
                   .files = {"thin_lens.dat", "lens.dat"},
                   .plugin = Plugin{TYX_TEST_NAN_DEFLEX3, "deflex3", 600},
                   .phrases = {"Unable to call the dll function", "the file is cut short"}},
        BatchFault{.label = "PluginNotAnElfFile",
                   .files = {"thin_lens.dat", "lens.dat"},
                   .plugin = Plugin{TYX_TEST_DATA_DIR "/frame3d/bad_input/thin_lens.dat", "deflex3"},
                   .phrases = {"Unable to call the dll function", "the file is not a shared library"}},
        BatchFault{.label = "ScatteringNaN",
                   .files = {"thin_lens.dat", "lens.dat"},
                   .plugin = Plugin{TYX_TEST_NAN_DEFLEX3, "deflex3"},
                   .phrases = {"The User-supplied library deflex3", not_a_number, "for ray number 1 at step 1",
                               "x (mm) is not a number"}},
        BatchFault{.label = "UserVoltagesNaN",
                   .files = {"../user_time_sphere.dat"},
                   .plugin = Plugin{TYX_TEST_NAN_CUSTOM3D, "custom3d"},
                   .phrases = {"The User-supplied library custom3d", not_a_number,
                               "usercode (time-dependent voltages) at time t (ms) =",
                               "voltage number 1 (V) is not a number"}}),
    [](const ::testing::TestParamInfo<BatchFault>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tyx::frame3d
