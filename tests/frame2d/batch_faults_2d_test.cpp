// Batch runs of tyx2d that once ended with NaN in their results and exit
// code 0, in undefined behaviour, an uncaught exception, a run that never
// ended or a file that grew without bound, each the smallest input that
// showed it: extreme values and counts of the input data file, side files
// damaged between two runs, an imported grid with a value beyond the limit,
// a picture that cannot be written, a point on the end of a sloping
// segment, values that the data builder's rewrite changed (a negative kT of
// a Richardson cathode, a negative field inaccuracy). Each now ends with its
// exit code (1 but for the sloping segment and the rewritten values, whose
// runs check what they computed) and a message that names the line or the
// value, with no NaN or infinity in the information box or the ray output
// file, no large file left behind and the data files as they were; a
// damaged side file is deleted, so that the next run solves again. The sanitizer suites run the same table against the
// sanitized program.
//
// A new case is one row of `batch_faults_2d`: its files in
// tests/data/frame2d/batch_faults/ (the first is run), the damage of a side
// file after a first run where there is one, and the phrases that must stand
// on standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/frame2d/frame2d_test_support.hpp"
#include "tests/support/batch_run_checks.hpp"
#include "tests/support/program_run.hpp"

namespace tyx::frame2d {
namespace {

using tyx::testing::file_text;
using tyx::testing::SideFileDamage;

std::filesystem::path batch_fault_fixture(const std::string& name) {
  return std::filesystem::path(testing::fixture_2d("batch_faults")) / name;
}

struct BatchFault2D {
  const char* label;
  // Copied from the fixtures into the working directory under their own
  // names; the first is run.
  std::vector<const char*> files;
  std::optional<SideFileDamage> damage{};  // after a first run that must succeed
  std::vector<const char*> phrases{};      // each of them stands on standard error
  std::vector<const char*> deleted{};      // side files that the faulty run deletes
  int exit_code = 1;
  // What else the run must have written, checked in the working directory.
  std::function<void()> check{};
  // The extension of a file the run may leave larger than a refused run
  // may (the Ray coordinates file of a long ray traced to its end).
  const char* large_file = nullptr;
};

// The ray output file a data file names (its fourth line, up to a blank).
std::string ray_output_name(const std::string& data_file) {
  std::istringstream in(file_text(data_file));
  std::string line;
  for (int k = 0; k < 4; ++k) std::getline(in, line);
  return line.substr(0, line.find(' '));
}

// The potential of the point (r, z) of a line of the potentials-and-fields
// output (NaN when the line has no such point).
double potential_on_line(const std::string& out, double r, double z) {
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    double pr = 0, pz = 0, V = 0;
    if ((row >> pr >> pz >> V) && std::fabs(pr - r) < 1e-9 && std::fabs(pz - z) < 1e-9) return V;
  }
  return NAN;
}

// The initial kinetic energy (eV) of every ray of a ray output file: the
// energy less the potential at the first point of the ray (the two columns
// after vphi).
std::vector<double> initial_energies(const std::string& out) {
  std::istringstream in(out);
  std::vector<double> energies;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Ray number", 0) != 0) continue;
    std::getline(in, line);  // the column titles
    std::getline(in, line);
    std::istringstream row(line);
    double x = 0, r = 0, z = 0, phi = 0, vr = 0, vz = 0, vphi = 0, E = 0, V = 0;
    if (row >> x >> r >> z >> phi >> vr >> vz >> vphi >> E >> V) energies.push_back(E - V);
  }
  return energies;
}

// The records of a Ray coordinates file of one ray (8-byte reals: 1e8, the
// 7 values of each point, 1e9, 1e10 and the ray count): the points.
std::vector<std::array<double, 7>> ray_coordinates_points(const std::string& file) {
  const std::string bytes = file_text(file);
  std::vector<double> records(bytes.size() / 8);
  std::memcpy(records.data(), bytes.data(), records.size() * 8);
  std::vector<std::array<double, 7>> points;
  if (records.size() < 4 || records.front() != 1.0e8) return points;
  for (std::size_t k = 1; k + 7 <= records.size() - 3; k += 7) {
    std::array<double, 7> p{};
    std::copy(records.begin() + static_cast<std::ptrdiff_t>(k), records.begin() + static_cast<std::ptrdiff_t>(k + 7),
              p.begin());
    points.push_back(p);
  }
  return points;
}

int run_tyx2d_timed(const std::string& data_file) {
  return tyx::testing::run_tyx2d(data_file, {.time_limit_seconds = 120});
}

void PrintTo(const BatchFault2D& c, std::ostream* os) { *os << c.label; }

class BatchFaults2D : public ::testing::TestWithParam<BatchFault2D> {};

TEST_P(BatchFaults2D, EndWithTheirMessageAndNoNaN) {
  const BatchFault2D& c = GetParam();
  testing::WorkingDirectory2D dir;
  for (const char* file : c.files) std::filesystem::copy_file(batch_fault_fixture(file), file);
  const std::string data_file = c.files.front();
  if (c.damage) {
    ASSERT_EQ(run_tyx2d_timed(data_file), 0) << c.label << ": " << file_text("stderr.txt");
    tyx::testing::damage_side_file(*c.damage);
  }
  EXPECT_EQ(run_tyx2d_timed(data_file), c.exit_code) << c.label << ": " << file_text("stderr.txt");
  const std::string errors = file_text("stderr.txt");
  for (const char* phrase : c.phrases) EXPECT_NE(errors.find(phrase), std::string::npos) << c.label << ": " << errors;
  // Under the sanitizer build: no report of either sanitizer.
  EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << c.label << ": " << errors;
  EXPECT_EQ(errors.find("runtime error:"), std::string::npos) << c.label << ": " << errors;
  EXPECT_EQ(errors.find("terminate called"), std::string::npos) << c.label << ": " << errors;
  EXPECT_EQ(tyx::testing::lines_not_numbers({"stdout.txt", ray_output_name(data_file)}), "") << c.label;
  // (A first run that succeeds writes the picture its view lines name.)
  std::vector<std::string> large{".bmp"};
  if (c.large_file != nullptr) large.emplace_back(c.large_file);
  EXPECT_LE(tyx::testing::largest_file_in_working_directory(large), tyx::testing::largest_file_left) << c.label;
  for (const char* file : c.deleted) EXPECT_FALSE(std::filesystem::exists(file)) << c.label << ": " << file;
  if (c.check) c.check();
  // The data files are the user's: a run never changes them.
  for (const char* file : c.files)
    EXPECT_EQ(file_text(file), file_text(batch_fault_fixture(file).string())) << c.label << ": " << file;
}

constexpr const char* out_of_range = "holds a number out of range";
constexpr const char* data_real_limit = "A coordinate, coefficient or field value can be at most 1E+30 in magnitude.";
constexpr const char* inaccuracy_limit = "An inaccuracy is a fraction (0.001 is 0.1 percent): it can be at most 1";
constexpr const char* binary_fault = "Some information is missing or has been corrupted\nin one of the binary output files.";

const BatchFault2D batch_faults_2d[] = {
    // Stops after the run's own error handling: the picture of the redraw.
    {.label = "PictureInAMissingFolder",
     .files = {"picture_no_folder.dat"},
     .phrases = {"The picture file nofolder/view.bmp could not be written."}},
    {.label = "PictureNamedAsTheDataFile",
     .files = {"picture_data_file.dat"},
     .phrases = {"The picture file picture_data_file.dat could not be written."}},
    {.label = "PictureNamedAsTheRayCoordinatesFile",
     .files = {"picture_ray_coordinates.dat"},
     .phrases = {"The picture file cylinders.yzz could not be written."}},
    // A point at the end of a segment of a cone (once NaN): the cone's
    // voltage there.
    {.label = "PointOnTheEndOfASlopingSegment",
     .files = {"cone.dat"},
     .exit_code = 0,
     .check = [] { EXPECT_NEAR(potential_on_line(file_text("coax.out"), 5.0, 0.0), 0.0, 0.01); }},
    {.label = "AxialDerivativesOverNoLength",
     .files = {"axial_zero_range.dat"},
     .phrases = {"End axial points for the derivatives of the axial potential\nare too close.", "0 20    coordinates of final end"}},
    {.label = "ChargeInaccuracy1e308",
     .files = {"charge_inaccuracy_1e308.dat"},
     .phrases = {out_of_range, "1e+308        n    charge inacc", inaccuracy_limit}},
    {.label = "FieldInaccuracy1e308",
     .files = {"field_inaccuracy_1e308.dat"},
     .phrases = {out_of_range, "1e-07 1e+308 fractional inaccuracies", inaccuracy_limit}},
    {.label = "GeometryOnlyWithAFieldRequest",
     .files = {"geometry_only.dat"},
     .phrases = {"Potentials and fields cannot be evaluated for the request\ny y n      potentials and fields along a line",
                 "an inaccuracy of 100 percent or more evaluates none."}},
    {.label = "ArcBelowTheAxis",
     .files = {"arc_below_axis.dat"},
     .phrases = {"Electrode number    1 is an arc that passes below the axis (r < 0):"}},
    {.label = "FieldLineOutTo1e200",
     .files = {"far_line.dat"},
     .phrases = {out_of_range, "0 1e+200    coordinates of final end", data_real_limit}},
    {.label = "UserPointAt1e308",
     .files = {"far_points.dat", "points.txt"},
     .phrases = {"Point number 2 of the file named\npoints.txt", data_real_limit}},
    {.label = "LensRangeTo1e308",
     .files = {"lens_range_1e308.dat"},
     .phrases = {out_of_range, "10 1e+308 801    initial and final z", data_real_limit}},
    {.label = "TestPlaneCoefficient1e308",
     .files = {"test_plane_1e308.dat"},
     .phrases = {out_of_range, "-1e+308 1 80      a,b,c of test plane", data_real_limit}},
    {.label = "RayInaccuracy1e308",
     .files = {"ray_inaccuracy_1e308.dat"},
     .phrases = {out_of_range, "1e+308 1e-07 fractional inaccuracies", inaccuracy_limit}},
    {.label = "FocusPenalty1e308",
     .files = {"focus_penalty_1e308.dat"},
     .phrases = {out_of_range, "2 1e+308      focus data", data_real_limit}},
    {.label = "SecondariesKT1e308",
     .files = {"secondaries_kT_1e308.dat"},
     .phrases = {out_of_range, "rm 0.5 10 1e+308 5 -2 300 3", data_real_limit}},
    {.label = "CathodeIterations2147483647",
     .files = {"iterations_intmax.dat"},
     .phrases = {out_of_range, "1000 0.5 2147483647", "The number of iterations of a cathode set can be from 1 to 9000."}},
    {.label = "CathodeIterationsMinusOne",
     .files = {"iterations_minus_one.dat"},
     .phrases = {out_of_range, "1000 0.5 -1 ", "The number of iterations of a cathode set can be from 1 to 9000."}},
    {.label = "LinePoints2147483647",
     .files = {"line_points_intmax.dat"},
     .phrases = {out_of_range, "2147483647", "A line or an arc can have from 0 to 99999 points."}},
    {.label = "Grid2147483647By1",
     .files = {"grid_intmax.dat"},
     .phrases = {out_of_range, "2147483647 1", "A grid can have from 0 to 9999 points along each axis."}},
    {.label = "Grid100000By100000",
     .files = {"grid_100000.dat"},
     .phrases = {out_of_range, "100000 100000", "A grid can have from 0 to 9999 points along each axis."}},
    {.label = "MaximumStepOf1eMinus10",
     .files = {"max_step_1e-10.dat"},
     .phrases = {out_of_range, "1e-10", "The maximum step length can be no shorter than a millionth of the"}},
    {.label = "RayLimitRMinus1e308",
     .files = {"analyser_r_limit.dat"},
     .phrases = {out_of_range, "-1e+308 21     minimum and maximum r of rays", data_real_limit}},
    {.label = "RayLimitZ1e308",
     .files = {"loop_z_limit.dat"},
     .phrases = {out_of_range, "-80 1e+308     minimum and maximum z", data_real_limit}},
    // An electron given by its velocity, 1 m/s, gyrates in the field: at
    // its pace (0.11 mm in 50000 steps) it would take some 3e7 steps to
    // cross its system, yet its final time of 0.11 ms ends it after some
    // 55000 steps, and the batch run traces it there as the desktop does
    // (it was stopped at step 50001 as creeping): the Ray coordinates file
    // holds its points to the final time.
    {.label = "RayOfMinusOneEV",
     .files = {"larmor_energy_minus_one.dat"},
     .exit_code = 0,
     .check =
         [] {
           // Its last point is the first past the final time.
           const std::vector<std::array<double, 7>> points = ray_coordinates_points("lens.yzz");
           EXPECT_GT(points.size(), 50001u);
           ASSERT_FALSE(points.empty());
           EXPECT_GE(points.back()[6], 0.11);
           EXPECT_LT(points[points.size() - 2][6], 0.11);
         },
     .large_file = ".yzz"},
    // Two tubes at 100 V and 400 V with ray limits of 1e29 mm and a final
    // time of 1e20 ms: the electron of 100 eV leaves them with just above
    // the energy to escape and flies on; once it is four sizes of the tubes
    // from their centre the batch run stops it (it ran to five million
    // steps, minutes), the stop written once.
    {.label = "RayFlyingAwayToLimitsOf1e29",
     .files = {"lens_ray_limits_1e29.dat"},
     .phrases = {"Ray number    1 has flown", "flies\non: their fields there are too weak to turn it back"},
     .check = [] { tyx::testing::expect_written_once("has flown", "lens.ray"); }},
    // An electron held between two coaxial cylinders (1000 V inside, 0 V
    // outside, no electrode-crossing test) and an electron on its Kepler
    // ellipse between two spheres with no least r of the rays (-1e29 mm),
    // each with a final time far off: once a ray has travelled twenty times
    // its system the batch run stops it (a few hundred and a few thousand
    // steps), the stop written once.
    {.label = "ElectronHeldBetweenTwoCylinders",
     .files = {"held_ray.dat"},
     .phrases = {"Ray number    1 has travelled", "steps, twenty\ntimes the size of its system"},
     .check = [] { tyx::testing::expect_written_once("has travelled", "held.out"); }},
    {.label = "OrbitBetweenTwoSpheresWithoutALeastR",
     .files = {"analyser_orbit.dat"},
     .phrases = {"Ray number    1 has travelled", "steps, twenty\ntimes the size of its system"},
     .check = [] { tyx::testing::expect_written_once("has travelled", "analyser.ray"); }},
    {.label = "ImportedGridValueBeyond1e30",
     .files = {"coax_import.dat", "coax.grid"},
     .phrases = {"Error at line number     100 of file:\ncoax.grid", data_real_limit, "The line is:\n2.2 1e31 1 1 1"}},
    // A thermionic cathode of 1500 K with a Richardson law whose T-or-kT
    // line is -1: Lambertian directions with the fixed energy kT of the
    // temperature, 1500 K / 11604.4 K/eV = 0.12926 eV, for every ray (the
    // builder's rewrite once held 0 there, and the rays took Maxwellian
    // energies). Energies are printed to 1e-3 eV at the 200 V of the start.
    {.label = "RichardsonCathodeWithNegativeKT",
     .files = {"langmuir_lambert.dat"},
     .exit_code = 0,
     .check =
         [] {
           EXPECT_NE(file_text("scratch.tmp").find("\n-1       s   T, or kT in eV"), std::string::npos);
           const std::vector<double> energies = initial_energies(file_text("langmuir_gap.out"));
           EXPECT_EQ(energies.size(), 10u);
           for (const double E : energies) EXPECT_NEAR(E, 1500.0 / 11604.4, 6e-4);
         }},
    // A field inaccuracy of -1 during ray tracing is raised to the lowest
    // allowed, 1e-7 (the builder's rewrite once made it 1, 100 percent).
    {.label = "NegativeFieldInaccuracyOfRayTracing",
     .files = {"field_inaccuracy_minus_one.dat"},
     .exit_code = 0,
     .check =
         [] {
           EXPECT_NE(file_text("scratch.tmp").find("\n1e-07 -1 fractional inaccuracies"), std::string::npos);
           EXPECT_NE(file_text("stdout.txt").find("Inaccuracy for potentials and fields =  1.0E-05 percent"),
                     std::string::npos);
         }},
    // The r of the first end of segment 1 (record 3) of the binary file.
    {.label = "BinaryFileSegmentEndOfAGap",
     .files = {"child_gap.dat"},
     .damage = SideFileDamage{"child_gap.yxx", 3, -1.0},
     .phrases = {binary_fault},
     .deleted = {"child_gap.yxx", "child_gap.pro"}},
    {.label = "BinaryFileSegmentEndOfALens",
     .files = {"two_tube_lens_rz.dat"},
     .damage = SideFileDamage{"lens.yxx", 3, -1.0},
     .phrases = {binary_fault},
     .deleted = {"lens.yxx", "lens.pro"}},
    // The voltage number of the first end of segment 1 (record 12), once an
    // index of the voltages.
    {.label = "BinaryFileVoltageNumber",
     .files = {"space_charge_zu.dat"},
     .damage = SideFileDamage{"temp.yxx", 12, 0.0},
     .phrases = {binary_fault},
     .deleted = {"temp.yxx", "temp.dat"}},
};

INSTANTIATE_TEST_SUITE_P(Reproducers, BatchFaults2D, ::testing::ValuesIn(batch_faults_2d),
                         [](const ::testing::TestParamInfo<BatchFault2D>& info) { return std::string(info.param.label); });

// Runs of the gap of a Child diode that run out of memory: the program's
// state cannot be built (once an uncaught std::bad_alloc, exit 134), and
// the work buffer of the BLAS library does not fit beside the run's data
// (once retried for ever: the run never ended). Not under the address
// sanitizer, whose shadow memory lies far beyond such a limit.
class OutOfMemory2D : public ::testing::TestWithParam<tyx::testing::OutOfMemoryRun> {};

TEST_P(OutOfMemory2D, EndsWithItsMessageAndExitCode1) {
  testing::WorkingDirectory2D dir;
  std::filesystem::copy_file(batch_fault_fixture("child_gap.dat"), "child_gap.dat");
  tyx::testing::expect_out_of_memory_end("tyx2d", "child_gap.dat", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Limits, OutOfMemory2D,
                         ::testing::Values(tyx::testing::OutOfMemoryRun{"StateOfTheProgram", 30000},
                                           tyx::testing::OutOfMemoryRun{"WorkBufferOfTheChargeSolution", 120000}),
                         [](const auto& info) { return std::string(info.param.label); });

// The potential at the points of a line that meets sloping segments at their
// ends (there it was NaN), between two coaxial cones from the origin: inner
// r = z/2 at 100 V, outer r = z at 0 V, each in 200 segments from z = 1 to
// 200 mm. Between them the potential of coaxial cones, V(theta) = 100
// ln(tan(theta/2)/tan(theta2/2)) / ln(tan(theta1/2)/tan(theta2/2)), theta the
// angle from the axis; the line at z = 10.95 mm runs from the outer cone (0
// V, at a segment's end) into the inner one (100 V). The cones reach from a
// tenth to eighteen times the line's distance from the apex: their open ends
// move the potential on the line by less than the 0.01 V allowed.
TEST(BatchFaults2D, CoaxialConesFollowTheirClosedFormAtTheEndsOfTheirSegments) {
  testing::WorkingDirectory2D dir;
  std::filesystem::copy_file(batch_fault_fixture("coaxial_cones.dat"), "coaxial_cones.dat");
  ASSERT_EQ(tyx::testing::run_tyx2d("coaxial_cones.dat"), 0) << file_text("stderr.txt");
  const std::string out = file_text("cones.out");
  EXPECT_EQ(tyx::testing::lines_not_numbers({"cones.out", "stdout.txt"}), "");
  const double theta1 = std::atan(0.5), theta2 = std::atan(1.0);
  auto closed_form = [&](double r, double z) {
    const double theta = std::atan2(r, z);
    if (theta <= theta1) return 100.0;
    if (theta >= theta2) return 0.0;
    return 100.0 * std::log(std::tan(theta / 2) / std::tan(theta2 / 2)) /
           std::log(std::tan(theta1 / 2) / std::tan(theta2 / 2));
  };
  std::istringstream in(out.substr(out.find("etotal")));
  std::string line;
  std::getline(in, line);
  int points = 0;
  for (int k = 0; k < 13 && std::getline(in, line); ++k) {
    std::istringstream row(line);
    double r = 0, z = 0, V = 0;
    ASSERT_TRUE(row >> r >> z >> V) << line;
    ++points;
    // The inner cone's inside is screened, not enclosed: only the gap and
    // the cones themselves are held to the closed form.
    if (std::atan2(r, z) < theta1 - 0.01) continue;
    EXPECT_NEAR(V, closed_form(r, z), 0.01) << "at r = " << r << ", z = " << z;
  }
  EXPECT_EQ(points, 13);
}

}  // namespace
}  // namespace tyx::frame2d
