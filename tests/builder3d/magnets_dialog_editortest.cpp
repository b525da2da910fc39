// The magnetic elements' dialogs: the type chooser and a type dialog make
// the element the section writes, and every Cancel (the chooser's, a type
// dialog's on Insert and on Edit, the scale factors') leaves the element
// and the settings as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder3d/editors/magnet_dialogs.hpp"
#include "editor_support.hpp"

namespace tyx::builder3d {
namespace {

using testing::EditorBench;
using testing::example;
using testing::read_file;
using testing::ScopedWorkDir;

// Opens one data file in a temporary working directory for each test. The directory is declared
// before the bench, so it exists first and goes last. If the file does not open, the ASSERT in
// SetUp keeps the test body from running.
class MagnetDialogs : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(b.open("sphere.dat", read_file(example("isolated_sphere.dat"))), 1); }
  ScopedWorkDir dir;
  EditorBench b;
};

TEST_F(MagnetDialogs, SolenoidOfTypeTwoHasItsLetterAndOneDataLine) {
  b.builder.magnets.shown.current = 3;  // carried into the new element
  // Answers are queued before the call that opens the windows, and each is matched by its caption.
  // One without a press is accepted as with OK, which gives the result 1.
  b.gui.answer_next("Insert or add a new magnetic field element").select("Magnetic field types", 4);
  b.gui.answer_next("Solenoid, type 2")
      .type("Radius of (mm)", "20")
      .type("Number of coils", "10")
      .type("Total number of straight sections", "360")
      .type("z of 2nd end", "100");
  EXPECT_EQ(insert_magnet(b.editors), 1);
  const magnets& m = b.builder.magnets.shown;
  EXPECT_EQ(m.type_letter, 'e');
  EXPECT_DOUBLE_EQ(m.current, 3);
  // The z of the first end was not typed and is written as 0, and the current 3 comes from the
  // element shown before.
  EXPECT_EQ(find_magnet_type(m),
            (std::vector<std::string>{"e    solenoid type 2", "3 20 10 360 0 100   current, rad, nrs of coils, segments, z1, z2"}));
}

TEST_F(MagnetDialogs, CancelledChooserOrTypeDialogLeavesTheShownElement) {
  magnets& m = b.builder.magnets.shown;
  m.type_letter = 'h';
  m.current = 2;
  m.radius1 = 7;
  b.gui.answer_next("Insert or add a new magnetic field element").press("Cancel");
  EXPECT_EQ(insert_magnet(b.editors), 2);
  b.gui.answer_next("Insert or add a new magnetic field element").select("Magnetic field types", 1);
  // The chooser is accepted here and only the type dialog is cancelled. By then a new type has
  // been picked and a strength typed, and both have to be undone; the result 2 stands for Cancel
  // at either stage.
  b.gui.answer_next("Uniform magnetic field").type("Strength (in Teslas)", "0.5").press("Cancel");
  EXPECT_EQ(insert_magnet(b.editors), 2);
  EXPECT_EQ(m.type_letter, 'h');
  EXPECT_DOUBLE_EQ(m.radius1, 7);
  EXPECT_DOUBLE_EQ(m.strength, 0);
}

// Cancel of an element's Edit dialog restores the element.
TEST_F(MagnetDialogs, CancelOfTheEditDialogRestoresTheElement) {
  // A reference to the element the dialog edits, so the checks see its present state and not a
  // copy. The current and radius typed before Cancel must both be taken back; the second dialog
  // then shows that an accepted edit reaches the same element.
  magnets& m = b.builder.magnets.shown;
  m.type_letter = 'h';
  m.current = 2;
  m.radius1 = 7;
  b.gui.answer_next("Circular current hoop").type("Current (amps)", "5").type("Radius (mm)", "9").press("Cancel");
  EXPECT_EQ(edit_magnet_type(b.editors), 2);
  EXPECT_DOUBLE_EQ(m.current, 2);
  EXPECT_DOUBLE_EQ(m.radius1, 7);
  b.gui.answer_next("Circular current hoop").type("Current (amps)", "5");
  EXPECT_EQ(edit_magnet_type(b.editors), 1);
  EXPECT_DOUBLE_EQ(m.current, 5);
}

TEST_F(MagnetDialogs, ScaleFactorsCancelRestoresAndOkKeepsTheChoice) {
  magnet_class& mc = b.builder.magnets;
  // "Scale factor 2" is index 1 of scale_factors. Cancel must restore the radio choice as well as
  // the number.
  b.gui.answer_next("Scale factors").choose("Scale 4 components individually").type("Scale factor 2", "3").press("Cancel");
  get_magnetic_scale(b.editors);
  EXPECT_TRUE(mc.scale_total);
  EXPECT_DOUBLE_EQ(mc.scale_factors[1], 1.0);
  b.gui.answer_next("Scale factors").choose("Scale 4 components individually").type("Scale factor 2", "3");
  get_magnetic_scale(b.editors);
  EXPECT_FALSE(mc.scale_total);
  EXPECT_DOUBLE_EQ(mc.scale_factors[1], 3.0);
}

TEST_F(MagnetDialogs, VoltagesWindowCancelLeavesTheMagneticSection) {
  magnet_class& mc = b.builder.magnets;
  b.gui.answer_next("Editing applied voltages and magnetic fields").tick("Scale magnetic field").press("Cancel");
  EDIT_VOLTAGES_CALLBACK(b.editors);
  EXPECT_FALSE(mc.scaling);
  // On an empty list the option switches itself off again.
  b.gui.answer_next("Editing applied voltages and magnetic fields").tick("Scale magnetic field");
  EDIT_VOLTAGES_CALLBACK(b.editors);
  // Scaling needs an element to act on, the same rule the section's reader follows.
  EXPECT_FALSE(mc.scaling);
  EXPECT_EQ(mc.list.number(), 0);
}

}  // namespace
}  // namespace tyx::builder3d
