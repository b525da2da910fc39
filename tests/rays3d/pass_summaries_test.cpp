// The close of a pass on tables filled by hand: the cathode iteration report
// (words, bare numbers, comma form, the symmetry factor), the beam
// brightness and the current-density checks of a thermionic cathode, the
// stop when no cathode ray reaches the first test plane, the notes of
// stopped plotting and the cumulative reminder.
#include "rays3d/pass_summaries.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/rays3d/pass_harness.hpp"

namespace tyx::rays3d_testing {
namespace {

// Two cathode rays of segments 1 and 2 (areas 2 and 3 mm^2), both started and
// across test plane 1; ray 1 also across test plane 2.
struct SummaryCase {
  SummaryCase() {
    pass.set_ray_count = 2;
    test_planes.test_plane_count = 2;
    ray_options.print_level = -1;  // no rows: the report alone
    cathode.cathode_kind[cathode::active] = 1;
    cathode.average_brightness = 20.0;
    cathode.average_emission_density = 5.0;
    (*segments)[1](seg::area) = 2.0;
    (*segments)[2](seg::area) = 3.0;
    for (int i = 1; i <= 2; ++i) tables->crossing(1, i, 1) = 0.5 * i;
    pass.ray_plane_flags(1, 1) = 1;
    pass.ray_plane_flags(1, 2) = 1;
    pass.ray_plane_flags(2, 1) = 1;
    end.plane2_total_current = 0.5;
    pass.last_pass = ray_pass::no_iteration;
  }
  // The pass's close; false when it stopped the run.
  bool close() {
    TracerRecords r = h.records();
    try {
      write_pass_summaries(h.session, r, *tables, *segments, started, end);
    } catch (const RunAborted&) {
      return false;
    }
    return true;
  }
  std::string file() { return h.ray_output(); }

  PassHarness h;
  RayPassState& pass = h.pass;
  TestPlaneOptions& test_planes = h.test_planes;
  RayOptions& ray_options = h.ray_options;
  CathodeData& cathode = h.cathode;
  std::unique_ptr<PassTables> tables = std::make_unique<PassTables>();
  std::unique_ptr<SegmentTable> segments = std::make_unique<SegmentTable>();
  std::vector<char> started{1, 1};
  PassEndValues end;
};

const std::string brightness_lines =
    "(   2 rays succeed in starting,    1 cross test plane)\n"
    "Average cathode brightness (see Help) =  2.000E+00 A/(ster.cm**2),  2.000E+01 ma/(ster*mm**2)\n"
    "Calculated current density at cathode =  5.000E-01 A/cm**2,  5.000E+00 ma/mm**2\n";

// The report by symmetry count and title option: s reflections multiply the
// plane-2 current by 2^s (s = 2: 4 times); the ray output file spells
// "plne" without symmetries; nh gives one number line, nhc its comma form.
TEST(CathodeReport, WordsNumbersAndSymmetryFactorByTitleOption) {
  struct Case {
    const char* name;
    std::array<int, 4> symmetries;
    int headers, comma;
    std::string box, file;
  };
  const std::string plain_report = "Information on cathode iteration   1\n"
                                   "Total current that reaches 2nd (focus) test plane =  5.000E-01 mA\n" +
                                   brightness_lines;
  const std::string symmetric_report = "Information on cathode iteration   1\n"
                                       "Total current at 2nd (focus) test plane:\n"
                                       "before symmetry reflections =  5.000E-01 mA\n"
                                       "after  2 symmetry reflections =  2.000E+00 mA\n" +
                                       brightness_lines;
  const std::vector<Case> cases{
      {"no symmetry, words", {0, 0, 0, 0}, 1, 0, plain_report,
       "Information on cathode iteration   1\n"
       "Total current that reaches 2nd (focus) test plne =  5.000E-01 mA\n" +
           brightness_lines},
      {"no symmetry, nh", {0, 0, 0, 0}, 0, 0, plain_report,
       "   1  5.000E-01    2    1  2.000E+00  2.000E+01  5.000E-01  5.000E+00\n"},
      {"no symmetry, nhc", {0, 0, 0, 0}, 0, 1, plain_report,
       "   1, 5.000E-01,    2,    1, 2.000E+00, 2.000E+01, 5.000E-01, 5.000E+00\n"},
      {"x = 0 and y = 0, words", {1, -1, 0, 0}, 1, 0, symmetric_report, symmetric_report},
      {"x = 0 and y = 0, nh", {1, 1, 0, 0}, 0, 0, symmetric_report,
       "   1  5.000E-01  2  2.000E+00    2    1  2.000E+00  2.000E+01  5.000E-01  5.000E+00\n"},
      {"x = 0 and y = 0, nhc", {1, 1, 0, 0}, 0, 1, symmetric_report,
       "   1, 5.000E-01,  2, 2.000E+00,    2,    1, 2.000E+00, 2.000E+01, 5.000E-01, 5.000E+00\n"},
  };
  for (const Case& c : cases) {
    SummaryCase s;
    s.pass.ray_symmetries = c.symmetries;
    s.h.general.output_headers = c.headers;
    s.h.general.comma_output = c.comma;
    ASSERT_TRUE(s.close()) << c.name << s.h.error_text();
    EXPECT_NE(s.h.info_box.find("\n\n\n" + c.box + "\n\n"), std::string::npos) << c.name << "\n" << s.h.info_box;
    EXPECT_NE(s.file().find("\n\n\n" + c.file + "\n\n"), std::string::npos) << c.name << "\n" << s.file();
  }
}

// A ray that did not start (fewer than two points) is not counted, nor is
// its crossing of plane 2.
TEST(CathodeReport, RaysThatDidNotStartAreNotCounted) {
  SummaryCase s;
  s.pass.set_ray_count = 3;
  s.started = {1, 0, 1};
  s.pass.ray_plane_flags(2, 2) = 1;
  ASSERT_TRUE(s.close()) << s.h.error_text();
  EXPECT_NE(s.h.info_box.find("(   2 rays succeed in starting,    1 cross test plane)"), std::string::npos);
}

// Beam brightness 0.1 I / (pi A kT) over the area of the segments whose rays
// crossed plane 1, and on the last pass of a thermionic cathode the check of
// the specified maximum density against the largest emitted one.
TEST(CathodeReport, BrightnessAndCurrentDensityWarnings) {
  struct Case {
    double specified, largest;
    std::string advice;  // empty: no warning
  };
  const std::vector<Case> cases{
      {2.0, 1.0, "It would be better to specify a lower value.\nSearch for current densities in Help."},
      {1.0, 0.995, "which is the same.  Therefore some or all of the\ncathode current is effectively temperature limited."},
      {1.2, 1.0, ""},
  };
  for (const Case& c : cases) {
    SummaryCase s;
    s.ray_options.print_level = 1;
    s.cathode.cathode_kind[cathode::thermionic] = 1;
    s.cathode.thermal_energy = 0.1;
    s.cathode.maximum_current_density = -c.specified;
    s.cathode.maximum_emitted_density = c.largest;
    s.pass.set_total_current = 10.0 * 3.1415926535;
    s.h.particle_constants.pi_value = 3.1415926535;
    s.pass.pass_count = 4;
    s.pass.last_pass = 4;
    ASSERT_TRUE(s.close()) << s.h.error_text();
    // 0.1 x 10 pi / (pi x 5 mm^2 x 0.1 eV) = 2.
    EXPECT_NE(s.h.info_box.find("\nBeam brightness =  2.000E+00 A/V.ster.cm**2\n"), std::string::npos);
    EXPECT_EQ(s.h.info_box.find("Next cathode iteration:"), std::string::npos);
    const std::size_t warning = s.h.info_box.find("Maximum current density from any part of cathode");
    if (c.advice.empty()) {
      EXPECT_EQ(warning, std::string::npos) << c.specified;
      EXPECT_TRUE(s.h.ui.pauses.empty());
      continue;
    }
    const std::string text = "Maximum current density from any part of cathode = " +
                             fio::write("(1P,E10.3)", c.largest) +
                             " mA/mm**2\n"
                             "The maximum current density that was specified in the databuilder was" +
                             fio::write("(1P,E11.3)", c.specified) + "\n" + c.advice;
    EXPECT_NE(s.h.info_box.find(text), std::string::npos) << c.specified << s.h.info_box;
    EXPECT_NE(s.file().find(text), std::string::npos) << c.specified;
    ASSERT_EQ(s.h.ui.pauses.size(), 1u);
    EXPECT_EQ(s.h.ui.pause_text(), text);
  }
  // Before the last pass: the next iteration is announced and no density is checked.
  SummaryCase s;
  s.cathode.cathode_kind[cathode::thermionic] = 1;
  s.cathode.thermal_energy = 0.1;
  s.cathode.maximum_current_density = 2.0;
  s.cathode.maximum_emitted_density = 1.0;
  s.pass.last_pass = 3;
  s.h.general.output_headers = 0;
  ASSERT_TRUE(s.close());
  EXPECT_NE(s.h.info_box.find("A/V.ster.cm**2\nNext cathode iteration:\n"), std::string::npos);
  EXPECT_EQ(s.h.info_box.find("Maximum current density"), std::string::npos);
  // Without headers the ray output file gets the brightness alone (no current: 0).
  EXPECT_NE(s.file().find("\n  0.000E+00\n"), std::string::npos) << s.file();
}

// No started cathode ray with the mark of test plane 1 stops the
// iteration; with previously calculated rays, or after a stop that ended
// the pass before its rays, the pass goes on.
TEST(CathodeReport, NoStartedRayAtTheFirstPlaneStopsTheIteration) {
  struct Case {
    int reuse, stop_run;
  };
  for (const Case& c : std::vector<Case>{{0, 0}, {1, 0}, {0, 1}}) {
    SummaryCase s;
    s.h.switches.reuse_previous_rays = c.reuse;
    s.pass.stop_run = c.stop_run;
    // Ray 1 has the mark but did not start; ray 2 started without it.
    s.pass.ray_plane_flags(1, 2) = 0;
    s.started = {0, 1};
    const bool stops = c.reuse == 0 && c.stop_run == 0;
    EXPECT_EQ(s.close(), !stops) << c.reuse << c.stop_run;
    if (!stops) continue;
    const std::string message =
        "No rays from cathode reach first test plane,\n"
        "so iteration terminated.\n"
        "Try smaller initial current, or stronger damping,\n"
        "or smaller maximum current, or more positive field\n"
        "at cathode, or re-define the first test plane.\n"
        "Or has a voltage has become too negative\n"
        "in a focus iteration?\n"
        "Or has the cathode been defined incorrectly,\n"
        "perhaps using a reference point in the wrong position?";
    EXPECT_EQ(s.h.error_text(), message);
    EXPECT_NE(s.file().find(message), std::string::npos);
    // The report came first.
    EXPECT_NE(s.h.info_box.find("Information on cathode iteration"), std::string::npos);
  }
}

// With three test planes the summary on all planes lists, for planes 1 and
// 2, the rays with that plane's mark, and for plane 3 every ray (a ray that
// did not cross it shows its hitting point, or 1.0e10).
TEST(PassSummariesOnAllPlanes, ThirdPlaneListsEveryRay) {
  SummaryCase s;
  s.cathode.cathode_kind[cathode::active] = 0;
  s.ray_options.print_level = 1;
  s.test_planes.test_plane_count = 3;
  for (int i = 1; i <= 2; ++i) s.tables->crossing(1, i, 1) = 1.0e10;
  s.pass.ray_plane_flags.fill(0);
  s.pass.ray_plane_flags(1, 1) = 1;
  s.pass.ray_plane_flags(2, 2) = 1;
  for (int v = 1; v <= 9; ++v) s.tables->crossing(3, 1, v) = 3.0;
  s.tables->plane_currents(3, 1) = -1.0e-3;
  for (int v = 1; v <= 9; ++v) s.tables->hit_points(v, 2) = 7.0;
  ASSERT_TRUE(s.close()) << s.h.error_text();
  auto row = [](double first9, double current) {
    std::string text;
    for (int v = 0; v < 9; ++v) text += fio::write("(1P,E14.6)", first9);
    return text + fio::write("(1P,E14.6)", current);
  };
  const std::string file = s.file();
  const std::size_t from = file.find("Summary information for test plane number  1\n");
  ASSERT_NE(from, std::string::npos) << file;
  const std::string expected = "Summary information for test plane number  1\n" + row(1.0e10, 0.0) + "\n" +
                               "Summary information for test plane number  2\n" + row(7.0, 0.0) + "\n" +
                               "Summary information for test plane number  3\n" + row(3.0, -1.0e-3) + "\n" +
                               row(7.0, 0.0) + "\n\n\n";
  EXPECT_EQ(file.substr(from, expected.size()), expected);
}

// The notes of stopped plotting (printing level 0 or more): a full store in
// four lines of the file and three of the box; one ray past its limit in
// five lines of both.
TEST(PassNotes, PlottingStopNotes) {
  const std::string full_file =
      "Plotting at the interactive stage will stop at a total of\n"
      "  50000 ray steps, at time =  1.25E-03 ms\n"
      "(although the rays appear on the screen at the time that they are\n"
      "calculated, and information continues to be put in ray output file\n";
  const std::string full_box =
      "Plotting at the interactive stage will stop at a total of  50000 ray steps, at time =  1.25E-03 ms\n"
      "(although the rays appear on the screen at the time that they are\n"
      "calculated, and information continues to be put in ray output file\n";
  const std::string ray_limit =
      "Plotting at the interactive stage will stop at a total of\n"
      "    700 ray steps, at time =  1.25E-03 ms,\n"
      "because the number of steps in one of the rays exceeds maxseg.\n"
      "But the rays will appear on the screen at the time that they are\n"
      "calculated, and information continues to be put in ray output file\n";
  struct Case {
    int state, step, level;
    std::string file, box;
  };
  const std::vector<Case> cases{{1, 50000, 0, full_file, full_box}, {2, 700, 1, ray_limit, ray_limit}, {2, 700, -1, "", ""}};
  for (const Case& c : cases) {
    SummaryCase s;
    s.cathode.cathode_kind[cathode::active] = 0;
    s.ray_options.print_level = c.level;
    s.end = PassEndValues{.store_stop_state = c.state, .store_stop_step = c.step, .store_stop_time = 1.25e-3};
    ASSERT_TRUE(s.close());
    if (c.file.empty()) {
      EXPECT_EQ(s.file().find("Plotting"), std::string::npos);
      EXPECT_EQ(s.h.info_box.find("Plotting"), std::string::npos);
      continue;
    }
    EXPECT_EQ(s.file().substr(0, c.file.size()), c.file) << c.state;
    EXPECT_EQ(s.h.info_box.substr(0, c.box.size()), c.box) << c.state;
  }
}

// The reminder of the cumulative information box closes every pass listed
// with words (printing level 0 or more), also without test planes.
TEST(PassNotes, CumulativeReminderNamesTheRayOutputFile) {
  const std::string reminder =
      "\nThe above information is cumulative  -all the present runs are shown.\n"
      "The information for the latest run only\n"
      "has also been put in the ray output file:\n"
      "rays.out\n\n"
      "Do not open that file in notepad before closing the run\n"
      "or else some of the last lines might be lost.\n";
  struct Case {
    int level, headers, planes;
    bool shown;
  };
  for (const Case& c : std::vector<Case>{{0, 1, 0, true}, {1, 1, 2, true}, {-1, 1, 2, false}, {1, 0, 2, false}}) {
    SummaryCase s;
    s.cathode.cathode_kind[cathode::active] = 0;
    s.ray_options.print_level = c.level;
    s.h.general.output_headers = c.headers;
    s.test_planes.test_plane_count = c.planes;
    ASSERT_TRUE(s.close());
    const std::string& box = s.h.info_box;
    EXPECT_EQ(box.size() >= reminder.size() && box.substr(box.size() - reminder.size()) == reminder, c.shown)
        << c.level << c.headers << c.planes;
    EXPECT_EQ(s.file().find("cumulative"), std::string::npos);
  }
}

}  // namespace
}  // namespace tyx::rays3d_testing
