// The guard of a batch run on rays that never end, fed with rays of closed
// form: a straight flight far from the electrodes with nothing to end it is
// judged to fly away once it is four sizes of the electrodes from their
// centre; with a limit of the rays or a stopping plane within a million of
// its steps it is traced on; a ray pushed by a force that does not fall off
// is never judged to fly away, and is stopped at five million steps.
#include "rays3d/endless_ray_guard.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tyx {
namespace {

// Electrodes 10 mm across in x and z about (0, 0, 5) mm: size 14.142 mm.
SpaceBox electrodes() {
  SpaceBox box;
  box.take(-5.0, 0.0, 0.0);
  box.take(5.0, 0.0, 10.0);
  return box;
}

// A ray from (1, 0, 0) mm along z in steps of 0.001 mm and 1e-9 ms
// (1e6 m/s), for `steps` steps or until the guard stops it; the verdict and
// the steps taken. With `acceleration` (mm/ms^2) the speed grows at that
// rate (a uniform field): the same step time, longer steps.
struct Flight {
  EndlessRay verdict = EndlessRay::none;
  long long steps = 0;
};
Flight fly(EndlessRayGuard& guard, const RayEnds& ends, long long steps, double acceleration = 0.0) {
  const double dt = 1.0e-9, v0 = 1.0e6;
  guard.start(electrodes(), ends, {1.0, 0.0, 0.0}, 0.0, 0);
  double z = 0.0;
  for (long long n = 1; n <= steps; ++n) {
    const double t = dt * static_cast<double>(n);
    const double v = v0 + acceleration * t;
    const double z_next = v0 * t + 0.5 * acceleration * t * t;
    guard.step({1.0, 0.0, z_next}, {0.0, 0.0, v}, z_next - z, t, 0.0, 0.0);
    z = z_next;
    const EndlessRay kind = guard.verdict(n);
    if (kind != EndlessRay::none) return {kind, n};
  }
  return {EndlessRay::none, steps};
}

RayEnds far_ends() {
  RayEnds ends;
  ends.final_time = 1.0e10;
  ends.longest_step = 0.001;  // mm: a million of them reach 1000 mm
  return ends;
}

TEST(EndlessRayGuard, AStraightFlightIsStoppedOnlyWithNoEndWithinAMillionSteps) {
  struct Case {
    const char* name;
    void (*ends)(RayEnds&);
    EndlessRay verdict;  // after the flight to z = 950 mm
  };
  const Case cases[] = {
      {"nothing to end it", [](RayEnds&) {}, EndlessRay::flying_away},
      {"a z limit at 960 mm", [](RayEnds& e) { e.position_high[2] = 960.0; }, EndlessRay::none},
      {"a stopping plane z = 970 mm", [](RayEnds& e) { e.stop_planes.push_back({0.0, 0.0, 2.0, 1940.0}); },
       EndlessRay::none},
      {"a final time 9.9e-4 ms off", [](RayEnds& e) { e.final_time = 9.9e-4; }, EndlessRay::none},
      {"a vz limit at 1.5e6 m/s", [](RayEnds& e) { e.velocity_high[2] = 1.5e6; }, EndlessRay::flying_away},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RayEnds ends = far_ends();
    c.ends(ends);
    EndlessRayGuard guard;
    const Flight f = fly(guard, ends, 950000);
    EXPECT_EQ(f.verdict, c.verdict);
    if (c.verdict != EndlessRay::flying_away) continue;
    // Judged at the third mark of its distance from the centre, four sizes
    // of the electrodes, doubled from 14.142 mm twice (to a step).
    const double size = std::sqrt(200.0);
    EXPECT_NEAR(guard.electrode_size(), size, 1e-12);
    EXPECT_GE(guard.distance(), 4.0 * size);
    EXPECT_LT(guard.distance(), 4.0 * size + 0.01);
    EXPECT_NEAR(static_cast<double>(f.steps), 1000.0 * (5.0 + std::sqrt(guard.distance() * guard.distance() - 1.0)),
                1.0);
    EXPECT_NEAR(guard.reach(), 1000.0, 1e-6);
    const std::string text = endless_ray_text(f.verdict, 2, f.steps, guard);
    EXPECT_EQ(text.substr(0, text.find('\n')), "Ray number    2 has flown 5.657E+01 mm from the centre of the");
  }
}

// A uniform field that does not fall off pushes the ray ever faster: the
// change of its velocity grows from doubling to doubling of its distance,
// so it is never judged to fly away; it is neither held nor creeping (its
// system grows with it), and the guard stops it at five million steps,
// naming them.
TEST(EndlessRayGuard, ARayPushedByAUniformFieldIsStoppedAtFiveMillionSteps) {
  EndlessRayGuard guard;
  const long long most = EndlessRayGuard::most_steps;
  // The speed doubles over the flight.
  const Flight f = fly(guard, far_ends(), most, 1.0e6 / (1.0e-9 * static_cast<double>(most)));
  EXPECT_EQ(f.verdict, EndlessRay::steps);
  EXPECT_EQ(f.steps, most);
  EXPECT_EQ(endless_ray_text(EndlessRay::steps, 3, most, guard).substr(0, 60),
            "Ray number    3 has taken 5000000 steps without reaching its");
}

}  // namespace
}  // namespace tyx
