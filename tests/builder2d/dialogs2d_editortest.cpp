// Scripts of the 2D header, segment and voltage dialogs on the headless
// window layer: what OK keeps, what Cancel puts back, and the checks.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "editor2d_support.hpp"

namespace tyx::builder2d {
namespace {

using testing::EditorBench2d;
using testing::ScopedWorkDir;

// The same script runs twice, first ending without a button and then with Cancel added. A script
// that runs out without pressing anything closes the window as OK does, which is why the first
// round expects the typed names and the second the ones the builder started with. GET_FILENAMES
// returns 1 in both rounds, so its result does not tell OK from Cancel.
TEST(FileNamesDialog2d, OkKeepsAndCancelRestoresTheNames) {
  for (const bool ok : {true, false}) {
    ScopedWorkDir dir;
    EditorBench2d b;
    // The queued script is held by reference, so the Cancel added below still joins it before the
    // dialog opens and plays it.
    auto& answer = b.gui.answer_next()
                       .type("Ray output data filename", "rays.out")
                       .type("Processed data filename", "lens.pro")
                       .type("Comment line = ", "a lens")
                       .tick("");
    if (!ok) answer.press("&Cancel");
    ASSERT_EQ(GET_FILENAMES(b.editors), 1);
    const HeaderSettings& h = b.builder.header;
    EXPECT_EQ(h.ray_output_name, ok ? "rays.out" : "ray.dat");
    EXPECT_EQ(h.processed_file_name, ok ? "lens.pro" : "temp.dat");
    EXPECT_EQ(h.data_title, ok ? "a lens" : "Created by tyx2d data-builder");
    EXPECT_TRUE(h.cumulative_output);  // the box keeps its state either way
  }
}

// Three symbols are stored as typed, except that "bbb" stands for blanks: it is stored as three
// spaces and sets blank_comment_start. A mixed set such as "#*#" is accepted too, but costs one
// warning.
TEST(PrintingLevelDialog2d, SymbolsReadingErrorAndCancel) {
  struct Case {
    const char* symbols;
    const char* stored;
    bool blank_start;
    std::size_t warnings;
  };
  // The element type of this list is deduced from the first entry, so that entry has to name Case;
  // the others can then be plain braces.
  for (const Case c : {Case{"###", "###", false, 0}, {"bbb", "   ", true, 0}, {"#*#", "#*#", false, 1}}) {
    ScopedWorkDir dir;
    EditorBench2d b;
    b.gui.answer_next("Printing levels").choose("most").type("Change symbols at start of electrode comments:", c.symbols);
    ASSERT_EQ(PRINTING_LEVEL_CALLBACK(b.editors), 1);
    const HeaderSettings& h = b.builder.header;
    EXPECT_EQ(h.print_level, 'm');
    EXPECT_EQ(h.comment_symbols, c.stored) << c.symbols;
    EXPECT_EQ(h.blank_comment_start, c.blank_start) << c.symbols;
    EXPECT_EQ(b.ui.warnings.size(), c.warnings) << c.symbols;
  }
  // A reading error outside 0.00001 .. 5 percent keeps the sheet open.
  ScopedWorkDir dir;
  EditorBench2d b;
  b.gui.answer_next("Printing levels")
      .type("Allowed reading error, percent", "7")
      .press("OK")
      .type("Allowed reading error, percent", "0.2");
  ASSERT_EQ(PRINTING_LEVEL_CALLBACK(b.editors), 1);
  // The dialog works in percent and the header in fractions: 0.2 percent is stored as 0.2 / 100 =
  // 0.002.
  EXPECT_DOUBLE_EQ(b.builder.header.consistency_error, 0.002);
  // The refused 7 gives the one warning; closing with 0.2 adds none.
  EXPECT_EQ(b.ui.warnings.size(), 1u);
  // Cancel puts everything back.
  b.gui.answer_next("Printing levels").choose("all").tick("No hea&ders").press("Cancel");
  // Cancel goes back to the state at opening, not to the defaults: the error stays at the 0.002
  // taken by the dialog before, while the level is still the 'p' of a fresh builder.
  ASSERT_EQ(PRINTING_LEVEL_CALLBACK(b.editors), 1);
  EXPECT_EQ(b.builder.header.print_level, 'p');
  EXPECT_FALSE(b.builder.header.no_headers);
  EXPECT_DOUBLE_EQ(b.builder.header.consistency_error, 0.002);
}

// The "Rays" page: the level letter of the ray printing line, the x,y,z
// flag only with "most", and the min-and-max box, which Cancel keeps.
TEST(PrintingLevelDialog2d, RaysPageLevelsXyzAndMinmax) {
  // A case gives the level set on opening, the script and what must be stored afterwards. The
  // level is an array of seven flags with one of them set, so start and level are indexes into it.
  struct Case {
    const char* what;
    int start;  // index of the level set on opening (order z n N p m a f), -1 none
    std::function<void(gui::Answer&)> script;
    int level;  // index set afterwards
    bool xyz;
    bool minmax;
  };
  // With no level set the dialog shows "nearly zero", and closing it stores that choice, so -1
  // becomes index 1. The x,y,z tick is dropped at "partial" (index 3) and kept at "most" (index
  // 4).
  const std::vector<Case> cases{
      {"none set shows nearly zero", -1, [](gui::Answer&) {}, 1, false, false},
      {"most with x,y,z", 4, [](gui::Answer& a) { a.tick("Print x,y,z information instead of r,phi,z"); }, 4, true,
       false},
      {"partial with x,y,z", 3, [](gui::Answer& a) { a.tick("Print x,y,z information instead of r,phi,z"); }, 3,
       false, false},
      {"zero", 5, [](gui::Answer& a) { a.choose("zero"); }, 0, false, false},
      {"numbers", 0, [](gui::Answer& a) { a.choose("nearly zero plus ray and test plane numbers"); }, 2, false, false},
      {"fields and min-max", 1,
       [](gui::Answer& a) { a.choose("all + &fields").tick("Output min and max coordinates of traced rays"); }, 6, false,
       true},
      {"Cancel keeps only the min-max box", 4,
       [](gui::Answer& a) {
         // After Cancel the level is "most" again, the one at which x,y,z could have been kept, so
         // a false print_xyz here comes from Cancel and not from the level.
         a.choose("zero")
             .tick("Print x,y,z information instead of r,phi,z")
             .tick("Output min and max coordinates of traced rays")
             .press("Cancel");
       },
       4, false, true},
  };
  for (const Case& c : cases) {
    ScopedWorkDir dir;
    EditorBench2d b;
    // The flags are cleared first so that the start level is the one flag set; with start -1 none
    // is.
    b.builder.rays.printing = {};
    if (c.start >= 0) b.builder.rays.printing[static_cast<std::size_t>(c.start)] = 1;
    c.script(b.gui.answer_next("Printing levels"));
    ASSERT_EQ(PRINTING_LEVEL_CALLBACK(b.editors), 1);
    std::array<int, 7> expected{};
    expected[static_cast<std::size_t>(c.level)] = 1;
    // The whole array is compared, so a flag left over from the start level fails as well: "zero"
    // starts at index 5 and must end with index 0 alone set.
    EXPECT_EQ(b.builder.rays.printing, expected) << c.what;
    EXPECT_EQ(b.builder.ray_settings.print_xyz, c.xyz) << c.what;
    EXPECT_EQ(b.builder.ray_settings.output_minmax, c.minmax) << c.what;
    EXPECT_EQ(b.gui.pending_answers(), 0u) << c.what;
  }
}

// Index 1 of both arrays belongs to the z=0 plane. The first dialog sets the voltage reflection
// and the ray symmetry there, and the second checks that Cancel undoes both a changed geometry and
// a changed reflection.
TEST(SymmetriesDialog2d, ReflectionsAndRaysAndCancel) {
  ScopedWorkDir dir;
  EditorBench2d b;
  b.gui.answer_next("Symmetries").choose("symmetric (z=0 plane)").tick("(z=0 plane)");
  ASSERT_EQ(EDIT_SYMMETRIES(b.editors), 1);
  EXPECT_EQ(b.builder.header.voltage_reflection[1], 1);
  EXPECT_EQ(b.builder.symmetries.ray_symmetry[1], 1);
  b.gui.answer_next("Symmetries").choose("Planar").choose("antisymmetric (z=0 plane)").press("Cancel");
  ASSERT_EQ(EDIT_SYMMETRIES(b.editors), 1);
  EXPECT_TRUE(b.builder.header.cylindrical);
  EXPECT_EQ(b.builder.header.voltage_reflection[1], 1);
}

TEST(SegmentInformationDialog2d, AdaptiveStepsNearnessAndCancel) {
  ScopedWorkDir dir;
  EditorBench2d b;
  // Pressing the button opens a second window while the first is still open. Scripts are queued in
  // the order in which the windows open, so the outer one comes first.
  b.gui.answer_next("Segment information").tick("Use adaptive segmentation").press("Adaptive parameters");
  b.gui.answer_next("Option for adaptive segmentation").type("Number of steps for adaptive segmentation (>1)", "12");
  ASSERT_EQ(EDIT_SEGMENT_INFO(b.editors), 1);
  // The 12 typed in the nested window is not stored as it stands but brought down to 9.
  EXPECT_EQ(b.builder.segment.adaptive_steps, 9);
  EXPECT_EQ(b.builder.segment.adaptive, 1);
  // Clearing adaptive segmentation gives 1 step.
  b.gui.answer_next("Segment information").tick("Use adaptive segmentation", 0);
  ASSERT_EQ(EDIT_SEGMENT_INFO(b.editors), 1);
  EXPECT_EQ(b.builder.segment.adaptive_steps, 1);
  // Cancel puts the record back; the import option and its name stay.
  b.gui.answer_next("Segment information")
      .type("Final number of segments", "500")
      .tick("Modify tests for nearness of segments.")
      .type("Reduced factor for tests", "0.5")
      .tick("Import User-supplied grid of potentials")
      .press("Data file name")
      .press("Cancel");
  // This script plays when "Data file name" is pressed, before the outer Cancel. The name it
  // enters and the import tick therefore have to outlive that Cancel, while the 500 segments and
  // the nearness change do not.
  b.gui.answer_next("Option for importing User-supplied grid of potentials").type("File name:", "grid.dat");
  ASSERT_EQ(EDIT_SEGMENT_INFO(b.editors), 1);
  EXPECT_EQ(b.builder.segment.final_segments, 0);
  EXPECT_EQ(b.builder.segment.modify_nearness, 0);
  EXPECT_TRUE(b.builder.imports.import_potentials);
  EXPECT_EQ(b.builder.imports.import_file_name, "grid.dat");
}

// Three rounds on one builder: two voltages are added, then edits are cancelled, then the list is
// filled up. Each round starts from the list the one before left behind, so their order matters.
TEST(VoltagesDialog2d, ListTimeDependenceAndCancel) {
  ScopedWorkDir dir;
  EditorBench2d b;
  b.gui.answer_next("Editing applied voltages and magnetic fields")
      .press("Add")
      .type("Voltage", "100")
      .press("Add")
      .type("Voltage", "200")
      .press("Time dependence");
  // The time-dependence choice cancelled: the voltage stays constant.
  b.gui.answer_next("Time dependent voltages").choose("Sinusoidal").press("Cancel");
  ASSERT_EQ(EDIT_VOLTAGES_CALLBACK(b.editors), 1);
  // A reference to the builder's own list, so the checks after the later dialogs see what those
  // dialogs did to it.
  auto& list = b.builder.voltages.list;
  ASSERT_EQ(list.number(), 2);
  voltages v;
  // Positions count from 0, so this is the second voltage, the one given 200.
  list.go_to(1);
  list.current(v);
  EXPECT_DOUBLE_EQ(v.values[0], 200.0);
  EXPECT_EQ(v.constant, 1);
  EXPECT_EQ(b.builder.voltages.form, TimeDependence::constant);

  // Sine parameters taken; then the whole editor cancelled puts the list,
  // the form and the file name back.
  b.gui.answer_next("Editing applied voltages and magnetic fields").press("Time dependence").press("Delete").press("Cancel");
  // Choosing "Sinusoidal" and closing with OK leads on to the sine window, so two nested scripts
  // follow the outer one. Both are accepted, which leaves the undoing to the outer Cancel alone.
  b.gui.answer_next("Time dependent voltages").choose("Sinusoidal");
  b.gui.answer_next("Sine-wave time dependence").type("V1", "5").type("tau", "2");
  ASSERT_EQ(EDIT_VOLTAGES_CALLBACK(b.editors), 1);
  EXPECT_EQ(list.number(), 2);
  EXPECT_EQ(b.builder.voltages.form, TimeDependence::constant);
  list.go_to(0);
  list.current(v);
  EXPECT_EQ(v.constant, 1);
  EXPECT_DOUBLE_EQ(v.values[1], 0.0);

  // A full list refuses Add with the builder's box and goes on.
  for (int k = list.number(); k < voltage_capacity - 1; ++k) list.add(v);
  b.gui.answer_next("Editing applied voltages and magnetic fields").press("Add");
  ASSERT_EQ(EDIT_VOLTAGES_CALLBACK(b.editors), 1);
  EXPECT_EQ(list.number(), voltage_capacity - 1);
  // The count covers the whole test, so the two earlier rounds must not have warned either.
  ASSERT_EQ(b.ui.warnings.size(), 1u);
  EXPECT_EQ(b.ui.warnings[0], b.builder.full_list_message(voltage_capacity, false));
}

// The lens editor shows two windows with the same caption, one after the other: the first holds
// the calculate box, the second the settings. Their scripts are told apart by their order in the
// queue alone.
TEST(LensPropertiesDialog2d, VoltageSetsOkAndCancel) {
  ScopedWorkDir dir;
  EditorBench2d b;
  b.gui.answer_next("Lens properties").tick("C&alculate lens properties");
  b.gui.answer_next("Lens properties")
      .type("Initial z", "-50")
      .type("Final z", "50")
      .type("Number of points", "200")
      .type("Inaccuracy, percent", "0.01")
      .choose("All")
      .choose("Vary up to 5 voltages")
      .press("Edit list of voltages");
  // Choosing "Vary up to 5 voltages" opens this window at once, before the press that opens the
  // list, so its script stands ahead of the list's.
  b.gui.answer_next("Vary up to 5 voltages").type("Enter the number of voltages to vary", "2");
  b.gui.answer_next("Lens properties - list of voltages")
      .press("Add")
      .type("Voltage 1", "100")
      .type("Voltage 2", "200")
      .press("Add")
      .type("Voltage 1", "300");
  ASSERT_EQ(EDIT_FOCAL_PROPERTIES(b.editors), 1);
  // Nothing left in the queue means that both settings windows, the number window and the list did
  // open.
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  std::string out;
  write_focal_properties(out, b.builder.lens);
  // The typed 0.01 percent appears as the fraction 0.0001, written with a minus sign. Two voltages
  // are varied, so a set is written as two values; the second set was given 300 alone and its
  // other value is 0. A line starting with -1 ends the list.
  EXPECT_EQ(out,
            "y          focal properties? (y/n) \n"
            "-50 50 200    initial and final z, number of points\n"
            "-0.0001 2       fractional inaccuracy, print level for focus\n"
            "vary voltages - method of stepping through voltages\n"
            "2        number of voltages to be varied\n"
            "100 200  values of voltages for lens calculation\n"
            "300 0  values of voltages for lens calculation\n"
            "-1 0 0 0 0   terminate list with v1<0\n");

  // Cancel of the second window puts the list and the settings back; an
  // inaccuracy of 0 becomes 1e-7.
  b.gui.answer_next("Lens properties");
  // The first window needs no tick this time: the calculate box is still set from the first run,
  // so the settings window follows by itself.
  b.gui.answer_next("Lens properties").choose("Use present voltages").press("Cancel");
  ASSERT_EQ(EDIT_FOCAL_PROPERTIES(b.editors), 1);
  EXPECT_EQ(b.builder.lens.settings.vary_voltages, 1);
  EXPECT_EQ(b.builder.lens.sets.number(), 2);
  b.gui.answer_next("Lens properties");
  b.gui.answer_next("Lens properties").type("Inaccuracy, percent", "0");
  ASSERT_EQ(EDIT_FOCAL_PROPERTIES(b.editors), 1);
  EXPECT_DOUBLE_EQ(b.builder.lens.settings.inaccuracy, 1e-7);
}

// The check is tried twice, first as a plain function on prepared records and then through the
// dialog, where a refusal has to keep the window open.
TEST(AlonglineDialog2d, CheckRefusesAndCancelRestores) {
  testing::RecordingBuilderUi ui;
  alongline a;
  a.clear_entry();
  a.line = 1;
  struct Case {
    const char* what;
    std::function<void(alongline&)> edit;
    const char* message;
  };
  // A null message marks a record that passes. The edits start from a record with line set, which
  // is why the grid case clears it first. The arc cases leave the number of points alone, so the
  // two radii are what decides: 10 against 10.5 is refused, 10 against 10 passes.
  const std::vector<Case> cases{
      {"a line of 10 points", [](alongline&) {}, nullptr},
      {"a line of 1 point", [](alongline& r) { r.points = 1; }, "Number of subdivisions is less than 2\n"},
      {"a grid of 1 by 1", [](alongline& r) { r.line = 0, r.grid = 1, r.grid_r = 1, r.grid_z = 1; },
       "Number of subdivisions is less than 2\n"},
      {"an arc 10 and 10.5 from its centre",
       [](alongline& r) { r.arc = 1, r.first = {10, 0}, r.second = {0, 10.5}; },
       "Coordinates are not consistent with a circular arc.\n"},
      {"an arc 10 and 10 from its centre", [](alongline& r) { r.arc = 1, r.first = {10, 0}, r.second = {0, 10}; },
       nullptr},
  };
  for (const Case& c : cases) {
    // Working on a copy keeps the edit of one case out of the next.
    alongline r = a;
    c.edit(r);
    ui.warnings.clear();
    EXPECT_EQ(check(r, 0.001, ui), c.message == nullptr ? 1 : 0) << c.what;
    if (c.message != nullptr) {
      ASSERT_EQ(ui.warnings.size(), 1u) << c.what;
      EXPECT_EQ(ui.warnings[0], c.message) << c.what;
    }
  }

  // In the dialog the refused arc blocks OK until it is corrected.
  ScopedWorkDir dir;
  EditorBench2d b;
  // No entry is added here, yet the list holds one afterwards: the editor makes a first entry when
  // it opens on an empty list. The coordinates not typed stay 0, so the ends are (10, 0) and (0,
  // 10.5), the refused arc of the table above.
  b.gui.answer_next("Potentials and Fields")
      .choose("Along a circle")
      .type("Start r", "10")
      .type("End z", "10.5")
      .press("&OK")
      .type("End z", "10");
  ASSERT_EQ(edit_alongline(b.editors), 1);
  ASSERT_EQ(b.builder.alongline.list.number(), 1);
  EXPECT_EQ(b.ui.warnings.size(), 1u);
  alongline stored;
  b.builder.alongline.list.current(stored);
  EXPECT_EQ(stored.arc, 1);
  EXPECT_DOUBLE_EQ(stored.second[1], 10.0);
  // The script never types an inaccuracy; 1e-5 is what a new entry gets from the editor.
  EXPECT_DOUBLE_EQ(stored.inaccuracy, 1e-5);
  // Cancel puts the list back as it was when the editor opened.
  b.gui.answer_next("Potentials and Fields").press("&Add").press("&Add").press("&Cancel");
  ASSERT_EQ(edit_alongline(b.editors), 1);
  EXPECT_EQ(b.builder.alongline.list.number(), 1);
}

TEST(MagnetPage2d, InsertEditCancelAndScale) {
  ScopedWorkDir dir;
  EditorBench2d b;
  // A hoop through the chooser (a double click closes it as OK does, so the
  // Cancel after it is never pressed), then a solenoid whose dialog is
  // cancelled.
  b.gui.answer_next("Editing applied voltages and magnetic fields").tick("Scale magnetic field").press("&Add").press("&Add").press("Scale factors");
  b.gui.answer_next("Insert or add a new magnetic field element").double_click("Magnetic field types", 2).press("Cancel");
  b.gui.answer_next("Circular current hoop").type("Current (amps)", "2").type("Radius (mm)", "5").type("z of centre]", "0");
  b.gui.answer_next("Insert or add a new magnetic field element").select("Magnetic field types", 3);
  b.gui.answer_next("Solenoid").type("Current (amps)", "9").press("&Cancel");
  b.gui.answer_next().type("If using single scale factor for total field:", "3").press("&Cancel");
  ASSERT_EQ(EDIT_VOLTAGES_CALLBACK(b.editors), 1);
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  magnet_class& mc = b.builder.magnets;
  // One element is left of two Adds: cancelling the solenoid's own dialog takes the new element
  // out of the list again.
  ASSERT_EQ(mc.list.number(), 1);
  magnets m;
  mc.list.current(m);
  EXPECT_EQ(m.type, 'h');
  EXPECT_DOUBLE_EQ(m.current, 2.0);
  // The 3 typed in the scale window was cancelled, so the factor is still 1.
  EXPECT_DOUBLE_EQ(mc.total_scale_factor, 1.0);

  // Edit then Cancel in the type dialog restores the element; the whole
  // editor cancelled after an Add and Delete puts the list back.
  b.gui.answer_next("Editing applied voltages and magnetic fields").press("&Edit").press("&Delete").press("Cancel");
  b.gui.answer_next("Circular current hoop").type("Current (amps)", "7").press("&Cancel");
  ASSERT_EQ(EDIT_VOLTAGES_CALLBACK(b.editors), 1);
  ASSERT_EQ(mc.list.number(), 1);
  mc.list.current(m);
  EXPECT_DOUBLE_EQ(m.current, 2.0);
  ASSERT_TRUE(b.save_as("hoop.dat"));
  const std::string saved = testing::read_file("hoop.dat");
  // The text must hold the hoop as first entered: type letter h, current 2 and radius 5 on one
  // line, then the centre at 0. The 7 typed later was cancelled and must not show up.
  EXPECT_NE(saved.find("h    circular current hoop\n2 5  current, radius(mm) of hoop\n0\n"), std::string::npos) << saved;
}

}  // namespace
}  // namespace tyx::builder2d
