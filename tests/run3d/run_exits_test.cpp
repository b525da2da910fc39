// How a run ends: the format-error stop for a line that cannot be read, the
// ray-information header that decides whether rays follow, the particle
// line, and the closing steps of the geometry phase (segment dump, palette).
#include <filesystem>

#include "common/fortran_format.hpp"
#include "run3d/file_list.hpp"
#include "run3d/input_lines.hpp"
#include "run_driver_harness.hpp"

namespace tyx::run3d_testing {
namespace {

// Fixture for runs that vary the end of one small data file. dir is declared before s, so it is
// constructed first and destroyed last, and the session does its work while the directory object
// exists. The tests edit copies of plates and leave the member itself unchanged, which is why line
// numbers looked up in it stay usable.
class RunExits : public ::testing::Test {
 protected:
  // The plates file with everything after the potentials-and-fields
  // terminator replaced by `tail`.
  std::string plates_with_tail(const std::vector<std::string>& tail) {
    // Line numbers count from 1. One line is taken out after the terminator and the tail goes in
    // at that same number, so the fixture must have exactly one line there; further lines would
    // survive behind the tail.
    const int terminator = line_number(plates, "n n n");
    std::string text = with_lines_removed(plates, terminator + 1, 1);
    return with_lines_inserted(text, terminator + 1, tail);
  }
  // errors.front() may not be called on an empty list, hence the guard. The lines of a box are
  // numbered from 1, and the tests read (2) and (3) for the lines below the title.
  std::string first_error_line() const { return s.ui.errors.empty() ? "" : trimmed(s.ui.errors.front()(1)); }

  // The ray-information header and method line, the ray-option lines of
  // the fixture with rays (printing level to test planes), then `particle`.
  std::vector<std::string> rays_tail(const std::string& header, const std::string& method,
                                     const std::vector<std::string>& particle) {
    const std::vector<std::string> lines = lines_of(fixture_text("plates_rays.dat"));
    std::vector<std::string> tail{header, method};
    bool options = false;
    // The order of the three steps matters. The flag is set after the copy, so the fixture's own
    // direct-method line is left out and `method` stands in its place; the stop comes before the
    // copy, so the fixture's particle line is left out too. From "d      direct", A, B, "el " the
    // tail becomes header, method, A, B, then `particle`.
    for (const std::string& line : lines) {
      if (line.rfind("el ", 0) == 0) break;
      if (options) tail.push_back(line);
      if (line.rfind("d      direct", 0) == 0) options = true;
    }
    tail.insert(tail.end(), particle.begin(), particle.end());
    return tail;
  }

  WorkingDirectory dir;
  RunDriverSession s;
  std::string plates = fixture_text("plates.dat");
};

TEST_F(RunExits, MalformedLineIsShownUnderTheFormatErrorTitle) {
  struct Case {
    std::string text;
    std::string line_shown;
    std::vector<std::string> advice;
  };
  // This is the terminator of the magnetic items, not the "n n n" line used by plates_with_tail.
  // Lines inserted at its number push it down, so it still closes the list after the new item.
  const int terminator = line_number(plates, "n      no more magnetic");
  // In the second case the magnetic list is well formed and closed. The "n n n" line is then read
  // in the place of the reflection symmetries, and so it is the line shown, although the mistake
  // lies before it.
  const std::vector<Case> cases{
      // A magnetic item whose numbers line holds a word.
      {with_lines_inserted(plates, terminator, {"u     uniform magnetic field", "strong field strength",
                                                "0 0 0 0 0 1  direction"}),
       "strong field strength", {}},
      // Magnetic items, but the ray reflection-symmetries line forgotten.
      {with_lines_inserted(plates, terminator, {"u     uniform magnetic field", "0.01  field strength",
                                                "0 0 0 0 0 1  direction"}),
       "n n n        no more potentials and fields along a line",
       {"If there is a magnetic field, have you forgotten to add", "the line that gives the reflection symmetries?"}},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(s.run_text("plates.dat", c.text));
    // The error box quotes the line and the ray output file does not, so the two expected texts
    // have different titles and share just the advice.
    std::string expected = "The following line in the input data file has a format error:\n" + c.line_shown;
    for (const std::string& a : c.advice) expected += "\n" + a;
    EXPECT_EQ(s.error_text(), expected);
    std::string ray_expected = "A line in the input data file has a format error:";
    for (const std::string& a : c.advice) ray_expected += "\n" + a;
    const std::string ray = file_text("plates.ray");
    // The comparison is made at the very end of the file, with one character more for the closing
    // newline. Anything written after the stop message would make it fail.
    EXPECT_EQ(ray.substr(ray.size() - ray_expected.size() - 1), ray_expected + "\n");
    // The offending line itself goes to neither file.
    EXPECT_EQ(ray.find(c.line_shown), std::string::npos);
    EXPECT_EQ(s.info_box.find("format error"), std::string::npos);
  }
}

TEST_F(RunExits, FileThatEndsEarlyStopsInTheFormatErrorStop) {
  // The voltage section breaks off after its first line.
  const std::string text = with_lines_removed(plates, line_number(plates, "0.0000000E+00"), 4);
  EXPECT_FALSE(s.run_text("plates.dat", text));
  EXPECT_EQ(first_error_line(), "The following line in the input data file has a format error:");
  EXPECT_EQ(trimmed(s.ui.errors.front()(2)), "1.0000000E+02       lower plate");
  EXPECT_EQ(trimmed(s.ui.errors.front()(3)), "The input data file ends after this line, but more lines were expected.");
}

TEST_F(RunExits, MissingMagneticGridFileIsAnErrorAndIsNotCreated) {
  const int terminator = line_number(plates, "n      no more magnetic");
  // The item takes three lines: its letter, the file name and the numbers. The file name is valid
  // as text, so the run gets as far as looking for the file.
  const std::string text = with_lines_inserted(plates, terminator, {"g     user-supplied 3D complete grid of values",
                                                                    "field.grd =name of data file",
                                                                    "0.5 0.02    differentiation length, tolerance"});
  EXPECT_FALSE(s.run_text("plates.dat", text));
  // Opening a file for writing, or with a status that allows a new one, would leave an empty
  // field.grd behind, and a later run would then find a grid file without contents.
  EXPECT_FALSE(std::filesystem::exists("field.grd"));
  EXPECT_EQ(first_error_line(), "The program calls the file named");
  EXPECT_EQ(trimmed(s.ui.errors.front()(2)), "field.grd");
}

TEST_F(RunExits, RunWithoutRaysEndsAfterTheFieldOutput) {
  ASSERT_TRUE(s.run_text("plates.dat", plates)) << s.error_text();
  EXPECT_EQ(s.state->ray_options.rays_requested, 0);
  EXPECT_EQ(s.state->ray_options.ray_method_letter, 'd');
  // The tolerance is about 18 units in the last place of a double near 3e-4, so it forgives
  // rounding and nothing more.
  EXPECT_NEAR(s.state->general.potential_inaccuracy, 3e-4, 1e-18);
  EXPECT_FALSE(s.session.units.is_open(channel::ray_output));
  // A header that is none of the three, and a too coarse inaccuracy, also mean no rays.
  for (const std::string& header : {std::string("Start of ray information "), std::string("")}) {
    ASSERT_TRUE(s.run_text("plates.dat", plates_with_tail({header, "el   electrons"}))) << s.error_text();
    EXPECT_EQ(s.state->ray_options.rays_requested, 0) << header;
  }
  // 0.999 up to 1 included: the charge solution solves nothing there (the
  // charges are all 1), so no ray is traced in their field either.
  for (const char* inaccuracy : {"1         ", "0.9995    ", "0.999     "}) {
    // The line number is looked up in the unedited plates. It fits the edited text as well,
    // because the tail replaces lines behind the terminator and moves nothing above it. Each
    // inaccuracy is padded to 10 characters and followed by 10 blanks, so that 0.001 starts in
    // column 21.
    const std::string coarse = with_line(plates_with_tail({"start of ray information ", "el"}),
                                         line_number(plates, "1e-07"),
                                         inaccuracy + std::string(10, ' ') + "0.001      Q inacc");
    ASSERT_TRUE(s.run_text("plates.dat", coarse)) << s.error_text();
    EXPECT_EQ(s.state->ray_options.rays_requested, 0) << inaccuracy;
    EXPECT_EQ(s.session.flags.view_only_run, 1) << inaccuracy;
  }
}

// The stored rays and test-plane crossings of the plots belong to the run
// that traced them: the next run starts without them, so a run without
// rays draws none.
TEST_F(RunExits, RunStartsWithoutThePreviousRunsRaysAndTestPlanes) {
  // A reference, not a copy: the checks after the run look at the store the run itself works on.
  RayStartData& rays = s.state->ray_start_data;
  // Two points closed by end_ray make one stored ray. Together with the values planted in the
  // test-plane stores below, this gives the zeros checked afterwards something to clear; on a
  // fresh state they would prove nothing.
  rays.add_point({0, 0, 1, 0, 0, 0, 1});
  rays.add_point({0, 0, 2, 1e-6, 0, 0, 1});
  rays.end_ray();
  s.state->test_plane_crossings.corners[0] = {1, 1, 40};
  s.state->test_plane_crossings.points.assign(7, 1.0);
  s.state->previous_test_plane.points.assign(14, 2.0);
  ASSERT_TRUE(s.run_text("plates.dat", plates)) << s.error_text();
  EXPECT_EQ(rays.ray_count, 0);
  EXPECT_EQ(rays.point_count(), 0);
  EXPECT_TRUE(rays.last_point.empty());
  EXPECT_EQ(s.state->test_plane_crossings.crossing_count(), 0);
  EXPECT_EQ(s.state->test_plane_crossings.corners[0], (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(s.state->previous_test_plane.crossing_count(), 0);
}

TEST_F(RunExits, HeaderWithRaysLeadsToTheParticleLine) {
  struct Case {
    std::string header;
    int reuse;
    int repeat;
  };
  // The three accepted headers set two separate switches. The plain one leaves both at 0, the one
  // with "output fields after" sets the repeat, and the one for previous rays sets the reuse; none
  // sets both.
  for (const Case& c : {Case{"start of ray information ", 0, 0}, Case{"start of ray information, output fields after ", 0, 1},
                        Case{"previously calculated rays ", 1, 0}}) {
    std::vector<std::string> tail = rays_tail(c.header, "d      direct (d), or mesh (m) method",
                                              {"co  particle", "2 4.0026  charge and mass numbers",
                                               "k   kinetic energies"});
    // After the energy line the run still needs the lines of a ray set. Without them it would end
    // in the stop for a file that is too short, and run_text would fail.
    tail.insert(tail.end(), one_ray_set.begin(), one_ray_set.end());
    ASSERT_TRUE(s.run_text("plates.dat", plates_with_tail(tail))) << s.error_text();
    EXPECT_EQ(s.state->ray_options.rays_requested, 1) << c.header;
    EXPECT_EQ(s.state->switches.reuse_previous_rays, c.reuse) << c.header;
    EXPECT_EQ(s.state->output.repeat_field_output, c.repeat) << c.header;
    EXPECT_EQ(s.state->magnetic_items.field_test_tolerance, 10.0);
    const ParticleSettings& p = s.state->particle;
    // Worked through: 4.0026 * 1822.858 = 7296.17, and 2 * 1.758805e11 / 7296.17 is about 4.82e7.
    // The mass below uses the same factor, 9.109534e-31 * 7296.17, or about 6.65e-27.
    EXPECT_DOUBLE_EQ(p.charge_to_mass, 2 * 1.758805e11 / (4.0026 * 1822.858));
    EXPECT_DOUBLE_EQ(s.state->particle_constants.particle_mass, 9.109534e-31 * 4.0026 * 1822.858);
    EXPECT_EQ(p.charge_sign, 1.0);
    EXPECT_EQ(p.mass_number, 4.0026);
    // The k line carries no number, so the potential takes the fixed 1.0e10; the t lines of the
    // ParticleLineAndEnergyLine test supply their own.
    EXPECT_EQ(p.energy_potential, 1.0e10);
  }
}

TEST_F(RunExits, ReusingPreviousRaysIsRefusedWithTimeDependentVoltages) {
  // The tail breaks off after "el". The refusal must therefore come before the ray options are
  // read, or the message would be the one about a file that ends early.
  std::string text = plates_with_tail({"previously calculated rays ", "el"});
  text = with_line(text, 6, "2    s   number of different voltages, time dependence");
  // The letter n sits in column 15 and 0.001 stays in column 21, as in the other edits of this
  // line.
  text = with_line(text, line_number(text, "1e-07"), "1e-07         n     0.001      Q inacc");
  const int first = line_number(text, "1.0000000E+02");
  // with_line replaces a line and keeps the line count, so `first` is still right for the outer
  // call, which edits the line after it.
  text = with_line(with_line(text, first, "100 5 1e-3 0"), first + 1, "0 0 0 0");
  EXPECT_FALSE(s.run_text("plates.dat", text));
  EXPECT_EQ(s.error_text(), "Cannot re-use previous rays if voltages are time-dependent.");
  // This message goes to the error box and the ray output file but not to the information box,
  // unlike the one for an invalid printing-level letter, which reaches all three.
  EXPECT_EQ(s.info_box.find("Cannot re-use"), std::string::npos);
  EXPECT_NE(file_text("plates.ray").find("Cannot re-use previous rays if voltages are time-dependent."),
            std::string::npos);
}

TEST_F(RunExits, ParticleLineAndEnergyLine) {
  struct Case {
    std::vector<std::string> lines;
    double charge_to_mass;
    int variable_mass;
    double energy_potential;
    int energy_check_off;  // x or X in column 3, each run read anew
  };
  // The "El" row shows that lines are passed over until one starts with a lower-case el, co or va.
  // On the energy line a capital T counts as t, and the potential is read after the optional x: "t
  // X -500" gives -500 with the check off. With k, the text after the x is not read as a number.
  const std::vector<Case> cases{
      {{"el   electrons", "k   kinetic energies"}, -1.758805e11, 0, 1e10, 0},
      {{"va   electrons of variable mass", "t x 100  total energies"}, -1.758805e11, 1, 100, 1},
      {{"El   not a particle line", "el", "t 250"}, -1.758805e11, 0, 250, 0},
      {{"el", "k x       kinetic energy (k); or total energy (t) and potential"}, -1.758805e11, 0, 1e10, 1},
      {{"el", "t X -500  total energies"}, -1.758805e11, 0, -500, 1},
      {{"el", "T 42  total energies, as the data builder reads a capital T"}, -1.758805e11, 0, 42, 0},
      {{"el", "T X 7  total energies"}, -1.758805e11, 0, 7, 1},
      {{"co", "0 1", "k"}, 0.0, 0, 1e10, 0},
  };
  // One session runs the whole table, with rows that set a flag followed by rows that expect 0. A
  // flag that kept its value from the row before would be caught.
  for (const Case& c : cases) {
    std::vector<std::string> tail = rays_tail("start of ray information ", "d      direct", c.lines);
    tail.insert(tail.end(), one_ray_set.begin(), one_ray_set.end());
    ASSERT_TRUE(s.run_text("plates.dat", plates_with_tail(tail))) << c.lines[0] << s.error_text();
    EXPECT_DOUBLE_EQ(s.state->particle.charge_to_mass, c.charge_to_mass) << c.lines[0];
    EXPECT_EQ(s.state->particle.variable_mass, c.variable_mass) << c.lines[0];
    EXPECT_EQ(s.state->particle.energy_potential, c.energy_potential) << c.lines[0];
    EXPECT_EQ(s.state->particle.energy_check_off, c.energy_check_off) << c.lines.back();
  }
  // Reads what the last row of the table left behind, so "co", "0 1" has to stay last. A zero
  // charge counts as positive here, although the ratio itself is 0.
  EXPECT_EQ(s.state->particle.charge_sign, 1.0);  // charge number 0
  EXPECT_EQ(s.info_box.find("Particle has mass number"), std::string::npos);  // level p
  // At printing level m the mass and charge numbers are reported.
  // (The ray printing-level line sets the level from there on.)
  std::vector<std::string> tail = rays_tail("start of ray information ", "d      direct", {"co", "-1 16", "k"});
  tail.insert(tail.end(), one_ray_set.begin(), one_ray_set.end());
  std::string text = with_line(plates_with_tail(tail), 4, "m");
  text = with_line(text, line_number(text, "p    'n/p/m/a'"), "m    'n/p/m/a' printing level");
  ASSERT_TRUE(s.run_text("plates.dat", text)) << s.error_text();
  EXPECT_NE(s.info_box.find("Particle has mass number (atomic weight) 1.600E+01\ncharge number -1.000E+00\n"),
            std::string::npos);
  // The sign follows the charge number: -1 gives -1.0, where 0 and 2 gave 1.0.
  EXPECT_EQ(s.state->particle.charge_sign, -1.0);
}

TEST_F(RunExits, ParticleLineErrors) {
  struct Case {
    std::vector<std::string> lines;
    std::string message;
  };
  // The first row has no lower-case match, so the search runs to the end of the file. In the
  // second the mass is 1e-11, not 0: the test for zero has a threshold above that value.
  const std::vector<Case> cases{
      {{"El electrons"}, "Cannot find a line that starts with el or co or va"},
      {{"co", "1 1e-11"}, "Mass of particle is zero."},
      {{"co", "one proton"}, "The following line in the input data file has a format error:"},
      {{"el i  electrons with image forces", "k"}, "The option to include mirror image forces in ray tracing"},
  };
  for (const Case& c : cases) {
    // No ray set is added, because these runs stop at the particle lines.
    std::string text = plates_with_tail(rays_tail("start of ray information ", "m 0.5 0.4 0.3  mesh method", c.lines));
    // rfind with position 0 can match at the start alone, so this picks the row for image forces
    // and leaves the "El electrons" row out.
    if (c.lines[0].rfind("el i", 0) == 0) {
      // Image forces conflict with the improvement of the inverse matrix.
      text = with_line(text, line_number(text, "1e-07"), "1e-07          i    0.001      Q inacc");
    }
    EXPECT_FALSE(s.run_text("plates.dat", text)) << c.message;
    EXPECT_EQ(first_error_line(), c.message);
  }
}

TEST_F(RunExits, BatchRunWritesEverySegmentToTheSegmentDumpFile) {
  s.session.flags.batch_mode = 1;
  s.state->batch_info.segment_dump = 1;
  // The test opens the dump file itself, since the run writes to a channel that is already open.
  // It must be closed again before the file is read, so that buffered lines are on disk.
  ASSERT_EQ(s.session.units.open(channel::segment_dump_3d, "dump.dat", {fio::OpenStatus::replace}), fio::IoStat::ok);
  ASSERT_TRUE(s.run_text("plates.dat", plates)) << s.error_text();
  s.session.units.close(channel::segment_dump_3d);
  const std::vector<std::string> dump = lines_of(file_text("dump.dat"));
  // 32 segments of 5 lines give 160. Segment k starts at index 5 * (k - 1), so the number 2 is
  // found at index 5.
  ASSERT_EQ(dump.size(), 32u * 5u);  // rectangles: number and four corners
  EXPECT_EQ(dump[0], "     1");
  EXPECT_EQ(dump[1], fio::write("(1P,3E12.5)", -10.0, -10.0, 0.0));
  EXPECT_EQ(dump[5], "     2");

  // Interactively, or without the switch, nothing is written.
  s.session.flags.batch_mode = 0;
  ASSERT_EQ(s.session.units.open(channel::segment_dump_3d, "dump2.dat", {fio::OpenStatus::replace}), fio::IoStat::ok);
  ASSERT_TRUE(s.run("plates.dat"));
  s.session.units.close(channel::segment_dump_3d);
  EXPECT_EQ(file_text("dump2.dat"), "");
}

TEST_F(RunExits, UnusablePaletteFileIsReplacedByTheDefaults) {
  // The count on the first line must be 42; 41 makes the file unusable and the run writes a new
  // one.
  make_file("colour3d.def", "41\n");
  ASSERT_TRUE(s.run_text("plates.dat", plates)) << s.error_text();
  const std::vector<std::string> palette = lines_of(file_text("colour3d.def"));
  // One count line and 42 entries. Entry k is therefore at index k, and stoi reads its leading
  // number and ignores the text after it.
  ASSERT_EQ(palette.size(), 43u);
  // The leading blanks of the number field remain, so trimmed takes off trailing blanks only.
  EXPECT_EQ(trimmed(palette[0]), "          42");
  EXPECT_EQ(std::stoi(palette[1]), 1);
  EXPECT_EQ(std::stoi(palette[33]), 4);
  EXPECT_EQ(std::stoi(palette[42]), 16);
  // A usable file is read, not rewritten.
  std::string own = "42\n";
  // The colours run through 1 to 7 and differ from the defaults. Entry 1 is 1 % 7 + 1 = 2, the
  // value looked for in palette[0], which counts from 0.
  for (int k = 1; k <= 42; ++k) own += std::to_string(k % 7 + 1) + "  own colour\n";
  make_file("colour3d.def", own);
  ASSERT_TRUE(s.run("plates.dat"));
  EXPECT_EQ(file_text("colour3d.def"), own);
  EXPECT_EQ(s.state->palette.palette[0], 2);
}

TEST_F(RunExits, BackgroundFilesAreListedOnceEach) {
  ASSERT_TRUE(s.run_text("plates.dat", plates));
  // The run has closed its ray output file. Opening the channel again under another name catches
  // the copy of the report that goes there beside the information box.
  ASSERT_EQ(s.session.units.open(channel::ray_output, "list.out", {fio::OpenStatus::replace}), fio::IoStat::ok);
  // A real channel number adds a name to the list, while -1 in the later calls prints the list.
  // This channel already has plates.pro, so the second name must not appear.
  OPEN_FILE_LIST(s.session, *s.state, channel::processed_data, "other.pro");  // the first name stays
  s.info_box.clear();
  OPEN_FILE_LIST(s.session, *s.state, -1, "dummy");
  const std::string expected = "The following 'background' files have been re-used or created:\n" +
                               fixed_text("plates.pro", 128) + "\n" + fixed_text("plates.yxx", 128) + "\n" +
                               fixed_text("plates.yzz", 128) + "\n" + fixed_text("plates.yyy", 128) +
                               "\nRemember to delete these later, after the present simulation has been finished.\n";
  EXPECT_EQ(s.info_box, expected);
  s.session.units.close(channel::ray_output);
  EXPECT_EQ(file_text("list.out"), expected);

  // In batch mode two more lines; with focusing or cathode rays nothing.
  s.session.flags.batch_mode = 1;
  s.info_box.clear();
  OPEN_FILE_LIST(s.session, *s.state, -1, "dummy");
  EXPECT_NE(s.info_box.find("You are in batch mode, so only the processed dat file name is given above,\n"
                            "although other files with the same root-name have also been created.\n"),
            std::string::npos);
  // Batch mode is still on, which shows that focusing suppresses the batch lines as well as the
  // list.
  s.state->switches.focus_active = 1;
  s.info_box.clear();
  OPEN_FILE_LIST(s.session, *s.state, -1, "dummy");
  EXPECT_EQ(s.info_box, "");
}

}  // namespace
}  // namespace tyx::run3d_testing
