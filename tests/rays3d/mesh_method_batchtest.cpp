// Batch runs of tyx3d on one data file traced by the direct method and by
// the mesh method: three rays between a sphere at 100 V and a concentric
// sphere at 0 V, bent by the 1/r^2 field, end where they pass the upper
// z limit. The end points the ray output file gives for the two methods
// agree within the requested ray inaccuracy (a fraction 1e-4
// of each ray's path), though the mesh takes its values from lattice nodes
// 0.5 mm apart.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/rays3d/batch_run.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::rays3d_testing {
namespace {

using tyx::testing::file_text;

constexpr double ray_inaccuracy = 1.0e-4;  // the fixture's fractional ray inaccuracy

// A point line of the ray output file: x, y, z, vx, vy, vz, energy,
// potential, rho, time.
using PointLine = std::array<double, 10>;

PointLine point_of(const std::string& line) {
  PointLine p{};
  std::istringstream in(line);
  for (double& v : p) in >> v;
  EXPECT_FALSE(in.fail()) << line;
  return p;
}

struct TracedRay {
  PointLine start, end;
};

// The rays of the ray output file: the first point line after each ray
// header and the point line before the stop reason.
std::vector<TracedRay> rays_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::vector<TracedRay> rays;
  for (std::size_t k = 0; k + 2 < lines.size(); ++k) {
    if (lines[k].rfind("Ray number", 0) != 0) continue;
    TracedRay ray;
    ray.start = point_of(lines[k + 2]);
    std::size_t stop = k + 3;
    while (stop < lines.size() && lines[stop].rfind("Ray is stopped because", 0) != 0) ++stop;
    if (stop >= lines.size()) break;
    ray.end = point_of(lines[stop - 1]);
    rays.push_back(ray);
  }
  return rays;
}

BatchRun run_with_method(const std::string& method_line) {
  std::string text = file_text(std::string(TYX_TEST_DATA_DIR) + "/rays3d/spheres_rays.dat");
  const std::string direct = "d      direct (d), or mesh (m) method and mesh spacing";
  const std::size_t at = text.find(direct);
  EXPECT_NE(at, std::string::npos);
  text.replace(at, direct.size(), method_line);
  return batch_run({.data = text, .ray_file = "spheres.ray"});
}

double distance(const PointLine& a, const PointLine& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

TEST(MeshMethodBatchRun, DirectAndMeshMethodsGiveTheSameRayEndPoints) {
  const BatchRun direct = run_with_method("d      direct (d), or mesh (m) method and mesh spacing");
  const BatchRun mesh = run_with_method("m  0.5 0.5 0.5  direct (d), or mesh (m) method and spacing in x,y and z");
  ASSERT_EQ(direct.code, 0) << direct.errors;
  ASSERT_EQ(mesh.code, 0) << mesh.errors;
  const std::vector<TracedRay> d = rays_of(direct.rays);
  const std::vector<TracedRay> m = rays_of(mesh.rays);
  ASSERT_EQ(d.size(), 3u) << direct.rays;
  ASSERT_EQ(m.size(), 3u) << mesh.rays;
  for (std::size_t k = 0; k < d.size(); ++k) {
    const double path = distance(d[k].start, d[k].end);
    // Every ray is bent towards the inner sphere and gains energy on the way.
    EXPECT_GT(path, 12.0) << "ray " << k + 1;
    EXPECT_GT(d[k].end[6], d[k].start[6] + 10.0) << "ray " << k + 1;
    EXPECT_LT(std::hypot(d[k].end[0], d[k].end[1]), std::hypot(d[k].start[0], d[k].start[1]) - 0.5);
    EXPECT_LT(distance(d[k].end, m[k].end), ray_inaccuracy * path) << "ray " << k + 1;
  }
}

}  // namespace
}  // namespace tyx::rays3d_testing
