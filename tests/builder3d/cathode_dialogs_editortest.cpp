// The "Cathodes" window on the headless window layer: Cancel of each
// cathode kind, the temperature form and its checks, the thermionic
// fallback to a current density, the nano-cathode options and the help
// topic of the zero-energy cathode.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "editor_support.hpp"

namespace tyx::builder3d {
namespace {

using testing::EditorBench;
using testing::fixture;
using testing::read_file;
using testing::ScopedWorkDir;

// Returns the first line that begins with `head`, or an empty string when there is none. A missing
// line then fails the text comparison in the calling test instead of stopping the run.
std::string line_starting(const std::string& text, const std::string& head) {
  for (const std::string& line : testing::lines_of(text)) {
    // A search limited to position 0 matches at the start of the line, so the same text further
    // along a line does not count.
    if (line.rfind(head, 0) == 0) return line;
  }
  return {};
}

// Cancel after changes saves the file as it was, for every cathode kind.
TEST(CathodesWindow, CancelAfterChangesKeepsEveryKind) {
  for (const char* name : {"rays/the_temperature_electrodes.dat", "rays/fie_move_away.dat", "rays/ext_move_away.dat",
                           "rays/zer_variable_mass.dat", "rays/us1_temperature.dat", "rays/us2_plain.dat"}) {
    ScopedWorkDir dir;
    EditorBench b;
    ASSERT_EQ(b.open("cathode.dat", read_file(fixture(name))), 1) << name;
    ASSERT_TRUE(is_cathode(b.builder.sources.settings.kind)) << name;
    // The comparison uses a save made before the edit rather than the fixture itself, so a
    // difference in layout between the fixture and the builder's writer cannot be mistaken for an
    // effect of the dialog.
    ASSERT_TRUE(b.save_as("before.dat"));
    b.gui.answer_next("Cathodes")
        .type("Number N of cathode electrodes or segments", "7")
        .choose("first N segments")
        .choose("Outside  -see Quick help")
        .type("Reference point z", "12")
        .press("Cancel");
    EXPECT_EQ(edit_rays_callback(b.editors), 1);
    // Equal files alone would also result if the window had never opened. The empty answer queue
    // shows that the script was really used.
    EXPECT_EQ(b.gui.pending_answers(), 0u) << name;
    ASSERT_TRUE(b.save_as("after.dat"));
    EXPECT_EQ(read_file("after.dat"), read_file("before.dat")) << name;
  }
}

TEST(CathodesWindow, ThermionicTemperatureFormIsWrittenOnTheCountLine) {
  ScopedWorkDir dir;
  EditorBench b;
  ASSERT_EQ(b.open("cathode.dat", read_file(fixture("rays/the_temperature_electrodes.dat"))), 1);
  // Both answers are queued before the callback runs, because "Edit cathode current" opens its
  // dialog while this window is still open and that dialog takes the second answer.
  b.gui.answer_next("Cathodes")
      .choose("first N segments")
      .type("Number N of cathode electrodes or segments", "4")
      .choose("temperature etc")
      .press("Edit cathode current")
      .choose("Controlled")
      .type("(Seed value", "17")
      .press("OK");
  // This answer presses no button, yet its values reach the saved file: a script that ends without
  // a button closes its dialog as accepted.
  b.gui.answer_next("Set cathode current parameters")
      .type("Cathode temperature, in degrees K (>50K)", "1200")
      .type("Work fn, in eV", "4.5")
      .type("Richardsons const, in A/sq-cm/K-squared", "120");
  edit_rays_callback(b.editors);
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  ASSERT_TRUE(b.save_as("out.dat"));
  const std::string text = read_file("out.dat");
  // The head "4 " includes the blank, so a line starting with 40 or 4.5 does not match. The count
  // 4 comes from the Cathodes window and the other three numbers from the nested dialog.
  EXPECT_EQ(line_starting(text, "4 "), "4 1200 4.5 120  nmbr segments, temp, work fn, Richardsons const (A/sq-cm)");
  // The energy line keeps its kT and takes the controlled seed.
  EXPECT_EQ(line_starting(text, "0        c").substr(0, 37), "0        c  17   T, or kT in eV; cont");
  // The iteration of a thermionic cathode can be chosen now.
  EXPECT_TRUE(b.builder.space_charge.iteration_available);
}

// The OK check of the current dialog, by form.
TEST(CathodesWindow, CurrentChecksRefuseValuesOutOfRange) {
  struct Case {
    int temperature_form;
    double main_value, work_function, richardson;
    const char* warning;  // "" accepted
  };
  // The refused rows have one bad value apiece, so the warning can be tied to it. A density of 50
  // passes and 60 does not, which makes that limit inclusive. The same `main_value` holds the
  // temperature in the other form, where 1200 is accepted although it would be far too large as a
  // density.
  const std::vector<Case> cases = {
      {0, 60, 0, 0, "You have specified an initial current density that is too large, > 50."},
      {0, 50, 0, 0, ""},
      {1, 40, 4.5, 120, "You have specified a temperature that is too small, < 50."},
      {1, 1200, 0.05, 120, "You have specified a work function that is too small, < 0.1eV."},
      {1, 1200, 4.5, 0.05, "You have specified a richardsons constant that is too small, < 0.1eV."},
      {1, 1200, 4.5, 120, ""},
  };
  for (const Case& c : cases) {
    ScopedWorkDir dir;
    EditorBench b;
    CathodeSettings& cathode = b.builder.sources.cathode;
    cathode.temperature_form = c.temperature_form;
    // The two form flags are complements: form 1 gives 0 here and form 0 gives 1, so exactly one
    // of them is set.
    cathode.current_density_form = 1 - c.temperature_form;
    cathode.main_value = c.main_value;
    cathode.work_function = c.work_function;
    cathode.richardson_constant = c.richardson;
    const int expected = std::string(c.warning).empty() ? 0 : 1;
    // The check returns 1 for a refusal and 0 for acceptance.
    EXPECT_EQ(check_current_density(b.editors), expected) << c.main_value;
    if (expected == 1) {
      ASSERT_EQ(b.ui.warnings.size(), 1u);
      EXPECT_EQ(b.ui.warnings[0], c.warning);
    } else {
      EXPECT_TRUE(b.ui.warnings.empty());
    }
  }
}

// The dialog stays open on a refused value, and its Cancel puts back the
// values and the form.
TEST(CathodesWindow, CurrentDialogStaysOpenAndCancelRestores) {
  ScopedWorkDir dir;
  EditorBench b;
  CathodeSettings& c = b.builder.sources.cathode;
  c.current_density_form = 1;
  c.main_value = 2;
  c.t_or_kt = 0.1;
  // One answer is enough for both attempts. The first OK, with 80, is refused and leaves the
  // window open, so the following steps act on the same window, and the second OK, with 20, closes
  // it.
  b.gui.answer_next("Set cathode current parameters")
      .type("Cathode current density, in mA/sq-mm (<50)", "80")
      .press("OK")
      .type("Cathode current density, in mA/sq-mm (<50)", "20")
      .press("OK");
  cathode_current(b.editors);
  EXPECT_EQ(b.ui.warnings.size(), 1u);
  EXPECT_EQ(c.main_value, 20);
  // Cancel goes back to the values at this opening, not to those set at the start of the test:
  // `main_value` stays at the accepted 20 and does not return to 2.
  b.gui.answer_next("Set cathode current parameters").type("kT, in eV", "-0.5").press("Cancel");
  cathode_current(b.editors);
  EXPECT_EQ(c.t_or_kt, 0.1);
  EXPECT_EQ(c.main_value, 20);
}

// A thermionic cathode left in the temperature form without a work function
// gives its current density after the window closes, whatever the button.
TEST(CathodesWindow, ThermionicWithoutRichardsonLawBecomesCurrentDensity) {
  ScopedWorkDir dir;
  EditorBench b;
  ASSERT_EQ(b.open("cathode.dat", read_file(fixture("rays/the_temperature_electrodes.dat"))), 1);
  CathodeSettings& c = b.builder.sources.cathode;
  ASSERT_EQ(c.temperature_form, 1);
  // The value is small but not zero, so the fallback must compare with a threshold and not with
  // exact zero. Afterwards the work function is cleared to 0, and the Richardson constant with it,
  // although the test left that constant alone.
  c.work_function = 0.0005;
  b.gui.answer_next("Cathodes").press("Cancel");
  edit_rays_callback(b.editors);
  EXPECT_EQ(c.temperature_form, 0);
  EXPECT_EQ(c.current_density_form, 1);
  EXPECT_EQ(c.work_function, 0);
  EXPECT_EQ(c.richardson_constant, 0);
}

TEST(CathodesWindow, NanoOptionsOfFieldEmissionAndSchottky) {
  ScopedWorkDir dir;
  EditorBench b;
  ASSERT_EQ(b.open("cathode.dat", read_file(fixture("rays/fie_move_away.dat"))), 1);
  ASSERT_EQ(b.builder.sources.settings.kind, SourceKind::field_emission);
  // The option's dialog: Cancel keeps the letter and value; OK takes them.
  b.gui.answer_next("Cathodes").press("Parameters").press("Parameters").press("OK");
  // Answers with the same caption are used in the order they were queued. The first press of
  // "Parameters" meets this one and cancels it, the second press meets the one with 0.3.
  b.gui.answer_next("Advanced options, mostly for nano-cathodes")
      .choose("add energy, eV")
      .type("Set the relevant parameter:", "9")
      .press("Cancel");
  b.gui.answer_next("Advanced options, mostly for nano-cathodes")
      .choose("start energy, eV")
      .type("Set the relevant parameter:", "0.3");
  edit_rays_callback(b.editors);
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  ASSERT_TRUE(b.save_as("fie.dat"));
  // The saved line carries the letter and value of the second visit, so neither the cancelled
  // choice nor its 9 has survived.
  EXPECT_EQ(line_starting(read_file("fie.dat"), "field emission"), "field emission cathode  xs 0.3 = starting energy");
  // Unticking the advanced options drops the option and greys the button.
  b.gui.answer_next("Cathodes").tick("Advanced options", 0).press("Parameters").press("OK");
  edit_rays_callback(b.editors);
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  EXPECT_FALSE(b.builder.sources.settings.nano_option);
  b.gui.answer_next("Cathodes").press("OK");
  edit_rays_callback(b.editors);
  // The log keeps the window tree after the dialog has closed. Its last entry is the Cathodes
  // window just opened, which takes the state of the button from the stored `nano_option`.
  const gui::Node* button = b.gui.modal_log().back().window.find("Parameters", "button");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->get("enabled"), "0");

  // The kind and the option are set directly in the record instead of opening another file. The
  // option has to be on, since "Parameters" is greyed without it.
  b.builder.sources.settings.kind = SourceKind::schottky;
  b.builder.sources.settings.nano_option = true;
  b.gui.answer_next("Cathodes").press("Parameters").press("OK");
  b.gui.answer_next("Advanced option for Schottky cathodes").tick("fixed distance").type("Distance (mm):", "0.002");
  edit_rays_callback(b.editors);
  ASSERT_TRUE(b.save_as("ext.dat"));
  EXPECT_EQ(line_starting(read_file("ext.dat"), "ext schottky"), "ext schottky cathode    xm 0.002 = distance moved");
}

TEST(CathodesWindow, SheetsAndHelpTopicFollowTheKind) {
  // A row holds the kind, its parameter sheet, its quick help sheet and the topic that Help must
  // open. The zero-energy row has a topic of its own, while the other two share the general one.
  const std::vector<std::tuple<SourceKind, const char*, const char*, const char*>> kinds = {
      {SourceKind::thermionic, "Thermionic cathode parameters", "Quick help, thermionic", "cathodes"},
      {SourceKind::zero_energy, "Zero kinetic energy cathode", "Quick help, Zero kinetic energy",
       "rays, zero initial kinetic energy"},
      {SourceKind::user_type2, "User-defined cathode, type 2", "Quick help, User-defined cathode, type 2", "cathodes"},
  };
  for (const auto& [kind, sheet, help_sheet, topic] : kinds) {
    ScopedWorkDir dir;
    EditorBench b;
    b.builder.sources.settings.kind = kind;
    b.gui.answer_next("Cathodes").press("Help").press("OK");
    // This call opens the window directly from the kind set above, so no data file has to be read
    // first.
    edit_cathode(b.editors);
    const gui::Node& w = b.gui.modal_log().back().window;
    EXPECT_NE(w.find(sheet, "page"), nullptr) << sheet;
    EXPECT_NE(w.find(help_sheet, "page"), nullptr) << help_sheet;
    ASSERT_EQ(b.topics.size(), 1u);
    EXPECT_EQ(b.topics[0], topic);
    // The zero-energy cathode has no randomisation and cannot be iterated.
    EXPECT_EQ(w.find("Same each time", "radio") == nullptr, kind == SourceKind::zero_energy);
  }
}

}  // namespace
}  // namespace tyx::builder3d
