// The test-plane section: every form of its option line comes back as it
// stands, the planes and options are read from their columns, and the
// scattering file-name line follows S and T alike.
#include <gtest/gtest.h>

#include "tests/builder2d/builder2d_harness.hpp"

namespace tyx::builder2d::testing {
namespace {

// The tests put a test-plane section into the fixture user_voltages.dat, open the result through
// the harness, and check either the text written back or the options and planes read from it. The
// text of plain_section is the key with_change looks for, so it has to stay equal to the section
// that stands in the fixture. The test of the options opens the fixture unchanged, and its
// expected numbers are the ones visible in plain_section, such as start iteration 7 and stop plane
// 2.
const std::string plain_section =
    "2   T  s       7   nr test planes,stochastic,mult cross,stop at tstpln,start itn\n"
    "2  number of the stop test plane\n"
    "0 1 5      a,b,c of test plane\n"
    "0 1 50      a,b,c of test plane\n"
    "scatter.dat name of file that holds control data for User's scattering routine\n";

// The fixture with its test-plane section replaced by `section`.
std::string with_section(const std::string& section) {
  return with_change(fixture_text("user_voltages.dat"), plain_section, section);
}

// The name becomes the suffix of the gtest case, so it must be unique and made of letters and
// digits.
struct SectionCase {
  const char* name;
  const char* section;
};

// Later tests pick entries by position, forms[2] for crossings and forms[6] for no planes, so a
// new form belongs at the end.
const SectionCase forms[] = {
    {"Plain", "1         number of test planes, multiple crossings,stop at tstpln\n0 1 5      a,b,c of test plane\n"},
    {"Scattering",
     "1   S    nr test planes,scattering,multiple crossings,stop at tstpln\n0 1 5      a,b,c of test plane\n"
     "scat.dat name of file that holds control data for User's scattering routine\n"},
    {"StochasticMultiple",
     "2   Tm s       12  nr test planes,stochastic,mult cross,stop at tstpln,start itn\n"
     "1  number of the stop test plane\n"
     "0.5 1 5 2      a,b,c of test plane, number of crossings\n"
     "0 1 9 1      a,b,c of test plane, number of crossings\n"
     "scat.dat name of file that holds control data for User's scattering routine\n"},
    {"BeamPoints", "1     l 250  nr test planes, mult cross, stop at tstpln, beam sect pts\n0 1 5      a,b,c of test plane\n"},
    {"ScatteringBeamPoints",
     "1   S l 250  nr test planes,scatt,mult cross,stop at tstpln,beam sect pts\n0 1 5      a,b,c of test plane\n"
     "scat.dat name of file that holds control data for User's scattering routine\n"},
    {"StochasticBeamPointsStop",
     "1   T ls250    3    nr test planes,stoch,mult cross,stop at tstpln,beam sect pts,start itn\n"
     "1  number of the stop test plane\n0 1 5      a,b,c of test plane\n"
     "scat.dat name of file that holds control data for User's scattering routine\n"},
    {"NoPlanes", "0         number of test planes, multiple crossings,stop at tstpln\n"},
};

class TestPlaneForms : public Builder2dTest, public ::testing::WithParamInterface<SectionCase> {};

TEST_P(TestPlaneForms, ComeBackAsTheyStand) {
  const std::string text = with_section(GetParam().section);
  ASSERT_EQ(open_text(text), 1);
  // The streamed front() is evaluated only when the expectation fails, that is when there is a
  // warning to show.
  EXPECT_TRUE(ui.warnings.empty()) << ui.warnings.front();
  EXPECT_FALSE(builder.read_incomplete);
  // The comparison covers the whole file, so a changed blank in an option line or a lost line
  // after the section fails too.
  EXPECT_EQ(written(), text);
  EXPECT_EQ(read_file("backup.tmp"), text);
}

INSTANTIATE_TEST_SUITE_P(Forms, TestPlaneForms, ::testing::ValuesIn(forms),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Builder2dTest, TestPlaneOptionsAndPlanesFromTheirColumns) {
  ASSERT_EQ(open_fixture("user_voltages.dat"), 1);
  const test_class& t = builder.tests;
  EXPECT_TRUE(t.options.stochastic_on);
  EXPECT_TRUE(t.options.scattering_on);  // T includes scattering
  EXPECT_EQ(t.options.scattering_file, "scatter.dat");
  EXPECT_EQ(t.options.stochastic_start, 7);
  EXPECT_TRUE(t.options.stop_at_plane);
  EXPECT_EQ(t.options.stop_plane_number, 2);
  // The section has no l field, so 4000 is the value held when the file gives none.
  EXPECT_EQ(t.options.beam_section_points, 4000);
  ASSERT_EQ(t.list.number(), 2);
  // The second plane line is "0 1 50". It has no fourth number because the option line has no m,
  // and the count of crossings is then 1.
  EXPECT_EQ(t.list[1].c, 50);
  EXPECT_EQ(t.list[1].n, 1);
  // The focus line follows the scattering file name: the rest follows it.
  EXPECT_EQ(builder.footnote.rfind("finish of trajectories", 0), 0u);

  // With m set, the fourth number of a plane line is its count of crossings: "0.5 1 5 2" gives n =
  // 2.
  ASSERT_EQ(open_text(with_section(forms[2].section)), 1);
  EXPECT_EQ(builder.tests.list[0].n, 2);
  EXPECT_EQ(builder.tests.options.stochastic_start, 12);
}

TEST_F(Builder2dTest, NoPlanesKeepAnEmptyList) {
  ASSERT_EQ(open_text(with_section(forms[6].section)), 1);
  EXPECT_EQ(builder.tests.list.number(), 0);
}

TEST_F(Builder2dTest, BeamPointsOutOfRangeAndSmallLettersAreNoOptions) {
  // 5000 is refused as a number of points without a warning box being required here; the value
  // stays at 4000, and the section is written without an l field.
  ASSERT_EQ(open_text(with_section("1     l 5000  pts\n0 1 5\n")), 1);
  EXPECT_EQ(builder.tests.options.beam_section_points, 4000);
  std::string text = written();
  // The match runs from the line break before the count to the iterate line, so no stop-plane or
  // file-name line can have been written in between.
  EXPECT_NE(text.find("\n1         number of test planes, multiple crossings,stop at tstpln\n0 1 5      a,b,c of test "
                      "plane\nn     iterate"),
            std::string::npos);
  // A small t is no option: no scattering line is read.
  ASSERT_EQ(open_text(with_section("1   t     planes\n0 1 5\n")), 1);
  EXPECT_FALSE(builder.tests.options.scattering_on);
  EXPECT_FALSE(builder.tests.options.stochastic_on);
  EXPECT_EQ(builder.footnote.rfind("finish of trajectories", 0), 0u);
}

TEST_F(Builder2dTest, PlaneLinesShortOfNumbersRefuseTheFile) {
  // The four sections fail in turn on a plane with two numbers, on a missing count of crossings
  // after m, on a count of planes that is no number, and on a stop plane given as "none".
  for (const char* section : {"1         planes\n0 1\n", "1    m    planes\n0 1 5\n", "x  planes\n",
                              "1      s  planes\nnone\n0 1 5\n"}) {
    // The ui lives through the whole loop, so it is emptied for the count of one warning to hold
    // per section.
    ui.warnings.clear();
    EXPECT_EQ(open_text(with_section(section)), 0) << section;
    ASSERT_EQ(ui.warnings.size(), 1u);
    EXPECT_NE(ui.warnings.front().find("of the data file input.dat"), std::string::npos) << ui.warnings.front();
  }
}

}  // namespace
}  // namespace tyx::builder2d::testing
