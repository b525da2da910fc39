// A pulsed beam traced again in the tubes of its first pass: a ray leaves
// its own tubes out, so a lone ray's second pass is its first one again to
// the last bit, while a ray beside another feels the other's tubes.
#include <gtest/gtest.h>

#include <cmath>

#include "run_driver_harness.hpp"

namespace tyx::run3d_testing {
namespace {

// The plates fixture (lower plate z = 0 at 100 V, upper z = 5 at 0 V) with
// the charge matrix kept and a pulsed set of `rays` (1 mA each, 100 eV
// along z from z = 1) with the pulse length `pulse` (ms); tubes without
// recalculation of the surface charges (D), then, with `repeat`, the set
// traced once more in the tubes of the first pass.
std::string pulsed_run(const std::vector<std::string>& rays, const std::string& pulse, bool repeat) {
  std::string text = fixture_text("plates_rays.dat");
  const std::size_t seg = text.find("1e-07               0.001");
  text[seg + 17] = 'x';
  std::vector<std::string> set{"Pet of single rays", pulse + "      pulse length (ms)"};
  set.insert(set.end(), rays.begin(), rays.end());
  set.push_back("last of this set of rays");
  set.push_back("D     calculate space-charges in tubes, surface charges kept");
  set.push_back("0.4          diameter of space-charge tubes");
  if (repeat) set.insert(set.end(), {"rep   the set again", "1      current factor"});
  set.push_back("finish of space-charge iterations");
  return edited(text, {{"0 0 1 40", {"0 0 1 4       a,b,c,d of test plane defined by a*x+b*y+c*z=d"}},
                       {"set of single rays:", set, 3},
                       {"n     calculate space-charges?", {}, 2}});
}

// Where ray 1 crossed the test plane z = 4 (x, mm) and how long it took
// (ms, from its start in the pulse).
struct RayEnd {
  double x = 0.0;
  double duration = 0.0;
};
RayEnd ray_end(const Run3DState& state) {
  return {state.pass.final_ray_values(1, 1), state.pass.final_ray_values(7, 1) - state.pass.pulse_offsets(1)};
}

// A lone ray flies along the axis of its own tubes: were they felt (a pulse
// ten times the flight, so that all of them are inside its time window),
// their axial field would change its time of flight (by about 3e-3 of it)
// though not its path. Beside another ray it is pushed away from that ray's
// tubes; the pulse is then a sixth of the flight, so that the rays' random
// start times in it always leave some of the other ray's tubes in the window.
TEST(PulsedSpaceCharge, RayLeavesItsOwnTubesOutAndFeelsTheOthers) {
  const std::string lone = "0.5 0.5 1 0 0 1 100 1";
  const std::string beside = "2.5 0.5 1 0 0 1 100 1";
  struct Case {
    std::vector<std::string> rays;
    std::string pulse;
    bool felt;
  };
  for (const Case& c : {Case{{lone}, "1e-5", false}, Case{{lone, beside}, "1e-7", true}}) {
    WorkingDirectory dir;
    RunDriverSession run(true);
    run.state->ray_tracer = nullptr;
    ASSERT_TRUE(run.run_text("plates.dat", pulsed_run(c.rays, c.pulse, false))) << run.error_text();
    EXPECT_EQ(run.state->pass.pass_count, 1);
    const RayEnd first = ray_end(*run.state);
    ASSERT_NEAR(run.state->pass.final_ray_values(3, 1), 4.0, 1e-6);  // the ray crossed the plane
    // From 100 eV at z = 1 to 40 eV at z = 4 against the plates' 20 V/mm.
    const double e_over_m = 1.758805e11;
    const double flight = (std::sqrt(2.0 * e_over_m * 100.0) - std::sqrt(2.0 * e_over_m * 40.0)) / (e_over_m * 20.0e3);
    EXPECT_NEAR(first.duration / (flight * 1.0e3), 1.0, 0.005);
    ASSERT_TRUE(run.run_text("plates.dat", pulsed_run(c.rays, c.pulse, true))) << run.error_text();
    EXPECT_EQ(run.state->pass.pass_count, 2);
    EXPECT_GT(run.state->space_charge.run.tube_count, 3);
    const RayEnd second = ray_end(*run.state);
    const double dt = std::abs(second.duration / first.duration - 1.0);
    const double dx = second.x - first.x;
    if (c.felt) {
      EXPECT_LT(dx, -1.0e-6) << "pushed away from the ray at x = 2.5";
    } else {
      EXPECT_LT(dt, 1.0e-9) << "time of flight " << first.duration << " -> " << second.duration;
      EXPECT_NEAR(dx, 0.0, 1.0e-12);
    }
  }
}

}  // namespace
}  // namespace tyx::run3d_testing
