// The step loop through TRAJINT against closed-form orbits: the far-axis
// crossing of a spherical analyser (V = A + B/r), the period of gyration in
// a uniform magnetic field (and the stop of a batch run's orbit that
// nothing stops), the stopping plane with oscillating voltages,
// backward tracing for a negative final time, and the drawing of the steps.
#include "rays3d/step_loop.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <omp.h>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "rays3d/beam_section.hpp"
#include "tests/rays3d/closed_form_fields.hpp"
#include "tests/fields3d/test_segments.hpp"
#include "tests/rays3d/pass_harness.hpp"
#include "tests/support/endless_ray_stop.hpp"

namespace tyx::rays3d_testing {
namespace {

using rays_testing::FunctionFields;
using rays_testing::UniformFields;

const std::string last_of_set = "l   last of this set of rays\n";

// Records every window selection and line: (window, x1, y1, x2, y2, colour).
class DrawingLog : public DrawingWindows {
 public:
  struct Line {
    int window;
    double x1, y1, x2, y2;
    int colour;
  };
  bool SELECT_WINDOW(int w) override {
    selected = w;
    return w <= defined_windows;
  }
  void DRAW_LINE(double x1, double y1, double x2, double y2, int colour) override {
    lines.push_back({selected, x1, y1, x2, y2, colour});
  }
  void SETUP3VIEW(const std::array<double, 6>&) override {}
  void SEGPLOT(int, int, int) override {}

  int selected = 0;
  int defined_windows = 3;
  std::vector<Line> lines;
};

// The pass harness with the program's step loop behind a closed-form field.
class StepLoopHarness : public PassHarness {
 public:
  explicit StepLoopHarness(std::unique_ptr<RayFieldSource> f) : field(std::move(f)) {
    segment_count = 0;
    for (int k = 1; k <= 7; ++k) {
      limits.limit(k, 1) = -1.0e20;
      limits.limit(k, 2) = 1.0e20;
    }
    ray_options.requested_max_step = 1.0;
    ray_options.step_is_length = 1;
    general.ray_inaccuracy = 1.0e-7;
    test_planes.test_plane_count = 0;
    ray_colours.ray[0] = 1;
    ray_colours.ray[1] = 5;
  }

  void add_plane(double a, double b, double c, double d, double counter_start = -0.1) {
    const int k = ++test_planes.test_plane_count;
    test_planes.test_planes(1, k) = a;
    test_planes.test_planes(2, k) = b;
    test_planes.test_planes(3, k) = c;
    test_planes.test_planes(4, k) = d;
    test_planes.test_planes(15, k) = counter_start;
  }

  // The particle: charge number Z, mass in u.
  void particle_of(double Z, double mass_u) {
    particle_constants.charge_number = Z;
    particle_constants.particle_mass = mass_u * 1822.858 * 9.109534e-31;
    particle.charge_sign = Z < 0.0 ? -1.0 : 1.0;
  }

  // A forwarding view of the closed-form field (a worker's own source when
  // rays are traced side by side: the closed forms keep no state).
  std::unique_ptr<RayFieldSource> env_fields() {
    struct View : RayFieldSource {
      explicit View(RayFieldSource& s) : s(s) {}
      bool voltages_at(double t) override { return s.voltages_at(t); }
      void start_ray(int ray) override { s.start_ray(ray); }
      double potential(const Vec3& p, double t) override { return s.potential(p, t); }
      Vec3 electric_field(const Vec3& p, double t) override { return s.electric_field(p, t); }
      Vec3 magnetic_field(const Vec3& p, double t) override { return s.magnetic_field(p, t); }
      RayFieldSource& s;
    };
    return std::make_unique<View>(*field);
  }

  bool run() {
    RayFieldSource* f = field.get();
    TracerEnvironment env{.frame = frame,
                          .drawing = drawing,
                          .segments = *segments,
                          .reflection = reflection,
                          .limits = limits,
                          .secondaries = secondaries};
    env.view_projection = view_projection;
    env.final_time = final_time;
    env.magnetic_field = magnetic;
    env.reference_extent = reference_extent;
    env.helix = helix;
    env.make_fields = [f](int) {
      // The source outlives the tracer: hand out a forwarding view.
      struct View : RayFieldSource {
        explicit View(RayFieldSource& s) : s(s) {}
        bool voltages_at(double t) override { return s.voltages_at(t); }
        void start_ray(int ray) override { s.start_ray(ray); }
        double potential(const Vec3& p, double t) override { return s.potential(p, t); }
        Vec3 electric_field(const Vec3& p, double t) override { return s.electric_field(p, t); }
        Vec3 magnetic_field(const Vec3& p, double t) override { return s.magnetic_field(p, t); }
        RayFieldSource& s;
      };
      return std::unique_ptr<RayFieldSource>(std::make_unique<View>(*f));
    };
    if (scatter_call) {
      env.scatter_block = &scatter_block;
      env.scatter_call = scatter_call;
      env.stochastic_option = stochastic;
      env.space_charge = space_charge;
    }
    env.trace_in_parallel = parallel;
    env.previous_test_plane = &previous_test_plane;
    env.saved_space_charge = &saved_space_charge;
    env.ray_line_limit = ray_line_limit;
    env.make_worker_fields = [this](Session&, int) { return worker_field ? worker_field() : env_fields(); };
    tracer = std::make_unique<StepLoopTracer>(env);
    aborted = false;
    TracerRecords r = records();
    try {
      TRAJINT(session, r, frame, sources, *tracer);
    } catch (const RunAborted& e) {
      aborted = true;
      exit_code = e.exit_code;
    }
    return !aborted;
  }

  std::unique_ptr<RayFieldSource> field;
  std::unique_ptr<SegmentTable> segments = std::make_unique<SegmentTable>();
  ReflectionSymmetry reflection;
  RayLimits limits;
  SecondaryOptions secondaries;
  DrawingLog drawing;
  std::array<int, 4> view_projection{1, 0, 0, 0};
  double final_time = 1.0;
  char magnetic = 'n';
  double reference_extent = 100.0;
  HelixSettings helix;
  bool parallel = false;
  std::function<std::unique_ptr<RayFieldSource>()> worker_field;
  // The scattering plug-in, when the test gives one.
  ScatterBlock scatter_block;
  std::function<void(Session&, ScatterBlock&)> scatter_call;
  int stochastic = 0;
  SpaceChargeHooks space_charge;
  std::unique_ptr<StepLoopTracer> tracer;
  TestPlaneCrossings previous_test_plane;
  SpaceChargeState saved_space_charge;
  int ray_line_limit = 75000;
};

// A Cartesian ray line (it must fit the 120 columns of a ray line).
std::string cartesian_ray(double x, double y, double z, double vx, double vy, double vz, double E, double I) {
  std::string line;
  for (const double v : {x, y, z, vx, vy, vz, E, I}) {
    char text[32];
    std::snprintf(text, sizeof text, "%.13g ", v);
    line += text;
  }
  return line + "\n";
}

// V = A + B / r (V, mm): the field of concentric spheres between them.
std::unique_ptr<FunctionFields> spherical_field(double A, double B) {
  auto f = std::make_unique<FunctionFields>();
  f->V = [A, B](const Vec3& p) { return A + B / norm(p); };
  f->E = [B](const Vec3& p) {
    const double r = norm(p);
    return (B / (r * r * r)) * p;
  };
  return f;
}

// A negative particle started at r0 on the x axis at the circular-orbit
// energy B / (2 r0), at the angle alpha to the tangent, crosses the far
// axis at r0 / (2 / cos^2(alpha) - 1). A heavy particle keeps the motion
// non-relativistic, as the closed form is.
TEST(StepLoop, SphericalAnalyserCrossesTheFarAxisWhereTheOrbitSays) {
  for (const double alpha : {0.05, 0.3}) {
    StepLoopHarness h(spherical_field(-100.0, 2000.0));
    h.particle_of(-1.0, 1000.0);
    const double r0 = 15.0;
    const double E = 2000.0 / (2.0 * r0);
    h.add_plane(0.0, 1.0, 0.0, 0.0);  // y = 0: the first crossing after the start is at the far side
    h.input("set\n" + cartesian_ray(r0, 0, 0, std::sin(alpha), std::cos(alpha), 0, E, 1e-3) + last_of_set);
    ASSERT_TRUE(h.run()) << h.error_text();
    const double expected = r0 / (2.0 / (std::cos(alpha) * std::cos(alpha)) - 1.0);
    EXPECT_LT(h.test_planes.test_planes(5, 1), 0.0);
    EXPECT_NEAR(-h.test_planes.test_planes(5, 1) / expected, 1.0, 1e-6) << "alpha " << alpha;
    EXPECT_EQ(h.test_planes.test_planes(6, 1), 0.0);
    EXPECT_NEAR(h.pass.final_ray_values(1, 1), h.test_planes.test_planes(5, 1), 1e-15);
  }
}

// An electron of 1 keV in 0.01 T along z, started at the origin along x,
// is back on the plane x = 0 through its start after one period of
// gyration with the relativistic mass.
TEST(StepLoop, UniformMagneticFieldSecondCrossingIsAtTheStartAfterOnePeriod) {
  StepLoopHarness h(std::make_unique<UniformFields>(Vec3{}, Vec3{0.0, 0.0, 0.01}));
  h.magnetic = 'y';
  h.general.ray_inaccuracy = 1.0e-9;
  h.final_time = 1.0e-3;
  h.reference_extent = 20.0;  // a field of view just around the orbit (radius 10.7 mm)
  h.ray_options.requested_max_step = 0.5;
  h.add_plane(1.0, 0.0, 0.0, 0.0, 0.1 - 2);
  const double E = 1000.0;
  h.input("set\n" + cartesian_ray(0, 0, 0, 1, 0, 0, E, 1e-3) + last_of_set);
  ASSERT_TRUE(h.run()) << h.error_text();
  const double m0 = 9.109534e-31;
  const double gamma = 1.0 + 1.602189e-19 * E / (m0 * 8.98740441e16);
  const double period_ms = 1000.0 * 2.0 * M_PI * gamma * m0 / (1.602189e-19 * 0.01);
  EXPECT_NEAR(h.test_planes.test_planes(14, 1) / period_ms, 1.0, 1e-8);
  EXPECT_EQ(h.test_planes.test_planes(5, 1), 0.0);
  EXPECT_NEAR(h.test_planes.test_planes(6, 1), 0.0, 1e-6);
}

// The same orbit with a final time of 2147483648 ms and nothing else to
// stop it: a batch run's guard stops the ray once it has travelled twenty
// times its system, the box of its orbit (no electrodes): the circle of
// radius R from the start at the origin, 2 R by 2 R, of diagonal 2 sqrt(2) R
// with R = gamma m v / (e B). Before, every run (the desktop too) stopped
// every ray at its step 50000.
TEST(StepLoop, AnOrbitThatNothingStopsEndsABatchRunOnceItIsHeld) {
  StepLoopHarness h(std::make_unique<UniformFields>(Vec3{}, Vec3{0.0, 0.0, 0.01}));
  h.session.flags.batch_mode = 1;
  h.magnetic = 'y';
  h.final_time = 2147483648.0;
  h.reference_extent = 20.0;
  h.ray_options.requested_max_step = 0.5;
  const double E = 1000.0;
  h.input("set\n" + cartesian_ray(0, 0, 0, 1, 0, 0, E, 1e-3) + last_of_set);
  ::testing::internal::CaptureStderr();
  ASSERT_FALSE(h.run());
  const std::string error = h.error_text() + ::testing::internal::GetCapturedStderr();
  ASSERT_NE(error.find("Ray number    1 has travelled"), std::string::npos) << error;
  EXPECT_NE(error.find("steps, twenty\ntimes the size of its system"), std::string::npos) << error;
  const double m0 = 9.109534e-31;
  const double gamma = 1.0 + 1.602189e-19 * E / (m0 * 8.98740441e16);
  const double v = rays_testing::speed_of(m0, E);
  const double R = 1000.0 * gamma * m0 * v / (1.602189e-19 * 0.01);  // mm
  const tyx::testing::GuardStop g = tyx::testing::guard_stop_numbers(error);
  EXPECT_NEAR(g.size, 2.0 * std::sqrt(2.0) * R, 2e-3 * g.size) << error;
  // Stopped at the first step beyond twenty sizes (a step is 0.5 mm at
  // most; the numbers are printed to four figures).
  EXPECT_GT(g.path, 0.9995 * 20.0 * g.size) << error;
  EXPECT_LT(g.path, 20.0 * g.size * 1.0005 + 0.5) << error;
}

// An electron leaves a sphere of radius 5 mm at 100 V (80 flat triangles;
// outside them the closed form V = 500 / r) radially from r = 10 mm, where
// the potential is 50 V, in a batch run with ray limits and a final time
// far off. With 49 eV, less than the 50 eV it needs to escape, it turns at
// r = 500 mm (thirty sizes of the electrodes off), falls back through the
// test plane x = 7 mm with 49 + 500 / 7 - 50 = 70.43 eV and ends on the
// sphere. With 51 eV it escapes, with 1 eV at infinity: its velocity falls
// as its distance doubles, yet its total energy is above zero in a field
// whose potential halves, and the guard stops it as flying away four sizes
// of the electrodes from their centre. With 1000 eV the change of its
// velocity alone shows that it can never come back.
TEST(StepLoop, ARayThatTurnsBackFarOutIsTracedAndOneThatEscapesIsStopped) {
  const double a = 5.0, V0 = 100.0;
  for (const double E : {49.0, 51.0, 1000.0}) {
    SCOPED_TRACE(E);
    auto field = std::make_unique<FunctionFields>();
    field->V = [=](const Vec3& p) { return V0 * a / norm(p); };
    field->E = [=](const Vec3& p) {
      const double r = norm(p);
      return (V0 * a / (r * r * r)) * p;
    };
    StepLoopHarness h(std::move(field));
    h.session.flags.batch_mode = 1;
    const std::vector<SegmentRecord> sphere = test::sphere_segments(a, 1);
    for (std::size_t j = 0; j < sphere.size(); ++j) (*h.segments)[static_cast<int>(j) + 1] = sphere[j];
    h.segment_count = static_cast<int>(sphere.size());
    h.secondaries.stop_on_crossing = 1;
    h.secondaries.crossing_count_initial = 1;
    h.final_time = 1.0e20;
    h.add_plane(1.0, 0.0, 0.0, 7.0);
    h.input("set\n" + cartesian_ray(10, 0, 0, 1, 0, 0, E, 1e-3) + last_of_set);
    ::testing::internal::CaptureStderr();
    const bool traced = h.run();
    const std::string error = h.error_text() + ::testing::internal::GetCapturedStderr();
    if (E < 50.0) {
      ASSERT_TRUE(traced) << error;
      EXPECT_NEAR(h.test_planes.test_planes(5, 1), 7.0, 1e-9);
      EXPECT_NEAR(h.test_planes.test_planes(11, 1), E + V0 * a / 7.0 - 50.0, 1e-4);
      continue;
    }
    ASSERT_FALSE(traced);
    ASSERT_NE(error.find("Ray number    1 has flown"), std::string::npos) << error;
    const double size = std::stod(error.substr(error.find("which are") + 9));
    const double distance = std::stod(error.substr(error.find("has flown") + 9));
    EXPECT_GT(distance, 4.0 * size) << error;
    // At the first judgement: each of the three marks lies at most a step
    // (1 mm) beyond twice the one before.
    EXPECT_LT(distance, 4.0 * size + 7.0) << error;
  }
}

// With oscillating voltages the potential at a crossing is not evaluated,
// yet the stopping plane still ends the ray there.
TEST(StepLoop, StoppingPlaneStopsTheRayWithOscillatingVoltages) {
  StepLoopHarness h(std::make_unique<UniformFields>(Vec3{0.0, 0.0, -10.0}));
  h.voltages.time_dependence_letter = 's';
  h.add_plane(0.0, 0.0, 1.0, 5.0);
  h.add_plane(0.0, 0.0, 1.0, 8.0);
  h.test_planes.stop_at_plane = 1;
  h.test_planes.stop_plane = 1;
  h.input("set\n" + cartesian_ray(0, 0, 0, 0, 0, 1, 100.0, 0.0) + last_of_set);
  ASSERT_TRUE(h.run()) << h.error_text();
  const RayStartData& store = h.ray_start_data;
  ASSERT_EQ(store.ray_count, 1);
  EXPECT_EQ(store.value(store.last_point_of(1), ray_point::z), 5.0);
  EXPECT_EQ(h.test_planes.test_planes(7, 2), 0.0);  // never reached z = 8
}

// A negative final time traces the ray backwards in time: with no field
// the ray reaches z = -3 mm at t = -3 / v.
TEST(StepLoop, NegativeFinalTimeTracesBackwards) {
  StepLoopHarness h(std::make_unique<UniformFields>(Vec3{}));
  h.final_time = -1.0e-5;
  h.add_plane(0.0, 0.0, 1.0, -3.0);
  const double E = 100.0;
  h.input("set\n" + cartesian_ray(0, 0, 0, 0, 0, 1, E, 1e-3) + last_of_set);
  ASSERT_TRUE(h.run()) << h.error_text();
  const double v = rays_testing::speed_of(9.109534e-31, E);
  EXPECT_EQ(h.test_planes.test_planes(7, 1), -3.0);
  EXPECT_NEAR(h.test_planes.test_planes(14, 1), -3.0 / v, 1e-9 * 3.0 / v);

  // The ray ended at the final time, on the negative side.
  const RayStartData& store = h.ray_start_data;
  EXPECT_LT(store.value(store.last_point_of(1), ray_point::t), -1.0e-5);
  EXPECT_LT(store.value(store.last_point_of(1), ray_point::z), -1.0e-5 * v);
}

// ---- ray lines and ray start ------------------------------------------------

// A plug-in that doubles the speed of an electron of 100 eV where its step
// crosses z = 10 in a field-free region: from there on the kinetic energy
// is the relativistic (gamma - 1) m c^2 of the doubled speed, which the
// energy balance keeps to the test plane z = 50.
TEST(StepLoop, ScatteringEventThatDoublesTheSpeedGivesTheRelativisticEnergy) {
  StepLoopHarness h(std::make_unique<UniformFields>(Vec3{}));
  h.switches.scattering_on = 1;
  h.add_plane(0.0, 0.0, 1.0, 50.0);
  h.limits.limit(3, 2) = 60.0;
  int events = 0;
  double v0 = 0.0;
  h.scatter_call = [&](Session&, ScatterBlock& b) {
    if (!(b.ray(3) < 10.0 && b.step_end[2] >= 10.0)) return;
    ++events;
    v0 = b.step_end[5];
    b.event = 1;
    for (int k = 0; k < 3; ++k) b.out[static_cast<std::size_t>(k)] = b.step_end[static_cast<std::size_t>(k)];
    for (int k = 3; k < 6; ++k) b.out[static_cast<std::size_t>(k)] = 2.0 * b.step_end[static_cast<std::size_t>(k)];
    b.out[6] = b.step_end[8];
    b.out[7] = b.ray(10);
  };
  h.input("set\n" + cartesian_ray(0, 0, 0, 0, 0, 1, 100.0, 1e-3) + last_of_set);
  ASSERT_TRUE(h.run()) << h.error_text();
  ASSERT_EQ(events, 1);
  const double c = 299790000.0;
  const double v = 2.0 * v0;
  const double E = (1.0 / std::sqrt(1.0 - v * v / (c * c)) - 1.0) * 9.109534e-31 * c * c / 1.602189e-19;
  EXPECT_NEAR(h.test_planes.test_planes(11, 1), E, 1e-9 * E);
  EXPECT_NEAR(h.test_planes.test_planes(10, 1), v, 1e-9 * v);
  EXPECT_EQ(h.test_planes.test_planes(7, 1), 50.0);
}

// A plug-in that sets entry 133 again brings back a ray that the limits
// stopped: it is traced one step further and stopped there again.
TEST(StepLoop, PluginThatSetsTheAliveEntryContinuesAStoppedRay) {
  StepLoopHarness h(std::make_unique<UniformFields>(Vec3{}));
  h.switches.scattering_on = 1;
  h.limits.limit(3, 2) = 20.0;
  struct Call {
    int step;
    double alive;
    double z_start;  // mm
  };
  std::vector<Call> seen;
  int revived = 0;
  h.scatter_call = [&](Session&, ScatterBlock& b) {
    seen.push_back({static_cast<int>(b.ray(126)), b.ray(133), b.ray(3)});
    if (b.ray(133) == 0.0 && revived == 0) {
      ++revived;
      b.ray(133) = 1.0;
    }
  };
  h.input("set\n" + cartesian_ray(0, 0, 0, 0, 0, 1, 100.0, 1e-3) + last_of_set);
  ASSERT_TRUE(h.run()) << h.error_text();
  ASSERT_EQ(revived, 1);
  ASSERT_GE(seen.size(), 2u);
  // The last two calls: the stop that was undone, then one more step from
  // beyond the limit, which stops again.
  const Call& stop = seen[seen.size() - 2];
  const Call& last = seen.back();
  EXPECT_EQ(stop.alive, 0.0);
  EXPECT_LT(stop.z_start, 20.0);
  EXPECT_EQ(last.step, stop.step + 1);
  EXPECT_EQ(last.alive, 0.0);
  EXPECT_GT(last.z_start, 20.0);
}

// Under the stochastic option the plug-in sees the space charge at the
// middle of every step and returns velocity increments: one kick of 1000
// m/s along x where the step crosses z = 10 gives vx = 1000 m/s at the test
// plane z = 50 of a field-free region.
TEST(StepLoop, StochasticOptionHandsTheSpaceChargeAndAddsTheVelocityKick) {
  StepLoopHarness h(std::make_unique<UniformFields>(Vec3{}));
  h.switches.scattering_on = 1;
  h.switches.space_charge_active = 1;
  h.switches.tube_method = 1;
  h.stochastic = 1;
  h.stochastic_start = 0;
  h.add_plane(0.0, 0.0, 1.0, 50.0);
  h.limits.limit(3, 2) = 60.0;
  std::vector<Vec3> middles;
  h.space_charge.nearest = [&](const Vec3& m) {
    middles.push_back(m);
    NearestRays near;
    near.distance[0] = 0.5;
    near.ray[0] = 7;
    return near;
  };
  h.space_charge.density = [](const Vec3&, const Vec3&) { return 3.0e-7; };
  int kicks = 0;
  int calls = 0;
  h.scatter_call = [&](Session&, ScatterBlock& b) {
    ++calls;
    EXPECT_EQ(b.ray(13), 3.0e-7);
    EXPECT_EQ(b.ray(44), 0.5);
    EXPECT_EQ(b.ray(114), 7.0 + 1.0e-6);
    EXPECT_EQ(b.ray(45), 1.0e10);
    EXPECT_NEAR(middles.back().z, 0.5 * (b.ray(3) + b.step_end[2]), 1e-12);
    if (!(b.ray(3) < 10.0 && b.step_end[2] >= 10.0)) return;
    ++kicks;
    b.event = 1;
    for (int k = 0; k < 3; ++k) b.out[static_cast<std::size_t>(k)] = b.step_end[static_cast<std::size_t>(k)];
    b.out[3] = 1000.0;
    b.out[6] = b.step_end[8];
    b.out[7] = b.ray(10);
  };
  h.input("set\n" + cartesian_ray(0, 0, 0, 0, 0, 1, 100.0, 1e-3) + last_of_set);
  ASSERT_TRUE(h.run()) << h.error_text();
  EXPECT_EQ(kicks, 1);
  EXPECT_EQ(calls, static_cast<int>(middles.size()));
  EXPECT_NEAR(h.test_planes.test_planes(8, 1), 1000.0, 1e-3);
}

TEST(RayStart, PolarRayLinesGiveTheirDirections) {
  StepLoopHarness h(std::make_unique<UniformFields>(Vec3{}));
  h.final_time = 1.0e-6;
  h.input("set\nz 30 0 0 0 -10 100 0.1\nx 30 0 0 0 -10 100 0.1\ny 30 0 0 0 -10 100 0.1\n" + last_of_set);
  ASSERT_TRUE(h.run()) << h.error_text();
  const std::array<std::array<double, 3>, 3> directions{{{0.5, 0.0, 0.8660254}, {0.8660254, 0.5, 0.0},
                                                         {0.0, 0.8660254, 0.5}}};
  for (int n = 1; n <= 3; ++n) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(h.pass.ray_source_table(4 + k, n), directions[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(k)], 1e-7);
    }
    EXPECT_EQ(h.pass.ray_source_table(3, n), -10.0);
    EXPECT_EQ(h.pass.ray_source_table(7, n), 100.0);
    // An electron's current takes the sign of its charge.
    EXPECT_EQ(h.pass.ray_currents(1, n), -0.1);
  }
}

TEST(RayStart, NegativeEnergyIsTakenFromTheVelocity) {
  StepLoopHarness h(std::make_unique<UniformFields>(Vec3{}));
  h.limits.limit(3, 2) = 0.5;
  h.input("set\n0 0 0 0 0 1.0e6 -1 0.1\n" + last_of_set);
  ASSERT_TRUE(h.run()) << h.error_text();
  EXPECT_NEAR(h.pass.ray_source_table(7, 1), 0.5 * 9.109534e-31 * 1.0e12 / 1.602189e-19, 1e-9);
  EXPECT_NEAR(h.pass.ray_source_table(7, 1), 2.8428, 1e-4);
}

TEST(RayStart, RayLineWithoutVelocityStopsThePass) {
  StepLoopHarness h(std::make_unique<UniformFields>(Vec3{}));
  h.input("set\n0 0 0 0 0 0 100 0.1\n" + last_of_set);
  EXPECT_FALSE(h.run());
  EXPECT_EQ(h.error_text(), "All 3 velocity components of the ray are zero");
  StepLoopHarness g(std::make_unique<UniformFields>(Vec3{}));
  g.limits.limit(3, 2) = 0.5;
  g.input("set\n0 0 0 0 0 1e-6 100 0.1\n" + last_of_set);
  EXPECT_TRUE(g.run()) << g.error_text();
}

TEST(RayStart, StartTimeOfOscillatingVoltagesKeepsItsSign) {
  StepLoopHarness h(std::make_unique<UniformFields>(Vec3{}));
  h.voltages.time_dependence_letter = 's';
  h.limits.limit(3, 2) = 0.5;
  h.input("set\n0 0 0 0 0 1 100 0.25\n" + last_of_set);
  ASSERT_TRUE(h.run()) << h.error_text();
  EXPECT_EQ(h.pass.ray_currents(1, 1), 0.25);
  EXPECT_GE(h.ray_start_data.value(1, ray_point::t), 0.25);
}

// Total energies: T - V0 + V for an electron started where the potential
// is V; a ray whose kinetic energy comes out negative is not started and
// the pass goes on with the next ray.
TEST(RayStart, TotalEnergyGivesTheKineticEnergyOrLeavesTheRayUnstarted) {
  StepLoopHarness h(std::make_unique<UniformFields>(Vec3{0.0, 0.0, -10.0}));  // V = 10 z
  h.particle.energy_potential = 0.0;
  h.limits.limit(3, 2) = 12.0;
  // At z = 1 (V = 10 V): 50 eV total gives 60 eV; at z = -8 (V = -80 V): -30 eV.
  h.input("set\n0 0 1 0 0 1 50 0.1\n0 0 -8 0 0 1 50 0.1\n0 0 2 0 0 1 50 0.1\n" + last_of_set);
  ASSERT_TRUE(h.run()) << h.error_text();
  EXPECT_NEAR(h.pass.ray_source_table(7, 1), 60.0, 1e-12);
  EXPECT_NEAR(h.pass.ray_source_table(7, 2), -30.0, 1e-12);
  EXPECT_NEAR(h.pass.ray_source_table(7, 3), 70.0, 1e-12);
  const RayStartData& store = h.ray_start_data;
  ASSERT_EQ(store.ray_count, 3);
  EXPECT_EQ(store.last_point_of(2) - store.last_point_of(1), 1);  // only its start point
  EXPECT_GT(store.last_point_of(3) - store.last_point_of(2), 1);
  EXPECT_NE(h.info_box.find("which is negative, so this ray is not started"), std::string::npos) << h.info_box;
}

// A ray of kinetic energy 0 starts from rest along (1, 1, 1) / sqrt(3) at
// 1e-8 eV and is accelerated by the field.
TEST(RayStart, RayFromRestIsAcceleratedByTheField) {
  StepLoopHarness h(std::make_unique<UniformFields>(Vec3{0.0, 0.0, -100.0}));
  h.limits.limit(3, 2) = 3.0;
  h.input("set\n0 0 0 0 0 1 0 0.1\n" + last_of_set);
  ASSERT_TRUE(h.run()) << h.error_text();
  const RayStartData& store = h.ray_start_data;
  EXPECT_NEAR(store.value(1, ray_point::vx), 1.0e-6 / std::sqrt(3.0), 1e-12);
  const int last = store.last_point_of(1);
  EXPECT_GT(store.value(last, ray_point::z), 3.0);
  // Energy gained: 100 V/mm x z.
  const Vec3 v{store.value(last, ray_point::vx), store.value(last, ray_point::vy), store.value(last, ray_point::vz)};
  const double E = rays_testing::kinetic_energy(9.109534e-31, norm(v));
  EXPECT_NEAR(E / (100.0 * store.value(last, ray_point::z)), 1.0, 1e-6);
}

// An electron of E0 = 0.01 eV climbing the uniform retarding field
// g = 2 E0 (1 - eps) / L (V/mm) turns at z* = E0 / g. With constant steps
// its first step, of length L = 1 mm at the start speed, takes 1 - eps of
// the turning time and ends with E0 eps^2 = 1e-6 eV:
// below 1e-4 of the expected energy error (3e-4 / 3 x 1000 V = 0.1 eV),
// though the start is well above a start from rest. Without the disable
// switch the ray stops there; with it the ray turns and runs back down the
// field past z = -1 mm, its energy E0 - g z all the way.
TEST(RayStart, TooSmallAFirstStepEnergyStopsTheRayUnlessTheCheckIsOff) {
  constexpr double E0 = 0.01;  // eV
  constexpr double eps = 0.01;
  constexpr double L = 1.0;  // mm, the maximum step
  constexpr double g = 2.0 * E0 * (1.0 - eps) / L;
  for (const int off : {0, 1}) {
    SCOPED_TRACE(off);
    StepLoopHarness h(std::make_unique<UniformFields>(Vec3{0.0, 0.0, g}));
    h.ray_options.print_level = 0;
    h.ray_options.requested_max_step = L;
    h.ray_options.constant_step = 1;
    h.particle.energy_check_off = off;
    h.limits.limit(3, 1) = -1.0;
    h.input("set\n" + cartesian_ray(0, 0, 0, 0, 0, 1, E0, 1e-3) + last_of_set);
    ASSERT_TRUE(h.run()) << h.error_text();
    const RayStartData& store = h.ray_start_data;
    ASSERT_EQ(store.ray_count, 1);
    const int last = store.last_point_of(1);
    const Vec3 v{store.value(last, ray_point::vx), store.value(last, ray_point::vy), store.value(last, ray_point::vz)};
    const double E = rays_testing::kinetic_energy(9.109534e-31, norm(v));
    const double z = store.value(last, ray_point::z);
    const bool stopped = h.info_box.find("so the ray has been stopped.") != std::string::npos;
    if (off == 0) {
      // The stop names the end energy of the step; only the start point is
      // kept.
      const std::string said = "The kinetic energy at the end of the step is ";
      const std::size_t at = h.info_box.find(said);
      ASSERT_NE(at, std::string::npos) << h.info_box;
      EXPECT_TRUE(stopped) << h.info_box;
      EXPECT_NEAR(std::stod(h.info_box.substr(at + said.size(), 11)) / (E0 * eps * eps), 1.0, 0.01);
      EXPECT_EQ(last, 1);
      EXPECT_EQ(z, 0.0);
    } else {
      EXPECT_FALSE(stopped) << h.info_box;
      EXPECT_GT(last, 2);
      EXPECT_LT(z, -1.0);
      EXPECT_NEAR(E / (E0 - g * z), 1.0, 1e-4);
    }
  }
}

// A pulsed beam: each ray starts once, at r x pulse length after its own
// start time, r drawn once per ray start; a later pass of a rep set keeps
// the offsets of the first pass.
TEST(RayStart, PulsedBeamStartsEachRayOnceWithinThePulse) {
  StepLoopHarness h(std::make_unique<UniformFields>(Vec3{}));
  h.pass.pulsed_beam = 1;
  h.pass.pulse_length = 2.0e-6;
  h.final_time = 1.0e-5;
  h.limits.limit(3, 2) = 2.0;
  const std::string line = cartesian_ray(0, 0, 0, 0, 0, 1, 100.0, 1e-3);
  h.input("set\n" + line + line + line + last_of_set);
  ASSERT_TRUE(h.run()) << h.error_text();
  const RayStartData& store = h.ray_start_data;
  ASSERT_EQ(store.ray_count, 3);
  std::vector<double> starts;
  for (int n = 1; n <= 3; ++n) {
    const double t = store.value(store.first_point_of(n), ray_point::t);
    EXPECT_GE(t, 0.0);
    EXPECT_LT(t, 2.0e-6);
    EXPECT_EQ(t, h.pass.pulse_offsets(n));
    starts.push_back(t);
  }
  EXPECT_NE(starts[0], starts[1]);
  EXPECT_NE(starts[1], starts[2]);
  EXPECT_EQ(h.pass.pulse_generator_seeded, 1);
}

// The lengths (mm) of the steps of ray 1, from the point store.
std::vector<double> step_lengths(const RayStartData& store) {
  std::vector<double> lengths;
  for (int p = 2; p <= store.last_point_of(1); ++p) {
    const Vec3 a{store.value(p - 1, ray_point::x), store.value(p - 1, ray_point::y), store.value(p - 1, ray_point::z)};
    const Vec3 b{store.value(p, ray_point::x), store.value(p, ray_point::y), store.value(p, ray_point::z)};
    lengths.push_back(norm(b - a));
  }
  return lengths;
}

// A cathode region 2 mm deep (inner region 0.25 mm, two outer intervals)
// in front of a surface 100 mm from its reference point: a straight ray
// from the surface in a field-free space starts with the region's finest
// interval 0.5 W / n^2 = 0.21875 mm (W = 1.75 mm) instead of a quarter of
// the 1 mm maximum step, and then steps at most 2 sqrt(s W) / n, s its depth
// past the inner region (at least W / (16 n^2)): 0.21875 again, then the
// doubling limit 0.4375 and 0.875, then the maximum step. Started outside
// the region (the first step is the same) the steps go on 0.4375, the
// third-step limit 0.625 and 1 mm. An
// inaccuracy below 0.0005 of the reference halves the region's limit,
// down to the floor of 0.2 of the maximum step.
TEST(StepLoop, CathodeRegionLimitsTheStepLengthsByItsIntervals) {
  struct Case {
    double reference_z;  // mm: the reference point on the axis
    double ray_inaccuracy;
    std::vector<double> expected;
  };
  const Case cases[] = {{-100.0, 3.0e-3, {0.21875, 0.21875, 0.4375, 0.875, 1.0, 1.0}},
                        {-1000.0, 3.0e-3, {0.21875, 0.4375, 0.625, 1.0, 1.0}},
                        {-100.0, 1.0e-3, {0.21875, 0.2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference_z);
    SCOPED_TRACE(c.ray_inaccuracy);
    StepLoopHarness h(std::make_unique<UniformFields>(Vec3{}));
    h.general.ray_inaccuracy = c.ray_inaccuracy;
    h.general.potential_inaccuracy = 3.0e-3;
    h.general.inaccuracy_factor = 3.0;
    h.cathode.outer_point_count = 2;
    h.cathode.inner_distance = 0.25;
    h.cathode.outer_distance = 2.0;
    h.cathode.reference_point = {0.0, 0.0, c.reference_z};
    h.cathode.reference_distance = 100.0;
    h.limits.limit(3, 2) = 6.0;
    h.input("set\n" + cartesian_ray(0, 0, 0, 0, 0, 1, 100.0, 1e-3) + last_of_set);
    ASSERT_TRUE(h.run()) << h.error_text();
    const std::vector<double> lengths = step_lengths(h.ray_start_data);
    ASSERT_GE(lengths.size(), c.expected.size());
    for (std::size_t k = 0; k < c.expected.size(); ++k) EXPECT_NEAR(lengths[k], c.expected[k], 1e-9) << "step " << k + 1;
  }
}

// A zer set: the ray starts with the energy of its fall from the surface
// potential of its segment (0 V) to its start point at 50 V, 50 eV for an
// electron, at the smallest inaccuracy of the fields for its first step
// and at the pass's own from the second step on.
TEST(RayStart, ZeroEnergySetStartsWithTheFallFromTheSurfaceAndThenRelaxesTheInaccuracy) {
  auto owned = std::make_unique<FunctionFields>();
  FunctionFields* f = owned.get();
  StepLoopHarness h(std::move(owned));
  std::vector<double> inaccuracies;
  f->V = [](const Vec3& p) { return 100.0 * p.z; };
  f->E = [&h, &inaccuracies](const Vec3&) {
    inaccuracies.push_back(h.general.potential_inaccuracy);
    return Vec3{0.0, 0.0, -100.0};
  };
  h.general.potential_inaccuracy = 3.0e-4;
  h.sources.rays_made = 1;
  h.sources.start_point = {0.0, 0.0, 0.5};
  h.pass.ray_source_table(6, 1) = 1.0;  // the emission direction
  h.cathode.rays.surface_potentials[0] = 0.0;
  h.limits.limit(3, 2) = 3.0;
  h.input("zer\n");
  ASSERT_TRUE(h.run()) << h.error_text();
  EXPECT_NEAR(h.pass.ray_source_table(7, 1), 50.0, 1e-9);
  const RayStartData& store = h.ray_start_data;
  ASSERT_GT(store.last_point_of(1), 3);
  const Vec3 v0{store.value(1, ray_point::vx), store.value(1, ray_point::vy), store.value(1, ray_point::vz)};
  EXPECT_NEAR(rays_testing::kinetic_energy(9.109534e-31, norm(v0)) / 50.0, 1.0, 1e-6);
  ASSERT_FALSE(inaccuracies.empty());
  EXPECT_DOUBLE_EQ(inaccuracies.front(), 3.0e-7);
  EXPECT_DOUBLE_EQ(inaccuracies.back(), 3.0e-4);
}

// The energy-check switch also lets a ray start at rest where there is no
// field: its first step, at 1e-6 m/s, takes it past the final time.
TEST(RayStart, EnergyCheckSwitchLetsARayStartAtRestInNoField) {
  for (const int off : {0, 1}) {
    SCOPED_TRACE(off);
    StepLoopHarness h(std::make_unique<UniformFields>(Vec3{}));
    h.particle.energy_check_off = off;
    h.input("set\n0 0 0 0 0 1 0 0.1\n" + last_of_set);
    EXPECT_EQ(h.run(), off == 1) << h.error_text();
    EXPECT_EQ(h.error_text().find("The electric field is zero") != std::string::npos, off == 0) << h.error_text();
    EXPECT_EQ(h.error_text().find("The velocity of the particle is zero"), std::string::npos) << h.error_text();
    if (off == 1) {
      EXPECT_GT(h.ray_start_data.last_point_of(1), 1);
    }
  }
}

// With oscillating voltages whose oscillating parts stay zero the energy
// balance of a static field still holds: in a space whose potential falls
// 10 V/mm along the path though its field is zero, the electron's energy
// follows the potential, 100 eV - 10 eV/mm x z; an amplitude of 1 V
// departs from the constant part and leaves the energy to the motion.
TEST(StepLoop, EnergyBalanceHoldsWhileTheOscillatingVoltagesStayAtTheirConstantParts) {
  for (const double amplitude : {0.0, 1.0}) {
    SCOPED_TRACE(amplitude);
    auto f = std::make_unique<FunctionFields>();
    f->V = [](const Vec3& p) { return -10.0 * p.z; };
    StepLoopHarness h(std::move(f));
    h.voltages.time_dependence_letter = 's';
    h.voltages.voltage_count = 1;
    h.voltages.voltage(1) = 100.0;
    h.voltages.set_oscillation(1, {amplitude, 1.0, 1.0, 0, 0, 0, 0, 0, 0, 0, 1.1});  // phase 1 rad
    h.limits.limit(3, 2) = 3.0;
    h.input("set\n" + cartesian_ray(0, 0, 0, 0, 0, 1, 100.0, 0.0) + last_of_set);
    ASSERT_TRUE(h.run()) << h.error_text();
    const RayStartData& store = h.ray_start_data;
    const int last = store.last_point_of(1);
    const Vec3 v{store.value(last, ray_point::vx), store.value(last, ray_point::vy), store.value(last, ray_point::vz)};
    const double E = rays_testing::kinetic_energy(9.109534e-31, norm(v));
    const double z = store.value(last, ray_point::z);
    ASSERT_GT(z, 2.0);
    EXPECT_NEAR(E, amplitude == 0.0 ? 100.0 - 10.0 * z : 100.0, 1e-6);
  }
}

// The stochastic option with tube diameters by step region: the density
// of every step is averaged over the radius of the step region that holds
// the step's start (2 mm for 4 <= z <= 6), else over the base radius; a
// region of no radius keeps the base one.
TEST(StepLoop, AveragingRadiusOfTheStochasticDensityFollowsTheStepRegions) {
  StepLoopHarness h(std::make_unique<UniformFields>(Vec3{}));
  h.switches.scattering_on = 1;
  h.switches.space_charge_active = 1;
  h.switches.tube_method = 1;
  h.stochastic = 1;
  h.stochastic_start = 0;
  h.limits.limit(3, 2) = 10.0;
  h.ray_options.step_region_variable = 'z';
  h.ray_options.step_region_count = 2;
  const double regions[2][3] = {{-1.0, 2.0, 1.0}, {4.0, 6.0, 1.0}};
  for (int k = 1; k <= 2; ++k) {
    for (int j = 1; j <= 3; ++j) h.ray_options.step_region(k, j) = regions[k - 1][j - 1];
  }
  double radius = -1.0;
  h.space_charge.diameter_change = 1;
  h.space_charge.base_averaging_radius = 0.5;
  h.space_charge.region_averaging_radii = {0.0, 2.0};
  h.space_charge.set_averaging_radius = [&radius](double r) { radius = r; };
  std::vector<std::pair<double, double>> seen;  // step start z, radius
  h.space_charge.density = [&](const Vec3&, const Vec3&) { return 0.0; };
  h.scatter_call = [&](Session&, ScatterBlock& b) { seen.emplace_back(b.ray(3), radius); };
  h.input("set\n" + cartesian_ray(0, 0, 0, 0, 0, 1, 100.0, 1e-3) + last_of_set);
  ASSERT_TRUE(h.run()) << h.error_text();
  ASSERT_GT(seen.size(), 6u);
  int in_region = 0;
  for (const auto& [z, r] : seen) {
    const bool region = 4.0 <= z && z <= 6.0;
    in_region += region ? 1 : 0;
    EXPECT_EQ(r, region ? 2.0 : 0.5) << "step from z = " << z;
  }
  EXPECT_GT(in_region, 0);
}

// The range option: after the ray's other end lines the least and greatest
// x, y, z, vx, vy, vz of its points; without headers the ray output file
// gets the numbers alone (comma separated with the comma option).
TEST(RayOutputLines, RangeOptionWritesTheLeastAndGreatestCoordinates) {
  struct Case {
    int headers;
    int comma;
  };
  for (const Case& c : {Case{1, 0}, Case{0, 0}, Case{0, 1}}) {
    SCOPED_TRACE(c.headers * 10 + c.comma);
    StepLoopHarness h(std::make_unique<UniformFields>(Vec3{}));
    h.ray_options.minmax_output = 1;
    h.ray_options.print_level = 1;
    h.general.output_headers = c.headers;
    h.general.comma_output = c.comma;
    h.limits.limit(3, 2) = 3.0;
    h.input("set\n" + cartesian_ray(1, 2, 0, 1, 0, 1, 100.0, 1e-3) + last_of_set);
    ASSERT_TRUE(h.run()) << h.error_text();
    const RayStartData& store = h.ray_start_data;
    const int last = store.last_point_of(1);
    const double x1 = store.value(last, ray_point::x);
    const double z1 = store.value(last, ray_point::z);
    const double v = store.value(1, ray_point::vz);
    ASSERT_GT(z1, 3.0);
    const std::vector<std::pair<std::string, std::pair<double, double>>> lines{
        {"x ", {1.0, x1}}, {"y ", {2.0, 2.0}}, {"z ", {0.0, z1}}, {"vx", {v, v}}, {"vy", {0.0, 0.0}}, {"vz", {v, v}}};
    std::string box;
    std::string file;
    for (const auto& [name, range] : lines) {
      box += "Minimum and maximum " + name + fio::write("(1P,2E12.4)", range.first, range.second) + "\n";
      file += (c.comma == 1 ? fio::write("(1P,E11.4,',',E11.4)", range.first, range.second)
                            : fio::write("(1P,2E12.4)", range.first, range.second)) +
              "\n";
    }
    EXPECT_NE(h.info_box.find(box), std::string::npos) << h.info_box;
    EXPECT_NE(h.ray_output().find(c.headers == 1 ? box : file), std::string::npos) << h.ray_output();
  }
}

// Under the increased-accuracy option a ray along a uniform magnetic field
// takes helical steps of the helix distance (0.5 mm) until the field ahead
// changes (beyond z = 5); the first integrated step then starts at the
// longest step, 1 mm.
TEST(StepLoop, IntegratedStepAfterHelicalStepsStartsAtTheLongestStep) {
  auto f = std::make_unique<FunctionFields>();
  f->B = [](const Vec3& p) {
    const double beyond = std::max(p.z - 5.0, 0.0);
    return Vec3{0.0, 0.0, 0.01 * (1.0 + beyond * beyond)};
  };
  StepLoopHarness h(std::move(f));
  h.magnetic = 'y';
  h.helix = HelixSettings{.increased_accuracy = 1, .helix_tolerance = 1.0e-3, .helix_distance = 0.5};
  h.general.ray_inaccuracy = 1.0e-3;  // the motion of 100 eV is not relativistic at this inaccuracy
  h.limits.limit(3, 2) = 9.0;
  h.input("set\n" + cartesian_ray(0, 0, 0, 0, 0, 1, 100.0, 1e-3) + last_of_set);
  ASSERT_TRUE(h.run()) << h.error_text();
  const std::vector<double> lengths = step_lengths(h.ray_start_data);
  ASSERT_GT(lengths.size(), 11u);
  for (std::size_t k = 0; k < 10; ++k) EXPECT_NEAR(lengths[k], 0.5, 1e-9) << "helical step " << k + 1;
  EXPECT_NEAR(lengths[10], 1.0, 1e-9);
}

// The helical step's energy test sees the energy a scattering event gave
// the ray: after the event at z = 2 (in the step that crosses z = 1.75)
// doubled the speed the ray's energy is
// no longer that of its start, and its steps are integrated.
TEST(StepLoop, HelicalEnergyTestSeesTheEnergyGainedByScattering) {
  StepLoopHarness h(std::make_unique<UniformFields>(Vec3{}, Vec3{0.0, 0.0, 0.01}));
  h.magnetic = 'y';
  h.helix = HelixSettings{.increased_accuracy = 1, .helix_tolerance = 1.0e-3, .helix_distance = 0.5};
  h.general.ray_inaccuracy = 1.0e-3;  // the motion of 100 eV is not relativistic at this inaccuracy
  h.switches.scattering_on = 1;
  h.limits.limit(3, 2) = 12.0;
  h.scatter_call = [&](Session&, ScatterBlock& b) {
    if (!(b.ray(3) < 1.75 && b.step_end[2] >= 1.75)) return;
    b.event = 1;
    for (int k = 0; k < 3; ++k) b.out[static_cast<std::size_t>(k)] = b.step_end[static_cast<std::size_t>(k)];
    for (int k = 3; k < 6; ++k) b.out[static_cast<std::size_t>(k)] = 2.0 * b.step_end[static_cast<std::size_t>(k)];
    b.out[6] = b.step_end[8];
    b.out[7] = b.ray(10);
  };
  h.input("set\n" + cartesian_ray(0, 0, 0, 0, 0, 1, 100.0, 1e-3) + last_of_set);
  ASSERT_TRUE(h.run()) << h.error_text();
  const std::vector<double> lengths = step_lengths(h.ray_start_data);
  ASSERT_GT(lengths.size(), 6u);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(lengths[k], 0.5, 1e-9) << "helical step " << k + 1;
  for (std::size_t k = 4; k < lengths.size() - 1; ++k) EXPECT_GT(std::fabs(lengths[k] - 0.5), 1e-3) << "step " << k + 1 << " " << ::testing::PrintToString(lengths);
}

// Three rays in all three views, two colours, two intermediate points a
// step: every step is drawn once per window, the colours repeat, and the
// picture lags one step behind (the last step is drawn when the ray ends).
TEST(StepDrawing, ThreeWindowsRepeatingColoursAndOneStepLag) {
  StepLoopHarness h(std::make_unique<UniformFields>(Vec3{}));
  h.view_projection = {0, 0, 0, 1};
  h.ray_colours.ray[0] = 2;
  h.ray_colours.ray[1] = 7;
  h.ray_colours.ray[2] = 9;
  h.limits.interpolation_points = 2;
  h.limits.limit(3, 2) = 4.5;  // z above 4.5 mm ends the ray: five 1 mm steps
  const std::string line = cartesian_ray(1, 2, 0, 0, 0, 1, 100.0, 1e-3);
  h.input("set\n" + line + line + line + last_of_set);
  ASSERT_TRUE(h.run()) << h.error_text();
  const RayStartData& store = h.ray_start_data;
  ASSERT_EQ(store.ray_count, 3);
  const int steps = store.last_point_of(1) - 1;
  ASSERT_GE(steps, 3);
  // Per ray and window: steps 2, 3, ... draw the previous step as 3 pieces,
  // and the ray's end draws its last step as 3 more.
  const std::size_t per_ray = 3u * 3u * static_cast<std::size_t>(steps);
  ASSERT_EQ(h.drawing.lines.size(), 3u * per_ray);
  const std::array<int, 3> colours{7, 9, 7};
  for (std::size_t i = 0; i < h.drawing.lines.size(); ++i) {
    EXPECT_EQ(h.drawing.lines[i].colour, colours[i / per_ray]) << i;
  }
  // The first pieces of a ray (drawn after its second step) are in window
  // 1 (z, y), 2 (x, y), 3 (z, x) in turn, each from the start point (z = 0)
  // to a third of the first step.
  const auto& l = h.drawing.lines;
  const double z1 = store.value(2, ray_point::z);
  EXPECT_EQ(l[0].window, 1);
  EXPECT_DOUBLE_EQ(l[0].x1, 0.0);
  EXPECT_DOUBLE_EQ(l[0].y1, 2.0);
  EXPECT_NEAR(l[0].x2, z1 / 3.0, 1e-9);
  EXPECT_EQ(l[3].window, 2);
  EXPECT_DOUBLE_EQ(l[3].x1, 1.0);
  EXPECT_DOUBLE_EQ(l[3].y1, 2.0);
  EXPECT_EQ(l[6].window, 3);
  EXPECT_DOUBLE_EQ(l[6].y1, 1.0);
  // The last piece of a ray ends at its end point.
  EXPECT_NEAR(l[per_ray - 1].x2, store.value(store.last_point_of(1), ray_point::z), 1e-9);
}

TEST(StepDrawing, WindowThatIsNotDefinedEndsTheProgram) {
  StepLoopHarness h(std::make_unique<UniformFields>(Vec3{}));
  h.view_projection = {0, 0, 0, 1};
  h.drawing.defined_windows = 2;
  h.limits.limit(3, 2) = 4.5;
  h.input("set\n" + cartesian_ray(1, 2, 0, 0, 0, 1, 100.0, 1e-3) + last_of_set);
  EXPECT_FALSE(h.run());
  EXPECT_EQ(h.error_text(), "error, window not defined");
  EXPECT_EQ(h.ui.end_requests, std::vector<int>{1});
}

// ---- ray output lines -------------------------------------------------------
//
// A 100 eV electron along z in a field-free region, stopped by the test
// plane z = 2.5 mm: every point is x = y = 0, vz = v, E = 100 eV, V = 0,
// rho = 0 and z = v t, and it ends on the plane at t = 2.5 / v.

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    out.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return out;
}

// The lines of the rays: those before the pass summaries (which begin
// with a line of one or two blanks).
std::vector<std::string> ray_lines_of(const std::string& text) {
  std::vector<std::string> out = lines_of(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == " " || out[i] == "  ") {
      out.resize(i);
      break;
    }
  }
  return out;
}

// The expected point line, built from the layout: marker, 6 fields of 14
// characters, two blanks, 4 fields of 14 (or the comma form: 10 fields of
// 13 with commas, or the box form of two lines).
std::string e_field(double v, int w, int d) {
  char text[40];
  std::snprintf(text, sizeof text, "%*.*E", w, d, v);
  return text;
}
std::string expected_point(char marker, const std::array<double, 10>& p) {
  std::string s(1, marker);
  for (int i = 0; i < 6; ++i) s += e_field(p[static_cast<std::size_t>(i)], 14, 6);
  s += "  ";
  for (int i = 6; i < 10; ++i) s += e_field(p[static_cast<std::size_t>(i)], 14, 6);
  return s;
}
std::string expected_comma(const std::array<double, 10>& p) {
  std::string s;
  for (int i = 0; i < 10; ++i) s += (i ? "," : "") + e_field(p[static_cast<std::size_t>(i)], 13, 6);
  return s;
}
std::string expected_box(char marker, const std::array<double, 10>& p) {
  std::string s(1, marker);
  for (int i = 0; i < 6; ++i) s += e_field(p[static_cast<std::size_t>(i)], 14, 6);
  s += "\n" + std::string(25, ' ');
  for (int i = 6; i < 10; ++i) s += e_field(p[static_cast<std::size_t>(i)], 14, 6);
  return s;
}

// The point of the straight ray at z (the potential of the field-free
// source is -0.0, which the layout writes with its sign).
std::array<double, 10> straight_point(double z, double v) { return {0, 0, z, 0, 0, v, 100.0, -0.0, 0.0, z / v}; }

// The z values of the point lines of the straight ray in `lines` (plain
// form, checked field by field against the closed form).
std::vector<double> straight_points(const std::vector<std::string>& lines, double v, char marker) {
  std::vector<double> z;
  for (const std::string& line : lines) {
    if (line.size() != 143 || line[0] != marker) continue;
    const double zz = std::stod(line.substr(29, 14));
    EXPECT_EQ(line, expected_point(marker, straight_point(zz, v)));
    z.push_back(zz);
  }
  return z;
}

struct StraightRay {
  explicit StraightRay(int level, int m = 0) : h(std::make_unique<UniformFields>(Vec3{})) {
    h.ray_options.print_level = level;
    h.limits.interpolation_points = m;
    h.add_plane(0.0, 0.0, 1.0, 2.5);
    h.test_planes.stop_at_plane = 1;
    h.test_planes.stop_plane = 1;
  }
  bool run(int rays = 1) {
    std::string set = "set\n";
    for (int i = 0; i < rays; ++i) set += cartesian_ray(0.1 * i, 0, 0, 0, 0, 1, 100.0, 1e-3);
    h.input(set + last_of_set);
    return h.run();
  }
  StepLoopHarness h;
  const double v = rays_testing::speed_of(9.109534e-31, 100.0);
};

const std::string header_line = "Ray number   1  (current=-1.000E-03mA, source area=  0.000E+00mm_sq)";
const std::string titles_one =
    "   x(mm)         y(mm)         z(mm)         vx(m/s)       vy(m/s)       vz(m/s)"
    "         energy(eV)    potential(V)  rho(mm)       time(ms)";
const std::string titles_box = "   x(mm)         y(mm)         z(mm)         vx(m/s)       vy(m/s)       vz(m/s)\n" +
                               std::string(27, ' ') + "energy(eV)    potential(V)  rho(mm)       time(ms)";
const std::string stop_line = "Ray is stopped because it has hit a stopping test plane.";
const std::string plane_line =
    "At test plane  0.0000E+00*x+ 0.0000E+00*y+ 1.0000E+00*z= 2.5000E+00, crossing number  1:";

TEST(RayOutputLines, LevelMListsEveryStepWithHeaderStopAndCrossing) {
  StraightRay ray(1);
  ASSERT_TRUE(ray.run()) << ray.h.error_text();
  const std::vector<std::string> file = ray_lines_of(ray.h.ray_output());
  ASSERT_GE(file.size(), 6u);
  EXPECT_EQ(file[0], header_line);
  EXPECT_EQ(file[1], titles_one);
  EXPECT_EQ(file[2], expected_point(' ', straight_point(0.0, ray.v)));
  const std::vector<double> z = straight_points(file, ray.v, ' ');
  // The start, every step, and the crossing's values; the steps climb to the plane.
  const int steps = ray.h.ray_start_data.last_point_of(1) - 1;
  ASSERT_EQ(static_cast<int>(z.size()), 1 + steps + 1);
  for (std::size_t i = 1; i + 1 < z.size(); ++i) EXPECT_GT(z[i], z[i - 1]);
  EXPECT_EQ(z[z.size() - 2], 2.5);
  const std::size_t tail = file.size();
  EXPECT_EQ(file[tail - 3], stop_line);
  EXPECT_EQ(file[tail - 2], plane_line);
  EXPECT_EQ(file[tail - 1], expected_point(' ', straight_point(2.5, ray.v)));

  // The information box: the two-line header and the box form of every point.
  const std::string box = ray.h.info_box;
  EXPECT_NE(box.find(header_line + "\n" + titles_box + "\n" + expected_box(' ', straight_point(0.0, ray.v))),
            std::string::npos);
  EXPECT_NE(box.find(stop_line + "\n" + plane_line + "\n" + expected_box(' ', straight_point(2.5, ray.v))),
            std::string::npos);
}

TEST(RayOutputLines, LevelPListsHeaderStartEndStopAndCrossingsOnly) {
  StraightRay ray(0);
  ASSERT_TRUE(ray.run()) << ray.h.error_text();
  const std::vector<std::string> expected{header_line,
                                          titles_one,
                                          expected_point(' ', straight_point(0.0, ray.v)),
                                          expected_point(' ', straight_point(2.5, ray.v)),
                                          stop_line,
                                          plane_line,
                                          expected_point(' ', straight_point(2.5, ray.v))};
  EXPECT_EQ(ray_lines_of(ray.h.ray_output()), expected);
}

// Titles nh: the short header and bare numbers, no words; nhc: commas, and
// no crossing value line. The information box keeps every word.
TEST(RayOutputLines, TitleOptionsChooseShortHeaderAndCommaForms) {
  struct Case {
    int headers, comma;
    std::vector<std::string> file;
  };
  const double v = rays_testing::speed_of(9.109534e-31, 100.0);
  const std::vector<Case> cases{
      {0, 0,
       {"   1 -1.000E-03 0.000E+00", expected_point(' ', straight_point(0.0, v)),
        expected_point(' ', straight_point(2.5, v)), expected_point(' ', straight_point(2.5, v))}},
      {0, 1,
       {"   1,-1.000E-03, 0.000E+00", expected_comma(straight_point(0.0, v)), expected_comma(straight_point(2.5, v))}},
  };
  for (const Case& c : cases) {
    StraightRay ray(0);
    ray.h.general.output_headers = c.headers;
    ray.h.general.comma_output = c.comma;
    ASSERT_TRUE(ray.run()) << ray.h.error_text();
    EXPECT_EQ(ray_lines_of(ray.h.ray_output()), c.file) << "comma " << c.comma;
    EXPECT_NE(ray.h.info_box.find(stop_line + "\n" + plane_line + "\n" + expected_box(' ', straight_point(2.5, v))),
              std::string::npos);
  }
}

// Level a with one intermediate point a step: '*' marks the integration
// points, the midpoints (blank marker) lag one step, and the last step's
// midpoint and the end point come at the end of the ray, before the step
// count of the point store.
TEST(RayOutputLines, LevelAIntermediatePointsLagOneStep) {
  StraightRay ray(2, 1);
  ASSERT_TRUE(ray.run()) << ray.h.error_text();
  const std::vector<std::string> file = ray_lines_of(ray.h.ray_output());
  const std::vector<double> marked = straight_points(file, ray.v, '*');
  const int points = ray.h.ray_start_data.last_point_of(1);
  ASSERT_EQ(static_cast<int>(marked.size()), points);
  EXPECT_EQ(marked.back(), 2.5);
  // Between two integration points lies one midpoint.
  std::vector<std::string> points_only;
  for (const std::string& l : file)
    if (l.size() == 143) points_only.push_back(l);
  ASSERT_EQ(static_cast<int>(points_only.size()), 2 * points - 1 + 1);  // and the crossing's values
  for (int i = 0; i + 1 < points; ++i) {
    const std::string& mid = points_only[static_cast<std::size_t>(2 * i + 1)];
    ASSERT_EQ(mid[0], ' ');
    const double z = 0.5 * (marked[static_cast<std::size_t>(i)] + marked[static_cast<std::size_t>(i + 1)]);
    EXPECT_NEAR(std::stod(mid.substr(29, 14)), z, 1e-6 * z) << i;
  }
  const std::size_t tail = file.size();
  EXPECT_EQ(file[tail - 4], stop_line);
  EXPECT_EQ(file[tail - 3], "Cumulative number of ray steps is " + std::to_string(points).insert(0, 6 - std::to_string(points).size(), ' '));
}

// Level N: one re-use record per plane and ray: the crossed plane with its
// direction cosines, a plane not crossed by a ray that ends without a hit
// as nt = 0 with 1.0e10.
TEST(RayOutputLines, LevelNWritesReuseRecordsPerPlane) {
  StepLoopHarness h(std::make_unique<UniformFields>(Vec3{}));
  h.ray_options.print_level = -1;
  h.ray_options.ray_numbers = 1;
  h.add_plane(0.0, 0.0, 1.0, 1.5);
  h.add_plane(0.0, 0.0, 1.0, 100.0);
  const double v = rays_testing::speed_of(9.109534e-31, 100.0);
  h.final_time = 3.0 / v;
  h.input("set\n" + cartesian_ray(0, 0, 0, 0, 0, 1, 100.0, 1e-3) + last_of_set);
  ASSERT_TRUE(h.run()) << h.error_text();
  auto record = [](int ray, int nt, const std::array<double, 8>& x, double current) {
    std::string s = fio::write("(I5,I3)", ray, nt);
    for (int i = 0; i < 6; ++i) s += e_field(x[static_cast<std::size_t>(i)], 14, 6);
    s += e_field(x[6], 15, 7) + e_field(x[7], 13, 5) + e_field(current, 13, 5);
    return s;
  };
  const std::vector<std::string> expected{
      record(1, 1, {0, 0, 1.5, 0, 0, 1, 100.0, 1.5 / v}, -1e-3),
      record(1, 0, {1e10, 1e10, 1e10, 0.57735026918962584, 0.57735026918962584, 0.57735026918962584, 1e10, 1e10},
             -1e-3)};
  std::vector<std::string> with_summary = expected;
  // The nearly-zero level's summary: two blanks, the total of all rays, the two empty lines.
  for (const char* line : {"  ", "Total current (at 1st test plane, before sym refls) = -1.00E-03mA", "", ""}) {
    with_summary.push_back(line);
  }
  EXPECT_EQ(lines_of(h.ray_output()), with_summary);
}

// Rays traced side by side write the same bytes as one after another, on
// 1 and 8 threads, with the per-step lines and the step count of the store.
// A zero field that notes, at every evaluation, the ray its source was
// last told of and the x of the point (ray i of `StraightRay` runs at
// x = 0.1 (i - 1)). Shared by the sources of all threads.
struct RayNamingLog {
  std::mutex mutex;
  std::vector<std::pair<int, double>> evaluations;
};
class RayNamingFields : public UniformFields {
 public:
  explicit RayNamingFields(RayNamingLog& log) : UniformFields(Vec3{}), log_(log) {}
  void start_ray(int ray) override { ray_ = ray; }
  Vec3 electric_field(const Vec3& p, double t) override {
    const std::lock_guard<std::mutex> lock(log_.mutex);
    log_.evaluations.emplace_back(ray_, p.x);
    return UniformFields::electric_field(p, t);
  }

 private:
  RayNamingLog& log_;
  int ray_ = 0;
};

// The tracer names every ray to the field source before the ray's first
// field, also to each worker's own source when rays run side by side.
TEST(StepLoop, FieldSourceIsToldEachRayBeforeItsFields) {
  for (const int threads : {0, 1, 8}) {
    RayNamingLog log;
    StraightRay ray(0);
    ray.h.field = std::make_unique<RayNamingFields>(log);
    ray.h.parallel = threads > 0;
    ray.h.worker_field = [&log] { return std::unique_ptr<RayFieldSource>(std::make_unique<RayNamingFields>(log)); };
    if (threads > 0) omp_set_num_threads(threads);
    ASSERT_TRUE(ray.run(5)) << ray.h.error_text();
    ASSERT_GT(log.evaluations.size(), 10u) << threads;
    std::set<int> rays;
    for (const auto& [named, x] : log.evaluations) {
      EXPECT_EQ(named, static_cast<int>(std::lround(x / 0.1)) + 1) << threads << " x = " << x;
      rays.insert(named);
    }
    EXPECT_EQ(rays, (std::set<int>{1, 2, 3, 4, 5})) << threads;
  }
}

TEST(RayOutputLines, SideBySideRaysWriteTheSameBytes) {
  std::vector<std::pair<std::string, std::string>> outputs;
  for (const int threads : {0, 1, 8}) {
    StraightRay ray(3, 3);
    ray.h.parallel = threads > 0;
    ray.h.worker_field = [] { return std::unique_ptr<RayFieldSource>(std::make_unique<UniformFields>(Vec3{})); };
    if (threads > 0) omp_set_num_threads(threads);
    ASSERT_TRUE(ray.run(5)) << ray.h.error_text();
    outputs.emplace_back(ray.h.ray_output(), ray.h.info_box);
  }
  EXPECT_NE(outputs[0].first.find("Cumulative number of ray steps is"), std::string::npos);
  for (std::size_t i = 1; i < outputs.size(); ++i) {
    EXPECT_EQ(outputs[i].first, outputs[0].first) << i;
    EXPECT_EQ(outputs[i].second, outputs[0].second) << i;
  }
}

// ---- pass summaries -----------------------------------------------------------

std::string row_of(const std::vector<double>& values) {
  std::string s;
  for (double v : values) s += e_field(v, 14, 6);
  return s;
}

// Two straight rays at level m through the planes z = 1 and z = 2.5 (the
// second stops them): the first summary lists both with their plane-1
// crossing and sums their currents, the summary on all planes lists each
// plane's crossings with the current there.
TEST(PassSummaries, LevelMListsBothRaysAtTheFirstPlaneAndOnAllPlanes) {
  StepLoopHarness h(std::make_unique<UniformFields>(Vec3{}));
  h.ray_options.print_level = 1;
  h.add_plane(0.0, 0.0, 1.0, 1.0);
  h.add_plane(0.0, 0.0, 1.0, 2.5);
  h.test_planes.stop_at_plane = 1;
  h.test_planes.stop_plane = 2;
  h.input("set\n" + cartesian_ray(0, 0, 0, 0, 0, 1, 100.0, 1e-3) + cartesian_ray(0.5, 0, 0, 0, 0, 1, 100.0, 2e-3) +
          last_of_set);
  ASSERT_TRUE(h.run()) << h.error_text();
  const double v = rays_testing::speed_of(9.109534e-31, 100.0);
  const std::string text = h.ray_output();
  const std::size_t from = text.find("\n \nSummary");
  ASSERT_NE(from, std::string::npos) << text;
  std::vector<std::string> expected{
      " ",
      "Summary information on rays at 1st test plane:",
      "initial x,y,z(mm),vx,vy,vz(m/s),E(eV),current(mA); final x,y,z,vx,vy,vz,time(ms),area(mm_sq)",
      row_of({0, 0, 0, 0, 0, 1, 100, -1e-3, 0, 0, 1, 0, 0, v, 1 / v}),
      row_of({0.5, 0, 0, 0, 0, 1, 100, -2e-3, 0.5, 0, 1, 0, 0, v, 1 / v}),
      "Total current (at 1st test plane, before sym refls) = -3.00E-03mA",
      "",
      "Summary information (final x,y,z(mm),vx,vy,vz(m/s),E(eV),V,time(ms),current(mA)) on all test planes:",
      "Summary information for test plane number  1",
      row_of({0, 0, 1, 0, 0, v, 100, -0.0, 1 / v, -1e-3}),
      row_of({0.5, 0, 1, 0, 0, v, 100, -0.0, 1 / v, -2e-3}),
      "Summary information for test plane number  2",
      row_of({0, 0, 2.5, 0, 0, v, 100, -0.0, 2.5 / v, -1e-3}),
      row_of({0.5, 0, 2.5, 0, 0, v, 100, -0.0, 2.5 / v, -2e-3}),
      "",
      ""};
  EXPECT_EQ(lines_of(text.substr(from + 1)), expected);
  // The hand-over: the ray count and each ray's last stored point.
  EXPECT_EQ(h.pass.deposit_ray_count, 2);
  EXPECT_EQ(h.pass.deposit_ray_ends(2), h.ray_start_data.point_count());
  EXPECT_EQ(h.pass.last_set_ray_count, 2);
}

// Level p leaves out a ray that did not reach the first plane (here it ends
// by the time limit before it) from the rows and the total; a pass in which
// no ray started stops with the message of failed rays and no summary.
TEST(PassSummaries, LevelPLeavesOutUnreachedRaysAndNoStartedRayStopsThePass) {
  {
    StepLoopHarness h(std::make_unique<UniformFields>(Vec3{0.0, 0.0, 0.0}));
    h.ray_options.print_level = 0;
    const double v = rays_testing::speed_of(9.109534e-31, 100.0);
    h.final_time = 2.0 / v;
    h.add_plane(0.0, 0.0, 1.0, 1.0);
    h.input("set\n" + cartesian_ray(0, 0, 0, 0, 0, 1, 100.0, 1e-3) + cartesian_ray(0, 0, -5, 0, 0, 1, 100.0, 2e-3) +
            last_of_set);
    ASSERT_TRUE(h.run()) << h.error_text();
    const std::string text = h.ray_output();
    const std::size_t from = text.find("\n \nSummary");
    ASSERT_NE(from, std::string::npos);
    const std::vector<std::string> summary = lines_of(text.substr(from + 1));
    ASSERT_EQ(summary.size(), 7u);
    EXPECT_EQ(summary[3], row_of({0, 0, 0, 0, 0, 1, 100, -1e-3, 0, 0, 1, 0, 0, v, 1 / v}));
    EXPECT_EQ(summary[4], "Total current (at 1st test plane, before sym refls) = -1.00E-03mA");
  }
  {
    // Total energies: at z = 50 mm the potential is -500 V, so the electron
    // of total energy 0 has -500 eV of kinetic energy and is not started.
    StepLoopHarness h(std::make_unique<UniformFields>(Vec3{0.0, 0.0, 10.0}));
    h.ray_options.print_level = 0;
    h.particle.energy_potential = 0.0;
    h.final_time = 1.0e-6;
    h.add_plane(0.0, 0.0, 1.0, 1.0);
    h.input("set\n" + cartesian_ray(0, 0, 50, 0, 0, 1, 0.0, 1e-3) + last_of_set);
    EXPECT_FALSE(h.run());
    EXPECT_EQ(h.first_error_line(), "All the rays have failed  -are there any rays?");
    EXPECT_EQ(h.ray_output().find("Summary"), std::string::npos);
  }
}

// ---- Ray coordinates records ------------------------------------------------

std::vector<double> coordinate_records(Session& session) {
  std::vector<double> out;
  session.units.flush(channel::ray_coordinates);
  for (long long k = 1;; ++k) {
    double v = 0.0;
    if (session.units.read_real(channel::ray_coordinates, k, v) != fio::IoStat::ok) break;
    out.push_back(v);
  }
  return out;
}

// Per ray 1.0e8, 10 values per point (start and every step), 1.0e9; a ray
// that is not started leaves 1.0e8 and 1.0e9; the set ends with 1.0e10 and
// the ray count + 0.1; a second set writes from record 1 again.
TEST(RayCoordinatesRecords, RaysAndSetEndInRecordOrder) {
  StraightRay ray(0);
  ray.h.particle.energy_potential = 1.0e10;
  const fio::OpenOptions direct{fio::OpenStatus::replace, fio::Position::asis, fio::Access::direct, 8};
  ASSERT_EQ(ray.h.session.units.open(channel::ray_coordinates, "rays.yzz", direct), fio::IoStat::ok);
  ray.h.input("set\n" + cartesian_ray(0, 0, 0, 0, 0, 1, 100.0, 1e-3) + cartesian_ray(0, 0, 1, 0, 0, 1, 100.0, 1e-3) +
              last_of_set);
  ASSERT_TRUE(ray.h.run()) << ray.h.error_text();
  const RayStartData& store = ray.h.ray_start_data;
  const int p1 = store.last_point_of(1);
  const int p2 = store.last_point_of(2) - p1;
  std::vector<double> records = coordinate_records(ray.h.session);
  ASSERT_EQ(static_cast<int>(records.size()), 1 + 10 * p1 + 1 + 1 + 10 * p2 + 1 + 2);
  EXPECT_EQ(ray.h.pass.ray_record_count, static_cast<int>(records.size()));
  EXPECT_EQ(records[0], 1.0e8);
  EXPECT_EQ(records[static_cast<std::size_t>(10 * p1 + 1)], 1.0e9);
  EXPECT_EQ(records[static_cast<std::size_t>(10 * p1 + 2)], 1.0e8);
  // Each point is x, y, z, vx, vy, vz, energy, potential, rho, time.
  EXPECT_EQ(records[3], 0.0);
  EXPECT_EQ(records[7], 100.0);
  EXPECT_EQ(records[static_cast<std::size_t>(10 * p1 - 10 + 1 + 2)], 2.5);
  EXPECT_EQ(records[records.size() - 2], 1.0e10);
  EXPECT_EQ(records.back(), 2.1);

  // A second set: a ray that is not started (total energies below the
  // potential) and one that is; from record 1 again.
  ray.h.particle.energy_potential = 0.0;
  ray.h.field = std::make_unique<UniformFields>(Vec3{0.0, 0.0, 10.0});
  ray.h.input("set\n" + cartesian_ray(0, 0, 50, 0, 0, 1, 0.0, 1e-3) + cartesian_ray(0, 0, -1, 0, 0, 1, 100.0, 1e-3) +
              last_of_set);
  ray.h.ray_start_data.clear();
  ray.h.pass.set_ray_count = 0;
  ASSERT_TRUE(ray.h.run()) << ray.h.error_text();
  const int q2 = ray.h.ray_start_data.last_point_of(2) - ray.h.ray_start_data.last_point_of(1);
  const std::vector<double> second = coordinate_records(ray.h.session);
  EXPECT_EQ(ray.h.pass.ray_record_count, 2 + 1 + 10 * q2 + 1 + 2);
  EXPECT_EQ(second[0], 1.0e8);
  EXPECT_EQ(second[1], 1.0e9);
  EXPECT_EQ(second[2], 1.0e8);
  EXPECT_EQ(second[static_cast<std::size_t>(ray.h.pass.ray_record_count - 2)], 1.0e10);
}

// A Ray coordinates file that cannot take the records (a full device) is
// reported once in the pass, with its name, and the pass goes on.
TEST(RayCoordinatesRecords, UnwritableFileIsReportedOncePerPass) {
  StraightRay ray(0);
  const fio::OpenOptions direct{fio::OpenStatus::old, fio::Position::asis, fio::Access::direct, 8};
  if (ray.h.session.units.open(channel::ray_coordinates, "/dev/full", direct) != fio::IoStat::ok) {
    GTEST_SKIP() << "no /dev/full";
  }
  ASSERT_TRUE(ray.run(3)) << ray.h.error_text();
  const std::string box = ray.h.info_box;
  const std::string message = "The Ray coordinates file could not be written:\n/dev/full\n";
  const std::size_t first = box.find(message);
  ASSERT_NE(first, std::string::npos) << box;
  EXPECT_EQ(box.find(message, first + 1), std::string::npos);
  EXPECT_NE(ray.h.ray_output().find(message), std::string::npos);
}

// ---- previously calculated rays ------------------------------------------------

const fio::OpenOptions direct_file{fio::OpenStatus::unknown, fio::Position::asis, fio::Access::direct, 8};

// Writes `records` as the Ray coordinates file rays.yzz (open on unit 5).
void write_coordinates(Session& session, const std::vector<double>& records) {
  session.units.close(channel::ray_coordinates);
  std::filesystem::remove("rays.yzz");
  ASSERT_EQ(session.units.open(channel::ray_coordinates, "rays.yzz", direct_file), fio::IoStat::ok);
  for (std::size_t k = 0; k < records.size(); ++k) {
    ASSERT_EQ(session.units.write_real(channel::ray_coordinates, static_cast<long long>(k + 1), records[k]),
              fio::IoStat::ok);
  }
  session.units.flush(channel::ray_coordinates);
}

// A point of a hand-made file: x = y = 0 at z, time z / 1000.
std::vector<double> file_point(double z) { return {0, 0, z, 0, 0, 1.0e6, 100, 0, 0, z * 1.0e-3}; }

std::vector<double> concat(std::initializer_list<std::vector<double>> parts) {
  std::vector<double> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The beam-section block of one end point and the four corners of its square.
const std::vector<double> one_point_section{1.1, 0.5, 0.0, 2.5, -1, -1, 2.5, 1, -1, 2.5, 1, 1, 2.5, -1, 1, 2.5};

// A pass that reads previously calculated rays from `records`.
struct ReusePass {
  explicit ReusePass(const std::vector<double>& records) : h(std::make_unique<UniformFields>(Vec3{})) {
    h.switches.reuse_previous_rays = 1;
    h.ray_options.print_level = 0;
    h.add_plane(0.0, 0.0, 1.0, 2.5);
    write_coordinates(h.session, records);
    h.input("***\n");
  }
  StepLoopHarness h;
};

const std::string lost_message =
    "Information on the previous saved ray data is missing\n"
    "or has been corrupted in the binary output file:\n"
    "rays.yzz\n"
    "which has been kept as it is.  Please run the program again\n"
    "without \"previously calculated rays\" to trace the rays anew.\n"
    "Have you edited the electrode data but forgotten to change\n"
    "the name of the processed data file?";

// A ray recorded without points (one that was not started) reads as a ray
// with no points; the set end gives the ray count and the beam-section
// block the end points and the square; nothing is written to the file.
TEST(PreviousRays, RayWithoutPointsReadsAsAnEmptyRayAndTheSetEndGivesTheCount) {
  const std::vector<double> records =
      concat({{1.0e8, 1.0e9, 1.0e8}, file_point(0.0), file_point(1.0), file_point(2.5), {1.0e9, 1.0e10, 2.1},
              one_point_section});
  ReusePass pass(records);
  ASSERT_TRUE(pass.h.run()) << pass.h.error_text();
  const RayStartData& store = pass.h.ray_start_data;
  EXPECT_EQ(pass.h.pass.set_ray_count, 2);
  ASSERT_EQ(store.ray_count, 2);
  EXPECT_EQ(store.last_point_of(1), 0);
  EXPECT_EQ(store.last_point_of(2), 3);
  // Point store entries: x, y, z, t, vx, vy, vz.
  EXPECT_EQ(store.value(3, ray_point::z), 2.5);
  EXPECT_EQ(store.value(3, ray_point::t), 2.5e-3);
  EXPECT_EQ(store.value(3, ray_point::vz), 1.0e6);
  EXPECT_EQ(pass.h.pass.deposit_ray_count, 2);
  EXPECT_EQ(pass.h.pass.deposit_ray_ends(2), 3);
  // Two steps drawn, none for the empty ray.
  EXPECT_EQ(pass.h.drawing.lines.size(), 2u);
  ASSERT_EQ(pass.h.previous_test_plane.crossing_count(), 1);
  EXPECT_EQ(pass.h.previous_test_plane.value(1, 1), 0.5);
  EXPECT_EQ(pass.h.previous_test_plane.value(1, 3), 2.5);
  EXPECT_EQ(pass.h.previous_test_plane.corners[2], (std::array<double, 3>{1, 1, 2.5}));
  EXPECT_EQ(pass.h.pass.ray_record_count, static_cast<int>(records.size()));
  EXPECT_EQ(coordinate_records(pass.h.session), records);
}

// A set of 7 rays ends with 1.0e10 and 7.1: the reader takes 7.
TEST(PreviousRays, SevenRaysEndWithTheirCount) {
  std::vector<double> records;
  for (int i = 0; i < 7; ++i) records = concat({records, {1.0e8}, file_point(0.0), file_point(1.0), {1.0e9}});
  records = concat({records, {1.0e10, 7.1}, one_point_section});
  ReusePass pass(records);
  ASSERT_TRUE(pass.h.run()) << pass.h.error_text();
  EXPECT_EQ(pass.h.pass.set_ray_count, 7);
  EXPECT_EQ(pass.h.ray_start_data.last_point_of(7), 14);
}

// Files that cannot be read back: each stops the run with a message naming
// the file, and the file stays as it was.
TEST(PreviousRays, UnreadableFilesStopTheRunAndAreKept) {
  struct Case {
    const char* name;
    std::vector<double> records;
    std::string message;
  };
  const std::vector<double> ray = concat({{1.0e8}, file_point(0.0), file_point(1.0), {1.0e9}});
  const std::vector<Case> cases{
      {"an empty file", {}, lost_message},
      {"no beam-section block", concat({ray, {1.0e10, 1.1}}), lost_message},
      {"a short beam-section block", concat({ray, {1.0e10, 1.1, 1.1, 0.5, 0.0}}), lost_message},
      {"a ray without its end", concat({{1.0e8}, file_point(0.0)}), lost_message},
      {"a set end inside a ray", concat({{1.0e8}, file_point(0.0), {1.0e10, 1.1}, one_point_section}), lost_message},
      {"a ray count that differs", concat({ray, {1.0e10, 2.1}, one_point_section}), lost_message},
      {"a point where a ray should start", concat({file_point(0.0), {1.0e10, 0.1}, one_point_section}), lost_message},
      // Saved space charges (no segments here) that do not fit the layout.
      {"a short saved space charge", concat({ray, {1.0e10, 1.1, -1.0, 1.0, 1.1}}), lost_message},
      {"a saved space charge of an unknown kind", concat({ray, {1.0e10, 1.1, -1.0, 5.0, 5.0, 1.0}, one_point_section}),
       lost_message},
      {"a saved space charge of too many tubes",
       concat({ray, {1.0e10, 1.1, -1.0, 1.0, 1.0e12, 0.5}, one_point_section}), lost_message},
      {"a saved space charge without its beam-section block",
       concat({ray, {1.0e10, 1.1, -1.0, 0.0, 0.1, 0.5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.1, 0.1, 1.1, 0.1, 1.1,
                     0.1}}),
       lost_message},
  };
  for (const Case& c : cases) {
    ReusePass pass(c.records);
    EXPECT_FALSE(pass.h.run()) << c.name;
    EXPECT_EQ(pass.h.error_text(), c.message) << c.name;
    EXPECT_NE(pass.h.info_box.find(c.message), std::string::npos) << c.name;
    EXPECT_NE(pass.h.ray_output().find(c.message), std::string::npos) << c.name;
    EXPECT_TRUE(std::filesystem::exists("rays.yzz")) << c.name;
    EXPECT_EQ(coordinate_records(pass.h.session), c.records) << c.name;
    // Nothing of a block that was not read whole is taken.
    EXPECT_EQ(pass.h.saved_space_charge.run.space_charge_on, 0) << c.name;
  }
}

// A saved space charge after the set end is read back with the rays: the
// segment charges, the cells of the saved pass (one cell of charge q at
// (0, 0, 1), so k q / r away from it), the mesh values; the run's tube
// method follows it; the beam-section block after it is read too.
TEST(PreviousRays, SavedSpaceChargeIsReadBackWithTheRays) {
  const double q = 2.0e-12;
  const std::vector<double> ray = concat({{1.0e8}, file_point(0.0), file_point(1.0), {1.0e9}});
  // Two segments; cells, one cell (entries 0 and 1), h = 0.5; entry 0 is
  // the empty origin cell; then x, y, z of both, the origin, and per axis
  // extent and offset.
  const std::vector<double> block{-1.0, 3.0e-9, -4.0e-9, 0.0, 1.1, 0.5, 0.0, q,   -0.25, 0.0, -0.25, 0.0,
                                  -0.25, 1.0,  -0.25,   0.0, 0.0, 1.1, -1.1, 1.1, 0.1,   3.1, 0.1};
  const std::vector<double> records = concat({ray, {1.0e10, 1.1}, block, one_point_section});
  ReusePass pass(records);
  pass.h.segment_count = 2;
  pass.h.saved_space_charge.tubes.density_shape = 'x';
  pass.h.switches.tube_method = 1;
  ASSERT_TRUE(pass.h.run()) << pass.h.error_text();
  EXPECT_EQ(pass.h.segment_charges[0], 3.0e-9);
  EXPECT_EQ(pass.h.segment_charges[1], -4.0e-9);
  EXPECT_EQ(pass.h.segment_charges[2], 5.0);  // beyond the run's segments: as it was
  const SpaceChargeState& sc = pass.h.saved_space_charge;
  EXPECT_EQ(sc.run.space_charge_on, 1);
  EXPECT_EQ(sc.run.tube_method, 0);
  EXPECT_EQ(pass.h.switches.tube_method, 0);
  EXPECT_EQ(sc.mesh.highest_cell, 1);
  EXPECT_EQ(sc.mesh.cell_size, 0.5);
  EXPECT_EQ(sc.mesh.mesh_extent, (std::array<int, 3>{1, 1, 3}));
  EXPECT_EQ(sc.mesh.mesh_offset, (std::array<int, 3>{-1, 0, 0}));
  EXPECT_EQ(sc.tubes.density_shape, 'x');  // the run's own density region stays
  for (const Vec3& P : {Vec3{3.0, 0.0, 1.0}, Vec3{0.0, -4.0, 4.0}}) {
    const double r = std::sqrt((P.x - 0.0) * (P.x - 0.0) + P.y * P.y + (P.z - 1.0) * (P.z - 1.0));
    EXPECT_NEAR(SPCH_V(sc, P, {0, 0, 0, 0}), space_charge::coulomb_factor * q / r, 1.0e-9 * q / r * 9e9);
  }
  ASSERT_EQ(pass.h.previous_test_plane.crossing_count(), 1);
  EXPECT_EQ(pass.h.pass.ray_record_count, static_cast<int>(records.size()));
}

// A traced set, its beam-section block appended as the run does after the
// set, read back in a second pass: the same stored points, ray ends and
// drawn lines, without a step of integration; the file is not written.
TEST(PreviousRays, ReadBackGivesTheTracedPointsRayEndsAndDrawing) {
  StepLoopHarness h(std::make_unique<FunctionFields>());
  auto* field = static_cast<FunctionFields*>(h.field.get());
  // A uniform field of 20 V/mm along x bends the rays.
  field->V = [](const Vec3& p) { return -20.0 * p.x; };
  field->E = [](const Vec3&) { return Vec3{20.0, 0.0, 0.0}; };
  h.ray_options.print_level = 1;
  h.view_projection = {0, 0, 0, 1};
  h.add_plane(0.0, 0.0, 1.0, 3.0);
  h.test_planes.stop_at_plane = 1;
  h.test_planes.stop_plane = 1;
  ASSERT_EQ(h.session.units.open(channel::ray_coordinates, "rays.yzz", direct_file), fio::IoStat::ok);
  h.input("set\n" + cartesian_ray(0, 0, 0, 0, 0, 1, 100.0, 1e-3) + cartesian_ray(0, 0.5, 0, 0.1, 0, 1, 300.0, 2e-3) +
          cartesian_ray(0.2, 0, 0, 0, 0.2, 1, 500.0, 3e-3) + last_of_set);
  ASSERT_TRUE(h.run()) << h.error_text();
  const RayStartData traced = h.ray_start_data;
  const std::vector<DrawingLog::Line> traced_lines = h.drawing.lines;
  const long long traced_steps = h.tracer->step_count();
  ASSERT_GT(traced.point_count(), 9);
  std::array<std::array<double, 3>, 4> square{};
  int section_points = 0;
  BEAM_SECTION_SQUARE(h.session, h.pass.final_ray_values, h.pass.set_ray_count, {0.0, 0.0, 1.0}, square,
                      section_points, BeamSectionOptions{}, h.pass.ray_record_count);
  ASSERT_EQ(section_points, 3);
  const std::vector<double> records = coordinate_records(h.session);

  h.switches.reuse_previous_rays = 1;
  h.drawing.lines.clear();
  h.input("***\n");
  ASSERT_TRUE(h.run()) << h.error_text();
  EXPECT_EQ(h.tracer->step_count(), 0);
  EXPECT_EQ(h.pass.set_ray_count, 3);
  EXPECT_EQ(h.ray_start_data.points, traced.points);
  EXPECT_EQ(h.ray_start_data.last_point, traced.last_point);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(h.pass.deposit_ray_ends(i), traced.last_point_of(i)) << i;
  ASSERT_EQ(h.drawing.lines.size(), traced_lines.size());
  for (std::size_t k = 0; k < traced_lines.size(); ++k) {
    const DrawingLog::Line& a = traced_lines[k];
    const DrawingLog::Line& b = h.drawing.lines[k];
    EXPECT_TRUE(a.window == b.window && a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 &&
                a.colour == b.colour)
        << k;
  }
  EXPECT_GT(traced_steps, 0);
  // The rays' end points on the plane, and the square of the section.
  ASSERT_EQ(h.previous_test_plane.crossing_count(), 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(h.previous_test_plane.value(i, 3), 3.0) << i;
  EXPECT_EQ(h.previous_test_plane.corners, square);
  EXPECT_EQ(coordinate_records(h.session), records);
}

// ---- rays that are not started, and the point store's stop ---------------------

// An individual ray of total energy 0 at z = 50 mm, where the potential is
// -500 V, has -500 eV of kinetic energy: its total-energy lines, then its
// header with the titles of rays that are not started and its start point
// without the time, then the reason. The box has the two-line titles.
TEST(RayOutputLines, RayThatIsNotStartedHasItsOwnHeader) {
  StepLoopHarness h(std::make_unique<UniformFields>(Vec3{0.0, 0.0, 10.0}));
  h.ray_options.print_level = 0;
  h.particle.energy_potential = 0.0;
  h.final_time = 1.0e-6;
  h.input("set\n" + cartesian_ray(0, 0, 50, 0, 0, 1, 0.0, 1e-3) + cartesian_ray(0, 0, -1, 0, 0, 1, 600.0, 1e-3) +
          last_of_set);
  ASSERT_TRUE(h.run()) << h.error_text();
  std::string start_line = " ";
  for (double v : {0.0, 0.0, 50.0, 0.0, 0.0, 1.0}) start_line += e_field(v, 14, 6);
  start_line += "  " + e_field(-500.0, 14, 6) + e_field(-500.0, 14, 6) + e_field(0.0, 14, 6);
  const std::vector<std::string> expected{
      "Read-in total energy= 0.0000E+00",
      "calculated potential=-5.0000E+02, charge number=-1.0E+00",
      "therefore calculated kinetic energy=-5.0000E+02eV",
      "which is negative, so this ray is not started",
      header_line,
      "   x(mm)         y(mm)         z(mm)       vx(m/s)       vy(m/s)       vz(m/s)"
      "          energy(eV)    potential(V)    rho(mm)      time(ms)",
      start_line,
      "Not started, initial kinetic energy is negative,",
      "probably because the calculated potential is not accurate enough,",
      "in which case try higher accuracy and/or smaller step lengths.",
      "But if using a field emmission cathode",
      "see Help, field emmission crashes."};
  const std::vector<std::string> file = lines_of(h.ray_output());
  ASSERT_GE(file.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(expected.size())),
            expected);
  std::string start_box = " ";
  for (double v : {0.0, 0.0, 50.0, 0.0, 0.0, 1.0}) start_box += e_field(v, 14, 6);
  start_box += "\n" + std::string(25, ' ') + e_field(-500.0, 14, 6) + e_field(-500.0, 14, 6) + e_field(0.0, 14, 6);
  EXPECT_NE(h.info_box.find(header_line +
                            "\n   x(mm)         y(mm)         z(mm)       vx(m/s)       vy(m/s)       vz(m/s)\n" +
                            std::string(27, ' ') + "energy(eV)    potential(V)    rho(mm)      time(ms)\n" + start_box +
                            "\nNot started"),
            std::string::npos)
      << h.info_box;
}

// The point store stops storing when it is full, or when one ray passes
// 500 points: the rays after it still count as started (no failed-rays
// stop), the note of stopped plotting names the point count, and rays
// traced side by side write the same bytes on 1 and 8 threads.
TEST(PassSummaries, PointStoreStopIsNotedAndLaterRaysStillStart) {
  struct Case {
    int capacity;
    double max_step;
    std::string note;
  };
  const std::vector<Case> cases{
      {8, 1.0, "Plotting at the interactive stage will stop at a total of\n      8 ray steps, at time = "},
      {50000, 0.004,
       "Plotting at the interactive stage will stop at a total of\n    500 ray steps, at time = "},
  };
  for (const Case& c : cases) {
    std::vector<std::string> outputs;
    for (const int threads : {0, 1, 8}) {
      StraightRay ray(0);
      ray.h.pass.stored_point_capacity = c.capacity;
      ray.h.ray_options.requested_max_step = c.max_step;
      ray.h.parallel = threads > 0;
      ray.h.worker_field = [] { return std::unique_ptr<RayFieldSource>(std::make_unique<UniformFields>(Vec3{})); };
      if (threads > 0) omp_set_num_threads(threads);
      ASSERT_TRUE(ray.run(3)) << ray.h.error_text();
      EXPECT_LE(ray.h.ray_start_data.point_count(), std::min(c.capacity, 500));
      const std::string file = ray.h.ray_output();
      EXPECT_NE(file.find(c.note), std::string::npos) << c.capacity << "\n" << file;
      // All three rays reach the plane and are listed.
      EXPECT_NE(file.find("Total current (at 1st test plane, before sym refls) = -3.00E-03mA"), std::string::npos)
          << file;
      outputs.push_back(file + ray.h.info_box);
    }
    EXPECT_EQ(outputs[1], outputs[0]) << c.capacity;
    EXPECT_EQ(outputs[2], outputs[0]) << c.capacity;
  }
}

// The warning of too many ray data lines: once a run, at the step whose
// lines reach the limit, from printing level m on; rays side by side give
// it at the same place.
TEST(RayOutputLines, LineCountWarningOnceARun) {
  const std::string warning =
      "Warning\n"
      "The number of ray data lines written to the ray output file\n"
      "exceeds        3\n"
      "so your system might crash soon.\n"
      "Are you using a large number of rays,\n"
      "and/or step lengths that are too short,\n"
      "and/or too many interpolation points?\n"
      "and/or a printing level that is too high?\n"
      " \n"
      "To avoid this message see /Help/limit lines...\n"
      " \n";
  auto count = [](const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  std::vector<std::string> outputs;
  for (const int threads : {0, 1, 8}) {
    StraightRay ray(1);
    ray.h.ray_line_limit = 3;
    ray.h.parallel = threads > 0;
    ray.h.worker_field = [] { return std::unique_ptr<RayFieldSource>(std::make_unique<UniformFields>(Vec3{})); };
    if (threads > 0) omp_set_num_threads(threads);
    ASSERT_TRUE(ray.run(3)) << ray.h.error_text();
    ASSERT_TRUE(ray.run(3)) << ray.h.error_text();  // a second pass of the run
    const std::string file = ray.h.ray_output();
    EXPECT_EQ(count(file, warning), 1) << file;
    EXPECT_EQ(count(ray.h.info_box, warning), 1);
    ASSERT_EQ(ray.h.ui.pauses.size(), 1u);
    EXPECT_EQ(ray.h.ui.pause_text(), warning.substr(0, warning.find("\n \n")) +
                                         "\n\nTo avoid this message see /Help/limit lines...");
    // Before it: the titles, the start point and the three step lines that
    // reach the limit.
    const std::size_t at = file.find(warning);
    EXPECT_EQ(count(file.substr(0, at), "\n "), 5) << file.substr(0, at);
    outputs.push_back(file + ray.h.info_box);
  }
  EXPECT_EQ(outputs[1], outputs[0]);
  EXPECT_EQ(outputs[2], outputs[0]);
  // Below level m no warning.
  StraightRay quiet(0);
  quiet.h.ray_line_limit = 0;
  ASSERT_TRUE(quiet.run(3));
  EXPECT_EQ(quiet.h.ray_output().find("exceeds"), std::string::npos);
}

}  // namespace
}  // namespace tyx::rays3d_testing
