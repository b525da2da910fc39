// The rays part of the input data file: each fixture of tests/data/builder3d/
// rays (one option or source kind each) comes back from the builder byte for
// byte, and its lines set the records they describe.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "builder3d/data_builder.hpp"
#include "rays_file_test.hpp"
#include "test_support.hpp"

namespace tyx::builder3d {
namespace {

using testing::read_file;

// Takes the name without its extension, the same form that ray_fixture_names returns and that the
// test names use.
std::filesystem::path rays_fixture(const std::string& name) {
  return std::filesystem::path(TYX_TEST_DATA_DIR) / "builder3d" / "rays" / (name + ".dat");
}

std::vector<std::string> ray_fixture_names() {
  std::vector<std::string> names;
  // The name "x" is never opened; it only serves to build a path whose parent is the fixture
  // directory.
  for (const auto& entry : std::filesystem::directory_iterator(rays_fixture("x").parent_path())) {
    if (entry.path().extension() == ".dat") names.push_back(entry.path().stem().string());
  }
  // A directory is iterated in no specified order, so sorting keeps the order of the tests the
  // same on each machine.
  std::sort(names.begin(), names.end());
  return names;
}

// Each test gets a newly initialised builder in its own working directory. Tests that open several
// fixtures reuse that one builder and close each file with HOST_FC before they open the next.
class RaysFile : public testing::RaysFileTest {
 protected:
  // Opens a copy of the fixture in the working directory, so that the file under the test data is
  // only read.
  int open_fixture(const std::string& name) { return open_text(read_file(rays_fixture(name))); }
};

// Joins the file fixture with a string parameter, the name of the fixture to open, which the test
// body fetches with GetParam.
class RayFixture : public RaysFile, public ::testing::WithParamInterface<std::string> {};

TEST_P(RayFixture, ComesBackByteForByteInBackupAndScratchFiles) {
  const std::string original = read_file(rays_fixture(GetParam()));
  // Without this check an empty fixture could agree with empty output and prove nothing.
  ASSERT_FALSE(original.empty());
  ASSERT_EQ(open_text(original), 1);
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(ui.warnings.empty()) << ui.warnings.front();
  EXPECT_FALSE(builder.partial_read);
  EXPECT_FALSE(builder.ray_settings.no_ray_information);
  // The backup is compared before scratch() is called, so it shows what opening the file wrote,
  // apart from the later writing for the run.
  EXPECT_EQ(read_file("backup.tmp"), original);
  EXPECT_EQ(scratch(), original);
  // Closing a file that was not changed must return 0 and put no question to the user, which the
  // next line checks.
  EXPECT_EQ(HOST_FC(builder, settings), 0);
  EXPECT_TRUE(ui.questions.empty());
}

// The generator hands each name over unchanged as the test's suffix, so a failing test names its
// fixture.
INSTANTIATE_TEST_SUITE_P(RayOptions, RayFixture, ::testing::ValuesIn(ray_fixture_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// ---- the records the fixtures' lines set ---------------------------------------

TEST_F(RaysFile, SingleRaysInBothForms) {
  ASSERT_EQ(open_fixture("set_cartesian_polar"), 1);
  // A reference into the builder, not a copy, so it shows the list as the opened file left it.
  const auto& list = builder.sources.trajectories.list;
  EXPECT_EQ(builder.sources.settings.kind, SourceKind::individual);
  // An assertion that ends the test, because the lines below index the list and would read past
  // its end if rays were missing.
  ASSERT_EQ(list.number(), 5);
  EXPECT_DOUBLE_EQ(list[1].x, 1.25);
  EXPECT_DOUBLE_EQ(list[1].y, -3.5);
  EXPECT_DOUBLE_EQ(list[1].energy, 12.5);
  EXPECT_DOUBLE_EQ(list[1].time_or_current, 0.002);
  EXPECT_EQ(list[1].cartesian, 1);
  EXPECT_EQ(list[2].polar, 1);
  // A polar ray shares the fields of a cartesian one: vx and vy then hold its angles, and `axis`
  // tells which axis they refer to. The three polar rays have the axes 3, 1 and 2.
  EXPECT_EQ(list[2].axis, 3);
  EXPECT_DOUBLE_EQ(list[2].vx, 30);  // theta
  EXPECT_DOUBLE_EQ(list[2].vy, 45);  // phi
  EXPECT_EQ(list[3].axis, 1);
  EXPECT_EQ(list[4].axis, 2);
  EXPECT_EQ(builder.tests.list.number(), 1);
  EXPECT_DOUBLE_EQ(builder.tests.list[0].d, 9);
  EXPECT_TRUE(builder.particle.electron);
  // The footnote is kept with its line end, which the byte-for-byte writing needs.
  EXPECT_EQ(builder.footnote, "Footnote: five single rays between the plates.\n");
}

TEST_F(RaysFile, PulsedSetOfIonsWithTheirOwnMassesAndCrossings) {
  ASSERT_EQ(open_fixture("set_pulsed_variable_mass"), 1);
  // With variable particles each ray carries its own charge and mass, so they are looked up in the
  // list and not in the particle record.
  EXPECT_TRUE(builder.particle.variable);
  EXPECT_TRUE(builder.sources.settings.pulsed);
  EXPECT_DOUBLE_EQ(builder.sources.settings.pulse_length, 0.001);
  const auto& list = builder.sources.trajectories.list;
  ASSERT_EQ(list.number(), 3);
  EXPECT_DOUBLE_EQ(list[1].q, 2);
  EXPECT_DOUBLE_EQ(list[1].m, 4.0026);
  EXPECT_DOUBLE_EQ(list[2].m, 12);
  ASSERT_EQ(builder.tests.list.number(), 2);
  // The crossing number belongs to each test plane: the first plane takes the second crossing and
  // the second plane the first.
  EXPECT_EQ(builder.tests.list[0].n, 2);
  EXPECT_EQ(builder.tests.list[1].n, 1);
}

TEST_F(RaysFile, CylindricalBeamsByDistribution) {
  // One row for each fixture. The pointer to member names the flag of SourceSettings that the
  // fixture must set, so one loop can check a different flag each time.
  struct Case {
    const char* fixture;
    bool SourceSettings::*distribution;
    int same, controlled, completely_random;
  };
  // The order matters a little: a row expecting 0 follows one expecting 1, for example
  // `controlled` in the second and third rows, so a flag left over from the file before would be
  // noticed.
  const Case cases[] = {
      {"cyl_edge_plane_total_energy", &SourceSettings::edge, 0, 0, 0},
      {"cyl_edge_random_pupil_controlled", &SourceSettings::edge_random_pupil, 0, 1, 0},
      {"cyl_pulsed_plane_middle_random", &SourceSettings::middle_edge_random_pupil, 0, 0, 1},
      {"cyl_uniform_random_pupil_same", &SourceSettings::uniform_random_pupil, 1, 0, 0},
      {"cyl_completely_random_controlled", &SourceSettings::completely_random, 0, 1, 0},
      {"cyl_middle_variable_mass", &SourceSettings::middle_edge, 0, 0, 0},
      {"cyl_uniform", &SourceSettings::uniform, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(open_fixture(c.fixture), 1) << c.fixture;
    const SourceSettings& s = builder.sources.settings;
    EXPECT_EQ(s.kind, SourceKind::cylindrical) << c.fixture;
    // Member access binds tighter than the pointer-to-member operator, so this reads as
    // s.*(c.distribution).
    EXPECT_TRUE(s.*c.distribution) << c.fixture;
    EXPECT_EQ(builder.sources.disc.same, c.same) << c.fixture;
    EXPECT_EQ(builder.sources.disc.controlled, c.controlled) << c.fixture;
    EXPECT_EQ(builder.sources.disc.completely_random, c.completely_random) << c.fixture;
    // The next pass opens another file in the same builder, so a failed close ends the test here
    // and does not spoil the later cases.
    ASSERT_EQ(HOST_FC(builder, settings), 0);
  }
  // Opened a second time, now for its numbers: the start plane, the point counts, and the charge,
  // mass and energy options of its particle.
  ASSERT_EQ(open_fixture("cyl_edge_plane_total_energy"), 1);
  EXPECT_TRUE(builder.sources.settings.start_z);
  EXPECT_DOUBLE_EQ(builder.sources.settings.start_coordinate, 0.5);
  EXPECT_EQ(builder.sources.disc.starting_points, 4);
  EXPECT_EQ(builder.sources.disc.finishing_points, 3);
  EXPECT_TRUE(builder.particle.constant_mass);
  EXPECT_DOUBLE_EQ(builder.particle.charge, 1);
  EXPECT_DOUBLE_EQ(builder.particle.mass, 12);
  EXPECT_TRUE(builder.particle_options.image_force);
  EXPECT_TRUE(builder.particle_options.total_energy);
  EXPECT_TRUE(builder.particle.no_small_energy_tests);
  EXPECT_DOUBLE_EQ(builder.particle.initial_potential, -500);
  ASSERT_EQ(HOST_FC(builder, settings), 0);
  ASSERT_EQ(open_fixture("cyl_completely_random_controlled"), 1);
  EXPECT_EQ(builder.sources.disc.starting_points, 200);
  EXPECT_DOUBLE_EQ(builder.sources.disc.seed, 77);
  ASSERT_EQ(HOST_FC(builder, settings), 0);
  ASSERT_EQ(open_fixture("cyl_middle_variable_mass"), 1);
  EXPECT_DOUBLE_EQ(builder.sources.settings.beam_mass, 4.0026);
  EXPECT_DOUBLE_EQ(builder.sources.settings.beam_charge, 2);
}

// The energy line in either case of its letters: t or T in column 1 gives
// total energies with the potential after it, x or X in column 3 the letter
// x (no tests of small kinetic energies), and the builder writes each
// letter back as the file gave it (a capital X was once dropped from the
// copy the run reads, and a capital T read as kinetic energies).
TEST_F(RaysFile, EnergyLettersInEitherCaseComeBackAsWritten) {
  // Begins with six blanks, which the last case cuts off with substr(6) so that its comment
  // follows the letter k directly.
  const std::string comment = "      kinetic energy (k); or total energy (t) and potential";
  // Each row holds the line as given and what must be read from it. In the last row column 3 holds
  // the k of "kinetic", which must not count as the x option.
  const struct {
    std::string line;
    bool total;
    bool x;
  } cases[] = {
      {"t x    -500" + comment, true, true},  {"T X    -500" + comment, true, true},
      {"t X    -500" + comment, true, true},  {"T      -500" + comment, true, false},
      {"k X " + comment, false, true},       {"k " + comment.substr(6), false, false},
  };
  const std::string original = read_file(rays_fixture("cyl_edge_plane_total_energy"));
  const std::string fixture_line = "t x    -500" + comment;
  // Checked first because the replacement in the loop relies on finding the line;
  // std::string::replace throws when it is given npos as its position.
  ASSERT_NE(original.find(fixture_line), std::string::npos);
  for (const auto& c : cases) {
    // Each case starts from the unchanged fixture, so exactly one line differs and edits do not
    // add up.
    std::string text = original;
    text.replace(text.find(fixture_line), fixture_line.size(), c.line);
    ASSERT_EQ(open_text(text), 1) << c.line;
    EXPECT_TRUE(ui.warnings.empty()) << ui.warnings.front();
    EXPECT_EQ(builder.particle_options.total_energy, c.total) << c.line;
    // The two energy flags must be opposite, so a capital T taken for kinetic energies fails here
    // as well as in the line above.
    EXPECT_EQ(builder.particle_options.kinetic_energy, !c.total) << c.line;
    EXPECT_EQ(builder.particle.no_small_energy_tests, c.x) << c.line;
    if (c.total) EXPECT_DOUBLE_EQ(builder.particle.initial_potential, -500) << c.line;
    // Compares with the edited text, not the fixture, so the capital letters must come back as
    // capitals.
    EXPECT_EQ(scratch(), text) << c.line;
    ASSERT_EQ(HOST_FC(builder, settings), 0);
  }
}

TEST_F(RaysFile, RectangularBeamsAndLensCoefficients) {
  ASSERT_EQ(open_fixture("rec_random_pupil_variable_mass"), 1);
  // Refers to the rectangle record, while the mass of the whole beam is kept in the source
  // settings, as it is for the cylindrical beams.
  const Sourcerect& b = builder.sources.rectangle;
  EXPECT_EQ(b.pupil_random, 1);
  EXPECT_EQ(b.rays_or_pupil_points, 10);
  EXPECT_EQ(b.window_nx, 2);
  EXPECT_DOUBLE_EQ(b.pupil_x_max, 0.5);
  EXPECT_DOUBLE_EQ(builder.sources.settings.beam_mass, 1.0073);
  ASSERT_EQ(HOST_FC(builder, settings), 0);
  ASSERT_EQ(open_fixture("lens_coefficients"), 1);
  EXPECT_EQ(builder.sources.settings.kind, SourceKind::lens_coefficients);
  // The arrays are indexed from 0, so start[6] is the seventh start value, and step[4] and
  // order[4] belong to the fifth.
  EXPECT_DOUBLE_EQ(builder.sources.lens_rays.start[6], 100);
  EXPECT_DOUBLE_EQ(builder.sources.lens_rays.step[4], 0.001);
  EXPECT_EQ(builder.sources.lens_rays.order[4], 2);
}

TEST_F(RaysFile, CathodesInBothForms) {
  ASSERT_EQ(open_fixture("the_temperature_electrodes"), 1);
  // This reference is used through the whole test. It shows the record of whichever fixture was
  // opened last, so each group of checks must stand after its own open_fixture.
  const CathodeSettings& c = builder.sources.cathode;
  EXPECT_EQ(builder.sources.settings.kind, SourceKind::thermionic);
  EXPECT_EQ(c.by_electrodes, 1);
  EXPECT_EQ(c.temperature_form, 1);
  EXPECT_DOUBLE_EQ(c.main_value, 1500);
  EXPECT_DOUBLE_EQ(c.work_function, 2.5);
  EXPECT_DOUBLE_EQ(c.richardson_constant, 60);
  EXPECT_EQ(c.inside, 1);
  EXPECT_EQ(c.same, 1);
  EXPECT_EQ(c.interpolation_points, 3);
  ASSERT_EQ(HOST_FC(builder, settings), 0);

  ASSERT_EQ(open_fixture("the_density_segments_pulsed_variable"), 1);
  // by_segments and current_density_form are the other choices to by_electrodes and
  // temperature_form, which the fixture before this one set.
  EXPECT_EQ(c.by_segments, 1);
  EXPECT_EQ(c.current_density_form, 1);
  EXPECT_EQ(c.controlled, 1);
  EXPECT_DOUBLE_EQ(c.seed, 4321);
  EXPECT_TRUE(builder.sources.settings.no_iterations);
  EXPECT_TRUE(builder.sources.settings.pulsed);
  EXPECT_DOUBLE_EQ(builder.particle.mass, 1.0073);  // the cathode's particle line
  ASSERT_EQ(HOST_FC(builder, settings), 0);

  // What the option letter and its value should be for each fixture; the same three fields are
  // used for field emission and for schottky cathodes.
  struct Nano {
    const char* fixture;
    SourceKind kind;
    char letter;
    double value;
  };
  // The letters m, a and s all occur for field emission, and m once more for the schottky kind, so
  // neither the kind nor the letter can be taken from the other.
  for (const Nano& n : {Nano{"fie_move_away", SourceKind::field_emission, 'm', 0.001},
                        Nano{"fie_pulsed_add_energy", SourceKind::field_emission, 'a', 0.5},
                        Nano{"fie_start_energy", SourceKind::field_emission, 's', 1},
                        Nano{"ext_move_away", SourceKind::schottky, 'm', 0.002}}) {
    ASSERT_EQ(open_fixture(n.fixture), 1) << n.fixture;
    EXPECT_EQ(builder.sources.settings.kind, n.kind) << n.fixture;
    EXPECT_TRUE(builder.sources.settings.nano_option) << n.fixture;
    EXPECT_EQ(builder.sources.settings.nano_letter, n.letter) << n.fixture;
    EXPECT_DOUBLE_EQ(builder.sources.settings.nano_value, n.value) << n.fixture;
    ASSERT_EQ(HOST_FC(builder, settings), 0);
  }
  ASSERT_EQ(open_fixture("zer_pulsed_temperature"), 1);
  EXPECT_EQ(c.temperature_form, 1);  // the tracer reads a Richardson law for zer too
  EXPECT_DOUBLE_EQ(c.depth, 0.05);
  ASSERT_EQ(HOST_FC(builder, settings), 0);
  ASSERT_EQ(open_fixture("us1_pulsed_no_iterations"), 1);
  // The name of the user's cathode file is kept in the source settings, while the number of
  // interpolation points still goes to the cathode record.
  EXPECT_EQ(builder.sources.settings.user_cathode_file, "myemit.dat");
  EXPECT_EQ(c.interpolation_points, 4);
}

TEST_F(RaysFile, SecondariesWithTheirOwnSpeciesAndEmpiricalMultiplication) {
  ASSERT_EQ(open_fixture("secondaries_empirical_own_species"), 1);
  // Bound once and read again after the second fixture is opened, where it shows that file's
  // settings.
  const SecondarySettings& s = builder.ray_settings.secondaries;
  EXPECT_TRUE(s.on);
  EXPECT_TRUE(s.change_mass_and_charge);
  EXPECT_TRUE(s.more_than_one_hit);
  EXPECT_EQ(s.productions, 2);
  // The flag for a restricted range is in the settings, but the first and last segment are in the
  // ray record; code that changes one has to keep the other in step.
  EXPECT_TRUE(builder.ray_settings.restrict_active);
  EXPECT_EQ(builder.rays.first_active_segment, 1);
  EXPECT_EQ(builder.rays.last_active_segment, 100);
  EXPECT_TRUE(s.lambert);
  EXPECT_TRUE(s.maxwellian);
  EXPECT_DOUBLE_EQ(s.seed, 11);
  EXPECT_DOUBLE_EQ(s.min_primary_energy, 10);
  EXPECT_DOUBLE_EQ(s.min_secondary_or_kt, 2);
  EXPECT_DOUBLE_EQ(s.max_secondary_or_added, 1);
  EXPECT_TRUE(s.empirical_multiplication);
  EXPECT_DOUBLE_EQ(s.multiplication, 1.2);
  EXPECT_DOUBLE_EQ(s.energy_for_maximum, 300);
  EXPECT_DOUBLE_EQ(s.maximum_factor, 2.5);
  EXPECT_TRUE(s.by_hybrid);
  EXPECT_EQ(s.poisson_calls, 3);
  // The species of the secondaries has its own charge, separate from that of the primary particle,
  // because change_mass_and_charge is set.
  EXPECT_DOUBLE_EQ(s.charge_number, -1);
  ASSERT_EQ(HOST_FC(builder, settings), 0);
  ASSERT_EQ(open_fixture("secondaries_backward_time"), 1);
  // The second fixture makes the other choice in each group: normal for lambert, constant for
  // maxwellian and by_poisson for by_hybrid.
  EXPECT_TRUE(builder.rays.negative_time);
  EXPECT_TRUE(s.normal);
  EXPECT_TRUE(s.constant);
  EXPECT_DOUBLE_EQ(s.constant_energy, 5);
  EXPECT_TRUE(s.by_poisson);
}

TEST_F(RaysFile, MeshMarkersStepRegionsAndHelicalOption) {
  ASSERT_EQ(open_fixture("rayinfo_mesh_markers_regions_helical"), 1);
  // The lines of the ray information are split over two records, so both are needed: `r` has the
  // values of the ray record and `s` the options kept beside it.
  const ray_info& r = builder.rays;
  const RayInfoSettings& s = builder.ray_settings;
  EXPECT_TRUE(s.output_fields_after);
  EXPECT_TRUE(r.mesh_method);
  // Index 1 is the second of the three spacings, the one for y.
  EXPECT_DOUBLE_EQ(r.mesh_spacing[1], 0.4);
  EXPECT_TRUE(r.level_all);
  EXPECT_TRUE(s.from_origin);
  EXPECT_TRUE(s.output_minmax);
  EXPECT_TRUE(r.view_zx);
  EXPECT_TRUE(r.save_view);
  EXPECT_EQ(r.view_file, "run1.bmp");
  EXPECT_DOUBLE_EQ(r.maximum_distance, 30);
  EXPECT_EQ(r.crossings, 3);
  EXPECT_TRUE(s.time_markers);
  EXPECT_DOUBLE_EQ(s.marker_interval, 1e-6);
  // The limit is on time, and max_step is held as a positive number; the flag carries the
  // distinction.
  EXPECT_TRUE(r.limit_step_times);
  EXPECT_DOUBLE_EQ(r.max_step, 2e-7);
  EXPECT_TRUE(s.force_constant_step);
  EXPECT_EQ(r.interpolation_points, 2);
  EXPECT_EQ(r.region_kind, 't');
  EXPECT_EQ(r.step_region_count, 2);
  // The third number of the second region. Negative numbers are valid here and must be kept with
  // their sign.
  EXPECT_DOUBLE_EQ(r.step_regions[1][2], -1);
  EXPECT_TRUE(s.helical);
  EXPECT_DOUBLE_EQ(s.helical_step, -0.05);
  EXPECT_TRUE(r.faster_near_electrodes);
  EXPECT_DOUBLE_EQ(r.ray_inaccuracy, 0.0005);
}

TEST_F(RaysFile, TestPlaneLettersAreCarried) {
  ASSERT_EQ(open_fixture("test_letters_stochastic"), 1);
  // The letters stand in fixed columns of the test-plane line. In "3      pSlfqs500" the count is
  // in column 1, p in column 8 and the other letters in the columns after it.
  const TestLineOptions& o = builder.tests.options;
  EXPECT_TRUE(o.phase_space);
  EXPECT_TRUE(o.scattering);
  EXPECT_TRUE(o.point_limit_given);
  // The 500 follows the letters without a blank and begins in column 14, where the writer puts it
  // too.
  EXPECT_EQ(o.point_limit, 500);
  EXPECT_TRUE(o.stochastic);
  EXPECT_TRUE(o.stochastic_fully);
  // The start is optional, and the test must stop when it is absent, because the next line
  // dereferences it.
  ASSERT_TRUE(o.stochastic_start.has_value());
  EXPECT_EQ(*o.stochastic_start, -5);
  EXPECT_TRUE(o.quantised);
  EXPECT_TRUE(o.stop_at_plane);
  EXPECT_EQ(o.stop_plane, 3);
  EXPECT_EQ(builder.tests.list.number(), 3);
  EXPECT_EQ(builder.scatter_file, "scat.dat");
  // The averaging radius is kept with the space-charge settings and not with the options of the
  // test-plane line.
  EXPECT_DOUBLE_EQ(builder.space_charge.averaging_radius, 0.75);
}

TEST_F(RaysFile, FocusBlocks) {
  ASSERT_EQ(open_fixture("focus_step_voltage"), 1);
  EXPECT_TRUE(builder.focus.method_step);
  // step_voltage is the number of the voltage that is stepped, `steps` how often, and `step` by
  // how much.
  EXPECT_EQ(builder.focus.step_voltage, 2);
  EXPECT_EQ(builder.focus.steps, 5);
  EXPECT_DOUBLE_EQ(builder.focus.step, 25);
  ASSERT_EQ(HOST_FC(builder, settings), 0);

  ASSERT_EQ(open_fixture("focus_auto_specified"), 1);
  // Stays bound while three fixtures are opened one after the other, so each group of checks
  // describes the file opened just above it.
  const focus_data& f = builder.focus;
  EXPECT_TRUE(f.method_automatic);
  EXPECT_TRUE(f.use_rms);
  EXPECT_EQ(f.voltages_to_vary, 2);
  // The lists count from 0: varied[1] is the second of the two voltages, just as constraints[0] is
  // the upper limit and constraints[1] the lower one.
  EXPECT_DOUBLE_EQ(f.varied[1].excursion, -5);
  EXPECT_TRUE(f.centre_specified);
  EXPECT_DOUBLE_EQ(f.centre[2], 9);
  EXPECT_EQ(f.iterations, 10);
  EXPECT_EQ(f.voltage_constraints, 2);
  EXPECT_TRUE(f.constraints[0].upper);
  EXPECT_TRUE(f.constraints[1].lower);
  EXPECT_DOUBLE_EQ(f.constraints[1].limit, -20);
  EXPECT_DOUBLE_EQ(f.angle_constraint[4], 0.1);
  ASSERT_EQ(HOST_FC(builder, settings), 0);

  ASSERT_EQ(open_fixture("focus_multiple_points"), 1);
  // This fixture uses the mean where the one before used rms, and several centre points where that
  // one gave a single centre.
  EXPECT_TRUE(f.use_mean);
  EXPECT_TRUE(f.use_ray_currents);
  EXPECT_TRUE(f.centre_multiple);
  EXPECT_EQ(f.focus_points, 2);
  EXPECT_DOUBLE_EQ(f.points[1].y, -3.5);
  ASSERT_EQ(HOST_FC(builder, settings), 0);

  ASSERT_EQ(open_fixture("focus_maximise_free_points_stop"), 1);
  EXPECT_TRUE(f.maximise_current);
  EXPECT_DOUBLE_EQ(f.second_radius, 0.8);
  EXPECT_TRUE(f.centre_free_multiple);
  // Each focus point has its own range of rays, so last_ray is read from the second point.
  EXPECT_EQ(f.points[1].last_ray, 2);
  // The plane at which the rays stop belongs to the test-plane options, though this fixture is
  // about the focus.
  EXPECT_EQ(builder.tests.options.stop_plane, 2);
}

TEST_F(RaysFile, SpaceChargeOptionsAndRepeatElements) {
  ASSERT_EQ(open_fixture("sc_tubes_regions_repeat_elements"), 1);
  // One reference for all the fixtures below; the checks on `s` hold for the file opened last.
  const SpaceChargeSettings& s = builder.space_charge;
  EXPECT_TRUE(s.on);
  EXPECT_TRUE(s.tube_method);
  EXPECT_TRUE(s.keep_low_current_rays);
  EXPECT_TRUE(s.tube_diameter_option);
  EXPECT_TRUE(s.defined_regions);
  // The new diameters and averaging radii are parallel lists: index 1 in both is the second
  // region. A negative diameter is kept as given.
  EXPECT_DOUBLE_EQ(s.new_diameters[1], -1);
  EXPECT_DOUBLE_EQ(s.new_averaging_radii[1], 0.4);
  EXPECT_TRUE(s.repeat_items);
  const auto& list = builder.repeats.list;
  // The elements stay in file order, and the `kind` text tells which of an element's other fields
  // apply: a ray count for "ray", a factor for "rep", thickness and its points for "cyl" and
  // "rec".
  ASSERT_EQ(list.number(), 5);
  EXPECT_EQ(list[0].kind, "ray");
  EXPECT_EQ(list[0].ray_count(), 2);
  EXPECT_EQ(list[1].ray_count(), 1);
  EXPECT_EQ(list[2].kind, "rep");
  EXPECT_DOUBLE_EQ(list[2].factor, 0.5);
  EXPECT_EQ(list[3].kind, "cyl");
  EXPECT_EQ(list[3].start_axis, 'z');
  EXPECT_DOUBLE_EQ(list[3].thickness, 0.1);
  EXPECT_EQ(list[3].thickness_points, 3);
  EXPECT_EQ(list[4].kind, "rec");
  EXPECT_EQ(list[4].thickness_points, 2);
  ASSERT_EQ(HOST_FC(builder, settings), 0);

  ASSERT_EQ(open_fixture("sc_mesh_stochastic_density"), 1);
  // The first fixture set tube_method to true in this same builder, so this also shows that
  // opening a file resets it.
  EXPECT_FALSE(s.tube_method);
  EXPECT_DOUBLE_EQ(s.averaging_radius, 1.5);
  EXPECT_TRUE(s.density_output);
  EXPECT_EQ(s.density_shape, 'x');
  // The density lines are kept as lines of text; this shape brings three of them.
  EXPECT_EQ(s.density_lines.size(), 3u);
  ASSERT_EQ(HOST_FC(builder, settings), 0);

  ASSERT_EQ(open_fixture("sc_tubes_maximum_radius_temperature"), 1);
  EXPECT_TRUE(s.disable_recalculation);
  EXPECT_TRUE(s.save);
  EXPECT_TRUE(s.maximum_radius);
  // The fraction, the final value and the number of iterations belong to the iteration, which is
  // switched on by cathode_iteration.
  EXPECT_DOUBLE_EQ(s.fraction, 0.15);
  EXPECT_TRUE(s.cathode_iteration);
  EXPECT_DOUBLE_EQ(s.final_value, 80);
  EXPECT_EQ(s.iterations, 4);
  ASSERT_EQ(HOST_FC(builder, settings), 0);

  ASSERT_EQ(open_fixture("sc_iteration_focus_blank"), 1);
  // The blank line counts as part of the footnote; if it were dropped, the file could not come
  // back byte for byte.
  EXPECT_EQ(builder.footnote, "\nFootnote after the blank line.\n");
  ASSERT_EQ(HOST_FC(builder, settings), 0);
  ASSERT_EQ(open_fixture("sc_focus_elements_footnote"), 1);
  // Reading of the elements has to stop at the first line that is not one, or the footnote would
  // be taken into the list.
  EXPECT_EQ(builder.repeats.list.number(), 1);
  EXPECT_EQ(builder.footnote, "Footnote: the elements are followed by this footnote.\n");
}

TEST_F(RaysFile, OwnRayFileEndsTheSectionsAndKeywordOnlySourceIsKept) {
  ASSERT_EQ(open_fixture("own_ray_data_file"), 1);
  // An own ray file sets a kind of its own and a file name; no list of rays goes with it.
  EXPECT_EQ(builder.sources.settings.kind, SourceKind::own_file);
  EXPECT_EQ(builder.sources.settings.own_file, "myrays.dat");
  EXPECT_TRUE(builder.footnote.empty());
  ASSERT_EQ(HOST_FC(builder, settings), 0);
  ASSERT_EQ(open_fixture("rayinfo_previous_keyword"), 1);
  EXPECT_TRUE(builder.ray_settings.previously_calculated);
  EXPECT_TRUE(builder.rays.level_nearly_zero_numbers);
  // Only the keyword line is there, so the source has no numbers to hold, and the line itself is
  // kept in order to be written back.
  EXPECT_EQ(builder.sources.settings.kind, SourceKind::keyword_only);
  EXPECT_EQ(builder.sources.settings.keyword_line, "non  the rays of the previous run");
}

// After "own ray data file" only the footnote follows, however it reads.
TEST_F(RaysFile, EverythingAfterTheOwnRayFileIsTheFootnote) {
  const std::string original = read_file(rays_fixture("own_ray_data_file"));
  // The added lines look like the start of a space-charge section, so they would be read as one if
  // the builder went on looking for sections after the own ray file.
  const std::string text = original + "n     calculate space-charges?\n0 0 0 0    symmetries\nmore\n";
  ASSERT_EQ(open_text(text), 1);
  EXPECT_EQ(builder.footnote, "n     calculate space-charges?\n0 0 0 0    symmetries\nmore\n");
  EXPECT_EQ(scratch(), text);
}

// The footnote is kept whole, however long.
TEST_F(RaysFile, LongFootnoteIsKeptWhole) {
  const std::string original = read_file(rays_fixture("set_cartesian_polar"));
  // Grows by whole lines until it has at least 300000 characters, far more than a buffer of
  // ordinary size would hold.
  std::string footnote;
  while (footnote.size() < 300000) footnote += "a footnote line of the file, kept as it stands\n";
  ASSERT_EQ(open_text(original + footnote), 1);
  EXPECT_EQ(scratch(), original + footnote);
}

}  // namespace
}  // namespace tyx::builder3d
