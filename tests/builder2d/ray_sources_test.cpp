// The ray-source items and the space-charge lines: every ray fixture opens
// and saves unchanged, the records hold what the lines say, and the lines
// the run cannot read so refuse the file with the line named.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/builder2d/builder2d_harness.hpp"

namespace tyx::builder2d::testing {
namespace {

// Sends data files through open_text and compares what written() gives back with the input, then
// reads the builder's records field by field. An input is a fixture taken whole, a fixture with a
// passage swapped by with_change, or the near-axis base with its ray part replaced by with_item.
// open_text gives 1 for a file it accepts and 0 for one it refuses, and the boxes shown collect in
// ui.warnings, so the refusal tests look at both. Several files may be opened on one builder
// within a test, and the expectations after an open belong to that file until the next one. Two
// suites take parameters: the .dat files found in the rays directory, and a table of edits that
// must be refused.
std::vector<std::string> ray_fixture_names() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(fixture("rays"))) {
    // The stem serves as the file name and as the test name's suffix, and gtest accepts letters,
    // digits and underscores there. A fixture called a-b.dat would therefore break the
    // registration of the suite.
    if (entry.path().extension() == ".dat") names.push_back(entry.path().stem().string());
  }
  // directory_iterator gives its entries in no specified order; sorting keeps the order of the
  // tests the same on every machine.
  std::sort(names.begin(), names.end());
  return names;
}

// Builder2dTest already brings in ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second copy of that base.
class RayFixtures : public Builder2dTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(RayFixtures, OpenAndSaveUnchanged) {
  const std::string text = fixture_text("rays/" + GetParam() + ".dat");
  // A refused file leaves nothing worth comparing, so the test ends here instead of adding
  // failures that follow from the first.
  ASSERT_EQ(open_text(text), 1);
  // The text after << is evaluated when the expectation fails, that is when there is at least one
  // warning, so front() is not called on an empty list.
  EXPECT_TRUE(ui.warnings.empty()) << ui.warnings.front();
  EXPECT_FALSE(builder.read_incomplete);
  EXPECT_EQ(written(), text);
  // Each ray fixture must end with this one line after its last section. A ray part read one line
  // short or one line too far would show here as a longer or shorter footnote.
  EXPECT_EQ(builder.footnote, "free footnote text\n");
}

// The directory is listed when the tests are registered, before any of them runs. A new .dat file
// there becomes a test with no change to this code.
INSTANTIATE_TEST_SUITE_P(Rays, RayFixtures, ::testing::ValuesIn(ray_fixture_names()),
                         [](const auto& info) { return info.param; });


// The base of the ray fixtures with the item and the space-charge lines of
// `lines` after the particle lines (the plain set and its lines replaced).
std::string with_item(const std::string& lines) {
  // The passage taken out runs from the set's heading through the symmetries line. `lines` must
  // therefore bring its own space-charge lines as well as the item, usually by adding off_lines at
  // the end. The match includes the blanks at the line ends, so an edit to the base fixture has to
  // be repeated here.
  return with_change(fixture_text("rays_near_axis_secondaries.dat"),
                     "set of single rays: \n1 -9 0 1 10 0         r,z,vr,vz,eV,I    \nlast of this set of rays\n"
                     "n     calculate space-charges? \n0 0     symmetries of rays in r=0 (or x=0) and z=0 planes\n",
                     lines);
}

// The same two lines that with_item takes out. An item followed by off_lines is a complete ray
// part with space charge switched off.
const std::string off_lines =
    "n     calculate space-charges? \n0 0     symmetries of rays in r=0 (or x=0) and z=0 planes\n";

TEST_F(Builder2dTest, BeamLensAndCathodeItemsFillTheirRecords) {
  ASSERT_EQ(open_text(fixture_text("rays/bea_random_controlled_start_z.dat")), 1);
  EXPECT_EQ(builder.ray_sources.kind, "bea");
  EXPECT_TRUE(builder.beam_settings.beam_start_given);
  EXPECT_DOUBLE_EQ(builder.beam_settings.beam_start_z, -5);
  // The distribution line is `random   c  7`: the word gives distribution_random, the c in column
  // 10 random_controlled and the 7 the seed.
  EXPECT_TRUE(builder.beam_settings.distribution_random);
  EXPECT_TRUE(builder.beam_settings.random_controlled);
  EXPECT_DOUBLE_EQ(builder.beam_settings.random_seed, 7);
  EXPECT_FALSE(builder.beam_settings.nonmeridional_beam);
  // The count line starts `20 10 0.001`. The 20 is the window count and the 10 already the energy;
  // read as a second count, the 10 would shift the numbers behind it by one place.
  EXPECT_EQ(builder.beam.window_count, 20);
  EXPECT_EQ(builder.beam.pupil_count, 0);  // a random count line holds one count
  EXPECT_DOUBLE_EQ(builder.beam.energy, 10);
  EXPECT_DOUBLE_EQ(builder.beam.window[2], 1);

  ASSERT_EQ(open_text(fixture_text("rays/bea_pulsed_uniform_variable_particles.dat")), 1);
  EXPECT_TRUE(builder.ray_sources.pulsed_beam);
  EXPECT_DOUBLE_EQ(builder.ray_sources.pulse_length, 0.002);
  EXPECT_TRUE(builder.beam_settings.distribution_spacing);
  // A spaced distribution has a second count in its line, so pupil_count is filled here, while the
  // random beam above leaves it at 0.
  EXPECT_EQ(builder.beam.pupil_count, 3);
  EXPECT_DOUBLE_EQ(builder.beam_settings.beam_mass, 12);  // mass before charge
  EXPECT_DOUBLE_EQ(builder.beam_settings.beam_charge, 1);

  ASSERT_EQ(open_text(fixture_text("rays/coe.dat")), 1);
  // The orders line reads `0 0 2 0 0`. Its one non-zero order and the step checked next share
  // index 2, so a shift by one place would show in either.
  EXPECT_EQ(builder.lens_rays.orders, (std::array<int, 5>{0, 0, 2, 0, 0}));
  EXPECT_DOUBLE_EQ(builder.lens_rays.steps[2], 0.01);
  EXPECT_DOUBLE_EQ(builder.lens_rays.median_ray[4], 10);

  ASSERT_EQ(open_text(fixture_text("rays/the_iteration_D.dat")), 1);
  // c stays bound to the builder's own record, which the next open_text fills anew. Read it before
  // that call; the checks after it name builder.cathode again.
  const cathode_source& c = builder.cathode;
  // The count line is `3 900 2.6 60`, and its numbers go in that order to n, first_value,
  // work_function and richardson_constant. The positive count goes with segments; a count of
  // electrodes is written negative.
  EXPECT_EQ(c.n, 3);
  EXPECT_TRUE(c.by_segments);
  EXPECT_DOUBLE_EQ(c.first_value, 900);
  EXPECT_DOUBLE_EQ(c.work_function, 2.6);
  EXPECT_DOUBLE_EQ(c.richardson_constant, 60);
  // The work function 2.6 lies above the 0.001 limit used further down, so 900 is held as a
  // temperature and not as a current density.
  EXPECT_TRUE(c.temperature_form);
  EXPECT_TRUE(c.inside);
  EXPECT_DOUBLE_EQ(c.reference_z, -12);
  EXPECT_TRUE(c.controlled);
  EXPECT_DOUBLE_EQ(c.seed, 7);
  EXPECT_EQ(c.interpolation_points, 3);
  EXPECT_TRUE(builder.repeat_settings.cathode_iteration);
  EXPECT_DOUBLE_EQ(builder.repeat_settings.final_value, 5);
  EXPECT_DOUBLE_EQ(builder.repeat_settings.damping, 0.5);
  EXPECT_EQ(builder.repeat_settings.iterations, 10);
  // Iterating the cathode and repeating listed elements are separate switches: this file has the
  // first without the second.
  EXPECT_FALSE(builder.repeat_settings.repeat_elements);
  EXPECT_TRUE(builder.space_charge.no_surface_recalculation);
  EXPECT_TRUE(builder.space_charge.tube_method);

  // An electrodes count: the file holds -N; the write of backup.tmp at the
  // open leaves N itself.
  ASSERT_EQ(open_text(fixture_text("rays/fie_pulsed_no_iterations_nano_mesh.dat")), 1);
  EXPECT_TRUE(builder.ray_sources.no_iterations);
  EXPECT_TRUE(builder.ray_sources.nano_option);
  EXPECT_TRUE(builder.ray_sources.nano_add);
  EXPECT_DOUBLE_EQ(builder.ray_sources.nano_value, 0.5);
  EXPECT_EQ(builder.cathode.n, 2);
  EXPECT_TRUE(builder.cathode.by_electrodes);
  EXPECT_DOUBLE_EQ(builder.repeat_settings.damping, 0.5);
  EXPECT_EQ(builder.repeat_settings.iterations, 4);
  EXPECT_FALSE(builder.space_charge.tube_method);
  EXPECT_TRUE(builder.space_charge.save_space_charges);
  // The write has to put the sign back: n is 2 with by_electrodes set, and the line must begin
  // with -2. Written as 2 it would have the form of a count of segments. The leading newline ties
  // the match to the start of a line.
  EXPECT_NE(written().find("\n-2 4.5  -(number of electrodes)"), std::string::npos);

  // A T line of two numbers is the depth line of a thermionic cathode.
  ASSERT_EQ(open_text(with_item("thermionic cathode\n3 0.5   number of segments, initial current density "
                                "(mA/sq-mm)\ni  0 -12  i for inside, and r,z of reference point\n0 3  depth and "
                                "points\n" +
                                off_lines)),
            1);
  EXPECT_TRUE(builder.cathode.current_density_form);
  EXPECT_TRUE(builder.cathode.completely_random);
  // t is 0 whichever way `0 3` is taken, so this check alone proves little. The 3 in
  // interpolation_points is what shows that the line was read as depth and points, with no T line
  // before it.
  EXPECT_DOUBLE_EQ(builder.cathode.t, 0);
  EXPECT_EQ(builder.cathode.interpolation_points, 3);
  // A work function below 0.001 gives the current-density form.
  ASSERT_EQ(open_text(with_item("thermionic cathode\n3 900 0.0005 60  segments\ni  0 -12  i for inside\n0.1  "
                                "       T\n0 3  depth\n" +
                                off_lines)),
            1);
  EXPECT_TRUE(builder.cathode.current_density_form);
  // The 0.0005 of the line selects the form and is not kept; the record holds exactly 0
  // afterwards.
  EXPECT_DOUBLE_EQ(builder.cathode.work_function, 0);

  ASSERT_EQ(open_text(fixture_text("rays/us2_pulsed_no_iterations.dat")), 1);
  // The name ends at the first blank: the text behind it in the line is not part of the record.
  EXPECT_EQ(builder.ray_sources.user_cathode_file, "my_emitter.dat");
  ASSERT_EQ(open_text(fixture_text("rays/own.dat")), 1);
  EXPECT_EQ(builder.ray_sources.kind, "own");
  EXPECT_EQ(builder.ray_sources.own_ray_data_name, "myrays.dat");
  // With own rays the space-charge and symmetries lines stand in the named ray data file, so the
  // data file itself supplies none.
  EXPECT_FALSE(builder.symmetries_read);
}

// The variable particle's charge and mass line belongs to the, us1 and zer,
// as the run's cathode set-up reads it; the other kinds have none.
TEST_F(Builder2dTest, CathodeChargeAndMassLineOfTheThermionicKindsOnly) {
  ASSERT_EQ(open_text(fixture_text("rays/the_variable_particles.dat")), 1);
  // The charge stands before the mass in a cathode's line, the reverse of the beam's line. With -1
  // and 4.0026 a swap of the two cannot pass.
  EXPECT_DOUBLE_EQ(builder.particle.charge, -1);
  EXPECT_DOUBLE_EQ(builder.particle.mass, 4.0026);
  EXPECT_TRUE(builder.cathode.by_electrodes);
  EXPECT_DOUBLE_EQ(builder.cathode.t, -0.2);
  EXPECT_TRUE(builder.cathode.non_random);
  ASSERT_EQ(open_text(fixture_text("rays/zer_variable_particles.dat")), 1);
  EXPECT_DOUBLE_EQ(builder.particle.charge, 1);
  EXPECT_DOUBLE_EQ(builder.cathode.depth, 0.001);

  const std::string va = "va      'el' for electron; or 'co' or 'va' for other particles\n";
  const std::string fie =
      "field emission cathode\n2 4.5   number of segments, work function(eV) \ni  0 -12  i for inside, and r,z of "
      "reference point\n0.1         T, or kT in eV; arbitrary random start \n";
  // The base is an electron file. Changing el to va makes the particle variable, the one case in
  // which a charge and mass line could be expected, and the field-emission cathode must still open
  // without it.
  const std::string text =
      with_change(with_item(fie + off_lines), "el      'el' for electron; or 'co' or 'va' for other particles\n", va);
  ASSERT_EQ(open_text(text), 1);
  EXPECT_EQ(written(), text);
  // A charge and mass line there is no count line of a field-emission cathode.
  EXPECT_EQ(open_text(with_change(text, "field emission cathode\n",
                                  "field emission cathode\n1 4.0026      particle charge and atomic mass\n")),
            0);
}

// The beam's column 8 is read: a non-meridional random beam without magnetic
// elements stays non-meridional.
TEST_F(Builder2dTest, NonMeridionalBeamKeepsItsLetter) {
  // Columns matter in this line: in `random n s` the n stands in column 8 and the s in column 10,
  // the same column as the c of `random   c  7`. Taking out or adding a blank changes what is
  // read.
  const std::string text = with_item(
      "beam source of rays\nrandom n s   same sequence each time, non-meridional\n0 -9 1 -9 r,z (or x,z) of 2 ends "
      "of the 'window '\n0 0 1 0 r,z (or x,z) of 2 ends of the 'pupil '\n20 10 0.001  n for disc  eV, mA\n" +
      off_lines);
  ASSERT_EQ(open_text(text), 1);
  EXPECT_TRUE(builder.beam_settings.nonmeridional_beam);
  EXPECT_TRUE(builder.beam_settings.random_same);
  EXPECT_EQ(written(), text);
}

TEST_F(Builder2dTest, SpaceChargeLinesFillTheirRecords) {
  ASSERT_EQ(open_text(fixture_text("rays/space_charge_zv_stochastic_repeats.dat")), 1);
  const SpaceChargeSwitches& s = builder.space_charge;
  EXPECT_TRUE(builder.space_charge_on);
  EXPECT_TRUE(s.tube_method && s.tube_advanced && s.diameter_by_fraction && s.radius_mean_square);
  EXPECT_TRUE(s.save_space_charges && s.keep_low_current_rays);
  EXPECT_DOUBLE_EQ(s.diameter_fraction, 0.2);
  EXPECT_DOUBLE_EQ(s.averaging_radius, 0.3);
  EXPECT_DOUBLE_EQ(s.new_averaging_radii[2], 0.3);
  const space_charge_class& r = builder.repeat_elements;
  // The checks below index the list up to 3, so a shorter list has to end the test here.
  ASSERT_EQ(r.list.number(), 4);
  EXPECT_EQ(r.list[0].type, "ray");
  EXPECT_EQ(r.list[0].ray_count(), 2);
  // The second ray is `2 -9 0 1 10 0.002` in the order r, z, vr, vz, eV, I, so index 5 is its
  // current.
  EXPECT_DOUBLE_EQ(r.list[0].rays[1][5], 0.002);
  EXPECT_EQ(r.list[1].ray_count(), 1);
  EXPECT_EQ(r.list[2].type, "rep");
  // A repeat entry has no rays of its own to check; the 1.5 is the factor applied to the original
  // currents.
  EXPECT_DOUBLE_EQ(r.list[2].factor, 1.5);
  EXPECT_EQ(r.list[3].type, "bea");
  EXPECT_EQ(r.list[3].beam.pupil_count, 2);
  EXPECT_TRUE(builder.symmetries_read);
  EXPECT_EQ(builder.symmetries.ray_symmetry[0], 1);

  ASSERT_EQ(open_text(fixture_text("rays/space_charge_zw_regions_stochastic.dat")), 1);
  EXPECT_TRUE(builder.space_charge.diameter_by_regions);
  EXPECT_TRUE(builder.space_charge.no_surface_recalculation);
  // Each region has its own line: the diameters are 0.05, 0 and 0.2 and the averaging radii 0.1,
  // -1 and 0.4. Index 2 of the first is thus 0.2 and index 1 of the second is -1. The negative
  // value, which stands for no change, is kept as read so that the save can write it again.
  EXPECT_DOUBLE_EQ(builder.space_charge.new_diameters[2], 0.2);
  EXPECT_DOUBLE_EQ(builder.space_charge.new_averaging_radii[1], -1);
  EXPECT_FALSE(builder.symmetries_read);  // "finish of trajectories" has no symmetries line

  // Cells with the stochastic option have their averaging-radius line too.
  ASSERT_EQ(open_text(fixture_text("rays/space_charge_mesh_stochastic.dat")), 1);
  EXPECT_FALSE(builder.space_charge.tube_method);
  EXPECT_DOUBLE_EQ(builder.space_charge.averaging_radius, 0.3);
  // In a meridional ray index 4 is the energy, so the meaning of an index depends on the kind of
  // the set.
  EXPECT_EQ(builder.repeat_elements.list[0].rays[0][4], 5);  // vphi of a non-meridional repeat ray

  // A mesh line never carries the tube-diameter letters.
  builder.space_charge.tube_advanced = true;
  EXPECT_NE(written().find("\nd     calculate space-charges\n0.05 "), std::string::npos);
  // The write just above is what clears the switch set by hand, so this check must stay behind the
  // call of written().
  EXPECT_FALSE(builder.space_charge.tube_advanced);
}

// A blank line after the iteration lines ends the section: it begins the
// footnote.
TEST_F(Builder2dTest, BlankLineAfterTheIterationLinesEndsTheSection) {
  const std::string text = with_change(fixture_text("rays/the_iteration_D.dat"),
                                       "finish of trajectories, no iterations\n", "\n");
  ASSERT_EQ(open_text(text), 1);
  EXPECT_TRUE(builder.repeat_settings.cathode_iteration);
  EXPECT_EQ(builder.repeat_elements.list.number(), 0);
  EXPECT_EQ(builder.footnote, "\nfree footnote text\n");
  // The text had no finish line, yet the save writes one and lets the blank line follow as the
  // start of the footnote. The saved file therefore differs from the input, and a passage is
  // compared instead of the whole text.
  EXPECT_NE(written().find("nmbr of iterations\nfinish of trajectories, no iterations\n\nfree"), std::string::npos);
}

TEST_F(Builder2dTest, RepeatElementKeepsAllItsRays) {
  std::string rays;
  // k is the r of its ray, which makes all 1500 lines different: a ray lost, doubled or out of
  // order shows in the comparison of the texts.
  for (int k = 0; k < 1500; ++k) rays += std::to_string(k) + " -9 0 1 10 0.001     r,z,vr,vz,eV,I\n";
  std::string text = fixture_text("rays/space_charge_zu.dat");
  // The set goes in front of the finish line because that line closes the list of repeat elements.
  text = with_change(text, "finish of space-charge iterations\n",
                     "set of single rays\n" + rays + "last of this set of rays\nfinish of space-charge iterations\n");
  ASSERT_EQ(open_text(text), 1);
  EXPECT_EQ(builder.repeat_elements.list[0].ray_count(), 1500);
  EXPECT_EQ(written(), text);
}

// A file with the older two-region step line holds both new tube diameters
// on one line (the third and sixth of six numbers) and both averaging radii
// on another, as the run reads them; the save writes the present form.
TEST_F(Builder2dTest, OlderTwoRegionFormOfTheTubeLines) {
  const std::string present = fixture_text("rays/space_charge_zw_regions_stochastic.dat");
  // The older line holds two groups of three: -10 to 0 with step 0.1, and 0 to 10 with step 0.2.
  // The third region, 10 to 20 with -1, has no place in it, which is why region_count is 2 below.
  std::string older = with_change(present,
                                  "0.5         2    z3  =max step length,interp pts; change max step\n-10 0 0.1  initial "
                                  "and final z, new max step length\n0 10 0.2  initial and final z, new max step "
                                  "length\n10 20 -1  initial and final z, new max step length (negative values are "
                                  "ignored)\n",
                                  "1 0.5 2                      zz\n-10 0 0.1 0 10 0.2\n");
  // Applied to the result of the first change, since both belong to one older file. Six lines
  // become two: the diameters 0.05 and 0.2 stand among the repeated z limits, while the radii 0.1
  // and 0.4 stand alone.
  older = with_change(older,
                      "0.05  new diameter of space-charge tubes\n0  new diameter of space-charge tubes (negative values "
                      "are ignored)\n0.2  new diameter of space-charge tubes\n0.1  new averaging radius for "
                      "space-charge density\n-1  new averaging radius for space-charge density (negative values are "
                      "ignored)\n0.4  new averaging radius for space-charge density\n",
                      "-10 0 0.05 0 10 0.2\n0.1 0.4\n");
  ASSERT_EQ(open_text(older), 1);
  EXPECT_TRUE(ui.warnings.empty()) << ui.warnings.front();
  EXPECT_EQ(builder.rays.region_count, 2);
  EXPECT_DOUBLE_EQ(builder.space_charge.new_diameters[0], 0.05);
  EXPECT_DOUBLE_EQ(builder.space_charge.new_diameters[1], 0.2);
  EXPECT_DOUBLE_EQ(builder.space_charge.new_averaging_radii[1], 0.4);
  // The exact footnote shows that the two combined lines were used up and nothing after them was
  // taken for a third region.
  EXPECT_EQ(builder.footnote, "free footnote text\n");
  const std::string text = written();
  // The match runs on to the finish line, so it also proves that two lines of each kind are
  // written and no third one follows.
  EXPECT_NE(text.find("0.05  new diameter of space-charge tubes\n0.2  new diameter of space-charge tubes\n0.1  new "
                      "averaging radius for space-charge density\n0.4  new averaging radius for space-charge "
                      "density\nfinish of trajectories"),
            std::string::npos)
      << text;
}

TEST_F(Builder2dTest, OldTubeLineCancelsTheOptionWithAWarning) {
  std::string text = with_change(fixture_text("rays/space_charge_zu.dat"),
                                 "Y   zu calc space-chrgs,change diam,prop to beam,max r\n",
                                 "Y   zx calc space-chrgs\n");
  // The fraction line belongs to the diameter option that the first change removed, so it has to
  // go as well.
  text = with_change(text, "0.25  fraction of beam diameter\n", "");
  // The file still opens: an old tube line costs the option and one box, not the whole file as a
  // refused line does.
  ASSERT_EQ(open_text(text), 1);
  ASSERT_EQ(ui.warnings.size(), 1u);
  // rfind with position 0 can match at the very start alone, so this asks whether the box begins
  // with the text.
  EXPECT_EQ(ui.warnings.front().rfind("Error, this data file was created before April 2004.", 0), 0u);
  EXPECT_FALSE(builder.space_charge.tube_advanced);
  EXPECT_DOUBLE_EQ(builder.space_charge.tube_size, 0.1);
}

// One edit to one fixture and a piece of the box it must raise. The members point at string
// literals, which live as long as the program, so rows can be copied freely as test parameters.
struct RefusedCase {
  // Becomes the test name's suffix, so it must be unique in the table and made of letters, digits
  // or underscores.
  const char* name;
  const char* from;  // in the fixture named
  // May be empty: NoOwnName removes the text of its line but leaves the line end, so a blank line
  // stands where the name was.
  const char* to;
  const char* fixture;
  const char* reason;  // a part of the box
};

// Most rows damage one line and leave the rest of the fixture as it is. BeamCountShort turns `20
// 10 0.001` into `20 10`, so the reading meets a word where the third number is due. The long
// names have 134 characters, 13 groups of ten and `.dat`, against the limit of 127. RepeatCathode
// replaces two lines, because the factor line belongs to the repeat heading it takes out.
const RefusedCase refused_cases[] = {
    {"UnknownDistributionLetter", "random   c  7", "x   c  7", "bea_random_controlled_start_z", "distribution line"},
    {"BeamCountShort", "20 10 0.001  n for disc", "20 10  n for disc", "bea_random_controlled_start_z", "number"},
    {"ThermalLineEndsAfterItsValue", "0.1      s   T, or kT in eV; same random ", "0.1", "us2_pulsed_no_iterations",
     "read on into the next line"},
    {"FieldEmissionWithoutTLine", "0.1         T, or kT in eV; arbitrary random start ", "0.1 2", "fie_pulsed",
     "T line"},
    {"CapitalReferenceLetter", "i  0 -12  i for inside", "I  0 -12  i for inside", "ext_nano", "i (inside)"},
    {"SchottkyTakesOnlyMove", "ext schottky cathode    xm 0.2", "ext schottky cathode    xa 0.2", "ext_nano",
     "only the distance-moved option"},
    {"NanoValueMissing", "xm 0.2 = distance moved", "xm = distance moved", "ext_nano", "number"},
    {"ThermionicCountLineEndsEarly", "3 900 2.6 60  nmbr segments, initial temp, work fn, richardsons const (A/sq-cm)",
     "3 900", "the_iteration_D", "read on into the next line"},
    {"RichardsonConstantMissing", "3 900 2.6 60  nmbr", "3 900 2.6  nmbr", "the_iteration_D", "Richardson constant"},
    {"LensOrdersShort", "0 0 2 0 0     Choice", "0 0 2     Choice", "coe", "number"},
    {"LongUserCathodeName", "my_emitter.dat name",
     "a123456789b123456789c123456789d123456789e123456789f123456789g123456789h123456789i123456789j123456789k123456789l"
     "123456789m123456789.dat name",
     "us2_pulsed_no_iterations", "longer than 127 characters"},
    {"LongOwnName", "myrays.dat name",
     "a123456789b123456789c123456789d123456789e123456789f123456789g123456789h123456789i123456789j123456789k123456789l"
     "123456789m123456789.dat name",
     "own", "longer than 127 characters"},
    {"NoOwnName", "myrays.dat name of Users own ray data file", "", "own", "names no own ray data file"},
    {"DensityOutput", "0.1          radius", "0.1        q radius", "space_charge_zu", "density"},
    {"RepeatRayShort", "2 -9 0 1 10 0.002     r,z", "2 -9 0 1 10     r,z", "space_charge_zv_stochastic_repeats",
     "number"},
    {"RepeatCathode", "repeat space charge option\n1.5  = factor to multiply ORIGINAL currents\n",
     "thermionic cathode\n", "space_charge_zv_stochastic_repeats", "cannot be a repeat element"},
    {"MeridionalRepeatOfNonMeridionalRays", "non-meridional set of single rays\n", "set of single rays\n",
     "space_charge_mesh_stochastic", "sets \"non\""},
    {"IterationAfterElements", "finish of space-charge iterations\n",
     "iterate previous cathode rays\n1 0.5 3\nfinish of space-charge iterations\n", "space_charge_zv_stochastic_repeats",
     "comes before the repeat elements"},
};

class RefusedRayLines : public Builder2dTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedRayLines, RefuseTheFileNamingTheLine) {
  const RefusedCase& c = GetParam();
  const std::string text = with_change(fixture_text(std::string("rays/") + c.fixture + ".dat"), c.from, c.to);
  EXPECT_EQ(open_text(text), 0);
  // Exactly one box: the reading has to stop at the refused line and not go on to report lines
  // that follow from it.
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_NE(ui.warnings.front().find("of the data file input.dat"), std::string::npos) << ui.warnings.front();
  EXPECT_NE(ui.warnings.front().find(c.reason), std::string::npos) << ui.warnings.front();
  // A refusal leaves no file open, so a half-filled builder cannot be saved as if it were the
  // file.
  EXPECT_FALSE(builder.file_open);
}

INSTANTIATE_TEST_SUITE_P(Lines, RefusedRayLines, ::testing::ValuesIn(refused_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that ends too early is treated differently from a refused line: the open still gives 1,
// and read_incomplete records that the rest was not there.
TEST_F(Builder2dTest, EndOfFileInsideTheRayPartStopsTheReading) {
  for (const char* cut : {"0 0 1 0 r,z (or x,z) of 2 ends of the 'pupil '\n", "0.05 "}) {
    // The first two characters of the cut pick its fixture: `0 0 1 0` has a blank in second place
    // and goes to the beam file, `0.05 ` has a point there and goes to the mesh file.
    std::string text = fixture_text(std::string("rays/") +
                                    (cut[0] == '0' && cut[1] == ' ' ? "bea_random_controlled_start_z.dat"
                                                                    : "space_charge_mesh_stochastic.dat"));
    // The text ends just before the passage, so the last line kept is whole and the next one is
    // absent.
    text = text.substr(0, text.find(cut));
    // The front of the list must be a box of this pass, not one left by the pass before.
    ui.warnings.clear();
    ASSERT_EQ(open_text(text), 1) << cut;
    EXPECT_TRUE(builder.read_incomplete) << cut;
    ASSERT_FALSE(ui.warnings.empty());
    EXPECT_NE(ui.warnings.front().find("Premature end-of-file"), std::string::npos) << ui.warnings.front();
  }
}

// A first line that starts no item is kept with all that follows it.
TEST_F(Builder2dTest, LineThatStartsNoItemIsKeptWithTheRest) {
  const std::string text = with_item("xyz no such source\n" + off_lines);
  ASSERT_EQ(open_text(text), 1);
  // An unknown first line is no error and raises no box; the refusals above concern lines inside
  // an item that was recognised.
  EXPECT_TRUE(ui.warnings.empty());
  EXPECT_EQ(builder.ray_sources.kind, "");
  EXPECT_EQ(builder.footnote.rfind("xyz no such source\n", 0), 0u);
  EXPECT_EQ(written(), text);
}

// A colour line keeps the keyword line as read while the keyword line's
// settings stay; a changed option writes the builder's own line.
TEST_F(Builder2dTest, ColourLineFollowsThePulseLine) {
  const std::string text = with_item(
      "Pet pulsed set      col\n0.001 pulse length (ms)\n3 1 2 4\n1 -9 0 1 10 0         r,z,vr,vz,eV,I    \n"
      "last of this set of rays\n" +
      off_lines);
  ASSERT_EQ(open_text(text), 1);
  // The line is held as text and not as numbers, which is what lets it come back exactly as it
  // was.
  EXPECT_EQ(builder.ray_sources.colour_line, "3 1 2 4");
  EXPECT_DOUBLE_EQ(builder.ray_sources.pulse_length, 0.001);
  EXPECT_EQ(written(), text);
  ASSERT_EQ(open_text(fixture_text("rays/bea_intensity_colour.dat")), 1);
  // Changing the start of the beam alters what the keyword line has to say, so the line kept from
  // the file no longer fits and a new one is written.
  builder.beam_settings.beam_start_given = true;
  builder.beam_settings.beam_start_z = 2;
  const std::string changed = written();
  // The match includes the start of the distribution line, which proves that nothing is written
  // between it and the new keyword line.
  EXPECT_NE(changed.find("\nbea z=2 beam source of rays, starting z\nu "), std::string::npos);
  // The colour line goes out together with the keyword line that announced it; left behind, it
  // would stand where the distribution line is due.
  EXPECT_EQ(changed.find("2 3 4 5\n"), std::string::npos);
}

}  // namespace
}  // namespace tyx::builder2d::testing
