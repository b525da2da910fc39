// Batch runs of tyx2d with the mesh method: four electron rays of 100 eV
// through a two-tube lens (0 V, 1500 V) to the test plane z = 120 mm, traced
// once by the direct sums (d) and once from the node caches (m, and M with
// the near-axis improvement). The interpolation error of a 0.05 mm mesh
// moves the rays' ends by far less than ten times the step inaccuracy over
// the rays' path; the caches really stand behind the rays (the ends are not
// the direct ones to the last digit).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run2d/lens_batch_run.hpp"
#include "tests/run2d/run2d_harness.hpp"
#include "tests/support/program_run.hpp"

namespace tyx::run2d_testing {
namespace {

const std::string direct_line = "d      direct (d), or mesh (m) method and spacing in r and z directions\n";

using BatchResult = LensBatchRun;

BatchResult batch_run(const std::string& text, const std::string& environment = "") {
  return lens_batch_run(text, environment);
}

// The rays' records at the test plane (r, z, cr, cz, energy, time, current)
// of the nearly-zero printing level.
std::vector<std::vector<double>> plane_records(const std::string& out) { return test_plane_rows(out, 7, true); }

std::string with_method(const std::string& method_lines) {
  return replaced(fixture_text("two_tube_rays.dat"), direct_line, method_lines);
}

TEST(MeshRays2D, MeshRunsEndTheirRaysWithinTheStatedDistanceOfTheDirectRun) {
  const BatchResult direct = batch_run(fixture_text("two_tube_rays.dat"));
  ASSERT_EQ(direct.code, 0) << direct.err;
  const auto d = plane_records(direct.out);
  ASSERT_EQ(d.size(), 4u) << direct.out;
  // Ten times the step inaccuracy (1e-5) over the 135 mm of the rays' path.
  const double stated = 10.0 * 1e-5 * 135.0;
  for (const char* method : {"m 0.05 0.05   mesh method\n", "M 0.05 0.05   mesh method, near-axis fields improved\n"
                                                           "-20 60 0.5    z range and rho_max\n"}) {
    const BatchResult mesh = batch_run(with_method(method));
    ASSERT_EQ(mesh.code, 0) << method << mesh.err;
    const auto m = plane_records(mesh.out);
    ASSERT_EQ(m.size(), d.size()) << method << mesh.out;
    bool any_difference = false;
    for (std::size_t k = 0; k < d.size(); ++k) {
      EXPECT_DOUBLE_EQ(m[k][1], 120.0);
      EXPECT_NEAR(m[k][0], d[k][0], stated) << method << " ray " << k + 1;
      // The slope at the plane, over the 60 mm to the image side's focus.
      EXPECT_NEAR(m[k][2], d[k][2], stated / 60.0) << method << " ray " << k + 1;
      EXPECT_NEAR(m[k][4], d[k][4], 1e-3) << method << " ray " << k + 1;
      any_difference = any_difference || m[k][0] != d[k][0];
    }
    EXPECT_TRUE(any_difference) << method << ": the rays did not come from the mesh";
  }
}

// The improvement reports its fit at the printing level "most": the titles
// of the three-term fit (10 radii up to rho_max, the outer 6 fitted) and one
// line per mesh line of constant z.
TEST(MeshRays2D, NearAxisImprovementPrintsItsFitBeforeTheRays) {
  std::string text = with_method("M 0.05 0.05   mesh method, near-axis fields improved\n"
                                 "-20 60 0.5    z range and rho_max\n");
  text = replaced(text, "n    'n/p/m/a' for 'nearlyzero/partial/most/all' printing level\n-6 6",
                  "m    'n/p/m/a' for 'nearlyzero/partial/most/all' printing level\n-6 6");
  const BatchResult run = batch_run(text);
  ASSERT_EQ(run.code, 0) << run.err;
  const std::size_t title = run.out.find("Improvement of paraxial radial fields:\n"
                                         "Values of z and coefficients a, b and c in expansion\n"
                                         "Er = a*r + b*r**3 + c*r**5\n"
                                         "Improvement will use fields from r =  2.50E-01 to  5.00E-01\n");
  ASSERT_NE(title, std::string::npos) << run.out.substr(0, 4000);
  EXPECT_LT(title, run.out.find("Ray number   1"));
  // z = -20 .. 60 in steps of 0.05: 1601 lines of z, a, b, c.
  std::istringstream lines(run.out.substr(run.out.find('\n', run.out.find("Improvement will use")) + 1));
  int rows = 0;
  double z_first = 0.0, z_last = 0.0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream values(line);
    std::vector<double> v;
    for (double x; values >> x;) v.push_back(x);
    if (v.size() != 4) break;
    if (rows == 0) z_first = v[0];
    z_last = v[0];
    ++rows;
  }
  EXPECT_EQ(rows, 1601);
  EXPECT_NEAR(z_first, -20.0, 1e-9);
  EXPECT_NEAR(z_last, 60.0, 1e-9);
}

TEST(MeshRays2D, MeshRunWritesTheSameFileOnOneAndEightThreads) {
  const std::string text = with_method("M 0.05 0.05   mesh method, near-axis fields improved\n"
                                       "-20 60 0.5    z range and rho_max\n");
  std::string outputs[2];
  for (int k = 0; k < 2; ++k) {
    const BatchResult run = batch_run(text, k == 0 ? "OMP_NUM_THREADS=1" : "OMP_NUM_THREADS=8");
    ASSERT_EQ(run.code, 0) << run.err;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);)
      if (line.find("Total time") == std::string::npos) outputs[k] += line + "\n";
  }
  EXPECT_NE(outputs[0].find("Voltages (number and value):"), std::string::npos);
  EXPECT_EQ(outputs[0], outputs[1]);
}

}  // namespace
}  // namespace tyx::run2d_testing
