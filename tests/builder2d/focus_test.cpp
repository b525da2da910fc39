// The focus section: each method and centre form comes back as it stands,
// the values are read from their lines, and lines the run would stop at
// refuse the file.
#include <gtest/gtest.h>

#include "tests/builder2d/builder2d_harness.hpp"

namespace tyx::builder2d::testing {
namespace {

// The focus section as it stands in the fixture, a single line. with_focus looks for exactly this
// text, so it must change together with the fixture.
const std::string no_focus = "n     iterate to focus\n";

// Puts a section in place of the fixture's "no focus" line. The line before it is part of the
// search text, which ties the change to that place in the file. The section must end with a line
// break, because the one of the replaced line goes with it.
std::string with_focus(const std::string& section) {
  return with_change(fixture_text("user_voltages.dat"), "scatter.dat name of file that holds control data for User's "
                                                        "scattering routine\n" + no_focus,
                     "scatter.dat name of file that holds control data for User's scattering routine\n" + section);
}

// The name becomes part of the test's name; the section is the complete text from the iterate line
// to its last line.
struct FocusCase {
  const char* name;
  const char* section;
};

// Each section is written exactly as the builder saves it, spacing and trailing comments included,
// because the saved file is compared with it as a whole. The tests below take entries 1 and 2 by
// index, so a new form belongs at the end.
const FocusCase focus_forms[] = {
    {"Stepping", "ys      iterate to focus\n2 5 4000 250      nr of voltage to step, nr of steps, initial value, step\n"},
    {"SpecifiedCentreWithConstraints",
     "yiw     iterate to focus\n"
     "2     focus data, total number of different voltages to be varied\n"
     "1 50    focus data, number of a voltage to be varied, and its excursion\n"
     "2 100    focus data, number of a voltage to be varied, and its excursion\n"
     "s 0 50    focus data, specified r and z of centre of focus\n"
     "10      focus data, total number of rays to be considered\n"
     "0.001 20      focus data, tolerance level and maximum number of iterations\n"
     "0.05 2      focus data, 'maximum distance' and 'penalty factor'\n"
     "2 1      Number of voltage and angle limits\n"
     "upper 1 5000 10      constraints data, upper limit, voltage number, limit, penalty\n"
     "lower 2 100 10      constraints data, upper limit, voltage number, limit, penalty\n"
     "0 1 100 0.01  constraints for angles, rz direction, conversion factor, limit\n"},
    {"MultipleFocusMaximiseCurrent",
     "y z 0.5 1.5  iterate to focus, maximise current\n"
     "1     focus data, total number of different voltages to be varied\n"
     "1 50    focus data, number of a voltage to be varied, and its excursion\n"
     "S 6    focus data, multiple focus, number of rays \n"
     "1 3 0 50      ray numbers, (x,z) of focus\n"
     "4 6 0.5 50      ray numbers, (x,z) of focus\n"
     "6      focus data, total number of rays to be considered\n"
     "0.001 5      focus data, tolerance level and maximum number of iterations\n"
     "0.05 2      focus data, 'maximum distance' and 'penalty factor'\n"
     "0 0      Number of voltage and angle limits\n"},
    {"FreeMultiple",
     "yr      iterate to focus\n"
     "1     focus data, total number of different voltages to be varied\n"
     "1 50    focus data, number of a voltage to be varied, and its excursion\n"
     "T 4    focus data, free multiple focus, number of rays \n"
     "1 2      ray numbers\n3 4      ray numbers\n"
     "4      focus data, total number of rays to be considered\n"
     "0.001 5      focus data, tolerance level and maximum number of iterations\n"
     "0.05 2      focus data, 'maximum distance' and 'penalty factor'\n"
     "0 0      Number of voltage and angle limits\n"},
    {"FreeCentre",
     "ym      iterate to focus\n"
     "1     focus data, total number of different voltages to be varied\n"
     "1 50    focus data, number of a voltage to be varied, and its excursion\n"
     "f    focus data, free centre of focus\n"
     "4      focus data, total number of rays to be considered\n"
     "0.001 5      focus data, tolerance level and maximum number of iterations\n"
     "0.05 2      focus data, 'maximum distance' and 'penalty factor'\n"
     "0 0      Number of voltage and angle limits\n"},
};

// Joins the builder fixture, which supplies open_text, written and ui, with the parameter of each
// form.
class FocusForms : public Builder2dTest, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(FocusForms, ComeBackAsTheyStand) {
  const std::string text = with_focus(GetParam().section);
  ASSERT_EQ(open_text(text), 1);
  // gtest evaluates the streamed part only when the check fails, so front() is not reached on an
  // empty list.
  EXPECT_TRUE(ui.warnings.empty()) << ui.warnings.front();
  EXPECT_FALSE(builder.read_incomplete);
  // The whole file is compared, so a form that disturbs the lines around its section fails too.
  EXPECT_EQ(written(), text);
}

// gtest accepts only letters, digits and underscores in these names, and they must differ from
// each other.
INSTANTIATE_TEST_SUITE_P(Forms, FocusForms, ::testing::ValuesIn(focus_forms),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Builder2dTest, FocusValuesComeFromTheirLines) {
  ASSERT_EQ(open_text(with_focus(focus_forms[1].section)), 1);
  const focus_data& f = builder.focus;
  EXPECT_TRUE(f.method_automatic);
  EXPECT_TRUE(f.use_maximum);
  EXPECT_TRUE(f.use_ray_currents);
  EXPECT_EQ(f.voltages_to_vary, 2);
  // varied[1] is the second voltage line, "2 100": voltage 2 with excursion 100.
  EXPECT_EQ(f.varied[1].voltage, 2);
  EXPECT_DOUBLE_EQ(f.varied[1].step, 100);
  EXPECT_TRUE(f.centre_specified);
  EXPECT_DOUBLE_EQ(f.centre_z, 50);
  EXPECT_EQ(f.rays, 10);
  EXPECT_EQ(f.iterations, 20);
  // From "2 1", two voltage limits and one angle limit. The two voltage lines follow in order,
  // upper and then lower.
  EXPECT_EQ(f.voltage_constraints, 2);
  EXPECT_TRUE(f.constraints[0].upper);
  EXPECT_FALSE(f.constraints[1].upper);
  // The angle line "0 1 100 0.01" gives direction z = 1 from its second number and the limit from
  // its last.
  EXPECT_DOUBLE_EQ(f.angle_limit, 0.01);
  EXPECT_DOUBLE_EQ(f.direction_z, 1);
  // rfind with position 0 tests for a prefix. The footnote must begin with the line after the
  // focus section; a reader that took a line too many or too few would leave it beginning
  // elsewhere.
  EXPECT_EQ(builder.footnote.rfind("finish of trajectories", 0), 0u);

  // Opened in the same builder, so these values have to replace those of the first file.
  ASSERT_EQ(open_text(with_focus(focus_forms[2].section)), 1);
  EXPECT_TRUE(builder.focus.maximise_current);
  EXPECT_DOUBLE_EQ(builder.focus.second_radius, 1.5);
  EXPECT_EQ(builder.focus.focus_points, 2);
  // points[1] comes from the second ray line, "4 6 0.5 50", whose third number is r.
  EXPECT_DOUBLE_EQ(builder.focus.points[1].r, 0.5);
}

// Each case spoils one line of a form that otherwise opens: an unknown centre letter, a capital in
// "upper", 21 voltages to vary, a missing iteration count and a missing angle limit.
TEST_F(Builder2dTest, FocusLinesTheRunStopsAtRefuseTheFile) {
  const std::string form = focus_forms[1].section;
  const struct {
    const char* from;
    const char* to;
  } cases[] = {
      {"s 0 50    focus", "q 0 50    focus"},
      {"upper 1 5000", "Upper 1 5000"},
      {"2     focus data, total", "21     focus data, total"},
      {"0.001 20      focus", "0.001      focus"},
      {"0 1 100 0.01  constraints", "0 1 100  constraints"},
  };
  for (const auto& c : cases) {
    // The builder and its ui last for the whole loop, so without this the count below would be 2
    // in the second case.
    ui.warnings.clear();
    // The inner change spoils the section, the outer one puts it into the file. The result 0 means
    // that the file was refused.
    EXPECT_EQ(open_text(with_focus(with_change(form, c.from, c.to))), 0) << c.to;
    ASSERT_EQ(ui.warnings.size(), 1u) << c.to;
    // Only the part of the message that names the file is checked, so its line number and the
    // reason may differ from case to case.
    EXPECT_NE(ui.warnings.front().find("of the data file input.dat"), std::string::npos) << ui.warnings.front();
  }
}

}  // namespace
}  // namespace tyx::builder2d::testing
