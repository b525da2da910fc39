// Opening input data files through the bridge and writing them again:
// backup.tmp and scratch.tmp must hold the file exactly as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "builder3d/data_builder.hpp"
#include "test_support.hpp"

namespace tyx::builder3d {
namespace {

using testing::fixture;
using testing::read_file;
using testing::ScopedWorkDir;
using testing::write_file;

class OpenedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    int n = 3000;
    ASSERT_TRUE(HOST_INIT(builder, n));
  }

  int open(const std::string& name) { return HOST_FO(builder, settings, CurrentDataFile{name, static_cast<int>(name.size())}); }

  ScopedWorkDir dir;
  RecordingBuilderUi ui;
  DataBuilder builder{ui};
  BuilderSettings settings;
};

class FixtureRoundTrip : public OpenedFile, public ::testing::WithParamInterface<const char*> {};

TEST_P(FixtureRoundTrip, ScratchFileForARunEqualsTheFileOpened) {
  const std::string original = read_file(fixture(GetParam()));
  ASSERT_FALSE(original.empty());
  write_file("Data File.dat", original);

  ASSERT_EQ(open("Data File.dat"), 1);
  EXPECT_TRUE(ui.warnings.empty()) << ui.warnings.front();
  EXPECT_EQ(read_file("backup.tmp"), original);

  ASSERT_EQ(HOST_TEMP_FILE(builder, settings), 1);
  EXPECT_EQ(read_file("scratch.tmp"), original);
  EXPECT_EQ(read_file("Data File.dat"), original);
  EXPECT_TRUE(ui.warnings.empty());
  EXPECT_EQ(HOST_FC(builder, settings), 0);
  EXPECT_TRUE(ui.questions.empty());
}

TEST_P(FixtureRoundTrip, FileWrittenByTheBuilderReadsBackAndWritesAgainByteForByte) {
  write_file("first.dat", read_file(fixture(GetParam())));
  ASSERT_EQ(open("first.dat"), 1);
  ASSERT_TRUE(HOST_SAVEAS(builder, settings, CurrentDataFile{"second.dat", 10}));
  const std::string written = read_file("second.dat");

  DataBuilder again(ui);
  int n = 3000;
  ASSERT_TRUE(HOST_INIT(again, n));
  ASSERT_EQ(HOST_FO(again, settings, CurrentDataFile{"second.dat", 10}), 1);
  ASSERT_EQ(HOST_TEMP_FILE(again, settings), 1);
  EXPECT_EQ(read_file("scratch.tmp"), written);
}

INSTANTIATE_TEST_SUITE_P(FrontSectionOptions, FixtureRoundTrip,
                         ::testing::Values("front_constant.dat", "front_sinusoidal.dat", "front_user.dat"));

TEST_F(OpenedFile, FixturesSetTheRecordsTheirLinesDescribe) {
  write_file("c.dat", read_file(fixture("front_constant.dat")));
  ASSERT_EQ(open("c.dat"), 1);
  EXPECT_TRUE(builder.header.no_headers);
  EXPECT_TRUE(builder.header.commas);
  EXPECT_TRUE(builder.header.level_most);
  EXPECT_TRUE(builder.header.cumulative);
  EXPECT_EQ(settings.word[colouring_mode_word], 2);
  EXPECT_TRUE(builder.symmetry.forced_hexagonal);
  EXPECT_TRUE(builder.symmetry.antisymmetric_sixfold);
  EXPECT_EQ(builder.header.allow_outside, 1u);
  EXPECT_TRUE(builder.header.inscribe_sometimes);
  EXPECT_EQ(builder.voltages.list.number(), 2);
  EXPECT_DOUBLE_EQ(builder.voltages.list[1].values[0], -2500.5);
  EXPECT_EQ(builder.voltages.list[1].comment, "anode");
  EXPECT_EQ(builder.segment.steps, 3);
  EXPECT_TRUE(builder.segment.exact_way);
  EXPECT_TRUE(builder.segment.nearness);
  EXPECT_DOUBLE_EQ(builder.segment.aspect_weighting_factor, 2.0);
  EXPECT_TRUE(builder.segment_extras.import_potentials);
  EXPECT_EQ(builder.segment_extras.import_file, "grid.pot");
  EXPECT_DOUBLE_EQ(builder.segment.dielectric_inaccuracy, 0.002);
  EXPECT_EQ(builder.alongline.list.number(), 5);
  EXPECT_TRUE(builder.segment_extras.net_force);
  EXPECT_TRUE(builder.segment_extras.exclude_symmetry_related);
  EXPECT_EQ(builder.segment_extras.last_segment, 120u);
  ASSERT_EQ(builder.electrodes.count, 1);
  EXPECT_EQ(builder.electrodes.items[0].type_word, "cyl");
  EXPECT_EQ(builder.electrodes.items[0].comment, "outer tube");

  write_file("s.dat", read_file(fixture("front_sinusoidal.dat")));
  ASSERT_EQ(HOST_FC(builder, settings), 0);
  ASSERT_EQ(open("s.dat"), 1);
  EXPECT_EQ(builder.voltages.mode, TimeDependence::sinusoidal_or_line_section);
  EXPECT_EQ(builder.voltages.list[1].line_section, 1);
  EXPECT_EQ(builder.magnets.list.number(), 13);
  EXPECT_TRUE(builder.magnets.scaling);
  EXPECT_DOUBLE_EQ(builder.magnets.scale_factor, 1.25);
  EXPECT_TRUE(builder.symmetry.ray[0]);
  EXPECT_TRUE(builder.symmetry.ray[3]);
  EXPECT_FALSE(builder.symmetry.compounding_disabled);
  EXPECT_TRUE(builder.nearaxis.on);
  EXPECT_EQ(builder.nearaxis.first, "lenses.dat");
  EXPECT_EQ(builder.nearaxis.second, "coeffs.dat");
  EXPECT_TRUE(builder.segment.concentration);
  EXPECT_EQ(builder.segment.concentration_count, 50);
  EXPECT_TRUE(builder.segment_extras.import_charges);
  EXPECT_FALSE(builder.segment_extras.net_force);
  EXPECT_DOUBLE_EQ(builder.alongline.list[1].time, 1.5);
  // The footnote of the file opened before is not carried over.
  EXPECT_EQ(builder.footnote.find("einzel"), std::string::npos);
  EXPECT_EQ(builder.footnote, "\nfootnote after a blank line\n");

  write_file("u.dat", read_file(fixture("front_user.dat")));
  ASSERT_EQ(HOST_FC(builder, settings), 0);
  ASSERT_EQ(open("u.dat"), 1);
  EXPECT_EQ(builder.voltages.mode, TimeDependence::user_defined);
  EXPECT_EQ(builder.voltages.timedata_file, "myclock.dat");
  EXPECT_TRUE(builder.symmetry.compounding_disabled);
  EXPECT_FALSE(builder.magnets.scale_total);
  EXPECT_EQ(builder.magnets.list[0].ignore_missing, 1);
  EXPECT_EQ(builder.magnets.list[1].ignore_missing, 0);
  EXPECT_TRUE(builder.segment.zero_total_charge_disabled);
  EXPECT_TRUE(builder.ray_settings.no_ray_information);
  EXPECT_EQ(builder.footnote, "the file ends without a line break");
}

TEST_F(OpenedFile, WindowsLineEndsAreReadAsLineEnds) {
  std::string text = read_file(fixture("front_constant.dat"));
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  write_file("dos.dat", crlf);
  ASSERT_EQ(open("dos.dat"), 1);
  EXPECT_TRUE(ui.warnings.empty());
  ASSERT_EQ(HOST_TEMP_FILE(builder, settings), 1);
  EXPECT_EQ(read_file("scratch.tmp"), text);
}

TEST_F(OpenedFile, NoRayInformationEndsTheFileWithTheFootnote) {
  write_file("c.dat", read_file(fixture("front_constant.dat")));
  ASSERT_EQ(open("c.dat"), 1);
  ASSERT_EQ(HOST_TEMP_FILE(builder, settings), 1);
  const std::string scratch = read_file("scratch.tmp");
  const std::string end =
      "F 1 120  range of segments for calculating net force\nno ray information\nFootnote: einzel lens test file\n"
      "  second footnote line with blanks   \n";
  ASSERT_GE(scratch.size(), end.size());
  EXPECT_EQ(scratch.substr(scratch.size() - end.size()), end);
}

// The isolated sphere of the examples with another inaccuracy line.
std::string sphere_with_inaccuracy_line(const std::string& line) {
  std::string text = read_file(std::filesystem::path(TYX_SOURCE_DIR) / "examples" / "isolated_sphere.dat");
  const std::string old_line = "1e-07         n     0.001      Q inacc,non-0 total Q,improve matrix,import,diel inacc\n";
  const std::size_t at = text.find(old_line);
  if (at == std::string::npos) return {};
  return text.replace(at, old_line.size(), line + "\n");
}

TEST_F(OpenedFile, ChargeInaccuracyOfTheFileIsKeptThroughOpenAndSave) {
  struct Case {
    const char* line;
    double inaccuracy;
  };
  for (const Case& c : {Case{"1e-05         n     0.001      Q inacc,non-0 total Q,improve matrix,import,diel inacc", 1e-5},
                        Case{"0.999         n     0.001      Q inacc,non-0 total Q,improve matrix,import,diel inacc", 0.999},
                        Case{"1             n     0.001      Q inacc,non-0 total Q,improve matrix,import,diel inacc", 1.0}}) {
    const std::string original = sphere_with_inaccuracy_line(c.line);
    ASSERT_FALSE(original.empty());
    write_file("in.dat", original);
    ASSERT_EQ(open("in.dat"), 1) << c.line;
    EXPECT_DOUBLE_EQ(builder.segment.charge_inaccuracy, c.inaccuracy) << c.line;
    ASSERT_TRUE(HOST_SAVEAS(builder, settings, CurrentDataFile{"out.dat", 7}));
    EXPECT_EQ(read_file("out.dat"), original) << c.line;
  }
}

TEST_F(OpenedFile, FreshBuilderWritesTheDefaults) {
  settings.word[colouring_mode_word] = 1;
  ASSERT_EQ(HOST_TEMP_FILE(builder, settings), 1);
  EXPECT_EQ(read_file("scratch.tmp"),
            "Created by tyx3d data-builder\n"
            "temp.dat name of hidden output file, for processed data\n"
            "ray.dat  name of main ray output file, for ray data\n"
            "p      v  n/p/m/a for print level, cumulative, colour electrodes\n"
            "0 0 0 0   voltage reflection symmetries in x,y,z,x=y planes\n"
            "0     number of different voltages (time-independent)\n"
            "0.001  20    0   allowed consistency error, side/length ratio check, allow outside zs\n"
            "a  apply inscribing correction (a/s/n=always/sometimes/never)\n"
            "end of electrode information\n"
            "0     -1 0.5    final nmbr segs, nmbr steps, weight\n"
            "1e-07               0.001      Q inacc,non-0 total Q,improve matrix,import,diel inacc\n"
            "end of segment information\n"
            "n      no more magnetic fields from menu\n"
            "n n n        no more potentials and fields along a line\n"
            "no ray information\n");
}

}  // namespace
}  // namespace tyx::builder3d
