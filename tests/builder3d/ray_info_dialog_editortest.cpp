// The dialog "Tracing and screen options" and its parameter dialogs driven
// through the headless window layer's script: OK changes exactly the lines
// of what was edited, Cancel after a change saves the file unchanged, and
// the checks of OK hold.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "editor_support.hpp"

namespace tyx::builder3d {
namespace {

using testing::EditorBench;
using testing::fixture;
using testing::lines_of;
using testing::read_file;
using testing::ScopedWorkDir;

// The lines of `after` that differ from `before` (same number of lines),
// keyed by their old text.
std::map<std::string, std::string> changed_lines(const std::string& before, const std::string& after) {
  const auto a = lines_of(before);
  const auto b = lines_of(after);
  std::map<std::string, std::string> changed;
  // This check does not end the function, so the loop below is bounded by the shorter file.
  EXPECT_EQ(a.size(), b.size());
  for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k) {
    // The key is the old text, so two equal lines that both change would share one entry, and the
    // later one would be kept.
    if (a[k] != b[k]) changed[a[k]] = b[k];
  }
  return changed;
}

constexpr const char* caption = "Tracing and screen options";

// The steps of edit are run on two separate answers, once before Cancel and once before OK, so
// they must not press either button themselves. The expected map pairs the old text of a line with
// its new text.
struct RayDialogCase {
  const char* name;
  std::function<void(gui::Answer&)> edit;  // the steps before OK or Cancel
  std::map<std::string, std::string> expected;
};

// Each edit has to change the record, because the test expects the question that Cancel asks about
// lost changes. Numbers are padded on the step line: 0.25 is one character longer than 0.5, so one
// blank fewer follows and the 2 stays in column 13.
const RayDialogCase ray_cases[] = {
    {"FinalTime", [](gui::Answer& a) { a.type("Final time permitted for rays (ms)", "2e-05"); },
     {{"1e-05   final time (ms) ", "2e-05   final time (ms) "}}},
    {"StepAndInaccuracy",
     [](gui::Answer& a) {
       // The dialog takes the inaccuracy in percent and the file holds a fraction: 0.1 percent is
       // written as 0.001.
       a.type("   Maximum step length or time", "0.25")
           .type("Inaccuracy for ray tracing, percent (usually 0.1 or 0.01)", "0.1");
     },
     {{"0.5         2           =max step length,interp pts", "0.25        2           =max step length,interp pts"},
      {"0.0001 1e-05  fractional inaccuracies for (1) ray tracing and (2) potentials and fields",
       "0.001 1e-05  fractional inaccuracies for (1) ray tracing and (2) potentials and fields"}}},
    {"RayLimitsAndNegativeTime",
     [](gui::Answer& a) { a.type("ray maximum z", "12").choose("Negative time"); },
     {{"-1 11     minimum and maximum z", "-1 12     minimum and maximum z"},
      {"+ y   direction of time, stop when ray first hits an electrode",
       "- y   direction of time, stop when ray first hits an electrode"}}},
    {"FieldOfView", [](gui::Answer& a) { a.type("view minimum y", "-30"); },
     {{"-25 25    minimum and maximum y", "-30 25    minimum and maximum y"}}},
};

// The file is opened from a text that is also kept in original, so both saved files can be
// compared with what was loaded.
class RayInfoDialog : public ::testing::TestWithParam<RayDialogCase> {
 protected:
  void SetUp() override {
    original = read_file(fixture("rays/lens_coefficients.dat"));
    ASSERT_EQ(b.open("lens.dat", original), 1);
  }
  ScopedWorkDir dir;
  EditorBench b;
  std::string original;
};

TEST_P(RayInfoDialog, OkChangesExactlyItsLinesAndCancelNothing) {
  // The answer is scripted before EDIT_RAY_INFO opens the window, and the closing button comes
  // last, after the case's own steps.
  gui::Answer& cancel = b.gui.answer_next(caption);
  GetParam().edit(cancel);
  cancel.press("Cancel");
  EDIT_RAY_INFO(b.editors);
  EXPECT_EQ(b.ui.questions.size(), 1u);  // the record had changed: asked before losing it
  // Saving under another name shows what the builder holds after Cancel, which reading lens.dat
  // alone could not.
  ASSERT_TRUE(b.save_as("cancelled.dat"));
  EXPECT_EQ(read_file("cancelled.dat"), original);

  gui::Answer& ok = b.gui.answer_next(caption);
  GetParam().edit(ok);
  ok.press("OK");
  EDIT_RAY_INFO(b.editors);
  // Nothing is left in the script, so the dialog did open both times and took its answers.
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  EXPECT_EQ(read_file("lens.dat"), original);  // OK writes no file
  ASSERT_TRUE(b.save_as("edited.dat"));
  EXPECT_EQ(changed_lines(original, read_file("edited.dat")), GetParam().expected);
  EXPECT_TRUE(b.ui.warnings.empty()) << b.ui.warnings.front();
}

// The case name becomes part of the test name, where letters, digits and underscores are allowed,
// and it must be unique in the table.
INSTANTIATE_TEST_SUITE_P(Edits, RayInfoDialog, ::testing::ValuesIn(ray_cases),
                         [](const ::testing::TestParamInfo<RayDialogCase>& info) { return std::string(info.param.name); });

TEST(RayInfoDialogChecks, InaccuraciesLieBetweenOneHundredThousandthAndTenPercent) {
  struct Case {
    double ray_percent;
    double field_percent;
    int result;
  };
  ScopedWorkDir dir;
  EditorBench b;
  // Both limits belong to the permitted range: 0.00001 and 10 percent pass, 0.000009 and 10.1 are
  // refused. The first four cases vary the ray value and the last two the value for potentials and
  // fields. The result is 1 for a refusal and 0 otherwise.
  for (const Case& c : {Case{0.00001, 0.001, 0}, Case{0.000009, 0.001, 1}, Case{10, 0.001, 0},
                        Case{10.1, 0.001, 1}, Case{0.01, 0.000009, 1}, Case{0.01, 10, 0}}) {
    // The bench serves all cases and its log keeps growing, so each case compares with the length
    // before its call: a refusal adds one message box, an accepted pair none.
    const std::size_t shown = b.gui.modal_log().size();
    EXPECT_EQ(ray_inaccuracies_ok(b.editors, c.ray_percent, c.field_percent), c.result) << c.ray_percent;
    if (c.result == 1) {
      ASSERT_EQ(b.gui.modal_log().size(), shown + 1);
      const gui::ModalRecord& box = b.gui.modal_log().back();
      EXPECT_EQ(box.window.label, "Checking ray information");
      EXPECT_NE(gui::print(box.window).find("One of the ray inaccuracies lies outside permitted range 1e-05 to 10 percent "),
                std::string::npos);
    } else {
      EXPECT_EQ(b.gui.modal_log().size(), shown);
    }
  }
}

// A refused inaccuracy keeps the dialog open; the corrected value closes it.
TEST(RayInfoDialogChecks, RefusedInaccuracyKeepsTheDialogOpen) {
  ScopedWorkDir dir;
  EditorBench b;
  ASSERT_EQ(b.open("lens.dat", read_file(fixture("rays/lens_coefficients.dat"))), 1);
  // One answer covers both attempts. The first OK is refused and leaves the window open, so the
  // script goes on in the same window with the corrected value.
  b.gui.answer_next(caption)
      .type("Inaccuracy for ray tracing, percent (usually 0.1 or 0.01)", "0.000009")
      .press("OK")
      .type("Inaccuracy for ray tracing, percent (usually 0.1 or 0.01)", "0.00001")
      .press("OK");
  // The message box opens while the ray dialog is still open, and needs an answer of its own.
  b.gui.answer_next("Checking ray information").press("OK");
  EDIT_RAY_INFO(b.editors);
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  // 0.00001 percent is held as the fraction 1e-7.
  EXPECT_NEAR(b.builder.rays.ray_inaccuracy, 1e-7, 1e-20);
}

// "No" to the question of Cancel keeps the dialog and the edit.
TEST(RayInfoDialogChecks, CancelAnsweredNoKeepsTheEdit) {
  ScopedWorkDir dir;
  EditorBench b;
  ASSERT_EQ(b.open("lens.dat", read_file(fixture("rays/lens_coefficients.dat"))), 1);
  // The false is the reply to the question that Cancel asks. The window then stays open, and the
  // script goes on to its OK with the typed time still in place.
  b.ui.answers.push_back(false);
  b.gui.answer_next(caption).type("Final time permitted for rays (ms)", "3").press("Cancel").press("OK");
  EDIT_RAY_INFO(b.editors);
  ASSERT_EQ(b.ui.questions.size(), 1u);
  EXPECT_EQ(b.ui.questions[0], (std::vector<std::string>{"Are you sure you wish to cancel and", "lose any changes?"}));
  EXPECT_DOUBLE_EQ(b.builder.rays.final_time, 3);
}

TEST(RayInfoDialogChecks, MaximumDistanceBelowTheRayLimitsIsOnlyWarned) {
  ScopedWorkDir dir;
  EditorBench b;
  ASSERT_EQ(b.open("lens.dat", read_file(fixture("rays/lens_coefficients.dat"))), 1);
  RayInfoSettings& s = b.builder.ray_settings;
  // The three settings together make the distance limit active and measured from the z axis; the
  // check compares it with the corner of the x and y limits.
  s.limit_distance = true;
  s.from_axis = true;
  s.do_not_limit = false;
  // From the z axis: sqrt(25^2 + 30^2) = 39.05 > 39, the z limits not counted.
  b.gui.answer_next(caption).type("ray maximum y", "30").press("OK");
  // Set directly in the record, just below the 39.05 of the corner. The answer above is only
  // queued, so the dialog still opens with this value.
  b.builder.rays.maximum_distance = 39;
  EDIT_RAY_INFO(b.editors);
  ASSERT_EQ(b.ui.warnings.size(), 1u);
  // Only the opening of the warning is compared; the rest, after "is", is left out.
  EXPECT_EQ(b.ui.warnings[0].substr(0, 96),
            "The value you have entered, in the Ray limits sheet, for the maximum distance from the z axis\nis");
  EXPECT_DOUBLE_EQ(b.builder.rays.ray_maximum[1], 30);  // the dialog closed with the edit

  b.ui.warnings.clear();
  // The distance 39 is still below 39.05, but this edit touches a velocity limit and no ray limit,
  // so the check does not warn again.
  b.gui.answer_next(caption).type("maximum vx", "1e9").press("OK");  // no ray limit changed
  EDIT_RAY_INFO(b.editors);
  EXPECT_TRUE(b.ui.warnings.empty());
}

// Two step regions by time, set in the advanced options; unticking the
// option drops them again.
TEST(RayOptionDialogs, StepRegionsByTimeAreWrittenOnTheStepLine) {
  ScopedWorkDir dir;
  EditorBench b;
  const std::string original = read_file(fixture("rays/lens_coefficients.dat"));
  ASSERT_EQ(b.open("lens.dat", original), 1);
  // Pressing Parameters opens the next window from inside this one. The last OK here is carried
  // out after the inner windows have closed.
  b.gui.answer_next(caption)
      .choose("or limit step times (ms)")
      .tick("Advanced option for step lengths")
      .press("Parameters")
      .press("OK");
  b.gui.answer_next("Option for changing maximum step length")
      .type("Number of regions", "2")
      .choose("time")
      .press("Parameters")
      .press("OK");
  // This window has the same caption as the one before, so the order of the two answers decides
  // which window gets which: first the number and kind of the regions, then their times and steps.
  b.gui.answer_next("Option for changing maximum step length")
      .type("1st region: initial time", "0")
      .type("1st region: final time", "1e-6")
      .type("1st region: maximum step", "1e-8")
      .type("2nd region: initial time", "2e-6")
      .type("2nd region: final time", "3e-6")
      .type("2nd region: maximum step", "2e-8");
  EDIT_RAY_INFO(b.editors);
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  // The dtmax texts of limited step times.
  const auto& log = b.gui.modal_log();
  // The log holds the windows in the order they opened: the ray dialog, the options and the region
  // table. The length is checked before the indexes are used.
  ASSERT_GE(log.size(), 3u);
  EXPECT_NE(gui::print(log[1].window).find("dtmax"), std::string::npos);
  EXPECT_NE(gui::print(log[2].window).find("3rd region: initial time"), std::string::npos);
  // tyx3d's note on negative values says "step length" with step times too.
  EXPECT_NE(log[2].window.find("If a step length is negative the region is ignored."), nullptr);
  EXPECT_EQ(log[2].window.find("If a step time is negative the region is ignored."), nullptr);
  const ray_info& r = b.builder.rays;
  EXPECT_EQ(r.region_kind, 't');
  EXPECT_EQ(r.step_region_count, 2);
  // The table has a row for a third region as well, but with two regions only the first two rows
  // can be filled in.
  EXPECT_TRUE(r.region_rows_enabled[1]);
  EXPECT_FALSE(r.region_rows_enabled[2]);
  ASSERT_TRUE(b.save_as("regions.dat"));
  const std::string saved = read_file("regions.dat");
  const auto lines = lines_of(saved);
  // Looks for the step line by its text. If the text is not found, step equals the number of
  // lines, and the ASSERT below stops the test before the line is used.
  std::size_t step = 0;
  while (step < lines.size() && lines[step].find("max step") == std::string::npos) ++step;
  ASSERT_LT(step + 2, lines.size()) << saved;
  // Limiting step times instead of lengths is written as a minus sign before the maximum step, so
  // 0.5 becomes -0.5.
  EXPECT_EQ(lines[step].substr(0, 4), "-0.5");
  ASSERT_GE(lines[step].size(), 19u);
  // Column 18 holds the kind of region, t for time, and column 19 the number of regions. The
  // length was checked above so that both indexes exist.
  EXPECT_EQ(lines[step][17], 't');
  EXPECT_EQ(lines[step][18], '2');

  // Choosing energy and then Cancel keeps the kind letter.
  b.gui.answer_next(caption).press("Parameters").press("OK");
  b.gui.answer_next("Option for changing maximum step length").choose("energy").press("Cancel");
  EDIT_RAY_INFO(b.editors);
  EXPECT_EQ(b.builder.rays.region_kind, 't');

  // Unticking the option sets the number of regions to 0.
  b.gui.answer_next(caption).tick("Advanced option for step lengths", 0).press("OK");
  EDIT_RAY_INFO(b.editors);
  EXPECT_EQ(b.builder.rays.step_region_count, 0);
  ASSERT_TRUE(b.save_as("no_regions.dat"));
  for (const std::string& line : lines_of(read_file("no_regions.dat"))) {
    if (line.find("max step") != std::string::npos) {
      // A line shorter than 18 characters has no kind letter; the length is tested first so that
      // index 17 is not read beyond the end.
      EXPECT_TRUE(line.size() < 18 || line[17] == ' ') << line;
    }
  }
}

TEST(RayOptionDialogs, RegionsNeedTheQuantityThatMarksThem) {
  ScopedWorkDir dir;
  EditorBench b;
  ASSERT_EQ(b.open("lens.dat", read_file(fixture("rays/lens_coefficients.dat"))), 1);
  // The first OK comes before a quantity is chosen. It is refused with a warning and the window
  // stays open, so the steps that follow choose z and press OK in the same window.
  b.gui.answer_next("Option for changing maximum step length")
      .type("Number of regions", "1")
      .press("OK")
      .choose("z, axial distance")
      .press("OK");
  get_change_zte(b.editors);
  ASSERT_EQ(b.ui.warnings.size(), 1u);
  EXPECT_EQ(b.ui.warnings[0], "Choose z, time or energy for the regions of changed maximum step.");
  EXPECT_EQ(b.builder.rays.region_kind, 'z');
  EXPECT_EQ(b.builder.rays.step_region_count, 1);
}

TEST(RayOptionDialogs, DistanceLimitFromTheAxisAndItsCancel) {
  ScopedWorkDir dir;
  EditorBench b;
  const std::string original = read_file(fixture("rays/lens_coefficients.dat"));
  ASSERT_EQ(b.open("lens.dat", original), 1);
  b.gui.answer_next(caption).tick("Limit distance from origin or axis").press("OK");
  EDIT_RAY_INFO(b.editors);
  b.gui.answer_next("Option for limiting the distance of rays from the origin or the z axis")
      .choose("limit distance from z axis")
      .type("minimum distance", "0")
      .type("maximum distance", "20");
  get_limit_rhorad(b.editors);
  ASSERT_TRUE(b.save_as("axis.dat"));
  const auto lines = lines_of(read_file("axis.dat"));
  // The saved file must show the limit in two places, the letter on the printing line and the
  // distances themselves. Two flags let the lines come in either order.
  bool printing_line = false;
  bool distance_line = false;
  for (const std::string& line : lines) {
    // The letter c stands in column 3 of the printing line; the length test guards the index on a
    // shorter line.
    if (line.find("printing level") != std::string::npos) printing_line = line.size() > 2 && line[2] == 'c';
    if (line == "0 20    minimum and maximum rho (=sqrt(x^2+y^2))") distance_line = true;
  }
  EXPECT_TRUE(printing_line);
  EXPECT_TRUE(distance_line);

  // "do not limit" greys the fields; Cancel puts the choice and distances back.
  b.gui.answer_next("Option for limiting the distance of rays from the origin or the z axis")
      .choose("do not limit")
      .press("Cancel");
  get_limit_rhorad(b.editors);
  const gui::Node* field = b.gui.modal_log().back().window.find("maximum distance");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->get("enabled"), "1");  // as it opened: the distance fields usable
  // Cancel must restore the choice as well as the distance: from_axis is on again and the maximum
  // is still 20.
  EXPECT_TRUE(b.builder.ray_settings.from_axis);
  EXPECT_DOUBLE_EQ(b.builder.rays.maximum_distance, 20);
}

TEST(RayOptionDialogs, ActiveSegmentRangeAndItsCancel) {
  ScopedWorkDir dir;
  EditorBench b;
  ASSERT_EQ(b.open("lens.dat", read_file(fixture("rays/lens_coefficients.dat"))), 1);
  // No button is named, so the window closes with its values accepted. The 200 stored here is what
  // the cancelled edit to 9 must leave alone.
  b.gui.answer_next("Option for restricting active segments when an electrode is hit")
      .type("First segment", "3")
      .type("Last segment", "200");
  get_hitting_range(b.editors);
  EXPECT_EQ(b.builder.rays.first_active_segment, 3);
  EXPECT_EQ(b.builder.rays.last_active_segment, 200);
  b.gui.answer_next("Option for restricting active segments when an electrode is hit")
      .type("Last segment", "9")
      .press("Cancel");
  get_hitting_range(b.editors);
  EXPECT_EQ(b.builder.rays.last_active_segment, 200);
  EXPECT_EQ(b.topics.size(), 0u);
}

using testing::EditorBench;
using testing::fixture;
using testing::lines_of;
using testing::read_file;
using testing::ScopedWorkDir;

// The plane lines of a saved file, in order.
std::vector<std::string> plane_lines(const std::string& text) {
  // Plane lines are known by the words behind their numbers, and their order in the file is the
  // order of the list.
  std::vector<std::string> planes;
  for (const std::string& line : lines_of(text)) {
    if (line.find("a,b,c,d of test plane") != std::string::npos) planes.push_back(line);
  }
  return planes;
}

std::string first_plane_line(const std::string& text) {
  for (const std::string& line : lines_of(text)) {
    if (line.find("nr test planes") != std::string::npos) return line;
  }
  // Without a count line the result is an empty string, on which the substr(0, ...) of the tests
  // still works and gives a plain mismatch.
  return {};
}

// Opens the lens file with its own single plane or, for a count of 0, with that plane taken out.
// Each test scripts the window, runs it and compares the saved text, so it checks what reaches the
// file.
class TestPlanesWindow : public ::testing::Test {
 protected:
  void open_with_planes(int count) {
    std::string text = read_file(fixture("rays/lens_coefficients.dat"));
    if (count == 0) {
      const std::size_t at = text.find("1             nr test planes");
      // One digit is exchanged for another, so the rest of the count line keeps its columns.
      text.replace(at, 1, "0");
      const std::size_t plane = text.find("0 0 1 9      a,b,c,d");
      // The length runs from the start of the plane line to its newline, plus one for the newline
      // itself, so no blank line is left behind.
      text.erase(plane, text.find('\n', plane) + 1 - plane);
    }
    original = text;
    // ASSERT_EQ may stand here because the function returns nothing; saved() returns a string and
    // has to use EXPECT.
    ASSERT_EQ(b.open("planes.dat", text), 1);
  }
  // Saves what the builder holds now. Each call writes the same file again, so a test that
  // compares two states keeps the returned text of the first.
  std::string saved() {
    EXPECT_TRUE(b.save_as("saved.dat"));
    return read_file("saved.dat");
  }
  ScopedWorkDir dir;
  EditorBench b;
  std::string original;
};

// A file without planes shows 0 of 0 with greyed fields, and OK keeps it
// without planes: the reader's placeholder is never stored.
TEST_F(TestPlanesWindow, NoPlanesStayNoPlanes) {
  open_with_planes(0);
  b.gui.answer_next("Test planes").press("OK");
  EDIT_SPECIAL_CALLBACK(b.editors);
  const gui::Node& window = b.gui.modal_log().back().window;
  const gui::Node* a = window.find("a", "real_field");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->get("enabled"), "0");
  EXPECT_EQ(window.find("Next", "button")->get("enabled"), "0");
  EXPECT_EQ(b.editors.test_planes_enabled, 0);
  // The whole file is compared, so a stored placeholder would show both in the count and as an
  // extra plane line.
  EXPECT_EQ(saved(), original);
  EXPECT_EQ(first_plane_line(original).substr(0, 2), "0 ");
}

TEST_F(TestPlanesWindow, AddAndInsertGiveClearedPlanesAndCancelRestores) {
  open_with_planes(1);
  // Add after the first plane, then Insert before the added one.
  b.gui.answer_next("Test planes")
      .press("Add")
      .type("a", "1")
      .type("d", "2")
      .press("Insert")
      .type("b", "1")
      .type("d", "3")
      .type("n", "2")
      .press("OK");
  EDIT_SPECIAL_CALLBACK(b.editors);
  EXPECT_EQ(b.editors.test_planes_enabled, 1);
  const std::string text = saved();
  // The m in column 4 goes with a fifth number on the plane lines. It appears once a plane has n =
  // 2; the planes whose n was not typed are then written with 1.
  EXPECT_EQ(first_plane_line(text).substr(0, 4), "3  m");
  // Add puts a cleared plane after 0 0 1 9 and shows it, and typing makes it 1 0 0 2. Insert then
  // puts another before the shown one, giving 0 1 0 3. Values not typed are 0, so nothing is
  // copied from a neighbouring plane.
  EXPECT_EQ(plane_lines(text), (std::vector<std::string>{"0 0 1 9 1      a,b,c,d of test plane defined by a*x+b*y+c*z=d",
                                                         "0 1 0 3 2      a,b,c,d of test plane defined by a*x+b*y+c*z=d",
                                                         "1 0 0 2 1      a,b,c,d of test plane defined by a*x+b*y+c*z=d"}));

  // Delete and a change, then Cancel: the three planes as they were.
  b.gui.answer_next("Test planes").press("Delete").type("d", "7").press("Cancel");
  EDIT_SPECIAL_CALLBACK(b.editors);
  EXPECT_EQ(saved(), text);

  // Deleting every plane leaves 0 planes and greys the fields.
  b.gui.answer_next("Test planes").press("Delete").press("Delete").press("Delete").press("OK");
  EDIT_SPECIAL_CALLBACK(b.editors);
  EXPECT_EQ(b.builder.tests.list.number(), 0);
  EXPECT_EQ(b.editors.test_planes_enabled, 0);
  EXPECT_TRUE(plane_lines(saved()).empty());
}

// The window on a file without planes: Add gives the first real plane.
TEST_F(TestPlanesWindow, AddOnNoPlanesGivesOnePlane) {
  open_with_planes(0);
  b.gui.answer_next("Test planes").press("Add").type("c", "1").type("d", "5").press("OK");
  EDIT_SPECIAL_CALLBACK(b.editors);
  // One line and not two: the placeholder shown for an empty list does not count as a plane. With
  // a single plane and no n typed, the fifth number is left out.
  EXPECT_EQ(plane_lines(saved()),
            (std::vector<std::string>{"0 0 1 5      a,b,c,d of test plane defined by a*x+b*y+c*z=d"}));
}

}  // namespace
}  // namespace tyx::builder3d
