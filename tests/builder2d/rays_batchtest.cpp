// Batch runs of tyx2d on the builder's ray fixtures: the data builder reads
// each file and writes scratch.tmp, which must be the file itself, and the
// run reads it through its ray part. Each fixture either runs to its end or
// stops with the run's own named stop (a cathode set with one test plane,
// secondaries of their own kind with variable particles), never with a
// reading error. A ray-part
// line the builder cannot read ends the run with exit code 1 and the line on
// standard error, as does a file whose reading stopped early.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/builder3d/test_support.hpp"
#include "tests/support/program_run.hpp"

namespace tyx::builder2d {
namespace {

using builder3d::testing::read_file;
using builder3d::testing::ScopedWorkDir;
using builder3d::testing::write_file;
using tyx::testing::run_tyx2d;

std::filesystem::path rays_dir() { return std::filesystem::path(TYX_TEST_DATA_DIR) / "builder2d" / "rays"; }

std::vector<std::string> ray_fixture_names() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(rays_dir())) {
    if (entry.path().extension() == ".dat") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// How the run of a fixture ends: exit code 0 and the end of the run on
// standard output, or exit code 1 and the stop's text on standard error.
struct FixtureEnd {
  const char* fixture;
  int exit_code;
  const char* text;
};

constexpr const char* run_end = "Remember to delete these later, after the present simulation has been finished.";
constexpr const char* two_test_planes =
    "For calculations involving a cathode at least two test\nplanes must be defined";
// Secondaries of their own kind (S) with variable particles ("va"): the
// builder keeps them as written, the run refuses them at the particle line.
constexpr const char* variable_mass_secondaries =
    "The variable mass option is not allowed if the mass and charge\n"
    "of the secondaries are different from those of the primaries.";

const FixtureEnd fixture_ends[] = {
    {"bea_intensity_colour", 0, run_end},
    {"bea_pulsed_uniform_variable_particles", 1, variable_mass_secondaries},
    {"bea_random_controlled_start_z", 0, run_end},
    {"coe", 0, run_end},
    {"ext_nano", 1, two_test_planes},
    {"fie_pulsed", 1, two_test_planes},
    {"fie_pulsed_no_iterations_nano_mesh", 1, two_test_planes},
    {"non_pulsed_plot", 0, run_end},
    {"own", 0, run_end},
    {"space_charge_mesh_stochastic", 0, run_end},
    {"space_charge_zu", 0, run_end},
    {"space_charge_zv_stochastic_repeats", 0, run_end},
    {"space_charge_zw_regions_stochastic", 0, run_end},
    {"the_iteration_D", 1, two_test_planes},
    {"the_richardson_lambert", 1, two_test_planes},
    {"the_variable_particles", 1, variable_mass_secondaries},
    {"us1_variable_particles", 1, variable_mass_secondaries},
    {"us2_pulsed_no_iterations", 1, two_test_planes},
    {"zer_variable_particles", 1, variable_mass_secondaries},
};

// The own ray data file the "own" fixture names: one ray, then the
// space-charge and ray-symmetries lines that end a set.
constexpr const char* own_rays = "set\n1.0, 0.0, 0.0, 1.0, 100.0, 0.0\nl\nn     calculate space-charges?\n0 0    symmetries of rays\n";

// The scattering data file the scattering fixtures name, for the foil of
// deflex2: material 0, every ray passes, no deflection (a = 0).
constexpr const char* foil_data = "0\n1.0\n0\n1\n1\n";

TEST(RayFixtureBatchRun, EveryFixtureHasItsEnd) {
  std::vector<std::string> listed;
  for (const FixtureEnd& end : fixture_ends) listed.push_back(end.fixture);
  EXPECT_EQ(listed, ray_fixture_names());
}

class RayFixtureBatchRun : public ::testing::TestWithParam<FixtureEnd> {};

TEST_P(RayFixtureBatchRun, WritesTheFileItselfAndRunsToItsEnd) {
  ScopedWorkDir dir;
  const FixtureEnd& end = GetParam();
  const std::string original = read_file(rays_dir() / (std::string(end.fixture) + ".dat"));
  write_file("case.dat", original);
  write_file("myrays.dat", own_rays);
  write_file("scatter.dat", foil_data);
  EXPECT_EQ(run_tyx2d("case.dat"), end.exit_code) << read_file("stderr.txt");
  EXPECT_EQ(read_file("scratch.tmp"), original);
  const std::string where = read_file(end.exit_code == 0 ? "stdout.txt" : "stderr.txt");
  EXPECT_NE(where.find(end.text), std::string::npos) << where;
  EXPECT_EQ(read_file("stderr.txt").find("cannot be read"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Rays, RayFixtureBatchRun, ::testing::ValuesIn(fixture_ends),
                         [](const auto& info) { return std::string(info.param.fixture); });

// An own ray data file that ends after its set, without the space-charge
// and symmetries lines: the run names the file's last line and says that
// more lines were expected (it showed a line of the ray output before).
TEST(RayFixtureBatchRun, AnOwnRayFileEndingAfterItsSetSaysSo) {
  ScopedWorkDir dir;
  write_file("case.dat", read_file(rays_dir() / "own.dat"));
  write_file("myrays.dat", "set\n1.0, 0.0, 0.0, 1.0, 100.0, 0.0\nl\n");
  EXPECT_EQ(run_tyx2d("case.dat"), 1);
  EXPECT_NE(read_file("stderr.txt").find("The input data file ends too early. Its last line is:\nl\n"),
            std::string::npos)
      << read_file("stderr.txt");
}

struct StopCase {
  const char* name;
  const char* from;
  const char* to;
  const char* message;
};

// The variable-particle cathode with a line the builder refuses, and cut
// short inside its cathode lines.
const StopCase stop_cases[] = {
    {"RefusedReferenceLine", "o  0 -12  o for outside", "O  0 -12  o for outside", "cannot be read:\nO  0 -12"},
    {"CutInsideTheCathode", "0.5 3  depth of cathode region", "", "so the batch run stops"},
};

class RayFileBatchStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(RayFileBatchStop, EndsWithExitCode1) {
  ScopedWorkDir dir;
  std::string text = read_file(rays_dir() / "the_variable_particles.dat");
  const std::size_t at = text.find(GetParam().from);
  ASSERT_NE(at, std::string::npos);
  if (*GetParam().to) {
    text.replace(at, std::string(GetParam().from).size(), GetParam().to);
  } else {
    text.resize(at);
  }
  write_file("case.dat", text);
  EXPECT_EQ(run_tyx2d("case.dat"), 1);
  EXPECT_NE(read_file("stderr.txt").find(GetParam().message), std::string::npos) << read_file("stderr.txt");
}

INSTANTIATE_TEST_SUITE_P(Stops, RayFileBatchStop, ::testing::ValuesIn(stop_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tyx::builder2d
