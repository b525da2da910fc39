// The cathode ray start through TRAJINT: a planar diode (cathode z = 0 at
// 0 V, anode z = D at V) whose thermionic cathode emits the Child current
// of the gap between the cathode and the start points, a field-emission
// cathode at 5e6 V/mm giving the Fowler-Nordheim current, the surface field
// of curved segments, the damping of an iteration and the brightness stop;
// the user laws of us1 and us2 sets through a test library of closed-form
// laws.
#include "rays3d/cathode_start.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "plugin_glue/plugin_glue.hpp"

#include "rays3d/cathode_sources.hpp"
#include "rays3d/step_loop.hpp"
#include "tests/rays3d/closed_form_fields.hpp"
#include "tests/rays3d/pass_harness.hpp"

namespace tyx::rays3d_testing {
namespace {

using rays_testing::UniformFields;

constexpr double eps0 = 8.8541878128e-12;  // F/m
constexpr double e_si = 1.602176634e-19;    // C
constexpr double m_si = 9.1093837015e-31;   // kg

class NoDrawing : public DrawingWindows {
 public:
  bool SELECT_WINDOW(int) override { return true; }
  void DRAW_LINE(double, double, double, double, int) override {}
  void SETUP3VIEW(const std::array<double, 6>&) override {}
  void SEGPLOT(int, int, int) override {}
};

// The pass harness with the program's cathode source and step loop over a
// flat cathode of four squares of side w in z = 0 (electrode 1, voltage 1)
// and an anode of two squares in z = D (electrode 2, voltage 2), in the
// uniform field of the gap.
class CathodeHarness : public PassHarness {
 public:
  static constexpr double D = 10.0;  // mm

  explicit CathodeHarness(double w, double field) : fields(Vec3{0.0, 0.0, -field}) {
    segment_count = 6;
    for (int i = 1; i <= 6; ++i) {
      SegmentRecord& s = segments[i];
      const bool anode = i > 4;
      const double x = w * (2.0 * i);
      const double z = anode ? D : 0.0;
      s(seg::type_code) = 4;
      s.set_vec(seg::corner1, Vec3{x + 0.5 * w, -0.5 * w, z});
      s.set_vec(seg::corner2, Vec3{x - 0.5 * w, -0.5 * w, z});
      s.set_vec(seg::corner3, Vec3{x - 0.5 * w, 0.5 * w, z});
      s.set_vec(seg::corner4, Vec3{x + 0.5 * w, 0.5 * w, z});
      s.set_vec(seg::centre, Vec3{x, 0.0, z});
      s.set_vec(seg::normal, Vec3{0.0, 0.0, anode ? -1.0 : 1.0});
      s.set_vec(seg::axis1, Vec3{1.0, 0.0, 0.0});
      s.set_vec(seg::axis2, Vec3{0.0, 1.0, 0.0});
      s(seg::radius) = w * std::sqrt(0.5);
      s(seg::area) = w * w;
      s(seg::curvature_radius) = 1e9;
      s(seg::electrode_number) = (anode ? 2 : 1) + 0.1;
      s(seg::voltage1) = (anode ? 2 : 1) + 0.1;
      s(seg::voltage2) = (anode ? 2 : 1) + 0.1;
    }
    voltages.voltage(1) = 0.0;
    voltages.voltage(2) = field * D;
    segment_charges.assign(3000, 0.0);
    const double m = 1.758805e11;
    particle.charge_to_mass = -m;
    particle.cathode_factor_1 = 1.0 / (8.987552e9 * 28.274337);
    particle.cathode_factor_2 = std::sqrt(2.0 * m) * particle.cathode_factor_1 * 1000.0;
    particle.cathode_factor_3 = 266036.12 * std::pow(m, -0.25) / 31.622776601683793;
    particle.cathode_factor_4 = std::sqrt(6.28318 / m);
    particle.energy_potential = 1.0e10;  // kinetic energies
    for (int k = 1; k <= 7; ++k) {
      limits.limit(k, 1) = -1.0e20;
      limits.limit(k, 2) = 1.0e20;
    }
    ray_options.requested_max_step = 0.05 * w;
    ray_options.step_is_length = 1;
    general.ray_inaccuracy = 1.0e-5;
    // The cathode test plane and the focal plane.
    test_planes.test_plane_count = 2;
    for (int k = 1; k <= 2; ++k) {
      test_planes.test_planes(3, k) = 1.0;
      test_planes.test_planes(4, k) = 0.25 * k * D;
      test_planes.test_planes(15, k) = -0.1;
    }
    session.flags.batch_mode = 1;
  }

  // One pass of the ray section `text`; false when it ended with an error.
  bool pass_over(const std::string& text) {
    input(text);
    TracerEnvironment env{.frame = frame, .drawing = drawing, .segments = segments, .reflection = reflection,
                          .limits = limits, .secondaries = secondaries};
    env.final_time = final_time;
    env.reference_extent = 100.0;
    env.glue = glue;
    RayFieldSource* f = &fields;
    env.make_fields = [f](int) {
      struct View : RayFieldSource {
        explicit View(RayFieldSource& s) : s(s) {}
        double potential(const Vec3& p, double t) override { return s.potential(p, t); }
        Vec3 electric_field(const Vec3& p, double t) override { return s.electric_field(p, t); }
        RayFieldSource& s;
      };
      return std::unique_ptr<RayFieldSource>(std::make_unique<View>(*f));
    };
    StepLoopTracer stepper(env);
    CathodeRaySetSources cathode_sources(sources, CathodeSourceServices{.segments = segments, .random = random, .glue = glue});
    aborted = false;
    TracerRecords r = records();
    try {
      TRAJINT(session, r, frame, cathode_sources, stepper);
    } catch (const RunAborted& e) {
      aborted = true;
      exit_code = e.exit_code;
    }
    integrated_steps = stepper.step_count();
    return !aborted;
  }

  UniformFields fields;
  SegmentTable segments;
  ReflectionSymmetry reflection;
  RayLimits limits;
  SecondaryOptions secondaries;
  NoDrawing drawing;
  PassCathodeRandom random;
  double final_time = 2.0e-7;  // ms
  PluginGlue* glue = nullptr;  // the user cathode laws' (none: no user law)
  long long integrated_steps = 0;  // Bulirsch-Stoer steps of the last pass, redone ones too
};

// The time step (ms) of step k of ray n and the speed (m/s) at its start,
// from the point store.
struct StoredStep {
  double dt;
  double speed;
};
StoredStep stored_step(const RayStartData& store, int n, int k) {
  const int p = store.first_point_of(n) + k;
  const Vec3 v{store.value(p - 1, ray_point::vx), store.value(p - 1, ray_point::vy), store.value(p - 1, ray_point::vz)};
  return {store.value(p, ray_point::t) - store.value(p - 1, ray_point::t), norm(v)};
}

// The glue with the test library of closed-form laws (or, with `found`
// false, a directory that holds no library).
PluginGlue law_glue(bool found = true) {
  PluginGlue glue;
  glue.directories = {found ? std::filesystem::path(TYX_RAYS3D_TEST_LIBRARIES_DIR)
                            : std::filesystem::path(TYX_RAYS3D_TEST_LIBRARIES_DIR) / "none"};
  return glue;
}

TEST(CathodeStart, ThermionicCathodeFarAboveTheLimitEmitsTheChildCurrentOfTheGapToItsStartPoints) {
  const double V = 1000.0;
  CathodeHarness h(1.0, V / CathodeHarness::D);
  h.final_time = 1.0e-6;  // the rays reach the first test plane, and the total keeps them
  const double hd = 0.4;  // the cathode distance
  ASSERT_TRUE(h.pass_over("the\n4 1.0e6\no 4 0 50\n0.0      s\n0.4 10\n")) << h.error_text();
  // K = (4 eps0 / 9) sqrt(2 e / m) in mA/mm^2 per V^1.5 mm^-2.
  const double K = 4.0 * eps0 / 9.0 * std::sqrt(2.0 * e_si / m_si) * 1000.0;
  const double expected = -1.0 * K * std::pow(V * hd / CathodeHarness::D, 1.5) / (hd * hd);  // area 1 mm^2
  for (int n = 1; n <= 4; ++n) {
    EXPECT_NEAR(h.pass.ray_currents(1, n) / expected, 1.0, 0.005) << "ray " << n;
    EXPECT_EQ(h.pass.ray_currents(2, n), h.pass.ray_currents(1, n));
    EXPECT_NEAR(h.cathode.rays.start_potentials[static_cast<std::size_t>(n - 1)], V * hd / CathodeHarness::D, 1e-9);
  }
  EXPECT_NEAR(h.pass.set_total_current / (4.0 * expected), 1.0, 0.005);
  EXPECT_NEAR(h.cathode.average_emission_density / expected, 1.0, 0.005);
  // Every ray started along the normal with the energy of the gap it crossed.
  EXPECT_EQ(h.ray_start_data.ray_count, 4);
  for (int n = 1; n <= 4; ++n) {
    EXPECT_NEAR(h.pass.ray_source_table(7, n), V * hd / CathodeHarness::D, 1e-6) << "ray " << n;
    EXPECT_EQ(h.pass.ray_source_table(4, n), 0.0);
    EXPECT_GT(h.pass.ray_source_table(6, n), 0.0);
    EXPECT_GT(h.ray_start_data.last_point_of(n) - (n == 1 ? 0 : h.ray_start_data.last_point_of(n - 1)), 2);
  }
}

// The set's total current keeps only the rays that cross the first test
// plane. The tilted plane z = 2 x - 7 lies behind the start of the ray at
// x = 2 and ahead of the other three, so three of the four equal Child
// currents stay in the total. A first plane beyond 990000 mm counts every
// ray as crossing, and the total keeps all four.
TEST(CathodeStart, RaysThatMissTheFirstTestPlaneLeaveTheSetTotalCurrent) {
  const double V = 1000.0;
  const double hd = 0.4;
  const double K = 4.0 * eps0 / 9.0 * std::sqrt(2.0 * e_si / m_si) * 1000.0;
  const double child = -1.0 * K * std::pow(V * hd / CathodeHarness::D, 1.5) / (hd * hd);
  struct Case {
    double a, c, d;  // the first plane a x + c z = d
    int far_first_plane;
    int crossing;
  };
  for (const Case& k : {Case{-2.0, 1.0, -7.0, 0, 3}, Case{0.0, 1.0, 1.0e6, 1, 4}}) {
    SCOPED_TRACE(k.d);
    CathodeHarness h(1.0, V / CathodeHarness::D);
    // Every ray runs well past the anode plane (from its start time, the
    // flight through the cathode region, 2.1e-7 ms).
    h.final_time = 2.0e-6;
    h.test_planes.test_planes(1, 1) = k.a;
    h.test_planes.test_planes(3, 1) = k.c;
    h.test_planes.test_planes(4, 1) = k.d;
    h.ray_options.cathode_test_off = k.far_first_plane;
    ASSERT_TRUE(h.pass_over("the\n4 1.0e6\no 4 0 50\n0.0      s\n0.4 10\n")) << h.error_text();
    for (int n = 1; n <= 4; ++n) EXPECT_NEAR(h.pass.ray_currents(1, n) / child, 1.0, 0.005) << "ray " << n;
    EXPECT_NEAR(h.pass.set_total_current / (k.crossing * child), 1.0, 0.005);
  }
}

// From the second pass on, a thermionic ray whose segment emits less than
// 1e-6 mA/mm^2 is not started (the cathode's limit J0 sets the current of
// each 1 mm^2 segment); on the first pass every ray starts.
TEST(CathodeStart, LaterPassesDoNotStartRaysOfTooSmallACurrentDensity) {
  struct Case {
    double J0;  // mA/mm^2
    int pass_count;
    bool started;
  };
  for (const Case& c : {Case{5.0e-7, 1, false}, Case{2.0e-6, 1, true}, Case{5.0e-7, 0, true}}) {
    SCOPED_TRACE(c.J0);
    SCOPED_TRACE(c.pass_count);
    CathodeHarness h(1.0, 100.0);
    h.final_time = 5.0e-7;  // the rays start at 2.1e-7 ms, after the cathode region
    char text[80];
    std::snprintf(text, sizeof text, "the\n4 %.1e\no 4 0 50\n0.0      s\n0.4 10\n", c.J0);
    bool traced = h.pass_over(text);
    if (c.pass_count == 1) {
      // The next pass of the cathode iteration.
      ASSERT_TRUE(traced) << h.error_text();
      h.pass.pass_count = 1;
      h.pass.last_pass = 5;
      traced = h.pass_over("");
    }
    EXPECT_NEAR(std::abs(h.pass.ray_currents(1, 1)), c.J0, 1e-3 * c.J0);
    if (c.started) {
      ASSERT_TRUE(traced) << h.error_text();
      EXPECT_EQ(h.ray_start_data.ray_count, 4);
    } else {
      // No ray started: the pass ends with the all-rays-failed stop.
      EXPECT_FALSE(traced);
      EXPECT_NE(h.info_box.find("All the rays have failed"), std::string::npos) << h.info_box;
    }
  }
}

// A ray refused by the current-density tests of a later pass says so: the
// thermionic limit of 1e-6 mA/mm^2, and 0.01 mA/mm^2 for a field-emission
// cathode (whose Fowler-Nordheim current at 2e6 V/mm is 1.4e-3 mA/mm^2).
TEST(CathodeStart, RayRefusedByTheCurrentDensityTestsGivesItsReason) {
  struct Case {
    double w;  // mm, segment side
    double field;  // V/mm
    std::string set;
    std::string reason;
  };
  const Case cases[] = {
      {1.0, 100.0, "the\n4 5.0e-7\no 4 0 50\n0.0      s\n0.4 10\n",
       "Not started, current density less than 0.000001mA/square mm.\n(To disable this search for \"disable\" in Help.)\n"},
      {1.0e-3, 2.0e6, "fie\n4 4.5\no 0.008 0 50\n0.0      s\n",
       "Not started, current density less than 0.01mA/square mm.\n(To disable this search for \"disable\" in Help.)\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set.substr(0, 3));
    CathodeHarness h(c.w, c.field);
    h.final_time = 1.0e-10;
    ASSERT_TRUE(h.pass_over(c.set)) << h.error_text();
    EXPECT_EQ(h.ray_start_data.ray_count, 4);
    h.pass.pass_count = 1;
    h.pass.last_pass = 5;
    h.info_box.clear();
    EXPECT_FALSE(h.pass_over(""));  // no ray started
    EXPECT_NE(h.info_box.find(c.reason), std::string::npos) << h.info_box;
    EXPECT_EQ(h.info_box.find("Not started, initial kinetic energy is negative"), std::string::npos) << h.info_box;
  }
}

// A cathode ray is not traced backwards from its cathode.
TEST(CathodeStart, FinalTimeBeforeTheStartStopsTheRun) {
  CathodeHarness h(1.0, 100.0);
  h.final_time = -1.0e-6;
  EXPECT_FALSE(h.pass_over("the\n4 1.0e6\no 4 0 50\n0.0      s\n0.4 10\n"));
  EXPECT_NE(h.info_box.find("Final time limit is not consistent with initial time\n"
                            "Are you trying to trace backwards from a cathode, or have\n"
                            "you neglected the flight time in the cathode region?"),
            std::string::npos)
      << h.info_box;
}

// The steps of a thermionic cathode ray grow gradually: steps 3 and 4 are
// at most a quarter of the maximum step (0.05 mm) long at their start
// speed, steps 5 and 6 at most half of it.
TEST(CathodeStart, FirstStepsOfACathodeRayGrowGradually) {
  CathodeHarness h(1.0, 100.0);
  h.final_time = 5.0e-7;  // the rays start at 2.1e-7 ms, after the cathode region
  ASSERT_TRUE(h.pass_over("the\n4 1.0e6\no 4 0 50\n0.0      s\n0.4 10\n")) << h.error_text();
  const double L = h.ray_options.requested_max_step;
  for (int n = 1; n <= 4; ++n) {
    ASSERT_GT(h.ray_start_data.last_point_of(n) - h.ray_start_data.first_point_of(n), 7);
    for (int k = 3; k <= 6; ++k) {
      const StoredStep s = stored_step(h.ray_start_data, n, k);
      EXPECT_LE(s.dt * s.speed, (k <= 4 ? 0.25 : 0.5) * L * (1.0 + 1e-9)) << "ray " << n << " step " << k;
    }
  }
}

// Field-emission rays take no step regions and no acceleration control:
// a region of tiny steps over the whole gap changes none of their steps,
// and no step is redone.
TEST(CathodeStart, FieldEmissionRaysTakeNeitherStepRegionsNorTheAccelerationControl) {
  std::vector<int> points;
  for (const int regions : {0, 1}) {
    CathodeHarness h(1.0e-3, 5.0e6);
    h.final_time = 1.0e-10;
    h.ray_options.step_region_variable = 'z';
    h.ray_options.step_region_count = regions;
    h.ray_options.step_region(1, 1) = -1.0;
    h.ray_options.step_region(1, 2) = 1.0;
    h.ray_options.step_region(1, 3) = 1.0e-7;
    ASSERT_TRUE(h.pass_over("fie\n4 4.5\no 0.008 0 50\n0.0      s\n")) << h.error_text();
    const RayStartData& store = h.ray_start_data;
    ASSERT_EQ(store.ray_count, 4);
    points.push_back(store.point_count());
    EXPECT_EQ(h.integrated_steps, store.point_count() - 4) << "regions " << regions;
  }
  EXPECT_EQ(points[0], points[1]);
}

TEST(CathodeStart, FieldEmissionCathodeAtFiveMegavoltsPerMillimetreGivesTheFowlerNordheimCurrent) {
  const double F = 5.0e6;  // V/mm
  const double w = 1.0e-3;  // 1 micrometre squares
  CathodeHarness h(w, F);
  h.final_time = 1.0e-10;
  ASSERT_TRUE(h.pass_over("fie\n4 4.5\no 0.008 0 50\n0.0      s\n")) << h.error_text();
  // a F^2 / (phi t^2) exp(-b v phi^1.5 / F), y = c sqrt(F) / phi.
  const double phi = 4.5;
  const double y = 0.0012 * std::sqrt(F) / phi;
  const double t = 1.0 + 0.1107 * std::pow(y, 1.33);
  const double v = 1.0 - std::pow(y, 1.69) + 0.0028 * std::sin(6.2832 * y);
  const double J = 1.5414e-3 * F * F / (phi * t * t) * std::exp(-6830900.0 * v * std::pow(phi, 1.5) / F);
  for (int n = 1; n <= 4; ++n) {
    EXPECT_NEAR(h.pass.ray_currents(1, n) / (-J * w * w), 1.0, 0.02) << "ray " << n;
    EXPECT_GT(h.pass.ray_source_table(7, n), 0.0);
  }
  EXPECT_EQ(h.ray_start_data.ray_count, 4);
}

TEST(CathodeStart, CathodeThatDoesNotEmitStopsThePassWithTheBrightnessMessage) {
  // The field holds the electrons back: no current.
  CathodeHarness h(1.0, -100.0);
  EXPECT_FALSE(h.pass_over("the\n4 1.0e6\no 4 0 50\n0.0      s\n0.4 10\n"));
  EXPECT_EQ(h.exit_code, 1);  // a batch run ends
  EXPECT_NE(h.info_box.find("Average cathode brightness (see Help) =  0.000E+00 A/ster.cm**2\n"
                            "Calculation is therefore stopped because its magnitude is less than 1.E-12"),
            std::string::npos)
      << h.info_box;
  const std::string out = h.ray_output();
  EXPECT_NE(out.find("Rays and currents:\n    1 -0.000E+00\n    2"), std::string::npos) << out;
}

TEST(CathodeStart, BrightnessStopInAFocusTrialEndsThePassAtTheFirstSetKeyword) {
  CathodeHarness h(1.0, -100.0);
  h.focus.focus_trial_flag = 1;
  h.focus.focus_run = 3;
  ASSERT_TRUE(h.pass_over("start of rays\nthe\n4 1.0e6\no 4 0 50\n0.0      s\n0.4 10\n")) << h.error_text();
  EXPECT_EQ(h.pass.stop_run, 1);
  EXPECT_EQ(h.pass.run_stopped, 1);
  EXPECT_NE(h.info_box.find("A high, artificial focus size will be returned"), std::string::npos);
  EXPECT_EQ(h.next_input_line(), "the");
}

TEST(CathodeStart, ThermionicUserLawGetsTheGapOfEachRayAndGivesItsCurrent) {
  // The library's law 1 is Child's law over the gap from the segment centre
  // to the start point, capped at the J0 of the count line.
  const double V = 1000.0;
  const double hd = 0.4;
  const double K = 4.0 * eps0 / 9.0 * std::sqrt(2.0 * e_si / m_si) * 1000.0;
  const double child = K * std::pow(V * hd / CathodeHarness::D, 1.5) / (hd * hd);
  struct Case {
    const char* J0;
    double expected;  // mA, area 1 mm^2
  };
  const Case cases[] = {{"1.0e6", -child}, {"1.0e-3", -1.0e-3}};
  for (const Case& c : cases) {
    CathodeHarness h(1.0, V / CathodeHarness::D);
    PluginGlue glue = law_glue();
    h.glue = &glue;
    h.particle_constants.particle_mass = m_si;
    const std::string set = std::string("us1\nlaw.dat\n4 ") + c.J0 + "\no 4 0 50\n0.0      s\n0.4 10\n";
    ASSERT_TRUE(h.pass_over(set)) << h.error_text();
    EXPECT_EQ(h.cathode_user.name.substr(0, 7), "law.dat");
    for (int n = 1; n <= 4; ++n) {
      EXPECT_NEAR(h.pass.ray_currents(1, n) / c.expected, 1.0, 1e-9) << "J0 " << c.J0 << " ray " << n;
      EXPECT_EQ(h.cathode.user_cathode_currents[static_cast<std::size_t>(n - 1)], h.pass.ray_currents(1, n));
    }
    EXPECT_EQ(h.cathode_user.input_value(2), 1.0);  // the law has read its data
    EXPECT_EQ(h.cathode.user_start_velocity, 0);
    EXPECT_EQ(h.ray_start_data.ray_count, 4);
  }
}

TEST(CathodeStart, FieldEmissionUserLawGetsTheSurfaceFieldAndTheStartPotential) {
  // The library's law 2: J = 1e-9 F^2, and the emission scale is the
  // potential at the start point, which for us2 lies W segment radii out.
  const double F = 1000.0;  // V/mm
  CathodeHarness h(1.0, F);
  PluginGlue glue = law_glue();
  h.glue = &glue;
  h.final_time = 1.0e-7;
  ASSERT_TRUE(h.pass_over("us2\nlaw.dat\n4 0.5\no 4 0 50\n0.0      s\n")) << h.error_text();
  const double start = 0.5 * std::sqrt(0.5);  // W x the largest centre-corner distance, mm
  for (int n = 1; n <= 4; ++n) {
    EXPECT_NEAR(h.pass.ray_currents(1, n) / (-1.0e-9 * F * F), 1.0, 1e-9) << "ray " << n;
    EXPECT_NEAR(h.pass.ray_source_table(3, n), start, 1e-12);
    EXPECT_NEAR(h.cathode.rays.emission_scales[static_cast<std::size_t>(n - 1)], F * start, 1e-6);
  }
  EXPECT_EQ(h.ray_start_data.ray_count, 4);
}

TEST(CathodeStart, UserLawWithoutItsLibraryStopsTheRun) {
  CathodeHarness h(1.0, 100.0);
  PluginGlue glue = law_glue(false);
  h.glue = &glue;
  h.session.flags.batch_mode = 0;  // the error box shows the stop
  EXPECT_FALSE(h.pass_over("us1\nlaw.dat\n4 1.0e6\no 4 0 50\n0.0      s\n0.4 10\n"));
  EXPECT_NE(h.error_text().find("Unable to call the dll function"), std::string::npos) << h.error_text();
}

TEST(CathodeStart, SurfaceFieldAndDampingFollowTheirRules) {
  struct Damp {
    double current, previous, earlier, damping;
    int pass;
    double expected;
  };
  const Damp cases[] = {
      {3.0, 1.0, 1.0, 0.5, 1, 2.0},    // more than doubled: twice the previous
      {1.5, 1.0, 1.0, 0.5, 1, 1.25},   // damped halfway back
      {1.5, 1.0, 1.0, 0.0, 1, 1.5},    // no damping
      {0.5, 1.0, 1.0, 0.5, 1, 0.5},    // a fall is kept
      {0.5, 1.0, 2.0, 0.5, 2, 0.5},    // the mean 7/6 would be larger
      {1.2, 1.0, 2.0, 0.0, 2, 1.2},    // mean 1.4 larger: kept
      {-1.5, -1.0, -1.0, 0.5, 1, -1.25},  // electrons
  };
  for (const Damp& c : cases) {
    EXPECT_NEAR(damped_current(c.current, c.previous, c.earlier, c.damping, c.pass), c.expected, 1e-12)
        << c.current << " after " << c.previous;
  }
  // The field at a curved segment's surface, from the field 0.1 mm out.
  EXPECT_NEAR(surface_field_factor(2, 1.0, 0.1), 1.1025, 1e-12);
  EXPECT_NEAR(surface_field_factor(5, 1.0, 0.1), 1.1, 1e-12);
  EXPECT_EQ(surface_field_factor(4, 1.0, 0.1), 1.0);
  // From the third pass on a current that had fallen is averaged.
  EXPECT_NEAR(damped_current(3.0, 2.0, 2.5, 0.0, 2), 2.5, 1e-12);
}

}  // namespace
}  // namespace tyx::rays3d_testing
