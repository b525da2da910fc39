// The trace-rays line and the method line of tyx2d's run driver: the
// answers y, n and p, the field output after the run, the direct and mesh
// methods with their spacings and the near-axis line, and every refusal.
#include <gtest/gtest.h>

#include <string>

#include "tests/run2d/run2d_harness.hpp"

namespace tyx::run2d_testing {
namespace {

// The spheres file (reference length from its electrodes) with the ray
// lines `rays` in place of its "no ray information" line.
std::string spheres_with_rays(const std::string& rays) {
  return replaced(fixture_text("spheres.dat"), "no ray information\n", rays);
}

TEST(RayMethod2d, TraceRaysAndMethodLines) {
  struct Case {
    const char* rays;
    int trace, reuse, after;
    char method;
    int direct, improve;
    double h1, h2;
  };
  const Case cases[] = {
      {"comment line\nY skipped\n   y      trace rays (y/n)?\nd  0.5 0.25\n", 1, 0, 0, 'd', 1, 0, 0.0, 0.0},
      {"y a    trace rays (y/n)?\nm 0.5 0.25 comment\n", 1, 0, 1, 'm', 0, 0, 0.5, 0.25},
      {"ya     trace rays\nm 0.5 comment\n", 1, 0, 0, 'm', 0, 0, 0.5, 0.5},
      {"y  a   trace rays\nm 0.5\n", 1, 0, 0, 'm', 0, 0, 0.5, 0.5},
      {"previous ray information\nM 1.0 2.0\n-5 5 3.5  near-axis line\n", 1, 1, 0, 'm', 0, 1, 1.0, 2.0},
      {"y\nM 1.0\n-5 5\n3.5\n", 1, 0, 0, 'm', 0, 1, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    Run2D run;
    ASSERT_TRUE(run.run(spheres_with_rays(c.rays))) << c.rays << run.error();
    const RayOptions2d& r = run.state.rays;
    EXPECT_EQ(r.trace_rays, c.trace) << c.rays;
    EXPECT_EQ(r.reuse_rays, c.reuse) << c.rays;
    EXPECT_EQ(run.state.fields_after_rays, c.after) << c.rays;
    EXPECT_EQ(r.ray_method_letter, c.method) << c.rays;
    EXPECT_EQ(r.direct_method, c.direct) << c.rays;
    EXPECT_EQ(r.improve_near_axis, c.improve) << c.rays;
    EXPECT_EQ(r.mesh_spacing[0], c.h1) << c.rays;
    EXPECT_EQ(r.mesh_spacing[1], c.h2) << c.rays;
  }
}

// The answer n ends the run with the method line unread, the inaccuracy of
// the later evaluations and no mesh charge sets of an earlier run.
TEST(RayMethod2d, AnswerNoEndsTheRun) {
  Run2D run;
  run.state.rays.mesh_oscillation = 1;
  ASSERT_TRUE(run.run(spheres_with_rays("no ray information\nX not read\n"))) << run.error();
  EXPECT_EQ(run.state.rays.trace_rays, 0);
  EXPECT_EQ(run.state.rays.ray_method_letter, 'd');
  EXPECT_EQ(run.state.rays.mesh_oscillation, 0);
  EXPECT_DOUBLE_EQ(run.state.general.potential_inaccuracy, 3.0e-4);
  // An inaccuracy of 1.0 gives the answer n whatever the line says.
  Run2D coarse;
  ASSERT_TRUE(coarse.run(replaced(spheres_with_rays("y\nX not read\n"), "1.00E-05      n", "1.00E+00      n")))
      << coarse.error();
  EXPECT_EQ(coarse.state.rays.trace_rays, 0);
}

// Oscillating voltages: m and M both use the mesh charge sets.
TEST(RayMethod2d, MeshWithOscillatingVoltages) {
  for (const char* method : {"m 0.5\n", "M 0.5\n-5 5 2\n"}) {
    Run2D run;
    std::string text = replaced(spheres_with_rays(std::string("y\n") + method), "constant applied voltages\n1.0\n0.0\n",
                                "s\n1.0 0.0 1.0 0.0\n0.0 0.0 1.0 0.0\n");
    ASSERT_TRUE(run.run(text)) << method << run.error();
    EXPECT_EQ(run.state.rays.mesh_oscillation, 1) << method;
  }
}

TEST(RayMethod2d, Refusals) {
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  const std::string planar =
      replaced(replaced(spheres_with_rays("y\nM 1.0\n-5 5 4\n"), "cylindrical symmetry", "planar symmetry"),
               "0   voltage reflection", "0 0  voltage reflection");
  const std::string oscillating_p = replaced(spheres_with_rays("p\nd\n"), "constant applied voltages\n1.0\n0.0\n",
                                             "s\n1.0 0.0 1.0 0.0\n0.0 0.0 1.0 0.0\n");
  const Case cases[] = {
      {"no trace-rays line", replaced(fixture_text("spheres.dat"), "no ray information\n", "comment\n"),
       "space (for trace rays), but fails to find it"},
      {"p with time-dependent voltages", oscillating_p, "Cannot re-use previous rays if voltages are time-dependent."},
      {"D is no method", spheres_with_rays("y\nD\n"), "Invalid letter entered for integration method."},
      {"M in planar symmetry", planar, "In planar symmetry cannot have M (for improve near-axis fields)"},
      {"m without a spacing", spheres_with_rays("y\nm\n"), "has a format error"},
      {"m with a word", spheres_with_rays("y\nm spacing\n"), "has a format error"},
      {"first spacing too small", spheres_with_rays("y\nm 1e-9 0.5\n"), "Mesh size (for ray tracing) is too small,   1.00E-09"},
      {"second spacing zero", spheres_with_rays("y\nm 0.5 0.0\n"), "Mesh size (for ray tracing) is too small,   0.00E+00"},
      {"rho_max zero", spheres_with_rays("y\nM 1.0\n-5 5 0\n"), "maximum r for improving near-axis field must be positive."},
      {"rho_max 3.49 spacings", spheres_with_rays("y\nM 1.0\n-5 5 3.49\n"), "rho_max must be greater than 4 mesh spacings"},
      {"near-axis line missing", spheres_with_rays("y\nM 1.0\n-5 5\n"), "has a format error"},
  };
  for (const Case& c : cases) {
    Run2D run;
    EXPECT_FALSE(run.run(c.text)) << c.what;
    EXPECT_NE(run.error().find(c.message), std::string::npos) << c.what << "\n" << run.error();
    run.session.flags.batch_mode = 1;
    EXPECT_FALSE(run.run(c.text)) << c.what;
    EXPECT_EQ(run.exit_code, 1) << c.what;
  }
}

// The wrong-letter boxes show the method line as written.
TEST(RayMethod2d, WrongLetterShowsTheLine) {
  Run2D run;
  EXPECT_FALSE(run.run(spheres_with_rays("y\n   q  the method\n")));
  EXPECT_NE(run.error().find("Last data line is:\n   q  the method"), std::string::npos) << run.error();
}

}  // namespace
}  // namespace tyx::run2d_testing
