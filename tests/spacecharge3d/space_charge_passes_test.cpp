// The passes of a space-charge iteration in the run loop's order: trace the
// set, deposit its rays as tubes, trace again in the field of the deposit.
// A uniform round electron beam drifting in free space spreads under its
// own charge as the envelope equation a'' = K / a says, with the perveance
// K = I / (2 pi eps0 (m/e) v^3), non-relativistic and electrostatic.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "rays3d/cathode_sources.hpp"
#include "rays3d/step_loop.hpp"
#include "spacecharge3d/space_charge.hpp"
#include "tests/rays3d/closed_form_fields.hpp"
#include "tests/rays3d/pass_harness.hpp"
#include "tests/spacecharge3d/space_charge_test_support.hpp"

namespace tyx::rays3d_testing {
namespace {

using space_charge_testing::disc_points;
using space_charge_testing::k_coulomb;

constexpr double a0 = 1.0;        // mm, the beam's starting radius
constexpr double length = 60.0;   // mm of drift
constexpr double energy = 1000.0; // eV
constexpr double current = -0.3;  // mA in all
constexpr int rays = 80;

class DriftHarness : public PassHarness {
 public:
  DriftHarness() {
    segment_count = 0;
    for (int k = 1; k <= 7; ++k) {
      limits.limit(k, 1) = -1.0e20;
      limits.limit(k, 2) = 1.0e20;
    }
    limits.limit(3, 2) = length;  // the rays end at the end of the drift
    ray_options.requested_max_step = 3.0;
    ray_options.step_is_length = 1;
    general.ray_inaccuracy = 1.0e-4;
    particle.energy_potential = 1.0e10;  // kinetic energies
    test_planes.test_plane_count = 2;
    for (int k = 1; k <= 2; ++k) {
      test_planes.test_planes(3, k) = 1.0;
      test_planes.test_planes(4, k) = 0.5 * k * length;
      test_planes.test_planes(15, k) = -0.1;
    }
    session.flags.batch_mode = 1;
    sc.run.space_charge_on = 1;
    sc.run.tube_method = 1;
    sc.field.field_inaccuracy = 3.0e-3;
    fields.V = [this](const Vec3& p) { return SPCH_V(sc, p, {0, 0, 0, 0}); };
    fields.E = [this](const Vec3& p) { return SPCH_E(sc, p, {0, 0, 0, 0}, 1); };
  }

  std::string ray_set() const {
    std::string text = "set\n";
    for (const auto& p : disc_points(rays, a0)) {
      text += fio::write("(2F12.7,' 0 0 0 1 ',F8.1,E14.6)", p[0], p[1], energy, current / rays) + "\n";
    }
    return text + "l   last of this set of rays\n0.3   tube diameter\nnext\n";
  }

  bool pass(int pass_count, bool in_parallel = false) {
    input(ray_set());
    pass_state_reset(pass_count);
    TracerEnvironment env{.frame = frame, .drawing = drawing, .segments = segments, .reflection = reflection,
                          .limits = limits, .secondaries = secondaries};
    env.final_time = 1.0;
    env.reference_extent = 10.0;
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
    // Side by side: every worker reads the same space charge (read-only).
    env.trace_in_parallel = in_parallel;
    env.make_worker_fields = [f](Session&, int) {
      struct View : RayFieldSource {
        explicit View(RayFieldSource& s) : s(s) {}
        double potential(const Vec3& p, double t) override { return s.potential(p, t); }
        Vec3 electric_field(const Vec3& p, double t) override { return s.electric_field(p, t); }
        RayFieldSource& s;
      };
      return std::unique_ptr<RayFieldSource>(std::make_unique<View>(*f));
    };
    StepLoopTracer stepper(env);
    ProgramRaySetSources beam_sources;
    TracerRecords r = records();
    try {
      TRAJINT(session, r, frame, beam_sources, stepper);
      // The run loop's step after the pass: the deposit.
      std::array<int, 4> planes{0, 0, 0, 0};
      const std::array<int, 4> S{0, 0, 0, 0};
      double A = 0.0;
      double B = 0.0;
      int finish = 0;
      int count = pass_count;
      SpaceChargeDepositCall call{.pass_count = count,
                                  .ray_symmetries = S,
                                  .pass = this->pass_records(),
                                  .points = ray_start_data,
                                  .segment_count = 0,
                                  .segment_charges = segment_charges,
                                  .pieces = *pieces,
                                  .cathode_total = A,
                                  .previous_cathode_total = B,
                                  .finish = finish,
                                  .reflection_planes = planes};
      ADD_SPACECHARGE(session, sc, call);
    } catch (const RunAborted&) {
      return false;
    }
    return true;
  }

  RayPassState& pass_records() { return PassHarness::pass; }
  void pass_state_reset(int pass_count) {
    RayPassState& p = PassHarness::pass;
    p.pass_count = pass_count;
    p.last_pass = ray_pass::no_iteration;
    p.final_ray_values.fill(1.0e10);
    p.ray_plane_flags.fill(0);
  }

  rays_testing::FunctionFields fields;
  SegmentTable segments;
  ReflectionSymmetry reflection;
  RayLimits limits;
  SecondaryOptions secondaries;
  NoDrawing drawing;
  SpaceChargeState sc;
  std::unique_ptr<DepositPieces> pieces = std::make_unique<DepositPieces>();
};

// The envelope a(z) of a'' = K / a from a0 with a' = 0, by small steps.
double envelope(double K, double z) {
  double a = a0;
  double ap = 0.0;
  const int n = 20000;
  const double h = z / n;
  for (int i = 0; i < n; ++i) {
    // midpoint rule
    const double am = a + 0.5 * h * ap;
    const double apm = ap + 0.5 * h * K / a;
    a += h * apm;
    ap += h * K / am;
  }
  return a;
}

TEST(SpaceChargePasses, UniformBeamDriftingUnderItsOwnChargeFollowsTheEnvelopeEquation) {
  DriftHarness h;
  ASSERT_TRUE(h.pass(0)) << h.error_text();
  ASSERT_EQ(h.sc.rays.ray_first_points[0], rays);
  ASSERT_GE(h.sc.run.tube_count, rays * 20);
  // The straight beam of the first pass keeps its radius.
  const std::span<const int> ends(h.ray_start_data.last_point);
  EXPECT_NEAR(BEAM_RADIUS(length - 1.0, h.ray_start_data, 1.0, rays, ends, 1), a0, 0.01);
  for (int pass = 1; pass <= 2; ++pass) ASSERT_TRUE(h.pass(pass)) << h.error_text();
  // K = I / (2 pi eps0) / ((m/e) v^3), SI: I in A, v in m/s; K is
  // dimensionless.
  const double eps0 = 1.0 / (4.0 * M_PI * k_coulomb);
  const double q_over_m = 1.758805e11;
  const double v = std::sqrt(2.0 * q_over_m * energy);
  const double K = std::abs(current) * 1.0e-3 / (2.0 * M_PI * eps0) * q_over_m / (v * v * v);
  const double expected = envelope(K, length - 1.0);
  ASSERT_GT(expected - a0, 0.05);  // a visible spread
  const std::span<const int> ends2(h.ray_start_data.last_point);
  const double a = BEAM_RADIUS(length - 1.0, h.ray_start_data, 1.0, rays, ends2, 1);
  EXPECT_NEAR((a - a0) / (expected - a0), 1.0, 0.05) << a << " " << expected;
}

TEST(SpaceChargePasses, RaysTracedSideBySideInTheSpaceChargeFieldGiveTheSameBytes) {
  std::array<std::vector<double>, 2> points;
  const int before = omp_get_max_threads();
  for (int run = 0; run < 2; ++run) {
    omp_set_num_threads(run == 0 ? 1 : 8);
    DriftHarness h;
    ASSERT_TRUE(h.pass(0, true)) << h.error_text();
    ASSERT_TRUE(h.pass(1, true)) << h.error_text();
    points[static_cast<std::size_t>(run)] = h.ray_start_data.points;
  }
  omp_set_num_threads(before);
  ASSERT_EQ(points[0].size(), points[1].size());
  EXPECT_EQ(std::memcmp(points[0].data(), points[1].data(), points[0].size() * sizeof(double)), 0);
}

}  // namespace
}  // namespace tyx::rays3d_testing
