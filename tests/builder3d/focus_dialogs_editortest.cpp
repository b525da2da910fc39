// The focusing dialogs' checks: the centre of the focus on the tested
// plane, the ray ranges of the focus points, the constraints' kinds, and
// the method dialog with its step and focus windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_support.hpp"

namespace tyx::builder3d {
namespace {

using testing::EditorBench;
using testing::fixture;
using testing::read_file;
using testing::ScopedWorkDir;

test plane(double a, double b, double c, double d) {
  test t;
  t.a = a;
  t.b = b;
  t.c = c;
  t.d = d;
  return t;
}

class FocusChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(b.open("lens.dat", read_file(fixture("rays/lens_coefficients.dat"))), 1);
    b.builder.tests.list.clear();
    b.builder.tests.no_planes = false;
  }
  ScopedWorkDir dir;
  EditorBench b;
};

TEST_F(FocusChecks, CentreOnTheFirstTestPlane) {
  // The plane z = 0 through the origin with a normal of length 1; a centre
  // of size about 1.
  b.builder.tests.list.add(plane(0, 0, 1, 0));
  EXPECT_EQ(focus_on_first_test_plane(b.editors, 1, 0, 1e-7), 0);
  EXPECT_TRUE(b.ui.warnings.empty());
  EXPECT_EQ(focus_on_first_test_plane(b.editors, 1, 0, 1e-3), 1);
  ASSERT_EQ(b.ui.warnings.size(), 1u);
  EXPECT_EQ(b.ui.warnings[0],
            "The specified centre of focus does not lie on\nthe first test plane.\n"
            "The value of a*x+b*y+c*z-d is 0.001, which is non-zero,\n"
            "where a,b,c,d = 0  0  1  0\n"
            "(more exactly, the absolute value is greater than\n"
            "the reference value used by the program, 2.001e-05)\n");
}

TEST_F(FocusChecks, AFieldEmissionCathodeIsTestedOnTheSecondPlane) {
  b.builder.tests.list.add(plane(0, 0, 1, 0));
  b.builder.tests.list.add(plane(0, 0, 1, 5));
  b.builder.sources.settings.kind = SourceKind::field_emission;
  EXPECT_EQ(focus_on_first_test_plane(b.editors, 0, 0, 5), 0);
  EXPECT_EQ(focus_on_first_test_plane(b.editors, 0, 0, 0), 1);
  ASSERT_EQ(b.ui.warnings.size(), 1u);
  EXPECT_NE(b.ui.warnings[0].find("the second test plane, for a cathode.\n"), std::string::npos);
}

TEST_F(FocusChecks, NoPlanesNoFocus) {
  EXPECT_EQ(focus_on_first_test_plane(b.editors, 0, 0, 0), 1);
  ASSERT_EQ(b.ui.warnings.size(), 1u);
  EXPECT_EQ(b.ui.warnings[0], "No test planes have been defined.\nAt least one is needed when defining a focus");
}

TEST(FocusPointRanges, FollowOneAnotherUpToTheNumberOfRays) {
  struct Case {
    int first1, last1, first2, last2;
    int result;
  };
  for (const Case& c : {Case{1, 3, 4, 6, 0}, Case{1, 3, 5, 6, 1}, Case{1, 3, 4, 5, 1}, Case{2, 3, 4, 6, 1}}) {
    focus_data f;
    f.rays = 6;
    f.points[0].first_ray = c.first1;
    f.points[0].last_ray = c.last1;
    f.points[1].first_ray = c.first2;
    f.points[1].last_ray = c.last2;
    RecordingBuilderUi ui;
    EXPECT_EQ(check_ray_data(f, 2, ui), c.result) << c.first2 << "-" << c.last2;
    if (c.result == 1) {
      ASSERT_EQ(ui.warnings.size(), 1u);
      EXPECT_EQ(ui.warnings[0], "Warning, the ray numbers have not been entered correctly.");
    }
  }
}

TEST_F(FocusChecks, AutomaticFocusWindowChecksAndCancel) {
  b.builder.tests.list.add(plane(0, 0, 1, 9));
  // Automatic: no measure chosen is refused, then the centre off the plane,
  // then the corrected centre closes the window.
  b.gui.answer_next("Focusing method").choose("Automatic focussing by varying one or more voltages");
  b.gui.answer_next("Focus information")
      .type("Number of rays to consider", "6")
      .type("centre z", "8")
      .press("OK")
      .choose("Root-mean-square distance")
      .press("OK")
      .type("centre z", "9")
      .press("OK");
  SET_FOCUS_STATE(b.editors);
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  ASSERT_EQ(b.ui.warnings.size(), 2u);
  EXPECT_EQ(b.ui.warnings[0].substr(0, 27), "Please set one of the optio");
  EXPECT_EQ(b.ui.warnings[1].substr(0, 46), "The specified centre of focus does not lie on\n");
  const focus_data& f = b.builder.focus;
  EXPECT_TRUE(f.method_automatic);
  EXPECT_TRUE(f.use_rms);
  EXPECT_EQ(f.rays, 6);
  EXPECT_EQ(f.centre[2], 9);
  ASSERT_TRUE(b.save_as("focus.dat"));
  EXPECT_NE(read_file("focus.dat").find("\n1    r"), std::string::npos) << read_file("focus.dat");

  // Cancel of the method dialog leaves everything as it was.
  const focus_data edited = f;
  b.gui.answer_next("Focusing method").choose("Step through a single voltage").press("Cancel");
  SET_FOCUS_STATE(b.editors);
  EXPECT_TRUE(b.builder.focus.method_automatic);
  EXPECT_EQ(b.builder.focus.rays, edited.rays);

  // The run takes at most 7 voltage constraints: the field takes no more.
  b.gui.answer_next("Focusing method").choose("Automatic focussing by varying one or more voltages");
  b.gui.answer_next("Focus information").type("Number of voltage constraints", "12").press("Cancel");
  SET_FOCUS_STATE(b.editors);
  EXPECT_EQ(b.builder.focus.voltage_constraints, edited.voltage_constraints);
  b.gui.answer_next("Focusing method").choose("Automatic focussing by varying one or more voltages");
  b.gui.answer_next("Focus information").type("Number of voltage constraints", "12").press("Edit voltage constraints").press("OK");
  b.gui.answer_next("Edit voltage limits").press("Cancel");
  SET_FOCUS_STATE(b.editors);
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  EXPECT_EQ(b.builder.focus.voltage_constraints, 7);
}

TEST_F(FocusChecks, VoltageConstraintsNeedLowerOrUpper) {
  b.builder.focus.voltage_constraints = 2;
  b.builder.focus.constraints[1].lower = true;  // the first has no kind
  b.gui.answer_next("Edit voltage limits").press("OK").choose("Upper").press("OK");
  edit_v_limits(b.editors);
  ASSERT_EQ(b.ui.warnings.size(), 1u);
  EXPECT_EQ(b.ui.warnings[0], "Please set constraint to be either lower or upper?");
}

// With magnetic scaling the voltage-step dialog says which voltage numbers
// vary the scale factors: N + 1 for the total field, N + 1 to N + 4 for the
// four components (3 applied voltages: 4, and 4 to 7).
TEST_F(FocusChecks, VoltageStepDialogNamesTheNumbersOfTheMagneticScaleFactors) {
  struct Case {
    bool scaling;
    bool total;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {true, true, {"To vary scale factor of magnetic field then in last entry use voltage nr = 4"}},
      {true, false, {"To vary the 4 scale factors of magnetic field then ", "use voltage numbers 4 to 7 at the end of the list."}},
      {false, true, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    b.builder.voltages.header_count = 3;
    b.builder.magnets.scaling = c.scaling;
    b.builder.magnets.scale_total = c.total;
    b.gui.answer_next("Voltage step").press("OK");
    edit_focus_voltages(b.editors);
    const gui::Node& w = b.gui.modal_log().back().window;
    for (const std::string& note : c.notes) EXPECT_NE(w.find(note, "text"), nullptr) << note << "\n" << gui::print(w);
    EXPECT_EQ(w.find("use voltage numbers 4 to 7 at the end of the list.", "text") != nullptr, c.scaling && !c.total);
    EXPECT_EQ(w.find("To vary scale factor of magnetic field then in last entry use voltage nr = 4", "text") != nullptr,
              c.scaling && c.total);
  }
}

}  // namespace
}  // namespace tyx::builder3d
