// The generated ray sets: the rays of disc, cylinder and rectangular beams
// (counts, positions, directions, speeds and currents against the rules of
// their rings, grids and sectors), their stops, and the two rays of a lens
// coefficient with the checks of its lines.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "rays3d/beam_sources.hpp"
#include "tests/rays3d/pass_harness.hpp"

namespace tyx::rays3d_testing {
namespace {

constexpr double pi_ = 3.141593;

// Runs a source on the harness's input; false when it stopped the run.
bool produce(PassHarness& h, void (*source)(Session&, TracerRecords&), const std::string& keyword,
             const std::string& lines) {
  // Input, keyword and ray records are set before the source is called. A test may pass the same
  // harness again, and the later rays are then read from the same table.
  h.input(lines);
  h.pass.set_keyword = keyword;
  TracerRecords r = h.records();
  try {
    // Just RunAborted is turned into false; another exception type passes through and fails the
    // test. After a stop the tests read the message from the harness.
    source(h.session, r);
  } catch (const RunAborted&) {
    return false;
  }
  return true;
}

// One ray of the source table, its fields in the order of the table's first index, 1 to 8. ray()
// fills it by position, so reordering the fields would silently mix up the values.
struct Ray {
  double x, y, z, vx, vy, vz, energy, current;
};

// n counts from 1, as the table does, so the loops over rays run from 1 to set_ray_count and
// subtract 1 to index their vectors.
Ray ray(const PassHarness& h, int n) {
  const auto& t = h.pass.ray_source_table;
  return {t(1, n), t(2, n), t(3, n), t(4, n), t(5, n), t(6, n), t(7, n), t(8, n)};
}

// Angle (degrees, 0..360) of a point about the z axis, from x.
double angle_of(double x, double y) {
  double a = std::atan2(y, x) * 180.0 / M_PI;
  // The small margin keeps a rounding error below the x axis near 0 instead of turning it into
  // almost 360, which would miss an expected 0. An angle of -120 still becomes 240.
  if (a < -1e-6) a += 360.0;
  return a;
}

// ---- round beams -------------------------------------------------------------------

// A disc of radius 2 at the origin, its axis along +z (axis point below
// it), the pupil 100 mm downstream.
std::string disc(const std::string& distribution, const std::string& counts, const std::string& axis = "0 0 -5",
                 const std::string& pupil = "0 0 100 3") {
  // The order of the lines is fixed: distribution, disc centre and radius, axis point, pupil
  // centre and radius, counts. The counts line ends with energy and current, and the axis text may
  // carry a thickness and its number of points, as in "0 0 -5 3 3".
  return distribution + "\n0 0 0 2\n" + axis + "\n" + pupil + "\n" + counts + "\n";
}

// Rings of 1, 3, 5, ... rays add up to square numbers, so 10 requested points cannot be kept:
// three rings hold 1 + 3 + 5 = 9.
TEST(RoundBeam, MiddleRingsOfTenDiscPointsBecomeNineWithTheResetNote) {
  PassHarness h;
  h.ray_options.print_level = 1;
  ASSERT_TRUE(produce(h, ROUND_BEAM, "dis", disc("m", "10 1 1.0e6 1.0"))) << h.error_text();
  ASSERT_EQ(h.pass.set_ray_count, 9);
  // Rings of 1, 3 and 5 rays at radii 0, 1 and 2 (relative 0, 0.5, 1); the
  // frame is e1 = x, e2 = y for an axis along z.
  const std::vector<std::pair<double, double>> expected{{0, 0},     {1, 240},   {1, 0},     {1, 120},   {2, 36},
                                                        {2, 108},   {2, 180},   {2, 252},   {2, 324}};
  // 1 MeV electrons: c sqrt(1 - 1/gamma^2).
  const double gamma = 1.0 + 1.0e6 * 1.602189e-19 / (9.109534e-31 * 8.98740441e16);
  // Here gamma is about 2.957 and the speed about 0.941 c. The rounded constants matter: the rays
  // are compared to 1 part in 1e12, so a more exact speed of light here would fail the test.
  const double speed = 299790000.0 * std::sqrt(1.0 - 1.0 / (gamma * gamma));
  EXPECT_NEAR(speed, 2.8213e8, 0.0001e8);
  double total = 0.0;
  for (int n = 1; n <= 9; ++n) {
    const Ray r = ray(h, n);
    const auto [radius, degrees] = expected[static_cast<std::size_t>(n - 1)];
    EXPECT_NEAR(std::hypot(r.x, r.y), radius, 1e-6) << n;
    // A point at the centre has no defined angle, so its table entry of 0 is not compared.
    if (radius > 0) {
      EXPECT_NEAR(angle_of(r.x, r.y), degrees, 1e-3) << n;
    }
    EXPECT_EQ(r.z, 0.0);
    // Aimed at the pupil centre (pupil radius 0 with one pupil point).
    const double v = std::sqrt(r.vx * r.vx + r.vy * r.vy + r.vz * r.vz);
    EXPECT_NEAR(v, speed, speed * 1e-12) << n;
    // The direction cosine of the line from (x, y, 0) to (0, 0, 100), where 1e4 is the squared
    // distance of 100. The y component follows the same rule but is not compared.
    EXPECT_NEAR(r.vx / v, -r.x / std::sqrt(r.x * r.x + r.y * r.y + 1e4), 1e-12);
    EXPECT_EQ(r.energy, 1.0e6);
    // The current is entered as a positive 1.0 and shared equally, with a negative sign for the
    // electrons.
    EXPECT_NEAR(r.current, -1.0 / 9.0, 1e-15);
    total += r.current;
  }
  EXPECT_EQ(ray(h, 1).x, 0.0);  // the single ray of ring 1 at the centre exactly
  EXPECT_NEAR(total, -1.0, 1e-14);
  EXPECT_NE(h.info_box.find("Subdivision numbers for disc and/or pupil have been reset to:    9    1"),
            std::string::npos)
      << h.info_box;
  EXPECT_NE(h.ray_output().find("number of rays (   8000)"), std::string::npos);
}

TEST(RoundBeam, RingRadiiAndEdgeAnglesOfTheDistributions) {
  struct Case {
    std::string letter;
    std::string counts;
    std::vector<double> radii;  // of the rays, relative to the disc radius 2
    std::vector<double> angles;  // of the rays off the centre, degrees from x
  };
  // The uniform radii are the middles of rings bounded at 1/3, 2/3 and 1, with the innermost ray
  // put at the centre: (1/3 + 2/3) / 2 = 0.5 and (2/3 + 1) / 2 = 2.5 / 3. Edge points begin half a
  // sector from x, 360 / 4 / 2 = 45 degrees. A count of 0 with middle rings still yields the
  // centre ray.
  const std::vector<Case> cases{
      {"u", "9 1 100 1", {0, 0.5, 0.5, 0.5, 2.5 / 3, 2.5 / 3, 2.5 / 3, 2.5 / 3, 2.5 / 3}, {}},
      {"e", "4 1 100 1", {1, 1, 1, 1}, {45, 135, 225, 315}},
      {"m", "0 1 100 1", {0}, {}},
  };
  for (const Case& c : cases) {
    PassHarness h;
    ASSERT_TRUE(produce(h, ROUND_BEAM, "dis", disc(c.letter, c.counts))) << c.letter << h.error_text();
    ASSERT_EQ(h.pass.set_ray_count, static_cast<int>(c.radii.size())) << c.letter;
    for (int n = 1; n <= h.pass.set_ray_count; ++n) {
      const Ray r = ray(h, n);
      EXPECT_NEAR(std::hypot(r.x, r.y), 2.0 * c.radii[static_cast<std::size_t>(n - 1)], 1e-6) << c.letter << n;
      // An empty list means the angles are not compared. The list is indexed by ray number, so it
      // suits only sets without a centre ray, such as the edge points.
      if (!c.angles.empty()) {
        EXPECT_NEAR(angle_of(r.x, r.y), c.angles[static_cast<std::size_t>(n - 1)], 1e-3);
      }
    }
  }
  PassHarness h;
  // Unlike the middle rings above, edge points with a count of 0 give an empty set, and this is
  // not a stop.
  ASSERT_TRUE(produce(h, ROUND_BEAM, "dis", disc("e", "0 1 100 1")));
  EXPECT_EQ(h.pass.set_ray_count, 0);
}

TEST(RoundBeam, TwoSymmetryPlanesFillTheQuarterFromY) {
  PassHarness h;
  h.pass.ray_symmetries = {1, 1, 0, 0};
  ASSERT_TRUE(produce(h, ROUND_BEAM, "dis", disc("m", "6 1 100 2.0"))) << h.error_text();
  // Triangular rings of 1, 2 and 3 rays at radii 1/3, 2/3 and 1 of the disc.
  ASSERT_EQ(h.pass.set_ray_count, 6);
  // With both symmetries the rings hold 1, 2, 3, ... rays and none lies at the centre, so the
  // radii differ from the 0, 0.5 and 1 of the full disc.
  const std::vector<double> radii{1.0 / 3, 2.0 / 3, 2.0 / 3, 1, 1, 1};
  // e1 = y, e2 = z x y = -x: the quarter from +y towards -x.
  const std::vector<double> angles{135, 112.5, 157.5, 105, 135, 165};
  double total = 0.0;
  for (int n = 1; n <= 6; ++n) {
    const Ray r = ray(h, n);
    EXPECT_NEAR(std::hypot(r.x, r.y), 2.0 * radii[static_cast<std::size_t>(n - 1)], 1e-6) << n;
    // Each ring divides the 90 degrees into equal sectors with a ray in the middle of each. Two
    // rays have sectors of 45 degrees, hence 90 + 22.5 = 112.5 and 90 + 67.5 = 157.5.
    EXPECT_NEAR(angle_of(r.x, r.y), angles[static_cast<std::size_t>(n - 1)], 1e-3) << n;
    // The entered 2.0 belongs to the full beam. The quarter carries 0.5 of it, divided among 6
    // rays; the reflections account for the rest.
    EXPECT_DOUBLE_EQ(r.current, -2.0 / (4 * 6));
    total += r.current;
  }
  EXPECT_NEAR(total, -2.0 / 4, 1e-14);
}

TEST(RoundBeam, ThicknessPointsStartFromTheDiscTowardsTheAxisPoint) {
  PassHarness h;
  ASSERT_TRUE(produce(h, ROUND_BEAM, "cyl", disc("u", "1 1 100 3.0", "0 0 -5 3 3"))) << h.error_text();
  ASSERT_EQ(h.pass.set_ray_count, 3);
  // A thickness of 3 in 3 points gives slices of 1 with a start in the middle of each. They are
  // negative because the axis point lies at z = -5.
  const double starts[3] = {-0.5, -1.5, -2.5};
  for (int n = 1; n <= 3; ++n) {
    const Ray r = ray(h, n);
    EXPECT_NEAR(r.z, starts[n - 1], 1e-12);
    EXPECT_DOUBLE_EQ(r.current, -1.0);
    EXPECT_EQ(r.vx, 0.0);
    EXPECT_GT(r.vz, 0.0);
  }
}

TEST(RoundBeam, StartingPlaneFarPupilAndZeroEnergy) {
  {
    PassHarness h;
    h.pass.axis_letter = 'z';
    h.pass.plane_position = 5.0;
    ASSERT_TRUE(produce(h, ROUND_BEAM, "dis", disc("m", "9 1 100 1"))) << h.error_text();
    for (int n = 1; n <= 9; ++n) {
      const Ray r = ray(h, n);
      EXPECT_EQ(r.z, 5.0);
      // On the line from the disc point to the pupil centre: 5 % of the way.
      const Ray r_disc = ray(h, n);
      // The plane z = 5 is 5 / 100 of the way to the pupil centre on the axis, so a disc radius of
      // 2 has shrunk to 1.9 there, and dividing by 0.95 restores it. Ray 1 is the centre, 2 to 4
      // the middle ring, the others the edge.
      EXPECT_NEAR(std::hypot(r_disc.x, r_disc.y) / 0.95, n == 1 ? 0 : n <= 4 ? 1 : 2, 1e-9);
    }
  }
  {
    PassHarness h;
    // The slopes here are at most about (2 + 1) / 1e6, yet the sideways velocity must be exactly
    // zero: towards such a far pupil the rays are made parallel.
    ASSERT_TRUE(produce(h, ROUND_BEAM, "dis", disc("m", "4 4 100 1", "0 0 -5", "0 0 1e6 1"))) << h.error_text();
    for (int n = 1; n <= h.pass.set_ray_count; ++n) {
      EXPECT_EQ(ray(h, n).vx, 0.0) << n;
      EXPECT_EQ(ray(h, n).vy, 0.0) << n;
      EXPECT_GT(ray(h, n).vz, 0.0);
    }
  }
  {
    PassHarness h;
    ASSERT_TRUE(produce(h, ROUND_BEAM, "dis", disc("m", "1 1 0 1")));
    // With zero energy the expected components are 1 / sqrt(3), not the direction to the pupil,
    // which would have vx = 0.
    EXPECT_EQ(ray(h, 1).vx, 0.57735026918962573);
    EXPECT_EQ(ray(h, 1).vz, 0.57735026918962573);
  }
}

TEST(RoundBeam, RandomPointsRepeatWithTheSameSeed) {
  PassHarness h;
  // The counts line of a random set has no pupil count: 20 rays, energy 100, current 1.
  ASSERT_TRUE(produce(h, ROUND_BEAM, "dis", disc("r        s", "20 100 1")));
  const Ray first = ray(h, 7);
  EXPECT_LE(std::hypot(first.x, first.y), 2.0);
  ASSERT_TRUE(produce(h, ROUND_BEAM, "dis", disc("r        c7", "20 100 1")));
  const Ray seven = ray(h, 7);
  // The run with seed 7 in between shows that the sequence restarts from its seed and does not
  // continue from the previous set.
  ASSERT_TRUE(produce(h, ROUND_BEAM, "dis", disc("r        s", "20 100 1")));
  EXPECT_EQ(ray(h, 7).x, first.x);
  EXPECT_EQ(ray(h, 7).vy, first.vy);
  EXPECT_NE(seven.x, first.x);
  // 65543 wraps to 7.
  ASSERT_TRUE(produce(h, ROUND_BEAM, "dis", disc("r        c65543.9", "20 100 1")));
  // 65543 - 65536 = 7, and the fraction .9 is dropped, so the rays must equal those of c7.
  EXPECT_EQ(ray(h, 7).x, seven.x);
  EXPECT_DOUBLE_EQ(ray(h, 7).current, -1.0 / 20);
}

TEST(RoundBeam, StopsOfTheSet) {
  struct Case {
    std::string lines;
    std::string first_line;
  };
  // The totals are products of the counts: 9 x 9000 = 81000 and 4 x 4 x 600 = 9600, while 1e30 is
  // reported as 2000000000. In the pupil-point case the centres differ, so the distance check
  // passes; the first of two edge points lies at 90 degrees, at (0, 2, 0), exactly on the pupil
  // point.
  const std::vector<Case> cases{
      // More than 8000 thickness points: never brought under the limit.
      {disc("u", "9 1 100 1", "0 0 -5 3 9000"), "Total number of rays is 81000"},
      // Counts that the rounding keeps at 4 and 4 over 600 thickness points.
      {disc("u", "4 4 100 1", "0 0 -5 3 600"), "Total number of rays is  9600"},
      {disc("q", "9 1 100 1"), "Disc distribution letter is not e, m, u, or r"},
      {disc("m", "2000000000 1 100 1"), "Number of rings in disc or pupil exceeds maximum, 500"},
      {disc("u", "9 1 100 1", "0 0 -5 3 1e30"), "Total number of rays is 2000000000"},
      {disc("m", "9 1 100 1", "0 0 -5", "0 0 0 1"), "Distance between disc and pupil is zero"},
      {disc("m", "9 1 100 1", "0 0 0"), "Length of \"axis\" of disc is zero."},
      // The first edge point of the disc is the pupil point.
      {disc("e", "2 1 100 1", "0 0 -5", "0 2 0 0"), "Ray    1 of the set with the keyword dis starts at its pupil point"},
      {disc("c        c", "9 1 100 1"), "The following line in the input data file has a format error:"},
  };
  for (const Case& c : cases) {
    PassHarness h;
    EXPECT_FALSE(produce(h, ROUND_BEAM, "dis", c.lines)) << c.first_line;
    EXPECT_EQ(h.first_error_line(), c.first_line);
  }
  PassHarness h;
  EXPECT_FALSE(produce(h, ROUND_BEAM, "dis", disc("q", "9 1 100 1")));
  // The counts line is among the lines listed, so for a disc the bad letter is reported after the
  // whole set has been read.
  EXPECT_NE(h.error_text().find("Last 5 data lines are:\nq\n0 0 0 2\n0 0 -5\n0 0 100 3\n9 1 100 1"), std::string::npos)
      << h.error_text();
  PassHarness parallel;
  // The single ray runs along z with vx = 0, so it has no crossing with a plane of constant x. It
  // is refused although it starts at x = 0, in the plane itself.
  parallel.pass.axis_letter = 'x';
  EXPECT_FALSE(produce(parallel, ROUND_BEAM, "dis", disc("m", "1 1 100 1")));
  EXPECT_EQ(parallel.error_text(),
            "Ray    1 of the set with the keyword dis runs parallel to\n"
            "its starting plane x = 0.00000E+00 and never reaches it.\n"
            "Search for \"beam specification...\" in the Help menu.");
}

// ---- rectangular beams -------------------------------------------------------------

std::string rectangle(const std::string& letter, const std::string& window_z = "0", const std::string& counts = "3") {
  // The lines are letter, window z, window x and y ranges, pupil z, pupil x and y ranges, then
  // energy and current. `counts` changes just the number of window x points; the other three stay
  // at 3. `window_z` may add a thickness and its points.
  return letter + "\n" + window_z + "\n-1 1 " + counts + "\n-1 1 3\n50\n-1 1 3\n-1 1 3\n500 2.0\n";
}

TEST(RectangularBeam, GridOfThreeByThreeToThreeByThree) {
  PassHarness h;
  ASSERT_TRUE(produce(h, RECTANGULAR_BEAM, "rec", rectangle("n"))) << h.error_text();
  ASSERT_EQ(h.pass.set_ray_count, 81);
  const double grid[3] = {-1, 0, 1};
  for (int n = 1; n <= 81; ++n) {
    const Ray r = ray(h, n);
    // Pupil y varies fastest, then pupil x, window y and window x. For n = 14 the window index is
    // 1, the point (-1, 0), and the pupil index 4, the point (0, 0), so vx / vz = 1 / 50.
    const int window = (n - 1) / 9, pupil = (n - 1) % 9;
    EXPECT_EQ(r.x, grid[window / 3]) << n;
    EXPECT_EQ(r.y, grid[window % 3]) << n;
    EXPECT_EQ(r.z, 0.0);
    EXPECT_DOUBLE_EQ(r.current, -2.0 / 81);
    // Aimed at its pupil point at z = 50.
    EXPECT_NEAR(r.vx / r.vz, (grid[pupil / 3] - r.x) / 50.0, 1e-12) << n;
    EXPECT_NEAR(r.vy / r.vz, (grid[pupil % 3] - r.y) / 50.0, 1e-12) << n;
  }
  EXPECT_EQ(h.pass.zero_current_set, 0);
}

TEST(RectangularBeam, XZeroSymmetryHalvesTheWindow) {
  PassHarness h;
  h.pass.ray_symmetries = {1, 0, 0, 0};
  ASSERT_TRUE(produce(h, RECTANGULAR_BEAM, "rec", rectangle("n"))) << h.error_text();
  ASSERT_EQ(h.pass.set_ray_count, 81);
  // The points stand 0.4 apart with the first half a step from x = 0. Together with their mirror
  // images they form an even grid of six from -1 to 1, with no ray doubled on the symmetry plane.
  const double xs[3] = {0.2, 0.6, 1.0};
  for (int n = 1; n <= 81; ++n) {
    EXPECT_NEAR(ray(h, n).x, xs[(n - 1) / 27], 1e-15) << n;
    // The half window still gets all 81 rays, so the mirror images make 162 to share the full
    // current.
    EXPECT_DOUBLE_EQ(ray(h, n).current, -2.0 / 162);
  }
}

TEST(RectangularBeam, ThicknessSinglePointAndFarPupil) {
  {
    PassHarness h;
    ASSERT_TRUE(produce(h, RECTANGULAR_BEAM, "rec", rectangle("n", "0 2 4", "1"))) << h.error_text();
    // One window x point, 3 window y points, 9 pupil points and 4 thickness points, 108 rays in
    // all.
    ASSERT_EQ(h.pass.set_ray_count, 1 * 3 * 9 * 4);
    // Window point (-1, -1, 0) towards pupil point (-1, -1, 50).
    for (int q = 1; q <= 4; ++q) {
      // Thickness points vary fastest, so rays 1 to 4 share one window and pupil point. A
      // thickness of 2 in 4 slices puts the starts at 0.25, 0.75, 1.25 and 1.75, here towards
      // positive z.
      EXPECT_DOUBLE_EQ(ray(h, q).z, 0.5 * q - 0.25) << q;
      EXPECT_EQ(ray(h, q).x, -1.0);
    }
  }
  {
    PassHarness h;
    // A range with a single point uses its lower end, not its middle: 2 for the range 2 to 4, and
    // -1 for -1 to 1.
    ASSERT_TRUE(produce(h, RECTANGULAR_BEAM, "rec", "n\n0\n2 4 1\n-1 1 1\n50\n-1 1 1\n-1 1 1\n500 2.0\n"));
    EXPECT_EQ(ray(h, 1).x, 2.0);
    EXPECT_EQ(ray(h, 1).y, -1.0);
  }
  {
    PassHarness h;
    ASSERT_TRUE(produce(h, RECTANGULAR_BEAM, "rec", "n\n0\n-.5 .5 2\n-.5 .5 2\n1e9\n-.5 .5 2\n-.5 .5 2\n500 2.0\n"));
    for (int n = 1; n <= 16; ++n) {
      EXPECT_EQ(ray(h, n).vx, 0.0);
      EXPECT_EQ(ray(h, n).vy, 0.0);
    }
  }
}

TEST(RectangularBeam, RandomWindowAndPupilRepeatWithASeed) {
  // In this form the counts follow the letter on a line of their own, 20 rays and then the seed,
  // and the ranges carry no numbers of points.
  const std::string lines = "r\n20 7\n0\n-1 1\n-1 1\n50\n-2 2\n-2 2\n500 2.0\n";
  PassHarness h;
  ASSERT_TRUE(produce(h, RECTANGULAR_BEAM, "rec", lines)) << h.error_text();
  ASSERT_EQ(h.pass.set_ray_count, 20);
  std::vector<double> first;
  for (int n = 1; n <= 20; ++n) {
    EXPECT_LE(std::fabs(ray(h, n).x), 1.0);
    first.push_back(ray(h, n).x);
  }
  ASSERT_TRUE(produce(h, RECTANGULAR_BEAM, "rec", lines));
  for (int n = 1; n <= 20; ++n) EXPECT_EQ(ray(h, n).x, first[static_cast<std::size_t>(n - 1)]);
  PassHarness p;
  // Here the window keeps its 2 x 2 grid while the pupil ranges have no counts. The 5 applies to
  // each window point: 4 x 5 = 20 rays.
  ASSERT_TRUE(produce(p, RECTANGULAR_BEAM, "rec", "p\n5 3\n0\n-1 1 2\n-1 1 2\n50\n-2 2\n-2 2\n500 2.0\n"));
  EXPECT_EQ(p.pass.set_ray_count, 20);
}

TEST(RectangularBeam, StopsOfTheSet) {
  struct Case {
    std::string lines;
    std::string message;
  };
  // The letter case supplies a single line, so a rectangular set must refuse a bad letter before
  // it reads on; otherwise a different message would come first.
  const std::vector<Case> cases{
      {"r\n9000 7\n0\n-1 1\n-1 1\n50\n-2 2\n-2 2\n500 2.0\n",
       "Total number of rays is  9000\nwhich is greater than the maximum allowed number  8000"},
      {"q   grid\n", "Rectangular beam distribution letter is not n, r or p\nq   grid"},
      {"n\n50\n-1 1 3\n-1 1 3\n50\n-1 1 3\n-1 1 3\n500 2.0\n",
       "Distance between window and pupil is zero or very small.\n"
       "Search for \"beam specification...\" in the Help menu."},
      {"n\nabc\n", "The following line in the input data file has a format error:\nabc"},
  };
  for (const Case& c : cases) {
    PassHarness h;
    EXPECT_FALSE(produce(h, RECTANGULAR_BEAM, "rec", c.lines)) << c.message;
    EXPECT_EQ(h.error_text(), c.message);
  }
}

// ---- lens coefficient rays -----------------------------------------------------------

TEST(LensRays, TwoRaysShiftedByTheSteps) {
  PassHarness h;
  h.pass.set_ray_count = 2;
  ASSERT_TRUE(produce(h, LENS_TRAJ, "coe", "0 0 5 0 0 2 100\n0.1 0 0 0.01 0 0 0\n2 0 0 1 0 0 0\n"))
      << h.error_text();
  EXPECT_EQ(h.pass.coefficient_set, 1);
  // Each step is raised to its order and the results are multiplied: 0.1 squared for x and 0.01
  // once for the x slope, 1e-4 in all.
  EXPECT_DOUBLE_EQ(h.pass.coefficient_divisor, 0.1 * 0.1 * 0.01);
  const Ray a = ray(h, 1), b = ray(h, 2);
  EXPECT_EQ(a.x, 0.0);
  // The entered direction (0, 0, 2) is scaled to unit length. The steps are added to this unit
  // direction, and the second ray is scaled again, hence the sqrt(1 + 0.01 * 0.01) below. Its x
  // moves by one step of 0.1 even though the order is 2.
  EXPECT_EQ(a.vz, 1.0);
  EXPECT_EQ(b.x, 0.1);
  EXPECT_NEAR(b.vx, 0.01 / std::sqrt(1.0001), 1e-15);
  EXPECT_EQ(b.current, 0.0);
  EXPECT_EQ(b.energy, 100.0);
}

TEST(LensRays, ChecksInTheirOrder) {
  struct Case {
    std::string lines;
    std::string first_line;
  };
  // Some lines break more than one rule, which fixes the order of the checks. Orders 1 and -1 add
  // up to 0 but must be reported as a negative order, and all zeros as no coefficients, not as a
  // bad combined order. In the velocity case the step of -1 cancels the z component of 1.
  const std::vector<Case> cases{
      {"0 0 5 0 0 0 100\n1 1 1 1 1 1 1\n1 0 0 0 0 0 0\n", "All 3 velocity components of ray are zero"},
      {"0 0 5 0 0 1 100\n1 1 1 1 1 1 1\n0 0 0 0 0 0 2\n", "Energy cannot be 2nd or 3rd order -ie only 1 step allowed."},
      {"0 0 5 0 0 1 100\n1 1 1 1 1 1 1\n1 -1 0 0 0 0 0\n", "Order cannot be < 0"},
      {"0 0 5 0 0 1 100\n1 1 1 1 1 1 1\n0 0 0 0 0 0 0\n", "No coefficients requested"},
      {"0 0 5 0 0 1 100\n0 1 1 1 1 1 1\n1 0 0 0 0 0 0\n", "A step length of a varied parameter is zero."},
      {"0 0 5 0 0 1 100\n1 1 1 1 1 1 1\n2 2 0 0 0 0 0\n", "The combined order cannot be < 1 nor > 3"},
      {"0 0 5 0 0 1 100\n1 1 1 0 0 -1 1\n0 0 0 0 0 1 0\n", "All 3 velocity components have become zero."},
      {"0 0 5 0 0 1 100\n1 1 1 1 1 1 x\n", "The following line in the input data file has a format error:"},
  };
  for (const Case& c : cases) {
    PassHarness h;
    EXPECT_FALSE(produce(h, LENS_TRAJ, "coe", c.lines)) << c.first_line;
    EXPECT_EQ(h.first_error_line(), c.first_line);
  }
  PassHarness h;
  // First order in energy is accepted, and 2 + 1 = 3 is still within the combined limit. The zero
  // steps belong to parameters that are not varied, so they do no harm.
  EXPECT_TRUE(produce(h, LENS_TRAJ, "coe", "0 0 5 0 0 1 100\n1 0 0 0 0 0 1\n2 0 0 0 0 0 1\n")) << h.error_text();
}

TEST(RunRandomSeeds, TruncatedTowardsZeroAndWrappedIntoSixteenBits) {
  struct Case {
    double seed;
    int expected;
  };
  // Wrapping adds or subtracts multiples of 65536: 32768 becomes -32768 and -32769 becomes 32767.
  // The 1e30 entry takes its expected value from the function itself, so the two range checks
  // below are what test it.
  for (const Case& c : std::vector<Case>{{7.9, 7}, {-7.9, -7}, {32767, 32767}, {32768, -32768}, {65543, 7},
                                         {-32769, 32767}, {-65536, 0}, {1e30, RunRandom::seed16(1e30)}}) {
    EXPECT_EQ(RunRandom::seed16(c.seed), c.expected) << c.seed;
    EXPECT_GE(RunRandom::seed16(c.seed), -32768);
    EXPECT_LE(RunRandom::seed16(c.seed), 32767);
  }
  // Two separate generators with one seed must agree draw by draw, so they share no state. The
  // values may reach 0 but not 1.
  RunRandom a, b;
  a.seed(1111);
  b.seed(1111);
  for (int i = 0; i < 100; ++i) {
    const double v = a.uniform();
    EXPECT_EQ(v, b.uniform());
    EXPECT_GE(v, 0.0);
    EXPECT_LT(v, 1.0);
  }
}

}  // namespace
}  // namespace tyx::rays3d_testing

namespace tyx::rays3d_testing {
namespace {

// Rays 1 and 2 at the first test plane: ray 2 is 0.1 mm further out in x
// and leaves at a slope of 0.02 in x.
void two_crossings(RayPassState& p) {
  const std::array<double, 7> one{0, 0, 9, 0, 0, 1e6, 1e-3}, two{0.1, 0, 9, 2e4, 0, 1e6, 1e-3};
  for (int v = 1; v <= 7; ++v) {
    p.final_ray_values(v, 1) = one[static_cast<std::size_t>(v - 1)];
    p.final_ray_values(v, 2) = two[static_cast<std::size_t>(v - 1)];
  }
  p.set_ray_count = 2;
  p.coefficient_set = 1;
  p.coefficient_orders = {1, 0, 0, 0, 0, 0, 0};
  // The divisor is the x step of order 1 and matches the 0.1 between the two crossings, so the x
  // coefficient is 0.1 / 0.1 = 1.
  p.coefficient_divisor = 0.1;
}

TEST(LensCoefficientLines, CaptureAndTheThreeForms) {
  struct Case {
    int headers, commas, print_level;
    std::string info, ray_file;
  };
  const std::string heading =
      "Initial parameters (in digital and word forms),\n"
      "followed by coefficients for final x, y, z, cosx, cosy, cosz:\n";
  // The coefficients are differences of the direction cosines, not of the slopes: cosx gives 0.02
  // / sqrt(1.0004) / 0.1 = 0.2 after rounding, and cosz gives (1 / sqrt(1.0004) - 1) / 0.1 =
  // -1.999E-03.
  const std::string worded =
      " 1 0 0 0 0 0 0 (ie   x           )\n   1.000E+00   0.000E+00   0.000E+00   2.000E-01   0.000E+00  -1.999E-03\n";
  // The header and comma settings change the ray output file alone, while the print level of -1
  // removes the heading from the info box but keeps the coefficients.
  const std::vector<Case> cases{
      {1, 0, 0, heading + worded, heading + worded},
      {0, 1, 0, heading + worded, " 1, 0, 0, 0, 0, 0, 0\n 0.100E+01, 0.000E+00, 0.000E+00, 0.200E+00, 0.000E+00,-0.200E-02\n"},
      {0, 0, -1, worded, " 1 0 0 0 0 0 0\n   1.000E+00   0.000E+00   0.000E+00   2.000E-01   0.000E+00  -1.999E-03\n"},
  };
  for (const Case& c : cases) {
    PassHarness h;
    h.general.output_headers = c.headers;
    h.general.comma_output = c.commas;
    h.ray_options.print_level = c.print_level;
    two_crossings(h.pass);
    capture_lens_coefficient(h.pass, 1);
    capture_lens_coefficient(h.pass, 2);
    // Both rays must have been captured before the lines are written, since a coefficient is the
    // difference between the two.
    EXPECT_EQ(h.pass.coefficient_rays_reached, 2);
    write_lens_coefficients(h.session, h.records());
    EXPECT_EQ(h.info_box, c.info) << c.headers << c.commas;
    EXPECT_EQ(h.ray_output(), c.ray_file) << c.headers << c.commas;
  }
  // A ray that missed the plane: no line.
  PassHarness h;
  two_crossings(h.pass);
  // An x of 1.0e10 marks a ray that did not reach the plane. Ray 1 is still captured, but without
  // its partner there is no difference to write.
  h.pass.final_ray_values(1, 2) = 1.0e10;
  capture_lens_coefficient(h.pass, 1);
  capture_lens_coefficient(h.pass, 2);
  write_lens_coefficients(h.session, h.records());
  EXPECT_EQ(h.info_box, "");
}

}  // namespace
}  // namespace tyx::rays3d_testing
