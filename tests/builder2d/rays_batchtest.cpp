// Batch runs of tyx2d on the builder's ray fixtures: the data builder reads
// each file and writes scratch.tmp, which must be the file itself, and the
// run reads it through its ray options (the run ends before the ray phase,
// which it does not have yet). A ray-part line the builder cannot read ends
// the run with exit code 1 and the line on standard error, as does a file
// whose reading stopped early.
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

class RayFixtureBatchRun : public ::testing::TestWithParam<std::string> {};

TEST_P(RayFixtureBatchRun, WritesTheFileItselfAndRunsToTheRayPhase) {
  ScopedWorkDir dir;
  const std::string original = read_file(rays_dir() / (GetParam() + ".dat"));
  write_file("case.dat", original);
  EXPECT_EQ(run_tyx2d("case.dat"), 0) << read_file("stderr.txt");
  EXPECT_EQ(read_file("scratch.tmp"), original);
  EXPECT_NE(read_file("stdout.txt").find("the run ends before the ray phase"), std::string::npos)
      << read_file("stdout.txt");
}

INSTANTIATE_TEST_SUITE_P(Rays, RayFixtureBatchRun, ::testing::ValuesIn(ray_fixture_names()),
                         [](const auto& info) { return info.param; });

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
