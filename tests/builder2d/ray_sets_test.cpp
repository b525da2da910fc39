// Sets of single rays: each form comes back as it stands, the rays are read
// from their lines with the number of values of their kind, and another
// source item is kept from its keyword line on.
#include <gtest/gtest.h>

#include "tests/builder2d/builder2d_harness.hpp"

namespace tyx::builder2d::testing {
namespace {

// Swaps the four lines of plain_set inside a fixture for another set, opens the result and checks
// the records, the warnings and the text written back. with_set does the swap, so the lines given
// to it begin with the kinetic-energy line that plain_set also covers. A set that can be read must
// come back unchanged, while a ray short of numbers or one beyond the limit makes open_text return
// 0. The last test changes lines after the set instead, to show which go to records and which to
// the footnote.
const std::string plain_set =
    "k   kinetic energy (k); or total energy (t) and potential\n"
    "set of single rays: \n"
    "1 -9 0 1 10 0         r,z,vr,vz,eV,I    \n"
    "last of this set of rays\n";

std::string with_set(const std::string& lines, const char* fixture_name = "rays_near_axis_secondaries.dat") {
  return with_change(fixture_text(fixture_name), plain_set, lines);
}

struct SetCase {
  const char* name;
  const char* lines;
};

// RaysAndKeywordOptionsAreRead picks entries 3 and 5 by index, so new forms belong at the end. A
// pulsed set has P as the first letter of its keyword and its pulse length on the next line. A ray
// has six numbers, seven with vphi in a non-meridional set, and eight when charge and mass follow
// for variable particles.
const SetCase set_forms[] = {
    {"TwoRays",
     "k   kinetic energy (k); or total energy (t) and potential\nset of single rays: \n"
     "1 -9 0 1 10 0         r,z,vr,vz,eV,I    \n0.5 -9 1000000 20000000 12.5 0.001         r,z,vr,vz,eV,I    \n"
     "last of this set of rays\n"},
    {"Pulsed",
     "k   kinetic energy (k); or total energy (t) and potential\nPet pulsed set of single rays: \n"
     "0.002 pulse length (ms)\n1 -9 0 1 10 0         r,z,vr,vz,eV,I    \nlast of this set of rays\n"},
    {"NonMeridionalPlot",
     "k   kinetic energy (k); or total energy (t) and potential\n"
     "non meridional set of single rays, plot r*cos(phi) and z instead of usual r and z\n"
     "1 -9 0 1 5 10 0         r,z,vr,vz,vphi,energy,current    \nlast of this set of rays\n"},
    {"PulsedNonMeridional",
     "k   kinetic energy (k); or total energy (t) and potential\nPon meridional set of single rays\n"
     "0.5 pulse length (ms)\n1 -9 0 1 5 10 0         r,z,vr,vz,vphi,energy,current    \nlast of this set of rays\n"},
    {"VariableParticles",
     "va      'el' for electron; or 'co' or 'va' for other particles\n"
     "k   kinetic energy (k); or total energy (t) and potential\nset of single rays: \n"
     "1 -9 0 1 10 0 1 4.0026         r,z,vr,vz,eV,I,q,m\nlast of this set of rays\n"},
    {"ColourLine",
     "k   kinetic energy (k); or total energy (t) and potential\nSet of single rays: col\n3 1 2 4\n"
     "1 -9 0 1 10 0         r,z,vr,vz,eV,I    \nlast of this set of rays\n"},
    {"ThermionicCathode",
     "k   kinetic energy (k); or total energy (t) and potential\nthermionic cathode\n"
     "3 0.5   number of segments, initial current density (mA/sq-mm)\ni  0 -12  i for inside, and r,z of reference "
     "point\n0.1         T, or kT in eV; arbitrary random start \n0 3  depth of cathode region, number of "
     "interpolation points\n"},
};

class RaySetForms : public Builder2dTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(RaySetForms, ComeBackAsTheyStand) {
  std::string lines = GetParam().lines;
  std::string text;
  // rfind with position 0 only matches at the start. The particle line lies outside plain_set, so
  // this form needs two swaps: its first line, with the line break, replaces the el line, and the
  // rest replaces the set.
  if (lines.rfind("va ", 0) == 0) {
    text = with_change(with_set(lines.substr(lines.find('\n') + 1)),
                       "el      'el' for electron; or 'co' or 'va' for other particles\n", lines.substr(0, lines.find('\n') + 1));
  } else {
    text = with_set(lines);
  }
  ASSERT_EQ(open_text(text), 1);
  EXPECT_TRUE(ui.warnings.empty()) << ui.warnings.front();
  EXPECT_FALSE(builder.read_incomplete);
  EXPECT_EQ(written(), text);
}

INSTANTIATE_TEST_SUITE_P(Forms, RaySetForms, ::testing::ValuesIn(set_forms),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Builder2dTest, RaysAndKeywordOptionsAreRead) {
  ASSERT_EQ(open_text(with_set(set_forms[3].lines)), 1);
  // The file says Pon, but kind holds the keyword without the pulse mark, which is kept in
  // pulsed_beam.
  EXPECT_EQ(builder.ray_sources.kind, "non");
  EXPECT_TRUE(builder.ray_sources.pulsed_beam);
  EXPECT_DOUBLE_EQ(builder.ray_sources.pulse_length, 0.5);
  ASSERT_EQ(builder.trajectories.list.number(), 1);
  EXPECT_DOUBLE_EQ(builder.trajectories.list[0].values[4], 5);  // vphi
  EXPECT_DOUBLE_EQ(builder.trajectories.list[0].values[5], 10);

  // A changed kind drops the colour line read with the other kind.
  ASSERT_EQ(open_text(with_set(set_forms[5].lines)), 1);
  EXPECT_EQ(builder.ray_sources.colour_line, "3 1 2 4");
  builder.ray_sources.kind = "non";
  const std::string text = written();
  EXPECT_EQ(text.find("3 1 2 4\n"), std::string::npos);
  // The six values keep their places and a seventh, 0, is added, so the 10 that was the energy now
  // stands in the vphi column.
  EXPECT_NE(text.find("\nnon meridional set of single rays\n1 -9 0 1 10 0 0 "), std::string::npos);

  // The planar, time-dependent comment.
  ASSERT_EQ(open_fixture("rays_planar_energy_regions.dat"), 1);
  EXPECT_NE(written().find("\n1 -9 0 1 10 0         x,z,vx,vz,eV,I    \n"), std::string::npos);
}

// The list takes 3999 rays. The one added afterwards has all six numbers, so only the count can
// refuse it. Each ray has its own r, from 0 to 3998, so a lost or misplaced ray shows in the text
// comparison.
TEST_F(Builder2dTest, ManyRaysAreKeptAndAFullListRefusesTheFile) {
  std::string rays;
  for (int k = 0; k < 3999; ++k) rays += std::to_string(k) + " -9 0 1 10 0         r,z,vr,vz,eV,I    \n";
  const std::string head = "k   kinetic energy (k); or total energy (t) and potential\nset of single rays: \n";
  const std::string text = with_set(head + rays + "last of this set of rays\n");
  ASSERT_EQ(open_text(text), 1);
  EXPECT_EQ(builder.trajectories.list.number(), 3999);
  EXPECT_EQ(written(), text);
  EXPECT_EQ(open_text(with_set(head + rays + "1 2 3 4 5 6\nlast of this set of rays\n")), 0);
  ASSERT_FALSE(ui.warnings.empty());
}

// In turn: five numbers where six are needed, six where a non-meridional set needs seven, a pulse
// length that is not a number, and a line that is neither a ray nor the end of the set.
TEST_F(Builder2dTest, RayLinesShortOfNumbersRefuseTheFile) {
  const std::string head = "k   kinetic energy (k); or total energy (t) and potential\n";
  for (const std::string& lines : {head + "set of single rays: \n1 -9 0 1 10\nlast of this set of rays\n",
                                  head + "non meridional set\n1 -9 0 1 10 0\nlast of this set of rays\n",
                                  head + "Pet pulsed\nlong pulse\n1 -9 0 1 10 0\nlast\n",
                                  head + "set of single rays: \nlost line\n"}) {
    ui.warnings.clear();
    EXPECT_EQ(open_text(with_set(lines)), 0) << lines;
    ASSERT_EQ(ui.warnings.size(), 1u) << lines;
    EXPECT_NE(ui.warnings.front().find("of the data file input.dat"), std::string::npos) << ui.warnings.front();
  }
}

}  // namespace
}  // namespace tyx::builder2d::testing

namespace tyx::builder2d::testing {
namespace {

TEST_F(Builder2dTest, RaySymmetriesAfterASetAreRead) {
  const std::string plain = fixture_text("rays_near_axis_secondaries.dat");
  const std::string text = with_change(plain, "0 0     symmetries of rays", "0 1     symmetries of rays");
  ASSERT_EQ(open_text(text), 1);
  EXPECT_TRUE(builder.symmetries_read);
  EXPECT_EQ(builder.symmetries.ray_symmetry[1], 1);
  EXPECT_EQ(builder.footnote, "free footnote text\n");
  EXPECT_EQ(written(), text);
  // With space charge the switch line and its value lines are read into
  // records; "finish of trajectories, no iterations" has no ray-symmetries
  // line after it, so the line that follows belongs to the footnote.
  const std::string charged = with_change(
      with_change(plain, "n     calculate space-charges? \n0 0     symmetries",
                  "Y     calculate space-charges\n0.1          radius of space-charge tubes\nfinish of trajectories, "
                  "no iterations\n0 0     symmetries"),
      "1e-07              charge", "1e-07           x  charge");
  ASSERT_EQ(open_text(charged), 1);
  // The first file left this true in the same builder, so opening another file has to reset it.
  EXPECT_FALSE(builder.symmetries_read);
  EXPECT_TRUE(builder.space_charge_on);
  EXPECT_TRUE(builder.space_charge.tube_method);
  EXPECT_DOUBLE_EQ(builder.space_charge.tube_size, 0.1);
  // Only the start is compared, as the fixture's own footnote text follows the symmetries line
  // here.
  EXPECT_EQ(builder.footnote.rfind("0 0     symmetries", 0), 0u);
  EXPECT_EQ(written(), charged);
}

}  // namespace
}  // namespace tyx::builder2d::testing
