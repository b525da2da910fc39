// The magnetic section and the lens line of tyx2d's run driver: the item
// kinds, the component numbers, the scaling with its pseudo-voltages, the
// grid file, and the lens evaluation that leaves the run's voltages,
// charges and inaccuracy as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/run2d/run2d_harness.hpp"

namespace tyx::run2d_testing {
namespace {

// Default end of a data text: no focal evaluation, no further potentials or fields, no rays. The
// blanks after the first n matter, since they put "focal" in column 12, and only that tells this
// line from the n that ends a magnetic section.
const std::string lens_and_fields =
    "n          focal properties not wanted\n"
    "n n n      no more potentials and fields\n"
    "no ray information\n";

// The tubes file with `voltages` voltages (100 V, then 0 V) and the
// magnetic section `section`.
std::string tubes_with_magnetic(const std::string& section, int voltages = 2, const std::string& rest = lens_and_fields) {
  // The number of voltage lines appended must equal the count written into the header line, or the
  // reader would take section lines for voltages. With 4 voltages the text gets 100.0 and three
  // times 0.0, then the section and `rest`. An empty section puts `rest` directly after the
  // voltages.
  std::string text = fixture_text("tubes.dat");
  text = replaced(text, "4     number of different voltages", std::to_string(voltages) + "     number of different voltages");
  text += "constant applied voltages\n100.0\n";
  for (int k = 2; k <= voltages; ++k) text += "0.0\n";
  return text + section + rest;
}

// Each item takes two lines, its letter and its field. The field is 0.01 and not 0 because items
// of zero field leave magnetic_field_present at 'n'. No terminator is added, so the caller appends
// the n line with its scaling letter.
std::string uniform_items(int count) {
  std::string items;
  for (int k = 1; k <= count; ++k) items += "u          uniform field\n0.01\n";
  return items;
}

TEST(MagneticSection2d, ComponentNumbers) {
  struct Case {
    int items;
    std::vector<int> components;
  };
  // With n items each of the components 1 to 4 takes n/4 consecutive items, rounded down, and the
  // remainder goes to component 5. For 11 items that is 2 each for items 1 to 8, then component 5
  // for items 9, 10 and 11; for 8 items nothing remains and no item has component 5.
  const Case cases[] = {
      {5, {1, 2, 3, 4, 5}},
      {6, {1, 2, 3, 4, 5, 5}},
      {8, {1, 1, 2, 2, 3, 3, 4, 4}},
      {9, {1, 1, 2, 2, 3, 3, 4, 4, 5}},
      {11, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 5}},
      {13, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5}},
  };
  for (const Case& c : cases) {
    Run2D run;
    ASSERT_TRUE(run.run(tubes_with_magnetic(uniform_items(c.items) + "n c\n2 3 4 5\n"))) << run.error();
    const MagneticSection2d& m = run.state.magnetic;
    ASSERT_EQ(m.items.item_count, c.items);
    // Items are numbered from 1, the expected vector from 0.
    for (int k = 1; k <= c.items; ++k) EXPECT_EQ(m.scale.item_quarter(k), c.components[k - 1]) << c.items << " " << k;
    EXPECT_EQ(m.scale.quarter_scaling, 1);
    EXPECT_EQ(m.scale.magnetic_field_present, 'y');
    EXPECT_EQ(m.nonmeridional_flag, 1);
    EXPECT_EQ(m.meridional_flag, 0);
  }
}

TEST(MagneticSection2d, ItemsAndScaling) {
  Run2D run;
  const std::string section =
      "h          hoop\n5.0 20.0   current, radius\n3.0        z\n"
      "s          solenoid\n2.0 5.0 6.0 10  current, radii, turns\n0.0 10.0  ends\n"
      "n s        total scaling\n2.5\n";
  ASSERT_TRUE(run.run(tubes_with_magnetic(section, 4))) << run.error();
  const MagneticSection2d& m = run.state.magnetic;
  ASSERT_EQ(m.items.item_count, 2);
  // The accessors take the number of the value first and the item second: item_values(2, 1) is the
  // radius 20 of the hoop, item_values(3, 2) the outer radius 6 of the solenoid.
  EXPECT_EQ(m.items.item_kind(1), 3);
  EXPECT_EQ(m.items.item_values(2, 1), 20.0);
  EXPECT_EQ(m.items.item_coords(1, 1), 3.0);
  EXPECT_EQ(m.items.item_kind(2), 4);
  EXPECT_EQ(m.items.item_turns(2), 10);
  EXPECT_EQ(m.items.item_values(3, 2), 6.0);
  EXPECT_EQ(m.items.item_coords(2, 2), 10.0);
  EXPECT_EQ(m.scale.total_scaling, 1);
  // Total scaling sets the first and the fifth factor and leaves the other three at 1.
  EXPECT_EQ(m.scale.scale_factor, (std::array<double, 5>{2.5, 1.0, 1.0, 1.0, 2.5}));
  // The factor is also kept as a pseudo-voltage in the first place after the real ones: 4
  // voltages, so place 5, and scale_factor_slot leads from that place back to factor 1.
  EXPECT_EQ(run.state.voltages.voltage(5), 2.5);
  EXPECT_EQ(m.scale.scale_factor_slot(5), 1);
  EXPECT_NE(run.info.find("Total magnetic field has been scaled by   2.500E+00"), std::string::npos) << run.info;
  // Spacing 1 mm over radius 5: no warning below printing level a.
  EXPECT_EQ(run.info.find("Warning -ratio of solenoid spacing"), std::string::npos);

  Run2D all;
  ASSERT_TRUE(all.run(replaced(tubes_with_magnetic(section, 4), "m         n/p/m/a", "a         n/p/m/a"))) << all.error();
  // The ratio is taken with the inner radius: 10 mm over 10 turns is 1 mm, and 1/5 = 0.20. The
  // outer radius 6 would give 0.17.
  EXPECT_NE(all.info.find("Warning -ratio of solenoid spacing to radius is high  0.20"), std::string::npos);
}

// No section, or items without a terminator: the lens line (with "focal" in
// columns 12 to 16) ends the section and is read again by the lens step.
TEST(MagneticSection2d, LensLineEndsTheSection) {
  Run2D none;
  ASSERT_TRUE(none.run(tubes_with_magnetic("", 2, "y          focal properties\n-20 40 301\n0.001 0\np\nn n n\nn\n")))
      << none.error();
  EXPECT_EQ(none.state.magnetic.items.item_count, 0);
  EXPECT_EQ(none.state.magnetic.scale.magnetic_field_present, 'n');
  EXPECT_EQ(none.state.magnetic.meridional_flag, 1);
  // The printed focal lengths show that the line which ended the section still reached the lens
  // step.
  EXPECT_NE(none.info.find("f1,2, F1,2 ="), std::string::npos) << none.info;

  Run2D items;
  ASSERT_TRUE(items.run(tubes_with_magnetic("u\n0.0\nh\n0 5\n1\n", 2, lens_and_fields))) << items.error();
  EXPECT_EQ(items.state.magnetic.items.item_count, 2);
  // Zero fields are counted but give no magnetic field.
  EXPECT_EQ(items.state.magnetic.scale.magnetic_field_present, 'n');
  // The scaling letter stands on the terminating n line, so a section ended by the lens line has
  // no scaling.
  EXPECT_EQ(items.state.magnetic.scale.total_scaling, 0);

  // "focal" two columns later is a type letter.
  Run2D shifted;
  EXPECT_FALSE(shifted.run(tubes_with_magnetic("u\n0.0\n", 2, "y            focal properties\n")));
}

TEST(MagneticSection2d, Errors) {
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  // The reflection line is given a second number along with the change of symmetry, so that the
  // run reaches the magnetic section and fails there with the message expected below.
  std::string planar = replaced(tubes_with_magnetic("u\n0.5\nn\n"), "cylindrical symmetry", "planar symmetry");
  planar = replaced(planar, "0   voltage reflection", "0 0  voltage reflection");
  // The two limit cases pass 187 by one place: 184 voltages and 4 component factors need 188, as
  // do 187 voltages and one total factor.
  const Case cases[] = {
      {"upper-case letter", tubes_with_magnetic("U\n0.5\nn\n"),
       "An incorrect letter appears in the data file for the type of magnetic field."},
      {"planar symmetry", planar, "2D magnetic field cannot be used with planar symmetry."},
      {"pseudo-voltages past 187", tubes_with_magnetic(uniform_items(4) + "n c\n1 1 1 1\n", 184),
       "but there are only 187 places for voltages."},
      {"total factor past 187", tubes_with_magnetic("u\n0.5\nn s\n2\n", 187), "but there are only 187 places"},
      {"missing grid file", tubes_with_magnetic("x\nfield.grd  the grid\nn\n"), "The program calls the file named"},
      {"empty grid file name", tubes_with_magnetic("y\n  field.grd\nn\n"), "The program calls the file named"},
      {"wrong lens letter", tubes_with_magnetic("n\n", 2, "Y          focal properties\n"),
       "An incorrect letter appears in the data file for the focal properties."},
      {"missing value", tubes_with_magnetic("h\n5.0\n", 2, ""), "has a format error"},
  };
  for (const Case& c : cases) {
    Run2D run;
    EXPECT_FALSE(run.run(c.text)) << c.what;
    EXPECT_NE(run.error().find(c.message), std::string::npos) << c.what << "\n" << run.error();
    // Looking for a grid file that is absent must not create an empty one.
    EXPECT_FALSE(run.exists("field.grd")) << c.what;
    // The same text is run again in batch mode, where the failure must also give exit code 1.
    run.session.flags.batch_mode = 1;
    EXPECT_FALSE(run.run(c.text)) << c.what;
    EXPECT_EQ(run.exit_code, 1) << c.what;
  }
}

// The two wrong-letter boxes go to the ray output file, not to the
// information box; a grid file that exists is kept open for the grid reader.
TEST(MagneticSection2d, WrongLettersAndTheGridFile) {
  Run2D run;
  EXPECT_FALSE(run.run(tubes_with_magnetic("n\n", 2, "Y          focal properties\n")));
  EXPECT_EQ(run.info.find("An incorrect letter"), std::string::npos);
  EXPECT_NE(run.text_of("tubes.out").find("An incorrect letter appears in the data file for the focal properties."),
            std::string::npos);

  Run2D grid;
  make_file(grid.file("field.grd"), "1.0\n");
  ASSERT_TRUE(grid.run(tubes_with_magnetic("x i        i in column 3\nfield.grd\n"
                                           "xi         complete grid\nfield.grd  comment\nn\n")))
      << grid.error();
  // The name ends at the first blank, so the word after it on the line is not part of it.
  EXPECT_EQ(grid.state.magnetic.grid.data.grid_file_name, "field.grd");
  EXPECT_EQ(grid.state.magnetic.grid.data.grid_ignore_missing, 1);
  EXPECT_EQ(grid.state.magnetic.grid.data.grid_reread, 1);
  EXPECT_TRUE(grid.session.units.is_open(channel::magnetic_grid));
  EXPECT_EQ(grid.state.magnetic.items.item_kind(1), 10);
  EXPECT_EQ(grid.state.magnetic.items.item_values(1, 1), 1.0);

  Run2D plain;
  make_file(plain.file("field.grd"), "1.0\n");
  ASSERT_TRUE(plain.run(tubes_with_magnetic("x i        i in column 3\nfield.grd\nn\n"))) << plain.error();
  // An i in column 3 has no effect; the flag in the run above came from the i directly after the
  // x.
  EXPECT_EQ(plain.state.magnetic.grid.data.grid_ignore_missing, 0);
}

// The lens evaluation changes the voltages (a stepped lens voltage), the
// charges and the inaccuracy; the run's values are back after the step.
TEST(LensStep2d, LensEvaluationLeavesTheRunAsItWas) {
  Run2D plain;
  ASSERT_TRUE(plain.run(tubes_with_magnetic("n\n"))) << plain.error();
  // The run without a lens evaluation gives the reference charges and inaccuracy; both runs use
  // the same tubes and voltages, so their segments correspond one to one.
  const std::vector<double> charges = plain.state.segment_charges;
  const double inaccuracy = plain.state.general.potential_inaccuracy;

  Run2D lens;
  ASSERT_TRUE(lens.run(tubes_with_magnetic("n\n", 2,
                                           "y y        focal properties at the object\n-25.0 object position\n"
                                           "-20 40 301\n0.01 0\ni\n2 0 20 3\nn n n\nn\n")))
      << lens.error();
  // The second y on the lens line asks for the object, and its position is then read from the next
  // line.
  EXPECT_EQ(lens.state.lens.object_flag, 1);
  EXPECT_EQ(lens.state.lens.object_z, -25.0);
  EXPECT_EQ(lens.state.voltages.voltage(1), 100.0);
  EXPECT_EQ(lens.state.voltages.voltage(2), 0.0);
  // Charges may differ by a few units in the last place, while the voltages and the inaccuracy
  // must come back exactly.
  for (std::size_t i = 0; i < charges.size(); ++i) EXPECT_DOUBLE_EQ(lens.state.segment_charges[i], charges[i]) << i;
  EXPECT_EQ(lens.state.general.potential_inaccuracy, inaccuracy);
  EXPECT_EQ(lens.state.fields_after_rays, 0);
}

}  // namespace
}  // namespace tyx::run2d_testing
