// The particle lines of the 2D file, read and written by the routines the 3D
// builder shares with the 2D texts.
#include <gtest/gtest.h>

#include "tests/builder2d/builder2d_harness.hpp"

namespace tyx::builder2d::testing {
namespace {

// The text that with_particle swaps out, so it has to match user_voltages.dat to the character,
// spaces and line ends included.
const std::string fixture_lines =
    "co      'el' for electron; or 'co' or 'va' for other particles\n"
    "1 4.0026   particle charge and atomic mass\n"
    "t x    1500      kinetic energy (k); or total energy (t) and potential\n";

std::string with_particle(const std::string& lines) {
  return with_change(fixture_text("user_voltages.dat"), fixture_lines, lines);
}

// The t gives total_energy, the x beside it no_small_energy_tests, and 1500 the initial potential;
// charge and mass come from the line between, which the el and va cases below do without.
TEST_F(Builder2dTest, ParticleLinesComeBackAndFillTheRecords) {
  ASSERT_EQ(open_fixture("user_voltages.dat"), 1);
  EXPECT_TRUE(builder.particle.constant_mass);
  EXPECT_DOUBLE_EQ(builder.particle.charge, 1);
  EXPECT_DOUBLE_EQ(builder.particle.mass, 4.0026);
  EXPECT_TRUE(builder.particle_options.total_energy);
  EXPECT_TRUE(builder.particle.no_small_energy_tests);
  EXPECT_DOUBLE_EQ(builder.particle.initial_potential, 1500);
  // One builder opens all three texts in turn, so a value left over from the text before would
  // show in what is written.
  for (const char* lines : {"el      'el' for electron; or 'co' or 'va' for other particles\n"
                            "k   kinetic energy (k); or total energy (t) and potential\n",
                            "va      'el' for electron; or 'co' or 'va' for other particles\n"
                            "k x         kinetic energy (k); or total energy (t) and potential\n",
                            "el      'el' for electron; or 'co' or 'va' for other particles\n"
                            "t      -20      kinetic energy (k); or total energy (t) and potential\n"}) {
    const std::string text = with_particle(lines);
    ASSERT_EQ(open_text(text), 1) << lines;
    EXPECT_TRUE(ui.warnings.empty()) << ui.warnings.front();
    // The whole file is compared, so the lines above must keep the writer's own spacing and
    // comments.
    EXPECT_EQ(written(), text);
  }
  // Left by the last text of the loop: a potential may be negative, and may stand without the x.
  EXPECT_DOUBLE_EQ(builder.particle.initial_potential, -20);
}

TEST_F(Builder2dTest, EnergyLettersCountInEitherCase) {
  ASSERT_EQ(open_text(with_particle("el\nT X  300\n")), 1);
  EXPECT_TRUE(builder.particle_options.total_energy);
  EXPECT_TRUE(builder.particle.no_small_energy_tests);
  EXPECT_DOUBLE_EQ(builder.particle.initial_potential, 300);
  // Capitals come back small, and the comment that the input lacked is written again.
  EXPECT_NE(written().find("\nt x    300      kinetic energy"), std::string::npos);
}

TEST_F(Builder2dTest, ChargeAndMassMustBeOnTheirLine) {
  // With 4.0026 on a line of its own, the charge line holds one number instead of two, and the
  // open returns 0 with a single warning.
  EXPECT_EQ(open_text(with_particle("co\n1\n4.0026\nk\n")), 0);
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_NE(ui.warnings.front().find("of the data file input.dat"), std::string::npos);
}

}  // namespace
}  // namespace tyx::builder2d::testing
