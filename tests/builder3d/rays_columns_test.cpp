// The rays part's writers keep the letters and numbers that the run reads
// from fixed columns in those columns whatever the values, writing fewer
// digits where a value would not fit; the fast number text is printf's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "builder3d/number_text.hpp"
#include "builder3d/ray_info_section.hpp"
#include "builder3d/ray_sources.hpp"
#include "builder3d/cathode_section.hpp"
#include "builder3d/space_charge_section.hpp"
#include "builder3d/test_planes_section.hpp"
#include "test_support.hpp"

namespace tyx::builder3d {
namespace {

using testing::lines_of;

// Gives the reference text that lg must match. The precision comes in through the star, and 64
// characters are ample, since at 8 digits the longest result is about 15 characters, as in
// "-1.2345678e-308".
std::string printf_lg(double v, int precision) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*lg", precision, v);
  return buffer;
}

TEST(NumberText, IsWhatPrintfWrites) {
  // The fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-320, 308);
  // Chosen for the places where %g changes form or rounds at an edge: at 6 digits 999999.5 rounds
  // up and turns into "1e+06", and at 1 digit 2.5 is a tie. The smallest denormal and the largest
  // double are here too.
  std::vector<double> values{0.0, -0.0, 1, -1, 0.1, 1e-5, 1e-4, 99999.95, 999999.5, 1e6, 12345678, 123456789,
                             0.5, 2.5, 1e10, -1e10, 5e-324, 1.7976931348623157e308, 0.00054858, 4.0026};
  // The division by 10 is between integers, so -320 to 308 becomes powers from 1e-32 to 1e30; the
  // extreme exponents are covered by the fixed list above.
  for (int k = 0; k < 20000; ++k) values.push_back(mantissa(random) * std::pow(10.0, exponent(random) / 10));
  for (double v : values) {
    for (int p : {1, 4, 6, 8}) ASSERT_EQ(lg(v, p), printf_lg(v, p)) << v << " precision " << p;
  }
}

TEST(NumberText, FewerDigitsOnlyWhereTheFieldIsTooNarrow) {
  EXPECT_EQ(lg_within(0.5, 6, 10), "0.5");
  // Six digits would give "-1.23457e-05", 12 characters. Digits are dropped until the text fits,
  // and four of them fill the 10 columns exactly.
  EXPECT_EQ(lg_within(-1.2345678e-5, 6, 10), "-1.235e-05");
  EXPECT_EQ(lg_within(-1.2345678e-5, 6, 8), "-1.2e-05");
  // One digit still gives the 6 characters "-1e-05", so the exponent loses its leading zero as
  // well. In the next case "2e+300" loses its plus sign for the same reason.
  EXPECT_EQ(lg_within(-1.2345678e-5, 6, 5), "-1e-5");
  EXPECT_EQ(lg_within(1.5e300, 6, 5), "2e300");
  const std::vector<double> values(10, -1.2345678e-5);
  // At 8 digits each value takes 14 characters, so ten with blanks between them would pass 120.
  // Five digits give "-1.2346e-05", 11 characters and a blank, and ten of those fit.
  const std::string ten = lg_list_within(values, 8, 120);
  EXPECT_LE(ten.size(), 120u);
  EXPECT_EQ(ten.substr(0, 12), "-1.2346e-05 ");
}

// Column k (from 1) of a line.
char col(const std::string& line, int k) { return line.size() >= static_cast<std::size_t>(k) ? line[k - 1] : '\0'; }

// Writes into an empty string and splits it, so the tests can pick a line by its 0-based position.
// That position depends on which options in `s` add lines before it.
std::vector<std::string> ray_info_lines(const ray_info& r, const RayInfoSettings& s) {
  std::string out;
  write_ray_info(out, r, s);
  return lines_of(out);
}

TEST(FixedColumns, FinalTimeMarkerLetterStandsInColumn12) {
  ray_info r;
  RayInfoSettings s;
  s.no_ray_information = false;
  s.time_markers = true;
  s.marker_interval = 0.1;
  // A short number, one with a sign and exponent, one with nine digits and one with a three-digit
  // exponent: each must leave column 11 blank and the letter in column 12.
  for (double t : {0.5, -1.2345678e-5, 123456789.0, 1e-300}) {
    r.final_time = t;
    const std::vector<std::string> lines = ray_info_lines(r, s);
    const std::string& line = lines[13];
    EXPECT_EQ(col(line, 12), 'm') << line;
    EXPECT_EQ(col(line, 11), ' ') << line;
  }
  r.final_time = 0.5;
  EXPECT_EQ(ray_info_lines(r, s)[13], "0.5        m 0.1 final time (ms), add time marker, at (ms) ");
}

TEST(FixedColumns, StepLineLettersStandInColumns18To22) {
  ray_info r;
  RayInfoSettings s;
  s.no_ray_information = false;
  s.helical = true;
  r.region_kind = 'z';
  r.step_region_count = 2;
  for (double step : {0.5, -1.2345678e-5, 1.5e300}) {
    // The largest count has ten digits, close to the limit of an int, and meets each of the long
    // steps, so both numbers before column 18 are pressed at once.
    for (int points : {1, 20, 123456, 2000000000}) {
      // The record holds the step as a positive number, with a flag beside it for a limit on time,
      // so the negative case is passed as magnitude and flag.
      r.max_step = std::fabs(step);
      r.limit_step_times = step < 0;
      r.interpolation_points = points;
      const std::string line = ray_info_lines(r, s)[14];
      EXPECT_EQ(col(line, 17), ' ') << line;
      EXPECT_EQ(col(line, 18), 'z') << line;
      EXPECT_EQ(col(line, 19), '2') << line;
      // Offset 20 is column 21, so this checks columns 21 and 22; column 20 is left unchecked.
      EXPECT_EQ(line.substr(20, 2), "hh") << line;
    }
  }
}

TEST(FixedColumns, SecondaryParameterNumbersEndByColumn80) {
  ray_info r;
  RayInfoSettings s;
  s.no_ray_information = false;
  SecondarySettings& sec = s.secondaries;
  sec.on = true;
  sec.lambert = true;
  sec.ura = true;
  sec.empirical_multiplication = true;
  // With the seed, seven long numbers share the line. At eight digits the six negative ones alone
  // would take 6 x 14 = 84 characters, more than the 80 columns, so digits must be dropped.
  sec.seed = 12345.678912;
  sec.min_primary_energy = -1.2345678e-15;
  sec.min_secondary_or_kt = -2.3456789e-15;
  sec.max_secondary_or_added = -3.4567891e-15;
  sec.multiplication = 4.5678912e-15;
  sec.energy_for_maximum = -5.6789123e-15;
  sec.maximum_factor = -6.7891234e-15;
  const std::string line = ray_info_lines(r, s)[13];
  ASSERT_EQ(line.substr(0, 3), "ru ");
  // The 0-based position of the comment equals the number of characters before it, so a position
  // of at most 80 means that the numbers end by column 80.
  const std::size_t comment = line.find("  seed");
  ASSERT_NE(comment, std::string::npos);
  EXPECT_LE(comment, 80u) << line;
}

TEST(FixedColumns, StochasticStartStandsInColumns20To23) {
  test_class tests;
  focus_data focus;
  tests.options.scattering = true;
  tests.options.stochastic = true;
  for (bool limit : {false, true}) {
    tests.options.point_limit_given = limit;
    tests.options.point_limit = 123456;
    // -100 and 1000 fill all four columns, while 5 and -2 leave some blank.
    for (int k : {5, -2, -100, 1000}) {
      tests.options.stochastic_start = k;
      std::string out;
      tests.write_test(out, focus);
      // Cutting out exactly four characters makes the check strict: a number shifted or running
      // over the edge would come out as another value. std::stoi passes over leading blanks.
      const std::string field = out.substr(19, 4);
      EXPECT_EQ(std::stoi(field), k) << out;
      if (limit) {
        // The limit has columns 14 to 19, which 123456 fills, so it touches a start of 1000 with
        // no blank between them. The columns alone keep the two numbers apart.
        EXPECT_EQ(std::stoi(out.substr(13, 6)), 123456) << out;
      }
    }
  }
}

TEST(FixedColumns, CathodeRandomisationLetterStandsInColumn10) {
  SourceSettings s;
  s.kind = SourceKind::field_emission;
  CathodeSettings c;
  c.by_segments = 1;
  c.n = 4;
  // This setting puts the letter s on the line; the value before it has to end by column 8 for
  // column 9 to stay blank.
  c.same = 1;
  particle_info electron;
  for (double t : {300.0, -1.2345678e-5, 1.23456789e10}) {
    c.t_or_kt = t;
    std::string out;
    write_cathode(out, s, c, electron);
    const std::string line = lines_of(out)[3];
    EXPECT_EQ(col(line, 10), 's') << line;
    EXPECT_EQ(col(line, 9), ' ') << line;
  }
}

TEST(FixedColumns, SpaceChargeDensityLettersStandInColumns12And13) {
  SpaceChargeSettings s;
  s.on = true;
  s.density_output = true;
  s.density_shape = 'r';
  s.density_lines = {"0 5 radius", "0 10 z"};
  SpaceChargeContext c;
  // The value in front of the letters varies in length; 'q' comes from density_output and the
  // letter after it is density_shape.
  for (double d : {0.5, -1.2345678e-5, 123456789.0}) {
    s.diameter_or_spacing = d;
    std::string out;
    write_space_charge_opening(out, s, c);
    const std::string line = lines_of(out)[1];
    EXPECT_EQ(col(line, 12), 'q') << line;
    EXPECT_EQ(col(line, 13), 'r') << line;
    EXPECT_EQ(col(line, 11), ' ') << line;
  }
}

TEST(FixedColumns, AveragingRadiusLineIsWrittenForTheMeshToo) {
  SpaceChargeSettings s;
  s.on = true;
  s.tube_method = false;
  s.diameter_or_spacing = 0.5;
  s.averaging_radius = 1.5;
  SpaceChargeContext c;
  c.stochastic = true;
  std::string out;
  write_space_charge_opening(out, s, c);
  // The whole text is compared, so an extra line or a changed column fails as well as a missing
  // averaging radius.
  EXPECT_EQ(out,
            "y     calculate space-charges\n0.5          mesh spacing for space-charge cells\n"
            "1.5   averaging radius for space-charge density\n");
}

TEST(FixedColumns, RaySymmetriesCommentStartsInColumn12WithNegativeValues) {
  space_charge_class repeats;
  SpaceChargeSettings s;
  s.on = true;
  s.repeat_items = true;
  SpaceChargeContext c;
  // Each -1 is one character wider than a 0. Four zeros take 7 columns and three -1 with a 0 take
  // 10, yet the comment must begin in the same column.
  for (const std::array<int, 4>& v : {std::array<int, 4>{0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, -1, -1, 0}}) {
    c.voltage_symmetries = v;
    std::string out;
    repeats.write_space_charge(out, s, c);
    // The symmetries line is the last one written, whatever stands before it.
    const std::string line = lines_of(out).back();
    EXPECT_EQ(line.find("symmetries of rays"), 11u) << line;
    EXPECT_EQ(line.substr(0, 2), v[0] == -1 ? "-1" : "0 ") << line;
  }
}

TEST(FixedColumns, RayLineNumbersEndByColumn120) {
  trajectory t;
  // Ten numbers of this length at eight digits would need 149 columns with their blanks. Five
  // digits make each 11 characters long, which fits into 120.
  t.x = t.y = t.z = -1.2345678e-15;
  t.vx = t.vy = t.vz = -2.3456789e+15;
  t.energy = -3.4567891e-15;
  t.time_or_current = -4.5678912e-15;
  t.q = -5.6789123e-15;
  t.m = -6.7891234e-15;
  const std::string line = single_trajectory_line(t, true, false);
  const std::size_t comment = line.find("x,y,z,vx");
  ASSERT_NE(comment, std::string::npos);
  // Finds the last character before the comment that is not a blank; its 0-based position 119 is
  // column 120.
  EXPECT_LE(line.find_last_not_of(' ', comment - 1), 119u) << line;
  trajectory back;
  ASSERT_TRUE(read_single_trajectory(FileLine{line, 1}, back, true));
  // Reading the line back shows that the shortened numbers are still separate. The tolerance
  // allows for the lost digits: rounding to five changes a value by at most 5 parts in 100000.
  EXPECT_NEAR(back.m, t.m, 1e-4 * std::fabs(t.m));
}

TEST(FixedColumns, SecondariesAlwaysWriteTheirParameterAndMultiplicationLines) {
  ray_info r;
  RayInfoSettings s;
  s.no_ray_information = false;
  s.secondaries.on = true;  // no direction, energy or number chosen
  s.secondaries.min_primary_energy = 10;
  s.secondaries.multiplication = 1;
  s.secondaries.by_mean = false;
  const std::vector<std::string> lines = ray_info_lines(r, s);
  EXPECT_EQ(lines[12], "+ s direction of time, secondaries option");
  // With nothing chosen both letters are written as s, and only the minimum energy and the
  // multiplication follow; the line is still there, so the lines after it keep their places.
  EXPECT_EQ(lines[13], "ss 10 1  min en, mult");
  EXPECT_EQ(lines[14], "constant multiplication factor");
}

}  // namespace
}  // namespace tyx::builder3d
