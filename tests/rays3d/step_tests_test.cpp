// The step tests against closed forms: a straight ray through flat
// segments (hit point, common edge, the later of two surfaces), crossings of
// planes on a parabolic path (axis planes exactly at d, the n-th crossing),
// and the first-step rule for rays that start on a surface.
#include "rays3d/step_tests.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry3d/step_segment_hit.hpp"
#include "tests/rays3d/closed_form_fields.hpp"
#include "tests/support/recording_ui.hpp"

namespace tyx {
namespace {

using rays_testing::UniformFields;

// A segment of the table: corners c1, c2, c3 (and c4 = c1 + c3 - c2 for a
// parallelogram) with its centre, radius, normal and projection axes.
void put_segment(SegmentTable& table, int j, int type, const Vec3& c1, const Vec3& c2, const Vec3& c3) {
  SegmentRecord& s = table[j];
  s(seg::type_code) = type;
  s.set_vec(seg::corner1, c1);
  s.set_vec(seg::corner2, c2);
  s.set_vec(seg::corner3, c3);
  const bool parallelogram = type == segment_type::flat_rectangle;
  const Vec3 centre = parallelogram ? 0.5 * (c1 + c3) : (1.0 / 3.0) * (c1 + c2 + c3);
  s.set_vec(seg::centre, centre);
  double r = std::max({norm(c1 - centre), norm(c2 - centre), norm(c3 - centre)});
  if (parallelogram) r = std::max(r, norm(c1 + c3 - c2 - centre));
  s(seg::radius) = r;
  const Vec3 n = unit(cross(c1 - c2, c3 - c2));
  s.set_vec(seg::normal, n);
  // The two coordinates other than the normal's largest.
  int big = 0;
  for (int i = 1; i < 3; ++i)
    if (std::fabs(n[i]) > std::fabs(n[big])) big = i;
  const std::array<std::array<int, 2>, 3> axes{{{2, 3}, {1, 3}, {1, 2}}};
  s(seg::projection_axis1) = axes[static_cast<std::size_t>(big)][0];
  s(seg::projection_axis2) = axes[static_cast<std::size_t>(big)][1];
}

// A point of a ray at time t (ms) moving as p0 + v t + a t^2 / 2 (mm, m/s,
// (m/s)/ms).
RayPoint moving_point(const Vec3& p0, const Vec3& v, const Vec3& a, double t) {
  const Vec3 p = p0 + t * v + (0.5 * t * t) * a;
  const Vec3 u = v + t * a;
  return {p.x, p.y, p.z, u.x, u.y, u.z, 100.0, 0.0, std::hypot(p.x, p.y), t};
}

struct StepTestFixture {
  StepTestFixture() : fields(Vec3{}) {
    for (int k = 1; k <= 7; ++k) {
      limits.limit(k, 1) = -1.0e20;
      limits.limit(k, 2) = 1.0e20;
    }
    pass.ray_currents(2, 1) = -0.1;
  }

  StepTestContext context() {
    StepTestContext c{.session = session,
                      .frame = frame,
                      .fields = fields,
                      .segments = *segments,
                      .reflection = reflection,
                      .limits = limits,
                      .test_planes = planes,
                      .pass = pass,
                      .store = store,
                      .tables = *tables,
                      .pass_state = pass_state};
    c.segment_count = segment_count;
    c.crossing_test = 1;
    c.final_time = 1.0e10;
    c.cathode_set = 1;  // no first-step energy checks here
    c.reference_length = 10.0;
    return c;
  }

  // Steps the ray along its path from t = 0 by dt until the tests stop it
  // or `steps` are done; returns the last result.
  StepTestResult run(const Vec3& p0, const Vec3& v, const Vec3& a, double dt, int steps) {
    StepTestContext c = context();
    state.recent_points.fill(moving_point(p0, v, a, 0.0));
    StepTestResult r;
    for (int n = 1; n <= steps; ++n) {
      state.step_number = n;
      const RayPoint start = moving_point(p0, v, a, (n - 1) * dt);
      RayPoint end = moving_point(p0, v, a, n * dt);
      std::rotate(state.recent_points.begin(), state.recent_points.begin() + 1, state.recent_points.end());
      state.recent_points.back() = end;
      r = TESTS(c, state, TestedRay{.ray = 1}, start, end);
      last_end = end;
      if (r.ray_alive == 0) break;
    }
    return r;
  }

  void add_plane(double a, double b, double c, double d, double counter_start = -0.1) {
    const int k = ++planes.test_plane_count;
    planes.test_planes(1, k) = a;
    planes.test_planes(2, k) = b;
    planes.test_planes(3, k) = c;
    planes.test_planes(4, k) = d;
    planes.test_planes(15, k) = counter_start;
    state.crossing_count[static_cast<std::size_t>(k - 1)] = counter_start;
  }

  testing::RecordingUserInterface ui;
  Session session{ui};
  WindowlessTracerFrame frame;
  UniformFields fields;
  std::unique_ptr<SegmentTable> segments = std::make_unique<SegmentTable>();
  int segment_count = 0;
  ReflectionSymmetry reflection;
  RayLimits limits;
  TestPlaneOptions planes;
  RayPassState pass;
  RayStartData store;
  std::unique_ptr<PassTables> tables = std::make_unique<PassTables>();
  StepTestPassState pass_state;
  StepTestState state;
  RayPoint last_end{};
};

TEST(ElectrodeHits, RayStopsAtTheAnalyticHitPointOfAFlatSegment) {
  StepTestFixture f;
  put_segment(*f.segments, 1, segment_type::flat_rectangle, {-1, -1, 5}, {1, -1, 5}, {1, 1, 5});
  f.segment_count = 1;
  f.state.crossings_left = 1;
  // Straight at 2 mm per step from (0.2, 0.3, 0), along (0.02, 0.01, 1).
  const Vec3 v{20.0, 10.0, 1000.0};
  const StepTestResult r = f.run({0.2, 0.3, 0.0}, v, {}, 0.0021, 10);
  EXPECT_EQ(r.ray_alive, 0);
  EXPECT_EQ(r.stop_reason, 1);
  EXPECT_EQ(r.electrode_hit, 1);
  // The bisection on the interpolated path ends within about 2^-27 of the
  // step (2.1 mm) of the plane.
  EXPECT_NEAR(f.last_end[0], 0.2 + 0.02 * 5, 1e-9);
  EXPECT_NEAR(f.last_end[1], 0.3 + 0.01 * 5, 1e-9);
  EXPECT_NEAR(f.last_end[2], 5.0, 5e-8);
  EXPECT_NEAR(f.last_end[ray_value::t], 0.005, 5e-11);
  EXPECT_NEAR(f.tables->hit_points(3, 1), f.last_end[2], 1e-15);
  EXPECT_NEAR(std::fabs(r.hit_normal.z), 1.0, 1e-15);
}

TEST(ElectrodeHits, MirrorImageOfTheStepHitsTheMirroredElectrode) {
  StepTestFixture f;
  // Only the half z > 0 is in the table; z = 0 is a plane of reflection.
  put_segment(*f.segments, 1, segment_type::flat_rectangle, {-1, -1, 5}, {1, -1, 5}, {1, 1, 5});
  f.segment_count = 1;
  f.reflection.set_plane(2, 1);
  f.state.crossings_left = 1;
  f.run({0.2, 0.3, 0.0}, {20.0, 10.0, -1000.0}, {}, 0.0021, 10);
  EXPECT_NEAR(f.last_end[2], -5.0, 5e-8);
  EXPECT_NEAR(f.last_end[0], 0.3, 1e-9);
}

TEST(ElectrodeHits, CommonEdgeOfTwoSegmentsIsOneHit) {
  StepTestFixture f;
  // Two triangles of the square z = 5 sharing the diagonal x = y.
  put_segment(*f.segments, 1, segment_type::flat_triangle, {-1, -1, 5}, {1, -1, 5}, {1, 1, 5});
  put_segment(*f.segments, 2, segment_type::flat_triangle, {1, 1, 5}, {-1, 1, 5}, {-1, -1, 5});
  f.segment_count = 2;
  // Y 2: the ray stops at its second crossing; crossing the edge once
  // leaves one crossing.
  f.state.crossings_left = 2;
  const StepTestResult r = f.run({0.25, 0.25, 0.0}, {0.0, 0.0, 1000.0}, {}, 0.002, 5);
  EXPECT_EQ(r.ray_alive, 1);
  EXPECT_EQ(f.state.crossings_left, 1);
}

TEST(ElectrodeHits, SecondCrossingStopsAtTheLaterSurfaceOfAStep) {
  StepTestFixture f;
  put_segment(*f.segments, 1, segment_type::flat_rectangle, {-1, -1, 5}, {1, -1, 5}, {1, 1, 5});
  put_segment(*f.segments, 2, segment_type::flat_rectangle, {-1, -1, 5.5}, {1, -1, 5.5}, {1, 1, 5.5});
  f.segment_count = 2;
  f.state.crossings_left = 2;
  // One step of 2 mm crosses both z = 5 and z = 5.5.
  const StepTestResult r = f.run({0.1, 0.0, 0.0}, {0.0, 0.0, 1000.0}, {}, 0.002, 5);
  EXPECT_EQ(r.ray_alive, 0);
  EXPECT_NEAR(f.last_end[2], 5.5, 5e-8);
}

TEST(ElectrodeHits, HitsAtTheVeryStartOfAFirstStepAreNotTaken) {
  // Fractions below 1e-4 of a first step are not seen, below 1e-3 not taken.
  SegmentCorners square;
  square.corner_count = 4;
  square.corner = {Vec3{-1, -1, 0}, Vec3{1, -1, 0}, Vec3{1, 1, 0}, Vec3{}};
  const Vec3 n{0, 0, 1};
  EXPECT_EQ(HIT_SEGMENT(square, n, 1e-4, 0.0, 1, 2, {0, 0, -5e-5}, {0, 0, 1}, 1).hit, 0);
  EXPECT_EQ(HIT_SEGMENT(square, n, 1e-4, 0.0, 1, 2, {0, 0, -5e-5}, {0, 0, 1}, 2).hit, 1);

  StepTestFixture f;
  put_segment(*f.segments, 1, segment_type::flat_rectangle, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0});
  f.segment_count = 1;
  f.state.crossings_left = 1;
  // The first step starts 5e-4 of its length behind the surface.
  const StepTestResult r = f.run({0.0, 0.0, -0.001}, {0.0, 0.0, 1000.0}, {}, 0.002, 3);
  EXPECT_EQ(r.ray_alive, 1);
  EXPECT_EQ(f.state.crossings_left, 1);
}

TEST(TestPlanes, CrossingOfAnAxisPlaneIsExactlyAtD) {
  StepTestFixture f;
  f.add_plane(1.0, 0.0, 0.0, 3.3);
  f.add_plane(0.0, 0.0, 1.0, 7.7);
  // A parabolic path: x and z grow, accelerated along x.
  const Vec3 p0{0.0, 1.0, 0.0};
  const Vec3 v{500.0, 0.0, 1500.0};
  const Vec3 a{2.0e5, 0.0, 0.0};
  f.run(p0, v, a, 0.001, 10);
  EXPECT_EQ(f.planes.test_planes(5, 1), 3.3);
  EXPECT_EQ(f.planes.test_planes(7, 2), 7.7);
  // The time of the crossing of z = 7.7 (uniform motion along z).
  EXPECT_NEAR(f.planes.test_planes(14, 2), 7.7 / 1500.0, 1e-12);
  const double tc = 7.7 / 1500.0;
  EXPECT_NEAR(f.planes.test_planes(5, 2), 500.0 * tc + 1.0e5 * tc * tc, 1e-9);
  EXPECT_NEAR(f.planes.test_planes(8, 2), 500.0 + 2.0e5 * tc, 1e-7);
}

TEST(TestPlanes, MultipleCrossingOptionRecordsOnlyTheNthCrossing) {
  StepTestFixture f;
  // A path that oscillates across z = 0: z = sin(w t) with period 0.02 ms,
  // approximated per step as a parabola through the exact points is not
  // needed: the crossing times of z(t) = 0.5 sin(2 pi t / 0.02) are 0.01 k.
  f.add_plane(0.0, 0.0, 1.0, 0.0, 0.1 - 3);
  StepTestContext c = f.context();
  const double w = 2.0 * M_PI / 0.02;
  auto point = [&](double t) {
    const double z = 0.5 * std::sin(w * t + 0.3);
    return RayPoint{t * 1000.0, 0.0, z, 1000.0, 0.0, 0.5 * w * std::cos(w * t + 0.3), 100.0, 0.0, t * 1000.0, t};
  };
  f.state.recent_points.fill(point(0.0));
  const double dt = 0.0005;
  std::vector<double> recorded_times;
  for (int n = 1; n <= 100; ++n) {
    f.state.step_number = n;
    const RayPoint start = point((n - 1) * dt);
    RayPoint end = point(n * dt);
    std::rotate(f.state.recent_points.begin(), f.state.recent_points.begin() + 1, f.state.recent_points.end());
    f.state.recent_points.back() = end;
    TESTS(c, f.state, TestedRay{.ray = 1}, start, end);
    recorded_times.push_back(f.planes.test_planes(14, 1));
  }
  // Crossings at w t + 0.3 = k pi: t_k = (k pi - 0.3) / w; the third is k = 3.
  const double t3 = (3.0 * M_PI - 0.3) / w;
  EXPECT_NEAR(f.planes.test_planes(14, 1), t3, 1e-9);
  EXPECT_NEAR(f.planes.test_planes(7, 1), 0.0, 1e-12);
  // Nothing was recorded before the third crossing.
  const int before = static_cast<int>(t3 / dt) - 1;
  EXPECT_EQ(recorded_times[static_cast<std::size_t>(before)], 0.0);
}

TEST(TestPlanes, StoppingPlaneStopsTheRayWithTimeDependentVoltages) {
  StepTestFixture f;
  f.add_plane(0.0, 0.0, 1.0, 4.0);
  f.planes.stop_at_plane = 1;
  f.planes.stop_plane = 1;
  StepTestContext c = f.context();
  c.evaluate_potential = false;  // oscillating voltages
  f.state.recent_points.fill(moving_point({}, {0, 0, 1000}, {}, 0.0));
  RayPoint end{};
  StepTestResult r;
  for (int n = 1; n <= 10 && r.ray_alive == 1; ++n) {
    f.state.step_number = n;
    const RayPoint start = moving_point({}, {0, 0, 1000}, {}, (n - 1) * 0.001);
    end = moving_point({}, {0, 0, 1000}, {}, n * 0.001);
    std::rotate(f.state.recent_points.begin(), f.state.recent_points.begin() + 1, f.state.recent_points.end());
    f.state.recent_points.back() = end;
    r = TESTS(c, f.state, TestedRay{.ray = 1}, start, end);
  }
  EXPECT_EQ(r.ray_alive, 0);
  EXPECT_EQ(r.stop_reason, 7);
  EXPECT_EQ(end[2], 4.0);
  EXPECT_NEAR(end[ray_value::t], 0.004, 1e-15);
}

TEST(TestPlanes, StepStartingOnAPlaneRecordsItsStartExceptOnTheFirstStep) {
  StepTestFixture f;
  f.add_plane(0.0, 0.0, 1.0, 0.0);
  f.add_plane(0.0, 0.0, 1.0, 2.0);
  // Starts on z = 0 and reaches z = 2 exactly at the end of step 2.
  f.run({0.0, 0.0, 0.0}, {0.0, 0.0, 1000.0}, {}, 0.001, 4);
  EXPECT_EQ(f.state.crossing_count[0], -0.1);  // z = 0 at the first step start: not a crossing
  EXPECT_EQ(f.planes.test_planes(7, 2), 2.0);
  EXPECT_NEAR(f.planes.test_planes(14, 2), 0.002, 1e-15);
}

TEST(RayLimits, QuantityBeyondItsLimitStopsTheRayAndNamesIt) {
  StepTestFixture f;
  f.limits.limit(3, 2) = 3.5;
  const StepTestResult r = f.run({}, {0, 0, 1000}, {}, 0.001, 10);
  EXPECT_EQ(r.ray_alive, 0);
  EXPECT_EQ(r.stop_reason, 3);
  EXPECT_EQ(r.limit_label, "     z");
  EXPECT_NEAR(f.last_end[2], 4.0, 1e-12);
}

TEST(PointStore, OneRayStoresAtMost500Points) {
  StepTestFixture f;
  f.store.add_point({});  // the start point
  f.run({}, {0, 0, 1000}, {}, 0.001, 600);
  EXPECT_EQ(f.store.point_count(), 500);
  EXPECT_EQ(f.pass.store_points, 0);
}

TEST(Interpolation, ExtraPointsInsideAStepLieOnTheCubicPath) {
  RecentPoints recent{};
  auto x_of = [](double t) { return 1.0 + 2.0 * t - t * t + 0.5 * t * t * t; };
  for (int i = 0; i < 5; ++i) {
    const double t = 0.1 * i;
    recent[static_cast<std::size_t>(i)] = RayPoint{x_of(t), 0, 0, 0, 0, 0, 0, 0, 0, t};
  }
  std::array<RayPoint, 3> out{};
  EXTRAPTS(3, recent, 10, -1, out, 1);
  for (int i = 1; i <= 3; ++i) {
    const double t = 0.2 + 0.1 * i / 4.0;
    EXPECT_NEAR(out[static_cast<std::size_t>(i - 1)][ray_value::t], t, 1e-15);
    EXPECT_NEAR(out[static_cast<std::size_t>(i - 1)][0], x_of(t), 1e-12);
  }
}

}  // namespace
}  // namespace tyx
