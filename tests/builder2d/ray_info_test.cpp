// The ray-information section: its fixtures come back byte for byte, each
// line fills the records from the columns the run reads, the older step
// line is read, and values that cannot stay in their columns or names that
// are too long refuse the save or the file.
#include <gtest/gtest.h>

#include "tests/builder2d/builder2d_harness.hpp"

namespace tyx::builder2d::testing {
namespace {

// Opens data files whose ray section is known, then compares the builder's records with that
// section and the text it writes with the text it read. Whole fixtures go through open_fixture,
// while most edge cases take user_voltages.dat as a string, swap a passage with with_change and
// pass the result to open_text. A result of 1 means the file was taken, even if it was cut short,
// and 0 that it was refused. The checks then look at the shared builder and ui members, so a test
// that counts warnings after several opens clears them first.
const char* const ray_fixtures[] = {"rays_near_axis_secondaries.dat", "rays_planar_energy_regions.dat",
                                    "user_voltages.dat"};

class RayInfoRoundTrip : public Builder2dTest, public ::testing::WithParamInterface<const char*> {};

// ASSERT ends the test when the file does not open, since the later checks would then look at
// records this fixture did not fill. The front() after an empty() check is evaluated only when
// that check fails, so it is not called on an empty list.
TEST_P(RayInfoRoundTrip, FixtureComesBackThroughBackupAndScratch) {
  const std::string original = fixture_text(GetParam());
  ASSERT_EQ(open_fixture(GetParam()), 1);
  EXPECT_TRUE(ui.warnings.empty()) << ui.warnings.front();
  EXPECT_FALSE(builder.read_incomplete);
  EXPECT_FALSE(builder.ray_settings.no_ray_information);
  EXPECT_EQ(read_file("backup.tmp"), original);
  EXPECT_EQ(written(), original);
  // The scratch file opened again holds the same data.
  const std::string scratch = read_file("scratch.tmp");
  ASSERT_EQ(open_text(scratch, "again.dat"), 1);
  EXPECT_EQ(written(), original);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RayInfoRoundTrip, ::testing::ValuesIn(ray_fixtures));

TEST_F(Builder2dTest, NearAxisSecondariesFixtureFillsTheRecords) {
  ASSERT_EQ(open_fixture("rays_near_axis_secondaries.dat"), 1);
  const ray_info& r = builder.rays;
  const RayInfoSettings& s = builder.ray_settings;
  EXPECT_TRUE(s.repeat_field_output);
  EXPECT_FALSE(s.previous_rays);
  EXPECT_EQ(r.mesh, 1);
  EXPECT_EQ(r.near_axis, 1);
  // The arrays are compared without tolerance. That works for values such as 0.5 or 1e8, which are
  // exact in binary; a scalar such as 4.0026 goes through EXPECT_DOUBLE_EQ instead.
  EXPECT_EQ(r.mesh_spacing, (std::array<double, 2>{0.5, 0.25}));
  EXPECT_EQ(r.near_axis_range, (std::array<double, 3>{-5, 5, 0.75}));
  EXPECT_EQ(r.printing[4], 1);
  EXPECT_TRUE(s.print_xyz);
  EXPECT_EQ(r.print_s_letter, 1);
  EXPECT_TRUE(s.output_minmax);
  EXPECT_EQ(r.save_view, 1);
  EXPECT_EQ(r.view_file, "view.bmp");
  EXPECT_EQ(r.screen_minimum, (std::array<double, 2>{-20, -50}));
  EXPECT_EQ(r.velocity_maximum, (std::array<double, 2>{1e8, 2e8}));
  const SecondarySettings& sec = s.secondaries;
  EXPECT_TRUE(sec.on);
  EXPECT_TRUE(sec.change_mass_and_charge);
  EXPECT_TRUE(s.restrict_active);
  EXPECT_EQ(r.first_active_segment, 3);
  EXPECT_EQ(r.last_active_segment, 5);
  EXPECT_TRUE(sec.more_than_one_hit);
  EXPECT_EQ(sec.productions, 2);
  EXPECT_TRUE(sec.lambert);
  EXPECT_TRUE(sec.maxwellian);
  EXPECT_TRUE(sec.empirical_multiplication);
  EXPECT_DOUBLE_EQ(sec.multiplication, 2);
  EXPECT_DOUBLE_EQ(sec.energy_for_maximum, 300);
  EXPECT_DOUBLE_EQ(sec.maximum_factor, 3);
  EXPECT_TRUE(sec.by_hybrid);
  EXPECT_EQ(sec.poisson_calls, 4);
  EXPECT_DOUBLE_EQ(sec.atomic_mass, 4.0026);
  EXPECT_EQ(r.time_negative, 1);
  EXPECT_TRUE(s.time_markers);
  EXPECT_DOUBLE_EQ(s.marker_interval, 0.001);
  EXPECT_DOUBLE_EQ(r.final_time, 0.25);
  EXPECT_EQ(r.limit_lengths, 1);
  EXPECT_EQ(r.interpolation_points, 2);
  EXPECT_EQ(r.region_letter, 'z');
  EXPECT_EQ(r.region_by_z, 1);
  EXPECT_EQ(r.region_count, 3);
  // Regions count from 0, so with a count of 3 this is the last one, and it is right only if
  // reading went on through all the region lines.
  EXPECT_EQ(r.step_regions[2], (std::array<double, 3>{10, 20, -1}));
  EXPECT_EQ(r.faster_near_electrodes, 1);
  EXPECT_DOUBLE_EQ(r.ray_inaccuracy, 1e-5);
  EXPECT_DOUBLE_EQ(r.field_inaccuracy, 1e-6);
}

TEST_F(Builder2dTest, PlanarFixtureKeepsNameBlanksAndNegativeStepTimeColumns) {
  ASSERT_EQ(open_fixture("rays_planar_energy_regions.dat"), 1);
  const ray_info& r = builder.rays;
  EXPECT_TRUE(builder.ray_settings.previous_rays);
  EXPECT_EQ(r.view_file, "last view.bmp");
  EXPECT_EQ(r.stop_on_crossing, 1);
  EXPECT_EQ(r.crossings, 3);
  EXPECT_EQ(r.last_active_segment, 40);
  EXPECT_EQ(r.limit_times, 1);
  // The record holds the size of the step without a sign. That it is a time stands in limit_times,
  // and a forced constant step in force_constant_step, with the number of points positive as well.
  EXPECT_DOUBLE_EQ(r.max_step, 0.000123457);
  EXPECT_TRUE(builder.ray_settings.force_constant_step);
  EXPECT_EQ(r.interpolation_points, 4);
  EXPECT_EQ(r.region_by_energy, 1);
  EXPECT_EQ(r.region_count, 2);
  EXPECT_EQ(r.faster_near_electrodes, 0);
  // A wider step time still leaves the letter in column 18.
  builder.rays.max_step = 0.00012345678;
  // In full, -0.00012345678 takes 14 characters and -10 takes three. With a blank between them
  // they would fill 18 columns and push the letter out of its place, so this pair tests the narrow
  // layout.
  builder.rays.interpolation_points = 10;
  const std::string text = written();
  const std::size_t at = text.find("=max step,int pts; change");
  ASSERT_NE(at, std::string::npos);
  // start is the first character of the step line, so start + 17 is column 18 and the region count
  // follows in column 19.
  const std::size_t start = text.rfind('\n', at) + 1;
  EXPECT_EQ(text[start + 17], 'n') << text.substr(start, at - start);
  EXPECT_EQ(text[start + 18], '2');
  ASSERT_EQ(open_text(text, "wide.dat"), 1);
  EXPECT_EQ(builder.rays.region_by_energy, 1);
  EXPECT_EQ(builder.rays.interpolation_points, 10);
  EXPECT_TRUE(builder.ray_settings.force_constant_step);
}

// Sections that differ in one line from the plain one, with what each reads
// to and the line the builder writes back.
struct LineCase {
  const char* name;
  // This text is swapped twice in the plain fixture: for the new line to make the input, and for
  // the written line to make the expected output. The rest of the file is thereby compared too.
  const char* from;
  const char* to;
  const char* written;  // "" when the line comes back as it stands
};

const LineCase line_cases[] = {
    {"MeshOneSpacing", "d      direct (d), or mesh (m) method and spacing in r and z directions", "m 0.5 method",
     "m  0.5 0.5  direct (d), or mesh (m) method and spacings in r and z directions"},
    {"MeshSecondMinusOne", "d      direct (d), or mesh (m) method and spacing in r and z directions", "m 0.5 -1",
     "m  0.5 0.5  direct (d), or mesh (m) method and spacings in r and z directions"},
    {"ZeroVelocities", "-1e+10 1e+10    minimum and maximum vz", "0 0    minimum and maximum vz",
     "-1e+10 1e+10    minimum and maximum vz"},
    {"ZeroCrossingsIsOne", "y    stop when ray first hits an electrode", "Y  0  stop at nth crossing, n",
     "y    stop when ray first hits an electrode"},
    {"NoElectrodeTest", "y    stop when ray first hits an electrode", "n  1  stop at nth crossing, n", ""},
    {"OlderStepLineByZ", "1           1       =max step length,interp pts",
     "1 2.5 3                      z2  =max\n0 1 0.5\n1 2 0.25",
     "2.5         3    z2  =max step length,interp pts; change max step\n0 1 0.5  initial and final z, new max step "
     "length\n1 2 0.25  initial and final z, new max step length"},
    {"OlderStepLineEIsEnergy", "1           1       =max step length,interp pts",
     "-1 0.01 2                    e1\n0 5 0.001",
     "-0.01       2    n1  =max step,int pts; change max step\n0 5 0.001  initial and final e, new max step time"},
    {"OlderStepLineTwoRegionsOnOneLine", "1           1       =max step length,interp pts",
     "1 2 1                        zz\n0 1 0.5 1 2 0.25",
     "2           1    z2  =max step length,interp pts; change max step\n0 1 0.5  initial and final z, new max step "
     "length\n1 2 0.25  initial and final z, new max step length"},
    {"InitialCommentIsNoLetter", "1           1       =max step length,interp pts", "1 1           initial step", "1           1       =max step length,interp pts"},
    {"LetterWithoutDigitIsOneRegion", "1           1       =max step length,interp pts",
     "1           1    t   =max\n0 1 2",
     "1           1    t1  =max step length,interp pts; change max step\n0 1 2  initial and final t, new max step "
     "length"},
    {"ForceConstantStep", "1           1       =max step length,interp pts", "1           -4      =max", "1           -4      =max step length,interp pts"},
    {"SingleInaccuracy",
     "-0.0001 1e-05 fractional inaccuracies for (1) ray tracing and (2) potentials and fields", "0.001",
     "0.001 0.001 fractional inaccuracies for (1) ray tracing and (2) potentials and fields"},
    // The field inaccuracy as written, which the run raises to the lowest
    // allowed when it is below it (negative or zero).
    {"NegativeFieldInaccuracy",
     "-0.0001 1e-05 fractional inaccuracies for (1) ray tracing and (2) potentials and fields",
     "1e-07 -1 fractional inaccuracies for (1) ray tracing and (2) potentials and fields", ""},
    {"BothInaccuraciesNegative",
     "-0.0001 1e-05 fractional inaccuracies for (1) ray tracing and (2) potentials and fields",
     "-0.0001 -1e-05 fractional inaccuracies for (1) ray tracing and (2) potentials and fields", ""},
    {"ZeroFieldInaccuracy",
     "-0.0001 1e-05 fractional inaccuracies for (1) ray tracing and (2) potentials and fields",
     "0.0001 0 fractional inaccuracies for (1) ray tracing and (2) potentials and fields", ""},
    {"SecondariesDefaultsMultiplication", "y    stop when ray first hits an electrode",
     "s       secondaries option\nbc 1 20 1.5  min en, constant, mult\nconstant multiplication factor", ""},
};

class RayInfoLines : public Builder2dTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(RayInfoLines, ReadAndWrittenBack) {
  const LineCase& c = GetParam();
  const std::string plain = fixture_text("user_voltages.dat");
  ASSERT_EQ(open_text(with_change(plain, c.from, c.to)), 1);
  EXPECT_TRUE(ui.warnings.empty()) << ui.warnings.front();
  EXPECT_FALSE(builder.read_incomplete);
  // The first character decides, so written has to be an empty string and not null when the line
  // stays. NoElectrodeTest is expected back as its input line, while ZeroVelocities names the
  // fixture's own text and so expects the plain file.
  const std::string expected = with_change(plain, c.from, *c.written ? c.written : c.to);
  EXPECT_EQ(written(), expected);
}

// The name becomes part of the test name, so it must be unique in the table and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RayInfoLines, ::testing::ValuesIn(line_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// With only the switch set, the writer still puts out a letter pair and a multiplication line,
// since the reader expects both after the option line. The pair ss reads back as specular and
// same, and a second write must then give the same text as the first.
TEST_F(Builder2dTest, SecondariesWithNoChoiceWriteBothLines) {
  ASSERT_EQ(open_fixture("user_voltages.dat"), 1);
  builder.ray_settings.secondaries = SecondarySettings{};
  builder.ray_settings.secondaries.on = true;
  const std::string text = written();
  EXPECT_NE(text.find("s       secondaries option\nss "), std::string::npos);
  EXPECT_NE(text.find("\nconstant multiplication factor\n"), std::string::npos);
  ASSERT_EQ(open_text(text, "again.dat"), 1);
  EXPECT_TRUE(ui.warnings.empty()) << ui.warnings.front();
  EXPECT_TRUE(builder.ray_settings.secondaries.specular);
  EXPECT_TRUE(builder.ray_settings.secondaries.same);
  EXPECT_EQ(written(), text);
}

// Each case leaves out something its line calls for: a second limit, a spacing after m, the final
// time, the segment range after ys, a known letter pair, or the third number of the second region
// that z2 announces. The list is cleared for each case because exactly one warning is expected,
// and it must name the file.
TEST_F(Builder2dTest, UnreadableRayInformationRefusesTheFile) {
  const std::string plain = fixture_text("user_voltages.dat");
  const struct {
    const char* from;
    const char* to;
  } cases[] = {
      {"-100 100     minimum and maximum r of rays", "-100     minimum and maximum r of rays"},
      {"d      direct (d), or mesh (m) method", "m      direct (d), or mesh (m) method"},
      {"1e+10   final time(ms) ", "final time(ms) "},
      {"y    stop when ray first hits an electrode", "ys   stop ray if electrode crossed, active segment range"},
      {"y    stop when ray first hits an electrode", "s       secondaries option\nqq 1 2\nconstant"},
      {"1           1       =max step length,interp pts", "1           1    z2  =max\n0 1 2\n3 4"},
  };
  for (const auto& c : cases) {
    ui.warnings.clear();
    EXPECT_EQ(open_text(with_change(plain, c.from, c.to)), 0) << c.to;
    ASSERT_EQ(ui.warnings.size(), 1u) << c.to;
    EXPECT_NE(ui.warnings.front().find("of the data file input.dat"), std::string::npos) << ui.warnings.front();
    EXPECT_FALSE(builder.file_open);
  }
}

// The two names sit on either side of the limit: 127 characters are taken and kept whole, 128
// refuse the file instead of being cut to fit.
TEST_F(Builder2dTest, LongViewFileNameRefusesTheFile) {
  const std::string plain = fixture_text("user_voltages.dat");
  const std::string line = "-100 100    minimum and maximum z";
  EXPECT_EQ(open_text(with_change(plain, line, line + " file=" + std::string(127, 'v'))), 1);
  EXPECT_EQ(builder.rays.view_file.size(), 127u);
  ui.warnings.clear();
  EXPECT_EQ(open_text(with_change(plain, line, line + " file=" + std::string(128, 'v'))), 0);
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_NE(ui.warnings.front().find("longer than 127 characters"), std::string::npos);
  // The number is the place of the changed line in user_voltages.dat, so a line added above it in
  // that fixture changes it. The blank after 44 keeps 440 from matching.
  EXPECT_NE(ui.warnings.front().find("line 44 "), std::string::npos) << ui.warnings.front();
}

TEST_F(Builder2dTest, EndOfFileInsideTheRayInformationIsReported) {
  const std::string plain = fixture_text("user_voltages.dat");
  // If the heading were not found, substr would keep the whole file, which opens without warnings,
  // and the check on ui.warnings below would fail.
  const std::string cut = plain.substr(0, plain.find("+       direction of time"));
  // A file that ends too early is still opened, unlike one with an unreadable line; the warning
  // and read_incomplete are what tell it from a full one.
  ASSERT_EQ(open_text(cut), 1);
  ASSERT_FALSE(ui.warnings.empty());
  EXPECT_NE(ui.warnings.front().find("Premature end-of-file"), std::string::npos);
  EXPECT_TRUE(builder.read_incomplete);
}

TEST_F(Builder2dTest, NoRayInformationKeepsTheRestAsFootnote) {
  ASSERT_EQ(open_fixture("every_kind.dat"), 1);
  EXPECT_TRUE(builder.ray_settings.no_ray_information);
  const std::string text = fixture_text("every_kind.dat");
  // The keyword line is 19 characters long with its line break, so the footnote has to start with
  // the first character of the next line and keep everything to the end.
  EXPECT_EQ(builder.footnote, text.substr(text.find("no ray information\n") + 19));
}

}  // namespace
}  // namespace tyx::builder2d::testing
