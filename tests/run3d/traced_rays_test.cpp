// Rays traced by the program's own tracer through the charges of the
// program's own solution: the concentric spheres of the example, whose
// field between them is V(r) = 100 (20/r - 1) V, focus an electron started
// on the circular-orbit energy at an angle to the tangent onto the far axis
// where the Kepler orbit says.
#include <omp.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "run_driver_harness.hpp"

namespace tyx::run3d_testing {
namespace {

// The example with one electron in the plane z = 0, started at (r0, 0, 0)
// at the angle alpha to the tangent, and the test plane y = 0, whose first
// crossing after the start is on the far side.
std::string spheres_with_rays(double r0, const std::vector<double>& alphas, double energy, double final_time) {
  std::string text = example_text("sphere_in_sphere.dat");
  const std::string none = "no ray information\n";
  const std::size_t at = text.find(none);
  if (at == std::string::npos) return {};
  std::string rays;
  for (const double alpha : alphas) {
    char line[120];
    std::snprintf(line, sizeof line, "%.12g 0 0 %.12g %.12g 0 %.12g 0.001     x,y,z,vx,vy,vz,eV,I\n", r0,
                  std::sin(alpha), std::cos(alpha), energy);
    rays += line;
  }
  const std::string section =
      "start of ray information \n"
      "d      direct (d), or mesh (m) method and mesh spacing\n"
      "p    'n/p/m/a' for 'nearlyzero/partial/most/all' printing level, rho/radius\n"
      "-25 25    minimum and maximum x(mm) of screen 2D fields of view\n"
      "-25 25    minimum and maximum y\n"
      "-25 25    minimum and maximum z \n"
      "0 0     minimum and maximum x(mm) of rays\n"
      "0 0     minimum and maximum y\n"
      "0 0     minimum and maximum z\n"
      "0 0    minimum and maximum vx(m/s) of rays\n"
      "0 0    minimum and maximum vy\n"
      "0 0    minimum and maximum vz\n"
      "+ y   direction of time, stop when ray first hits an electrode\n" +
      fio::write("(1P,E12.4)", final_time) +
      "   final time (ms) \n"
      "0.5           0           =max step length,interp pts\n"
      "1e-7 1e-5  fractional inaccuracies for (1) ray tracing and (2) potentials and fields\n"
      "1             nr test planes,mult cross,iter foc,phase spc,scatt,quant,stp_tst\n"
      "0 1 0 0      a,b,c,d of test plane defined by a*x+b*y+c*z=d\n"
      "el       'el' for electron; or 'co' or 'va' for other particles\n"
      "k         kinetic energy (k); or total energy (t) and potential\n"
      "set of single rays:                                                     \n" +
      rays +
      "last of this set of rays\n"
      "n     calculate space-charges?\n"
      "0 0 0 0    symmetries of rays in yz,zx,xy and x=y planes\n";
  text.replace(at, none.size(), section);
  return text;
}

TEST(TracedRays, ElectronBetweenConcentricSpheresCrossesTheFarAxisOnTheKeplerOrbit) {
  WorkingDirectory dir;
  const double r0 = 15.0;
  const double alpha = 0.1;
  // The circular-orbit energy at r0: e B / (2 r0) with B = 2000 V mm.
  const double energy = 2000.0 / (2.0 * r0);
  // A little over half an orbit (period 2 pi r0 / v, v = 4.84e6 m/s).
  const std::string text = spheres_with_rays(r0, {alpha}, energy, 1.5e-5);
  ASSERT_FALSE(text.empty());
  make_file("spheres.dat", text);
  RunDriverSession s(/*product_services=*/true);
  // The program's services with a clock that stands still, so that the
  // time line of every run is the same.
  struct StillClock : ProgramRunDriverServices {
    double clock_seconds() override { return 0.0; }
  };
  s.state->services = std::make_unique<StillClock>();
  s.state->ray_tracer = nullptr;  // the program's tracer
  ASSERT_TRUE(s.run("spheres.dat")) << s.error_text() << s.info_box;
  const OneBasedTable<double>& plane = s.state->test_planes.test_planes;
  const double expected = r0 / (2.0 / (std::cos(alpha) * std::cos(alpha)) - 1.0);
  // The potential of the solution at the crossing against the closed form
  // gives the field accuracy of the segment charges (64 and 128 triangles a
  // hemisphere: about half a percent of the 100 V). The far-axis radius of a
  // nearly circular orbit moves by about twice the relative error of the
  // force, so it must agree to a small multiple of that accuracy.
  const double r = std::hypot(plane(5, 1), plane(7, 1));
  const double V_exact = 100.0 * (20.0 / r - 1.0);
  const double field_error = std::fabs(plane(12, 1) - V_exact) / 100.0;
  EXPECT_LT(field_error, 1e-2);
  EXPECT_LT(plane(5, 1), 0.0);
  EXPECT_EQ(plane(6, 1), 0.0);
  EXPECT_NEAR(-plane(5, 1) / expected, 1.0, 2.5 * field_error) << "field error " << field_error;
  EXPECT_EQ(s.state->ray_start_data.ray_count, 1);
}

// The first test plane of the plots after a run: the points where the
// rays crossed it (each on its Kepler orbit's far-axis radius) and the
// square of the beam section in that plane, which holds them all.
TEST(TracedRays, TheFirstTestPlaneOfThePlotsHoldsTheCrossingsAndTheirSquare) {
  WorkingDirectory dir;
  const double r0 = 15.0;
  const std::vector<double> alphas{0.05, 0.1};
  make_file("spheres.dat", spheres_with_rays(r0, alphas, 2000.0 / (2.0 * r0), 1.5e-5));
  RunDriverSession s(/*product_services=*/true);
  s.state->ray_tracer = nullptr;
  ASSERT_TRUE(s.run("spheres.dat")) << s.error_text() << s.info_box;
  const TestPlaneCrossings& plane = s.state->test_plane_crossings;
  ASSERT_EQ(plane.crossing_count(), 2);
  std::array<double, 3> centre{};
  for (int p = 1; p <= 2; ++p) {
    const double alpha = alphas[static_cast<std::size_t>(p - 1)];
    const double expected = r0 / (2.0 / (std::cos(alpha) * std::cos(alpha)) - 1.0);
    EXPECT_NEAR(plane.value(p, ray_point::x) / -expected, 1.0, 0.03) << "ray " << p;
    EXPECT_EQ(plane.value(p, ray_point::y), 0.0);
    EXPECT_NEAR(plane.value(p, ray_point::z), 0.0, 1e-9);
    for (int k = 0; k < 3; ++k) centre[static_cast<std::size_t>(k)] += plane.value(p, k + 1) / 2.0;
  }
  const double spread = std::fabs(plane.value(1, ray_point::x) - plane.value(2, ray_point::x)) / 2.0;
  ASSERT_GT(spread, 0.05);
  // The square in y = 0 about the crossings' centre, of half side 1.1 times
  // the largest distance of a crossing from it.
  for (const auto& corner : plane.corners) {
    EXPECT_NEAR(corner[1], 0.0, 1e-12);
    EXPECT_NEAR(std::hypot(corner[0] - centre[0], corner[2] - centre[2]), std::sqrt(2.0) * 1.1 * spread, 1e-9);
  }
  EXPECT_EQ(s.state->output.section_ray_count, 2);
}

// Batch runs trace the rays of a pass side by side: with 1 and with 8
// threads the information box, the ray output file, the point store, the
// crossings and the ends of the rays are the same to the last bit, and the
// same as a run that traces them one after another.
TEST(TracedRays, RaysTracedSideBySideGiveTheSameResultsOnAnyNumberOfThreads) {
  WorkingDirectory dir;
  std::vector<double> alphas;
  for (int i = 0; i < 12; ++i) alphas.push_back(-0.3 + 0.05 * i);
  make_file("spheres.dat", spheres_with_rays(15.0, alphas, 2000.0 / 30.0, 1.5e-5));
  RunDriverSession s(/*product_services=*/true);
  // The program's services with a clock that stands still, so that the
  // time line of every run is the same.
  struct StillClock : ProgramRunDriverServices {
    double clock_seconds() override { return 0.0; }
  };
  s.state->services = std::make_unique<StillClock>();
  s.state->ray_tracer = nullptr;
  ASSERT_TRUE(s.run("spheres.dat")) << s.error_text();  // solves the charges; the runs below reuse them

  struct Outcome {
    std::string info_box, ray_file;
    std::vector<double> points;
    std::vector<int> last_points;
    std::vector<double> planes;
    std::vector<double> ends;
  };
  auto traced = [&](int batch, int threads) {
    omp_set_num_threads(threads);
    s.session.flags.batch_mode = batch;
    EXPECT_TRUE(s.run("spheres.dat")) << s.error_text();
    s.session.flags.batch_mode = 0;
    s.session.units.close_all();
    Outcome o{s.info_box, file_text("spheres.ray"), s.state->ray_start_data.points,
              s.state->ray_start_data.last_point, {}, {}};
    for (int k = 5; k <= 14; ++k) o.planes.push_back(s.state->test_planes.test_planes(k, 1));
    for (int n = 1; n <= 12; ++n)
      for (int v = 1; v <= 7; ++v) o.ends.push_back(s.state->pass.final_ray_values(v, n));
    return o;
  };
  const int threads_before = omp_get_max_threads();
  ::testing::internal::CaptureStderr();
  const Outcome one = traced(1, 1);
  const Outcome eight = traced(1, 8);
  ::testing::internal::GetCapturedStderr();
  const Outcome serial = traced(0, 8);
  omp_set_num_threads(threads_before);

  ASSERT_EQ(one.last_points.size(), 12u);
  EXPECT_GT(one.points.size(), 12u * 7u * 10u);
  EXPECT_EQ(one.info_box, eight.info_box);
  EXPECT_EQ(one.ray_file, eight.ray_file);
  EXPECT_EQ(one.points, eight.points);
  EXPECT_EQ(one.last_points, eight.last_points);
  EXPECT_EQ(one.planes, eight.planes);
  EXPECT_EQ(one.ends, eight.ends);
  EXPECT_EQ(serial.points, eight.points);
  EXPECT_EQ(serial.planes, eight.planes);
  EXPECT_EQ(serial.ends, eight.ends);
  // A batch run adds its note to the list of background files.
  std::string batch_box = eight.info_box;
  const std::string note =
      "You are in batch mode, so only the processed dat file name is given above,\n"
      "although other files with the same root-name have also been created.\n";
  const std::size_t at = batch_box.find(note);
  ASSERT_NE(at, std::string::npos);
  batch_box.erase(at, note.size());
  EXPECT_EQ(serial.info_box, batch_box);
}

}  // namespace
}  // namespace tyx::run3d_testing
