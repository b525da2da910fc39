// The time dependence of a voltage, chosen in the voltages editor: a
// sinusoidal voltage made in the dialogs is saved and read back with its
// parameters; cancelling the choice changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "editor_support.hpp"

namespace tyx::builder3d {
namespace {

using testing::EditorBench;
using testing::example;
using testing::read_file;
using testing::ScopedWorkDir;

TEST(TimeDependence, SinusoidalVoltageIsSavedAndReadBack) {
  ScopedWorkDir dir;
  EditorBench b;
  const std::string original = read_file(example("isolated_sphere.dat"));
  ASSERT_EQ(b.open("sphere.dat", original), 1);

  b.gui.answer_next("Editing applied voltages and magnetic fields").press("Time dependence").press("Cancel");
  b.gui.answer_next("Time dependent voltages").choose("Sinusoidal").press("Cancel");
  EDIT_VOLTAGES_CALLBACK(b.editors);
  ASSERT_TRUE(b.save_as("cancelled.dat"));
  EXPECT_EQ(read_file("cancelled.dat"), original);

  b.gui.answer_next("Editing applied voltages and magnetic fields").press("Time dependence");
  b.gui.answer_next("Time dependent voltages").choose("Sinusoidal");
  b.gui.answer_next("Sine-wave time dependence").type("V0", "1").type("V1", "100").type("tau", "2.5");
  EDIT_VOLTAGES_CALLBACK(b.editors);
  EXPECT_EQ(b.gui.pending_answers(), 0u);
  ASSERT_TRUE(b.save_as("sine.dat"));

  EditorBench again;
  ASSERT_EQ(again.open("sine2.dat", read_file("sine.dat")), 1);
  EXPECT_EQ(again.builder.voltages.mode, TimeDependence::sinusoidal_or_line_section);
  ASSERT_EQ(again.builder.voltages.list.number(), 1);
  const voltages& v = again.builder.voltages.list[0];
  EXPECT_EQ(v.sinusoidal, 1);
  EXPECT_DOUBLE_EQ(v.values[0], 1);
  EXPECT_DOUBLE_EQ(v.values[1], 100);
  EXPECT_DOUBLE_EQ(v.values[2], 2.5);
  EXPECT_EQ(v.comment, "the sphere");
}

}  // namespace
}  // namespace tyx::builder3d
