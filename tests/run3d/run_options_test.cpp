// The run option line and the lines after it: test planes, the focus
// variables, centre and limits, the stepping line and the scattering file,
// the applied-voltage report and the search for the particle line.
#include <array>
#include <map>

#include "run3d/mainpr_phases.hpp"
#include "run_driver_harness.hpp"

namespace tyx::run3d_testing {
namespace {

// The run option line as the data builder writes it: the number of test
// planes in columns 1 and 2, the letters of columns 4 to 13 (by column),
// the display limit in columns 14 to 19 and the stochastic start after a
// blank (blank when not given).
std::string option_line(int planes, const std::map<int, char>& letters = {}, const std::string& limit = "",
                        const std::string& start = "") {
  // Each piece has a fixed width because the line is read by column: 2 characters and a blank fill
  // columns 1 to 3, the loop fills 4 to 13, the limit takes the next 6. A value wider than its
  // piece would push the pieces behind it out of their columns, so callers keep to short numbers
  // such as "120" or "-1".
  std::string line = fixed_width(std::to_string(planes), 2) + " ";
  // One character is added per column, a blank where the map has no letter, so the letters keep
  // their places whatever others are given. With {{9, 'S'}, {11, 'f'}} columns 4 to 8, 10, 12 and
  // 13 are blank. A key outside 4 to 13 is never looked up and has no effect.
  for (int c = 4; c <= 13; ++c) line += letters.count(c) ? letters.at(c) : ' ';
  return line + fixed_width(limit, 6) + " " + fixed_width(start, 4) + " nr test planes,...";
}

// The records of the run option line, the test planes and the focus, as key=value.
std::map<std::string, std::string> run_option_records(const Run3DState& s) {
  // The records are gathered from several parts of the state into strings, so that a table of
  // cases can name just the values it cares about. The order of values within a string is part of
  // the contract with the tables below: adding or moving one changes the expected text in the
  // cases that use that key.
  const FocusSettings& f = s.focus;
  const TestPlaneOptions& t = s.test_planes;
  const FieldEvalSettings& e = s.field.eval;
  const RunSwitches& sw = s.switches;
  const MagneticScale& m = s.magnetic_scale;
  std::map<std::string, std::string> d;
  // The measure is a single character and is made a string of length one before it is joined.
  // Without an option letter it is a blank, which is why the expected text reads "measure= ,0,0"
  // with a space after the equals sign.
  d["measure"] = std::string(1, f.size_measure) + "," + std::to_string(f.current_weighting) + "," +
                 std::to_string(f.maximise_current);
  d["radii"] = g(f.acceptance_radius) + "," + g(f.grading_radius);
  d["phase_space"] = std::to_string(t.phase_space_on);
  d["display_limit"] = std::to_string(t.crossing_display_limit);
  d["stop_plane"] = std::to_string(t.stop_at_plane) + "," + std::to_string(t.stop_plane);
  d["scattering"] = std::to_string(sw.scattering_on);
  // Order of the five values: on, full, start iteration, special, lens action. The start read from
  // the line is not stored unchanged for 0 and negative numbers, so the third value can differ
  // from what the case wrote.
  d["stochastic"] = std::to_string(e.stochastic_on) + "," + std::to_string(e.full_stochastic) + "," +
                    std::to_string(e.stochastic_start) + "," + std::to_string(sw.special_stochastic) + "," +
                    std::to_string(e.stochastic_lens_action);
  d["store2"] = g(s.scatter_block.store_value(2));
  d["quantised"] = std::to_string(e.quantised_charges);
  d["planes"] = std::to_string(t.test_plane_count);
  // Plane 1 is dumped even when the count is 0, so that a run without test planes can be checked
  // for leaving zeros there ("plane1=0,0,0,0,0"). The bound follows the count otherwise.
  for (int i = 1; i <= std::max(t.test_plane_count, 1); ++i) {
    std::string plane;
    // Entries 1 to 4 are a, b, c and d of the plane. Entry 15 carries the crossing choice: -0.1
    // without the multiple-crossing option and 0.1 - n with it, so n = 3 gives -2.9.
    for (int k : {1, 2, 3, 4, 15}) {
      if (!plane.empty()) plane += ',';
      plane += g(t.test_planes(k, i));
    }
    d["plane" + std::to_string(i)] = plane;
  }
  // The flag of ray 8000 stands for the whole row: it is the highest ray number the focus lines
  // accept, so a loop that stopped short would show here.
  d["cathode_test_off"] = std::to_string(s.ray_options.cathode_test_off) + "," + std::to_string(s.pass.ray_plane_flags(1, 8000));
  std::string variables = std::to_string(f.variable_count);
  for (int k = 1; k <= f.variable_count; ++k) {
    variables += ":" + std::to_string(f.variable_numbers(k));
    variables += "/" + g(f.excursions(k));
  }
  d["variables"] = variables;
  // The first two entries of the list are dumped whatever the count is. With one variable factor
  // the second shows as 0, as in "magnetic=1,1:6,0".
  d["magnetic"] = std::to_string(m.magnetic_variable_count) + "," + std::to_string(m.magnetic_variables_used) + ":" +
                  std::to_string(m.magnetic_variable_list[0]) + "," + std::to_string(m.magnetic_variable_list[1]);
  d["centre_kind"] = std::string(1, f.centre_kind);
  // These rays are picked for the group cases further down: 1 and 3 are the ends of a first group
  // 1-3, 4 and 6 the ends of a second group 4-6, and 8000 lies beyond both. With groups 1-2 and
  // 5-6, rays 3 and 4 fall in the gap.
  for (int ray : {1, 3, 4, 6, 8000}) {
    d["centre" + std::to_string(ray)] =
        g(f.focus_centres(1, ray)) + "," + g(f.focus_centres(2, ray)) + "," + g(f.focus_centres(3, ray));
  }
  std::string groups = std::to_string(f.group_count);
  for (int k = 1; k <= f.group_count; ++k) {
    groups += ":" + std::to_string(f.group_first(k));
    groups += "-" + std::to_string(f.group_last(k));
  }
  d["groups"] = groups;
  d["focus"] = std::to_string(f.rays_considered) + "," + g(f.tolerance) + "," + std::to_string(f.trial_limit) + "," +
               g(f.maximum_distance) + "," + g(f.penalty_factor);
  d["focus_flags"] = std::to_string(sw.focus_active) + "," + std::to_string(f.focus_trial_flag);
  std::string limits = std::to_string(f.voltage_limit_count);
  // A count of -1 is accepted by the run and stored as it is. The loop then makes no pass and the
  // dump is the bare "-1".
  for (int k = 1; k <= f.voltage_limit_count; ++k) {
    const VoltageLimit& v = f.voltage_limits(k);
    limits += ":" + v.kind;
    limits += "," + g(v.voltage) + "," + g(v.limit) + "," + g(v.penalty);
  }
  d["voltage_limits"] = limits;
  d["angle"] = std::to_string(f.angle_limit_count) + ":" + g(f.angle_direction[0]) + "," +
               g(f.angle_direction[1]) + "," + g(f.angle_direction[2]) + "," + g(f.angle_factor) + "," +
               g(f.angle_limit);
  d["stepping"] = std::to_string(s.values.step_voltage_number) + "," + std::to_string(s.values.step_count) + "," +
                  g(s.values.step_initial_value) + "," + g(s.values.step_increment);
  // The size is added after the bar because trimming hides it: the name is kept padded to 128
  // characters, so an empty name still gives "|128".
  d["scatter_file"] = trimmed(s.scatter_block.scatter_file_name) + "|" + std::to_string(s.scatter_block.scatter_file_name.size());
  return d;
}

// One session serves all the runs of a test, so a run starts from what the one before it left in
// the state and in the working directory. Several tests rely on this: they check that a later run
// resets a value, or that it picks up a processed data file changed between runs.
class RunOptions : public ::testing::Test {
 protected:
  bool run(const std::string& text) { return s.run_text("plates.dat", text); }
  // Looks at the first box shown and its first line, counted from 1. Without a box the result is
  // empty rather than an access to a missing element, so a run that stopped silently fails the
  // comparison with the expected message.
  std::string first_error_line() const { return s.ui.errors.empty() ? "" : trimmed(s.ui.errors.front()(1)); }

  // Checks each case: the run goes on and the dump holds `expected`, or it
  // stops with `error` as the first line of its box.
  struct Case {
    // The edits are applied to the base text of the table, not to the text of the case before, so
    // cases can be added or reordered without changing one another's input.
    std::vector<Edit> edits;
    std::vector<std::string> expected;
    // Empty means that the run must succeed. With a message given, `expected` is not looked at,
    // because the records of a stopped run are not compared.
    std::string error;
  };
  // Runs the cases in order within the same session. The order of the last case matters to
  // callers: after some tables the test reads further lines of the error box, or values of the
  // state, and these are then the ones left by the final run.
  void check(const std::string& base, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      // Failures are labelled with the first replacement line of the last edit, usually the line
      // under test. A case without edits, or whose last edit removes lines, is labelled "base".
      const std::string name = c.edits.empty() || c.edits.back().lines.empty() ? "base" : c.edits.back().lines[0];
      const bool ok = run(edited(base, c.edits));
      EXPECT_EQ(ok, c.error.empty()) << name << "\n" << s.error_text();
      if (!ok) {
        EXPECT_EQ(first_error_line(), c.error) << name;
        continue;
      }
      const std::map<std::string, std::string> d = run_option_records(*s.state);
      for (const std::string& e : c.expected) {
        // The key is the part before the first equals sign, and the comparison below is made on
        // the whole "key=value" text, so a failure prints both.
        const auto it = d.find(e.substr(0, e.find('=')));
        // An unknown key means a typing error in the table, not a wrong result. The assertion
        // leaves check() at once, so the cases after it are not run, whereas a wrong value lets
        // the table go on.
        ASSERT_NE(it, d.end()) << e;
        EXPECT_EQ(it->first + "=" + it->second, e) << name;
      }
    }
  }

  // The general reference length of the geometry, set in its processed
  // data file, which the next runs reuse.
  void set_reference_length(const std::string& base, const std::string& value) {
    // This first run writes plates.pro, which is changed below; without it there would be nothing
    // to edit. A failed assertion here leaves this helper but not the test that called it, so the
    // caller should confirm the length that its own run used.
    ASSERT_TRUE(run(base)) << s.error_text();
    std::string processed = file_text("plates.pro");
    // The text has to match the processed file to the character, blanks included. If the fixture's
    // geometry changes, this number changes too, the loop finds nothing and the file is written
    // back as it was.
    const std::string grl = "  2.8284E+01 =general reference length";
    // Replaces each occurrence. The search resumes at the start of the text just written, so
    // `value` must differ from 2.8284E+01; the same number would be found again without end.
    for (std::size_t at = processed.find(grl); at != std::string::npos; at = processed.find(grl, at)) {
      processed.replace(at, grl.size(), "  " + value + " =general reference length");
    }
    make_file("plates.pro", processed);
  }

  // Declared ahead of the session, and therefore constructed before it and destroyed after it: the
  // session's files live within the lifetime of the directory.
  WorkingDirectory dir;
  RunDriverSession s;
  std::string rays = fixture_text("plates_rays.dat");    // one test plane, no options
  std::string focus = fixture_text("plates_focus.dat");  // two test planes and a focus section
};

// These constants are the beginnings of lines in the two fixtures and serve as search keys for the
// edits. An edit puts its own lines in place of the line found; an empty list removes it, and a
// number after the list tells how many lines are replaced. A changed fixture line needs its key
// changed here as well.
const std::string option_start = "1             nr test planes";
// The focus fixture has two test planes and the letter r in column 6, so its option line needs a
// key of its own. Cases based on it must give a focus letter again in their replacement line, or
// the focus section after the planes would no longer be expected.
const std::string focus_option_start = "2    r";
const std::string plane_line = "0 0 1 40      a,b,c,d";
const std::string segment_line = "1e-07";
const std::string no_zero_charge = "1e-07         n     0.001      Q inacc,non-0 total Q,improve matrix,import,diel inacc";
const std::string count_line = "1     focus data, total number";
const std::string variable_line = "2 10    focus data";
const std::string centre_line = "s 0 0 40";
const std::string rays_line = "10      focus data";
const std::string tolerance_line = "0.001 5      focus data";
const std::string limits_line = "0 0      Number of voltage and angle limits";
const std::string particle_line = "el       'el'";

// Two bases are used because the letter in column 6 decides which lines follow. The rays fixture
// has no focus section, so a focusing letter there can be tested for refusal; the focus fixture
// carries the lines that a successful focusing run goes on to read.
TEST_F(RunOptions, RunOptionLine) {
  // In the stochastic cases the start number also works as a code. A start of 5 is stored as 5.
  // With 's', -1 becomes start 1000 with the special flag ("1,0,1000,1,0"), -2 the same plus the
  // lens action ("1,0,1000,1,1"), and 0 becomes start 1 with the lens action alone ("1,0,1,0,1").
  // Cases with 'S' that are to succeed add a scattering file line after the plane, because the
  // option makes the run read one.
  check(rays,
        {
            // Blank columns 4 to 13: no option, the display limit 8000.
            {{},
             {"measure= ,0,0", "phase_space=0", "display_limit=8000", "stop_plane=0,0", "scattering=0",
              "stochastic=0,0,0,0,0", "quantised=0", "planes=1", "plane1=0,0,1,40,-0.1", "focus_flags=0,0"},
             ""},
            // Quantised charges need space-charge tubes.
            {{{option_start, {option_line(1, {{10, 'l'}, {12, 'q'}, {13, 's'}}, "120"), "1  number of test plane at which rays are stopped"}},
              {"n     calculate space-charges?", {"Y     calculate space-charges?"}}},
             {"display_limit=120", "quantised=1", "stop_plane=1,1"},
             ""},
            {{{option_start, {option_line(1, {{10, 'l'}}, "zero")}}}, {}, "The following line in the input data file has a format error:"},
            // 'S' with 'f': fully stochastic from iteration 5; the store
            // tells the plug-in.
            {{{option_start, {option_line(1, {{9, 'S'}, {11, 'f'}}, "", "5")}},
              {plane_line, {plane_line, "scat.dat  name of file that holds control data"}}},
             {"scattering=1", "stochastic=1,1,5,0,0", "store2=1", "scatter_file=scat.dat|128"},
             ""},
            {{{option_start, {option_line(1, {{9, 'S'}, {11, 'f'}}, "", "-1")}}}, {}, "The \"full stochastic\" option cannot be used with"},
            {{{option_start, {option_line(1, {{9, 'S'}, {11, 's'}}, "", "-1")}}, {plane_line, {plane_line, "scat.dat"}}}, {"stochastic=1,0,1000,1,0"}, ""},
            {{{option_start, {option_line(1, {{9, 'S'}, {11, 's'}}, "", "-2")}}, {plane_line, {plane_line, "scat.dat"}}}, {"stochastic=1,0,1000,1,1"}, ""},
            {{{option_start, {option_line(1, {{9, 'S'}, {11, 's'}}, "", "0")}}, {plane_line, {plane_line, "scat.dat"}}}, {"stochastic=1,0,1,0,1"}, ""},
            // An unreadable start is no error; without 'S' columns 11 and
            // 20 to 23 are not looked at.
            {{{option_start, {option_line(1, {{9, 'S'}, {11, 's'}}, "", "abc")}}, {plane_line, {plane_line, " scat.dat"}}},
             {"stochastic=1,0,0,0,0", "scatter_file=|128"},
             ""},
            {{{option_start, {option_line(1, {{11, 'f'}}, "", "-1")}}}, {"stochastic=0,0,0,0,0", "scattering=0"}, ""},
            // 's' steps a voltage; its line follows the test planes.
            {{{option_start, {option_line(1, {{6, 's'}})}},
              {plane_line, {plane_line, "2 5 100 -20      nr of voltage to step, nr of steps, initial value, step"}}},
             {"measure=s,0,0", "stepping=2,5,100,-20", "focus_flags=0,0"},
             ""},
            {{{option_start, {option_line(1, {{6, 's'}})}}, {plane_line, {plane_line, "3 5 100 -20"}}},
             {},
             "Voltage number is out of range for the stepping option"},
            {{{option_start, {option_line(1, {{6, 's'}})}}, {plane_line, {plane_line, "0 5 100 -20"}}},
             {},
             "Voltage number is out of range for the stepping option"},
            // Automatic focusing with the zero-total-charge option.
            {{{option_start, {option_line(1, {{6, 'M'}})}}}, {}, "The \"zero total charge\" option must be disabled"},
        });
  // The second focus flag is minus the iteration limit of the fixture's tolerance line, so 5
  // iterations give -5. Stop planes 3 and 0 are the nearest numbers outside the two planes of this
  // fixture. In both, the replacement puts the stop-plane line directly after the option line,
  // where it is read before the planes.
  check(focus,
        {
            // 'M' is 'm' with the currents as weights; 'z' reads its radii,
            // then the stop plane, then the planes.
            {{{focus_option_start, {option_line(2, {{6, 'M'}})}}}, {"measure=m,1,0", "focus_flags=1,-5"}, ""},
            {{{focus_option_start, {option_line(2, {{6, 'z'}, {13, 's'}}), "0.5 0.8  limiting radii for maximise current option",
                                    "2  number of test plane at which rays are stopped"}}},
             {"measure=z,0,1", "radii=0.5,0.8", "stop_plane=1,2", "planes=2"},
             ""},
            // A stop plane must be one of the test planes.
            {{{focus_option_start, {option_line(2, {{6, 'r'}, {13, 's'}}), "3  number of test plane at which rays are stopped"}}},
             {},
             "The test plane at which rays are to be stopped, number   3,"},
            {{{focus_option_start, {option_line(2, {{6, 'r'}, {13, 's'}}), "0  number of test plane at which rays are stopped"}}},
             {},
             "The test plane at which rays are to be stopped, number   0,"},
        });
}

// Three runs of one session at falling printing levels. The searches for missing text depend on
// the information box and plates.ray holding the latest run alone; text left from the first run
// would make them fail.
TEST_F(RunOptions, OptionReports) {
  // At level a every report; the stochastic start 1000 does not fit I3.
  const std::map<int, char> all{{4, 'm'}, {8, 'p'}, {9, 'S'}, {10, 'l'}, {11, 's'}, {13, 's'}};
  // The edit replaces two lines, the option line and the plane line, by four. The new plane line
  // has a fifth number, read because of the 'm' in column 4, and the scattering file name comes
  // last.
  ASSERT_TRUE(run(edited(rays, {{"p    'n/p/m/a'", {"a    level"}},
                                {option_start,
                                 {option_line(1, all, "120", "-1"), "1  number of test plane at which rays are stopped",
                                  "0 0 1 40 1   a,b,c,d,n", "scat.dat  name of file"},
                                 2}})))
      << s.error_text();
  // The reports are compared as one block, which checks their order as well as their wording. The
  // display limit of 120 is not part of the text; the stop plane's number is.
  const std::string reports =
      "The multiple crossing option is activated\n"
      "The phase space option is activated\n"
      "The scattering option is activated\n"
      "The stochastic option is activated\n"
      "starting at iteration number***\n"
      "The option to limit the number of displayed beam crossing\n"
      "points is activated.\n"
      "The option to stop at a test plane is activated, number  1\n";
  EXPECT_NE(s.info_box.find(reports), std::string::npos) << s.info_box;
  // The ray output file words this report slightly differently: it has a full stop after
  // "activated", where the information box has none. The two texts therefore cannot share one
  // constant.
  EXPECT_NE(file_text("plates.ray").find("The stochastic option is activated.\nstarting at iteration number***\n"),
            std::string::npos);
  EXPECT_EQ(s.test_services->loadscat_calls, 1);
  // The plane line asked for crossing 1, and 0.1 - 1 gives -0.9.
  EXPECT_EQ(run_option_records(*s.state).at("plane1"), "0,0,1,40,-0.9");
  // The name is printed at its full stored width, so the expected text carries the blanks up to
  // 128 characters before the line end.
  EXPECT_NE(s.info_box.find("Scattering version.  File name is \n" + fixed_width("scat.dat", 128) + "\n"),
            std::string::npos);

  // Without words in the ray output file: the bare start number, no
  // display-limit lines; the information box gets both in full.
  ASSERT_TRUE(run(with_line(edited(rays, {{"p    'n/p/m/a'", {"m    level"}},
                                          {option_start, {option_line(1, {{9, 'S'}, {10, 'l'}, {11, 's'}}, "120", "4")}},
                                          {plane_line, {plane_line, "scat.dat"}}}),
                            1, "nh plates")))
      << s.error_text();
  // Title letters "nh" on the first line take the words out of this file but not out of the
  // information box, so the two outputs are checked separately from here on.
  const std::string ray = file_text("plates.ray");
  // The start number is written three characters wide, hence two blanks before the 4.
  EXPECT_NE(ray.find("\n  4\n"), std::string::npos) << ray;
  EXPECT_EQ(ray.find("The stochastic option"), std::string::npos);
  EXPECT_EQ(ray.find("displayed beam crossing"), std::string::npos);
  EXPECT_EQ(ray.find("Scattering version"), std::string::npos);
  EXPECT_NE(s.info_box.find("The stochastic option is activated\nstarting at iteration number  4\n"),
            std::string::npos);
  // (level m: the reports of level a are not written)
  EXPECT_EQ(s.info_box.find("The scattering option is activated"), std::string::npos);

  // Level p and below: none of them.
  ASSERT_TRUE(run(edited(rays, {{option_start, {option_line(1, all, "120", "4"),
                                                "1  stop plane", "0 0 1 40 1   plane", "scat.dat"}, 2}})))
      << s.error_text();
  // The phrase is common to the multiple-crossing, phase-space, scattering and stochastic reports,
  // so one search covers these four, all of which were switched on in this run.
  EXPECT_EQ(s.info_box.find("option is activated"), std::string::npos);
}

// The first plane is scaled so that its single non-zero coefficient becomes 1, with d divided by
// the same number: "0 0 2 10" is stored as 0,0,1,5, and "0 0 -1 10" as 0,0,1,-10, the sign going
// over to d.
TEST_F(RunOptions, TestPlanes) {
  // The same numbers as the first plane in the case that uses it. The first comes out as 0,0,1,5
  // and this one as 0,0,2,10, which shows that the scaling depends on the position in the list and
  // not on the values.
  const std::string second = "0 0 2 10   second plane";
  // Limits are tried on both sides: 25 planes pass and 26 do not, d = 990000 leaves the marks off
  // and a larger d sets them. Coefficients of 1e-6 count as zero, so the check is against a small
  // threshold rather than exact zero.
  check(rays,
        {
            {{{plane_line, {"0 0 2 10   plane"}}}, {"plane1=0,0,1,5,-0.1"}, ""},
            {{{plane_line, {"0 0 -1 10   plane"}}}, {"plane1=0,0,1,-10,-0.1"}, ""},
            {{{plane_line, {"4 0 0 8   plane"}}}, {"plane1=1,0,0,2,-0.1"}, ""},
            {{{plane_line, {"0 3 0 6   plane"}}}, {"plane1=0,1,0,2,-0.1"}, ""},
            {{{plane_line, {"0.001 0 1 5   plane"}}}, {"plane1=0.001,0,1,5,-0.1"}, ""},
            {{{option_start, {option_line(2, {})}}, {plane_line, {"0 0 2 10   plane", second}}},
             {"planes=2", "plane1=0,0,1,5,-0.1", "plane2=0,0,2,10,-0.1"},
             ""},
            // The multiple-crossing option: 0.1 - n.
            {{{option_start, {option_line(1, {{4, 'm'}})}}, {plane_line, {"0 0 1 40 3   plane"}}},
             {"plane1=0,0,1,40,-2.9"},
             ""},
            {{{option_start, {option_line(0, {})}}, {plane_line, {}}}, {"planes=0", "plane1=0,0,0,0,0"}, ""},
            {{{option_start, {option_line(25, {})}}, {plane_line, std::vector<std::string>(25, "0 0 1 40")}},
             {"planes=25"},
             ""},
            {{{option_start, {option_line(26, {})}}}, {}, "Number of test planes is out of range."},
            {{{option_start, {option_line(-1, {})}}}, {}, "Number of test planes is out of range."},
            {{{option_start, {"x             nr test planes"}}}, {}, "The following line in the input data file has a format error:"},
            {{{plane_line, {"1e-6 1e-6 1e-6 5   plane"}}}, {}, "a, b and c of test plane  1 are all zero."},
            {{{plane_line, {"0 0 1 plane"}}}, {}, "The following line in the input data file has a format error:"},
            // The phase-space option: the first plane across the z axis.
            {{{option_start, {option_line(1, {{8, 'p'}})}}, {plane_line, {"1 0 0 5   plane"}}},
             {},
             "When the option to calculate the volume of"},
            {{{option_start, {option_line(1, {{8, 'p'}})}}, {plane_line, {"0 0 3 6   plane"}}}, {"phase_space=1"}, ""},
            // A first plane beyond d = 990000 keeps the crossing marks.
            {{{plane_line, {"0 0 1 1000000   plane"}}}, {"cathode_test_off=1,1"}, ""},
            {{{plane_line, {"0 0 1 990000   plane"}}}, {"cathode_test_off=0,0"}, ""},
            // An inaccuracy line with one number leaves the option line to
            // its own reader.
            {{{"0.001 0.0001", {"0.0005  fractional inaccuracy"}}}, {"planes=1", "plane1=0,0,1,40,-0.1"}, ""},
        });
  // The report, at level p and above.
  ASSERT_TRUE(run(rays)) << s.error_text();
  const std::string report =
      "\n"
      "Ray data will be given at test planes that have been specified\n"
      "by a*x+b*y+c*z=d\n"
      "Interpolation is used, based on up to 5 points, but fewer at the beginning of\n"
      "a ray or if the function is double-valued or has a very large slope.\n"
      "For more accurate interpolated values use a smaller step size.\n";
  // The same block goes to the information box and the ray output file at the fixture's level p.
  // The run at level n below shows that the level, not the presence of planes, decides.
  EXPECT_NE(s.info_box.find(report), std::string::npos);
  EXPECT_NE(file_text("plates.ray").find(report), std::string::npos);
  ASSERT_TRUE(run(edited(rays, {{"p    'n/p/m/a'", {"n    level"}}})));
  EXPECT_EQ(s.info_box.find("Ray data will be given"), std::string::npos);
}

// A variable may be a voltage or, with a magnetic field, one of its scale factors, numbered on
// from the last voltage. The test goes through the ranges in turn: voltages partly derived from
// others, independent voltages, four factors, and one factor.
TEST_F(RunOptions, FocusVariables) {
  // Five voltage lines: 2 derived from 3 sources (V = 5, R = 2).
  std::string related = with_line(focus, 6, "5     number of different voltages (time-independent)");
  // The first two lines give voltages 1 and 2 in terms of others, which leaves 3, 4 and 5 as
  // sources. The table then allows at most 5 - 2 = 3 variables and refuses number 2, although it
  // is a valid voltage number.
  related = edited(related, {{"1.0000000E+02", {"1e11                3 4 5 1 0 0", "1e11                4 4 4 1 0 0",
                                                "100                 source", "0                   source",
                                                "50                  source"},
                              2}});
  // Builds the edit for the variables section. The count line is derived from the list, so the two
  // always agree, and an empty list gives a count of 0. Two lines are replaced because the fixture
  // has the count line and one variable line.
  const auto variables = [](const std::vector<std::string>& lines) {
    std::vector<std::string> out{std::to_string(lines.size()) + "   number of variables"};
    out.insert(out.end(), lines.begin(), lines.end());
    return Edit{count_line, out, 2};
  };
  check(related,
        {
            {{variables({"3 10", "5 20", "4 30"})}, {"variables=3:3/10:5/20:4/30"}, ""},
            {{variables({"3 10", "5 20", "4 30", "3 1"})}, {}, "Number of variable voltages for the focus iteration"},
            {{variables({"2 10"})}, {}, "The voltage number of a variable voltage for focus"},
            {{variables({"6 10"})}, {}, "The voltage number of a variable voltage for focus"},
        });
  // Refers to the last case of the table above, the one with number 6. The first line of the box
  // is the same for several reasons of refusal; the second line tells them apart, so a new case
  // must not be added after that one.
  EXPECT_EQ(trimmed(s.ui.errors.front()(2)), "iteration is not the number of a source voltage.");

  // Five constant voltages, no magnetic field.
  std::string five = with_line(focus, 6, "5     number of different voltages (time-independent)");
  // None of these five voltages refers to another, so all of them may vary and the limits become 1
  // to 5 for the number and at most 5 for the count.
  five = edited(five, {{"1.0000000E+02", {"100", "0", "10", "20", "30"}, 2}});
  check(five,
        {
            {{variables({"1 1", "2 1", "3 1", "4 1", "5 1"})}, {"variables=5:1/1:2/1:3/1:4/1:5/1"}, ""},
            {{variables({"1 1", "2 1", "3 1", "4 1", "5 1", "1 1"})}, {}, "Number of variable voltages for the focus iteration"},
            {{variables({"6 1"})}, {}, "The voltage number of a variable voltage for focus"},
            {{variables({"0 1"})}, {}, "The voltage number of a variable voltage for focus"},
            {{variables({})}, {}, "Number of variable voltages for the focus iteration"},
        });
  // Belongs to the empty list at the end of the table: zero variables are refused with their own
  // second line, while the 25 below give the message for too many.
  EXPECT_EQ(trimmed(s.ui.errors.front()(2)), "must be at least 1.");
  std::vector<std::string> many(25, "1 1");
  ASSERT_FALSE(run(edited(five, {variables(many)})));
  EXPECT_EQ(trimmed(s.ui.errors.front()(2)), "is greater than the number of voltages.");

  // With a magnetic field of four scale factors (numbers 6 to 9), lines 8,
  // 2, 6: the voltage first, the factors in the order of their lines, each
  // starting from its present value.
  const std::vector<std::string> magnetic{"u     uniform magnetic field", "0.01  field strength",
                                          "0 0 0 0 0 1  direction",       "n c   four scale factors",
                                          "1.5 2.5 3.5 4.5  scale factors", "0 0 0 0 c  ray reflections"};
  // The block takes the place of the line that says there is no more magnetic field. The factors
  // 1.5, 2.5, 3.5 and 4.5 then have the numbers 6, 7, 8 and 9, directly after the five voltages.
  const std::string quarters = edited(five, {{"n      no more magnetic", magnetic}});
  // In the first case the input order 8, 2, 6 is stored as 2, 8, 6: the voltage is moved to the
  // front and the factors keep their relative order. The magnetic record holds the count 2, the
  // flag 1 and the list 8,6. Number 10 is the first beyond the factors.
  check(quarters,
        {
            {{variables({"8 0.1", "2 5", "6 0.2"})}, {"variables=3:2/5:8/0.1:6/0.2", "magnetic=2,1:8,6"}, ""},
            {{variables({"1 1", "2 1", "3 1", "4 1", "5 1", "6 1", "7 1"})}, {"magnetic=2,1:6,7"}, ""},
            {{variables({"10 1"})}, {}, "The number of a variable scaling factor for a magnetic' field component"},
            // A factor listed twice would be a fifth of four.
            {{variables({"6 1", "7 1", "8 1", "9 1", "6 1"})}, {}, "The number of a variable scaling factor for a magnetic' field component"},
            {{variables(std::vector<std::string>(21, "1 1"))}, {}, "Number of variable voltages for the focus iteration"},
        });
  // The table ended with refused input, so a valid run is needed before the state can be examined.
  ASSERT_TRUE(run(edited(quarters, {variables({"8 0.1", "2 5", "6 0.2"})}))) << s.error_text();
  const MagneticScale& m = s.state->magnetic_scale;
  // The slot is the reverse of the list: given a number it tells the position among the variable
  // factors. Factor 8 was read first and has position 1, although 6 is the smaller number.
  EXPECT_EQ(m.magnetic_variable_slot(8), 1);
  EXPECT_EQ(m.magnetic_variable_slot(6), 2);
  // Factors are kept in the voltage array after the voltages. Number 8 is the third of the four,
  // 3.5, and number 6 the first, 1.5.
  EXPECT_EQ(s.state->voltages.voltage(8), 3.5);
  EXPECT_EQ(s.state->voltages.voltage(6), 1.5);

  // One factor for the whole field: only V + 1 stands for a factor.
  std::vector<std::string> total = magnetic;
  // Just the line that chooses the kind of scaling and the line with its values differ from the
  // block above. With one factor for the whole field, 6 is the last valid number, so 7 is refused
  // here though it was accepted with four factors.
  total[3] = "n s   one scale factor";
  total[4] = "1.5  scale factor";
  const std::string one = edited(five, {{"n      no more magnetic", total}});
  check(one, {
                 {{variables({"6 0.1"})}, {"magnetic=1,1:6,0"}, ""},
                 {{variables({"7 0.1"})}, {}, "The number of a variable scaling factor for a magnetic' field component"},
             });
  // The single factor is found in the same place as the first of the four, right after the fifth
  // voltage.
  EXPECT_EQ(s.state->voltages.voltage(6), 1.5);
}

// A given centre must lie on one of the test planes, here z = 40 and z = 45, and the groups of
// rays must ascend without overlap within the number of rays stated on the first line.
TEST_F(RunOptions, FocusCentreAndGroups) {
  // Replaces the fixture's one centre line by the lines given. The forms with 'S' and 'T' need
  // further lines, one for each group.
  const auto centre = [](const std::vector<std::string>& lines) { return Edit{centre_line, lines}; };
  // With 's' the centre is copied to all rays up to 8000; with 'S' it goes to the rays of its
  // group. Groups 1-3 and 3-6 are refused because ray 3 would be in both, 4-7 because 7 exceeds
  // the stated 6. Groups 1-2 and 5-6 leave a gap and are accepted. The range messages of 'S' have
  // one more blank before the number than those of 'T', so the expected texts are not
  // interchangeable.
  check(focus,
        {
            // The fixture: 's' on the first plane, every ray.
            {{}, {"centre_kind=s", "centre1=0,0,40", "centre8000=0,0,40"}, ""},
            {{centre({"   s 0, 0, 45  on the second plane"})}, {"centre1=0,0,45"}, ""},
            {{centre({"s 0 0 41"})}, {}, "The specified centre of the focus does not lie in the beam section"},
            {{centre({"f    free centre"})}, {"centre_kind=f", "centre1=0,0,0"}, ""},
            {{centre({"S 6", "1 3 0 0 40", "4 6 0 0 45"})},
             {"centre_kind=S", "centre1=0,0,40", "centre3=0,0,40", "centre4=0,0,45", "centre6=0,0,45", "centre8000=0,0,0"},
             ""},
            // Rays between the groups keep the centres of a fresh run.
            {{centre({"S 6", "1 2 0 0 40", "5 6 0 0 45"})}, {"centre3=0,0,0", "centre4=0,0,0", "centre6=0,0,45"}, ""},
            {{centre({"S 6", "1 3 0 0 40", "3 6 0 0 40"})}, {}, "The range of rays to be focussed is       3 to      6"},
            {{centre({"S 6", "1 3 0 0 40", "4 7 0 0 40"})}, {}, "The range of rays to be focussed is       4 to      7"},
            {{centre({"S 0"})}, {}, "The number of rays to be focussed is       0"},
            {{centre({"S 8001"})}, {}, "The number of rays to be focussed is    8001"},
            {{centre({"T 6", "1 3", "4 6"})}, {"centre_kind=T", "groups=2:1-3:4-6", "centre1=0,0,0"}, ""},
            {{centre({"T 6", "4 3"})}, {}, "The range of rays to be focussed is      4 to      3"},
            {{centre({"T 8001"})}, {}, "The number of rays to be focussed is   8001"},
            {{centre({"x 0 0 40"})}, {}, "Wrong letter used in specifying type of centre for focus"},
            {{centre({""})}, {}, "The following line in the input data file does not have"},
        });
  // Twenty free groups are accepted, a twenty-first is not.
  std::vector<std::string> groups{"T 8000"};
  // Nineteen groups of one ray each; the twentieth, 20 to 8000, takes all the rest, so the ranges
  // reach the stated total of 8000 exactly.
  for (int k = 1; k <= 19; ++k) groups.push_back(std::to_string(k) + " " + std::to_string(k));
  groups.push_back("20 8000");
  check(focus, {{{centre(groups)}, {"groups=20:1-1:2-2:3-3:4-4:5-5:6-6:7-7:8-8:9-9:10-10:11-11:12-12:13-13:14-14:15-"
                                    "15:16-16:17-17:18-18:19-19:20-8000"},
                 ""}});
  // The twentieth group is cut down to one ray so that the next can start at 21. Otherwise the
  // ranges would overlap and the run could stop for that reason instead of the number of groups.
  groups.back() = "20 20";
  groups.push_back("21 8000");
  check(focus, {{{centre(groups)}, {}, "The maximum number of multiple focus points is 20"}});

  // Without test planes no plane is chosen: the message shows zeros and 1e10.
  ASSERT_FALSE(run(edited(focus, {{focus_option_start, {option_line(0, {{6, 'r'}})}},
                                  {plane_line, {}},
                                  {"0 0 1 45", {}}})));
  // The reference value in the last line is 1e-5 times the general reference length: 28.284 gives
  // 2.8E-04. It therefore changes with the geometry of the fixture.
  EXPECT_EQ(s.error_text(),
            "The specified centre of the focus does not lie in the beam section\n"
            "-ie on the first test plane when there is no cathode\n"
            "or on the second test plane when there is a cathode.\n"
            "In more detail: the value of a*x+b*y+c*z-d is  1.0E+10, which is non-zero,\n"
            "where a,b,c,d =  0.000000E+00  0.000000E+00  0.000000E+00  0.000000E+00\n"
            "and x,y,z =  0.000000E+00  0.000000E+00  4.000000E+01\n"
            "(more exactly, the absolute value is greater than\n"
            "the reference value used by the program,  2.8E-04)");
}

// A centre within the tolerance is not just accepted but put exactly on the plane, by changing the
// coordinate with the largest coefficient.
TEST_F(RunOptions, FocusCentreIsMovedOntoItsPlane) {
  // A length of 1 makes the tolerance 1e-5. With the fixture's own length it would be about
  // 2.8e-4, and the centre that is 1e-4 off the plane further down would be accepted instead of
  // refused.
  set_reference_length(focus, "1.0000E+00");
  const std::string plane_y = edited(focus, {{plane_line, {"0 1 0 1   plane"}}});
  ASSERT_TRUE(run(edited(plane_y, {{centre_line, {"s 0 1.000001 0"}}}))) << s.error_text();
  // Confirms that the run took the edited length from plates.pro; the tolerances below mean
  // nothing if it did not.
  EXPECT_EQ(s.state->values.general_reference_length, 1.0);
  // The comparison is exact on purpose. The line gave y = 1.000001, which is 1e-6 off the plane y
  // = 1 and inside the tolerance, and the stored value must be 1 itself, for the first ray and the
  // last alike.
  EXPECT_EQ(s.state->focus.focus_centres(2, 1), 1.0);
  EXPECT_EQ(s.state->focus.focus_centres(2, 8000), 1.0);
  ASSERT_FALSE(run(edited(plane_y, {{centre_line, {"s 0 1.0001 0"}}})));
  // Here y = 1.0001 is off by 1e-4, ten times the tolerance. The box shows both numbers, so they
  // are checked along with the plane.
  EXPECT_EQ(trimmed(s.ui.errors.front()(4)),
            "In more detail: the value of a*x+b*y+c*z-d is  1.0E-04, which is non-zero,");
  EXPECT_EQ(trimmed(s.ui.errors.front()(5)), "where a,b,c,d =  0.000000E+00  1.000000E+00  0.000000E+00  1.000000E+00");
  EXPECT_EQ(trimmed(s.ui.errors.front()(8)), "the reference value used by the program,  1.0E-05)");
  // x and y tie for the largest coefficient: x is moved.
  ASSERT_TRUE(run(edited(focus, {{plane_line, {"1 1 0 0   plane"}}, {centre_line, {"s 1e-6 0 0"}}}))) << s.error_text();
  // The point (1e-6, 0, 0) is 1e-6 off the plane x + y = 0. Moving x gives (0, 0, 0); had y been
  // moved, it would be -1e-6 and x would have stayed.
  EXPECT_EQ(s.state->focus.focus_centres(1, 1), 0.0);
  EXPECT_EQ(s.state->focus.focus_centres(2, 1), 0.0);
}

// Covers the lines from the number of rays to the end of the focus section, then the advice on too
// few iterations, which does not stop the run, and last the effect of previously calculated rays
// on the iteration limit.
TEST_F(RunOptions, FocusLimitsAndConstraints) {
  const auto limits = [](const std::vector<std::string>& lines) { return Edit{limits_line, lines}; };
  // A constraint's voltage is stored as its number plus 0.01, so "upper 2" is dumped as 2.01. The
  // direction of an angle constraint is scaled to length 1: 0 0 2 becomes 0,0,1, while 0.0005 0 0
  // is too small and is refused. The words "upper" and "lower" must start in column 1 in small
  // letters. An iteration limit of 0 gives the trial flag 0.
  check(focus,
        {
            {{}, {"focus=10,0.001,5,1,2", "focus_flags=1,-5", "voltage_limits=0", "angle=0:0,0,0,0,0"}, ""},
            {{{rays_line, {"2   rays"}}}, {"focus=2,0.001,5,1,2"}, ""},
            {{{rays_line, {"1   rays"}}}, {}, "At least 2 rays must used for optimising a focus."},
            {{{tolerance_line, {"0.01 0"}}}, {"focus_flags=1,0"}, ""},
            // The zero-total-charge offset is 0 here.
            {{limits({"1 0   limits", "upper 2 500 2  constraints data, upper limit, voltage number, limit, penalty"})},
             {"voltage_limits=1:upper,2.01,500,2"},
             ""},
            {{limits({"2 1", "lower 1 -50 0.5", "upper 2 500 2", "0 0 2 0.5 10  angle"})},
             {"voltage_limits=2:lower,1.01,-50,0.5:upper,2.01,500,2", "angle=1:0,0,1,0.5,10"},
             ""},
            {{limits({"-1 0"})}, {"voltage_limits=-1"}, ""},
            {{limits({"8 0"})}, {}, "Too many voltage constraints for focussing (maximum is 7)"},
            {{limits({"0 2"})}, {}, "Too many angle constraints for focussing (maximum is 1)"},
            {{limits({"1 0", " upper 2 500 2"})}, {}, "Wrong letter for type of focussing constraint."},
            {{limits({"1 0", "Upper 2 500 2"})}, {}, "Wrong letter for type of focussing constraint."},
            {{limits({"1 0", "upper 2 500"})}, {}, "The following line in the input data file has a format error:"},
            // The voltage number must be one of the voltage lines (the size
            // of the focus reads that voltage).
            {{limits({"1 0", "upper 3 500 2"})}, {}, "The voltage number of a voltage constraint for focussing      3"},
            {{limits({"1 0", "upper 0 500 2"})}, {}, "The voltage number of a voltage constraint for focussing      0"},
            {{limits({"0 1", "0.0005 0 0 1 1"})}, {}, "Direction cosines for constraints are all zero or small."},
        });
  // Fewer iterations than twice the variables: a warning, with the pause
  // box from level p on.
  const std::string two_variables = edited(focus, {{count_line, {"2   variables", "1 10", "2 10"}, 2},
                                                   {tolerance_line, {"0.001 3"}}});
  // Two variables need at least 4 iterations to avoid the advice, and this text asks for 3. It is
  // a warning, so the run must still succeed.
  ASSERT_TRUE(run(two_variables)) << s.error_text();
  ASSERT_EQ(s.ui.pauses.size(), 1u);
  EXPECT_EQ(s.ui.pause_text(),
            "The maximum number of iterations for focusing that has been\n"
            "chosen is less than twice the number of variable voltages,    2\n"
            "In general this is not recommended.\n"
            "(This pause message disappears at low printing levels.)\n"
            "Search for \"focus...\" in the Help menu.");
  // At this level the pause box is left out, but the same text still goes to the information box.
  ASSERT_TRUE(run(edited(two_variables, {{"p    'n/p/m/a'", {"z    level"}}}))) << s.error_text();
  EXPECT_TRUE(s.ui.pauses.empty());
  EXPECT_NE(s.info_box.find("chosen is less than twice the number of variable voltages,    2\n"), std::string::npos);
  // Four iterations are exactly twice the two variables, which is not less, so there is no pause.
  ASSERT_TRUE(run(edited(two_variables, {{"0.001 3", {"0.001 4"}}}))) << s.error_text();
  EXPECT_TRUE(s.ui.pauses.empty());

  // With a magnetic field the numbers after the voltage lines are allowed.
  const std::vector<std::string> magnetic{"u     uniform magnetic field", "0.01  field strength",
                                          "0 0 0 0 0 1  direction",       "n c   four scale factors",
                                          "1 1 1 1  scale factors",         "0 0 0 0 c  ray reflections"};
  // The focus fixture has two voltages, and four scale factors follow them, so 6 is the highest
  // number allowed here.
  ASSERT_TRUE(run(edited(focus, {{"n      no more magnetic", magnetic}, limits({"1 0", "upper 6 1.2 2"})})))
      << s.error_text();
  EXPECT_EQ(run_option_records(*s.state).at("voltage_limits"), "1:upper,6.01,1.2,2");

  // Previously calculated rays: no iterations, the initial focus only.
  ASSERT_TRUE(run(edited(focus, {{"start of ray information", {"previously calculated rays "}},
                                 {tolerance_line, {"0.001 50"}}})))
      << s.error_text();
  // The limit of 50 in the line is overridden with 0, and the trial flag, minus the limit, becomes
  // 0 with it. Focusing itself stays active, as the first flag shows.
  EXPECT_EQ(run_option_records(*s.state).at("focus_flags"), "1,0");
  EXPECT_EQ(s.state->focus.trial_limit, 0);
}

// The focus-limit lines alone, read from a file of their own by the run
// driver's reader: the limit of a voltage constraint is taken relative to
// the voltages as the run applies them, less the zero-total-charge offset.
TEST(FocusLimitLines, ConstraintLimitsLessTheOffset) {
  WorkingDirectory dir;
  RunDriverSession s;
  Run3DState& state = *s.state;
  // No run has filled the state in this test, so what the reader depends on is set by hand: the
  // number of voltage lines for the range check, and the offset that it subtracts.
  state.voltages.voltage_line_count = 3;
  state.charge_options.zero_charge_offset = 20.0;
  // Returns whether the lines were accepted. The file holds the section in reading order: the
  // number of rays, the tolerance with the iteration limit, the distance with the penalty factor,
  // the counts of voltage and angle constraints, then the one constraint under test.
  const auto read = [&](const std::string& constraint) {
    make_file("limits.dat", "10\n0.001 50\n1 2\n1 0\n" + constraint + "\n");
    // The channel is closed before it is opened again, so that reading starts at the first line of
    // the new file and not where the previous call stopped.
    s.session.units.close(channel::input_data);
    EXPECT_EQ(s.session.units.open(channel::input_data, "limits.dat", {fio::OpenStatus::old}), fio::IoStat::ok);
    try {
      mainpr::read_focus_limits(s.session, state);
    } catch (const RunAborted&) {
      // A refused line ends in this exception. The abort flag is cleared so that the next call in
      // the same session is not affected by it.
      s.session.flags.abort_run = 0;
      return false;
    }
    return true;
  };
  ASSERT_TRUE(read("upper 3 500 2  constraints data, upper limit, voltage number, limit, penalty"));
  const VoltageLimit& v = state.focus.voltage_limits(1);
  EXPECT_EQ(v.kind, "upper");
  // The stored value is the voltage number 3 plus 0.01, a sum that has no exact binary form, hence
  // the comparison with a tolerance; the limit 500 - 20 = 480 below is exact.
  EXPECT_DOUBLE_EQ(v.voltage, 3.01);
  EXPECT_EQ(v.limit, 480.0);
  EXPECT_EQ(v.penalty, 2.0);
  EXPECT_EQ(state.focus.trial_limit, 50);
  // Minus the iteration limit, as long as no trial has been made.
  EXPECT_EQ(state.focus.focus_trial_flag, -50);
  EXPECT_EQ(state.switches.focus_active, 1);
  // Beyond the voltage lines only with a magnetic field, up to V + 4.
  EXPECT_FALSE(read("lower 4 500 2"));
  // Three voltage lines and no magnetic field, so 4 is the first number refused. The second line
  // of the box names the range that applied.
  EXPECT_EQ(s.error_text(),
            "The voltage number of a voltage constraint for focussing      4\n"
            "is out of range: it must be from 1 to   3");
  // Now the four numbers after the voltages count as well: 3 + 4 = 7 is accepted and 8 is not.
  state.magnetic_scale.magnetic_field_present = 'y';
  EXPECT_TRUE(read("lower 7 500 2"));
  EXPECT_FALSE(read("lower 8 500 2"));
}

// The same voltages are written in several layouts, chosen by the kind of voltage, by the letters
// at the start of the title line and by the printing level. The information box keeps its worded
// layout while the ray output file follows the title letters.
TEST_F(RunOptions, AppliedVoltageReports) {
  // Makes a run with `count` constant voltages of 100, 200 and so on, so that the value in the
  // report shows which voltage it belongs to. The count line and the two voltage lines of the
  // fixture have to be changed together, or the lines after them would be read as voltages.
  const auto constant = [&](int count) {
    std::vector<std::string> lines;
    for (int k = 1; k <= count; ++k) lines.push_back(std::to_string(100 * k));
    std::string text = with_line(rays, 6, std::to_string(count) + "     number of different voltages (time-independent)");
    text = edited(text, {{segment_line, {no_zero_charge}}});
    return edited(text, {{"1.0000000E+02", lines, 2}});
  };
  ASSERT_TRUE(run(constant(8))) << s.error_text();
  // Four voltages fill a row, and a full row is followed by an empty line. Eight voltages give two
  // full rows, the five below one full row and a second that ends after its first entry.
  const std::string eight =
      "Applied voltages are:\n"
      "    1:  1.0000E+02     2:  2.0000E+02     3:  3.0000E+02     4:  4.0000E+02\n"
      "\n"
      "    5:  5.0000E+02     6:  6.0000E+02     7:  7.0000E+02     8:  8.0000E+02\n"
      "\n";
  EXPECT_NE(s.info_box.find(eight), std::string::npos) << s.info_box;
  EXPECT_NE(file_text("plates.ray").find(eight), std::string::npos);
  ASSERT_TRUE(run(constant(5))) << s.error_text();
  const std::string five =
      "Applied voltages are:\n"
      "    1:  1.0000E+02     2:  2.0000E+02     3:  3.0000E+02     4:  4.0000E+02\n"
      "\n"
      "    5:  5.0000E+02\n";
  EXPECT_NE(s.info_box.find(five), std::string::npos) << s.info_box;
  ASSERT_TRUE(run(with_line(constant(2), 1, "nh plates"))) << s.error_text();
  // With "nh" there is no title and each voltage has a line of its own; the "nhc" run below has
  // the same lines with a comma after each item but the last.
  EXPECT_NE(file_text("plates.ray").find("\n    1  1.0000E+02\n    2  2.0000E+02\n"), std::string::npos);
  ASSERT_TRUE(run(with_line(constant(2), 1, "nhc plates"))) << s.error_text();
  EXPECT_NE(file_text("plates.ray").find("\n    1, 1.0000E+02\n    2, 2.0000E+02\n"), std::string::npos);

  // Three line-section voltages: the title before every voltage.
  std::string text = with_line(rays, 6, "3    s   number of different voltages, time dependence");
  text = edited(text, {{segment_line, {"1e-07         n     0.001      Q inacc"}},
                       {"1.0000000E+02",
                        {"100 5 6 7 8 1e-3 2e-3 3e-3 4e-3 1e-2 0", "0 1 1 1 1 1e-3 2e-3 3e-3 4e-3 1e-2 0",
                         "50 0 0 0 0 0 0 0 0 0 0"},
                        2}});
  ASSERT_TRUE(run(text)) << s.error_text();
  // The third voltage was given with zeros throughout, yet the fifth number of its second row is
  // 1.0000E+10: a zero in that place is replaced by a very large value when the line is read. The
  // other zeros are printed as they were given.
  const std::string sections =
      "Oscillatory applied voltages are:\n"
      "    1  1.0000E+02  5.0000E+00  6.0000E+00  7.0000E+00  8.0000E+00\n"
      "  1.0000E-03  2.0000E-03  3.0000E-03  4.0000E-03  1.0000E-02  0.0000E+00\n"
      "Oscillatory applied voltages are:\n"
      "    2  0.0000E+00  1.0000E+00  1.0000E+00  1.0000E+00  1.0000E+00\n"
      "  1.0000E-03  2.0000E-03  3.0000E-03  4.0000E-03  1.0000E-02  0.0000E+00\n"
      "Oscillatory applied voltages are:\n"
      "    3  5.0000E+01  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00\n"
      "  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00  1.0000E+10  0.0000E+00\n";
  EXPECT_NE(s.info_box.find(sections), std::string::npos) << s.info_box;
  ASSERT_TRUE(run(with_line(text, 1, "nhc plates"))) << s.error_text();
  // In the comma layout the second row of a voltage starts with a comma, since the row continues
  // the list begun on the line before.
  EXPECT_NE(file_text("plates.ray").find("\n    1, 1.0000E+02, 5.0000E+00, 6.0000E+00, 7.0000E+00, 8.0000E+00\n"
                                         ", 1.0000E-03, 2.0000E-03, 3.0000E-03, 4.0000E-03, 1.0000E-02, 0.0000E+00\n"),
            std::string::npos)
      << file_text("plates.ray");

  // Sinusoidal: an empty line after each voltage in the ray output file only.
  text = edited(text, {{"100 5 6 7 8", {"100 5 1e-3 0.25", "0 2 1e-3 0.5", "50 0 0 0"}, 3}});
  ASSERT_TRUE(run(text)) << s.error_text();
  // Unlike the line-section report, the title stands once, ahead of the first voltage, and the
  // voltages follow one another without empty lines.
  const std::string sine_box =
      "Oscillatory applied voltages are:\n"
      "    1  1.0000E+02  5.0000E+00  1.0000E-03  2.5000E-01\n"
      "    2  0.0000E+00  2.0000E+00  1.0000E-03  5.0000E-01\n";
  EXPECT_NE(s.info_box.find(sine_box), std::string::npos) << s.info_box;
  EXPECT_NE(file_text("plates.ray").find("Oscillatory applied voltages are:\n"
                                         "    1  1.0000E+02  5.0000E+00  1.0000E-03  2.5000E-01\n"
                                         "\n"
                                         "    2  0.0000E+00  2.0000E+00  1.0000E-03  5.0000E-01\n"
                                         "\n"),
            std::string::npos);
  ASSERT_TRUE(run(with_line(text, 1, "nhc plates"))) << s.error_text();
  EXPECT_NE(file_text("plates.ray").find("\n    1, 1.0000E+02, 5.0000E+00, 1.0000E-03, 2.5000E-01\n"), std::string::npos);

  // The fields note at level f; nothing at level n.
  ASSERT_TRUE(run(edited(rays, {{"p    'n/p/m/a'", {"f    level"}}}))) << s.error_text();
  EXPECT_NE(s.info_box.find("The fields in V/mm will also be output:\n"
                            "x,y,z components, then total;  electric followed by magnetic.\n"),
            std::string::npos);
  ASSERT_TRUE(run(edited(rays, {{"p    'n/p/m/a'", {"n    level"}}}))) << s.error_text();
  EXPECT_EQ(s.info_box.find("Applied voltages are:"), std::string::npos);
}

// The particle line is searched for by its first letters, so lines in between are passed over. The
// test also checks that the choice made for the secondaries earlier in the data limits what the
// particle line may ask for.
TEST_F(RunOptions, ParticleLineSearch) {
  const std::string hit = "+ y   direction of time";
  // These two lines follow the direction-of-time line whenever the secondaries option is on, with
  // either letter.
  const std::vector<std::string> secondaries{"nc 10 5 1  min en, constant, mult", "constant multiplication factor"};
  // A capital S asks for secondaries of another kind than the primaries, which takes one more line
  // with their charge and mass. The small s below means the same kind and has no such line.
  std::vector<std::string> own_species{"+ S direction of time, secondaries option"};
  own_species.insert(own_species.end(), secondaries.begin(), secondaries.end());
  own_species.push_back("-1 1   charge number and atomic mass of secondaries");
  std::vector<std::string> same_species{"+ s direction of time, secondaries option"};
  same_species.insert(same_species.end(), secondaries.begin(), secondaries.end());
  // The first of these lines is none that the search knows and must be skipped; the second is the
  // particle line itself, and "k" the line for the energies after it.
  const std::vector<std::string> variable_mass{"a line passed over", "va       variable mass", "k"};

  EXPECT_FALSE(run(edited(rays, {{hit, own_species}, {particle_line, variable_mass}})));
  EXPECT_EQ(s.error_text(),
            "The variable mass option is not allowed if the mass and charge\n"
            "of the secondaries are different from those of the primaries.");
  // The same particle lines as in the refused run, with just the kind of secondaries changed, so
  // the refusal is shown to come from the combination.
  ASSERT_TRUE(run(edited(rays, {{hit, same_species}, {particle_line, variable_mass}}))) << s.error_text();
  EXPECT_EQ(s.state->particle.variable_mass, 1);
  // The run before left variable_mass at 1 in the shared state. With the fixture's electron line
  // it must return to 0, and secondaries of another kind are then accepted.
  ASSERT_TRUE(run(edited(rays, {{hit, own_species}}))) << s.error_text();
  EXPECT_EQ(s.state->particle.variable_mass, 0);
}

}  // namespace
}  // namespace tyx::run3d_testing
