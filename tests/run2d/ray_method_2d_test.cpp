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
    ASSERT_TRUE(run.run(spheres_with_rays(std::string(c.rays) + from_ray_printing))) << c.rays
                                                                                               << run.error();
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
    std::string text = replaced(spheres_with_rays(std::string("y\n") + method + from_ray_printing), "constant applied voltages\n1.0\n0.0\n",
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

namespace tyx::run2d_testing {
namespace {

// The tubes file with two voltages given by `voltage_lines` (letter s) and
// the method `method`.
std::string oscillating_tubes(const std::string& voltage_lines, const std::string& method) {
  std::string text = replaced(fixture_text("tubes.dat"), "4     number of different voltages", "2     number of different voltages");
  return text + "s\n" + voltage_lines + "n\nn          focal\nn n n\ny\n" + method + from_ray_printing;
}

// Two sine voltages (0 V and 1000 V, amplitudes 100 V and 50 V, one period
// and phase): the steady charges are 1000 U(:,2), the amplitude charges
// 100 U(:,1) + 50 U(:,2), and the wave form is the unit sine.
TEST(MeshChargeSets2d, TwoSineVoltages) {
  Run2D run;
  ASSERT_TRUE(run.run(oscillating_tubes("0.0 100.0 1.0 0.25\n1000.0 50.0 1.0 0.25\n", "m 0.5\n"))) << run.error();
  const int n = run.state.geometry.segment_count;
  ASSERT_GT(n, 0);
  const auto& U = run.state.charge.unit_charges;
  const MeshChargeSets& sets = run.state.mesh_charges;
  for (int i = 1; i <= n; ++i) {
    const std::size_t j = static_cast<std::size_t>(i - 1);
    EXPECT_DOUBLE_EQ(sets.steady_charges[j], 0.0 * U(i, 1) + 1000.0 * U(i, 2)) << i;
    EXPECT_DOUBLE_EQ(sets.amplitude_charges[j], 100.0 * U(i, 1) + 50.0 * U(i, 2)) << i;
  }
  const auto& w = run.state.general.waveform_table;
  EXPECT_EQ(w[0], 1.0);
  EXPECT_EQ(w[1], 1.0);
  EXPECT_EQ(w[2], 0.25);
  EXPECT_EQ(w[10], 1.1);
  EXPECT_EQ(run.state.field_records.mesh_oscillating, 1);
}

TEST(MeshChargeSets2d, Refusals) {
  struct Case {
    const char* what;
    std::string voltages;
    std::string method;
    std::string message;
  };
  const Case cases[] = {
      {"periods differ", "0.0 100.0 1.0 0.0\n0.0 50.0 1.0000000002 0.0\n", "m 0.5\n",
       "but all the types and times must be the same."},
      {"forms differ", "0.0 100.0 1.0 0.0\n0.0 0 10 0 0 0.1 0.2 0.3 0.4 1.0 0.0\n", "m 0.5\n",
       "but all the types and times must be the same."},
      {"every V1 zero", "0.0 0 100 50 0 0.1 0.2 0.3 0.4 1.0 0.0\n0.0 0 200 100 0 0.1 0.2 0.3 0.4 1.0 0.0\n", "m 0.5\n",
       "or at least one applied voltage must have a non-zero V1."},
      {"shapes differ", "0.0 10 20 0 -20 0.1 0.2 0.3 0.4 1.0 0.0\n0.0 -5 -10 0 11 0.1 0.2 0.3 0.4 1.0 0.0\n", "m 0.5\n",
       "then they must all have the same shape."},
      // The reference shape has no first level: R(1) = 0.
      {"R(1) zero", "0.0 0 1000 0 0 0.1 0.2 0.3 0.4 1.0 0.0\n0.0 1e-4 1000 0 0 0.1 0.2 0.3 0.4 1.0 0.0\n", "m 0.5\n",
       "then they must all have the same shape."},
  };
  for (const Case& c : cases) {
    Run2D run;
    EXPECT_FALSE(run.run(oscillating_tubes(c.voltages, c.method))) << c.what;
    EXPECT_NE(run.error().find(c.message), std::string::npos) << c.what << "\n" << run.error();
  }
  // A period 5e-11 ms apart is the same period.
  Run2D close;
  EXPECT_TRUE(close.run(oscillating_tubes("0.0 100.0 1.0 0.0\n0.0 50.0 1.00000000005 0.0\n", "m 0.5\n")))
      << close.error();
  // Line sections of one shape, and all levels zero (no oscillation, a zero
  // wave form).
  Run2D shaped;
  ASSERT_TRUE(shaped.run(oscillating_tubes("0.0 10 20 0 -20 0.1 0.2 0.3 0.4 1.0 0.0\n"
                                           "0.0 -5 -10 0 10 0.1 0.2 0.3 0.4 1.0 0.0\n",
                                           "m 0.5\n")))
      << shaped.error();
  const auto& w = shaped.state.general.waveform_table;
  EXPECT_EQ((std::array<double, 4>{w[0], w[1], w[2], w[3]}), (std::array<double, 4>{1.0, 2.0, 0.0, -2.0}));
  Run2D flat;
  ASSERT_TRUE(flat.run(oscillating_tubes("0.0 0 0 0 0 0.1 0.2 0.3 0.4 1.0 0.0\n0.0 0 0 0 0 0.1 0.2 0.3 0.4 1.0 0.0\n",
                                         "m 0.5\n")))
      << flat.error();
  const auto& z = flat.state.general.waveform_table;
  EXPECT_EQ((std::array<double, 4>{z[0], z[1], z[2], z[3]}), (std::array<double, 4>{0.0, 0.0, 0.0, 0.0}));
}

// M with user-defined time dependence passes the method line and is
// refused by the mesh step; d with it passes.
TEST(MeshChargeSets2d, UserDefinedTimeDependence) {
  std::string text = replaced(fixture_text("tubes.dat"), "4     number of different voltages", "2     number of different voltages");
  text += "t\n1.0\n2.0\nn\nn          focal\nn n n\ny\n";
  Run2D mesh;
  EXPECT_FALSE(mesh.run(text + "M 0.5\n-5 5 3\n"));
  EXPECT_NE(mesh.error().find("Cannot use mesh method with User-defined time-dependent potentials"), std::string::npos)
      << mesh.error();
  Run2D plain_m;
  EXPECT_FALSE(plain_m.run(text + "m 0.5\n"));
  EXPECT_NE(plain_m.error().find("Cannot use mesh method with User-supplied time-dependent potentials"),
            std::string::npos);
  Run2D direct;
  EXPECT_TRUE(direct.run(text + "d\n" + from_ray_printing)) << direct.error();
}

}  // namespace
}  // namespace tyx::run2d_testing

namespace tyx::run2d_testing {
namespace {

std::string spheres_printing(const std::string& line, const std::string& header = "a") {
  return replaced(replaced(fixture_text("spheres.dat"), "no ray information\n", "y\nd\n" + line + "\n" + after_ray_printing),
                  "a         n/p/m/a", header + "         n/p/m/a");
}

TEST(RayPrintingLevel2d, Letters) {
  struct Case {
    const char* line;
    int level, numbers, cartesian, minmax;
    const char* header;
  };
  const Case cases[] = {
      {"p cx", 0, 0, 0, 1, "a"},  {"   p cx  indented", 0, 0, 0, 1, "a"}, {"px", 0, 0, 0, 0, "a"},
      {"p   x", 0, 0, 0, 0, "a"},  {"p  x", 0, 0, 0, 1, "a"},             {"M", 1, 0, 1, 0, "a"},
      {"m", 1, 0, 0, 0, "a"},     {"f", 3, 0, 0, 0, "a"},                {"z", -2, 0, 0, 0, "a"},
      {"p", 0, 1, 0, 0, "N"},     {"N", -1, 1, 0, 0, "n"},               {"n", -1, 0, 0, 0, "a"},
  };
  for (const Case& c : cases) {
    Run2D run;
    run.state.rays.cartesian_output = 1;  // as an earlier run with M left it
    ASSERT_TRUE(run.run(spheres_printing(c.line, c.header))) << c.line << run.error();
    EXPECT_EQ(run.state.printing_level, c.level) << c.line;
    EXPECT_EQ(run.state.ray_numbers, c.numbers) << c.line;
    EXPECT_EQ(run.state.rays.cartesian_output, c.cartesian) << c.line;
    EXPECT_EQ(run.state.rays.minmax_output, c.minmax) << c.line;
  }
}

TEST(RayPrintingLevel2d, NotesAndWrongLetters) {
  Run2D numbered;
  ASSERT_TRUE(numbered.run(spheres_printing("N"))) << numbered.error();
  EXPECT_NE(numbered.info.find("nr, nt, r, z, cr, cz, kinetic energy, time, current"), std::string::npos);
  EXPECT_NE(numbered.text_of("spheres.out").find("nr, nt, r, z, cr, cz"), std::string::npos);

  Run2D planar;
  const std::string planar_text =
      replaced(replaced(spheres_printing("N"), "cylindrical symmetry", "planar symmetry"), "0   voltage reflection",
               "0 0  voltage reflection");
  ASSERT_TRUE(planar.run(planar_text)) << planar.error();
  EXPECT_NE(planar.info.find("nr, nt, x, z, cx, cz, kinetic energy, time, current"), std::string::npos);

  // No words in the ray output file: the notes go to the information box only.
  Run2D bare;
  ASSERT_TRUE(bare.run("nh" + spheres_printing("n"))) << bare.error();
  EXPECT_NE(bare.info.find("    r, z, cr, cz, kinetic energy, time, current"), std::string::npos);
  EXPECT_EQ(bare.text_of("spheres.out").find("kinetic energy"), std::string::npos);

  for (const char* letter : {"P", "Z", "A", "F", "q"}) {
    Run2D run;
    EXPECT_FALSE(run.run(spheres_printing(std::string("  ") + letter + "  the level")));
    EXPECT_NE(run.error().find("Invalid letter entered for printing level.\nSearch for \"printing\" in the Help "
                               "menu.\nLast data line is:\n  " +
                               std::string(letter) + "  the level"),
              std::string::npos)
        << run.error();
  }
}

}  // namespace
}  // namespace tyx::run2d_testing
