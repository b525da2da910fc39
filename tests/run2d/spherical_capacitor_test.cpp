// The r-z spherical capacitor of spherical_capacitor_rz_384.dat: spheres of
// 7.5 mm at 5/3 V and 12.5 mm at 3/5 V (a 1/R potential between them, zero
// at infinity), modelled as quarter circles mirrored in z = 0. A 1 eV
// electron from r = 1e-6, z = 10 mm at 0.05 rad to r moves on a Kepler
// ellipse about the centre and crosses the axis on the far side at
// z = -9.9501434612 mm (relativistic; the non-relativistic closed form is
// -9.9501661337 mm). A tighter field inaccuracy must never put it farther
// from that: the crossings at 1e-7 are held against those at 1e-6, with
// the file's subdivision raised to 768 and 1500 segment images.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "tests/run2d/run2d_harness.hpp"

namespace tyx::run2d_testing {
namespace {

constexpr double reference_crossing = -9.9501434612;

// The case with n segment images (n / 4 a sphere) at the field inaccuracy e.
std::string capacitor(int images, const std::string& e) {
  const std::string subdivision = std::to_string(images / 4) + " 1  number of subdivisions";
  std::string text = fixture_text("spherical_capacitor_rz_384.dat");
  text = replaced(text, "96 1  number of subdivisions", subdivision);
  text = replaced(text, "96 1  number of subdivisions", subdivision);
  return replaced(text, "1e-07 1e-07 fractional", "1e-07 " + e + " fractional");
}

// The crossing's relative error of a run of MAINPR on the text.
double crossing_error(int images, const std::string& e) {
  Run2D run;
  run.trace_rays();
  EXPECT_TRUE(run.run(capacitor(images, e))) << run.error();
  const run2d::RunLoop2D& loop = *run.state.run_loop;
  EXPECT_EQ(loop.rays.ray_count, 1);
  EXPECT_NEAR(loop.rays.focus_plane_record(1, 1), 0.0, 1e-12);
  return loop.rays.focus_plane_record(2, 1) / reference_crossing - 1.0;
}

TEST(SphericalCapacitor2D, TheTighterFieldInaccuracyCrossesNearerTheClosedForm) {
  for (const int images : {768, 1500}) {
    const double at_1e6 = crossing_error(images, "1e-06");
    const double at_1e7 = crossing_error(images, "1e-07");
    EXPECT_LE(std::fabs(at_1e7), std::fabs(at_1e6)) << images;
    EXPECT_LT(std::fabs(at_1e7), 1.5e-6) << images;
  }
}

// The same through the batch program, which reads the data builder's
// working copy of the file: the voltage 5/3 V, entered to full precision,
// must reach the fields as it was entered (six digits, 1.66667 V, put the
// crossing 7.2e-6 short at 768 images).
TEST(SphericalCapacitor2D, TheBatchRunCrossesAsTheDataFileSays) {
  std::string text = capacitor(768, "1e-07");
  text = replaced(text, "p         n/p/m/a for nearlyzero", "n         n/p/m/a for nearlyzero");
  text = replaced(text, "p    'n/p/m/a'", "n    'n/p/m/a'");
  const ProgramRun2D run("cap.dat", text, {}, {}, "cap.ray");
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string& out = run.out;
  double r = 1.0, z = 0.0;
  ASSERT_TRUE(batch_record_at_test_plane(out, r, z)) << out;
  EXPECT_NEAR(r, 0.0, 1e-6);
  EXPECT_LT(std::fabs(z / reference_crossing - 1.0), 1.5e-6) << out;
}

}  // namespace
}  // namespace tyx::run2d_testing
