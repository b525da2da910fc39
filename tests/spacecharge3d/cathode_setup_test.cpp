// The cathode set-up from its lines: a flat cathode of two electrodes (two
// squares each, in z = 0, facing +z) before a third electrode.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "spacecharge3d/cathode_setup.hpp"
#include "tests/support/recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx {
namespace {

class SeededRandom : public CathodeRandom {
 public:
  void seed(int value) override {
    seeds.push_back(value);
    // The seeds asked for are 16-bit and may be negative. The shift keeps the argument positive
    // before the cast: -25536 becomes 14464.
    engine.seed(static_cast<unsigned>(value + 40000));
  }
  void seed_from_clock() override {
    ++clock_seeds;
    // A multiple of the running count replaces the time, so runs seeded "from the clock" still
    // repeat from one test run to the next.
    engine.seed(static_cast<unsigned>(clock_seeds * 7919));
  }
  double uniform() override { return std::uniform_real_distribution<double>(0.0, 1.0)(engine); }

  std::mt19937 engine;
  std::vector<int> seeds;
  int clock_seeds = 0;
};

struct CathodeSetupFixture : ::testing::Test {
  testing::RecordingUserInterface ui;
  Session session{ui};
  testing::ScratchDir dir;
  CathodeData cathode;
  ParticleConstants constants;
  ParticleSettings particle;
  SegmentTable segments;
  SeededRandom random;
  // Works on the members above rather than on copies, so a test can change cathode or random
  // between runs and read the results there. Members are initialised in the order of declaration,
  // so this one must stay below those it is given.
  CathodeSetupRecords records{session, cathode, constants, particle, segments, random};
  static constexpr int nseg = 6;
  // Eight values per ray: the start point comes first, with z at index 2, and the ray current is
  // last, at index 7. The emission array below holds four per ray, the first three being the start
  // velocity in the thermal runs.
  std::vector<double> sources = std::vector<double>(8000 * 8, 0.0);
  std::vector<double> emission = std::vector<double>(8000 * 4, 0.0);
  std::vector<double> potentials = std::vector<double>(8000, 0.0);
  std::vector<Vec3> normals = std::vector<Vec3>(8000);
  std::vector<double> voltages{-100.0, 0.0, 5000.0};
  int rays = 0;
  int virtual_count = 0;

  CathodeSetupFixture() {
    records.batch_mode = 1;
    constants.particle_mass = 9.109534e-31;
    constants.charge_number = -1.0;
    particle.charge_sign = -1.0;
    // Segments 1-2 electrode 1, 3-4 electrode 2, 5-6 electrode 3.
    for (int i = 1; i <= nseg; ++i) {
      SegmentRecord& s = segments[i];
      const double x = 2.0 * i;
      s(seg::type_code) = 4;
      s.set_vec(seg::corner1, Vec3{x + 0.5, -0.5, 0.0});
      s.set_vec(seg::corner2, Vec3{x - 0.5, -0.5, 0.0});
      s.set_vec(seg::corner3, Vec3{x - 0.5, 0.5, 0.0});
      s.set_vec(seg::corner4, Vec3{x + 0.5, 0.5, 0.0});
      s.set_vec(seg::centre, Vec3{x, 0.0, 0.0});
      s.set_vec(seg::normal, Vec3{0.0, 0.0, 1.0});
      s(seg::radius) = std::sqrt(0.5);
      s(seg::area) = 1.0;
      s(seg::curvature_radius) = 1e9;
      // Integer division pairs the segments: i = 3 gives 2 + 0.1, electrode 2. The voltage numbers
      // below carry the same 0.1 and count the voltages from 1, so segments 1-4 lie at -100 V and
      // 5-6 at 5000 V.
      s(seg::electrode_number) = (i + 1) / 2 + 0.1;
      const int k = i <= 4 ? 1 : 3;
      s(seg::voltage1) = k + 0.1;
      s(seg::voltage2) = k + 0.1;
    }
    cathode.cathode_kind = {1, 1, 0};
    cathode.emission_constants = {0.0012, 6830900.0, 0.0015414, 9.7596e-8};
  }

  // Writes the lines to a scratch file, opens it as the input data and reads the cathode from it.
  // The usual lines are the count, the reference point, the thermal line, then the distance with
  // the number of interpolation points. RunAborted passes through to the caller, and cathode, rays
  // and the arrays keep their state between calls.
  void run(const std::string& lines, const std::string& keyword = "the") {
    const std::string path = dir.file("set.dat");
    testing::make_file(path, lines);
    ASSERT_EQ(session.units.open(channel::input_data, path), fio::IoStat::ok);
    CATHODE_TRAJ(records, rays, sources, 10.0, virtual_count, nseg, voltages, potentials, emission, normals, -1,
                 keyword);
  }
};

// A positive count is a number of segments, a negative one a number of electrodes: -2 takes
// electrodes 1 and 2 with two segments each, so 4 rays, and -1 gives 2.
TEST_F(CathodeSetupFixture, CountLinesGiveTheDensityOrTheRichardsonLaw) {
  struct Case {
    const char* count_line;
    int rays;
    double density;  // magnitude, mA/mm^2
    double temperature;
  };
  // 10 A T^2 exp(-W / kT) with T = 1500 K, W = 2.5 eV and A = 60; the 10 turns A/cm^2 into
  // mA/mm^2. The last check of this test pins the value at 5.380.
  const double richardson = 10.0 * 60.0 * 1500.0 * 1500.0 * std::exp(-2.5 * 11604.4 / 1500.0);
  const Case cases[] = {
      {"4 5.0  cathode density", 4, 5.0, 0.0},  // a comment after J
      {"4 1500 2.5 60", 4, richardson, 1500.0},
      {"4 5.0", 4, 5.0, 0.0},  // the reference-point line that follows is not read as T, W, A
      {"-2 5.0", 4, 5.0, 0.0},  // the first two electrodes
      {"-1 5.0", 2, 5.0, 0.0},
  };
  for (const Case& c : cases) {
    run(std::string(c.count_line) + "\no 0 0 50\n0.1      s\n0.4 10\n");
    EXPECT_EQ(rays, c.rays) << c.count_line;
    EXPECT_NEAR(cathode.cathode_current_density, -c.density, 1e-12 * c.density) << c.count_line;  // electrons
    EXPECT_EQ(cathode.cathode_temperature, c.temperature);
    EXPECT_NEAR(sources[7], -c.density, 1e-12 * c.density);  // area 1 mm^2
  }
  EXPECT_NEAR(richardson, 5.380, 5e-4);
}

// Three electrodes are all there are, and that is already refused; of the six segments, seven are
// asked for. The recorded errors add up within a test, hence the index 1 for the second message.
TEST_F(CathodeSetupFixture, CathodeOfAllElectrodesOrTooManySegmentsIsRefused) {
  EXPECT_THROW(run("-3 5.0\no 0 0 50\n0.1      s\n0.4 10\n"), RunAborted);
  EXPECT_EQ(ui.error_text(0), "The number of cathode electrodes is greater than\nthe total number of electrodes.");
  EXPECT_THROW(run("7 5.0\no 0 0 50\n0.1      s\n0.4 10\n"), RunAborted);
  EXPECT_EQ(ui.error_text(1), "The number of cathode segments is greater than\nthe total number of segments.");
}

// The size of the first number decides its unit: 1200 is a temperature in K and gives 0.1034 eV,
// while 0.2 is kT in eV itself. A minus sign selects Lambert emission and is dropped from kT.
TEST_F(CathodeSetupFixture, ThermalLineGivesKtDirectionsAndSeeds) {
  struct Case {
    const char* thermal_line;
    double kT;
    int lambert;
  };
  const Case cases[] = {
      {"1200     s", 1200.0 / 11604.4, 0},
      {"0.2      s", 0.2, 0},
      {"-0.2     s", 0.2, 1},
  };
  for (const Case& c : cases) {
    run(std::string("4 5.0\no 4 0 50\n") + c.thermal_line + "\n0.4 10\n");
    EXPECT_NEAR(cathode.thermal_energy, c.kT, 1e-15) << c.thermal_line;
    EXPECT_EQ(cathode.lambert_emission, c.lambert) << c.thermal_line;
  }
  EXPECT_NEAR(1200.0 / 11604.4, 0.1034, 1e-4);
  // A Richardson temperature above 50 K decides kT.
  run("4 1500 2.5 60\no 4 0 50\n0.2      s\n0.4 10\n");
  EXPECT_NEAR(cathode.thermal_energy, 1500.0 / 11604.4, 1e-15);
  // Seeds: s and n the fixed seed 1; c its own, kept to 16 bits; others the clock.
  random.seeds.clear();
  run("4 5.0\no 4 0 50\n0.2      c  40000\n0.4 10\n");
  run("4 5.0\no 4 0 50\n0.2      c  12345\n0.4 10\n");
  run("4 5.0\no 4 0 50\n0.2      n\n0.4 10\n");
  // 40000 does not fit in 16 signed bits and wraps to 40000 - 65536 = -25536; 12345 fits and
  // stays. The list was cleared above because the runs before it had recorded seeds too.
  EXPECT_EQ(random.seeds, (std::vector<int>{-25536, 12345, 1}));
  run("4 5.0\no 4 0 50\n0.2       \n0.4 10\n");
  // The count runs from the start of the test, so this also shows that none of the earlier runs
  // used the clock.
  EXPECT_EQ(random.clock_seeds, 1);
  // The fraction is cut off, not rounded, and the rest wraps by 65536: 65537 gives 1 and -32769
  // gives 32767. For 1e300 only a repeatable result is asked for.
  EXPECT_EQ(sixteen_bit_seed(1.987654), 1);
  EXPECT_EQ(sixteen_bit_seed(65537.0), 1);
  EXPECT_EQ(sixteen_bit_seed(32767.9), 32767);
  EXPECT_EQ(sixteen_bit_seed(-32769.0), 32767);
  EXPECT_EQ(sixteen_bit_seed(1e300), sixteen_bit_seed(1e300));
}

TEST_F(CathodeSetupFixture, LetterNGivesEveryRayTheNormalEnergyKtAndLetterSRepeats) {
  run("4 5.0\no 4 0 50\n0.2      n\n0.4 10\n");
  // Speed of an electron of energy kT = 0.2 eV, from v = sqrt(2 E / m), about 2.65e5 m/s. All of
  // it goes into the component along the normal.
  const double v = std::sqrt(0.2 * 1.602189e-19 * 2.0 / 9.109534e-31);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(emission[static_cast<std::size_t>(4 * i)], 0.0);
    EXPECT_EQ(emission[static_cast<std::size_t>(4 * i + 1)], 0.0);
    EXPECT_NEAR(emission[static_cast<std::size_t>(4 * i + 2)], v, 1e-9 * v);
  }
  run("4 5.0\no 4 0 50\n0.2      s\n0.4 10\n");
  // A copy, since the next run overwrites the array.
  const std::vector<double> first = emission;
  run("4 5.0\no 4 0 50\n0.2      s\n0.4 10\n");
  EXPECT_EQ(emission, first);
  // Without a transverse velocity the comparison above could hold merely because nothing had been
  // drawn.
  EXPECT_NE(first[0], 0.0);
}

TEST_F(CathodeSetupFixture, RaysStartTowardsAnOutsideReferencePointAndVirtualSegmentsFollow) {
  SegmentCache cache;
  // Room for the 6 segments and the 4 x 10 virtual ones the run adds. The cache is built
  // beforehand so that the run has a valid one to invalidate.
  cache.build(segments, nseg + 40);
  ASSERT_TRUE(cache.valid);
  records.segment_cache = &cache;
  run("4 5.0\no 4 0 50\n0.1      s\n0.4 10\n");
  EXPECT_FALSE(cache.valid);  // the field library takes the rewritten segments anew
  EXPECT_EQ(rays, 4);
  // A flat cathode: all ten points inside d, no shells.
  EXPECT_EQ(cathode.interpolation_points, 10);
  EXPECT_EQ(cathode.outer_point_count, 0);
  EXPECT_EQ(virtual_count, 40);
  // The first number of the last line is the distance d; the second, 10, is the number of
  // interpolation points.
  EXPECT_EQ(cathode.inner_distance, 0.4);
  EXPECT_EQ(normals[0].z, 1.0);
  EXPECT_NEAR(sources[2], 0.4, 1e-15);  // the start point d above the centre
  EXPECT_EQ(potentials[0], -100.0);
  // The last virtual segment of ray 4 is segment 6 + 3 x 10 + 10.
  EXPECT_GT(segments[nseg + 40](seg::centre + 2), 0.0);
  // The segment just behind the last virtual one is still empty, so the layout stopped at 40.
  EXPECT_EQ(segments[nseg + 41](seg::type_code), 0.0);
  // Letter i: the rays leave away from the reference point.
  run("4 5.0\ni 4 0 50\n0.1      s\n0.4 10\n");
  // The normal is turned to the side the rays leave on, and the start point moves with it to z =
  // -d.
  EXPECT_EQ(normals[0].z, -1.0);
  EXPECT_NEAR(sources[2], -0.4, 1e-15);
}

TEST_F(CathodeSetupFixture, UnreadableLinesAndBadReferencePointsAreReported) {
  // Each refused run adds one error, so the index of the message goes up by one from step to step.
  EXPECT_THROW(run("4 5.0\nx 4 0 50\n0.1      s\n0.4 10\n"), RunAborted);
  EXPECT_EQ(ui.error_text(0).rfind("Letter in first space must be either i (for \"inside\")", 0), 0u);
  // A reference point in the plane of the segments.
  EXPECT_THROW(run("4 5.0\no 4 0 0\n0.1      s\n0.4 10\n"), RunAborted);
  EXPECT_NE(ui.error_text(1).find("too small compared with the dimensions of the segments"), std::string::npos)
      << ui.error_text(1);
  // Here 1e-12 is the z coordinate and the 50 is left over. The point lies practically on the
  // centre of segment 2, so a height that is tiny but not zero is refused like zero.
  EXPECT_THROW(run("4 5.0\no 4 0 1e-12 50\n0.1      s\n0.4 10\n"), RunAborted);
  EXPECT_NE(ui.error_text(2).find("too small compared with the dimensions of the segments"), std::string::npos);
  // Far away, but in the plane of the segments: no side to emit towards.
  EXPECT_THROW(run("4 5.0\no 100 0 0\n0.1      s\n0.4 10\n"), RunAborted);
  EXPECT_EQ(ui.error_text(3), "You have specified a cathode reference point that\n"
                              "is too near to the midpoint of a cathode segment");
  // A count line that is not numbers.
  EXPECT_THROW(run("four 5.0\no 4 0 50\n0.1      s\n0.4 10\n"), RunAborted);
  EXPECT_NE(ui.error_text(4).find("The following line in the input data file has a format error:"), std::string::npos)
      << ui.error_text(4);
  EXPECT_NE(ui.error_text(4).find("four 5.0"), std::string::npos);
}

TEST_F(CathodeSetupFixture, DistanceBelowHalfTheSegmentWidthIsRaisedWithAWarning) {
  // With batch mode off the warning comes as a pause, which the user interface records.
  records.batch_mode = 0;
  run("4 5.0\no 4 0 50\n0.1      s\n0.1 10\n");
  ASSERT_EQ(ui.pauses.size(), 1u);
  EXPECT_EQ(ui.pause_text(0).rfind("Distance for Childs Law,  1.00E-01mm, is too small.\n"
                                   "It has therefore been reset to  3.54E-01mm",
                                   0),
            0u)
      << ui.pause_text(0);
  // The lower limit is half the segment radius: sqrt(0.5) / 2 = 0.354 mm, above the 0.1 mm asked
  // for.
  EXPECT_NEAR(cathode.inner_distance, std::sqrt(0.5) / 2.0, 1e-15);
  EXPECT_NEAR(sources[2], std::sqrt(0.5) / 2.0, 1e-15);
  // With this flag set the input has no thermal line: the third line is the starting distance. The
  // same lower limit applies, but no virtual segments are laid out, so the count returns to 0.
  cathode.zero_energy_set = 1;
  run("4 5.0\no 4 0 50\n0.1\n");
  ASSERT_EQ(ui.pauses.size(), 2u);
  EXPECT_EQ(ui.pause_text(1).rfind("The starting distance from the cathode,  1.00E-01mm, is too small.", 0), 0u)
      << ui.pause_text(1);
  EXPECT_EQ(virtual_count, 0);
  EXPECT_NEAR(sources[2], std::sqrt(0.5) / 2.0, 1e-15);
}

// Under the keyword "fie" the second number of the count line is the emission parameter instead of
// a current density, and no distance line follows. The rays start one segment radius out,
// sqrt(0.5) mm, and their current is still 0.
TEST_F(CathodeSetupFixture, FieldEmissionRaysStartAWidthOutWithoutCurrent) {
  cathode.cathode_kind = {1, 0, 1};
  run("4 4.5\no 4 0 50\n0.0      s\n", "fie");
  EXPECT_EQ(rays, 4);
  EXPECT_EQ(virtual_count, 0);
  EXPECT_EQ(cathode.emission_parameter, 4.5);
  EXPECT_NEAR(sources[2], std::sqrt(0.5), 1e-15);
  EXPECT_EQ(sources[7], 0.0);
  for (int i = 0; i < 4; ++i) {
    const double e3 = emission[static_cast<std::size_t>(4 * i + 2)];
    // Which of the ten levels a ray gets depends on the random draw, so each is accepted. The
    // comparison is exact because the value is one of a fixed set, not a computed one.
    EXPECT_TRUE(e3 == 0.3554 || e3 == 0.6832 || e3 == 0.9613 || e3 == 1.235 || e3 == 1.5235 || e3 == 1.8436 ||
                e3 == 2.2188 || e3 == 2.6926 || e3 == 3.3724 || e3 == 4.7439)
        << e3;
  }
}

}  // namespace
}  // namespace tyx
